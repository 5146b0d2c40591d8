/*
 * Turns the command line into a StartOptionsResult and leaves acting on it to the caller: nothing
 * is printed and the program is not ended here. Each early return asks for Exit, either with text
 * in output and code 0 or with text in error and code 2. The caller has to look at action first,
 * since options may already be partly filled when a later check fails.
 */
#include "app/app_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "link/rotating_log.h"

// Works on the trimmed text and writes host and port only after every check has passed, so a false
// result leaves the caller's values alone. Both pointers must be valid.
bool parseHostPort(const QString& text, QString* host, uint16_t* port) {
  const QString t = text.trimmed();
  const int colon = t.lastIndexOf(':');
  // Splitting at the last colon keeps the colons of an IPv6 address in the host part. A missing
  // colon (-1), an empty host (0) and an empty port are refused.
  if (colon <= 0 || colon == t.size() - 1) return false;
  QString h = t.left(colon);
  // "[::1]:502" gives the host "::1" and port 502. "[::1]" without a port is split inside the
  // brackets, leaves "[:" and is refused by the next test.
  if (h.startsWith('[') && h.endsWith(']')) h = h.mid(1, h.size() - 2);
  else if (h.contains(':')) return false;  // a bare IPv6 address needs brackets
  if (h.isEmpty()) return false;
  bool ok = false;
  const uint v = t.mid(colon + 1).toUInt(&ok, 10);
  if (!ok || v == 0 || v > 65535) return false;
  *host = h;
  *port = static_cast<uint16_t>(v);
  return true;
}

StartOptionsResult parseStartOptions(const QStringList& arguments) {
  StartOptionsResult r;
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("ZarnikLinux: service program for ZOD \"Зарник\" units."));
  const QCommandLineOption help = p.addHelpOption();
  const QCommandLineOption version = p.addVersionOption();
  const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                   QStringLiteral("Keep config.ini, serial.ini and Files/ in DIR (created if missing)."),
                                   QStringLiteral("DIR"));
  const QCommandLineOption tcp(QStringLiteral("tcp"),
                               QStringLiteral("Connect at start over TCP to HOST:PORT, overriding config.ini."),
                               QStringLiteral("HOST:PORT"));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Connect at start over the serial DEVICE, overriding config.ini."),
                                QStringLiteral("DEVICE"));
  const QCommandLineOption log(QStringLiteral("exchange-log"),
                               QStringLiteral("Append every exchange-log line to FILE."), QStringLiteral("FILE"));
  const QCommandLineOption logSize(
      QStringLiteral("exchange-log-size"),
      QStringLiteral("Rotate the exchange log FILE when it reaches SIZE (bytes, or with K or M; default 10M); "
                     "five files are kept."),
      QStringLiteral("SIZE"));
  const QCommandLineOption tick(
      QStringLiteral("tick-exchange"),
      QStringLiteral("Send every request on the polling tick after the previous reply (for a unit that needs "
                     "it), instead of at once."));
  p.addOptions({dataDir, tcp, port, log, logSize, tick});
  p.addPositionalArgument(QStringLiteral("FILE"),
                          QStringLiteral("Load FILE (.zip archive, .xml or .bin configuration) once the window is up, "
                                         "as \"Загрузить всё\" does."),
                          QStringLiteral("[FILE]"));

  // parse() reports a bad option through its result, whereas process() would end the program
  // itself. It comes before the help test, so --help together with an unknown option is an error
  // with code 2.
  if (!p.parse(arguments)) {
    r.action = StartOptionsResult::Action::Exit;
    r.exitCode = 2;
    r.error = p.errorText() + '\n';
    return r;
  }
  if (p.isSet(help)) {
    r.action = StartOptionsResult::Action::Exit;
    r.output = p.helpText();
    return r;
  }
  if (p.isSet(version)) {
    r.action = StartOptionsResult::Action::Exit;
    r.output = QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n';
    return r;
  }
  const QStringList files = p.positionalArguments();
  if (files.size() > 1) {
    r.action = StartOptionsResult::Action::Exit;
    r.exitCode = 2;
    r.error = QStringLiteral("unexpected argument: %1 (one FILE at most)\n").arg(files[1]);
    return r;
  }
  // Taken against the folder the program was started in; whether it can be
  // loaded is told once the window is up.
  if (!files.isEmpty() && !files[0].isEmpty()) r.options.openFile = QFileInfo(files[0]).absoluteFilePath();
  // value() gives an empty string for an option that was not given, so empty means "not set" for
  // dataDir, serialDevice and exchangeLogFile.
  r.options.dataDir = p.value(dataDir);
  if (p.isSet(tcp)) {
    if (!parseHostPort(p.value(tcp), &r.options.tcpHost, &r.options.tcpPort)) {
      r.action = StartOptionsResult::Action::Exit;
      r.exitCode = 2;
      r.error = QStringLiteral("--tcp expects HOST:PORT, got \"%1\"\n").arg(p.value(tcp));
      return r;
    }
    r.options.tcpSet = true;
  }
  r.options.serialDevice = p.value(port);
  r.options.exchangeLogFile = p.value(log);
  r.options.tickExchange = p.isSet(tick);
  if (p.isSet(logSize)) {
    r.options.exchangeLogSize = parseByteSize(p.value(logSize));
    // Zero or less counts as an unusable size. Without the option this block is skipped and the
    // default of 10 * 1024 * 1024 = 10485760 bytes stays.
    if (r.options.exchangeLogSize <= 0) {
      r.action = StartOptionsResult::Action::Exit;
      r.exitCode = 2;
      r.error = QStringLiteral("--exchange-log-size expects a size such as 10M, got \"%1\"\n").arg(p.value(logSize));
      return r;
    }
  }
  // Tested last, so a malformed --tcp value is reported before the conflict. The options are
  // already filled by then; only action tells that they must not be used.
  if (p.isSet(tcp) && p.isSet(port)) {
    r.action = StartOptionsResult::Action::Exit;
    r.exitCode = 2;
    r.error = QStringLiteral("--tcp and --port exclude each other\n");
  }
  return r;
}
