// The built zarnik-cli against the simulated unit (in-process, over TCP on
// 127.0.0.1 and over a pseudo-terminal): what it prints, its exit codes, its
// exchange log, several units at once, and a unit that never answers.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "support/unit_archive.h"
#include "cli_run_support.h"

namespace {

using clirun::cliBin;
using clirun::Wire;
using CliRun = clirun::CliResult;
using Unit = clirun::SimOnWire;

CliRun runCli(const QStringList& args) { return clirun::run(args); }

// One unit to ask. The same version stands here twice: as the text the firmware string must end
// with and as the number the program reports, such as "7.0" and 70.
struct InfoCase {
  const char* name;
  SimKind kind;
  const char* version;
  int ver;
  Wire wire;
  bool structures;  // the firmware reports its structure lengths
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InfoCase. Failure messages then show the case name in place of a dump of the struct's bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class CliInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(CliInfo, PrintsTheUnitAsJsonAndText) {
  const InfoCase& c = GetParam();
  Unit u(c.kind, c.version, c.wire);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString log = tmp.filePath("exchange.log");
  CliRun r = runCli(QStringList{"info", "--json", "--data-dir", tmp.filePath("data"), "--exchange-log", log} + u.args());
  ASSERT_FALSE(r.crashed);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(j.value("ok").toBool(), true);
  EXPECT_EQ(j.value("unit").toString(), u.address());
  EXPECT_EQ(j.value("kind").toString(), c.kind == SimKind::Tx ? "Tx" : "Rx");
  EXPECT_EQ(j.value("version").toInt(), c.ver);
  EXPECT_TRUE(j.value("firmware").toString().endsWith(QLatin1String(c.version)));
  EXPECT_EQ(j.value("mode").toInt(), u.unit().regime());
  EXPECT_TRUE(j.value("mode_text").toString().startsWith(QStringLiteral("Режим")));
  // The clock has to parse as an ISO date, no more. How close it is to the PC time is checked in
  // the clock sync test, after the clock has been set.
  const QDateTime clock = QDateTime::fromString(j.value("clock").toString(), Qt::ISODate);
  ASSERT_TRUE(clock.isValid()) << j.value("clock").toString().toStdString();
  if (c.structures) {
    const QJsonObject s = j.value("structures").toObject();
    EXPECT_TRUE(s.value("ok").toBool());
    // The expected command length depends on the kind, 114 for a transmitter and 176 for a
    // receiver, while the local network length is 14 for both.
    EXPECT_EQ(s.value("command").toInt(), c.kind == SimKind::Tx ? 114 : 176);
    EXPECT_EQ(s.value("local_net").toInt(), 14);
  } else {
    // The key has to be present with an explicit null. A missing key would give an undefined
    // value, for which isNull() is false, so leaving the key out fails here.
    EXPECT_TRUE(j.value("structures").isNull());
  }
  // The exchange went through the window's link and is logged as it logs it.
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Идент. № rdJKI,")));
  // The structure request is expected in the log in all cases, including the 5.8 unit whose
  // structures come out as null: the program asks first and learns from the exchange that there is
  // nothing to report.
  EXPECT_EQ(text.contains(QStringLiteral("Идент. № rdLenStruct,")), true);

  // The text form carries the same facts.
  r = runCli(QStringList{"info", "--data-dir", tmp.filePath("data")} + u.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("kind:       ") + (c.kind == SimKind::Tx ? "Tx" : "Rx")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("(%1)").arg(c.ver)));
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // not a terminal: no progress lines
}

