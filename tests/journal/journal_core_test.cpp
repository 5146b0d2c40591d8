// Event records, the unpacker, the stamp checks, the combined order and the
// event texts.
#include <gtest/gtest.h>

#include <cstring>

#include "core/event_core.h"
#include "core/event_texts.h"
#include "core/journal_store.h"
#include "journal_fixture.h"

namespace {

// Feeds bytes to journal page 0 of a store; returns the results.
std::vector<TEVINDATA> feed(TJournalStore& j, const QByteArray& bytes, int page = 0) {
  std::vector<TEVINDATA> r;
  // UNPACK_VECT_EVENT takes one byte at a time and is handed the store's own UNPACKER, so a record
  // begun in one feed call can be finished by a later one. The result holds one entry per byte,
  // not per record.
  for (char c : bytes) r.push_back(UNPACK_VECT_EVENT(j.UNPACKER, uint8_t(c), j.sink(page)));
  return r;
}

// Event i depends only on i, so someEvents(3) equals the first three of someEvents(6). Days stay
// within 1 to 28 and the other clock fields in range, so clamping leaves the events unchanged and
// they can be compared whole.
std::vector<TEVENT_V7> someEvents(int n) {
  std::vector<TEVENT_V7> v;
  for (int i = 0; i < n; ++i)
    v.push_back(makeEvent(0x20, uint8_t(i % 10), uint8_t(1 + i % 64), 1 + i % 28, 1 + i % 12, 24, i % 24, i % 60,
                          (i * 7) % 60, (i * 37) % 1000));
  return v;
}

TEST(Unpacker, StrayBytesBeforeRecordsAreSlidOut) {
  TJournalStore j;
  j.yearNow = 2026;
  const auto evs = someEvents(20);
  // Five stray bytes are less than one 12-byte record, so the unpacker has to drop them one by one
  // before the first record lines up.
  QByteArray stream = QByteArray::fromHex("0102030405") + packEvents(evs);
  feed(j, stream);
  ASSERT_EQ(j.EVENTS[0].size(), evs.size());
  for (size_t i = 0; i < evs.size(); ++i) EXPECT_TRUE(sameEvent(j.EVENTS[0][i], evs[i])) << i;
  EXPECT_EQ(j.EVENTS_ALL.size(), 20);
}

TEST(Unpacker, RecordSplitAcrossBlocksIsAssembled) {
  TJournalStore j;
  j.yearNow = 2026;
  const auto evs = someEvents(200);  // 2400 bytes: 1024 + 1024 + 352
  const QByteArray all = packEvents(evs);
  // The last mid call asks for 1024 bytes at offset 2048 and gets the 352 that remain.
  for (int off = 0; off < all.size(); off += 1024) feed(j, all.mid(off, 1024));
  ASSERT_EQ(j.EVENTS[0].size(), 200u);
  EXPECT_TRUE(sameEvent(j.EVENTS[0][85], evs[85]));  // bytes 1020..1031 straddle the first two blocks
}

TEST(Unpacker, CorruptedRecordIsSkippedAndTheRestKept) {
  TJournalStore j;
  j.yearNow = 2026;
  const auto evs = someEvents(10);
  QByteArray stream = packEvents(evs);
  // Offset 64 is the month byte of record 5. XOR with a nonzero value always changes it, while the
  // checksum in the record's last byte stays as it was and no longer fits.
  stream[5 * 12 + 4] = char(stream[5 * 12 + 4] ^ 0x5A);  // record 5 spoiled
  const auto r = feed(j, stream);
  ASSERT_EQ(j.EVENTS[0].size(), 9u);
  // Record 5 leaves no gap: record 6 takes its index, which also shows that the unpacker found the
  // record boundary again straight after the spoiled one.
  EXPECT_TRUE(sameEvent(j.EVENTS[0][5], evs[6]));
  for (TEVINDATA x : r) EXPECT_NE(x, INNOEVENT);
}

TEST(Unpacker, ClockBytesAreClamped) {
  struct Case {
    const char* name;
    // Counted from the day, which is byte 3 of the record: 0 is the day, 5 the second.
    int index;  // clock byte
    uint8_t raw;
    // The day is masked, 0x3F & 0x1F = 31. The other values agree with remainders: 13 mod 13 = 0,
    // 124 mod 100 = 24, 25 mod 24 = 1, 61 mod 60 = 1.
    int want;
  } cases[] = {
      {"day and 0x1F", 0, 0x3F, 31}, {"month 13", 1, 13, 0}, {"year 124", 2, 124, 24},
      {"hour 25", 3, 25, 1},         {"minute 61", 4, 61, 1}, {"second 60", 5, 60, 0},
  };
  for (const Case& c : cases) {
    TJournalStore j;
    uint8_t b[12] = {0x10, 0, 0, 5, 6, 24, 10, 11, 12, 0, 0, 0};
    b[3 + c.index] = c.raw;
    // The checksum is computed after the raw byte is put in; otherwise the record would be dropped
    // as corrupted and the clamp never reached.
    b[11] = eventCheckSum(b);
    feed(j, QByteArray(reinterpret_cast<const char*>(b), 12));
    ASSERT_EQ(j.EVENTS[0].size(), 1u) << c.name;
    // Indexing from DAY relies on the clock fields being single bytes in the same order as in the
    // record: day, month, year, hour, minute, second.
    const uint8_t* got = &j.EVENTS[0][0].CLOCK.DAY;
    EXPECT_EQ(got[c.index], c.want) << c.name;
  }
  // Milliseconds: high byte * 256 + low, modulo 1000.
  TJournalStore j;
  // The low byte comes first: byte 9 is 0xE8 and byte 10 is 0x03, so 3 * 256 + 232 = 1000, which
  // wraps to 0.
  uint8_t b[12] = {0x10, 0, 0, 5, 6, 24, 10, 11, 12, 0xE8, 0x03, 0};  // 1000
  b[11] = eventCheckSum(b);
  feed(j, QByteArray(reinterpret_cast<const char*>(b), 12));
  ASSERT_EQ(j.EVENTS[0].size(), 1u);
  EXPECT_EQ(j.EVENTS[0][0].CLOCK.MSEC.get(), 0);
}

TEST(Unpacker, LeftoverBytesOfOneReadAreSlidOutByTheNext) {
  TJournalStore j;
  j.yearNow = 2026;
  const auto evs = someEvents(3);
  QByteArray first = packEvents(evs);
  // 36 bytes become 31: two whole records and 7 bytes of the third, which stay in the unpacker.
  first.chop(5);  // the third record is cut
  feed(j, first);
  EXPECT_EQ(j.EVENTS[0].size(), 2u);
  const auto more = someEvents(6);
  // The 7 leftover bytes now sit in front of more[3]. Joined with its first 5 bytes they make 12,
  // but not a valid record, so they must be slid out without losing more[3].
  feed(j, packEvents(std::vector<TEVENT_V7>(more.begin() + 3, more.end())));
  ASSERT_EQ(j.EVENTS[0].size(), 5u);
  EXPECT_TRUE(sameEvent(j.EVENTS[0][2], more[3]));
}

TEST(StampChecks, CheckTimeAndCheckDay) {
  // The hour defaults to 1 so that a case meets the midnight rule for year 0 only when it asks for
  // it.
  auto clk = [](int d, int m, int y, int h = 1, int mi = 0, int s = 0) { return makeEvent(0x10, 0, 0, d, m, y, h, mi, s).CLOCK; };
  struct Case {
    const char* name;
    TCLOCK c;
    bool want;
  } cases[] = {
      {"plain", clk(5, 3, 24), true},
      {"month 0 (13 after the clamp)", clk(5, 0, 24), false},
      {"day 0", clk(0, 3, 24), false},
      {"year 0 at midnight", clk(1, 1, 0, 0, 0, 0), false},
      {"year 0 not at midnight", clk(1, 1, 0, 0, 0, 1), true},
      {"next year", clk(1, 1, 27), false},
      {"this year", clk(1, 1, 26), true},
      {"31 April passes (day not checked)", clk(31, 4, 24), true},
  };
  for (const Case& c : cases) EXPECT_EQ(CHECKTIME(c.c, 2026), c.want) << c.name;
  // CHECK_DAY knows month lengths and leap years, which CHECKTIME does not look at: 29 February
  // passes for 2024 and fails for 2023.
  EXPECT_TRUE(CHECK_DAY(29, 2, 24));
  EXPECT_FALSE(CHECK_DAY(29, 2, 23));
  EXPECT_FALSE(CHECK_DAY(31, 4, 24));
  EXPECT_FALSE(CHECK_DAY(0, 4, 24));
  EXPECT_FALSE(CHECK_DAY(1, 13, 24));
  QString err;
  EXPECT_FALSE(CLOCKTODATETIME(makeEvent(0x10, 0, 0, 30, 2, 24).CLOCK, &err).isValid());
  EXPECT_EQ(err, QStringLiteral("неправильное время события от day=30, month=2, year=2024"));
  EXPECT_EQ(CLOCKTODATETIME(makeEvent(0x10, 0, 0, 29, 2, 24, 13, 14, 15, 16).CLOCK),
            QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 16)));
}

