// The journal controller without a link: block replies of the version-7
// journals, the three-journal sequence, the old ring's pages, the window
// filters and search, the file actions.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "archive/archive_zip.h"
#include "journal/journal_controller.h"
#include "journal/journal_files.h"
#include "journal_fixture.h"
#include "tests/app/scripted_prompt.h"

namespace {

class RecordingView : public JournalView {
 public:
  std::map<std::pair<int, int>, QString> status;
  int progressHidden = 0, syncs = 0;
  QString label;
  void setStatus(JournalWindow w, int panel, const QString& t) override { status[{int(w), panel}] = t; }
  void setProgress(JournalWindow, int, int) override {}
  void hideProgress(JournalWindow) override { ++progressHidden; }
  void setProgressLabel(const QString& t) override { label = t; }
  void showEventsTab() override {}
  void syncControls() override { ++syncs; }
  QString v7(int panel) { return status[{int(JournalWindow::V7), panel}]; }
  QString old(int panel) { return status[{int(JournalWindow::Old), panel}]; }
};

class Journal : public ::testing::Test {
 protected:
  Journal() : ctl(store, prompt) {
    store.BTX = true;
    store.LINKED = true;
    store.VER_PO = 70;
    ctl.setView(&view);
    ctl.port.queueEventBuf = [this](uint16_t a) { bufReads.push_back(a); };
    ctl.port.queueEventTail = [this](uint16_t a) { tails.push_back({a, uint8_t(ctl.eventTailPayload(a)[0])}); };
    ctl.port.queueEventPage = [this](uint16_t a) { pages.push_back(a); };
    ctl.port.mainStatus = [this](int p, const QString& t) { mainStatus[p] = t; };
    ctl.port.readLamp = [this](int s) { lamps.push_back(s); };
    ctl.port.filesDir = [this] { return dir.path() + QStringLiteral("/Files/"); };
  }
  // One reply of "rdEventBuf" read at addr.
  uint16_t reply(const QByteArray& data, uint16_t addr, bool* repeat = nullptr) {
    bool r = false;
    const uint16_t next = ctl.ONRDEVENT(data, addr, r);
    if (repeat) *repeat = r;
    return next;
  }
  // Delivers a journal stream as the unit does: full blocks, the rest, an empty block.
  void deliver(const QByteArray& stream, int page) {
    uint16_t addr = uint16_t(page * 256);
    for (int off = 0; off < stream.size(); off += 1024) addr = reply(stream.mid(off, 1024), addr);
    if (stream.size() % 1024 == 0) addr = reply(QByteArray(), addr);
    reply(QByteArray(), addr);
  }
  static std::vector<TEVENT_V7> events(int n, uint8_t tip, int day = 1) {
    std::vector<TEVENT_V7> v;
    for (int i = 0; i < n; ++i) v.push_back(makeEvent(tip, uint8_t(i % 5), uint8_t(1 + i % 30), day, 3, 25, i % 24, i % 60));
    return v;
  }

  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  RecordingView view;
  JournalController ctl;
  std::vector<uint16_t> bufReads, pages;
  std::vector<std::pair<uint16_t, uint8_t>> tails;
  std::map<int, QString> mainStatus;
  std::vector<int> lamps;
};

TEST_F(Journal, BlocksOfAJournalAreJoinedAndShownWhenTheReadEnds) {
  const QByteArray stream = packEvents(events(200, 0x20));
  bool repeat = false;
  uint16_t a = reply(stream.mid(0, 1024), 0x0005, &repeat);
  EXPECT_TRUE(repeat);
  EXPECT_EQ(a, 0x0006);
  EXPECT_FALSE(ctl.rgEvPageEnabled);
  a = reply(stream.mid(1024, 1024), a, &repeat);
  EXPECT_TRUE(repeat);
  a = reply(stream.mid(2048), a, &repeat);
  EXPECT_FALSE(repeat);
  EXPECT_TRUE(ctl.rgEvPageEnabled);
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 200u);
  EXPECT_EQ(ctl.model().rowCount(), 0) << "not redrawn before the empty reply";
  EXPECT_EQ(view.v7(0), QStringLiteral("Загрузка новых событий"));
  EXPECT_EQ(view.v7(1), QStringLiteral("Прочитано 200 событий"));
  reply(QByteArray(), a);
  EXPECT_EQ(ctl.model().rowCount(), 200);
  EXPECT_EQ(view.v7(1), QStringLiteral("Получено 200 событий из ПРЦ "));
  EXPECT_EQ(store.JOURNAL.LENGTH_EVENT_DATA, 0);
  EXPECT_EQ(lamps.back(), 2);
  bool r = true;
  EXPECT_EQ(ctl.ONRDEVENT(QByteArray(1023, '\0'), 0x01FF, r), 0x0000) << "counter wraps, page from rgEvPage";
  EXPECT_FALSE(r);
  ctl.ONRDEVENT(QByteArray(1025, '\0'), 0x0003, r);
  EXPECT_FALSE(r) << "a reply longer than 1024 bytes is ignored";
}

