// "Парк аппаратов" in the whole program, by keyboard: Alt+В and К open it
// from the main window's "Вид" menu, Alt+О indexes the archive tree, the
// arrow keys choose a unit and a visit, whose changed parameters show, and
// Enter opens the visit's archive in the program; Alt+С, words and Enter
// find an event of one unit. With ZL_README_PICTURES set it leaves the
// README's picture of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/ui/fleet_binding.h"
#include "core/passport.h"
#include "fleet/ui/fleet_form.h"
#include "fleet_fixture.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"
#include "tests/ui/app_windows.h"

namespace {

void altKey(QWidget* w, QChar c) {
  // (QTest::keyClick knows ASCII keys only.)
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(), Qt::AltModifier);
}

void typeText(QWidget* w, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

TEST(FleetWindow, UnitsHistoryAndEventSearchByKeyboard) {
  QTemporaryDir tmp;
  ASSERT_TRUE(fleettest::writeFleet(tmp.filePath("Files")));
  ScriptedPrompt prompt;
  AppWindows app(prompt, tmp.path());
  Tmain_form& main = *app.mainForm;
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

  // "Вид" → "Парк аппаратов".
  altKey(&main, QChar(u'В'));
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(qobject_cast<QMenu*>(menu)->actions().contains(app.fleet->actFleet));
  QTest::sendKeyEvent(QTest::Click, menu, Qt::Key(QChar(u'К').unicode()), QStringLiteral("к"), Qt::NoModifier);
  ASSERT_TRUE(zltest::waitFor([&] { return app.fleet->form() && app.fleet->form()->isVisible(); }));
  fleet::FleetForm& f = *app.fleet->form();
  // The menu closing gives the main window back its activation first.
  ASSERT_TRUE(zltest::waitFor([&] {
    f.activateWindow();
    return QApplication::activeWindow() == &f;
  }));
  EXPECT_EQ(f.unitList->topLevelItemCount(), 0);  // nothing indexed yet

  // "Обновить" indexes Files/ of the data folder on its own thread.
  bool finished = false;
  QObject::connect(&f, &fleet::FleetForm::indexFinished, [&] { finished = true; });
  altKey(&f, QChar(u'О'));
  ASSERT_TRUE(zltest::waitFor([&] { return finished; }, 60000))
      << f.statusText(0).toStdString() << " | " << f.statusText(1).toStdString() << " | " << f.indexing();
  ASSERT_EQ(f.unitList->topLevelItemCount(), 3);
  const QTreeWidgetItem* second = f.unitList->topLevelItem(1);
  EXPECT_EQ((QStringList{second->text(0), second->text(1), second->text(2), second->text(3), second->text(4)}),
            (QStringList{"Tx", "1002", fleettest::visitTime(9), "Тх 7.0", "10"}));
  EXPECT_TRUE(f.statusText(1).contains("прочитано: 30")) << f.statusText(1).toStdString();

  // Down chooses 1002: its ten visits in time order, each after the first with its changes.
  f.unitList->setFocus();
  QTest::keyClick(f.unitList, Qt::Key_Down);
  ASSERT_EQ(f.unitList->currentItem()->text(1), "1002");
  ASSERT_EQ(f.visitList->topLevelItemCount(), 10);
  for (int v = 0; v < 10; ++v) EXPECT_EQ(f.visitList->topLevelItem(v)->text(0), fleettest::visitTime(v));
  const QTreeWidgetItem* third = f.visitList->topLevelItem(2);
  ASSERT_EQ(third->childCount(), 2);
  EXPECT_EQ(third->child(0)->text(1), "Телемеханика");
  EXPECT_EQ(third->child(1)->text(1), "Адрес в локальной сети");
  EXPECT_EQ(third->child(1)->text(2), "2");
  EXPECT_EQ(third->child(1)->text(3), "→ 3");

  // Enter on a visit opens its archive in the program.
  f.visitList->setFocus();
  f.visitList->setCurrentItem(f.visitList->topLevelItem(6));
  QTest::keyClick(f.visitList, Qt::Key_Return);
  EXPECT_TRUE(zltest::waitFor([&] {
    return passport::fieldText(app.ownStore.PASSPORT.INFO, IF_DEVNUM).trimmed() == "1002" &&
           app.ownStore.params.PARAMLN.NETADDR == 7;  // the seventh visit's address
  }));

  // The README's picture: the units with 1002's visits.
  const QString pictures = qEnvironmentVariable("ZL_README_PICTURES");
  if (!pictures.isEmpty()) {
    f.resize(900, 560);
    f.visitList->setCurrentItem(f.visitList->topLevelItem(2));
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(pictures + "/fleet_window.png"));
  }

  // Alt+С, the words, Enter: the one refused password, in its unit and archive.
  ASSERT_TRUE(zltest::waitFor([&] {
    f.activateWindow();
    return QApplication::activeWindow() == &f;
  }));
  altKey(&f, QChar(u'С'));
  ASSERT_EQ(f.tabs->currentIndex(), 1);
  altKey(&f, QChar(u'Л'));
  ASSERT_TRUE(zltest::waitFor([&] { return f.edWords->hasFocus(); }));
  typeText(f.edWords, "Отказ в доступе");
  EXPECT_EQ(f.edWords->text(), "Отказ в доступе");
  QTest::keyClick(f.edWords, Qt::Key_Return);
  ASSERT_EQ(f.eventList->topLevelItemCount(), 1);
  const QTreeWidgetItem* e = f.eventList->topLevelItem(0);
  EXPECT_EQ(e->text(0), fleettest::kSpecialTime);
  EXPECT_EQ(e->text(1), fleettest::kSpecialSerial);
  EXPECT_EQ(e->text(2), "Технологический журнал");
  EXPECT_TRUE(e->text(3).contains("Отказ в доступе (неправильный ввод пароля)")) << e->text(3).toStdString();
  EXPECT_EQ(e->text(4), fleettest::archiveName(fleettest::units()[1], fleettest::kSpecialVisit) + ".zip");
  // A date range without that day finds nothing.
  f.edFrom->setText("08.01.2026");
  QTest::keyClick(f.edFrom, Qt::Key_Return);
  EXPECT_EQ(f.eventList->topLevelItemCount(), 0);
  f.close();
}

}  // namespace
