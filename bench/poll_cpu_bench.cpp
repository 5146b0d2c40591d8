// How much the live monitor costs: the real main window and its controller
// poll a simulated unit over TCP for N seconds (default 30; first argument
// changes it) with the program's 30 ms polling period. The N seconds are cut
// into at least three measured windows (ZL_BENCH_RUNS), after one window of
// the same length that warms up; prints, as medians over the windows with
// their spread, the CPU share of the GUI thread and of the whole process (the
// simulated unit serves from a thread of the same process), the contexts
// received, the lamp repaints and the resident memory (at the end of each
// window, and from the start to the end of the run: 600 seconds shows
// whether it stays flat over ten minutes).
//
//   poll_cpu_bench [seconds]
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/main_controller.h"
#include "core/prompt.h"
#include "core/store.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/zlp_led.h"
#include "bench_stats.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "tests/support/test_support.h"

namespace {

// Nobody answers dialogs during the run.
class SilentPrompt : public Prompt {
 public:
  void message(const QString&, const QString&) override {}
  bool question(const QString&, const QString&) override { return false; }
  PasswordAnswer password(const QString& name) override { return {false, name, name}; }
  void about(const QString&) override {}
  TextAnswer offline(const QString& caption) override { return {false, caption}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// Resident memory of the process in MB (VmRSS of /proc/self/status).
double residentMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0.0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0.0;
}

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

  SimOptions o;
  o.kind = SimKind::Tx;
  o.version = QStringLiteral("7.0");
  SimUnit unit(o);
  SimServer server(unit);
  if (!server.startTcp(0)) {
    std::fprintf(stderr, "simulated unit: %s\n", qPrintable(server.lastError()));
    return 1;
  }

  QTemporaryDir dir;
  TStore store;
  SilentPrompt prompt;
  auto ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
  auto form = std::make_unique<Tmain_form>(store, prompt);
  form->setConfigPath(dir.filePath("config.ini"));
  StartOptions opts;
  opts.tcpSet = true;
  opts.tcpHost = QStringLiteral("127.0.0.1");
  opts.tcpPort = server.port();
  auto binding = std::make_unique<MainBinding>(*form, *ctl, opts);
  binding->portScan = [] { return QStringList(); };
  form->FormCreate();
  form->show();

  // Let the start-up settle (connection, version change, first reads).
  zltest::settle(1000);

  const int windows = bench::measuredRuns();
  const int windowMs = std::max(1000, seconds * 1000 / windows);
  bench::Figure threadShare, processShare, contextsPerSecond, repaintsPerSecond, loads, resident;
  const double residentStart = residentMb();
  double residentEnd = residentStart;
  bool linked = true;
  bench::warmThenMeasure([&](bool measured) {
    const qint64 contexts0 = ctl->contextsReceived();
    TZlpLed::resetCounters();
    const double thread0 = cpuSeconds(RUSAGE_THREAD);
    const double process0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(windowMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    const double thread = cpuSeconds(RUSAGE_THREAD) - thread0;
    const double process = cpuSeconds(RUSAGE_SELF) - process0;
    const qint64 contexts = ctl->contextsReceived() - contexts0;
    linked = linked && store.LINKED;
    residentEnd = residentMb();
    if (!measured) return;
    resident.add(residentEnd);
    threadShare.add(100.0 * thread / elapsed);
    processShare.add(100.0 * process / elapsed);
    contextsPerSecond.add(contexts / elapsed);
    repaintsPerSecond.add(TZlpLed::paintCount() / elapsed);
    loads.add(double(TZlpLed::pictureLoadCount()));
  });

  std::printf("poll_cpu_bench: polling a Tx 7.0 unit over TCP, period %d ms, %d windows of %.1f s after one to warm up\n",
              ctl->link().Time_polling(), windows, windowMs / 1000.0);
  std::printf("  contexts received per second  %s\n", contextsPerSecond.text("%.1f", "").c_str());
  std::printf("  GUI thread CPU, %% of one core %s\n", threadShare.text("%.2f", "").c_str());
  std::printf("  process CPU (with sim), %%     %s\n", processShare.text("%.2f", "").c_str());
  std::printf("  lamp repaints per second      %s\n", repaintsPerSecond.text("%.1f", "").c_str());
  std::printf("  picture loads per window      %s\n", loads.text("%.0f", "").c_str());
  std::printf("  resident memory, MB            %s\n", resident.text("%.1f", "").c_str());
  std::printf("  resident memory, MB, first..last %.1f .. %.1f (growth %.1f)\n", residentStart, residentEnd,
              residentEnd - residentStart);
  std::printf("  unit linked throughout        %s\n", linked ? "yes" : "no");

  form.reset();
  binding.reset();
  ctl.reset();
  server.stop();
  return 0;
}
