#pragma once
// Command-line options of the program.
#include <QString>
#include <QStringList>
#include <cstdint>

struct StartOptions {
  QString dataDir;          // --data-dir DIR: folder of config.ini, serial.ini and Files/
  bool tcpSet = false;      // --tcp HOST:PORT: connect at start over TCP, overriding config.ini
  QString tcpHost;
  uint16_t tcpPort = 0;
  QString serialDevice;     // --port DEVICE: connect at start over this serial device, overriding config.ini
  QString exchangeLogFile;  // --exchange-log FILE: append every exchange-log line to FILE
  bool tickExchange = false;  // --tick-exchange: every step of the exchange waits for the polling tick
  qint64 exchangeLogSize = 10LL * 1024 * 1024;  // --exchange-log-size SIZE: rotate FILE past it
  // FILE: a ZIP archive, XML or BIN file loaded once the window is up, as
  // "Загрузить всё" loads it (absolute path; empty: none).
  QString openFile;
};

struct StartOptionsResult {
  enum class Action { Run, Exit } action = Action::Run;
  int exitCode = 0;      // for Exit
  QString output;        // text for standard output (help, version)
  QString error;         // text for standard error
  StartOptions options;
};

// Parses the arguments (argv[0] first). --help and --version ask to exit
// with their text; an invalid option or value asks to exit with code 2.
StartOptionsResult parseStartOptions(const QStringList& arguments);

// "HOST:PORT", "[v6-address]:PORT"; false when malformed.
bool parseHostPort(const QString& text, QString* host, uint16_t* port);
