/*
 * Turns the argument list of zarnik-cli into a CliOptions, or into a ParseResult that tells the
 * caller to stop with a text and an exit code. parseCli() takes the command word, then its second
 * word where there is one, walks the other arguments in one loop, and last checks what the chosen
 * command needs. Files of --units and --passport are read inside the loop and an import file is
 * checked at the end, so bad input is refused during parsing. Units, passports and serial numbers
 * keep the order given and are matched by position. The helpers above parseCli() also derive a
 * separate file name for each of several units.
 */
#include "cli/cli_options.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

#include "app/app_options.h"
#include "core/passport.h"
#include "cli/cli_command.h"
#include "cli/cli_params_xml.h"
#include "cli/cli_read_all.h"
#include "cli/cli_diff.h"
#include "cli/cli_report.h"
#include "cli/cli_show.h"
#include "link/link_settings.h"
#include "link/rotating_log.h"

namespace cli {

namespace {

// Common tail of the help texts of commands that serve units. The 30 seconds named here is
// CliOptions::timeoutMs = 30000 written out by hand, so the two have to be changed together.
const char* const kCommon =
    "Units (at least one; several are served at once, one link each):\n"
    "  --tcp HOST:PORT      a unit over Ethernet (may be repeated)\n"
    "  --port DEVICE        a unit on a serial device (may be repeated)\n"
    "  --units FILE         units from FILE, one HOST:PORT or /dev/... per line\n"
    "Options:\n"
    "  --baud N             serial speed (default: serial.ini of the data folder)\n"
    "  --parity N|O|E|M|S   serial parity (default: serial.ini of the data folder)\n"
    "  --data-dir DIR       folder of serial.ini and Files/ (created if missing)\n"
    "  --exchange-log FILE  append the exchange log to FILE; with several units each has its\n"
    "                       own, named by its address or port: FILE.127.0.0.1_7001, FILE.dev_ttyUSB0\n"
    "  --exchange-log-size SIZE  a log file is begun anew past SIZE (10M, 512K; default 10M),\n"
    "                       the older kept as FILE.1 ... FILE.4\n"
    "  --timeout SEC        longest wait for one stage (default 30)\n"
    "  --tick-exchange      send each request on the polling tick after the previous reply\n"
    "                       (default: at once; also config.ini [exchange] tick_exchange=1)\n"
    "  -h, --help           this text\n"
    "Exit codes: 0 done, 1 a unit refused or did not answer, 2 bad usage or bad input file.\n";

// The command list is plain text and is not built from the Command enum. A new command has to be
// added here, in commandHelp(), in commandWords() and in the word tests of parseCli().
QString mainHelp() {
  return QStringLiteral(
      "Usage: zarnik-cli COMMAND [options]\n"
      "Service of ZOD \"Зарник\" units from the command line.\n\n"
      "Commands:\n"
      "  info          kind, firmware version, mode, clock and structure lengths of the unit\n"
      "  clock sync    set the unit's clock from the PC\n"
      "  params save   read the parameter blocks and write the window's parameter archive\n"
      "                (ZIP) into Files/ of the data folder\n"
      "  params export FILE.xml\n"
      "                read the parameter blocks and write the window's XML configuration file\n"
      "  params import FILE.xml --yes\n"
      "                write the parameters of an XML configuration file to the unit and read\n"
      "                them back\n"
      "  journal export [--all|--new] FILE.csv\n"
      "                read the unit's event journals and write the window's text export\n"
      "  pix export FILE.csv\n"
      "                read the measurement samples and write the window's text export\n"
      "  read-all      read everything the unit holds into the window's read-all archive\n"
      "                (ZIP) in Files/ of the data folder\n"
      "  show ARCHIVE  what a read-all or parameter archive (or an XML/BIN file) holds,\n"
      "                loaded as \"Загрузить всё\" loads it; no unit needed\n"
      "  diff A B      the parameters of two archives or files, or of a file and the unit\n"
      "                (\"unit\" with --tcp or --port), page by page; exit 1 when they differ\n"
      "  report ARCHIVE -o FILE.pdf|FILE.html\n"
      "                the service report of an archive\n"
      "  fleet index|units|history|events|archives\n"
      "                the fleet: every archive of every unit in one database\n\n"
      "zarnik-cli COMMAND --help describes a command.\n\n") +
         QString::fromUtf8(kCommon);
}

// Commands that always serve units get kCommon appended, while Show, Diff and Report return the
// text of their own modules as it is. The switch has no default, so a compiler that warns about
// unhandled enum values points at a command left out here. None leaves the switch and gets the
// main help.
QString commandHelp(Command c) {
  switch (c) {
    case Command::Info:
      return QStringLiteral(
                 "Usage: zarnik-cli info [--json] UNITS [options]\n"
                 "Connects, reads the unit's context and structure lengths and prints the kind,\n"
                 "firmware version, mode, clock and the structure check.\n"
                 "  --json               one JSON object (with several units: {\"units\": [...]})\n\n") +
             QString::fromUtf8(kCommon);
    case Command::ClockSync:
      return QStringLiteral(
                 "Usage: zarnik-cli clock sync UNITS [options]\n"
                 "Sets the unit's clock from the PC's local time and prints the clock the unit\n"
                 "reports afterwards.\n\n") +
             QString::fromUtf8(kCommon);
    case Command::JournalExport:
      return QStringLiteral(
                 "Usage: zarnik-cli journal export [--all|--new] FILE.csv UNITS [options]\n"
                 "Reads all events of the unit as the window's \"save all events\" does and writes\n"
                 "the window's text export to FILE.csv (with several units: FILE.2.csv, FILE.3.csv ...).\n"
                 "Version-7 units: all three journals over either line, --new over Ethernet only\n"
                 "(--tcp); older units keep one ring of events, read over either line. The journal\n"
                 "files of the window are kept in Files/ of the data folder as the window keeps them.\n"
                 "  --all                all events (the default)\n"
                 "  --new                only the events the unit has not delivered before, as the\n"
                 "                       window's \"Новые\" read (version-7 units); a second run\n"
                 "                       right after the first gives none\n\n") +
             QString::fromUtf8(kCommon);
    case Command::ParamsSave:
      return QStringLiteral(
                 "Usage: zarnik-cli params save UNITS [options]\n"
                 "Reads the unit's parameter blocks (transmitter or receiver block, local network,\n"
                 "and the Ethernet board of version-7 units over Ethernet) as the window reads them\n"
                 "and writes the window's parameter archive into Files/ of the data folder; prints\n"
                 "the archive's path.\n\n") +
             QString::fromUtf8(kCommon);
    // These three share commandHelpText(), which is told by c which text is wanted.
    case Command::ParamsExport:
    case Command::ParamsImport:
    case Command::PixExport: return commandHelpText(c) + QString::fromUtf8(kCommon);
    case Command::ReadAll: return readAllHelp() + QString::fromUtf8(kCommon);
    case Command::Show: return showHelp();
    case Command::Diff: return diffHelp();
    case Command::Report: return reportHelp();
    case Command::None: break;
  }
  return mainHelp();
}

// The words as the user types them, for the hint of usage(): ClockSync gives "Try: zarnik-cli
// clock sync --help", a line that parseCli() accepts.
QString commandWords(Command c) {
  switch (c) {
    case Command::Info: return QStringLiteral("info");
    case Command::ClockSync: return QStringLiteral("clock sync");
    case Command::JournalExport: return QStringLiteral("journal export");
    case Command::ParamsSave: return QStringLiteral("params save");
    case Command::ParamsExport: return QStringLiteral("params export");
    case Command::ParamsImport: return QStringLiteral("params import");
    case Command::PixExport: return QStringLiteral("pix export");
    case Command::ReadAll: return QStringLiteral("read-all");
    case Command::Show: return QStringLiteral("show");
    case Command::Diff: return QStringLiteral("diff");
    case Command::Report: return QStringLiteral("report");
    case Command::None: break;
  }
  // None has no words; usage() tests for it first and points at the main help instead.
  return QString();
}

// Builds the refusal that parseCli() returns. It starts from a fresh ParseResult, so the options
// parsed before the fault are dropped and the caller sees only defaults, with exit set, exit code
// 2 and two lines for standard error: the fault, and the help command that fits it.
ParseResult usage(const QString& error, Command c) {
  ParseResult r;
  r.exit = true;
  r.exitCode = ExitUsage;
  r.error = QStringLiteral("zarnik-cli: ") + error + QStringLiteral("\n");
  r.error += c == Command::None ? QStringLiteral("Try: zarnik-cli --help\n")
                                : QStringLiteral("Try: zarnik-cli %1 --help\n")
                                      .arg(commandWords(c));
  return r;
}

}  // namespace

// Works on a local UnitAddress and copies it out only on success, so *out keeps its old value
// after a refusal. The caller says through tcp which form is expected; the text is not examined
// for a leading '/' here.
bool parseUnitAddress(const QString& text, bool tcp, UnitAddress* out, QString* error) {
  UnitAddress u;
  // The trimmed text is both the label and the string that is parsed, so blanks around an address
  // do no harm. The error message quotes the text as it was given.
  u.label = text.trimmed();
  u.tcp = tcp;
  if (tcp) {
    if (!parseHostPort(u.label, &u.host, &u.port)) {
      *error = QStringLiteral("expected HOST:PORT, got \"%1\"").arg(text);
      return false;
    }
  } else {
    // A device is only required to be non-empty; whether it exists is not looked at here.
    if (u.label.isEmpty()) {
      *error = QStringLiteral("empty serial device");
      return false;
    }
    u.device = u.label;
  }
  *out = u;
  return true;
}

// Gives each of several units its own log, so that their exchanges do not mix in one file. With
// one unit, no file or an index out of range the name stays as given. Otherwise the unit's tag is
// appended: "x.log" and the label "host-a:7001" give "x.log.host-a_7001".
QString exchangeLogFor(const QString& file, const std::vector<UnitAddress>& units, size_t index) {
  if (file.isEmpty() || units.size() <= 1 || index >= units.size()) return file;
  // Named by the unit, never by a number: FILE.1 ... are the rotation's.
  auto tagOf = [&](size_t i) {
    // ASCII letters and digits, '.' and '-' are kept and any other character becomes '_', so the
    // tag cannot hold a path separator. "/dev/ttyUSB0" first becomes "_dev_ttyUSB0" and then, with
    // the leading '_' cut off, "dev_ttyUSB0".
    QString t;
    for (const QChar c : units[i].label)
      t += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('.') || c == QLatin1Char('-') ? c
                                                                                                         : QLatin1Char('_');
    while (t.startsWith(QLatin1Char('_'))) t.remove(0, 1);
    // A tag of digits alone would clash with the rotated files: the label "/1" gives "1", and
    // FILE.1 is an older log. The prefix turns it into "unit_1". An empty tag gets the prefix too.
    bool digits = !t.isEmpty();
    for (const QChar c : t) digits = digits && c.isDigit();
    if (t.isEmpty() || digits) t.prepend(QStringLiteral("unit_"));
    return t;
  };
  const QString tag = tagOf(index);
  // Two labels can end in the same tag, and one unit may be given twice. The earlier units with
  // this tag are counted: the first keeps the plain tag, the second gets "_2", the third "_3".
  // Units after index are not looked at, so they do not change its name.
  int same = 0;
  for (size_t i = 0; i < index; ++i)
    if (tagOf(i) == tag) ++same;
  return file + QLatin1Char('.') + tag + (same ? QStringLiteral("_") + QString::number(same + 1) : QString());
}

// The number goes in front of the last suffix: with index 1 "data.csv" becomes "data.2.csv" and
// "a.b.csv" becomes "a.b.2.csv". A name without a suffix gets it at the end, so "data" becomes
// "data.2".
QString fileForUnit(const QString& file, int index) {
  // The first unit gets the name untouched, so a run with one unit writes exactly the file that
  // was named.
  if (index == 0) return file;
  const QFileInfo fi(file);
  const QString n = QString::number(index + 1);
  const QString name = fi.suffix().isEmpty() ? fi.fileName() + QLatin1Char('.') + n
                                             : fi.completeBaseName() + QLatin1Char('.') + n + QLatin1Char('.') + fi.suffix();
  // From index 1 on the result is an absolute path, even when file was relative.
  return fi.absolutePath() + QLatin1Char('/') + name;
}

// Appends to *units, which may already hold units of the command line. It stops at the first bad
// line and leaves the units of the lines before it in the list, so a caller has to drop the list
// on false; parseCli() does that by returning usage().
bool parseUnitsText(const QString& text, std::vector<UnitAddress>* units, QString* error) {
  int n = 0;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Counted before blank and comment lines are skipped, so that the number in the message is the
    // one an editor shows.
    ++n;
    // Trimming also takes off the '\r' of a file with Windows line ends.
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    UnitAddress u;
    QString why;
    // A leading '/' makes the line a serial device; any other line has to parse as HOST:PORT.
    if (!parseUnitAddress(line, !line.startsWith(QLatin1Char('/')), &u, &why)) {
      *error = QStringLiteral("line %1: %2").arg(n).arg(why);
      return false;
    }
    units->push_back(u);
  }
  return true;
}

