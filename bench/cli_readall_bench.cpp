// read-all of several units at once from the command line: zarnik-cli's
// runUnits (one thread, one link and one read-all sequence per unit) against
// 1 and then N simulated Tx 7.0 units over TCP on 127.0.0.1 (default N = 8;
// the first argument changes it, the second sets the measurement samples
// each unit holds, default 2000). All archives go into one Files/ folder.
// Prints the wall time of each run and the ratio N units / 1 unit (1.0
// would be perfectly concurrent; N would be one unit after another), and the
// process's CPU time per unit in each run (the simulated units' share
// included: with N units on C cores the N-unit run cannot take less than
// N x that / C). Each
// run makes the save offer as soon as the unit is known. Each run is done once to
// warm up and then at least three times measured (ZL_BENCH_RUNS); the
// figures are medians with their spread, the ratio taken run by run. Exits
// with 1 when any unit of any run failed. The simulated units serve from
// threads of this process. Last, a unit that answers in 5 ms: the time per
// request of one read-all, from the first request to the last.
//
//   cli_readall_bench [units] [samples]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/app_paths.h"
#include "bench_stats.h"
#include "cli/cli_options.h"
#include "cli/cli_unit.h"
#include "core/passport.h"
#include "sim_server.h"
#include "sim_unit.h"

namespace {

struct Sim {
  explicit Sim(const SimOptions& o) : unit(o), server(unit) {}
  SimUnit unit;
  SimServer server;
};

double runMs(const std::vector<std::unique_ptr<Sim>>& sims, int count, int* failed) {
  cli::CliOptions o;
  o.command = cli::Command::ReadAll;
  for (int i = 0; i < count; ++i) {
    cli::UnitAddress u;
    u.tcp = true;
    u.host = QStringLiteral("127.0.0.1");
    u.port = sims[size_t(i)]->server.port();
    u.label = QStringLiteral("127.0.0.1:%1").arg(u.port);
    o.units.push_back(u);
    cli::PassportFields p;
    p.insert(IF_DEVNUM, QString::number(100 + i));
    o.passports.push_back(p);
  }
  QElapsedTimer t;
  t.start();
  const std::vector<cli::UnitResult> rs = cli::runUnits(o);
  const double ms = double(t.elapsed());
  *failed = 0;
  for (const cli::UnitResult& r : rs) {
    if (r.exitCode != cli::ExitOk) {
      ++*failed;
      std::fprintf(stderr, "%s: %s: %s\n", qPrintable(r.unit.label), qPrintable(r.stage), qPrintable(r.message));
    }
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
  const int samples = argc > 2 ? std::max(0, std::atoi(argv[2])) : 2000;
  QTemporaryDir tmp;
  AppPaths::setDataDir(tmp.path());

  std::vector<std::unique_ptr<Sim>> sims;
  for (int i = 0; i < n; ++i) {
    SimOptions o;
    o.kind = SimKind::Tx;
    o.version = QStringLiteral("7.0");
    o.eventIntervalMs = 0;
    o.framSamples = samples;
    o.seed = uint32_t(i + 1);
    sims.push_back(std::make_unique<Sim>(o));
    if (!sims.back()->server.startTcp(0)) {
      std::fprintf(stderr, "cannot start simulated unit %d\n", i);
      return 1;
    }
  }

  std::printf("zarnik-cli read-all, %d simulated Tx 7.0 units over TCP (%d samples each), %d cores\n", n, samples,
              QThread::idealThreadCount());
  bench::OneAgainstMany m;
  m.measure(n, [&](int units, int* failed) { return runMs(sims, units, failed); });
  const int archives = int(QDir(AppPaths::filesDir()).entryList({QStringLiteral("*.zip")}, QDir::Files).size());
  std::printf("read-all        1 unit %s\n                %d units %s\n                ratio %s\n",
              m.one.text("%.0f").c_str(), n, m.all.text("%.0f").c_str(), m.ratio.text("%.2f", "").c_str());
  std::printf("CPU per unit    %s\n", m.cpuText(n).c_str());
  std::printf("failed units: %d of %d unit runs (warm-up included); %d archives in all\n", m.failedUnits, m.unitRuns,
              archives);

  // One unit that answers every request 5 ms after it came: the time per
  // request of the whole run, counted from the first request the unit saw to
  // the last (target: no more than 7 ms, the answer's 5 ms and the line).
  int latencyFailed = 0;
  std::vector<double> perRequest;
  for (int run = 0; run < 3; ++run) {
    SimOptions o;
    o.kind = SimKind::Tx;
    o.version = QStringLiteral("7.0");
    o.eventIntervalMs = 0;
    o.framSamples = 200;
    std::vector<std::unique_ptr<Sim>> slow;
    slow.push_back(std::make_unique<Sim>(o));
    SimPacing pace;
    pace.latencyMs = 5;
    slow.back()->server.setPacing(pace);
    if (!slow.back()->server.startTcp(0)) return 1;
    int failed = 0;
    const double wall = runMs(slow, 1, &failed);
    latencyFailed += failed;
    const SimServer& sv = slow.back()->server;
    const int requests = sv.framesReceived();
    const double span = double(sv.lastFrameMicros() - sv.firstFrameMicros()) / 1000.0;
    const double each = requests > 1 ? span / (requests - 1) : 0.0;
    perRequest.push_back(each);
    std::printf("unit answering in 5 ms: run %d: %.0f ms in all, %d requests in %.1f ms: %.2f ms a request\n", run + 1,
                wall, requests, span, each);
    if (qEnvironmentVariableIsSet("ZL_BENCH_DEBUG"))
      std::printf("  first %lld last %lld\n", static_cast<long long>(sv.firstFrameMicros()),
                  static_cast<long long>(sv.lastFrameMicros()));
  }
  std::sort(perRequest.begin(), perRequest.end());
  std::printf("unit answering in 5 ms: median %.2f ms a request (target <= 7)\n", perRequest[perRequest.size() / 2]);
  return m.failedUnits == 0 && latencyFailed == 0 ? 0 : 1;
}
