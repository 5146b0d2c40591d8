// Command-line parsing of zarnik-cli: the unit lists and the per-unit output
// names (the process-level cases run the program in cli_e2e_test).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cli/cli_options.h"
#include "core/passport.h"

namespace {

TEST(CliOptions, UnitListsSkipCommentsAndTellTcpFromDevices) {
  std::vector<cli::UnitAddress> u;
  QString why;
  ASSERT_TRUE(cli::parseUnitsText(QStringLiteral("# substation 4\n\n 10.0.0.7:3000 \n/dev/ttyUSB1\r\n[::1]:7001\n"), &u, &why))
      << why.toStdString();
  // Asserted rather than expected, because the checks below index u[0] to u[2].
  ASSERT_EQ(u.size(), 3u);
  EXPECT_TRUE(u[0].tcp);
  EXPECT_EQ(u[0].host, "10.0.0.7");
  EXPECT_EQ(u[0].port, 3000);
  EXPECT_FALSE(u[1].tcp);
  EXPECT_EQ(u[1].device, "/dev/ttyUSB1");
  EXPECT_EQ(u[2].host, "::1");

  const struct {
    const char* text;
    const char* says;
  } bad[] = {{"10.0.0.7\n", "line 1"}, {"# a\n10.0.0.7:0\n", "line 2"}, {"ttyUSB0\n", "line 1"}, {"::1:7001\n", "line 1"}};
  for (const auto& b : bad) {
    std::vector<cli::UnitAddress> v;
    EXPECT_FALSE(cli::parseUnitsText(QLatin1String(b.text), &v, &why)) << b.text;
    EXPECT_TRUE(why.startsWith(QLatin1String(b.says))) << why.toStdString();
  }
}

TEST(CliOptions, FilesOfFurtherUnitsAreNumberedBeforeTheSuffix) {
  // The index is zero-based and the number in the name is index + 1: unit 0 keeps the name as
  // given, index 7 gives j.8.csv. Only the last dot starts the suffix (a.b.csv becomes a.b.2.csv),
  // and a name without one gets the number at its end.
  const struct {
    const char* file;
    int index;
    const char* want;
  } cases[] = {{"/tmp/j.csv", 0, "/tmp/j.csv"},
               {"/tmp/j.csv", 1, "/tmp/j.2.csv"},
               {"/tmp/j.csv", 7, "/tmp/j.8.csv"},
               {"/tmp/journal", 2, "/tmp/journal.3"},
               {"/tmp/a.b.csv", 1, "/tmp/a.b.2.csv"}};
  for (const auto& c : cases) EXPECT_EQ(cli::fileForUnit(QLatin1String(c.file), c.index), QLatin1String(c.want));
}

// The fast exchange is the default; --tick-exchange asks for the polling tick's pace.
TEST(CliOptions, TickExchangeIsAnOptionOfEveryCommand) {
  for (const char* cmd : {"info", "read-all"}) {
    // read-all is refused without a serial number, which would hide the result for the option
    // under test; info is parsed without one.
    const QStringList serial = QLatin1String(cmd) == QLatin1String("read-all") ? QStringList{"--serial", "7"} : QStringList{};
    const cli::ParseResult fast = cli::parseCli(QStringList{"zarnik-cli", QLatin1String(cmd), "--tcp", "127.0.0.1:3000"} + serial);
    ASSERT_FALSE(fast.exit) << fast.error.toStdString();
    EXPECT_FALSE(fast.options.tickExchange) << cmd;
    const cli::ParseResult tick =
        cli::parseCli(QStringList{"zarnik-cli", QLatin1String(cmd), "--tcp", "127.0.0.1:3000", "--tick-exchange"} + serial);
    ASSERT_FALSE(tick.exit) << tick.error.toStdString();
    EXPECT_TRUE(tick.options.tickExchange) << cmd;
    EXPECT_TRUE(cli::parseCli({"zarnik-cli", QLatin1String(cmd), "--help"}).output.contains("--tick-exchange")) << cmd;
  }
}

// read-all names its archive by the unit's serial number: --serial (one per
// unit, over the passport's DEVNUM) or DEVNUM; without one it stops before
// connecting.
TEST(CliOptions, ReadAllNeedsASerialNumberForEveryUnit) {
  QTemporaryDir tmp;
  // Returns the path of the written file. The local QFile closes on return, which flushes the text
  // before parseCli is given the path.
  auto passport = [&](const char* name, const QByteArray& text) {
    const QString p = tmp.filePath(QLatin1String(name));
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return p;
  };
  const QString withNum = passport("num.txt", "DEVNUM = 0042\nUSER = Иванов И.И.\n");
  const QString without = passport("user.txt", "USER = Иванов И.И.\n");
  const QStringList one{"zarnik-cli", "read-all", "--tcp", "127.0.0.1:3000"};
  const QStringList two = one + QStringList{"--tcp", "127.0.0.1:3001"};
  struct Case {
    const char* name;
    QStringList args;
    const char* error;  // empty: accepted
    QStringList serials;  // of each unit, when accepted
  };
  // The counts differ by source: --serial must be given once per unit, so one for two units is
  // refused, while a single DEVNUM serves both. Numbers are compared as text, so 0042 keeps its
  // zeros.
  const Case cases[] = {
      {"none", one, "no serial number for 127.0.0.1:3000: give --serial N or DEVNUM in the --passport file", {}},
      {"passport without DEVNUM", one + QStringList{"--passport", without}, "no serial number for 127.0.0.1:3000", {}},
      {"blank --serial", one + QStringList{"--serial", "  "}, "--serial needs a serial number", {}},
      {"--serial", one + QStringList{"--serial", "SN-7001"}, "", {"SN-7001"}},
      {"--serial=", one + QStringList{"--serial=17"}, "", {"17"}},
      {"DEVNUM", one + QStringList{"--passport", withNum}, "", {"0042"}},
      {"--serial over DEVNUM", one + QStringList{"--passport", withNum, "--serial", "9"}, "", {"9"}},
      {"one each", two + QStringList{"--serial", "1", "--serial", "2"}, "", {"1", "2"}},
      {"one for two", two + QStringList{"--serial", "1"}, "1 serial numbers for 2 units", {}},
      {"DEVNUM for both", two + QStringList{"--passport", withNum}, "", {"0042", "0042"}},
  };
  for (const Case& c : cases) {
    const cli::ParseResult r = cli::parseCli(c.args);
    // Tests the first character: an empty string marks a case that must be accepted.
    if (*c.error) {
      EXPECT_TRUE(r.exit) << c.name;
      EXPECT_EQ(r.exitCode, 2) << c.name;
      // A substring match, so a case may give just the start of the message.
      EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << c.name << ": " << r.error.toStdString();
      continue;
    }
    ASSERT_FALSE(r.exit) << c.name << ": " << r.error.toStdString();
    for (qsizetype i = 0; i < c.serials.size(); ++i) {
      const cli::PassportFields p = r.options.passportOf(size_t(i));
      EXPECT_EQ(p.value(IF_DEVNUM), c.serials[i]) << c.name;
      // The passport's other fields must survive, also where --serial replaces its DEVNUM.
      if (c.args.contains(withNum)) {
        EXPECT_EQ(p.value(IF_USER), QStringLiteral("Иванов И.И.")) << c.name;
      }
    }
  }
}

}  // namespace
