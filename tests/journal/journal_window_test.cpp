// The journal windows as the user sees them: list rows and columns, the
// filter controls, header clicks, the find box, the old grid, the actions'
// enable rules. With ZL_SCREENSHOT_DIR set, pictures of both windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_controller.h"
#include "core/ui/splitter_memory.h"
#include "app/ui/main_form.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "app/ui/journal_install.h"
#include "journal_fixture.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Runs the real form, controllers and journal windows on one shared store, with a scripted prompt
// in place of dialogs. Tests change the store or click controls, then read the widgets.
class Windows : public ::testing::Test {
 protected:
  Windows() {
    // Settings go to the temporary folder, so the user's own are neither read nor changed.
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dir.filePath("config.ini"));
    journal = std::make_unique<JournalController>(store, prompt);
    // Comes after the form and both controllers, which the windows are attached to.
    windows = installJournalWindows(*form, *ctl, *journal);
    store.BTX = true;
    store.LINKED = true;
    // A few hundred events over several days in the three journals.
    for (int i = 0; i < 320; ++i) {
      // The four types take turns, 80 events each. Two of them share journal 2, so the journals
      // hold 80, 80 and 160 events.
      static const uint8_t tips[] = {0x20, 0x10, 0x40, 0x80};
      const uint8_t tip = tips[i % 4];
      // Day 1 + i / 40 gives days 1 to 8 with 40 events each; the multipliers scatter the times so
      // that insertion order is not time order.
      const TEVENT_V7 e = makeEvent(tip, uint8_t((i / 4) % (tip == 0x10 ? 12 : 10)), uint8_t(1 + i % 20),
                                    1 + (i / 40), 3, 25, (i * 7) % 24, (i * 13) % 60, (i * 17) % 60, (i * 31) % 1000);
      const int page = tip == 0x20 ? 0 : tip == 0x10 ? 1 : 2;
      store.JOURNAL.EVENTS[page].push_back(e);
      store.JOURNAL.EVENTS_ALL.insertByTime(e, 2026, page);
    }
  }
  ~Windows() override {
    // The windows go first because they were built on the other three objects.
    windows.reset();
    journal.reset();
    form.reset();
    ctl.reset();
  }
  Tevent_form_v7& v7() { return windows->v7(); }

  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<JournalController> journal;
  std::unique_ptr<JournalWindows> windows;
};

TEST_F(Windows, VersionSevenWindowListsFiltersSortsAndFinds) {
  Tevent_form_v7& w = v7();
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("События вер.7"));
  EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("события вер.7"));
  EXPECT_EQ(w.PageControl1->tabText(1), QStringLiteral("измерения"));
  QTableView* list = w.ListEv;
  QAbstractItemModel* m = list->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("№ События"));
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Описание события"));
  EXPECT_EQ(list->columnWidth(1), 200);

  // Switches to the combined journal, where choosing a single page has no meaning, so the page
  // group disappears.
  w.chkAnyEv->click();
  EXPECT_FALSE(w.rgEvPage->isVisible());
  ASSERT_EQ(m->rowCount(), 320);
  // Each row of the combined journal names its own journal.
  for (int r = 0; r < m->rowCount(); ++r)
    ASSERT_EQ(m->index(r, 2).data().toString(), evTypeText(store.JOURNAL.EVENTS_ALL.journalAt(r))) << r;
  EXPECT_NE(m->index(0, 2).data().toString(), QStringLiteral("Итог"));
  // The number in the status text equals the rows listed.
  EXPECT_EQ(w.statusText(1), QStringLiteral("Получено 320 событий из ПРЦ "));

  // Date filter "Равно": the picker appears, plausible dates are forced.
  w.DateTimePicker1->setDate(QDate(2025, 3, 2));
  // Filtering by date needs usable dates, so the box is ticked and locked for as long as the
  // filter is on.
  w.sortGroup->button(1)->click();
  EXPECT_TRUE(w.DateTimePicker1->isVisible());
  EXPECT_TRUE(w.chkGoodDate->isChecked());
  EXPECT_FALSE(w.chkGoodDate->isEnabled());
  // 2 March holds the events with i from 40 to 79.
  EXPECT_EQ(m->rowCount(), 40);
  for (int r = 0; r < m->rowCount(); ++r)
    ASSERT_TRUE(m->index(r, 1).data().toString().startsWith(QStringLiteral("2025\\03\\02"))) << r;
  w.sortGroup->button(0)->click();
  EXPECT_FALSE(w.DateTimePicker1->isVisible());
  EXPECT_TRUE(w.chkGoodDate->isEnabled());
  w.chkGoodDate->click();
  // All the events have valid dates, so the full count returns whichever way the box stands.
  EXPECT_EQ(m->rowCount(), 320);

  // Header clicks: ascending, then descending.
  w.chkAnyEv->click();
  w.evPageGroup->button(2)->click();
  // Journal 2 takes types 0x40 and 0x80, half of the 320 events.
  EXPECT_EQ(m->rowCount(), 160);
  // Emits the header's signal directly, which stands for a mouse click without needing a position
  // on the screen.
  list->horizontalHeader()->sectionClicked(3);
  const QString first = m->index(0, 3).data().toString();
  list->horizontalHeader()->sectionClicked(3);
  // first is the smallest text after the ascending click. Once reversed, the top row may not be
  // below it nor the bottom row above it; equality is allowed since texts repeat.
  EXPECT_GE(QString::compare(m->index(0, 3).data().toString(), first), 0);
  EXPECT_LE(QString::compare(m->index(m->rowCount() - 1, 3).data().toString(), first), 0);

  // Find: letter case ignored, rows selected.
  w.edFindText->setText(QStringLiteral("БЛОК ГЕН"));
  w.btnFindText->click();
  // Taken from the selection itself and then compared with the status text, so the two must agree.
  const int selected = int(list->selectionModel()->selectedRows().size());
  EXPECT_GT(selected, 0);
  EXPECT_EQ(w.statusText(1), QStringLiteral("Найдено %1 совпадений текста : БЛОК ГЕН").arg(selected));

  // The source buttons write the tail selection.
  w.bufEvGroup->button(1)->click();
  EXPECT_EQ(journal->rgBufEv, 1);
  // The page goes in the high byte of the address, and the one-byte payload is the number of the
  // source button chosen.
  EXPECT_EQ(journal->eventTailPayload(uint16_t(journal->rgEvPage * 256)), QByteArray(1, '\x01'));

  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    w.chkAnyEv->click();
    w.resize(1069, 574);
    // Lets the new size and layout take effect before the picture is taken.
    QCoreApplication::processEvents();
    w.grab().save(shots + "/journal_v7.png");
  }
}

