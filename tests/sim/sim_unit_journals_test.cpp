// The simulated unit's version-7 journals: tail selection, block reads, the
// repeated block, and events that come as time passes.
#include <gtest/gtest.h>

#include "core/event_records.h"
#include "raw_client.h"
#include "sim_unit.h"
#include "sim_unit_support.h"

using rawsim::request;
using rawsim::write;
using namespace simtest;

// Journals of firmware 7.0: tail selection and block reads.
TEST(SimUnitJournals, TailSelectsNewOrAllAndBlocksEndWithAnEmptyReply) {
  SimUnit u(quiet(SimKind::Tx, "7.0"));
  uint8_t counter = 0;
  auto readAll = [&](int page) {
    QByteArray all;
    for (int guard = 0; guard < 100; ++guard) {
      const Answer a = call(u, request(1, 75, uint16_t(page * 256 + ++counter), 1024));
      EXPECT_EQ(a.func, 75);
      if (a.data.isEmpty()) return all;
      EXPECT_LE(a.data.size(), 1024);
      all += a.data;
    }
    ADD_FAILURE() << "no empty reply";
    return all;
  };
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    const int stored = u.journal(page).size();
    ASSERT_GT(stored, 0);
    // At start nothing has been delivered: "new" is everything.
    EXPECT_EQ(readAll(page).size(), stored * 12);
    EXPECT_TRUE(readAll(page).isEmpty());
    EXPECT_TRUE(isAck(call(u, write(1, 86, uint16_t(page * 256), QByteArray(1, '\0'))), 86));
    EXPECT_TRUE(readAll(page).isEmpty());  // nothing new since the last delivery
    EXPECT_TRUE(isAck(call(u, write(1, 86, uint16_t(page * 256), QByteArray(1, '\1'))), 86));
    EXPECT_EQ(readAll(page).size(), stored * 12);
  }
  // A new event is the only "new" one; "all" includes it.
  u.addEvent(MSK_EV_KPA, 0, 7);
  EXPECT_TRUE(isAck(call(u, write(1, 86, 0, QByteArray(1, '\0'))), 86));
  const QByteArray fresh = readAll(0);
  ASSERT_EQ(fresh.size(), 12);
  EXPECT_EQ(uint8_t(fresh[0]), MSK_EV_KPA);
  EXPECT_EQ(uint8_t(fresh[2]), 7);
  EXPECT_TRUE(eventCheckSumValid(reinterpret_cast<const uint8_t*>(fresh.constData())));
}

// A tail selection for one journal: the journal its address names only, or
// all three. Rows are steps on one unit; a read is compared with the records
// the journal holds (kAll), or must be empty (kNone).
TEST(SimUnitJournals, SelectionHoldsForItsJournalOrForAllThree) {
  enum Expect { kNone, kAll };
  struct Step {
    int page;
    int select;  // -1: read the journal to its empty reply; 0 new, 1 all
    Expect perJournal, shared;  // what a read gets
  } steps[] = {
      {0, -1, kAll, kAll},    // at start nothing was delivered: "new" is everything
      {2, -1, kAll, kAll},
      {1, 1, kAll, kAll},     // "all" for journal 1 only
      {0, -1, kNone, kAll},   // journal 0 still gives its new events only, unless shared
      {1, -1, kAll, kAll},
      {2, -1, kNone, kAll},
      {0, 1, kAll, kAll},     // "all" for journal 0, then "new" for journal 2
      {2, 0, kAll, kAll},
      {0, -1, kAll, kNone},   // shared: the later "new" holds for journal 0 too
      {1, -1, kNone, kNone},
      {2, -1, kNone, kNone},
  };
  for (const SimJournalSelection mode : {SimJournalSelection::PerJournal, SimJournalSelection::Shared}) {
    SCOPED_TRACE(mode == SimJournalSelection::Shared ? "shared" : "per journal");
    SimOptions o = quiet(SimKind::Rx, "7.0");
    o.journalSelection = mode;
    SimUnit u(o);
    uint8_t counter = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(i);
      const Step& st = steps[i];
      if (st.select >= 0) {
        EXPECT_TRUE(isAck(call(u, write(1, 86, uint16_t(st.page * 256), QByteArray(1, char(st.select)))), 86));
        continue;
      }
      QByteArray got;
      for (int guard = 0; guard < 100; ++guard) {
        const QByteArray block = call(u, request(1, 75, uint16_t(st.page * 256 + ++counter), 1024)).data;
        if (block.isEmpty()) break;
        got += block;
      }
      const QVector<TEVENT_V7> stored = u.journal(st.page);
      ASSERT_FALSE(stored.isEmpty());
      const QByteArray all(reinterpret_cast<const char*>(stored.constData()), stored.size() * SIZE_EVENT);
      EXPECT_EQ(got, (mode == SimJournalSelection::Shared ? st.shared : st.perJournal) == kAll ? all : QByteArray());
    }
  }
}

// The same block request sent again at once: the block sent before (the unit
// takes it for a resend), or the next block of the stream. After another
// request the same frame is a new read in both cases.
TEST(SimUnitJournals, RepeatedBlockRequestGetsTheSameOrTheNextBlock) {
  struct Case {
    SimRepeatedBlock mode;
    int repeatedAt, afterOtherAt;  // stream offsets of the blocks the two later reads get
  } cases[] = {{SimRepeatedBlock::Same, 0, 1024}, {SimRepeatedBlock::Next, 1024, 2048}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode == SimRepeatedBlock::Same ? "same" : "next");
    SimOptions o = quiet(SimKind::Tx, "7.0");
    o.historyEvents = 600;  // more than three blocks in journal 0
    o.repeatedBlock = c.mode;
    SimUnit u(o);
    const QVector<TEVENT_V7> stored = u.journal(0);
    const QByteArray all(reinterpret_cast<const char*>(stored.constData()), stored.size() * SIZE_EVENT);
    ASSERT_GT(all.size(), 3 * 1024);
    EXPECT_TRUE(isAck(call(u, write(1, 86, 0, QByteArray(1, '\1'))), 86));
    const QByteArray req = request(1, 75, 0x0042, 1024);
    EXPECT_EQ(call(u, req).data, all.left(1024));
    EXPECT_EQ(call(u, req).data, all.mid(c.repeatedAt, 1024));
    EXPECT_TRUE(call(u, request(1, 73, 0, 108)).answered);
    EXPECT_EQ(call(u, req).data, all.mid(c.afterOtherAt, 1024));
  }
}

TEST(SimUnitJournals, EventsComeAsTimePasses) {
  SimOptions o = quiet(SimKind::Rx, "7.0");
  o.eventIntervalMs = 1000;
  SimUnit u(o);
  qint64 t = 1'770'000'000'000;
  u.setTimeSource([&t] { return t; });
  int before = 0;
  for (int p = 0; p < 3; ++p) before += u.journal(p).size();
  bool lampSeen = false, faultSeen = false;
  for (int i = 0; i < 120; ++i) {
    t += 500;
    const QByteArray ctx = u.hostRam(64, 44);
    lampSeen |= (ctx[8] | ctx[9] | ctx[10] | ctx[11]) != 0;
    faultSeen |= (uint8_t(ctx[16]) & 0x80) == 0 || (uint8_t(ctx[16]) & 0x40) != 0;
  }
  int after = 0;
  for (int p = 0; p < 3; ++p) {
    after += u.journal(p).size();
    for (const auto& ev : u.journal(p)) EXPECT_TRUE(eventCheckSumValid(ev));
  }
  EXPECT_GE(after - before, 40);
  EXPECT_TRUE(lampSeen);
  EXPECT_TRUE(faultSeen);
}