// The cases cover both kinds, both wires and both outcomes of the structure request. The lambda
// turns the case name into the test's suffix, as in
// Units/CliInfo.PrintsTheUnitAsJsonAndText/Tx70Tcp, so a name may hold letters and digits but no
// spaces or dots, and must not repeat.
INSTANTIATE_TEST_SUITE_P(Units, CliInfo,
                         ::testing::Values(InfoCase{"Tx70Tcp", SimKind::Tx, "7.0", 70, Wire::Tcp, true},
                                           InfoCase{"Rx58Pty", SimKind::Rx, "5.8", 58, Wire::Pty, false},
                                           InfoCase{"Rx63Tcp", SimKind::Rx, "6.3", 63, Wire::Tcp, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CliClock, SyncWritesTheClockAndTheUnitReportsThePcTime) {
  for (Wire w : {Wire::Tcp, Wire::Pty}) {
    // The wire also picks the unit, so two rounds cover a 7.0 transmitter over TCP and a 5.8
    // receiver over the pseudo-terminal.
    Unit u(w == Wire::Tcp ? SimKind::Tx : SimKind::Rx, w == Wire::Tcp ? "7.0" : "5.8", w);
    ASSERT_TRUE(u.ok());
    QTemporaryDir tmp;
    const QString log = tmp.filePath("x.log");
    const CliRun r = runCli(QStringList{"clock", "sync", "--data-dir", tmp.path(), "--exchange-log", log} + u.args());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("clock set from the PC")));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Идент. № wrClock,")));
    // The result is read from the simulated unit's own memory, not from what the program printed.
    // YEAR counts from 2000, so 24 stands for 2024. The two seconds allowed cover the time that
    // passes between the write and this comparison.
    const TCLOCK c = u.unit().clock();
    const QDateTime unit(QDate(2000 + c.YEAR, c.MONTH, c.DAY), QTime(c.HOUR, c.MIN, c.SEC));
    EXPECT_LE(std::abs(unit.secsTo(QDateTime::currentDateTime())), 2);
  }
}

TEST(CliFailures, SilentUnitEndsWithExitOneNamingTheStage) {
  SimFaults f;
  // A rate of 1.0 leaves no request answered, so the run has to fail at its first one, rdJKI,
  // which the message below must name.
  f.silence.rate = 1.0;
  for (Wire w : {Wire::Tcp, Wire::Pty}) {
    Unit u(SimKind::Tx, "7.0", w, f);
    ASSERT_TRUE(u.ok());
    QTemporaryDir tmp;
    // The stage guard is far away: the link's own retry limit ends the run.
    const CliRun r = runCli(QStringList{"info", "--timeout", "120", "--data-dir", tmp.path()} + u.args());
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("context failed: the unit did not answer (request rdJKI)")))
        << r.err.toStdString();
    // This bound tells the two ways of ending apart. It is half of the 120 seconds given to the
    // stage guard, so a run that had waited for the guard would fail here.
    EXPECT_LT(r.ms, 60000);
    EXPECT_TRUE(r.out.isEmpty());
  }
}

TEST(CliFailures, UnreachableUnitsEndWithExitOneAtConnect) {
  QTemporaryDir tmp;
  // Two addresses that cannot be opened: TCP port 1 on the loopback, where normally nothing
  // listens, and a device path inside a fresh temporary folder, where no such file was made.
  for (const QStringList& unit : {QStringList{"--tcp", "127.0.0.1:1"}, QStringList{"--port", tmp.filePath("no-such-tty")}}) {
    const CliRun r = runCli(QStringList{"info", "--data-dir", tmp.path()} + unit);
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("connect failed"))) << r.err.toStdString();
  }
}