TEST_F(Windows, OldWindowAndSaveRules) {
  store.VER_PO = 58;
  // Fixes the ring's starting slot at 0, so grid row n shows slot n.
  store.CONTEXT.EV_EE_TAILRAM = 0;
  form->refreshActions();
  EXPECT_FALSE(form->action(QStringLiteral("aFileSaveEvent"))->isEnabled());
  store.JOURNAL.EVENTSY[0] = eventToOld(makeEvent(0x20, 0, 5, 1, 3, 25, 9, 7, 5, 42));
  // The save rule follows the displayed ring, so a changed store needs this call before
  // refreshActions.
  journal->REFRESHEVENTS();
  form->refreshActions();
  EXPECT_FALSE(form->action(QStringLiteral("aFileSaveEvent"))->isEnabled()) << "one event leaves it disabled";
  // s also serves as the minute, so the loop ends at 59. Codes run from 0 to 21.
  for (int s = 1; s < 60; ++s) store.JOURNAL.EVENTSY[s] = eventToOld(makeEvent(0x40, uint8_t(s % 22), 0, 1, 3, 25, 9, s));
  journal->REFRESHEVENTS();
  form->refreshActions();
  EXPECT_TRUE(form->action(QStringLiteral("aFileSaveEvent"))->isEnabled());
  Tevent_form& w = windows->old();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("События"));
  QAbstractItemModel* m = w.sTabl->model();
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Событие - \"Все события\""));
  // Each of the 60 slots got a row, so all the codes used have a text.
  ASSERT_EQ(m->rowCount(), 60);
  EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("01 \\ 03 \\ 25"));
  EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("09 : 07 : 05.042"));
  // In this window a space parts the data byte from the text, where the version-7 list has a
  // semicolon.
  EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("Начало передачи ПА 05"));
  EXPECT_EQ(w.statusText(1), QStringLiteral("Прочитано 60 событий"));

  // The version-7 save (shown in Ethernet mode) follows the lists read from the unit.
  form->action(QStringLiteral("aEthernet"))->setChecked(true);
  // The three lists are emptied while EVENTS_ALL stays filled, which shows that the combined list
  // does not enable the save.
  store.JOURNAL.EVENTS[0].clear();
  store.JOURNAL.EVENTS[1].clear();
  store.JOURNAL.EVENTS[2].clear();
  form->refreshActions();
  form->refreshActions();  // the periodic refresh: enabled is set before the action is shown
  EXPECT_FALSE(form->action(QStringLiteral("aFileSaveEvent_v7"))->isEnabled());
  // One event in one journal is enough here, unlike the save of the old ring.
  store.JOURNAL.EVENTS[1].push_back(makeEvent(0x10, 0, 0, 1, 1, 25));
  form->refreshActions();
  EXPECT_TRUE(form->action(QStringLiteral("aFileSaveEvent_v7"))->isEnabled());

  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(shots + "/journal_old.png");
  }
}

TEST(MeasurementTab, StoredDividerSizes) {
  // Text is accepted when it holds one positive number of plausible size for each pane, with
  // spaces around it allowed. Anything else gives an empty list as a whole: a wrong count, zero, a
  // negative, letters or 99999999.
  struct Case {
    const char* text;
    int panes;
    QList<int> want;
  } cases[] = {
      {"520,480", 2, {520, 480}}, {" 300 , 700 ", 2, {300, 700}}, {"520", 2, {}},       {"520,480,10", 2, {}},
      {"0,480", 2, {}},           {"-5,480", 2, {}},             {"abc,480", 2, {}},   {"", 2, {}},
      {"520,99999999", 2, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(splitter_memory::parseSizes(QString::fromUtf8(c.text), c.panes), c.want) << c.text;
  // Writes the same form that parseSizes reads, so stored sizes make the round trip.
  EXPECT_EQ(splitter_memory::sizesText({520, 480}), QStringLiteral("520,480"));
}

}  // namespace
