// With no connection open nothing of the program wakes it: no polling tick,
// no action refresh, no reconnect attempt, no offer still to come. Every QTimer that fires is
// counted by an event filter on the application; once the timers seen so far
// have stopped, a second of event processing must deliver none.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/main_form.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"
#include "tests/ui/app_windows.h"

namespace {

// Counts the timer events delivered to QTimer objects and keeps the timers seen.
class TimerCounter : public QObject {
 public:
  TimerCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~TimerCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Timer) {
      auto* t = qobject_cast<QTimer*>(o);
      if (t && t->objectName() != QLatin1String("zltest-wake")) {  // the waits' own
        ++count;
        bool known = false;
        for (const QPointer<QTimer>& s : seen) known = known || s == t;
        if (!known) seen.emplace_back(t);
        last = describe(t);
      }
    }
    return QObject::eventFilter(o, e);
  }
  bool seenStopped() const { return running().empty(); }
  // The timers under these objects count as seen before they first fire.
  void watch(std::initializer_list<const QObject*> owners) {
    for (const QObject* o : owners)
      for (QTimer* t : o->findChildren<QTimer*>()) seen.emplace_back(t);
  }
  // The timers seen that still run: "class of the parent / interval".
  std::string running() const {
    std::string r;
    for (const QPointer<QTimer>& t : seen)
      if (t && t->isActive()) r += describe(t) + "; ";
    return r;
  }
  static std::string describe(const QTimer* t) {
    return QStringLiteral("%1 (interval %2 ms%3)")
        .arg(QLatin1String(t->parent() ? t->parent()->metaObject()->className() : "no parent"))
        .arg(t->interval())
        .arg(t->isSingleShot() ? QStringLiteral(", single shot") : QString())
        .toStdString();
  }
  // Timer events over one second of event processing.
  int quietSecond() {
    count = 0;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);  // an internal timer object, not a QTimer
    loop.exec();
    return count;
  }

  int count = 0;
  std::string last;
  std::vector<QPointer<QTimer>> seen;
};

// The whole program, every controller and window its builder makes, as the
// program starts them.
TEST(QuietE2E, NothingWakesTheProgramWithoutAConnection) {
  SimOptions unitOptions;
  unitOptions.eventIntervalMs = 0;  // a unit that makes no events by itself
  SimUnit unit(unitOptions);
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp(0));
  QTemporaryDir dir;
  {
    // Ethernet to a port where nobody listens: the start connects to nothing.
    QFile f(dir.filePath("config.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[main_form]\nethernet=1\ntcp_addr=127.0.0.1\ntcp_port=1\n");
  }
  TimerCounter timers;
  ScriptedPrompt prompt;
  auto app = std::make_unique<AppWindows>(prompt, dir.path());
  MainController& ctl = *app->controller;
  Tmain_form& form = *app->mainForm;
  ctl.setPollingPeriod(30);  // the program's own period
  form.show();
  ASSERT_EQ(ctl.linkState(), MainController::LinkState::Off);
  timers.watch({&form, &ctl, &ctl.link(), app->readAll.get()});

  // After start: whatever ran stops by itself, then nothing fires.
  ASSERT_TRUE(zltest::waitFor([&] { return timers.seenStopped(); }, 10000)) << timers.running();
  EXPECT_EQ(timers.quietSecond(), 0) << "last fired: a timer of " << timers.last;

  // Linked, the polling ticks run.
  form.edStartPort->setText(QString::number(server.port()));
  form.btnStartLink->click();
  ASSERT_TRUE(zltest::waitFor([&] { return app->ownStore.LINKED && ctl.contextsReceived() >= 3; }));
  EXPECT_GT(timers.count, 0);

  // Switched off at once, while the offer to save everything (made a second
  // after a unit answers) is still to come: quiet again, and nothing is
  // offered for a unit no longer on the line.
  form.actionList().execute(QStringLiteral("aLink"));
  ASSERT_EQ(ctl.linkState(), MainController::LinkState::Off);
  ASSERT_TRUE(zltest::waitFor([&] { return timers.seenStopped(); }, 10000)) << timers.running();
  EXPECT_EQ(timers.quietSecond(), 0) << "last fired: a timer of " << timers.last;
  EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();

  app.reset();  // writes config.ini through the binding
}

}  // namespace
