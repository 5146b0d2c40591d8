// The desktop as a user meets it, the whole program (its own builder, its
// own queued prompt) against the simulated unit over TCP:
// - a box or question open on screen does not stop the link: the box is
//   held open, as a user would leave it, until the unit has counted forty
//   more context reads — a link held by the box sends none, and the test
//   then ends at its time limit with the count short;
// - the keyboard alone opens a window, reads, closes it and quits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/main_controller.h"
#include "core/queued_prompt.h"
#include "app/read_all.h"
#include "app/read_all_wiring.h"
#include "core/store.h"
#include "app/ui/action_list.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "params/ui/param_form.h"
#include "app/ui/param_window.h"
#include "core/passport.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

constexpr int kReadsWhileOpen = 40;

// The dialogs' side: a box whose text starts with holdPrefix stays open (a
// nested event loop, as a modal box runs) until the unit has had
// kReadsWhileOpen more context reads, at most a minute.
class HoldingPrompt : public ScriptedPrompt {
 public:
  QString holdPrefix;
  std::function<int()> contextReads;
  int held = 0;
  int readsWhileOpen = -1;

  void message(const QString& text, const QString& caption = QString()) override {
    ScriptedPrompt::message(text, caption);
    holdIf(text);
  }
  void errorMessage(const QString& text, const QString& caption = QString()) override {
    ScriptedPrompt::errorMessage(text, caption);
    holdIf(text);
  }
  bool question(const QString& text, const QString& caption = QString()) override {
    const bool a = ScriptedPrompt::question(text, caption);
    holdIf(text);
    return a;
  }

 private:
  void holdIf(const QString& text) {
    if (holdPrefix.isEmpty() || !text.startsWith(holdPrefix) || held++) return;
    const int from = contextReads();
    zltest::waitFor([&] { return contextReads() - from >= kReadsWhileOpen; }, 60000);
    readsWhileOpen = contextReads() - from;
  }
};

class Program {
 public:
  explicit Program(const QString& holdPrefix) : server_(unit_) {
    started_ = server_.startTcp(0);
    if (!started_) return;
    dialogs.holdPrefix = holdPrefix;
    dialogs.contextReads = [this] { return server_.contextReadsReceived(); };
    app = std::make_unique<AppAssembly>(store, prompt, dir_.filePath("serial.ini"));
    app->controller->setPollingPeriod(30);  // the program's own period
    StartOptions o;
    o.tcpSet = true;
    o.tcpHost = QStringLiteral("127.0.0.1");
    o.tcpPort = server_.port();
    // A known unit: the parameter save asks nothing.
    passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("1234"));
    store.PASSPORT.S_NUM = QStringLiteral("77");
    QDir().mkpath(files());
    app->buildWindows(o, [this] { return files(); });
    app->mainForm->setConfigPath(dir_.filePath("config.ini"));
    app->binding->portScan = [] { return QStringList(); };
    app->readAll->readAll.Timer2.setInterval(50);
    app->controller->link().onLogLine = [this](const QString& l) {
      if (l.contains(QStringLiteral("Передача:"))) sent << l;
    };
    app->mainForm->hooks.quitApplication = [this] { ++quits; };
    app->mainForm->FormCreate();
    app->mainForm->show();
  }
  ~Program() {
    app.reset();
    server_.stop();
  }
  static SimOptions options() {
    SimOptions o;
    o.kind = SimKind::Tx;
    o.version = QStringLiteral("7.0");
    o.eventIntervalMs = 0;
    o.framSamples = 100;
    return o;
  }
  bool started() const { return started_; }
  QString files() const { return dir_.path() + QStringLiteral("/Files/"); }

  TStore store;
  HoldingPrompt dialogs;
  QueuedPrompt prompt{dialogs};
  std::unique_ptr<AppAssembly> app;
  QStringList sent;
  int quits = 0;
  int sentCount(const QString& id) const {
    int n = 0;
    for (const QString& l : sent) n += l.contains(QStringLiteral("Идент. № ") + id + QLatin1Char(','));
    return n;
  }

 private:
  QTemporaryDir dir_;
  SimUnit unit_{options()};
  SimServer server_;
  bool started_ = false;
};

}  // namespace

TEST(ModalBoxE2E, ContextReadsGoOnWhileABoxIsOpen) {
  struct Case {
    const char* what;
    const char* action;  // started once the offer is answered; null: none
    QString box;         // the start of the box held open
  };
  const Case cases[] = {
      {"the save offer after connecting", nullptr, readall::kOfferText},
      {"the end of a measurement save", "aReadPixAll", QStringLiteral("Окончена запись файла")},
      {"a read-all ending with its box", "aReadAll", QStringLiteral("Окончена запись файла")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program pr(c.box);
    ASSERT_TRUE(pr.started());
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL && pr.prompt.pending() == 0; }, 20000));
    if (c.action) {
      ASSERT_TRUE(zltest::waitFor([&] { return !pr.dialogs.asked.isEmpty(); }, 20000));
      pr.app->mainForm->actionList().execute(QLatin1String(c.action));
    }
    ASSERT_TRUE(zltest::waitFor([&] { return pr.dialogs.held > 0 && pr.dialogs.readsWhileOpen >= 0; }, 90000));
    EXPECT_GE(pr.dialogs.readsWhileOpen, kReadsWhileOpen);
  }
}

// The keyboard alone: open the parameter window, read the unit's
// parameters, close the window, quit.
TEST(KeyboardE2E, ParameterWindowReadCloseQuitByShortcuts) {
  Program pr{QString()};
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.LINKED && !pr.dialogs.asked.isEmpty(); }, 20000));
  QWidget* main = pr.app->mainForm.get();
  ASSERT_EQ(pr.app->paramWindow->form, nullptr);  // made when first opened
  QWidget* params = nullptr;
  auto activate = [](QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  };
  auto press = [](QKeyCombination k) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, k.key(), k.keyboardModifiers());
  };
  ASSERT_TRUE(activate(main));
  press(Qt::CTRL | Qt::Key_1);  // "Окно параметров"
  ASSERT_TRUE(zltest::waitFor([&] {
    params = pr.app->paramWindow->form.get();
    return params && params->isVisible();
  }));
  ASSERT_TRUE(activate(params));
  const int reads = pr.sentCount(QStringLiteral("rdParamTx"));
  press(QKeyCombination(Qt::Key_F5));  // read the window's data from the unit
  EXPECT_TRUE(zltest::waitFor([&] { return pr.sentCount(QStringLiteral("rdParamTx")) > reads; }, 10000));
  press(QKeyCombination(Qt::Key_Escape));  // close the window
  EXPECT_TRUE(zltest::waitFor([&] { return !params->isVisible(); }));
  ASSERT_TRUE(activate(main));
  press(Qt::CTRL | Qt::Key_Q);  // quit
  EXPECT_TRUE(zltest::waitFor([&] { return pr.quits > 0; }));
}
