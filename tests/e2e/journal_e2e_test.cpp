// The journal windows against the simulated unit: the three version-7
// journals of a transmitter over TCP, the old ring of a receiver over a
// pseudo-terminal, a unit that spoils and drops replies, and the saved
// journal files loaded again by a fresh program.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <set>

#include "core/event_texts.h"
#include "journal/journal_controller.h"
#include "journal/journal_files.h"
#include "journal/ui/event_forms.h"
#include "app/ui/journal_install.h"
#include "main_rig.h"

namespace {

enum class Wire { Tcp, Pty };

class JournalRig : public MainRig {
 public:
  JournalRig(SimKind kind, const char* version, Wire wire, int history,
             const std::function<void(SimUnit&)>& prepare = {})
      : MainRig(options(kind, version, history), wire == Wire::Tcp, prepare) {
    if (!started()) return;
    buildMain(wireOptions());
    journal = std::make_unique<JournalController>(store, prompt);
    windows = installJournalWindows(*form, *ctl, *journal);
    journal->port.filesDir = [this] { return dir.filePath(QStringLiteral("Files")) + QLatin1Char('/'); };
    start();
  }
  ~JournalRig() override {
    form.reset();
    binding.reset();
    windows.reset();
    journal.reset();
  }
  bool moreContexts(int n, int ms = 10000) { return MainRig::moreContexts(n, ms); }

  std::unique_ptr<JournalController> journal;
  std::unique_ptr<JournalWindows> windows;

 private:
  static SimOptions options(SimKind kind, const char* version, int history) {
    SimOptions o = unitOptions(kind, version);
    o.historyEvents = history;
    return o;
  }
};

// Adds n events of each class so that the journals hold 150, 90 and 40.
void fillJournals(SimUnit& u, int commands, int system, int faults) {
  for (int i = 0; i < commands; ++i) u.addEvent(MSK_EV_KPA, uint8_t(i % 2), uint8_t(1 + i % 32));
  for (int i = 0; i < system; ++i) u.addEvent(MSK_EV_SYS, uint8_t(i % 2 ? 5 : 0), 0);
  for (int i = 0; i < faults; ++i) u.addEvent(uint8_t(i % 2 ? MSK_EV_ALRM_OFF : MSK_EV_ALRM_ON), uint8_t(i % 22), 0);
}

QString findFile(const QString& root, const QString& name) {
  QDir d(root);
  for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString p = d.filePath(sub + QLatin1Char('/') + name);
    if (QFile::exists(p)) return p;
  }
  return QString();
}

bool sameRecords(const std::vector<TEVENT_V7>& a, const QVector<TEVENT_V7>& b) {
  if (int(a.size()) != b.size()) return false;
  for (int i = 0; i < b.size(); ++i)
    if (std::memcmp(&a[size_t(i)], &b[i], SIZE_EVENT) != 0) return false;
  return true;
}

