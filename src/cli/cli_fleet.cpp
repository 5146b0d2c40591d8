/*
 * Runs the fleet subcommands against one database of indexed archives. runFleet parses the
 * arguments, sets the data folder, chooses and opens the database, and passes it with the options
 * to one run function. Those steps cannot be reordered, since the path of config.ini and the
 * default database follow from the data folder. The index subcommand goes through folders and
 * fills the database; the others query it and print rows as a JSON array or as tab-separated
 * lines. Results go to io.out, progress and errors to io.err, so JSON output is not mixed with
 * messages.
 */
#include "cli/cli_fleet.h"

#include <QJsonArray>
#include <QJsonObject>

#include "cli/cli_options.h"
#include "cli/cli_text.h"
#include "core/app_paths.h"
#include "fleet/fleet_db.h"
#include "fleet/fleet_index.h"
#include "fleet/fleet_queries.h"

namespace cli {

namespace {

// Filled by parse in one pass. An empty db leaves the choice of database to chooseTarget, and an
// empty dataDir leaves the data folder as it is.
struct FleetOptions {
  QString command;
  QStringList words;  // folders of index, the serial of history
  bool json = false;
  bool refused = false;
  QString db;
  QString dataDir;
  fleet::EventQuery query;
};

QString journalText(int j) { return QString::number(j); }

QJsonObject changeJson(const fleet::ChangeRow& c) {
  return {{QStringLiteral("page"), c.page},     {QStringLiteral("control"), c.control},
          {QStringLiteral("caption"), c.caption}, {QStringLiteral("before"), c.before},
          {QStringLiteral("after"), c.after},   {QStringLiteral("state"), c.state}};
}

// Also used for a database that cannot be opened or queried, which is why those end with the same
// exit code as bad arguments.
int usage(const FleetOutput& io, const QString& why) {
  io.err(QStringLiteral("zarnik-cli: fleet: %1\n(zarnik-cli fleet --help describes the command)\n").arg(why));
  return ExitUsage;
}

// Goes through the arguments once, and command is empty until the first bare word. Options that
// belong to one subcommand are therefore known only after its name: "--json events" works, while
// "--limit 5 events" stops at --limit as an unknown option. Each false return has set *why; the
// options may be half filled by then and must not be used.
bool parse(const QStringList& args, FleetOptions* o, QString* why) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument whatever it looks like and moves i past it, so "events --text
    // --json" searches for the word --json and does not turn JSON on. The reference a was bound
    // before that step and still names the option in later messages.
    auto value = [&](QString* to) {
      if (i + 1 >= args.size()) {
        *why = QStringLiteral("%1 needs a value").arg(a);
        return false;
      }
      *to = args[++i];
      return true;
    };
    QString v;
    if (a == QLatin1String("--json")) {
      o->json = true;
    } else if (a == QLatin1String("--refused") && o->command == QLatin1String("archives")) {
      o->refused = true;
    } else if (a == QLatin1String("--db") || a == QLatin1String("--fleet-db")) {
      if (!value(&o->db)) return false;
    } else if (a == QLatin1String("--data-dir")) {
      if (!value(&o->dataDir)) return false;
    } else if (o->command == QLatin1String("events") && a == QLatin1String("--text")) {
      if (!value(&o->query.text)) return false;
    } else if (o->command == QLatin1String("events") && a == QLatin1String("--serial")) {
      if (!value(&o->query.serial)) return false;
    } else if (o->command == QLatin1String("events") && (a == QLatin1String("--from") || a == QLatin1String("--to"))) {
      if (!value(&v)) return false;
      // The result of dateOf is stored, not the typed text, so the query gets one form whichever
      // of the two accepted formats was used.
      const QString d = fleet::dateOf(v);
      if (d.isEmpty()) {
        *why = QStringLiteral("%1: not a date (yyyy-MM-dd or dd.MM.yyyy): %2").arg(a, printable(v));
        return false;
      }
      (a == QLatin1String("--from") ? o->query.from : o->query.to) = d;
    } else if (o->command == QLatin1String("events") &&
               (a == QLatin1String("--journal") || a == QLatin1String("--type") || a == QLatin1String("--limit"))) {
      if (!value(&v)) return false;
      bool ok = false;
      // toInt returns 0 on failure, so ok has to be tested: otherwise "--type abc" would pass as
      // type 0.
      const int n = v.toInt(&ok);
      const bool journal = a == QLatin1String("--journal"), limit = a == QLatin1String("--limit");
      // The three numeric options share this check but not their range: journal is 0 to 2, limit
      // at least 1, type at least 0 with no upper bound. So "--journal 3" and "--limit 0" are
      // refused, while "--type 0" is accepted.
      if (!ok || (journal && (n < 0 || n > 2)) || (limit && n < 1) || (!journal && !limit && n < 0)) {
        *why = QStringLiteral("%1: bad value %2").arg(a, printable(v));
        return false;
      }
      (journal ? o->query.journal : limit ? o->query.limit : o->query.type) = n;
    } else if (a.startsWith(QLatin1Char('-'))) {
      *why = QStringLiteral("unknown option %1").arg(printable(a));
      return false;
    } else if (o->command.isEmpty()) {
      // Any first word is taken here and checked only after the loop. A misspelled name followed
      // by an option is therefore reported through the option: "event --text x" complains about
      // --text.
      o->command = a;
    } else if (o->command == QLatin1String("index") || (o->command == QLatin1String("history") && o->words.isEmpty())) {
      // index takes any number of folders, history exactly one serial number; a second one, or a
      // bare word after any other subcommand, is refused as unexpected.
      o->words << a;
    } else {
      *why = QStringLiteral("unexpected argument %1").arg(printable(a));
      return false;
    }
  }
  // runFleet relies on this list: it runs archives for whatever name it has not matched, so a name
  // added here needs its own branch there.
  static const QStringList commands = {QStringLiteral("index"), QStringLiteral("units"), QStringLiteral("history"),
                                       QStringLiteral("events"), QStringLiteral("archives")};
  if (!commands.contains(o->command)) {
    *why = o->command.isEmpty() ? QStringLiteral("no fleet command given")
                                : QStringLiteral("unknown fleet command %1").arg(printable(o->command));
    return false;
  }
  // runHistory reads words[0] without a test of its own and depends on this check.
  if (o->command == QLatin1String("history") && o->words.isEmpty()) {
    *why = QStringLiteral("history needs a serial number");
    return false;
  }
  return true;
}