TEST(StampChecks, DateFilterModes) {
  // The last millisecond of the day shows that the filter compares dates only: mode 1 must still
  // match 10 May.
  const TEVENT_V7 e = makeEvent(0x10, 0, 0, 10, 5, 24, 23, 59, 59, 999);
  // Year 0 at midnight fails CHECKTIME. Such an event passes the filter in every mode tried, so
  // events without a usable stamp are not hidden.
  const TEVENT_V7 noStamp = makeEvent(0x10, 0, 0, 1, 1, 0, 0, 0, 0);
  const QDate same(2024, 5, 10), before(2024, 5, 9), after(2024, 5, 11);
  struct Case {
    // Mode 1 wants the event on the filter date, 2 accepts a filter date before the event, 3 one
    // after it. Modes 0 and 7 let the event through whatever the date here.
    int mode;
    QDate d;
    bool want;
  } cases[] = {{1, same, true},   {1, before, false}, {2, before, true}, {2, after, false},
               {3, after, true},  {3, before, false}, {0, after, true},  {7, before, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(COMPARE_DATE(e, c.d, c.mode, 2026), c.want) << c.mode << " " << c.d.toString().toStdString();
    EXPECT_TRUE(COMPARE_DATE(noStamp, c.d, c.mode, 2026));
  }
}

TEST(CombinedList, NewestFirstWithEqualStampsLaterArrivalFirst) {
  TCombinedEvents all;
  const TEVENT_V7 a = makeEvent(0x10, 1, 0, 1, 1, 24);
  const TEVENT_V7 b = makeEvent(0x10, 2, 0, 2, 1, 24);
  const TEVENT_V7 c = makeEvent(0x20, 3, 0, 1, 1, 24);  // same stamp as a
  const TEVENT_V7 bad = makeEvent(0x40, 4, 0, 1, 1, 0, 0, 0, 0);  // no plausible stamp
  const TEVENT_V7 old = makeEvent(0x80, 5, 0, 1, 1, 23);
  // Arrival order matters. After a, b and c the list is b, c, a. The search stops at the first
  // stored event that is not later, so old, from 2023, stops at bad and stays ahead of the 2024
  // events; arriving before bad, it would have gone last.
  for (const TEVENT_V7& e : {a, b, c, bad, old}) all.insertByTime(e, 2026);
  const std::vector<TEVENT_V7>& l = all.list();
  ASSERT_EQ(l.size(), 5u);
  // bad went first (it compares equal to all); old then went before bad,
  // whose stamp converts to 1 January 2000; c (same stamp as a) before a.
  EXPECT_EQ(l[0].EVENT, 5);
  EXPECT_EQ(l[1].EVENT, 4);
  EXPECT_EQ(l[2].EVENT, 2);
  EXPECT_EQ(l[3].EVENT, 3);
  EXPECT_EQ(l[4].EVENT, 1);
}

TEST(CombinedList, ChunkedOrderMatchesThePlainRule) {
  // The plain rule: insert before the first stored event not later than ev.
  std::vector<TEVENT_V7> plain;
  std::vector<int8_t> plainJournal;
  TCombinedEvents all;
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same sequence on every run.
    seed = seed * 1103515245 + 12345;
    // The shift leaves 24 bits, so r is never negative and the remainders below stay in range.
    const int r = int(seed >> 8);
    // Years run from 0 to 29, so stamps later than the 2026 passed to the comparison are mixed
    // with ordinary ones.
    const TEVENT_V7 e = makeEvent(0x10, uint8_t(i), 0, 1 + r % 28, 1 + (r / 28) % 12, (r / 400) % 30, r % 24,
                                  (r / 7) % 60, (r / 3) % 60, 0);
    // With no match the event goes to the end, which also covers the empty list.
    size_t pos = plain.size();
    for (size_t k = 0; k < plain.size(); ++k)
      if (COMPARE_DATE_TIME(e, plain[k], 2026) >= 0) {
        // Only the first match counts. Events without a plausible stamp compare equal to all, so
        // the list is not strictly sorted and a plain binary search could land elsewhere.
        pos = k;
        break;
      }
    plain.insert(plain.begin() + std::ptrdiff_t(pos), e);
    // The same position keeps the two vectors parallel: entry k is the journal of event k.
    plainJournal.insert(plainJournal.begin() + std::ptrdiff_t(pos), int8_t(i % 3));
    all.insertByTime(e, 2026, i % 3);
  }
  const std::vector<TEVENT_V7>& l = all.list();
  ASSERT_EQ(l.size(), plain.size());
  for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(sameEvent(l[i], plain[i])) << i;
  // Every event keeps its journal through the chunks' splits.
  EXPECT_EQ(all.journals(), plainJournal);
}

