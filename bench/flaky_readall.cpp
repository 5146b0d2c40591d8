// Read-all on a bad line: the program's main window and controllers read a
// simulated Tx 7.0 over TCP while the unit loses or spoils a share of its
// replies (half silences, half bad CRCs, seeded), one fresh unit and program
// per run. Prints, per fault rate, how many read-alls made an archive that
// holds exactly what the unit keeps, the retries they needed and the time.
//
//   flaky_readall [runs (default 20)] [rates (default "0.30,0.10")] [first seed (default 1)]
//                 [events (default 200)] [samples (default 320)]
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "live_program.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "tests/support/unit_archive.h"

namespace {

struct Outcome {
  bool exact = false;
  int retries = 0;
  double seconds = 0;
  QString why;
};

Outcome runOnce(double rate, uint32_t seed, int events, int samples) {
  Outcome out;
  SimOptions so;
  so.kind = SimKind::Tx;
  so.version = QStringLiteral("7.0");
  so.eventIntervalMs = 0;  // the unit's memory stays as it is, so the archive can be compared
  so.historyEvents = events;
  so.framSamples = samples;
  so.seed = seed;
  so.repeatedBlock = seed % 2 ? SimRepeatedBlock::Same : SimRepeatedBlock::Next;
  SimUnit unit(so);
  SimServer server(unit);
  if (!server.startTcp(0)) {
    out.why = QStringLiteral("the simulated unit did not start");
    return out;
  }
  bench::LiveProgram p(server.port(), 30);
  if (!bench::waitFor([&] { return p.store.VER_PO == 70 && p.store.LINKED; }, 30000) ||
      !bench::waitFor([&] { return p.store.FLAG_CANCELED_SAVE_ALL; }, 30000)) {
    out.why = QStringLiteral("the unit was not recognised");
    return out;
  }
  SimFaults f;
  const double each = 1.0 - std::sqrt(1.0 - rate);
  f.silence.rate = each;
  f.badCrc.rate = each;
  server.setFaultSeed(seed);
  server.setFaults(f);
  QElapsedTimer t;
  t.start();
  p.form->actionList().execute(QStringLiteral("aReadAll"));
  // The result panel's texts on the way (told for a read that failed).
  QStringList seen;
  bench::waitFor(
      [&] {
        const QString st = p.form->statusText(1);
        if (seen.isEmpty() || seen.last() != st) seen << st;
        return !p.readAllRunning();
      },
      600000);
  out.seconds = t.elapsed() / 1000.0;
  server.setFaults(SimFaults{});
  out.retries = p.wiring->readAll.retries();
  const QStringList zips = QDir(p.files).entryList({QStringLiteral("*.zip")});
  if (zips.size() != 1) {
    out.why = QStringLiteral("no archive: ") + seen.join(QStringLiteral(" > "));
  } else {
    out.why = zltest::txArchiveMismatch(p.files + zips[0], unit, samples);
    out.exact = out.why.isEmpty();
  }
  server.stop();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const QStringList rates = QString::fromLocal8Bit(argc > 2 ? argv[2] : "0.30,0.10").split(QLatin1Char(','));
  const uint32_t firstSeed = argc > 3 ? uint32_t(std::atoi(argv[3])) : 1;
  const int events = argc > 4 ? std::atoi(argv[4]) : 200;
  const int samples = argc > 5 ? std::atoi(argv[5]) : 320;
  std::printf("read-all on a lossy line: Tx 7.0 over TCP, %d events, %d samples, %d runs per rate\n", events, samples,
              runs);
  for (const QString& r : rates) {
    const double rate = r.toDouble();
    int exact = 0, retries = 0, maxRetries = 0;
    double seconds = 0, maxSeconds = 0;
    for (int i = 0; i < runs; ++i) {
      const uint32_t seed = firstSeed + uint32_t(i);
      const Outcome o = runOnce(rate, seed, events, samples);
      exact += o.exact;
      retries += o.retries;
      maxRetries = std::max(maxRetries, o.retries);
      seconds += o.seconds;
      maxSeconds = std::max(maxSeconds, o.seconds);
      std::printf("  rate %.2f seed %u: %s, %d retries, %.1f s%s%s\n", rate, seed, o.exact ? "byte-exact" : "FAILED",
                  o.retries, o.seconds, o.exact ? "" : ": ", qPrintable(o.why));
      std::fflush(stdout);
    }
    std::printf("rate %.2f: %d of %d read-alls byte-exact; retries %.1f on average (at most %d); %.1f s on average "
                "(at most %.1f s)\n",
                rate, exact, runs, double(retries) / runs, maxRetries, seconds / runs, maxSeconds);
    std::fflush(stdout);
  }
  return 0;
}