// The unit's acknowledgement of a new source ends the read shown so far:
// the journal window's bar and the main window's go, as after a read's end.
TEST_F(Journal, TailAcknowledgementHidesBothProgressBars) {
  int mainShown = 0, mainHidden = 0;
  ctl.port.mainProgress = [&](int, int) { ++mainShown; };
  ctl.port.hideMainProgress = [&] { ++mainHidden; };
  reply(packEvents(events(50, 0x20)), 0);
  EXPECT_EQ(mainShown, 1);
  const int hidden = view.progressHidden;
  EXPECT_EQ(mainHidden, 0) << "a read under way keeps its bars";
  ctl.setBufEv(1);
  ASSERT_EQ(tails.size(), 1u);
  ctl.onEventTailWritten();
  EXPECT_EQ(view.progressHidden, hidden + 1);
  EXPECT_EQ(mainHidden, 1);
  // Within a read-all the next stage's bars stay.
  store.FLAG_SAVE_ALL = true;
  ctl.onEventTailWritten();
  EXPECT_EQ(view.progressHidden, hidden + 1);
  EXPECT_EQ(mainHidden, 1);
}

TEST_F(Journal, ImpossibleDateIsReportedWithoutStoppingTheRead) {
  std::vector<TEVENT_V7> l = events(3, 0x20);
  l[1] = makeEvent(0x20, 0, 1, 31, 4, 24);
  reply(packEvents(l), 0);
  EXPECT_EQ(view.v7(0), QStringLiteral("неправильное время события от day=31, month=4, year=2024"));
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 3u);
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(Journal, BlockCounterAndPageOfTheRequest) {
  store.JOURNAL.ADDR_EVENT = 254;
  ctl.rgEvPage = 2;
  ctl.aReadEvent_v7();
  ctl.aReadEvent_v7();
  EXPECT_EQ(bufReads, (std::vector<uint16_t>{2 * 256 + 255, 2 * 256 + 0}));
  ctl.rgEvPage = 1;
  ctl.setBufEv(1);
  EXPECT_EQ(tails, (std::vector<std::pair<uint16_t, uint8_t>>{{256, 1}}));
  ctl.setBufEv(1);  // no change, no request
  EXPECT_EQ(tails.size(), 1u);
}

TEST_F(Journal, ReadingAllEventsReplacesTheJournal) {
  ctl.rgBufEv = 1;
  deliver(packEvents(events(30, 0x20)), 0);
  deliver(packEvents(events(30, 0x20)), 0);  // all events of the same page again
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 30u);
  ctl.rgEvPage = 1;
  deliver(packEvents(events(10, 0x10, 2)), 1);
  ctl.rgEvPage = 0;
  ctl.rgBufEv = 0;
  deliver(packEvents(events(3, 0x20, 5)), 0);  // new events add up
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 33u);
  EXPECT_EQ(store.JOURNAL.EVENTS_ALL.size(), 43);
  EXPECT_EQ(store.JOURNAL.OLD_PIX_PAGE, 1);
}

