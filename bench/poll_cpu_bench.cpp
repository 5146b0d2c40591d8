// How much the live monitor costs: the real main window and its controller
// poll a simulated unit over TCP for N seconds (default 30; first argument
// changes it) with the program's 30 ms polling period. Prints the CPU share
// of the GUI thread and of the whole process (the simulated unit serves from
// a thread of the same process), the contexts received and the lamp repaints.
//
//   poll_cpu_bench [seconds]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/main_controller.h"
#include "app/prompt.h"
#include "app/store.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/zlp_led.h"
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

  const qint64 contexts0 = ctl->contextsReceived();
  TZlpLed::resetCounters();
  const double thread0 = cpuSeconds(RUSAGE_THREAD);
  const double process0 = cpuSeconds(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  const double elapsed = wall.elapsed() / 1000.0;
  const double thread = cpuSeconds(RUSAGE_THREAD) - thread0;
  const double process = cpuSeconds(RUSAGE_SELF) - process0;
  const qint64 contexts = ctl->contextsReceived() - contexts0;

  std::printf("poll_cpu_bench: %.1f s of polling a Tx 7.0 unit over TCP, period %d ms\n", elapsed,
              ctl->link().Time_polling());
  std::printf("  contexts received      %lld (%.1f per second)\n", static_cast<long long>(contexts),
              contexts / elapsed);
  std::printf("  GUI thread CPU         %.2f s = %.2f %% of one core\n", thread, 100.0 * thread / elapsed);
  std::printf("  process CPU (with sim) %.2f s = %.2f %% of one core\n", process, 100.0 * process / elapsed);
  std::printf("  lamp repaints          %llu (%.1f per second), picture loads %llu\n",
              static_cast<unsigned long long>(TZlpLed::paintCount()), TZlpLed::paintCount() / elapsed,
              static_cast<unsigned long long>(TZlpLed::pictureLoadCount()));
  std::printf("  unit still linked      %s\n", store.LINKED ? "yes" : "no");

  form.reset();
  binding.reset();
  ctl.reset();
  server.stop();
  return 0;
}