int runIndex(fleet::FleetDb& db, const FleetOptions& o, const FleetOutput& io) {
  QStringList folders = o.words;
  // Looked up at run time, after runFleet has applied --data-dir, so the default is the Files
  // folder of the chosen data folder.
  if (folders.isEmpty()) folders << AppPaths::filesDir();
  // Called back while the index runs, giving lines such as "[3/120] path". They go to io.err so
  // that they stay out of the result, with or without --json.
  const fleet::IndexStats st = fleet::indexFolders(db, folders, [&](int done, int total, const QString& path) {
    io.err(QStringLiteral("[%1/%2] %3\n").arg(done).arg(total).arg(printable(path)));
  });
  std::vector<fleet::ArchiveRow> refused;
  QString why;
  fleet::archives(db, QStringLiteral("refused"), &refused, &why);
  QJsonObject j{{QStringLiteral("found"), st.found},     {QStringLiteral("read"), st.read},
                {QStringLiteral("unchanged"), st.unchanged}, {QStringLiteral("known"), st.known},
                {QStringLiteral("refused"), st.refused}, {QStringLiteral("gone"), st.gone},
                {QStringLiteral("errors"), QJsonArray::fromStringList(st.errors)},
                {QStringLiteral("db"), db.target().text()}};
  if (o.json) {
    io.out(jsonText(j));
  } else {
    io.out(QStringLiteral("found %1, read %2, unchanged %3, known %4, refused %5, gone %6\n")
               .arg(st.found).arg(st.read).arg(st.unchanged).arg(st.known).arg(st.refused).arg(st.gone));
  }
  // Written with --json too, although the object already lists them, so that somebody watching
  // standard error sees the failures in either form.
  for (const QString& e : st.errors) io.err(QStringLiteral("zarnik-cli: fleet index: %1\n").arg(printable(e)));
  // One refused archive or one error is enough for the failing exit code, even when everything
  // else was indexed.
  return st.refused > 0 || !st.errors.isEmpty() ? ExitUnit : ExitOk;
}

// Shares its name with the runUnits that takes CliOptions and talks to connected units; the
// parameters tell the two apart. This one only lists what the database knows about them. With no
// units it still succeeds, printing an empty array or nothing.
int runUnits(fleet::FleetDb& db, const FleetOptions& o, const FleetOutput& io) {
  std::vector<fleet::UnitRow> rows;
  QString why;
  if (!fleet::units(db, &rows, &why)) return usage(io, why);
  QJsonArray a;
  QString t;
  for (const fleet::UnitRow& u : rows) {
    a.append(QJsonObject{{QStringLiteral("serial"), u.serial},       {QStringLiteral("kind"), u.kind},
                         {QStringLiteral("firmware"), u.firmware},   {QStringLiteral("last_visit"), u.lastVisit},
                         {QStringLiteral("visits"), u.visits}});
    t += QStringList{u.kind, u.serial, u.firmware, u.lastVisit, QString::number(u.visits)}.join(QLatin1Char('\t')) +
         QLatin1Char('\n');
  }
  // The text is filtered once as a whole here, so the columns are joined above as they come from
  // the database.
  io.out(o.json ? jsonText(a) : printableLines(t));
  return ExitOk;
}

