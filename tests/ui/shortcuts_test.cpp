// Each key has one action in each window: pressed in a window, a shortcut
// runs the action that window owns, or nothing — never an ambiguous pair
// that Qt drops.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <utility>
#include <vector>

#include "app/ui/service_windows.h"
#include "app_windows.h"
#include "journal/ui/event_forms.h"
#include "params/ui/param_form.h"
#include "service/ui/calibr_form.h"
#include "service/ui/id_form.h"
#include "service/ui/test_form.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Qt's word for a key that two actions share where it is pressed.
QStringList ambiguities;
void catchAmbiguity(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.contains(QLatin1String("Ambiguous shortcut"))) ambiguities << text;
}

TEST(Shortcuts, EveryKeyHasOneActionInEveryWindow) {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir.path());
  ActionList& actions = app.mainForm->actionList();
  // The commands do nothing here: only which one a key reaches counts.
  QStringList ran;
  for (QAction* a : actions.all()) actions.setHandler(a->objectName(), [] {});
  QObject::connect(&actions, &ActionList::executed, &actions, [&](const QString& n) { ran << n; });

  // The modal passport window last: once it has been shown, the others are
  // not made active again offscreen.
  const std::vector<std::pair<std::string, QWidget*>> windows = {
      {"main", app.mainForm.get()},
      {"param", &app.paramWindow->ensureForm()},
      {"v7", &app.journalWindows->v7()},
      {"old", &app.journalWindows->old()},
      {"test", &app.service->testForm()},
      {"calibr", &app.service->calibrForm()},
      {"id", &app.ensureIdForm()},
  };
  const std::map<std::string, std::map<int, const char*>> own = {
      {"main", {{(Qt::CTRL | Qt::Key_S).toCombined(), "aReadAll"}}},
      {"param", {{(Qt::CTRL | Qt::Key_S).toCombined(), "aReadParamAll"}, {int(Qt::Key_F5), "aReadParam"}}},
      {"v7", {{(Qt::CTRL | Qt::Key_S).toCombined(), "aFileSaveEvent_v7"}, {int(Qt::Key_F5), "aReadEvent_v7"}}},
      {"old", {{(Qt::CTRL | Qt::Key_S).toCombined(), "aFileSaveEvent"}, {int(Qt::Key_F5), "aReadEvent"}}},
  };
  // Keys that act in every window.
  const std::map<int, const char*> everywhere = {
      {(Qt::CTRL | Qt::Key_Q).toCombined(), "aExit"},       {(Qt::CTRL | Qt::Key_L).toCombined(), "aLink"},
      {(Qt::CTRL | Qt::Key_1).toCombined(), "aViewParam"},  {(Qt::CTRL | Qt::Key_2).toCombined(), "aViewEvent"},
      {(Qt::CTRL | Qt::Key_3).toCombined(), "aViewEvent_v7"}, {(Qt::CTRL | Qt::Key_4).toCombined(), "aViewTest"},
      {(Qt::CTRL | Qt::Key_5).toCombined(), "aViewCalibr"}, {(Qt::CTRL | Qt::Key_6).toCombined(), "aViewId"},
  };
  app.mainForm->show();
  for (const auto& [name, w] : windows) {
    SCOPED_TRACE(name);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The window the keys act in is the active one, or no key of its own could act.
    ASSERT_EQ(QApplication::activeWindow(), w);
    // The passport window is modal: the program's keys wait until it closes.
    std::map<int, const char*> want = everywhere;
    if (name == "id")
      for (auto& [k, a] : want) a = nullptr;
    want[(Qt::CTRL | Qt::Key_S).toCombined()] = nullptr;
    want[int(Qt::Key_F5)] = nullptr;
    if (own.count(name))
      for (const auto& [k, a] : own.at(name)) want[k] = a;
    for (const auto& [combined, action] : want) {
      const QKeyCombination key = QKeyCombination::fromCombined(combined);
      // Every action may act: what the key reaches is the window's choice.
      for (QAction* a : actions.all()) {
        a->setEnabled(true);
        a->setVisible(true);
      }
      ran.clear();
      ambiguities.clear();
      const QtMessageHandler was = qInstallMessageHandler(catchAmbiguity);
      QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : w;
      QTest::keyClick(to, key.key(), key.keyboardModifiers());
      qInstallMessageHandler(was);
      EXPECT_TRUE(ambiguities.isEmpty()) << QKeySequence(key).toString().toStdString();
      EXPECT_EQ(ran, action ? QStringList{QLatin1String(action)} : QStringList())
          << QKeySequence(key).toString().toStdString();
    }
    if (w != app.mainForm.get()) w->hide();
  }
}

}  // namespace
