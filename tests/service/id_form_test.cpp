// The passport window: fields filled from the record and taken back, device
// fields following the link, histories that survive a restart, and a
// picture at the window's size.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "tests/support/action_shell.h"
#include "service/ui/id_form.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Types text of any script, a key at a time (QTest::keyClicks knows ASCII only).
void typeText(QWidget* w, const QString& text) {
  // The key code says nothing, so the field goes by the text carried in the event. Characters go
  // one UTF-16 unit at a time, which is enough for the Cyrillic used here.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Gives each test its own directory, store and scripted prompt. The path ends in a slash because
// file names are appended to it directly. It is only a name at this point: filePath() creates
// nothing on disk.
class IdForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    files = tmp.filePath(QStringLiteral("Files/"));
  }
  QTemporaryDir tmp;
  QString files;
  TStore store;
  ScriptedPrompt prompt;
};

TEST_F(IdForm, FillsTakesAndFollowsTheLink) {
  // The controller is declared before the form that refers to it, so it is destroyed after the
  // form.
  PassportController ctl(store, prompt, [&] { return files; });
  Tid_form form(ctl);
  zltest::ActionShell actions;
  installPassportWindow(actions, form, ctl);
  EXPECT_EQ(form.objectName(), QStringLiteral("Tid_form"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Паспортизация"));
  EXPECT_EQ(form.size(), QSize(947, 664));
  QStringList labels;
  for (const InfoFieldDef& d : passport::fields()) labels << form.label(d.field)->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Вариант исполнения (комплектация, состав)")));
  QStringList texts;
  for (QLabel* l : form.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Данные об устройстве ( оборудовании )")));
  EXPECT_TRUE(texts.contains(QStringLiteral("поля, обязательные для заполнения в автономном режиме")));
  EXPECT_EQ(texts.count(QStringLiteral("*")), 4);  // three fields and the legend

  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEPS, QStringLiteral("ПС Южная"));
  // Carries the record into the fields and sets which of them are enabled from store.LINKED.
  // Without a link DEVNUM and VENDOR are greyed while USER stays editable; the second call, after
  // LINKED is set, opens DEVNUM.
  ctl.REFRESH_INFO();
  EXPECT_EQ(form.combo(IF_PLACEPS)->currentText(), QStringLiteral("ПС Южная"));
  EXPECT_FALSE(form.combo(IF_DEVNUM)->isEnabled());
  EXPECT_FALSE(form.label(IF_VENDOR)->isEnabled());
  EXPECT_TRUE(form.combo(IF_USER)->isEnabled());
  store.LINKED = true;
  ctl.REFRESH_INFO();
  EXPECT_TRUE(form.combo(IF_DEVNUM)->isEnabled());

  // "Далее" takes the fields back, trimmed; a cancelled window changes nothing.
  form.combo(IF_DEVNUM)->setEditText(QStringLiteral("  42 "));
  // EXECUTE does not return until the window is closed, so the closing step is queued beforehand.
  // A zero timer fires only when an event loop runs, which here happens inside EXECUTE.
  QTimer::singleShot(0, &form, [&] {
    form.combo(IF_DEVNUM)->setEditText(QStringLiteral("  42 "));
    form.accept();
  });
  EXPECT_TRUE(form.EXECUTE());
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_DEVNUM), QStringLiteral("42"));
  // The same field is changed to 43, but the window is closed through its action instead of being
  // accepted. EXECUTE then returns false and the record keeps 42.
  QTimer::singleShot(0, &form, [&] {
    form.combo(IF_DEVNUM)->setEditText(QStringLiteral("43"));
    actions.execute(QStringLiteral("aCloseId"));
  });
  EXPECT_FALSE(form.EXECUTE());
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_DEVNUM), QStringLiteral("42"));

  // Clearing empties both sides, the fields in the window and the record behind them.
  actions.execute(QStringLiteral("aClearInfo"));
  EXPECT_EQ(form.combo(IF_PLACEPS)->currentText(), QString());
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_PLACEPS), QString());

  actions.execute(QStringLiteral("aSaveInfo"));
  EXPECT_TRUE(form.statusText().startsWith(QStringLiteral("Сохранён файл Info_id в : "))) << form.statusText().toStdString();
}