// Builds both forms at once. In the text, a visit is a line that starts in the first column, and
// each parameter changed since the visit before follows on a line starting with a tab. The
// engineer, the journals, the number of measurements and the problems appear only in the JSON.
int runHistory(fleet::FleetDb& db, const FleetOptions& o, const FleetOutput& io) {
  std::vector<fleet::VisitRow> rows;
  QString why;
  if (!fleet::history(db, o.words[0], QString(), &rows, &why)) return usage(io, why);
  QJsonArray a;
  QString t;
  for (const fleet::VisitRow& v : rows) {
    QJsonArray changes, journals;
    for (const fleet::ChangeRow& c : v.changes) changes.append(changeJson(c));
    for (const fleet::JournalFacts& jf : v.journals)
      journals.append(QJsonObject{{QStringLiteral("journal"), jf.journal}, {QStringLiteral("caption"), jf.caption},
                                  {QStringLiteral("count"), jf.count},     {QStringLiteral("first"), jf.first},
                                  {QStringLiteral("last"), jf.last}});
    // previousId 0 marks a visit with none before it. "first_visit" passes this on, so a reader
    // can tell an empty "changes" that had nothing to compare with from one where nothing changed.
    QJsonObject j{{QStringLiteral("visit"), v.visit},       {QStringLiteral("archive"), v.path},
                  {QStringLiteral("firmware"), v.firmware}, {QStringLiteral("engineer"), v.engineer},
                  {QStringLiteral("gone"), v.gone},         {QStringLiteral("first_visit"), v.previousId == 0},
                  {QStringLiteral("previous"), v.previousPath}, {QStringLiteral("changes"), changes},
                  {QStringLiteral("journals"), journals},   {QStringLiteral("measurements"), v.pixCount}};
    if (!v.problems.isEmpty()) j.insert(QStringLiteral("problems"), v.problems);
    a.append(j);
    // All values go into one arg call, which substitutes them in a single pass. With chained
    // calls, a path containing %4 would itself be taken for a marker and be filled with the next
    // value.
    t += QStringLiteral("%1\t%2\t%3%4\n").arg(v.visit, v.firmware, v.path, v.gone ? QStringLiteral("\t(gone)") : QString());
    for (const fleet::ChangeRow& c : v.changes)
      t += QStringLiteral("\t%1\t%2\t%3\t%4\n").arg(c.page, c.caption, c.before, c.after);
  }
  // Without --json, a serial number with no visits is reported on io.err with the failing exit
  // code. With --json the empty array is printed and the command succeeds, so scripts have to look
  // at the array's length.
  if (rows.empty() && !o.json) {
    io.err(QStringLiteral("zarnik-cli: fleet history: no archive of %1\n").arg(printable(o.words[0])));
    return ExitUnit;
  }
  io.out(o.json ? jsonText(a) : printableLines(t));
  return ExitOk;
}

// o.query is passed as parse left it, so filters that were not given keep the defaults of
// EventQuery.
int runEvents(fleet::FleetDb& db, const FleetOptions& o, const FleetOutput& io) {
  std::vector<fleet::EventRow> rows;
  QString why;
  if (!fleet::events(db, o.query, &rows, &why)) return usage(io, why);
  QJsonArray a;
  QString t;
  for (const fleet::EventRow& e : rows) {
    a.append(QJsonObject{{QStringLiteral("serial"), e.serial}, {QStringLiteral("kind"), e.kind},
                         {QStringLiteral("archive"), e.path},  {QStringLiteral("visit"), e.visit},
                         {QStringLiteral("journal"), e.journal}, {QStringLiteral("number"), e.number},
                         {QStringLiteral("time"), e.at},       {QStringLiteral("type"), e.type},
                         {QStringLiteral("type_text"), fleet::eventTypeText(e.type)},
                         {QStringLiteral("text"), e.text}});
    // The line is shorter than the JSON object: the visit, the event's number and its type are
    // only in the latter. The path comes last.
    t += QStringList{e.at, e.kind, e.serial, journalText(e.journal), e.text, e.path}.join(QLatin1Char('\t')) +
         QLatin1Char('\n');
  }
  io.out(o.json ? jsonText(a) : printableLines(t));
  return ExitOk;
}