TEST(JournalE2E, TransmitterSevenReadsAllThreeJournalsOnce) {
  JournalRig m(SimKind::Tx, "7.0", Wire::Tcp, 0, [](SimUnit& u) { fillJournals(u, 150, 90, 40); });
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.VER_PO == 70 && m.form->action("aEthernet")->isChecked(); }));
  ASSERT_TRUE(m.moreContexts(3));
  m.run("aViewEvent_v7");
  m.run("aReadEventAll_v7");
  const QString root = m.dir.filePath(QStringLiteral("Files"));
  ASSERT_TRUE(zltest::waitFor([&] { return !findFile(root, QStringLiteral("events_v7_tx.br")).isEmpty(); }, 20000));

  const TJournalStore& j = m.store.JOURNAL;
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(sameRecords(j.EVENTS[p], m.unit().journal(p))) << "journal " << p << " holds "
                                                                 << j.EVENTS[p].size();
    for (const TEVENT_V7& e : j.EVENTS[p]) EXPECT_TRUE(eventCheckSumValid(e));
  }
  EXPECT_EQ(j.EVENTS[0].size(), 150u);
  EXPECT_EQ(j.EVENTS[1].size(), 90u);
  EXPECT_EQ(j.EVENTS[2].size(), 40u);
  EXPECT_EQ(j.EVENTS_ALL.size(), 280);
  // Every journal's source selection was acknowledged in the parameter editor.
  EXPECT_EQ(m.binding->windowStatus(QStringLiteral("Tparam_form"), 1),
            QStringLiteral("Записана в ПРЦ установка хвоста событий"));
  // The window shows the combined journal with the transmitter texts.
  Tevent_form_v7& w = m.windows->v7();
  EXPECT_TRUE(m.journal->chkAnyEv);
  ASSERT_EQ(w.ListEv->model()->rowCount(), 280);
  int perJournal[3] = {};
  for (int r = 0; r < 280; ++r) {
    const TEVENT_V7& e = j.EVENTS_ALL.at(r);
    ASSERT_EQ(w.ListEv->model()->index(r, 3).data().toString(), STREVENTPRD(e)) << r;
    // Each row shows the journal the event was read from.
    const int from = j.EVENTS_ALL.journalAt(r);
    ASSERT_TRUE(from >= 0 && from < 3) << r;
    ++perJournal[from];
    ASSERT_EQ(w.ListEv->model()->index(r, 2).data().toString(), evTypeText(from)) << r;
  }
  EXPECT_EQ(perJournal[0], 150);
  EXPECT_EQ(perJournal[1], 90);
  EXPECT_EQ(perJournal[2], 40);
  EXPECT_EQ(w.statusText(1), QStringLiteral("events_v7_tx.br"));
  EXPECT_TRUE(w.statusText(0).startsWith(QStringLiteral("Сохранён : ")));
  const QString file = findFile(root, QStringLiteral("events_v7_tx.br"));
  EXPECT_EQ(QFileInfo(file).size(), 40 + 12 * 280);
  {
    // Loaded back, the combined journal is in the order the read gave it.
    TJournalStore back;
    back.yearNow = j.yearNow;
    int32_t ver = 0;
    QDateTime dt;
    ASSERT_EQ(READEVENTSFROMFILE_V7(back, file, ver, dt), TJournalLoad::Ok);
    ASSERT_EQ(back.EVENTSREAD_ALL.size(), 280);
    for (int r = 0; r < 280; ++r) {
      ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(&back.EVENTSREAD_ALL.at(r)), SIZE_EVENT),
                QByteArray(reinterpret_cast<const char*>(&j.EVENTS_ALL.at(r)), SIZE_EVENT))
          << r;
      ASSERT_EQ(back.EVENTSREAD_ALL.journalAt(r), j.EVENTS_ALL.journalAt(r)) << r;
    }
  }
  // The text export holds the three journals as they were last shown.
  QDir folder = QFileInfo(file).dir();
  const QStringList csv = folder.entryList({QStringLiteral("events_v7_tx_*.csv")});
  ASSERT_EQ(csv.size(), 1);
  QFile text(folder.filePath(csv[0]));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QString all = QString::fromUtf8(text.readAll());
  EXPECT_TRUE(all.contains(QStringLiteral("\n----- Журнал срабатываний из 150 событий -----;\n")));
  EXPECT_TRUE(all.contains(QStringLiteral("\n----- Оперативный журнал из 90 событий -----;\n")));
  EXPECT_TRUE(all.contains(QStringLiteral("\n----- Технологический журнал из 40 событий -----;\n")));
  EXPECT_EQ(all.count(QLatin1Char('\n')), 7 + 1 + 151 + 2 + 91 + 2 + 41 + 1);

  // "New" after "all": the unit has nothing new, the lists stay.
  EXPECT_EQ(m.journal->rgBufEv, 0);
  ASSERT_TRUE(m.moreContexts(10, 30000));
  EXPECT_EQ(j.EVENTS[0].size(), 150u);
  EXPECT_EQ(j.EVENTS_ALL.size(), 280);
  // An event that happens now arrives by itself and is shown.
  m.unit().addEvent(MSK_EV_KPA, 0, 9);
  ASSERT_TRUE(zltest::waitFor([&] { return w.ListEv->model()->rowCount() == 281; }, 10000));
  EXPECT_EQ(j.EVENTS[0].size(), 151u);
  EXPECT_EQ(w.ListEv->model()->index(0, 3).data().toString(), QStringLiteral("Начало передачи ПА ;09"));

  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    QCoreApplication::processEvents();
    w.grab().save(shots + "/journal_v7_live.png");
  }

  // A fresh program loads the file: the same lists.
  TStore s2;
  s2.BTX = true;
  ScriptedPrompt p2;
  JournalController c2(s2, p2);
  ASSERT_TRUE(c2.loadV7File(file));
  for (int p = 0; p < 3; ++p) {
    const std::vector<TEVENT_V7>& want = j.EVENTS[p];
    const size_t n = p == 0 ? 150 : want.size();
    ASSERT_EQ(s2.JOURNAL.EVENTSREAD[p].size(), n);
    EXPECT_EQ(std::memcmp(s2.JOURNAL.EVENTSREAD[p].data(), want.data(), n * SIZE_EVENT), 0);
  }
  EXPECT_EQ(c2.model().rowCount(), 280);
}