TEST_F(Journal, ThreeJournalSequenceGoesOnPastAnEmptyJournalAndSaves) {
  std::vector<int> readPages;
  QString savedTo;
  bool savedOk = false;
  ctl.hooks.v7JournalRead = [&](int p) { readPages.push_back(p); };
  ctl.hooks.v7Saved = [&](const QString& d, bool ok) {
    savedTo = d;
    savedOk = ok;
  };
  store.CONTEXT.CLOCK = makeEvent(0x10, 0, 0, 5, 3, 26, 14, 7, 9).CLOCK;
  ctl.aReadEventAll_v7();
  EXPECT_EQ(mainStatus[1], QStringLiteral("ЖС срабатываний вер.7"));
  EXPECT_EQ(ctl.rgBufEv, 1);
  using Tails = std::vector<std::pair<uint16_t, uint8_t>>;
  EXPECT_EQ(tails, (Tails{{0, 1}})) << "the trip journal is asked for all its events";
  EXPECT_TRUE(store.FLAG_SAVE_EVENT_V7);
  // A reply to a read sent before the stage does not count.
  reply(QByteArray(), 0);
  EXPECT_EQ(ctl.stageV7(), 0);
  ctl.aReadEvent_v7();
  deliver(packEvents(events(40, 0x20)), 0);
  EXPECT_EQ(ctl.stageV7(), 1);
  EXPECT_EQ(mainStatus[1], QStringLiteral("Оперативный ЖС вер.7"));
  ctl.aReadEvent_v7();
  reply(QByteArray(), 256 + 1);  // the operational journal is empty
  EXPECT_EQ(ctl.stageV7(), 2);
  ctl.aReadEvent_v7();
  deliver(packEvents(events(7, 0x40)), 2);
  EXPECT_EQ(ctl.stageV7(), -1);
  EXPECT_EQ(readPages, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(store.FLAG_SAVE_EVENT_V7);
  EXPECT_TRUE(ctl.chkAnyEv);
  EXPECT_EQ(ctl.rgBufEv, 0);
  // Each journal chose "all" before it was read, and each is set back to new
  // events at the end: a unit that keeps the choice per journal gives all three.
  EXPECT_EQ(tails, (Tails{{0, 1}, {256, 1}, {512, 1}, {0, 0}, {256, 0}, {512, 0}}));
  ASSERT_TRUE(savedOk);
  EXPECT_TRUE(QFile::exists(savedTo + QStringLiteral("events_v7_tx.br")));
  EXPECT_TRUE(QFile::exists(savedTo + QStringLiteral("events_v7_tx_2026_03_05__14_07_09.csv")));
  EXPECT_EQ(view.v7(1), QStringLiteral("events_v7_tx.br"));
  EXPECT_EQ(ctl.model().rowCount(), 47);
  // Outside the sequence an empty first reply changes nothing.
  reply(QByteArray(), 0);
  EXPECT_EQ(ctl.stageV7(), -1);
}

// A read-all that fails in a journal stage leaves the sequence: the unit is
// asked for new events again, and what arrives next adds to the journal
// instead of replacing it; nothing is saved.
TEST_F(Journal, AbandonedSequenceGoesBackToNewEvents) {
  int saves = 0;
  ctl.hooks.v7Saved = [&](const QString&, bool) { ++saves; };
  ctl.aReadEventAll_v7();
  ctl.aReadEvent_v7();
  deliver(packEvents(events(40, 0x20)), 0);
  ASSERT_EQ(ctl.stageV7(), 1);
  ctl.aReadEvent_v7();
  reply(packEvents(events(5, 0x10, 2)), 256 + 1);  // the operational journal, then the link fails
  ctl.abandonSequenceV7();
  EXPECT_EQ(ctl.stageV7(), -1);
  EXPECT_FALSE(store.FLAG_SAVE_EVENT_V7);
  EXPECT_EQ(ctl.rgBufEv, 0);
  EXPECT_EQ(ctl.rgEvPage, 0);
  EXPECT_TRUE(ctl.chkAnyEv);
  ASSERT_GE(tails.size(), 3u);
  using Tails = std::vector<std::pair<uint16_t, uint8_t>>;
  const Tails last(tails.end() - 3, tails.end());
  EXPECT_EQ(last, (Tails{{0, 0}, {256, 0}, {512, 0}})) << "every journal goes back to new events";
  // The unit is back: new events of the trip journal add to the 40 read.
  ctl.aReadEvent_v7();
  deliver(packEvents(events(3, 0x20, 9)), 0);
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 43u);
  EXPECT_EQ(saves, 0);
  // Outside a sequence it changes nothing.
  const size_t n = tails.size();
  ctl.abandonSequenceV7();
  EXPECT_EQ(tails.size(), n);
}

