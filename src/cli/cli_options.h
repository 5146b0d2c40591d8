#pragma once
// Command line of zarnik-cli: the subcommand, the units it serves and the
// options shared by every subcommand.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "cli/cli_passport.h"

namespace cli {

// Exit codes of the program.
enum ExitCode : int { ExitOk = 0, ExitUnit = 1, ExitUsage = 2 };

enum class Command {
  None, Info, ClockSync, JournalExport, ParamsSave, ParamsExport, ParamsImport, PixExport, ReadAll, Show, Diff, Report
};

// One unit to serve: over TCP (host, port) or a serial device.
struct UnitAddress {
  QString label;  // as given: "HOST:PORT" or the device path
  bool tcp = false;
  QString host;
  uint16_t port = 0;
  QString device;
};

struct CliOptions {
  Command command = Command::None;
  std::vector<UnitAddress> units;
  QString dataDir;
  QString exchangeLog;
  int baud = 0;       // 0: as serial.ini has it
  char parity = 0;    // 0: as serial.ini has it
  bool json = false;  // info: one JSON object
  bool tickExchange = false;  // every step of the exchange waits for the polling tick
  int timeoutMs = 30000;  // longest wait for one stage
  QString file;           // journal export: the text file written (absolute); show: the file shown
  bool journalNew = false;  // journal export --new: the events not read before
  bool yes = false;         // params import --yes; params export --yes: update an existing file
  // read-all: the passports given (--passport); one for every unit, or one for all.
  std::vector<PassportFields> passports;
  QStringList sides;     // diff: the two sides (paths, or "unit")
  bool allRows = false;  // diff --all: every row, not only the differences
  QString output;        // report -o: the report written (absolute)
};

struct ParseResult {
  bool exit = false;  // stop with exitCode, printing output / error
  int exitCode = ExitOk;
  QString output;     // for standard output (help)
  QString error;      // for standard error
  CliOptions options;
};

// Parses the arguments (argv[0] first). unitsFileText reads the --units
// file (tests may replace it); it returns false when the file cannot be read.
ParseResult parseCli(const QStringList& arguments);

// Units of a --units file: one address per line ("HOST:PORT" or a device
// path), blank lines and lines starting with '#' skipped. False with the
// reason in *error on a malformed line.
bool parseUnitsText(const QString& text, std::vector<UnitAddress>* units, QString* error);

// The file of unit index (0-based) when several units share one name:
// "name.csv", "name.2.csv", "name.3.csv", ...
QString fileForUnit(const QString& file, int index);

// One address: "HOST:PORT" is TCP, anything starting with '/' a device.
bool parseUnitAddress(const QString& text, bool tcp, UnitAddress* out, QString* error);

}  // namespace cli