struct TextCase {
  const char* name;
  bool tx;
  uint8_t tip, code, data;
  const char* want;
};

// The class comes from the high bits of tip: 0x10 system, 0x20 command, 0x40 fault appeared, 0x80
// fault gone. In the receiver's fault 16, bit 0x01 adds a duration of 32 ms per data unit: 3 * 32
// = 96. Numbers outside the range are left out of the text, as with command 65 or input 33.
TEST(EventTexts, VersionSevenExamples) {
  const TextCase cases[] = {
      {"tx command", true, 0x20, 0, 5, "Начало передачи ПА ;05"},
      {"rx fault with data flag", false, 0x41, 16, 3, "появилась:  Неисправность: Нет КЧ; 96 мс"},
      {"rx fault without data flag", false, 0x40, 16, 3, "появилась:  Неисправность: Нет КЧ;"},
      {"rx fault gone", false, 0x81, 12, 7, "исчезла:    Неисправность: Реле № ; 7;"},
      {"rx new mode", false, 0x10, 1, 2, "Новый режим :  - Введён;"},
      {"rx unknown system", false, 0x10, 20, 0xAB, "Неизвестное событие: тип=$10, код=$14, данные=$AB"},
      {"tx unknown fault", true, 0x40, 30, 0, "Неизвестное событие; 30;"},
      {"tx software load", true, 0x10, 12, 71, "Загрузка ПО вер. ;7 . 1"},
      {"tx code 6", true, 0x10, 6, 0, ";"},
      {"tx save commands", true, 0x10, 7, 2, "Сохранение параметров команд;"},
      {"rx save commands", false, 0x10, 7, 2, "Сохранение параметров команд"},
      {"rx new password", false, 0x10, 7, 4, "Сохранение нового пароля;"},
      {"tx clock other", true, 0x10, 8, 3, ""},
      {"rx clock other", false, 0x10, 8, 3, "Неизвестное событие: тип=$10, код=$08, данные=$03"},
      {"tx command data 0", true, 0x20, 1, 0, "Конец  передачи  ПА ;"},
      {"tx command data 65", true, 0x20, 1, 65, "Конец  передачи  ПА ;"},
      {"tx fault data 33", true, 0x40, 11, 33, "появилась: Неисправность: вход № ;"},
      {"tx fault data 32", true, 0x80, 11, 32, "исчезла:  Неисправность: вход № ;32"},
      {"rx mode 3", false, 0x10, 1, 3, "Новый режим : ;3"},
      {"class order: system wins", true, 0x30, 0, 0, "Старт процессора;"},
      {"tx no class", true, 0x05, 0, 0, ""},
      {"rx no class", false, 0x05, 1, 2, "Неизвестное событие: тип=$05, код=$01, данные=$02"},
  };
  for (const TextCase& c : cases) {
    const TEVENT_V7 e = makeEvent(c.tip, c.code, c.data, 1, 1, 24);
    EXPECT_EQ(eventText(e, c.tx, !c.tx), QString::fromUtf8(c.want)) << c.name;
  }
  // With neither the transmitter nor the receiver flag set there is no table to choose, and the
  // text is empty.
  EXPECT_EQ(eventText(makeEvent(0x20, 0, 5, 1, 1, 24), false, false), QString());
}

