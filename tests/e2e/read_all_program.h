#pragma once
// The program as the read-all end-to-end tests run it: the real main window
// offscreen with all its controllers (AppAssembly), pointed at a simulated
// unit served over TCP or a pseudo-terminal, files under a temporary folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/app_options.h"
#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/app_assembly.h"
#include "core/queued_prompt.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/read_all_binding.h"
#include "archive/ui/file_tree_binding.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "app/ui/journal_install.h"
#include "core/passport.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

enum class Wire { Tcp, Pty };

class Program {
 public:
  // tweak: the unit's readings of what the protocol leaves open, pacing.
  // queuedDialogs: the scripted answers reach the program through a
  // QueuedPrompt, as the program's own dialogs do (a question is counted as
  // open while it is answered).
  Program(SimKind kind, const char* version, Wire wire, int framSamples = 200, bool connect = true,
          const std::function<void(SimOptions&, SimPacing&)>& tweak = {}, bool queuedDialogs = false)
      : unit_(tweaked(options(kind, version, framSamples), tweak)), server_(unit_) {
    server_.setPacing(pacing_);
    started_ = wire == Wire::Tcp ? server_.startTcp(0) : server_.startPty();
    if (!started_) return;
    if (queuedDialogs) queued = std::make_unique<QueuedPrompt>(prompt);
    app = std::make_unique<AppAssembly>(store, queued ? static_cast<Prompt&>(*queued) : prompt,
                                        dir_.filePath("serial.ini"));
    app->controller->setPollingPeriod(30);  // the program's own period
    app->controller->link().onLogLine = [this](const QString& l) {
      if (l.contains(QStringLiteral("Передача:"))) sent << l;
    };
    StartOptions o;
    if (!connect) {
      // No unit: the program only looks at archives.
    } else if (wire == Wire::Tcp) {
      o.tcpSet = true;
      o.tcpHost = QStringLiteral("127.0.0.1");
      o.tcpPort = server_.port();
    } else {
      o.serialDevice = server_.slavePath();
    }
    // The passport of a known unit, so the parameter save asks nothing.
    passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("1234"));
    store.PASSPORT.S_NUM = QStringLiteral("77");
    QDir().mkpath(files());
    app->buildWindows(o, [this] { return files(); });
    form = app->mainForm.get();
    form->setConfigPath(dir_.filePath("config.ini"));
    app->binding->portScan = [] { return QStringList(); };
    journalCtl = app->journal.get();
    journalWindows = app->journalWindows.get();
    wiring = app->readAll.get();
    wiring->readAll.Timer2.setInterval(50);
    view = app->readAllBinding.get();
    tree = app->fileTree.get();
    form->FormCreate();
    form->show();
  }
  ~Program() {
    app.reset();
    server_.stop();
  }
  SimOptions tweaked(SimOptions o, const std::function<void(SimOptions&, SimPacing&)>& tweak) {
    if (tweak) tweak(o, pacing_);
    return o;
  }
  static SimOptions options(SimKind kind, const char* version, int framSamples) {
    SimOptions o;
    o.kind = kind;
    o.version = QLatin1String(version);
    o.eventIntervalMs = 0;
    o.framSamples = framSamples;
    return o;
  }

  bool started() const { return started_; }
  QString files() const { return dir_.path() + QStringLiteral("/Files/"); }
  QStringList archives() const { return QDir(files()).entryList({QStringLiteral("*.zip")}, QDir::Files); }
  QStringList folders() const { return QDir(files()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
  int sentCount(const QString& id) const {
    int n = 0;
    for (const QString& l : sent) n += l.contains(QStringLiteral("Идент. № ") + id + QLatin1Char(','));
    return n;
  }
  // The read ended and its closing box (shown from the event loop) is up.
  bool finished(int ms = 30000) {
    return zltest::waitFor(
        [&] { return !wiring->readAll.running() && !store.FLAG_SAVE_ALL && wiring->readAll.messagesPending() == 0; },
        ms);
  }
  SimUnit& unit() { return unit_; }
  SimServer& server() { return server_; }
  // Waits for n more context replies.
  bool moreContextsFor(int n, int ms = 10000) {
    const qint64 target = app->controller->contextsReceived() + n;
    return zltest::waitFor([&] { return app->controller->contextsReceived() >= target; }, ms);
  }

  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<QueuedPrompt> queued;
  std::unique_ptr<AppAssembly> app;
  Tmain_form* form = nullptr;
  JournalController* journalCtl = nullptr;
  JournalWindows* journalWindows = nullptr;
  ReadAllWiring* wiring = nullptr;
  ReadAllBinding* view = nullptr;
  FileTreeBinding* tree = nullptr;
  QStringList sent;

 private:
  QTemporaryDir dir_;
  SimPacing pacing_;
  SimUnit unit_;
  SimServer server_;
  bool started_ = false;
};

