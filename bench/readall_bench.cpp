// How fast "Сохранить всё" runs: the real main window with its controllers
// reads a simulated Tx 7.0 unit over TCP - parameters, three version-7
// journals, some hundred FRAM pages of samples - and packs the archive.
// One read-all warms up, then at least three are measured (ZL_BENCH_RUNS);
// prints the median and spread of the total time, the requests sent and the
// ratio time / (requests x 3 polling ticks): near 1 means the engine never
// leaves a tick idle while a request is queued. The counts printed are what
// was read, not what was asked of the simulated unit.
//
//   readall_bench [fram pages (default 100)] [happenings in the unit's history (default 300)] [polling ms (default 30)]
#include <cstdio>
#include <cstdlib>

#include "bench_stats.h"
#include "live_program.h"
#include "sim_server.h"
#include "sim_unit.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
  const int history = argc > 2 ? std::atoi(argv[2]) : 300;
  const int period = argc > 3 ? std::atoi(argv[3]) : 30;

  SimOptions so;
  so.kind = SimKind::Tx;
  so.version = QStringLiteral("7.0");
  so.eventIntervalMs = 0;
  so.historyEvents = history;
  so.framSamples = pages * PIX_PER_PAGE;
  SimUnit unit(so);
  SimServer server(unit);
  if (!server.startTcp(0)) {
    std::fprintf(stderr, "simulated unit did not start\n");
    return 1;
  }
  bench::LiveProgram p(server.port(), period);
  TStore& store = p.store;
  int sent = 0;
  p.ctl->link().onLogLine = [&](const QString& l) {
    if (l.contains(QStringLiteral("Передача:"))) ++sent;
  };

  // The unit is known and the save offer declined before the measurement starts.
  if (!bench::waitFor([&] { return store.VER_PO == 70 && store.LINKED && store.FLAG_CANCELED_SAVE_ALL; }, 20000)) {
    std::fprintf(stderr, "the unit was not recognised\n");
    return 1;
  }

  bench::Figure total, perRequest, ratio, requests;
  int failed = 0, runs = 0;
  int samples = 0, events[3] = {0, 0, 0}, combined = 0, archives = 0;
  bool countsVary = false;
  bench::warmThenMeasure([&](bool measured) {
    bench::waitFor([] { return false; }, 300);
    const int sentBefore = sent;
    const int archivesBefore = p.archives();
    QElapsedTimer t;
    t.start();
    p.form->actionList().execute(QStringLiteral("aReadAll"));
    const bool done = bench::waitFor([&] { return !p.readAllRunning(); }, 600000);
    const double ms = double(t.elapsed());
    const int n = sent - sentBefore;
    const int made = p.archives() - archivesBefore;
    if (!done) ++failed;
    // What this read-all read.
    const int e[3] = {int(store.JOURNAL.EVENTS[0].size()), int(store.JOURNAL.EVENTS[1].size()),
                      int(store.JOURNAL.EVENTS[2].size())};
    const int s = int(store.PIX.PIXLIST.size());
    if (runs > 0 && (s != samples || e[0] != events[0] || e[1] != events[1] || e[2] != events[2])) countsVary = true;
    samples = s;
    for (int k = 0; k < 3; ++k) events[k] = e[k];
    combined = store.JOURNAL.EVENTS_ALL.size();
    archives += made;
    ++runs;
    if (!measured) return;
    total.add(ms);
    requests.add(n);
    perRequest.add(n ? ms / n : 0.0);
    ratio.add(n ? ms / (n * 3.0 * period) : 0.0);
  });

  std::printf("read-all of Tx 7.0 over TCP, polling %d ms: %d read-alls (1 warm-up), %d finished, %d archives\n",
              period, runs, runs - failed, archives);
  std::printf("  read: %d FRAM pages asked for, %d samples; events per journal %d / %d / %d (combined %d) "
              "from %d happenings in the unit's history%s\n",
              pages, samples, events[0], events[1], events[2], combined, history,
              countsVary ? " (the counts differed between runs; the last run's are shown)" : "");
  std::printf("  total time: %s\n", total.text("%.0f").c_str());
  std::printf("  requests sent (context polls included): %s\n", requests.text("%.0f", "").c_str());
  std::printf("  time per request: %s\n", perRequest.text("%.1f").c_str());
  std::printf("  ratio time / (requests x 3 ticks): %s\n", ratio.text("%.3f", "").c_str());

  server.stop();
  return failed == 0 ? 0 : 1;
}