TEST(JournalE2E, ReceiverFiveEightDeliversItsOldRing) {
  JournalRig m(SimKind::Rx, "5.8", Wire::Pty, 60);
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.VER_PO == 58 && m.store.BRX; }));
  ASSERT_TRUE(m.moreContexts(2));
  m.run("aViewEvent");  // an empty ring is read when the window opens
  Tevent_form& w = m.windows->old();
  ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1).startsWith(QStringLiteral("Прочитано")) &&
                                           m.journal->oldModel().display().rowsShown > 0; }, 10000));
  const SimOldRing ring = m.unit().oldRing();
  EXPECT_EQ(std::memcmp(m.store.JOURNAL.MEMORY_EVENTS, ring.memory().constData(), EVENT_SIZE), 0);
  EXPECT_EQ(m.store.CONTEXT.EV_EE_TAILRAM, ring.tail());
  int expected = 0;
  for (int i = 0; i < 127; ++i) {
    TEVENT e;
    std::memcpy(static_cast<void*>(&e), ring.memory().constData() + 16 * ((i + ring.tail()) % 128), 16);
    if ((e.TIP & 0xF0) ? !STREVENTPRM(e).isEmpty() : e.TIP != 0) ++expected;
  }
  EXPECT_GE(expected, 50);
  EXPECT_EQ(m.journal->oldModel().display().rowsShown, expected);
  EXPECT_EQ(w.statusText(1), QStringLiteral("Прочитано %1 событий").arg(expected));
  EXPECT_EQ(w.sTabl->model()->rowCount(), expected);

  // Saved and loaded by a fresh program: the same rows.
  m.run("aFileSaveEvent");
  const QString file = findFile(m.dir.filePath(QStringLiteral("Files")), QStringLiteral("events_rx.br"));
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(QFileInfo(file).size(), 2072);
  TStore s2;
  ScriptedPrompt p2;
  JournalController c2(s2, p2);
  ASSERT_TRUE(c2.loadOldFile(file));
  EXPECT_TRUE(s2.BRX);
  EXPECT_EQ(s2.CONTEXT.EV_EE_TAILRAM, m.store.CONTEXT.EV_EE_TAILRAM);
  ASSERT_EQ(c2.oldModel().rowCount(), m.journal->oldModel().rowCount());
  for (int r = 0; r < c2.oldModel().rowCount(); ++r)
    for (int col = 0; col < 4; ++col)
      ASSERT_EQ(c2.oldModel().index(r, col).data(), m.journal->oldModel().index(r, col).data()) << r << "," << col;
  EXPECT_EQ(s2.JOURNAL.EVENTSSTRLST, m.store.JOURNAL.EVENTSSTRLST);
}

