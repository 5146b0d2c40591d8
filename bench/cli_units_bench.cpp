// Several units at once from the command line: the journal export and the
// info of zarnik-cli (its runUnits, one thread and one link per unit) against
// 1 and then N simulated Tx 7.0 units over TCP on 127.0.0.1 (default N = 8;
// the first argument changes it). Prints the wall time of each run and the
// ratio N units / 1 unit (1.0 would be perfectly concurrent; N would be one
// unit after another), and the process's CPU time per unit in each run (the
// simulated units' share included). Each run is done once to warm up and
// then at least three times measured (ZL_BENCH_RUNS); the figures are medians
// with their spread, the ratio taken run by run. Exits with 1 when any unit of any run
// failed. The simulated units serve from threads of this process.
//
//   cli_units_bench [units]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "core/app_paths.h"
#include "bench_stats.h"
#include "cli/cli_options.h"
#include "cli/cli_unit.h"
#include "sim_server.h"
#include "sim_unit.h"

namespace {

struct Sim {
  explicit Sim(const SimOptions& o) : unit(o), server(unit) {}
  SimUnit unit;
  SimServer server;
};

double runMs(cli::Command command, const std::vector<std::unique_ptr<Sim>>& sims, int count, const QString& dir,
             int* failed) {
  cli::CliOptions o;
  o.command = command;
  o.file = dir + QStringLiteral("/journal.csv");
  for (int i = 0; i < count; ++i) {
    cli::UnitAddress u;
    u.tcp = true;
    u.host = QStringLiteral("127.0.0.1");
    u.port = sims[size_t(i)]->server.port();
    u.label = QStringLiteral("127.0.0.1:%1").arg(u.port);
    o.units.push_back(u);
  }
  QElapsedTimer t;
  t.start();
  const std::vector<cli::UnitResult> rs = cli::runUnits(o);
  const double ms = double(t.elapsed());
  *failed = 0;
  for (const cli::UnitResult& r : rs) {
    if (r.exitCode == cli::ExitOk) continue;
    ++*failed;
    std::fprintf(stderr, "%s: %s: %s\n", qPrintable(r.unit.label), qPrintable(r.stage), qPrintable(r.message));
  }
  if (int(rs.size()) != count) *failed += count - int(rs.size());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
  QTemporaryDir tmp;
  AppPaths::setDataDir(tmp.path());

  std::vector<std::unique_ptr<Sim>> sims;
  for (int i = 0; i < n; ++i) {
    SimOptions o;
    o.kind = SimKind::Tx;
    o.version = QStringLiteral("7.0");
    o.eventIntervalMs = 0;
    o.seed = uint32_t(i + 1);
    sims.push_back(std::make_unique<Sim>(o));
    if (!sims.back()->server.startTcp(0)) {
      std::fprintf(stderr, "cannot start simulated unit %d\n", i);
      return 1;
    }
  }

  std::printf("zarnik-cli, %d simulated Tx 7.0 units over TCP, %d cores\n", n, QThread::idealThreadCount());
  const struct {
    const char* name;
    cli::Command command;
  } runs[] = {{"info", cli::Command::Info}, {"journal export", cli::Command::JournalExport}};
  int failedUnits = 0, unitRuns = 0;
  for (const auto& r : runs) {
    bench::OneAgainstMany m;
    m.measure(n, [&](int units, int* failed) { return runMs(r.command, sims, units, tmp.path(), failed); });
    failedUnits += m.failedUnits;
    unitRuns += m.unitRuns;
    std::printf("%-15s 1 unit %s\n%-15s %d units %s\n%-15s ratio %s\n", r.name, m.one.text("%.0f").c_str(), "", n,
                m.all.text("%.0f").c_str(), "", m.ratio.text("%.2f", "").c_str());
    std::printf("%-15s CPU per unit %s\n", "", m.cpuText(n).c_str());
  }
  std::printf("failed units: %d of %d unit runs (warm-up included)\n", failedUnits, unitRuns);
  return failedUnits == 0 ? 0 : 1;
}