// Finished from the keyboard: the first blank mandatory field has the focus,
// Tab walks on to the next field, Return in a field presses "Далее" (the
// default button, with its mnemonic), Escape cancels. Every tool button is
// reached with Tab and shows its mnemonic.
TEST_F(IdForm, FinishedFromTheKeyboard) {
  PassportController ctl(store, prompt, [&] { return files; });
  Tid_form form(ctl);
  zltest::ActionShell actions;
  installPassportWindow(actions, form, ctl);
  ASSERT_NE(form.nextButton(), nullptr);
  EXPECT_EQ(form.nextButton()->text(), QStringLiteral("&Далее"));
  EXPECT_TRUE(form.nextButton()->isDefault());
  QStringList tools;
  for (QToolButton* b : form.findChildren<QToolButton*>()) {
    // Skips tool buttons that do not sit on a tool bar, and those without an action, such as the
    // extension button Qt gives a tool bar for items that do not fit.
    if (!qobject_cast<QToolBar*>(b->parentWidget()) || !b->defaultAction()) continue;
    tools << b->text();
    EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << b->text().toStdString();
  }
  // Sorted so that the comparison does not depend on the order in which the children are found.
  tools.sort();
  EXPECT_EQ(tools, QStringList({QStringLiteral("&Загрузить идент. файл"), QStringLiteral("Закрыть &окно"),
                                QStringLiteral("О&чистить идент. поля ")}));

  // With USER filled, PLACEPS becomes the first blank mandatory field, which is where the focus is
  // expected.
  passport::setFieldText(store.PASSPORT.INFO, IF_USER, QStringLiteral("Иванов"));
  // Turns a widget into the field it belongs to. The focus may be on the combo box or on a widget
  // inside it, so both are matched; -1 means no field.
  auto fieldOf = [&](QWidget* w) {
    for (const InfoFieldDef& d : passport::fields())
      if (w && (w == form.combo(d.field) || form.combo(d.field)->isAncestorOf(w))) return int(d.field);
    return -1;
  };
  // Filled inside the timer and checked after EXECUTE returns. If the steps never run, both stay
  // -1 and the checks fail.
  int focusAtStart = -1, focusAfterTab = -1;
  QTimer::singleShot(0, &form, [&] {
    focusAtStart = fieldOf(form.focusWidget());
    typeText(form.focusWidget(), QStringLiteral("ПС Южная"));
    QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
    focusAfterTab = fieldOf(form.focusWidget());
    typeText(form.focusWidget(), QStringLiteral("ВЛ 110 кВ"));
    QTest::keyClick(form.focusWidget(), Qt::Key_Return);
  });
  EXPECT_TRUE(form.EXECUTE());
  EXPECT_EQ(focusAtStart, int(IF_PLACEPS));
  EXPECT_EQ(focusAfterTab, int(IF_PLACEVL));
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_PLACEPS), QStringLiteral("ПС Южная"));
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_PLACEVL), QStringLiteral("ВЛ 110 кВ"));

  // PLACEPS and PLACEVL were stored by the first run, which leaves PLACEOW as the blank mandatory
  // field. Escape has to throw away the text typed now, so PLACEOW stays empty in the record.
  QTimer::singleShot(0, &form, [&] {
    typeText(form.focusWidget(), QStringLiteral("Энергосеть"));
    QTest::keyClick(form.focusWidget(), Qt::Key_Escape);
  });
  EXPECT_FALSE(form.EXECUTE());
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_PLACEOW), QString());
}

TEST_F(IdForm, HistoriesSurviveARestart) {
  {
    // The inner block destroys the first form and controller before the second pair is built, so
    // the histories read later can come only from the files.
    PassportController ctl(store, prompt, [&] { return files; });
    Tid_form form(ctl);
    QComboBox* user = form.combo(IF_USER);
    // The window is never shown in this test and holds no real focus, so the focus-out event is
    // sent straight to the combo's line edit.
    auto leave = [](QComboBox* cb) {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(cb->lineEdit(), &out);
    };
    user->setEditText(QStringLiteral("  Петров  "));
    leave(user);  // leaving the field adds the name without its blanks
    leave(user);  // again: nothing more
    user->setEditText(QStringLiteral("Петров "));
    leave(user);
    EXPECT_EQ(form.comboItems(IF_USER), QStringList{QStringLiteral("Петров")});
    // This field is not left before closing, so its entry reaches the file only if reject()
    // collects the current text as well.
    form.combo(IF_PLACEVL)->setEditText(QStringLiteral("ВЛ-1"));
    form.reject();  // closing writes every history
  }
  EXPECT_TRUE(QFileInfo(files + QStringLiteral("combo_User.br")).isFile());
  PassportController ctl(store, prompt, [&] { return files; });
  Tid_form again(ctl);
  EXPECT_EQ(again.comboItems(IF_USER), QStringList{QStringLiteral("Петров")});
  EXPECT_EQ(again.comboItems(IF_PLACEVL), QStringList{QStringLiteral("ВЛ-1")});
  // A field that was never filled comes back with an empty history.
  EXPECT_EQ(again.comboItems(IF_MAIL), QStringList());
}

// With ZL_SCREENSHOT_DIR set, a picture of the window is saved there.
TEST_F(IdForm, Screenshot) {
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP();
  PassportController ctl(store, prompt, [&] { return files; });
  Tid_form form(ctl);
  zltest::ActionShell actions;
  installPassportWindow(actions, form, ctl);
  passport::setFieldText(store.PASSPORT.INFO, IF_USER, QStringLiteral("Иванов Иван Иванович"));
  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEPS, QStringLiteral("ПС 220 кВ Северная"));
  passport::setFieldText(store.PASSPORT.INFO, IF_VENDOR, QStringLiteral("ЗОЛОТНИКПРОМ"));
  ctl.REFRESH_INFO();
  form.setStatus(QStringLiteral("Сохранён файл Info_id в : Files/"));
  form.show();
  form.activateWindow();
  // Keyboard focus takes effect only in an active window, so the picture has to wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.combo(IF_PLACEVL)->setFocus();  // as when opened: the first blank mandatory field
  QApplication::processEvents();
  form.grab().save(shots + QStringLiteral("/passport.png"));
  // Alt held: the mnemonics underlined.
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  // The event goes straight to the focused field, so no real key has to be held. Pending events
  // are then processed so that the repaint is done before the second picture.
  QApplication::sendEvent(form.combo(IF_PLACEVL), &alt);
  QApplication::processEvents();
  form.grab().save(shots + QStringLiteral("/passport_alt.png"));
}

}  // namespace