// During a read-all the window's label counts up through the three
// journals without falling back, and reads as the sequence ended.
TEST_F(Journal, ProgressLabelThroughAReadAllAndAfterIt) {
  std::vector<QString> labels;
  store.FLAG_SAVE_ALL = true;
  ctl.aReadEventAll_v7();
  labels.push_back(view.label);
  for (int page = 0; page < 3; ++page) {
    ctl.aReadEvent_v7();
    for (int b = 0; b < 12; ++b) {
      reply(QByteArray(1024, '\0'), uint16_t(page * 256 + b));
      labels.push_back(view.label);
    }
    reply(QByteArray(), uint16_t(page * 256 + 12));
    labels.push_back(view.label);
  }
  EXPECT_EQ(labels.front(), QStringLiteral("40%"));
  EXPECT_EQ(labels.back(), QStringLiteral("70%"));
  int last = 0;
  for (const QString& l : labels) {
    ASSERT_TRUE(l.endsWith(QLatin1Char('%'))) << l.toStdString();
    const int v = l.chopped(1).toInt();
    EXPECT_GE(v, last) << "the figure never falls back";
    last = v;
  }
  EXPECT_TRUE(std::find(labels.begin(), labels.end(), QStringLiteral("49%")) != labels.end());
  EXPECT_TRUE(std::find(labels.begin(), labels.end(), QStringLiteral("59%")) != labels.end());
  EXPECT_TRUE(std::find(labels.begin(), labels.end(), QStringLiteral("69%")) != labels.end());

  struct Case {
    bool packed;
    const char* label;
  };
  for (const Case& c : {Case{true, "100%"}, Case{false, "Прогресс"}}) {
    view.label = QStringLiteral("40%");
    store.FLAG_SAVE_ALL = false;
    ctl.readAllEnded(c.packed);
    EXPECT_EQ(view.label, QString::fromUtf8(c.label));
    // A read of new events afterwards shows the idle text.
    reply(QByteArray(10, '\0'), 0);
    EXPECT_EQ(view.label, QStringLiteral("Прогресс"));
  }
}

TEST_F(Journal, FiltersSortAndSearch) {
  ctl.rgBufEv = 1;
  std::vector<TEVENT_V7> l = events(5, 0x20, 10);
  l[1] = makeEvent(0x20, 0, 1, 11, 3, 25);
  l[2] = makeEvent(0x20, 0, 1, 1, 1, 0, 0, 0, 0);  // no plausible stamp
  deliver(packEvents(l), 0);
  ASSERT_EQ(ctl.model().rowCount(), 5);
  ctl.date = QDate(2025, 3, 10);
  ctl.setSort(1);
  EXPECT_TRUE(ctl.chkGoodDate) << "a date filter shows plausible dates only";
  ASSERT_EQ(ctl.model().rowCount(), 3);
  EXPECT_EQ(ctl.model().cellText(1, 0), QStringLiteral("0004"));
  EXPECT_EQ(view.v7(1), QStringLiteral("Получено 3 событий из ПРЦ c учетом фильтрации"));
  ctl.setSort(0);
  ctl.setGoodDate(false);
  EXPECT_EQ(ctl.model().rowCount(), 5);
  EXPECT_EQ(ctl.btnFindTextClick(QStringLiteral("0003")), std::vector<int>{2});
  EXPECT_EQ(view.v7(1), QStringLiteral("Найдено 1 совпадений текста : 0003"));
  EXPECT_EQ(ctl.btnFindTextClick(QStringLiteral("ПЕРЕДАЧИ")).size(), 4u);  // code 4 has no such word
  EXPECT_TRUE(ctl.btnFindTextClick(QStringLiteral("xyz")).empty());
  EXPECT_EQ(view.v7(1), QStringLiteral("Нет найдено совпадений текста : xyz"));
  store.BTX = false;
  ctl.redraw();
  EXPECT_EQ(ctl.model().cellText(0, 3), QString()) << "no unit kind, no texts";
}