// System code 12 and receiver command 8 lie just past the ends of the old tables, which have 12
// and 8 entries, and give an empty text.
TEST(EventTexts, OldExamples) {
  const TextCase cases[] = {
      {"tx relay", true, 0x10, 10, 0, "Включение реле аварии"},
      {"tx command", true, 0x20, 0, 5, "Начало передачи ПА 05"},
      {"tx fault", true, 0x40, 6, 0, "появилась: В блоке ТЧ сработал компаратор \"Low\""},
      {"tx fault gone", true, 0x80, 11, 4, "исчезла:  Неисправен конкретный вход 4"},
      {"tx code 12", true, 0x10, 12, 0, ""},
      {"rx code 2", false, 0x10, 2, 0, ""},
      {"tx code 2", true, 0x10, 2, 0, "Вывод аппарата из работы"},
      {"rx mode", false, 0x10, 1, 0, "Новый режим :  - \"Выведен\""},
      {"rx mode 4", false, 0x10, 1, 4, "Новый режим : 4"},
      {"rx command 8", false, 0x20, 8, 1, ""},
      {"rx guard lost", false, 0x41, 15, 2, "появилась:  Нет КЧ (предупреждение) 64 мс"},
      {"rx gone", false, 0x81, 3, 2, "исчезла:    Неисправен блок ГЕН 2"},
      {"rx save", false, 0x10, 7, 9, "Сохранение неизвестных данных"},
  };
  for (const TextCase& c : cases) {
    // The static type TEVENT picks the eventText overload for the old texts, so the same tip, code
    // and data can read differently from version seven.
    const TEVENT e = eventToOld(makeEvent(c.tip, c.code, c.data, 1, 1, 24));
    EXPECT_EQ(eventText(e, c.tx, !c.tx), QString::fromUtf8(c.want)) << c.name;
  }
}

