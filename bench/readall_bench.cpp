// How fast "Сохранить всё" runs: the real main window with its controllers
// reads a simulated unit and packs the archive, once for each way below.
//
//  - A Tx 7.0 over TCP answering each request after 5 ms (parameters, three
//    version-7 journals, FRAM pages of samples), with the fast exchange and
//    with the tick exchange: total time, requests, time per request, the
//    ratio to the tick engine's bound (requests x 3 polling ticks) and to the
//    transfer bound (requests x (5 ms + the round trip of one request)).
//  - An Rx 5.8 on a pseudo-terminal paced as a 9600 bit/s line (8E2, 12 bits
//    a byte): total time against the time its bytes take on the line.
//  - A Tx 7.0 over TCP whose replies come one byte a millisecond (a slow
//    serial-to-Ethernet converter), with a tenth of the pages and happenings:
//    total time against the time its reply bytes take.
//
//   readall_bench [fram pages (default 100)] [happenings in the unit's history (default 300)] [polling ms (default 30)]
#include <poll.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/crc16.h"
#include "link/transport_tcp.h"
#include "live_program.h"
#include "sim_server.h"
#include "sim_unit.h"

namespace {

constexpr int kLatencyMs = 5;
constexpr int kBaud = 9600;

struct Way {
  SimKind kind;
  const char* version;
  bool pty;
  bool tickExchange;
  int trickleMs = 0;  // > 0: replies go out one byte every trickleMs (over TCP)
};

struct Outcome {
  bool ok = false;
  double ms = 0;
  int requests = 0;
  qint64 bytesIn = 0, bytesOut = 0;  // at the unit: requests taken, replies written
};

SimOptions unitOptions(SimKind kind, const char* version, int pages, int history) {
  SimOptions so;
  so.kind = kind;
  so.version = QLatin1String(version);
  so.eventIntervalMs = 0;
  so.historyEvents = history;
  so.framSamples = pages * PIX_PER_PAGE;
  return so;
}

// One read-all by a fresh program of a fresh unit.
Outcome readAllOnce(const Way& w, int pages, int history, int period) {
  Outcome out;
  SimUnit unit(unitOptions(w.kind, w.version, pages, history));
  SimServer server(unit);
  SimPacing pace;
  if (w.pty) pace.baud = kBaud;
  else if (w.trickleMs > 0) pace.trickleMs = w.trickleMs;
  else pace.latencyMs = kLatencyMs;
  server.setPacing(pace);
  if (!(w.pty ? server.startPty() : server.startTcp(0))) return out;
  StartOptions o = bench::LiveProgram::tcpOptions(server.port());
  if (w.pty) {
    o = StartOptions{};
    o.serialDevice = server.slavePath();
  }
  bench::LiveProgram p(o, period);
  p.ctl->link().setTickExchange(w.tickExchange);
  int sent = 0;
  p.ctl->link().onLogLine = [&](const QString& l) {
    if (l.contains(QStringLiteral("Передача:"))) ++sent;
  };
  // The unit is known and the save offer declined before the measurement starts.
  if (!bench::waitFor([&] { return p.store.VER_PO != 0 && p.store.LINKED && p.store.FLAG_CANCELED_SAVE_ALL; },
                      30000))
    return out;
  bench::waitFor([] { return false; }, 300);
  const int sentBefore = sent;
  const qint64 in0 = server.bytesReceived(), out0 = server.bytesSent();
  QElapsedTimer t;
  t.start();
  p.form->actionList().execute(QStringLiteral("aReadAll"));
  const bool done = bench::waitFor([&] { return !p.readAllRunning(); }, 600000);
  out.ms = double(t.elapsed());
  out.requests = sent - sentBefore;
  out.bytesIn = server.bytesReceived() - in0;
  out.bytesOut = server.bytesSent() - out0;
  out.ok = done && p.archives() == 1;
  server.stop();
  return out;
}

// Median round trip of a context read over TCP to a unit answering at once (ms).
double roundTripMs() {
  SimUnit unit(unitOptions(SimKind::Tx, "7.0", 1, 0));
  SimServer server(unit);
  if (!server.startTcp(0)) return 0;
  TcpTransport t;
  if (!t.connect(QStringLiteral("127.0.0.1"), QString::number(server.port()))) return 0;
  uint8_t frame[8] = {1, 73, 0, 0, 0, 108, 0, 0};
  const uint16_t crc = crc16Frame(frame, 6);
  frame[6] = uint8_t(crc >> 8);
  frame[7] = uint8_t(crc);
  const int replyBytes = 2 + 2 + 108 + 2;
  std::vector<double> trips;
  for (int i = 0; i < 51; ++i) {
    QElapsedTimer e;
    e.start();
    if (t.send(frame, 8) != 8) break;
    int got = 0;
    uint8_t buf[256];
    while (got < replyBytes && e.elapsed() < 1000) {
      pollfd pf{t.handle(), POLLIN, 0};
      if (::poll(&pf, 1, 100) <= 0) continue;
      const int n = t.bytesWaiting();
      if (n > 0) got += t.receive(buf, std::min(n, int(sizeof buf)));
    }
    trips.push_back(double(e.nsecsElapsed()) / 1e6);
  }
  t.close();
  server.stop();
  if (trips.empty()) return 0;
  std::sort(trips.begin(), trips.end());
  return trips[trips.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
  const int history = argc > 2 ? std::atoi(argv[2]) : 300;
  const int period = argc > 3 ? std::atoi(argv[3]) : 30;
  bool allOk = true;

  const double rtt = roundTripMs();
  const Outcome fast = readAllOnce({SimKind::Tx, "7.0", false, false}, pages, history, period);
  const Outcome tick = readAllOnce({SimKind::Tx, "7.0", false, true}, pages, history, period);
  allOk = allOk && fast.ok && tick.ok;
  std::printf("read-all of Tx 7.0 over TCP, the unit answering after %d ms, %d FRAM pages, %d happenings, "
              "polling %d ms\n",
              kLatencyMs, pages, history, period);
  auto tcpLine = [&](const char* name, const Outcome& r) {
    const double n = std::max(r.requests, 1);
    std::printf("  %s: %s, total %.0f ms, %d requests, %.1f ms per request\n", name, r.ok ? "archive made" : "FAILED",
                r.ms, r.requests, r.ms / n);
    std::printf("    ratio to the tick engine's bound (requests x 3 x %d ms): %.3f\n", period, r.ms / (n * 3.0 * period));
    std::printf("    ratio to the transfer bound (requests x (%d ms + round trip %.2f ms)): %.3f\n", kLatencyMs, rtt,
                r.ms / (n * (kLatencyMs + rtt)));
  };
  tcpLine("fast exchange", fast);
  tcpLine("tick exchange", tick);
  std::printf("  the fast exchange is %.1fx faster than the tick exchange\n", fast.ms > 0 ? tick.ms / fast.ms : 0.0);

  const Outcome line = readAllOnce({SimKind::Rx, "5.8", true, false}, pages, history, period);
  allOk = allOk && line.ok;
  const double bitMs = 1000.0 / kBaud * 12;  // one byte, 8E2
  const double wireAll = double(line.bytesIn + line.bytesOut) * bitMs;
  const double wireReplies = double(line.bytesOut) * bitMs;
  std::printf("read-all of Rx 5.8 over a pseudo-terminal paced as %d bit/s (8E2), fast exchange\n", kBaud);
  std::printf("  %s: total %.0f ms, %d requests, bytes on the line %lld sent + %lld answered\n",
              line.ok ? "archive made" : "FAILED", line.ms, line.requests, static_cast<long long>(line.bytesIn),
              static_cast<long long>(line.bytesOut));
  std::printf("    total / line time of all bytes (%.0f ms at 12 bits a byte): %.3f\n", wireAll,
              wireAll > 0 ? line.ms / wireAll : 0.0);
  std::printf("    total / line time of the replies alone (%.0f ms; the simulated line paces only them): %.3f\n",
              wireReplies, wireReplies > 0 ? line.ms / wireReplies : 0.0);

  // A unit behind a converter that hands its replies on one byte a
  // millisecond (smaller: a tenth of the pages and happenings).
  const int tricklePages = std::max(1, pages / 10), trickleHistory = std::max(1, history / 10);
  const Outcome drip = readAllOnce({SimKind::Tx, "7.0", false, false, 1}, tricklePages, trickleHistory, period);
  allOk = allOk && drip.ok;
  const double dripBytesMs = double(drip.bytesOut) * 1.0;
  std::printf("read-all of Tx 7.0 over TCP, the replies one byte a millisecond, %d FRAM pages, %d happenings, "
              "fast exchange\n",
              tricklePages, trickleHistory);
  std::printf("  %s: total %.0f ms, %d requests, %lld reply bytes\n", drip.ok ? "archive made" : "FAILED", drip.ms,
              drip.requests, static_cast<long long>(drip.bytesOut));
  std::printf("    total / the bytes' own time (%.0f ms at 1 ms a byte): %.3f (target <= 1.1)\n", dripBytesMs,
              dripBytesMs > 0 ? drip.ms / dripBytesMs : 0.0);
  return allOk ? 0 : 1;
}