TEST_F(Journal, OldRingPagesEmptyRepliesAndFailure) {
  store.VER_PO = 58;
  store.BTX = false;
  store.BRX = true;
  bool failed = false;
  ctl.hooks.oldJournalFailed = [&] {
    failed = true;
    return true;
  };
  store.FLAG_SAVE_EVENT = true;
  bool again = false;
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(ctl.onOldPage(QByteArray(), 384, again), 384);
    EXPECT_TRUE(again) << i;
  }
  ctl.onOldPage(QByteArray(), 384, again);
  EXPECT_FALSE(again);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(store.FLAG_SAVE_EVENT);
  EXPECT_EQ(view.old(0), QStringLiteral("Ошибка чтения событий из ПРЦ"));
  EXPECT_EQ(store.CNT_ERR_EV, 0);
}

// A journal read that fails ends with an error box that says what to do,
// shown after the reply handler has returned; a save whose caller tells the
// user itself (the read-all) gets no second box.
TEST_F(Journal, FailedReadsEndWithAQueuedBox) {
  struct Case {
    const char* what;
    bool saving;
    int hook;  // 0 none, 1 the caller tells the user, 2 it does not
    bool box;
  };
  const Case cases[] = {
      {"a read of its own", false, 0, true},
      {"a read of its own while a read-all is wired", false, 1, true},
      {"a save the read-all tells", true, 1, false},
      {"a save nobody tells", true, 2, true},
      {"a save with nobody wired", true, 0, true},
  };
  store.VER_PO = 58;
  store.BTX = false;
  store.BRX = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompt.errors.clear();
    ctl.hooks.oldJournalFailed = nullptr;
    if (c.hook) ctl.hooks.oldJournalFailed = [&c] { return c.hook == 1; };
    store.FLAG_SAVE_EVENT = c.saving;
    bool again = false;
    for (int i = 0; i < 5; ++i) ctl.onOldPage(QByteArray(), 384, again);
    EXPECT_FALSE(again);
    EXPECT_TRUE(prompt.errors.isEmpty()) << "shown inside the handler";
    QCoreApplication::processEvents();
    ASSERT_EQ(prompt.errors.size(), c.box ? 1 : 0);
    if (c.box) {
      EXPECT_EQ(prompt.errors[0], QStringLiteral("Ошибка чтения событий из ПРЦ: аппарат не ответил.\rСобытия прочитаны "
                                                 "не все. Проверьте подключение к аппарату и прочитайте события снова."));
    }
  }

  // The three version-7 journals read whole: blocks lost for good end the
  // read (its selection set back to new events) with the reason and a box.
  store.VER_PO = 70;
  store.BTX = true;
  store.BRX = false;
  prompt.errors.clear();
  ctl.journalsV7Failed(QStringLiteral("блок журнала не получен"));  // no read under way: nothing
  ctl.aReadEventAll_v7();
  ASSERT_TRUE(ctl.readingJournalsV7());
  tails.clear();
  ctl.journalsV7Failed(QStringLiteral("блок журнала не получен"));
  EXPECT_FALSE(ctl.readingJournalsV7());
  EXPECT_FALSE(store.FLAG_SAVE_EVENT_V7);
  EXPECT_EQ(tails.size(), size_t(MAX_PAGE_EV));
  EXPECT_EQ(mainStatus[1], QStringLiteral("Ошибка чтения событий вер.7 из ПРЦ: блок журнала не получен"));
  EXPECT_EQ(view.v7(0), mainStatus[1]);
  EXPECT_TRUE(prompt.errors.isEmpty()) << "shown inside the handler";
  QCoreApplication::processEvents();
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_EQ(prompt.errors[0], QStringLiteral("Ошибка чтения событий вер.7 из ПРЦ: блок журнала не получен.\rФайл "
                                             "событий не сохранён.\rПроверьте подключение к аппарату и прочитайте "
                                             "события снова."));
}

