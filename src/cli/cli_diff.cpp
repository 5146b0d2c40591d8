/*
 * Compares two parameter sets and turns the result into text, JSON and an exit code. runDiff loads
 * the left side, then the right; a unit is first exported to a temporary XML file and loaded from
 * there, so both kinds of side reach diffSets as the same LoadedSet. A side that cannot be loaded
 * ends the command before anything is compared. A side that loads with unreadable parts is still
 * compared, but the result then carries the error exit code.
 */
#include "cli/cli_diff.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include "cli/cli_text.h"
#include "cli/cli_unit.h"

namespace cli {

namespace {

// Matched exactly and before any file is looked for, so a folder that is itself called unit has to
// be given as a path, such as ./unit.
const QString kUnitWord = QStringLiteral("unit");

// tx is tested first, so it wins if both flags are set; a set with neither shows "?".
QString kindText(const params::ParamSet& s) {
  return s.tx ? QStringLiteral("Tx") : s.rx ? QStringLiteral("Rx") : QStringLiteral("?");
}

// The "unreadable" key is present only when the side has problems, so readers test for the key and
// not for an empty array.
QJsonObject sideJson(const params::LoadedSet& l) {
  QJsonObject j;
  j.insert(QStringLiteral("name"), l.set.name);
  j.insert(QStringLiteral("kind"), kindText(l.set));
  j.insert(QStringLiteral("firmware"), l.set.firmware);
  j.insert(QStringLiteral("version"), l.set.verPo);
  j.insert(QStringLiteral("serial_number"), l.set.serial);
  if (!l.problems.isEmpty()) j.insert(QStringLiteral("unreadable"), QJsonArray::fromStringList(l.problems));
  return j;
}

// Text and JSON stay empty: after a failed load the error is all there is to show.
DiffResult failed(const QString& why) {
  DiffResult r;
  r.exitCode = ExitUsage;
  r.error = why;
  return r;
}

// The unit's parameter blocks, read as "params export" reads them into an
// XML configuration file in a private folder, then loaded from there.
params::LoadedSet readUnit(const CliOptions& options, QString* why) {
  params::LoadedSet out;
  // Removed with its contents when this function returns, so the XML has to be loaded before that
  // and its path must not be kept in the result.
  QTemporaryDir tmp;
  if (!tmp.isValid()) {
    *why = QStringLiteral("no temporary folder: %1").arg(tmp.errorString());
    return out;
  }
  // Works on a copy, because the caller's options still describe the diff. The command is switched
  // to the export that runUnits is to carry out, and yes can stay false: the folder is new, so
  // there is no existing file to confirm.
  CliOptions o = options;
  o.command = Command::ParamsExport;
  o.file = tmp.filePath(QStringLiteral("unit.xml"));
  o.yes = false;
  o.json = false;
  const std::vector<UnitResult> results = runUnits(o);
  // Only the first unit counts as a side. Its failure is reported with the label, the stage
  // reached and the message, which is why runDiff puts no prefix before it.
  if (results.empty() || results[0].exitCode != ExitOk) {
    *why = results.empty() ? QStringLiteral("no unit")
                           : QStringLiteral("%1: %2 failed: %3")
                                 .arg(results[0].unit.label, results[0].stage, results[0].message);
    return out;
  }
  out = params::loadParamSet(o.file);
  // The side is known by the unit's label in the JSON and in the unreadable list, not by the
  // temporary file.
  out.set.name = options.units[0].label;
  if (!out.ok) *why = QStringLiteral("%1: %2").arg(options.units[0].label, out.error);
  return out;
}

}  // namespace

QString diffHelp() {
  return QStringLiteral(
      "Usage: zarnik-cli diff A B [--all] [--json] [UNIT]\n"
      "Compares the parameters of A and B as the window's comparison does: page by page,\n"
      "with the editor's captions and values; bytes no field shows under \"Прочие байты\".\n"
      "A and B are each a read-all or parameter archive (.zip), a parameter folder, an XML\n"
      "or BIN configuration file, or the word \"unit\": the unit given with --tcp HOST:PORT\n"
      "or --port DEVICE, whose parameter blocks are read first. Files are only read.\n"
      "Each difference is one line: page, caption, left value, right value, separated by\n"
      "tabs; a field one side does not have shows \"-\" there.\n"
      "  --all                every row, not only the differences (a fifth column tells\n"
      "                       whether the row differs)\n"
      "  --json               one JSON object\n"
      "  --tcp HOST:PORT, --port DEVICE, --baud N, --parity P, --timeout S, --data-dir DIR\n"
      "                       the unit, as for the other commands\n"
      "  -h, --help           this text\n"
      "Exit codes (as diff): 0 the parameters are equal, 1 they differ, 2 an error (a file\n"
      "that cannot be read, a damaged archive - its unreadable files are named - or a unit\n"
      "that does not answer).\n");
}

// Text and JSON are built in one loop from the same rows, so they agree in content and order.
// allRows changes only which rows are listed; "equal", "differences" and the exit code come from
// the whole comparison.
DiffResult diffSets(const params::LoadedSet& left, const params::LoadedSet& right, bool allRows) {
  const params::Comparison c = params::compareParamSets(left.set, right.set);
  DiffResult r;
  QJsonArray rows;
  QString t;
  for (const params::CompareRow& row : c.shown(allRows)) {
    const QString page = params::comparePageCaption(row.page);
    QJsonObject j;
    j.insert(QStringLiteral("page"), page);
    j.insert(QStringLiteral("control"), row.control);
    j.insert(QStringLiteral("caption"), row.caption);
    j.insert(QStringLiteral("state"), params::rowStateWord(row.state));
    // A field that one side lacks has no key for that side, while the text shows "-". A LeftOnly
    // row with value 12 gives "left": "12" and no "right", but ends in 12, tab, "-" in the text,
    // so only the JSON tells a missing field from a value that is a dash.
    if (row.state != params::RowState::RightOnly) j.insert(QStringLiteral("left"), row.left);
    if (row.state != params::RowState::LeftOnly) j.insert(QStringLiteral("right"), row.right);
    rows.append(j);
    const QString l = row.state == params::RowState::RightOnly ? QStringLiteral("-") : row.left;
    const QString rt = row.state == params::RowState::LeftOnly ? QStringLiteral("-") : row.right;
    QStringList cols = {page, row.caption, l, rt};
    if (allRows) cols << params::rowStateText(row.state);
    // A tab inside a value would split its column: values are shown, not obeyed.
    for (QString& col : cols) col = printable(col);
    t += cols.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  r.json.insert(QStringLiteral("left"), sideJson(left));
  r.json.insert(QStringLiteral("right"), sideJson(right));
  r.json.insert(QStringLiteral("equal"), c.equal());
  r.json.insert(QStringLiteral("differences"), c.differences());
  r.json.insert(QStringLiteral("rows"), rows);
  r.text = t;
  // Not final: the check for unreadable parts below replaces it and so has to stay after it.
  r.exitCode = c.equal() ? ExitOk : 1;
  QStringList unreadable;
  for (const QString& p : left.problems) unreadable << left.set.name + QStringLiteral(": ") + p;
  for (const QString& p : right.problems) unreadable << right.set.name + QStringLiteral(": ") + p;
  if (!unreadable.isEmpty()) {
    // The sound files are compared, but a damaged side is never passed as equal.
    r.exitCode = ExitUsage;
    // Text and JSON are kept beside the error, so the rows that could be compared can still be
    // shown.
    r.error = QStringLiteral("could not read: %1").arg(printable(unreadable.join(QStringLiteral("; "))));
  }
  return r;
}

// Returns at the first side that fails, so a bad left side means the right one is not read. With
// "unit" on both sides the unit is read twice, once for each.
DiffResult runDiff(const CliOptions& o) {
  params::LoadedSet sides[2];
  for (int i = 0; i < 2; ++i) {
    const QString& s = o.sides[i];
    if (s == kUnitWord) {
      QString why;
      sides[i] = readUnit(o, &why);
      if (!sides[i].ok) return failed(printable(why));
      continue;
    }
    sides[i] = params::loadParamSet(s);
    if (!sides[i].ok) return failed(QStringLiteral("%1: %2").arg(s, printable(sides[i].error)));
  }
  return diffSets(sides[0], sides[1], o.allRows);
}

}  // namespace cli
