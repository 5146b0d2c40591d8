// How fast "Сохранить всё" runs: the real main window with its controllers
// reads a simulated Tx 7.0 unit over TCP - parameters, three version-7
// journals of a few hundred events, some hundred FRAM pages of samples -
// and packs the archive. Prints the total time, the requests sent and the
// ratio time / (requests x 3 polling ticks): near 1 means the engine never
// leaves a tick idle while a request is queued.
//
//   readall_bench [fram pages (default 100)] [events per journal (default 300)] [polling ms (default 30)]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "app/main_controller.h"
#include "app/param_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/read_all_binding.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "journal/ui/journal_install.h"
#include "params/param_file_actions.h"
#include "params/ui/param_files_binding.h"
#include "params/ui/param_window.h"
#include "service/passport.h"
#include "service/passport_controller.h"
#include "service/ui/id_form.h"
#include "sim_server.h"
#include "sim_unit.h"

namespace {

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

bool waitFor(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace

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
  QTemporaryDir dir;
  const QString files = dir.path() + QStringLiteral("/Files/");
  QDir().mkpath(files);

  TStore store;
  SilentPrompt prompt;
  passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("1"));
  auto ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
  ctl->setPollingPeriod(period);
  int sent = 0;
  ctl->link().onLogLine = [&](const QString& l) {
    if (l.contains(QStringLiteral("Передача:"))) ++sent;
  };
  auto form = std::make_unique<Tmain_form>(store, prompt);
  form->setConfigPath(dir.filePath("config.ini"));
  PassportController passportCtl(store, prompt, [&] { return files; });
  auto idForm = std::make_unique<Tid_form>(passportCtl, form.get());
  StartOptions o;
  o.tcpSet = true;
  o.tcpHost = QStringLiteral("127.0.0.1");
  o.tcpPort = server.port();
  auto binding = std::make_unique<MainBinding>(*form, *ctl, o);
  binding->portScan = [] { return QStringList(); };
  auto paramWindow = installParamWindow(*form, *ctl, store, prompt);
  ParamFileController paramFiles(store, prompt);
  installParamFileActions(*form, *ctl, *paramWindow->controller, paramFiles, passportCtl, *idForm);
  paramFiles.hooks.filesDir = [&] { return files; };
  JournalController journal(store, prompt);
  auto journalWindows = installJournalWindows(*form, *ctl, journal);
  ReadAllWiring wiring(store, prompt, *ctl);
  wiring.attachParams(*paramWindow->controller);
  wiring.attachParamFiles(paramFiles);
  wiring.attachJournal(journal);
  wiring.filesDir = [&] { return files; };
  ReadAllBinding view(*form, wiring, journalWindows->v7.get());
  form->FormCreate();

  // The unit is known and the save offer declined before the measurement starts.
  if (!waitFor([&] { return store.VER_PO == 70 && store.LINKED && store.FLAG_CANCELED_SAVE_ALL; }, 20000)) {
    std::fprintf(stderr, "the unit was not recognised\n");
    return 1;
  }
  waitFor([] { return false; }, 300);

  const int sentBefore = sent;
  QElapsedTimer t;
  t.start();
  form->actionList().execute(QStringLiteral("aReadAll"));
  const bool done = waitFor([&] { return !store.FLAG_SAVE_ALL && !wiring.readAll.running(); }, 600000);
  const double ms = double(t.elapsed());
  const int requests = sent - sentBefore;
  const int archives = int(QDir(files).entryList({QStringLiteral("*.zip")}).size());
  std::printf("read-all of Tx 7.0 over TCP: %d FRAM pages (%d samples), %d events per journal, polling %d ms\n",
              pages, int(store.PIX.PIXLIST.size()), events, period);
  std::printf("  finished: %s, archives: %d\n", done ? "yes" : "NO", archives);
  std::printf("  total time: %.0f ms\n", ms);
  std::printf("  requests sent (context polls included): %d\n", requests);
  std::printf("  time per request: %.1f ms\n", requests ? ms / requests : 0.0);
  std::printf("  ratio time / (requests x 3 ticks): %.3f\n", requests ? ms / (requests * 3.0 * period) : 0.0);

  idForm.reset();
  form.reset();
  server.stop();
  return done ? 0 : 1;
}