TEST_F(Journal, OldRingReadAndSavedByItself) {
  store.VER_PO = 58;
  store.BTX = false;
  store.BRX = true;
  store.CONTEXT.EV_EE_TAILRAM = 3;
  QByteArray image(EVENT_SIZE, char(0xFF));
  for (int s = 0; s < 40; ++s) {
    const TEVENT old = eventToOld(makeEvent(0x20, 1, uint8_t(s + 1), 2, 3, 25));
    image.replace(16 * (s + 3), 16, QByteArray(reinterpret_cast<const char*>(&old), 16));
  }
  ctl.aReadEventAll();
  EXPECT_EQ(pages, std::vector<uint16_t>{0});
  EXPECT_TRUE(store.FLAG_SAVE_EVENT);
  uint16_t a = 0;
  bool again = true;
  int replies = 0;
  while (again) {
    a = ctl.onOldPage(image.mid(a, 128), a, again);
    ++replies;
  }
  EXPECT_EQ(replies, 16);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(ctl.oldModel().display().rowsShown, 40);
  EXPECT_EQ(ctl.oldModel().gridRows(), 41);
  EXPECT_EQ(ctl.oldModel().index(0, 3).data().toString(), QStringLiteral("Конец приёма разрешённой ПА 01"));
  EXPECT_FALSE(store.FLAG_SAVE_EVENT);
  EXPECT_EQ(view.old(1), QStringLiteral("events_rx.br"));
  EXPECT_TRUE(view.old(0).startsWith(QStringLiteral("Сохранён : ")));
}

TEST_F(Journal, LoadRefusalsAndMissingFiles) {
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("in"))));
  const QString path = dir.filePath(QStringLiteral("in/events_v7_tx.br"));
  store.JOURNAL.EVENTS[0] = events(3, 0x20);
  QByteArray bytes = eventsV7FileBytes(store.JOURNAL, 70, QDateTime::currentDateTime());
  bytes.chop(20);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  store.LINKED = false;
  EXPECT_FALSE(ctl.loadV7FromFolder(dir.filePath(QStringLiteral("in/"))));
  EXPECT_EQ(view.v7(0), QStringLiteral("Ошибка загрузки файла : events_v7_tx.br"));
  EXPECT_EQ(mainStatus[0], QStringLiteral("Ошибка загрузки файла : events_v7_tx.br"));
  EXPECT_EQ(store.JOURNAL.EVENTSREAD_ALL.size(), 0);
  EXPECT_EQ(ctl.model().rowCount(), 0);
  EXPECT_FALSE(ctl.loadV7File(dir.filePath(QStringLiteral("none.br"))));
  EXPECT_EQ(prompt.messages.value(0), QStringLiteral("файл отсутствует!"));
  EXPECT_FALSE(ctl.loadOldFile(dir.filePath(QStringLiteral("none.br"))));
  EXPECT_EQ(prompt.messages.value(1), QStringLiteral("файл событий отсутствует!"));
  EXPECT_EQ(view.old(0), QStringLiteral("Ошибка загрузки файла : none.br"));
  EXPECT_EQ(mainStatus[0], QStringLiteral("Ошибка файла : none.br"));
}

