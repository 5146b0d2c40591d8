// How fast "Сохранить всё" runs: the real main window with its controllers
// reads a simulated Tx 7.0 unit over TCP - parameters, three version-7
// journals of a few hundred events, some hundred FRAM pages of samples -
// and packs the archive. Prints the total time, the requests sent and the
// ratio time / (requests x 3 polling ticks): near 1 means the engine never
// leaves a tick idle while a request is queued.
//
//   readall_bench [fram pages (default 100)] [events per journal (default 300)] [polling ms (default 30)]
#include <cstdio>
#include <cstdlib>

#include "live_program.h"
#include "sim_server.h"
#include "sim_unit.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
  const int events = argc > 2 ? std::atoi(argv[2]) : 300;
  const int period = argc > 3 ? std::atoi(argv[3]) : 30;

  SimOptions so;
  so.kind = SimKind::Tx;
  so.version = QStringLiteral("7.0");
  so.eventIntervalMs = 0;
  so.historyEvents = events;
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
  bench::waitFor([] { return false; }, 300);

  const int sentBefore = sent;
  QElapsedTimer t;
  t.start();
  p.form->actionList().execute(QStringLiteral("aReadAll"));
  const bool done = bench::waitFor([&] { return !p.readAllRunning(); }, 600000);
  const double ms = double(t.elapsed());
  const int requests = sent - sentBefore;
  const int archives = p.archives();
  std::printf("read-all of Tx 7.0 over TCP: %d FRAM pages (%d samples), %d events per journal, polling %d ms\n",
              pages, int(store.PIX.PIXLIST.size()), events, period);
  std::printf("  finished: %s, archives: %d\n", done ? "yes" : "NO", archives);
  std::printf("  total time: %.0f ms\n", ms);
  std::printf("  requests sent (context polls included): %d\n", requests);
  std::printf("  time per request: %.1f ms\n", requests ? ms / requests : 0.0);
  std::printf("  ratio time / (requests x 3 ticks): %.3f\n", requests ? ms / (requests * 3.0 * period) : 0.0);

  server.stop();
  return done ? 0 : 1;
}