// There are three outcomes: exit false with options ready to be run, exit true with code 0 and a
// help text in output, or exit true with code 2 and an error from usage(). Options may come in any
// order, so whatever depends on two of them is checked after the loop and not inside it.
ParseResult parseCli(const QStringList& arguments) {
  ParseResult r;
  // A reference into r, so what is set through o is part of each later "return r".
  CliOptions& o = r.options;
  // Drops the program name. A list that holds nothing else ends in "no command given".
  QStringList a = arguments.mid(1);
  bool help = false;

  // The command word(s).
  if (a.isEmpty()) return usage(QStringLiteral("no command given"), Command::None);
  const QString first = a.takeFirst();
  if (first == QLatin1String("-h") || first == QLatin1String("--help") || first == QLatin1String("help")) {
    r.exit = true;
    r.output = mainHelp();
    // "help WORD" looks at one word only, so a command of two words answers with one of its texts:
    // "help params" shows that of params save. A word not listed here keeps the main help set
    // above, with exit code 0.
    if (first == QLatin1String("help") && !a.isEmpty()) {
      const QString w = a.first();
      if (w == QLatin1String("info")) r.output = commandHelp(Command::Info);
      else if (w == QLatin1String("clock")) r.output = commandHelp(Command::ClockSync);
      else if (w == QLatin1String("journal")) r.output = commandHelp(Command::JournalExport);
      else if (w == QLatin1String("params")) r.output = commandHelp(Command::ParamsSave);
      else if (w == QLatin1String("pix")) r.output = commandHelp(Command::PixExport);
      else if (w == QLatin1String("read-all")) r.output = commandHelp(Command::ReadAll);
      else if (w == QLatin1String("show")) r.output = commandHelp(Command::Show);
      else if (w == QLatin1String("diff")) r.output = commandHelp(Command::Diff);
      else if (w == QLatin1String("report")) r.output = commandHelp(Command::Report);
    }
    return r;
  }
  if (first == QLatin1String("info")) {
    o.command = Command::Info;
  } else if (first == QLatin1String("read-all")) {
    o.command = Command::ReadAll;
  } else if (first == QLatin1String("show")) {
    o.command = Command::Show;
  } else if (first == QLatin1String("diff")) {
    o.command = Command::Diff;
  } else if (first == QLatin1String("report")) {
    o.command = Command::Report;
  } else if (first == QLatin1String("clock")) {
    o.command = Command::ClockSync;
    // Help is looked for before the second word is demanded, so that "clock --help" works without
    // "sync".
    if (!a.isEmpty() && (a.first() == QLatin1String("--help") || a.first() == QLatin1String("-h"))) {
      r.exit = true;
      r.output = commandHelp(o.command);
      return r;
    }
    if (a.isEmpty() || a.first() != QLatin1String("sync"))
      return usage(QStringLiteral("\"clock\" needs the word \"sync\""), Command::ClockSync);
    a.removeFirst();
  } else if (first == QLatin1String("params")) {
    // ParamsSave stands in until the second word is known, so that "params --help" and the hint
    // after a missing word have a command to show.
    o.command = Command::ParamsSave;
    if (!a.isEmpty() && (a.first() == QLatin1String("--help") || a.first() == QLatin1String("-h"))) {
      r.exit = true;
      r.output = commandHelp(o.command);
      return r;
    }
    // An empty list ends in the last of these tests, so the removeFirst() below has a word to
    // remove.
    if (!a.isEmpty() && a.first() == QLatin1String("export")) o.command = Command::ParamsExport;
    else if (!a.isEmpty() && a.first() == QLatin1String("import")) o.command = Command::ParamsImport;
    else if (a.isEmpty() || a.first() != QLatin1String("save"))
      return usage(QStringLiteral("\"params\" needs the word \"save\", \"export\" or \"import\""), o.command);
    a.removeFirst();
  } else if (first == QLatin1String("journal")) {
    o.command = Command::JournalExport;
    if (!a.isEmpty() && (a.first() == QLatin1String("--help") || a.first() == QLatin1String("-h"))) {
      r.exit = true;
      r.output = commandHelp(o.command);
      return r;
    }
    if (a.isEmpty() || a.first() != QLatin1String("export"))
      return usage(QStringLiteral("\"journal\" needs the word \"export\""), o.command);
    a.removeFirst();
  } else if (first == QLatin1String("pix")) {
    o.command = Command::PixExport;
    if (!a.isEmpty() && (a.first() == QLatin1String("--help") || a.first() == QLatin1String("-h"))) {
      r.exit = true;
      r.output = commandHelp(o.command);
      return r;
    }
    if (a.isEmpty() || a.first() != QLatin1String("export"))
      return usage(QStringLiteral("\"pix\" needs the word \"export\""), o.command);
    a.removeFirst();
  } else {
    return usage(QStringLiteral("unknown command \"%1\"").arg(first), Command::None);
  }
  // Commands with one positional FILE. ParamsImport reads it and the other three write it; Show
  // and Report take their file in a branch of their own, because they need no unit.
  const bool takesFile = o.command == Command::JournalExport || o.command == Command::ParamsExport ||
                         o.command == Command::ParamsImport || o.command == Command::PixExport;

  // Finds the value of the option at a[i] in either form. "--baud=9600" gives the text after the
  // first '='; "--baud 9600" takes the next argument and moves i onto it, so that the loop does
  // not meet it again as an argument. False means the option was the last argument. "--data-dir="
  // succeeds with an empty value, which is why callers that need a text test for it.
  auto value = [&](int& i, QString* v) {
    const QString& opt = a[i];
    const int eq = opt.indexOf(QLatin1Char('='));
    if (opt.startsWith(QLatin1String("--")) && eq > 0) {
      *v = opt.mid(eq + 1);
      return true;
    }
    if (i + 1 >= a.size()) return false;
    *v = a[++i];
    return true;
  };

  // The branches are tried from the top, and those tied to a command also test o.command. An
  // option of another command therefore matches nothing and is refused as unknown, not silently
  // ignored.
  for (int i = 0; i < a.size(); ++i) {
    const QString arg = a[i];
    const QString name = arg.section(QLatin1Char('='), 0, 0);
    QString v;
    // Only noted here. The help is given after the loop, so an unknown argument next to --help is
    // still an error.
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      help = true;
    } else if (arg == QLatin1String("--json") &&
               (o.command == Command::Info || o.command == Command::ReadAll || o.command == Command::Show ||
                o.command == Command::Diff)) {
      o.json = true;
    } else if (arg == QLatin1String("--all") && o.command == Command::Diff) {
      o.allRows = true;
    } else if (o.command == Command::Diff && !arg.startsWith(QLatin1Char('-'))) {
      if (o.sides.size() == 2) return usage(QStringLiteral("diff compares two sides"), o.command);
      // The bare word "unit" is kept, because the checks after the loop look for exactly this
      // text; a path is made absolute. A file that is really named "unit" can be given as
      // "./unit".
      o.sides << (arg == QLatin1String("unit") ? arg : QFileInfo(arg).absoluteFilePath());
    } else if ((arg == QLatin1String("--all") || arg == QLatin1String("--new")) && o.command == Command::JournalExport) {
      // When both --all and --new are given, the last one decides.
      o.journalNew = arg == QLatin1String("--new");
    } else if (arg == QLatin1String("--yes") &&
               (o.command == Command::ParamsImport || o.command == Command::ParamsExport)) {
      o.yes = true;
    } else if (takesFile && !arg.startsWith(QLatin1Char('-'))) {
      if (!o.file.isEmpty()) return usage(QStringLiteral("one output file only"), o.command);
      o.file = QFileInfo(arg).absoluteFilePath();
    } else if (o.command == Command::Report && (name == QLatin1String("-o") || name == QLatin1String("--output"))) {
      if (!value(i, &v) || v.isEmpty()) return usage(QStringLiteral("-o needs a file"), o.command);
      o.output = QFileInfo(v).absoluteFilePath();
    } else if ((o.command == Command::Show || o.command == Command::Report) && !arg.startsWith(QLatin1Char('-'))) {
      if (!o.file.isEmpty()) return usage(QStringLiteral("one file only"), o.command);
      o.file = QFileInfo(arg).absoluteFilePath();
    } else if (name == QLatin1String("--passport") && o.command == Command::ReadAll) {
      PassportFields p;
      QString why;
      if (!value(i, &v) || v.isEmpty()) return usage(QStringLiteral("--passport needs a file"), o.command);
      // The passport is read at once, so a bad file ends the run during parsing. Each --passport
      // adds one entry, and passportOf() later picks it by the unit's position.
      if (!readPassportFile(v, &p, &why)) return usage(why, o.command);
      o.passports.push_back(p);
    } else if (name == QLatin1String("--serial") && o.command == Command::ReadAll) {
      if (!value(i, &v) || v.trimmed().isEmpty()) return usage(QStringLiteral("--serial needs a serial number"), o.command);
      o.serials << v.trimmed();
    } else if (name == QLatin1String("--tcp") || name == QLatin1String("--port")) {
      if (!value(i, &v)) return usage(name + QStringLiteral(" needs a value"), o.command);
      UnitAddress u;
      QString why;
      if (!parseUnitAddress(v, name == QLatin1String("--tcp"), &u, &why)) return usage(name + QStringLiteral(": ") + why, o.command);
      o.units.push_back(u);
    } else if (name == QLatin1String("--units")) {
      if (!value(i, &v)) return usage(QStringLiteral("--units needs a file"), o.command);
      QFile f(v);
      if (!f.open(QIODevice::ReadOnly)) return usage(QStringLiteral("cannot read %1: %2").arg(v, f.errorString()), o.command);
      QString why;
      // The units are added at the place where --units stands among --tcp and --port. The order
      // counts, since passports, serial numbers and numbered output files go by the unit's index.
      if (!parseUnitsText(QString::fromUtf8(f.readAll()), &o.units, &why))
        return usage(QStringLiteral("%1: %2").arg(v, why), o.command);
    } else if (name == QLatin1String("--baud")) {
      bool ok = false;
      // The comma expression converts first and then tests ok. Zero is refused along with text,
      // because baud 0 in the options means that serial.ini decides.
      if (!value(i, &v) || (o.baud = v.toInt(&ok), !ok) || o.baud <= 0)
        return usage(QStringLiteral("--baud needs a positive number"), o.command);
    } else if (name == QLatin1String("--parity")) {
      // One letter in either case: "e" is stored as 'E'. The size is tested first, since at(0)
      // needs a character to be there.
      if (!value(i, &v) || v.size() != 1 || !isValidParity(v.at(0).toUpper().toLatin1()))
        return usage(QStringLiteral("--parity takes one of N, O, E, M, S"), o.command);
      o.parity = v.at(0).toUpper().toLatin1();
    } else if (name == QLatin1String("--data-dir")) {
      if (!value(i, &v) || v.isEmpty()) return usage(QStringLiteral("--data-dir needs a folder"), o.command);
      o.dataDir = v;
    } else if (name == QLatin1String("--exchange-log")) {
      if (!value(i, &v) || v.isEmpty()) return usage(QStringLiteral("--exchange-log needs a file"), o.command);
      o.exchangeLog = v;
    } else if (name == QLatin1String("--exchange-log-size")) {
      if (!value(i, &v) || (o.exchangeLogSize = parseByteSize(v)) <= 0)
        return usage(QStringLiteral("--exchange-log-size expects a size such as 10M"), o.command);
    } else if (name == QLatin1String("--tick-exchange")) {
      o.tickExchange = true;
    } else if (name == QLatin1String("--timeout")) {
      bool ok = false;
      int s = 0;
      // One hour at most. The value is kept in milliseconds: 45 gives 45000, and the largest,
      // 3600, gives 3600000, which fits an int easily.
      if (!value(i, &v) || (s = v.toInt(&ok), !ok) || s <= 0 || s > 3600)
        return usage(QStringLiteral("--timeout takes 1..3600 seconds"), o.command);
      o.timeoutMs = s * 1000;
    } else {
      return usage(QStringLiteral("unknown argument \"%1\"").arg(arg), o.command);
    }
  }
  // Comes before the checks of required arguments, so that "info --help" works without a unit.
  if (help) {
    r.exit = true;
    r.output = commandHelp(o.command);
    return r;
  }
  if (o.command == Command::Show) {
    // --tcp, --port and --units parse for any command, so a unit given to a command that has no
    // use for it has to be refused here.
    if (!o.units.empty()) return usage(QStringLiteral("show needs no unit"), o.command);
    if (o.file.isEmpty()) return usage(QStringLiteral("no archive given"), o.command);
    return r;
  }
  if (o.command == Command::Report) {
    if (!o.units.empty()) return usage(QStringLiteral("report needs no unit"), o.command);
    if (o.file.isEmpty()) return usage(QStringLiteral("no archive given"), o.command);
    if (o.output.isEmpty()) return usage(QStringLiteral("no report file given (-o FILE.pdf or FILE.html)"), o.command);
    // Compared in lower case, so "R.PDF" is accepted. Below, the folder has to exist already,
    // while the report file need not.
    const QString suffix = QFileInfo(o.output).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("html") && suffix != QLatin1String("htm"))
      return usage(QStringLiteral("the report is a .pdf or an .html file"), o.command);
    if (!QFileInfo(QFileInfo(o.output).absolutePath()).isDir())
      return usage(QStringLiteral("no folder %1 for the report").arg(QFileInfo(o.output).absolutePath()), o.command);
    return r;
  }
  if (o.command == Command::Diff) {
    if (o.sides.size() != 2) return usage(QStringLiteral("diff needs two sides: A B"), o.command);
    // The word "unit" and the units given must agree: "diff a.zip unit" needs exactly one unit,
    // and two files need none. The count is taken after the loop, so a --units file with two lines
    // is refused as well.
    const bool unitSide = o.sides.contains(QStringLiteral("unit"));
    if (unitSide && o.units.size() != 1)
      return usage(QStringLiteral("the side \"unit\" needs one unit (--tcp or --port)"), o.command);
    if (!unitSide && !o.units.empty())
      return usage(QStringLiteral("a unit is given but no side is \"unit\""), o.command);
    return r;
  }
  // The commands that get this far all talk to a unit. A --units file with nothing but comments
  // ends here too.
  if (o.units.empty()) return usage(QStringLiteral("no unit given (--tcp, --port or --units)"), o.command);
  // One passport fits any number of units. With more of them the counts must be equal, because
  // they are paired by position: 2 passports for 3 units are refused.
  if (o.passports.size() > 1 && o.passports.size() != o.units.size())
    return usage(QStringLiteral("%1 passport files for %2 units: give one for all or one for each")
                     .arg(o.passports.size())
                     .arg(o.units.size()),
                 o.command);
  if (o.command == Command::ReadAll) {
    // A serial number belongs to one unit, so there is no "one for all" here: as soon as one is
    // given the counts must match, and 1 number for 2 units is refused.
    if (!o.serials.isEmpty() && o.serials.size() != qsizetype(o.units.size()))
      return usage(QStringLiteral("%1 serial numbers for %2 units: give one --serial for each unit")
                       .arg(o.serials.size())
                       .arg(o.units.size()),
                   o.command);
    // The archive is named by the unit's serial number: without one the
    // archives of different units could not be told apart.
    for (size_t i = 0; i < o.units.size(); ++i)
      if (o.passportOf(i).value(IF_DEVNUM).trimmed().isEmpty())
        return usage(QStringLiteral("no serial number for %1: give --serial N or DEVNUM in the --passport file "
                                    "(nothing was read)")
                         .arg(o.units[i].label),
                     o.command);
  }
  if (o.command == Command::ParamsImport) {
    if (o.file.isEmpty()) return usage(QStringLiteral("no XML file given"), o.command);
    QString why;
    // The file is checked before --yes is asked for, so a run without --yes already tells whether
    // the file can be used.
    if (!checkImportFile(o.file, &why)) return usage(why + QStringLiteral("; nothing was sent"), o.command);
    if (!o.yes)
      return usage(QStringLiteral("params import writes to the unit: give --yes to confirm (nothing was sent)"),
                   o.command);
  } else if (takesFile) {
    if (o.file.isEmpty()) return usage(QStringLiteral("no output file given"), o.command);
    // The folder of the output file must exist, the file itself need not. A wrong path is thus
    // found before anything is read from a unit.
    if (!QFileInfo(QFileInfo(o.file).absolutePath()).isDir())
      return usage(QStringLiteral("no folder %1 for the output file").arg(QFileInfo(o.file).absolutePath()), o.command);
  }
  // exit is still false: the options are complete and the caller may run the command.
  return r;
}

// Joins what is known about unit i. A single passport serves every unit; with several, i picks the
// entry and is held to the last one, so the index stays in range. Without passports the fields
// start empty, and parseCli() uses this to find a unit that has no serial number.
PassportFields CliOptions::passportOf(size_t i) const {
  PassportFields p;
  if (!passports.empty()) p = passports[passports.size() == 1 ? 0 : std::min(i, passports.size() - 1)];
  // Set after the passport's fields, so that a number given with --serial is the one used. The
  // size test also covers a run without --serial.
  if (qsizetype(i) < serials.size()) p.insert(IF_DEVNUM, serials[qsizetype(i)]);
  return p;
}

}  // namespace cli