TEST_F(Journal, OldJournalLoadedFromAnArchive) {
  store.VER_PO = 54;
  store.LINKED = false;
  for (int s = 0; s < 10; ++s) store.JOURNAL.EVENTSY[s] = eventToOld(makeEvent(0x20, 0, uint8_t(s + 1), 2, 3, 25));
  ctl.REFRESHEVENTS();
  const QString folder = dir.filePath(QStringLiteral("Files/77_2026_03_05__14_07_09_zarnik-tx_54"));
  ASSERT_TRUE(ctl.saveOldToFolder(folder + QLatin1Char('/')));
  for (const char* name : {"77_2026_03_05__14_07_09_zarnik-tx_54.zip", "Params_2026_03_05__14_07_09.zip"})
    ASSERT_TRUE(archive::ZIPFOLDERONLY(dir.filePath(QStringLiteral("Files/")) + QLatin1String(name), folder));
  ASSERT_TRUE(QDir(folder).removeRecursively());

  TStore s2;
  ScriptedPrompt p2;
  RecordingView v2;
  JournalController c2(s2, p2);
  c2.setView(&v2);
  c2.port.filesDir = ctl.port.filesDir;
  p2.openFiles.push_back(dir.filePath(QStringLiteral("Files/Params_2026_03_05__14_07_09.zip")));
  c2.aFileLoadEvent();  // a parameter archive: nothing happens
  EXPECT_TRUE(p2.messages.isEmpty());
  EXPECT_EQ(c2.oldModel().display().rowsShown, 0);
  p2.openFiles.push_back(dir.filePath(QStringLiteral("Files/77_2026_03_05__14_07_09_zarnik-tx_54.zip")));
  c2.aFileLoadEvent();
  EXPECT_TRUE(s2.BTX);
  EXPECT_EQ(c2.oldModel().display().rowsShown, 10);
  EXPECT_EQ(s2.JOURNAL.EVENTSSTRLST, store.JOURNAL.EVENTSSTRLST);
  ASSERT_EQ(p2.messages.size(), 1);
  EXPECT_TRUE(p2.messages[0].startsWith(QStringLiteral("Окончена загрузка файла\r77_2026_03_05__14_07_09_zarnik-tx_54.zip\rиз папки\r")));
  EXPECT_FALSE(QDir(folder).exists()) << "the unpacked folder is deleted";
  EXPECT_TRUE(v2.old(0).startsWith(QStringLiteral("файл от : ")));
  EXPECT_TRUE(v2.old(0).endsWith(QStringLiteral(", вер.5.4")));
}

TEST_F(Journal, SaveRuleAndNames) {
  EXPECT_FALSE(ctl.v7EventsPresent());
  store.JOURNAL.EVENTS[2] = events(1, 0x40);
  EXPECT_TRUE(ctl.v7EventsPresent());
}

}  // namespace

// When the link's queue runs empty: over Ethernet a unit with version-7
// journals is polled block by block; on a serial line only the three-journal
// read is (it drives its own block reads there); older firmware is never
// asked for version-7 blocks.
TEST_F(Journal, IdlePollingAsksForBlocksOnlyWhereTheyCanCome) {
  struct Case {
    const char* what;
    bool ethernet;
    int ver;
    bool sequence;
    bool asks;
  };
  const Case cases[] = {
      {"7.0 over Ethernet", true, 70, false, true},
      {"unknown firmware over Ethernet", true, 0, false, true},
      {"5.8 over Ethernet", true, 58, false, false},
      {"7.0 on a serial line", false, 70, false, false},
      {"7.0 on a serial line, journals being read", false, 70, true, true},
      {"7.0 over Ethernet, journals being read", true, 70, true, true},
  };
  for (const Case& c : cases) {
    store.VER_PO = c.ver;
    if (c.sequence) ctl.aReadEventAll_v7();
    bufReads.clear();
    ctl.idleRead(c.ethernet);
    EXPECT_EQ(bufReads.size(), c.asks ? 1u : 0u) << c.what;
    ctl.abandonSequenceV7();
  }
}