TEST(CliUsage, BadUsageEndsWithExitTwoAndNothingSent) {
  // A working unit is kept running although no case should reach it: its frame counter is what
  // shows, after the loop, that nothing was sent.
  Unit u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  QFile bad(tmp.filePath("units.txt"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("# substation 4\n" + u.address().toUtf8() + "\nnot-an-address\n");
  bad.close();
  const QString tcp = u.address();
  // Each row gives the arguments and a piece of the message expected on standard error. Among the
  // less obvious ones, 99999 is above 65535, the highest TCP port, and --json is refused after
  // clock sync although info takes it.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate", "--tcp", tcp}, "unknown command"},
      {{"info"}, "no unit given"},
      {{"info", "--tcp", "127.0.0.1"}, "expected HOST:PORT"},
      {{"info", "--tcp", "127.0.0.1:99999"}, "expected HOST:PORT"},
      {{"info", "--tcp", tcp, "--parity", "X"}, "--parity"},
      {{"info", "--tcp", tcp, "--baud", "fast"}, "--baud"},
      {{"info", "--tcp", tcp, "--bogus"}, "unknown argument"},
      {{"clock", "--tcp", tcp}, "needs the word \"sync\""},
      {{"clock", "sync", "--tcp", tcp, "--json"}, "unknown argument"},
      {{"info", "--units", tmp.filePath("units.txt")}, "line 3"},
      {{"info", "--units", tmp.filePath("missing.txt")}, "cannot read"},
      {{"info", "--tcp"}, "--tcp needs a value"},
      {{"journal", "export", "--tcp", tcp}, "no output file given"},
      {{"journal", "export", tmp.filePath("no/such/dir/x.csv"), "--tcp", tcp}, "no folder"},
      {{"journal", "export", "a.csv", "b.csv", "--tcp", tcp}, "one output file only"},
      {{"journal", "--tcp", tcp}, "needs the word \"export\""},
      {{"params", "--tcp", tcp}, "needs the word \"save\""},
  };
  for (const auto& c : cases) {
    const CliRun r = runCli(c.args);
    EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  // Checked once for all cases together. Many of them carry the unit's real address, so arguments
  // must be checked in full before the first request goes out.
  EXPECT_EQ(u.frames(), 0);
}

TEST(CliUsage, EveryCommandHasItsHelp) {
  // Help is found at each level of a command. The bare word clock is an error in the test above,
  // but with --help it gives the help of clock sync, so help has to be recognised before the
  // missing word is complained about.
  const struct {
    QStringList args;
    const char* first;
  } cases[] = {
      {{"--help"}, "Usage: zarnik-cli COMMAND"},
      {{"help"}, "Usage: zarnik-cli COMMAND"},
      {{"info", "--help"}, "Usage: zarnik-cli info"},
      {{"help", "info"}, "Usage: zarnik-cli info"},
      {{"clock", "--help"}, "Usage: zarnik-cli clock sync"},
      {{"clock", "sync", "-h"}, "Usage: zarnik-cli clock sync"},
      {{"journal", "--help"}, "Usage: zarnik-cli journal export"},
      {{"params", "save", "--help"}, "Usage: zarnik-cli params save"},
      {{"journal", "export", "--help"}, "Usage: zarnik-cli journal export"},
  };
  for (const auto& c : cases) {
    const CliRun r = runCli(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(QLatin1String(c.first))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Exit codes")));
  }
}

TEST(CliUnits, SeveralUnitsAtOnceWithASummaryTable) {
  // Three units answer and the fourth, d, stays silent. The run must finish the others and still
  // end with exit code 1.
  SimFaults silent;
  silent.silence.rate = 1.0;
  Unit a(SimKind::Tx, "7.0", Wire::Tcp), b(SimKind::Rx, "6.3", Wire::Tcp), c(SimKind::Rx, "5.8", Wire::Pty),
      d(SimKind::Tx, "7.0", Wire::Tcp, silent);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok() && d.ok());
  QTemporaryDir tmp;
  QFile list(tmp.filePath("units.txt"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // The comment and the empty line between the two addresses must be skipped: neither may turn
  // into a unit or a row of the table.
  list.write("# the substation\n" + b.address().toUtf8() + "\n\n" + c.address().toUtf8() + "\n");
  list.close();
  const QString log = tmp.filePath("x.log");
  // The --units option comes before the arguments of a and d, so the expected order is b, c, a, d.
  // The row checks below depend on it.
  const CliRun r = runCli(QStringList{"info", "--data-dir", tmp.path(), "--exchange-log", log, "--units",
                                   list.fileName()} + a.args() + d.args());
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.code, 1);  // one unit failed
  const QStringList lines = r.out.split('\n');
  // The header is found by pattern because the width of its columns is not fixed here. Anything
  // may stand above it.
  const int head = lines.indexOf(QRegularExpression("^UNIT +RESULT +TIME +DETAIL$"));
  ASSERT_GE(head, 0) << r.out.toStdString();
  // The header and four rows take five lines. Without this check row(3), which reads lines[head +
  // 4], could index past the end of the list.
  ASSERT_GE(lines.size(), head + 5);
  // Units in the order given: the --units file where it stands, then --tcp.
  auto row = [&](int i) { return lines[head + 1 + i]; };
  EXPECT_TRUE(row(0).startsWith(b.address()) && row(0).contains(" ok ")) << row(0).toStdString();
  EXPECT_TRUE(row(1).startsWith(c.address()) && row(1).contains(" ok ")) << row(1).toStdString();
  EXPECT_TRUE(row(2).startsWith(a.address()) && row(2).contains(" ok ")) << row(2).toStdString();
  EXPECT_TRUE(row(3).startsWith(d.address()) && row(3).contains("FAILED") && row(3).contains("rdJKI"))
      << row(3).toStdString();
  // The units that answered are described in full, the silent one is not.
  EXPECT_EQ(r.out.count(QStringLiteral("kind:")), 3);
  EXPECT_TRUE(r.out.contains(QStringLiteral("(58)")) && r.out.contains(QStringLiteral("(63)")));
  EXPECT_TRUE(r.err.contains(d.address() + QStringLiteral(": context failed")));
  // One exchange log per unit, named by its address or port.
  auto named = [&](const Unit& u) {
    QString tag = u.address();
    if (tag.startsWith('/')) tag.remove(0, 1);
    return log + "." + tag.replace(':', '_').replace('/', '_');
  };
  for (const Unit* u : {&a, &b, &c, &d}) EXPECT_TRUE(QFile::exists(named(*u))) << named(*u).toStdString();
  // With several units the plain name is not used at all, and no numbered file appears beside it.
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_FALSE(QFile::exists(log + ".2"));
}

// Five units, each with its exchange log already at the rotation size: each
// rotates only its own file, and what was in it is kept whole in its own
// older files; a file of another name (the plain FILE, FILE.1, FILE.2) is
// never touched.
TEST(CliUnits, FiveUnitsRotateOnlyTheirOwnExchangeLogs) {
  // The units are held through pointers, so a growing vector moves the pointers and leaves each
  // running unit where it is.
  std::vector<std::unique_ptr<Unit>> units;
  for (int i = 0; i < 5; ++i) {
    units.push_back(std::make_unique<Unit>(SimKind::Tx, "7.0", Wire::Tcp));
    ASSERT_TRUE(units.back()->ok());
  }
  QTemporaryDir tmp;
  const QString log = tmp.filePath("x.log");
  // Has to equal the 64K passed as --exchange-log-size below: the files are filled up to this size
  // so that the run's own lines push them over it.
  const qint64 size = 64 * 1024;
  auto write = [](const QString& path, const QByteArray& b) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
  };
  // Repeats whole lines as long as they fit and never cuts one. The 23 bytes of "earlier line of
  // unit 0" with its line end fit 2849 times, 65527 bytes in all, so 9 bytes remain before the
  // limit. Whole lines also make the count at the end exact.
  auto full = [&](const QByteArray& line) {
    QByteArray b;
    while (b.size() + line.size() <= size) b += line;
    return b;
  };
  QStringList args{"info", "--data-dir", tmp.path(), "--exchange-log", log, "--exchange-log-size", "64K"};
  std::vector<QString> own;
  std::vector<QByteArray> before;
  for (int i = 0; i < 5; ++i) {
    // The colon is the one character to replace here, since all five units are on TCP.
    own.push_back(log + "." + units[size_t(i)]->address().replace(':', '_'));
    before.push_back(full("earlier line of unit " + QByteArray::number(i) + "\n"));
    ASSERT_TRUE(write(own.back(), before.back()));
    args += units[size_t(i)]->args();
  }
  // The shared names are filled to the limit as well. If a unit took one of them for its own log,
  // the file would grow or be rotated, and its content would no longer match.
  const QByteArray bystander = full("not a unit's\n");
  for (const QString& f : {log, log + ".1", log + ".2"}) ASSERT_TRUE(write(f, bystander));
  const CliRun r = runCli(args);
  ASSERT_FALSE(r.crashed);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  for (int i = 0; i < 5; ++i) {
    // Oldest first: the unit's earlier lines, then this run's.
    QByteArray all;
    // A higher number is an older file, so counting down and adding the current file last puts the
    // text in the order it was written.
    for (int n = 4; n >= 1; --n) all += clirun::readAll(own[size_t(i)] + "." + QString::number(n));
    const QByteArray now = clirun::readAll(own[size_t(i)]);
    all += now;
    // Four checks together show a clean rotation: the earlier text comes first and is complete,
    // the current file has lines, none of them is an earlier one, and the number of earlier lines
    // is unchanged, so nothing was copied twice.
    EXPECT_TRUE(all.startsWith(before[size_t(i)])) << i << ": nothing earlier is lost";
    EXPECT_FALSE(now.isEmpty()) << i;
    EXPECT_FALSE(now.contains("earlier line")) << i;
    EXPECT_EQ(all.count("earlier line of unit "), before[size_t(i)].count("earlier line of unit ")) << i;
  }
  for (const QString& f : {log, log + ".1", log + ".2"}) EXPECT_EQ(clirun::readAll(f), bystander) << f.toStdString();
  // Would appear if the shared files had been shifted by one number.
  EXPECT_FALSE(QFile::exists(log + ".3"));
}

}  // namespace

namespace {

// A file that cannot be opened gives the same empty result as an empty one. Where two files are
// compared, one of them has to be checked for content first, or two failed reads would count as
// equal.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CliJournal, Version7ExportEqualsTheWindowsOwnCopyInTheArchive) {
  Unit u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString out = tmp.filePath("tx.csv");
  const CliRun r = runCli(QStringList{"journal", "export", out, "--data-dir", tmp.filePath("data")} + u.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray csv = readFile(out);
  ASSERT_FALSE(csv.isEmpty());
  EXPECT_TRUE(csv.startsWith("ZarnikLinux"));
  // The three-journal read leaves the window's journal files in Files/; the
  // text export there was written by the same routine from the same events.
  const QRegularExpressionMatch m = QRegularExpression("journal files kept in (\\S+)").match(r.out);
  ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
  QDir dir(m.captured(1));
  ASSERT_TRUE(dir.absolutePath().startsWith(tmp.filePath("data/Files")));
  const QStringList csvs = dir.entryList({"*.csv"}, QDir::Files);
  // Exactly one text export is expected, which also makes csvs[0] valid below.
  ASSERT_EQ(csvs.size(), 1) << csvs.join(' ').toStdString();
  EXPECT_EQ(csv, readFile(dir.filePath(csvs[0])));
  // The events themselves: the journal file beside it, read here, holds
  // every event of the three journals byte for byte as the unit keeps them,
  // and the export has a line for each.
  EXPECT_EQ(zltest::journalV7Mismatch(readFile(dir.filePath("events_v7_tx.br")), u.unit(), 70), QString());
  int stored = 0;
  for (int page = 0; page < 3; ++page) stored += u.unit().journal(page).size();
  // Guards the checks around it: with an empty history they would hold without anything having
  // been read.
  EXPECT_GE(stored, 160);  // the unit's stored history
  // If the line is missing from the output, the captured text is empty and toInt() gives 0, which
  // cannot equal a stored count of at least 160.
  EXPECT_EQ(QRegularExpression("events:\\s+(\\d+)").match(r.out).captured(1).toInt(), stored);
  // At least, not exactly: the heading that starts with ZarnikLinux adds lines that are not
  // events.
  EXPECT_GE(csv.count('\n'), stored);
}

TEST(CliJournal, OldRingOverAPseudoTerminal) {
  Unit u(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString out = tmp.filePath("rx.csv");
  const CliRun r = runCli(QStringList{"journal", "export", "--all", out, "--data-dir", tmp.path()} + u.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QString csv = QString::fromUtf8(readFile(out));
  EXPECT_TRUE(csv.contains(QStringLiteral("Версия ПО блока ПРЦ Rx - 5.8")));
  // A missing line gives 0 here, so the lower bound below also catches output without the count.
  // The count is then used to check that the file has a line for each event reported.
  const int events = QRegularExpression("events:\\s+(\\d+)").match(r.out).captured(1).toInt();
  EXPECT_GE(events, 50);
  EXPECT_GE(csv.count('\n'), events);
}

// A version-7 unit on a serial line: all its events are read (the read of
// the three journals drives its block reads there too); "--new" relies on
// the Ethernet polling and is refused with the way out.
TEST(CliJournal, Version7OverASerialLineReadsAllEventsAndRefusesNew) {
  Unit u(SimKind::Tx, "7.0", Wire::Pty);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const CliRun r = runCli(QStringList{"journal", "export", tmp.filePath("x.csv"), "--data-dir", tmp.path()} + u.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The expected number is the sum of the unit's three journals, so an export that stopped after
  // one of them would fail.
  int stored = 0;
  for (int page = 0; page < 3; ++page) stored += u.unit().journal(page).size();
  EXPECT_EQ(QRegularExpression("events:\\s+(\\d+)").match(r.out).captured(1).toInt(), stored) << r.out.toStdString();
  EXPECT_TRUE(QFile::exists(tmp.filePath("x.csv")));
  // The events themselves, from the window's journal file read here.
  const QRegularExpressionMatch kept = QRegularExpression("journal files kept in (\\S+)").match(r.out);
  ASSERT_TRUE(kept.hasMatch()) << r.out.toStdString();
  EXPECT_EQ(zltest::journalV7Mismatch(readFile(QDir(kept.captured(1)).filePath("events_v7_tx.br")), u.unit(), 70),
            QString());

  const CliRun n = runCli(QStringList{"journal", "export", "--new", tmp.filePath("n.csv"), "--data-dir", tmp.path()} + u.args());
  // The arguments are well formed, so this is a failure of the run with exit code 1, not a usage
  // error with 2. The refusal also must not leave an output file behind.
  EXPECT_EQ(n.code, 1);
  EXPECT_TRUE(n.err.contains(QStringLiteral("version-7 units deliver their new events over Ethernet only"))) << n.err.toStdString();
  EXPECT_FALSE(QFile::exists(tmp.filePath("n.csv")));
}

}  // namespace

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Progress lines go to standard error only when it is a terminal: the run
// with standard error on a pseudo-terminal shows unit, stage and percentage.
TEST(CliProgress, StagesAndPercentagesOnATerminal) {
  Unit u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  // The program gets the slave side as its standard error and takes it for a terminal. The test
  // reads what was written from the master side.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  QTemporaryDir tmp;
  QProcess p;
  // Runs in the child process just before the program starts and replaces standard error alone.
  // Standard output stays on the pipe of QProcess, which is why it can still be read at the end.
  p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
  p.start(cliBin(), QStringList{"info", "--data-dir", tmp.path()} + u.args());
  // The master is not read until the program has ended, so the progress text has to fit in the
  // terminal's buffer. A much longer output would block the program until this wait runs out.
  ASSERT_TRUE(p.waitForFinished(30000));
  ::close(slave);
  EXPECT_EQ(p.exitCode(), 0);
  QByteArray seen;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  char buf[4096];
  // The master was made non-blocking above, so read() returns an error once the text is used up
  // and the loop ends. A blocking read could wait here for ever.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) seen.append(buf, int(n));
  ::close(master);
  const QString text = QString::fromUtf8(seen);
  for (const char* stage : {"connect 5%", "context 20%", "structure 60%", "done 100%"})
    EXPECT_TRUE(text.contains(QStringLiteral("[%1] %2").arg(u.address(), QLatin1String(stage)))) << text.toStdString();
  EXPECT_TRUE(p.readAllStandardOutput().contains("kind:"));
}

}  // namespace

#include "core/store.h"
#include "archive/archive_zip.h"
#include "params/param_file_actions.h"
#include "params/param_files.h"
#include "tests/app/scripted_prompt.h"

namespace {

// The archive the command writes holds the unit's records: loaded back with
// the window's own file routines, the local-network record equals the unit's
// memory. Units of one kind served at once get archives of their own.
TEST(CliParams, SaveWritesTheWindowsParameterArchive) {
  struct Case {
    SimKind kind;
    const char* version;
    Wire wire;
  };
  for (const Case& c : {Case{SimKind::Tx, "7.0", Wire::Tcp}, Case{SimKind::Rx, "5.8", Wire::Pty}}) {
    Unit u(c.kind, c.version, c.wire);
    ASSERT_TRUE(u.ok());
    QTemporaryDir tmp;
    const CliRun r = runCli(QStringList{"params", "save", "--data-dir", tmp.path()} + u.args());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // When the pattern finds nothing the path is empty, and the next check stops the test before
    // an archive is looked for.
    const QString zip = QRegularExpression("archive:\\s+(\\S+)").match(r.out).captured(1);
    ASSERT_TRUE(zip.startsWith(tmp.filePath("Files/Params_")) && zip.endsWith(".zip")) << r.out.toStdString();
    ASSERT_TRUE(QFile::exists(zip));
    // Nothing but the archive is left in Files/.
    EXPECT_EQ(QDir(tmp.filePath("Files")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);

    QTemporaryDir out;
    ASSERT_TRUE(archive::UNPACKFILES(zip, out.path()));
    // The archive holds one folder named like itself, so Params_X.zip unpacks to Params_X/.
    // completeBaseName() takes off the last suffix alone, which keeps a name with dots in it
    // whole. The closing slash belongs to the folder path handed to LOADPARAM.
    const QString folder = out.filePath(QFileInfo(zip).completeBaseName()) + "/";
    const QStringList files = QDir(folder).entryList({"*.br"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << folder.toStdString();
    TStore loaded;
    // No unit is connected to this store, so its version and kind are set by hand, and before the
    // controller is built on it. They have to match the unit that was saved.
    loaded.VER_PO = c.kind == SimKind::Tx ? 70 : 58;
    loaded.BTX = c.kind == SimKind::Tx;
    loaded.BRX = !loaded.BTX;
    ScriptedPrompt prompt;
    ParamFileController pf(loaded, prompt);
    // The records go in through the controller's record set and end up in loaded.params, where the
    // last check reads them.
    for (const QString& f : files)
      EXPECT_TRUE(LOADPARAM(folder, QFileInfo(f).completeBaseName(), loaded.VER_PO, pf.recordSet()))
          << f.toStdString();
    // The number of bytes to compare comes from the unit's profile, as the record in use may be
    // shorter than the PARAMLN structure. A count of 0 would compare two empty arrays and prove
    // nothing, so it is ruled out first.
    const int ln = u.unit().profile().localNetCount();
    ASSERT_GT(ln, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&loaded.params.PARAMLN), ln), u.unit().hostRam(RAM_LOCAL_NET, ln));
  }
}

TEST(CliParams, UnitsOfOneKindAtOnceGetArchivesOfTheirOwn) {
  Unit a(SimKind::Tx, "7.0", Wire::Tcp), b(SimKind::Tx, "7.0", Wire::Tcp), c(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  QTemporaryDir tmp;
  // All three units go into one run, with the same kind and version, so their archive names could
  // easily coincide.
  const CliRun r = runCli(QStringList{"params", "save", "--data-dir", tmp.path()} + a.args() + b.args() + c.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QSet<QString> zips;
  for (const QRegularExpressionMatch& m : QRegularExpression("archive:\\s+(\\S+)").globalMatch(r.out)) zips.insert(m.captured(1));
  // The set drops repeated paths, so two units reporting the same archive would leave fewer than
  // three. The count of files on disk then shows that the three reported archives were really
  // written side by side.
  EXPECT_EQ(zips.size(), 3);
  EXPECT_EQ(QDir(tmp.filePath("Files")).entryList({"*.zip"}, QDir::Files).size(), 3);
}

}  // namespace
