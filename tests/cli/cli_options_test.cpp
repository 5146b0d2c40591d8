// Command-line parsing of zarnik-cli: the unit lists and the per-unit output
// names (the process-level cases run the program in cli_e2e_test).
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace {

TEST(CliOptions, UnitListsSkipCommentsAndTellTcpFromDevices) {
  std::vector<cli::UnitAddress> u;
  QString why;
  ASSERT_TRUE(cli::parseUnitsText(QStringLiteral("# substation 4\n\n 10.0.0.7:3000 \n/dev/ttyUSB1\r\n[::1]:7001\n"), &u, &why))
      << why.toStdString();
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
    const cli::ParseResult fast = cli::parseCli({"zarnik-cli", QLatin1String(cmd), "--tcp", "127.0.0.1:3000"});
    ASSERT_FALSE(fast.exit) << fast.error.toStdString();
    EXPECT_FALSE(fast.options.tickExchange) << cmd;
    const cli::ParseResult tick =
        cli::parseCli({"zarnik-cli", QLatin1String(cmd), "--tcp", "127.0.0.1:3000", "--tick-exchange"});
    ASSERT_FALSE(tick.exit) << tick.error.toStdString();
    EXPECT_TRUE(tick.options.tickExchange) << cmd;
    EXPECT_TRUE(cli::parseCli({"zarnik-cli", QLatin1String(cmd), "--help"}).output.contains("--tick-exchange")) << cmd;
  }
}

}  // namespace
