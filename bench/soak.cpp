// Soak run: the program's main window and controllers poll a simulated
// Tx 7.0 unit over TCP with faults on (silences, bad CRCs, split and garbled
// replies) and run "Сохранить всё" again and again. Prints the resident
// memory every minute and the count of archives made; the memory must stay
// flat over the run.
//
//   soak [seconds (default 3600)] [seconds between read-alls (default 20)] [fault rate (default 0.02)]
//        [fault kinds (default "silence,crc,split,garbage")]
//
// A read-all that made no archive is printed with the status texts it went
// through; ZL_SOAK_LOG=path keeps the link's exchange log of the run.
#include <QFile>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "live_program.h"
#include "sim_server.h"
#include "sim_unit.h"

namespace {

// Resident memory of this process in kB, from /proc/self/status.
long rssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 3600;
  const int every = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const double rate = argc > 3 ? std::atof(argv[3]) : 0.02;

  SimOptions so;
  so.kind = SimKind::Tx;
  so.version = QStringLiteral("7.0");
  so.eventIntervalMs = 500;  // the unit keeps adding events
  so.historyEvents = 200;
  so.framSamples = 20 * PIX_PER_PAGE;
  SimUnit unit(so);
  SimServer server(unit);
  if (!server.startTcp(0)) {
    std::fprintf(stderr, "simulated unit did not start\n");
    return 1;
  }
  // The kinds of fault, all by default: "silence,crc,split,garbage".
  const QString kinds = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("silence,crc,split,garbage");
  SimFaults faults;
  if (kinds.contains(QStringLiteral("silence"))) faults.silence.rate = rate;
  if (kinds.contains(QStringLiteral("crc"))) faults.badCrc.rate = rate;
  if (kinds.contains(QStringLiteral("split"))) faults.split.rate = rate;
  if (kinds.contains(QStringLiteral("garbage"))) faults.garbage.rate = rate;
  server.setFaults(faults);
  bench::LiveProgram p(server.port(), 30);
  TStore& store = p.store;
  // ZL_SOAK_LOG=path keeps the exchange log of the run (for a read-all that
  // made no archive).
  const QString logPath = qEnvironmentVariable("ZL_SOAK_LOG");
  if (!logPath.isEmpty()) {
    QString err;
    if (!p.ctl->setExchangeLogFile(logPath, &err, qint64(512) << 20))
      std::fprintf(stderr, "exchange log: %s\n", qPrintable(err));
  }

  if (!bench::waitFor([&] { return store.VER_PO == 70 && store.LINKED; }, 30000)) {
    std::fprintf(stderr, "the unit was not recognised\n");
    return 1;
  }
  std::printf("soak: %d s, a read-all every %d s, fault rate %.3f per reply (%s)\n", seconds, every, rate,
              qPrintable(kinds));
  std::printf("%8s %10s %9s %9s %8s\n", "minute", "rss, kB", "archives", "started", "ended");
  const long rssStart = rssKb();
  long rssMax = rssStart;
  int started = 0, ended = 0, minute = 0;
  bool wasRunning = false;
  int archivesBefore = 0;
  QString stages, lastStatus;
  QElapsedTimer total, sinceStart;
  total.start();
  sinceStart.start();
  std::printf("%8d %10ld %9d %9d %8d\n", 0, rssStart, 0, 0, 0);
  std::fflush(stdout);
  // The checks run on a timer, so the event loop sleeps between events as
  // the program's own does (a loop around processEvents would spin a core).
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (total.elapsed() >= qint64(seconds) * 1000) {
      tick.stop();
      QCoreApplication::quit();
      return;
    }
    const bool running = p.readAllRunning();
    const QString st = p.form->statusText(1);
    if (running && st != lastStatus) stages += QStringLiteral(" > ") + st;
    lastStatus = st;
    if (wasRunning && !running) {
      ++ended;
      const int made = p.archives();
      // A read-all that made no archive shows its stages and its last status.
      if (made > archivesBefore)
        std::printf("  read-all %d ended %s: archive\n", started, qPrintable(QTime::currentTime().toString()));
      else
        std::printf("  read-all %d ended %s: NO archive;%s | %s\n", started,
                    qPrintable(QTime::currentTime().toString()), qPrintable(stages), qPrintable(st));
      std::fflush(stdout);
      archivesBefore = made;
    }
    wasRunning = running;
    if (!running && sinceStart.elapsed() >= qint64(every) * 1000) {
      p.form->actionList().execute(QStringLiteral("aReadAll"));
      ++started;
      stages.clear();
      sinceStart.restart();
      wasRunning = p.readAllRunning();
    }
    if (total.elapsed() >= qint64(minute + 1) * 60000) {
      ++minute;
      const long rss = rssKb();
      rssMax = std::max(rssMax, rss);
      std::printf("%8d %10ld %9d %9d %8d\n", minute, rss, p.archives(), started, ended);
      std::fflush(stdout);
    }
  });
  tick.start();
  QCoreApplication::exec();
  const long rssEnd = rssKb();
  rssMax = std::max(rssMax, rssEnd);
  std::printf("resident memory, kB: start %ld, end %ld, maximum %ld; archives made: %d of %d read-alls started\n",
              rssStart, rssEnd, rssMax, p.archives(), started);
  server.stop();
  return 0;
}