// Each record held is one of the unit's, in the unit's order, and once.
// Returns the number of the unit's records that are missing.
int checkHeld(const std::vector<TEVENT_V7>& held, const QVector<TEVENT_V7>& unit, int page) {
  int k = 0;
  for (const TEVENT_V7& e : held) {
    EXPECT_TRUE(eventCheckSumValid(e));
    while (k < unit.size() && std::memcmp(&unit[k], &e, SIZE_EVENT) != 0) ++k;
    if (k >= unit.size()) {
      ADD_FAILURE() << "journal " << page << ": a record the unit does not hold";
      return -1;
    }
    ++k;
  }
  return int(unit.size()) - int(held.size());
}

TEST(JournalE2E, SpoiledRepliesLeaveExactlyTheGoodRecords) {
  JournalRig m(SimKind::Tx, "7.0", Wire::Tcp, 0, [](SimUnit& u) { fillJournals(u, 300, 120, 60); });
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.VER_PO == 70 && m.form->action("aEthernet")->isChecked(); }));
  ASSERT_TRUE(m.moreContexts(3));
  // Stray bytes before replies, replies in pieces with pauses: the link
  // takes them apart, the unpacker sees the unit's stream whole.
  SimFaults f;
  f.garbage.rate = 0.3;
  f.split.rate = 0.3;
  f.slow.rate = 0.1;
  f.slowMs = 100;
  m.server().setFaults(f);
  m.run("aReadEventAll_v7");
  const QString root = m.dir.filePath(QStringLiteral("Files"));
  ASSERT_TRUE(zltest::waitFor([&] { return !findFile(root, QStringLiteral("events_v7_tx.br")).isEmpty(); }, 60000));
  m.server().setFaults(SimFaults{});
  for (int p = 0; p < 3; ++p) EXPECT_EQ(checkHeld(m.store.JOURNAL.EVENTS[p], m.unit().journal(p), p), 0) << p;
  EXPECT_EQ(m.store.JOURNAL.EVENTS_ALL.size(), 480);
}

TEST(JournalE2E, LostRepliesDoNotStopTheJournalSequence) {
  JournalRig m(SimKind::Tx, "7.0", Wire::Tcp, 0, [](SimUnit& u) { fillJournals(u, 300, 120, 60); });
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.VER_PO == 70 && m.form->action("aEthernet")->isChecked(); }));
  ASSERT_TRUE(m.moreContexts(3));
  // Replies lost or spoiled: the unit has sent those blocks, and the next
  // block counter brings the next ones; the unpacker steps over the gap.
  SimFaults f;
  f.silence.rate = 0.1;
  f.badCrc.rate = 0.1;
  m.server().setFaults(f);
  m.run("aReadEventAll_v7");
  const QString root = m.dir.filePath(QStringLiteral("Files"));
  ASSERT_TRUE(zltest::waitFor([&] { return !findFile(root, QStringLiteral("events_v7_tx.br")).isEmpty(); }, 60000));
  m.server().setFaults(SimFaults{});
  const TJournalStore& j = m.store.JOURNAL;
  size_t total = 0;
  // (Where a gap leaves the stream out of step, the unpacker's window can,
  // rarely, take 12 bytes whose sum happens to match for a record; so only
  // counts are checked here.)
  for (int p = 0; p < 3; ++p) total += j.EVENTS[p].size();
  EXPECT_EQ(size_t(j.EVENTS_ALL.size()), total);
  EXPECT_GT(total, 240u) << "most blocks arrive";
  EXPECT_LE(total, 480u);
}

}  // namespace
