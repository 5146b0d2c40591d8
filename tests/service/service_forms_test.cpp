// The test and calibration windows: their controls and texts, the value
// field's key filter as typed, the step controls, and (with ZL_SHOTS set)
// pictures of both windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "common/mnemonic.h"
#include "support/test_support.h"
#include "tests/support/action_shell.h"
#include "service/ui/calibr_form.h"
#include "service/ui/test_form.h"

namespace {

QStringList radioTexts(QGroupBox* g) {
  QStringList t;
  for (QRadioButton* b : g->findChildren<QRadioButton*>()) t << mnemonic::plain(b->text());
  return t;
}

TEST(TestForm, ControlsAndTexts) {
  zltest::ActionShell actions;
  Ttest_form f(actions);
  EXPECT_EQ(f.objectName(), QStringLiteral("Ttest_form"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Тест"));
  EXPECT_EQ(f.size(), QSize(590, 230));
  EXPECT_EQ(f.rgTipTestTx->title(), QStringLiteral("Тип теста для Tx"));
  EXPECT_EQ(f.rgTipTestTx->toolTip(), QStringLiteral("выбор типа теста для Tx"));
  EXPECT_EQ(f.rgTipTestRx->title(), QStringLiteral("Тип теста для Rx"));
  EXPECT_EQ(radioTexts(f.rgTipTestTx), (QStringList{"тест выходных реле", "тест выходных сигналов",
                                                     "манипуляция сигналом КЧ"}));
  EXPECT_EQ(radioTexts(f.rgTipTestRx), (QStringList{"тест выходных реле", "тест входного сигнала"}));
  EXPECT_EQ(f.txKindIndex(), 0);
  EXPECT_EQ(f.rxKindIndex(), 0);
  EXPECT_EQ(f.statusText(0), QStringLiteral("Тип теста"));
  EXPECT_EQ(f.statusText(1), QStringLiteral("Результат"));
  const QList<QAction*> menus = f.menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(mnemonic::plain(menus[0]->text()), QStringLiteral("Файл"));
  EXPECT_EQ(mnemonic::plain(menus[1]->text()), QStringLiteral("Управление"));
  QStringList control;
  for (QAction* a : menus[1]->menu()->actions()) control << a->objectName();
  EXPECT_EQ(control, (QStringList{"aVivod", "aTest", "aLeft", "aUp", "aRight"}));
  // The keys are hidden until a test starts.
  for (const char* k : {"aLeft", "aUp", "aRight"}) EXPECT_FALSE(actions.action(QLatin1String(k))->isVisible());
  f.setKeysVisible(true);
  for (const char* k : {"aLeft", "aUp", "aRight"}) EXPECT_TRUE(actions.action(QLatin1String(k))->isVisible());

  // Only a click of the user reports another kind.
  QSignalSpy tx(&f, &Ttest_form::txKindClicked);
  f.txItems->button(2)->click();
  ASSERT_EQ(tx.size(), 1);
  EXPECT_EQ(tx[0][0].toInt(), 2);
  EXPECT_EQ(f.txKindIndex(), 2);
  f.setKindGroupsEnabled(true, false);
  EXPECT_TRUE(f.rgTipTestTx->isEnabled());
  EXPECT_FALSE(f.rgTipTestRx->isEnabled());
}

TEST(CalibrForm, ControlsAndTexts) {
  zltest::ActionShell actions;
  Tcalibr_form f(actions);
  f.show();
  EXPECT_EQ(f.objectName(), QStringLiteral("Tcalibr_form"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Калибровка"));
  EXPECT_EQ(f.size(), QSize(873, 250));
  EXPECT_EQ(f.edCalibrValue->text(), QStringLiteral("0,50"));
  EXPECT_EQ(f.Label1->text(), QStringLiteral("(0,01-99,99) В"));
  EXPECT_EQ(f.GroupBox1->title(), QStringLiteral("Последовательность продолжения калибровки (нажатия Enter)"));
  EXPECT_FALSE(actions.action(QStringLiteral("aEnter"))->isVisible());
  EXPECT_FALSE(actions.action(QStringLiteral("aShiftUp"))->isVisible());
  QStringList control;
  for (QAction* a : f.menuBar()->actions()[1]->menu()->actions()) control << a->objectName();
  EXPECT_EQ(control, (QStringList{"aVivod", "aCalibr", "aShiftUp", "aEnter"}));

  f.setStepControlsVisible(true);
  EXPECT_TRUE(actions.action(QStringLiteral("aEnter"))->isVisible());
  EXPECT_TRUE(actions.action(QStringLiteral("aShiftUp"))->isVisible());
  EXPECT_TRUE(f.valueShown());
  f.setStepControlsVisible(false);
  EXPECT_FALSE(actions.action(QStringLiteral("aEnter"))->isVisible());
  EXPECT_FALSE(f.valueShown());

  f.setInstructions(calibr::STR_CALIBR_TX());
  EXPECT_EQ(f.Memo1->toPlainText().split('\n'), calibr::STR_CALIBR_TX());
  f.setStatusText(QStringLiteral("Выведен"));
  EXPECT_EQ(f.statusText(), QStringLiteral("Выведен"));
  EXPECT_EQ(f.statusText(1), QStringLiteral("Выведен"));
  // The memo is 30 px smaller than its group, the group 20 px narrower and
  // 16 px lower than the client area, also after a resize.
  f.resize(700, 400);
  QTest::qWait(20);
  EXPECT_EQ(f.GroupBox1->width(), f.centralWidget()->width() - 20);
  EXPECT_EQ(f.GroupBox1->height(), f.centralWidget()->height() - 16);
  EXPECT_EQ(f.Memo1->width(), f.GroupBox1->width() - 30);
  EXPECT_EQ(f.Memo1->height(), f.GroupBox1->height() - 30);
}

// The keyboard works both windows: the buttons that show text carry their
// mnemonics and take the focus, each kind has its own letter, Alt+letter
// presses a button or picks a kind, and Return in the value field continues
// the calibration while that step is offered.
TEST(ServiceForms, KeyboardWalk) {
  zltest::ActionShell actions;
  QStringList ran;
  QObject::connect(&actions.actions, &ActionList::executed, [&](const QString& n) { ran << n; });
  Ttest_form t(actions);
  t.setKeysVisible(true);
  t.show();
  t.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
  QStringList texts;
  for (QAction* a : t.ToolBar1->actions()) {
    auto* b = qobject_cast<QToolButton*>(t.ToolBar1->widgetForAction(a));
    if (!b) continue;
    texts << b->text();
    EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << b->text().toStdString();
  }
  EXPECT_EQ(texts, (QStringList{"Закрыть &окно", "&Вывести", "&Тест", "В&лево", "Вве&рх", "В&право"}));
  QString letters;
  for (QAction* m : t.menuBar()->actions()) letters += mnemonic::letter(m->text());
  for (const QString& b : texts) letters += mnemonic::letter(b);
  for (QButtonGroup* g : {t.txItems, t.rxItems})
    for (QAbstractButton* b : g->buttons()) {
      const QChar c = mnemonic::letter(b->text());
      ASSERT_FALSE(c.isNull()) << b->text().toStdString();
      EXPECT_FALSE(letters.contains(c)) << b->text().toStdString();
      letters += c;
    }
  // Alt and a kind's letter picks it; Alt and a button's letter presses it.
  QAbstractButton* third = t.txItems->button(2);
  // (QTest::keyClick knows ASCII keys only.)
  auto altKey = [&](QChar c) { QTest::sendKeyEvent(QTest::Click, &t, Qt::Key(c.unicode()), QString(), Qt::AltModifier); };
  altKey(mnemonic::letter(third->text()));
  EXPECT_TRUE(zltest::waitFor([&] { return t.txKindIndex() == 2; }));
  altKey(QChar(u'Т'));
  EXPECT_TRUE(zltest::waitFor([&] { return ran.contains(QStringLiteral("aTest")); }));
  // F10 opens the first menu, not a radio button's move.
  QTest::keyClick(&t, Qt::Key_F10);
  EXPECT_EQ(t.menuBar()->activeAction(), t.menuBar()->actions().value(0));
  EXPECT_EQ(t.txKindIndex(), 2);
  if (QWidget* p = QApplication::activePopupWidget()) p->close();
  // Under a Latin layout the keys of the Russian letters answer: Alt+E is
  // Alt+У ("Управление"), N in the open menu is Т ("Тест").
  ran.clear();
  QTest::keyClick(&t, Qt::Key_E, Qt::AltModifier);
  EXPECT_EQ(t.menuBar()->activeAction(), t.menuBar()->actions().value(1));
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_N);
  EXPECT_TRUE(zltest::waitFor([&] { return ran.contains(QStringLiteral("aTest")); }));
  if (QWidget* p = QApplication::activePopupWidget()) p->close();
  t.hide();

  Tcalibr_form c(actions);
  c.show();
  c.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
  ran.clear();
  c.setStepControlsVisible(true);
  c.setEnterEnabled(false);
  QTest::keyClick(c.edCalibrValue, Qt::Key_Return);
  EXPECT_TRUE(ran.isEmpty());
  c.setEnterEnabled(true);
  QTest::keyClick(c.edCalibrValue, Qt::Key_Return);
  EXPECT_EQ(ran, QStringList{"aEnter"});
  c.setStepControlsVisible(false);
  ran.clear();
  QTest::keyClick(c.edCalibrValue, Qt::Key_Return);
  EXPECT_TRUE(ran.isEmpty());
}

TEST(CalibrForm, ValueFieldFiltersWhatIsTyped) {
  struct Case {
    const char* start;
    const char* typed;
    const char* result;
  } cases[] = {
      {"12", ".", "12,"},     {"12,3", ",", "12,3"}, {"12,3", ".", "12,3"}, {"", ",", ""},
      {"", "-1.5", "-1,5"},   {"", "1a2b,3", "12,3"}, {"5", "-", "5"},      {"", "12,34,5", "12,345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TCalibrEdit e;
    e.setText(QString::fromUtf8(c.start));
    e.setCursorPosition(e.text().size());
    QTest::keyClicks(&e, QString::fromUtf8(c.typed));
    EXPECT_EQ(e.text(), QString::fromUtf8(c.result));
  }
  // Backspace still edits; pasted text goes through the same filter.
  TCalibrEdit e;
  QTest::keyClicks(&e, "12,5");
  QTest::keyClick(&e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), QStringLiteral("12,"));
  e.clear();
  QApplication::clipboard()->setText(QStringLiteral("1x2.75"));
  QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e.text(), QStringLiteral("12,75"));
}

// With ZL_SCREENSHOT_DIR=dir pictures of both windows during a dialogue.
TEST(ServiceForms, Screenshots) {
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP();
  zltest::ActionShell actions;
  Ttest_form t(actions);
  t.show();
  t.setKindGroupsEnabled(true, false);
  t.txItems->button(1)->setChecked(true);
  t.setKeysVisible(true);
  t.setKindText(testproc::kindStatus(true, 1));
  t.setResultText(QStringLiteral("нажатие кнопки \"RIGHT\""));
  QTest::qWait(50);
  t.grab().save(shots + "/test_form.png");

  Tcalibr_form c(actions);
  c.show();
  c.setInstructions(calibr::STR_CALIBR_TX());
  c.setValueText(QStringLiteral("20,0"));
  c.setRangeText(QStringLiteral("(0,1-99,9)"));
  c.setStepControlsVisible(true);
  c.setStatusText(calibr::textStart());
  QTest::qWait(50);
  c.grab().save(shots + "/calibr_form.png");
}

}  // namespace