int runArchives(fleet::FleetDb& db, const FleetOptions& o, const FleetOutput& io) {
  std::vector<fleet::ArchiveRow> rows;
  QString why;
  // --refused narrows the query itself, so the loop below needs no test of the state.
  if (!fleet::archives(db, o.refused ? QStringLiteral("refused") : QString(), &rows, &why)) return usage(io, why);
  QJsonArray a;
  QString t;
  for (const fleet::ArchiveRow& r : rows) {
    a.append(QJsonObject{{QStringLiteral("archive"), r.path}, {QStringLiteral("state"), r.state},
                         {QStringLiteral("reason"), r.reason}, {QStringLiteral("kind"), r.kind},
                         {QStringLiteral("serial"), r.serial}, {QStringLiteral("visit"), r.visit},
                         {QStringLiteral("gone"), r.gone},     {QStringLiteral("sha256"), r.hash}});
    // gone is a flag beside the state and not a state of its own, so it is added to the same
    // column: a refused archive that is gone shows "refused gone". Scripts that compare the first
    // column have to allow for the second word. The kind and the hash are left to the JSON.
    t += QStringList{r.state + (r.gone ? QStringLiteral(" gone") : QString()), r.path, r.serial, r.visit, r.reason}
             .join(QLatin1Char('\t')) +
         QLatin1Char('\n');
  }
  io.out(o.json ? jsonText(a) : printableLines(t));
  return ExitOk;
}

}  // namespace

// Kept in step with parse by hand: the subcommands, their options and the journal range 0 to 2 are
// checked there and only described here.
QString fleetHelp() {
  return QStringLiteral(
      "Usage: zarnik-cli fleet COMMAND [options]\n"
      "The fleet: every archive of every unit in one database.\n"
      "  index [DIR...]       index the archives (*.zip, any depth) of the folders (default:\n"
      "                       Files/ of the data folder); only new or changed archives are\n"
      "                       read; damaged ones are recorded as refused with the reason;\n"
      "                       progress on standard error\n"
      "  units                the units: kind, serial number, firmware, last visit, visits\n"
      "  history SERIAL       the unit's visits in time order, each with the parameters\n"
      "                       changed since the visit before\n"
      "  events [--text WORDS] [--from DATE] [--to DATE] [--serial S] [--journal N]\n"
      "         [--type CLASS] [--limit N]\n"
      "                       events of every unit (DATE: yyyy-MM-dd or dd.MM.yyyy; journal\n"
      "                       0 trip, 1 operational, 2 technological; class 16 system,\n"
      "                       32 command, 64/128 alarm on/off; at most 1000 by default)\n"
      "  archives [--refused] every archive indexed, with its state and reason\n"
      "Options:\n"
      "  --json               JSON\n"
      "  --db URL, --fleet-db URL\n"
      "                       the database: a SQLite file, or postgresql://user@host:port/db\n"
      "                       (the password from ~/.pgpass or PGPASSWORD, never the command\n"
      "                       line or config.ini); default: \"db\" of [fleet] in config.ini,\n"
      "                       else fleet.sqlite in the data folder\n"
      "  --data-dir DIR       the data folder\n"
      "  -h, --help           this text\n"
      "Exit codes: 0 done, 1 index: an archive was refused or not stored, history: no\n"
      "archive of the unit, 2 bad usage or a database that cannot be used.\n");
}

// Help is looked for before parsing and wins wherever it stands, even in the place of a value:
// "events --text -h" prints the help. Neither the data folder nor the database is touched then.
int runFleet(const QStringList& args, const FleetOutput& io) {
  if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
    io.out(fleetHelp());
    return ExitOk;
  }
  FleetOptions o;
  QString why;
  if (!parse(args, &o, &why)) return usage(io, why);
  // Has to come before chooseTarget, whose arguments configIniPath and dataDir are evaluated from
  // the folder set here.
  if (!o.dataDir.isEmpty() && !AppPaths::setDataDir(o.dataDir, &why)) return usage(io, why);
  fleet::DbTarget target;
  if (!fleet::chooseTarget(o.db, AppPaths::configIniPath(), AppPaths::dataDir(), &target, &why)) return usage(io, why);
  fleet::FleetDb db;
  // Opened before the subcommand is looked at, so a database that cannot be used is reported in
  // the same way for each of them.
  if (!db.open(target, &why)) return usage(io, printable(why));
  if (o.command == QLatin1String("index")) return runIndex(db, o, io);
  if (o.command == QLatin1String("units")) return runUnits(db, o, io);
  if (o.command == QLatin1String("history")) return runHistory(db, o, io);
  if (o.command == QLatin1String("events")) return runEvents(db, o, io);
  // Needs no test of the name, because parse lets only the five listed ones through and the other
  // four have returned.
  return runArchives(db, o, io);
}

}  // namespace cli