// A block lost while a journal is read whole: the journal is asked for all
// its events again and its list starts afresh, with no half record of the
// lost stream left in the unpacker; after three restarts the read fails.
TEST_F(Journal, LostBlockStartsTheJournalAgainAFewTimes) {
  EXPECT_FALSE(ctl.restartJournalAfterLostBlock()) << "nothing is being read whole";
  ctl.aReadEventAll_v7();
  ctl.aReadEvent_v7();
  deliver(packEvents(events(30, 0x20)), 0);
  ASSERT_EQ(ctl.stageV7(), 1);
  // The operational journal: one full block, then its next block is lost.
  const QByteArray stream = packEvents(events(120, 0x10, 2));
  ctl.aReadEvent_v7();
  reply(stream.left(1024), 256 + 1);
  ASSERT_GT(store.JOURNAL.EVENTS[1].size(), 0u);
  ASSERT_GT(store.JOURNAL.UNPACKER.bufCount + store.JOURNAL.UNPACKER.UNINDEXEV, 0);
  tails.clear();
  ASSERT_TRUE(ctl.restartJournalAfterLostBlock());
  EXPECT_EQ(tails, (std::vector<std::pair<uint16_t, uint8_t>>{{256, 1}}));
  EXPECT_TRUE(store.JOURNAL.EVENTS[1].empty());
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 30u) << "the journals read before stay";
  EXPECT_EQ(store.JOURNAL.LENGTH_EVENT_DATA, 0);
  // Read again from its start: every event once.
  ctl.aReadEvent_v7();
  deliver(stream, 1);
  EXPECT_EQ(store.JOURNAL.EVENTS[1].size(), 120u);
  EXPECT_EQ(ctl.stageV7(), 2);
  for (int i = 0; i < JournalController::kJournalRestarts; ++i) EXPECT_TRUE(ctl.restartJournalAfterLostBlock()) << i;
  EXPECT_FALSE(ctl.restartJournalAfterLostBlock()) << "started over too often";
}

// The connection lost in the middle of a journal: until the read-all starts
// the journal over, what arrives (a read sent before, or the idle polling
// after the reconnect) is not taken and does not end the journal; started
// over, the journal is asked for all its events again with a fresh count of
// restarts, and read whole.
TEST_F(Journal, HeldJournalTakesNothingUntilStartedOver) {
  EXPECT_FALSE(ctl.restartJournal()) << "nothing is being read whole";
  ctl.aReadEventAll_v7();
  ctl.aReadEvent_v7();
  deliver(packEvents(events(30, 0x20)), 0);
  ASSERT_EQ(ctl.stageV7(), 1);
  const QByteArray stream = packEvents(events(120, 0x10, 2));
  ctl.aReadEvent_v7();
  reply(stream.left(1024), 256 + 1);
  for (int i = 0; i < JournalController::kJournalRestarts; ++i) ASSERT_TRUE(ctl.restartJournalAfterLostBlock());
  ctl.holdSequenceV7();
  // Blocks and the closing empty reply while held.
  ctl.aReadEvent_v7();
  deliver(stream, 1);
  EXPECT_EQ(ctl.stageV7(), 1) << "the journal does not end while held";
  EXPECT_TRUE(store.JOURNAL.EVENTS[1].empty());
  tails.clear();
  ASSERT_TRUE(ctl.restartJournal());
  EXPECT_EQ(tails, (std::vector<std::pair<uint16_t, uint8_t>>{{256, 1}}));
  EXPECT_TRUE(ctl.restartJournalAfterLostBlock()) << "a fresh count of restarts";
  ctl.aReadEvent_v7();
  deliver(stream, 1);
  EXPECT_EQ(store.JOURNAL.EVENTS[1].size(), 120u);
  EXPECT_EQ(store.JOURNAL.EVENTS[0].size(), 30u);
  EXPECT_EQ(ctl.stageV7(), 2);
}