TEST(EventTexts, TableSizes) {
  struct Case {
    TEventTextKind k;
    TEventGen g;
    size_t sys, pa, alarm;
  } cases[] = {{TEventTextKind::Tx, TEventGen::V7, 14, 10, 22},
               {TEventTextKind::Rx, TEventGen::V7, 14, 10, 26},
               {TEventTextKind::Tx, TEventGen::Old, 12, 10, 22},
               {TEventTextKind::Rx, TEventGen::Old, 12, 8, 26}};
  for (const Case& c : cases) {
    const TEventTextTables& t = eventTextTables(c.k, c.g);
    EXPECT_EQ(t.ARRSYS.size(), c.sys);
    EXPECT_EQ(t.ARRPA.size(), c.pa);
    EXPECT_EQ(t.ARRALARM.size(), c.alarm);
  }
  // The comparison is exact, so the double space and the trailing space are part of the expected
  // text.
  EXPECT_STREQ(eventTextTables(TEventTextKind::Rx, TEventGen::V7).ARRALARM[19], "Неисправность:  компаратор Low ");
  EXPECT_STREQ(eventTextTables(TEventTextKind::Rx, TEventGen::Old).ARRALARM[25], " Помеха - шум на линии");
}

}  // namespace

namespace {

TEST(StampChecks, MillisecondsMatchTheCalendar) {
  // The fast day count against Qt's calendar, every day of the century.
  const QDateTime base(QDate(2000, 1, 1), QTime(0, 0));
  for (QDate d(2000, 1, 1); d.year() < 2100; d = d.addDays(1)) {
    // The time of day adds 86398997 ms, the whole expected value for 1 January 2000, so a slip in
    // any time field shows as well as one in the day count.
    TCLOCK c = makeEvent(0x10, 0, 0, d.day(), d.month(), d.year() - 2000, 23, 59, 58, 997).CLOCK;
    const auto ms = clockMs(c);
    // This must stop the test, since reading *ms from an empty optional is undefined.
    ASSERT_TRUE(ms.has_value()) << d.toString().toStdString();
    ASSERT_EQ(*ms, base.msecsTo(QDateTime(d, QTime(23, 59, 58, 997)))) << d.toString().toStdString();
  }
  // 2025 is not a leap year and June has 30 days. An impossible date gives no value instead of
  // rolling into the next month.
  EXPECT_FALSE(clockMs(makeEvent(0x10, 0, 0, 29, 2, 25).CLOCK).has_value());
  EXPECT_FALSE(clockMs(makeEvent(0x10, 0, 0, 31, 6, 25).CLOCK).has_value());
}

}  // namespace
