// The journal displays (numbers, dates, filters, sort, search), the old
// ring, the journal files and the text exports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <ctime>
#include <cstring>
#include <limits>

#include "journal/event_model.h"
#include "journal/event_old.h"
#include "core/event_view.h"
#include "journal/journal_files.h"
#include "core/journal_store.h"
#include "journal_fixture.h"

namespace {

// Common starting filter: the given journal page, the transmitter's texts and a fixed current
// year, so that results do not depend on the day the tests run. Tests switch date filtering on in
// their own copy.
TEvFilter txFilter(int page) {
  TEvFilter f;
  f.page = page;
  f.btx = true;
  f.yearNow = 2026;
  return f;
}

TEST(EventDisplay, FilteredOutEventsLeaveGapsInTheNumbers) {
  std::vector<TEVENT_V7> l;
  // The days come out as 10, 1, 1, 10, 10 and the data bytes as 1 to 5, so records 1, 4 and 5
  // match the date asked for below.
  for (int i = 0; i < 5; ++i) l.push_back(makeEvent(0x20, 0, uint8_t(i + 1), i == 1 || i == 2 ? 1 : 10, 5, 24));
  TEvFilter f = txFilter(0);
  // Mode 1 keeps events whose day equals f.date; their time of 10:00 plays no part.
  f.sortMode = 1;
  f.goodDate = true;
  f.date = QDate(2024, 5, 10);
  TEvDisplay d;
  ASSERT_TRUE(REFRESHEVLIST(l, f, d));
  ASSERT_EQ(d.size(), 3);
  TEventListModel m;
  m.setDisplay(d);
  // A number is the place in the source list, counted from 1 and padded to four digits. It is
  // given before filtering, so the second row kept reads 0004, not 0002.
  EXPECT_EQ(m.cellText(0, 0), QStringLiteral("0001"));
  EXPECT_EQ(m.cellText(1, 0), QStringLiteral("0004"));
  EXPECT_EQ(m.cellText(2, 0), QStringLiteral("0005"));
  EXPECT_EQ(m.cellText(2, 2), QStringLiteral("Сраб"));
  // The description brings its own semicolon before the data byte, which puts that byte under the
  // heading Номер in the exported line.
  EXPECT_EQ(m.cellText(2, 3), QStringLiteral("Начало передачи ПА ;05"));
  const QStringList lines = d.lines();
  // One header line and the three rows kept.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"));
  EXPECT_EQ(lines[1], QStringLiteral("0001; 2024\\05\\10   10:00:00.000; Сраб; Начало передачи ПА ;01; "));
}

// Date and time are judged apart: an impossible date leaves its half empty while the time still
// shows, and the other way round. 29 February passes because 2024 is a leap year.
TEST(EventDisplay, DateAndTimeCells) {
  struct Case {
    const char* name;
    TEVENT_V7 e;
    const char* want;
  } cases[] = {
      {"plain", makeEvent(0x10, 0, 0, 5, 3, 26, 9, 7, 5, 42), "2026\\03\\05   09:07:05.042"},
      {"31 April: no date", makeEvent(0x10, 0, 0, 31, 4, 24, 9, 7, 5, 42), "   09:07:05.042"},
      {"hour 25: no time", makeEvent(0x10, 0, 0, 5, 3, 26, 25, 7, 5, 42), "2026\\03\\05   "},
      {"29 Feb 24", makeEvent(0x10, 0, 0, 29, 2, 24, 0, 0, 0, 0), "2024\\02\\29   00:00:00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(evDateTimeText(c.e.CLOCK), QString::fromUtf8(c.want)) << c.name;
}

TEST(EventDisplay, GoodDatesHideEventsWithoutStampAndUnknownKindHasNoText) {
  // The first record has year 0 and midnight, which goodDate treats as no stamp; without goodDate
  // both records are listed.
  std::vector<TEVENT_V7> l = {makeEvent(0x10, 0, 0, 1, 1, 0, 0, 0, 0), makeEvent(0x10, 0, 0, 2, 1, 24)};
  TEvFilter f = txFilter(1);
  TEvDisplay d;
  ASSERT_TRUE(REFRESHEVLIST(l, f, d));
  EXPECT_EQ(d.size(), 2);
  f.goodDate = true;
  ASSERT_TRUE(REFRESHEVLIST(l, f, d));
  ASSERT_EQ(d.size(), 1);
  // The row left keeps number 2, its place in the unfiltered list.
  EXPECT_EQ(d.number[0], 2);
  // With btx cleared the filter names no kind of unit, and the texts depend on the kind.
  f.btx = false;
  ASSERT_TRUE(REFRESHEVLIST(l, f, d));
  EXPECT_EQ(d.description(0), QString());
  TEvDisplay untouched = d;
  EXPECT_FALSE(REFRESHEVLIST({}, f, untouched));
  EXPECT_EQ(untouched.size(), 1);  // an empty list leaves the last lines
}

TEST(EventModel, ColumnClicksSortAscendingThenDescending) {
  std::vector<TEVENT_V7> l = {makeEvent(0x20, 0, 3, 3, 1, 24), makeEvent(0x40, 3, 0, 1, 1, 24),
                              makeEvent(0x10, 0, 0, 2, 1, 24)};
  TEvDisplay d;
  ASSERT_TRUE(REFRESHEVLIST(l, txFilter(2), d));
  TEventListModel m;
  m.setDisplay(d);
  // The records are of 3, 1 and 2 January, so ascending order is 2, 3, 1. The second click on the
  // same header turns it into 1, 3, 2.
  m.columnClick(1);
  EXPECT_EQ(m.cellText(0, 0), QStringLiteral("0002"));
  EXPECT_EQ(m.cellText(2, 0), QStringLiteral("0001"));
  m.columnClick(1);
  EXPECT_EQ(m.cellText(0, 0), QStringLiteral("0001"));
  m.columnClick(3);  // ordinal: "Н" < "С" < "п"
  // A click on another column starts ascending again. Capital Cyrillic letters have lower codes
  // than small ones, so "появилась" comes last; a dictionary order would put it between the other
  // two.
  EXPECT_EQ(m.cellText(0, 3), QStringLiteral("Начало передачи ПА ;03"));
  EXPECT_EQ(m.cellText(2, 3), QStringLiteral("появилась: Неисправность: блок ГЕН;"));
  m.columnClick(2);
  m.columnClick(2);  // one type per display: order kept
  EXPECT_EQ(m.cellText(0, 3), QStringLiteral("Начало передачи ПА ;03"));
  // No row moved, so the sort state itself is read: the direction flag is false after the second,
  // descending click, and COLNUM holds the column clicked last.
  EXPECT_FALSE(m.SORT_INDEX[2]);
  EXPECT_EQ(m.COLNUM, 2);
}

TEST(EventModel, TheCombinedJournalShowsEachEventsOwnJournal) {
  TJournalStore j;
  j.yearNow = 2026;
  // Trip event on the 3rd, operational on the 1st, technological on the 2nd.
  const int days[MAX_PAGE_EV] = {3, 1, 2};
  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    // All records share one TIP and code, so a row's type text can come only from the journal
    // number given on insertion, not from the record.
    const TEVENT_V7 e = makeEvent(0x20, 0, uint8_t(p + 1), days[p], 1, 24);
    j.EVENTS[p].push_back(e);
    j.EVENTS_ALL.insertByTime(e, j.yearNow, p);
  }
  // Day 4 makes this the newest event, row 0. Having no journal number, it is typed Итог.
  j.EVENTS_ALL.insertByTime(makeEvent(0x20, 0, 9, 4, 1, 24), j.yearNow);  // journal not told
  TEvDisplay d;
  // journals() gives the journal number of each list entry in the same order, so both must be
  // asked for with the same page and flag.
  ASSERT_TRUE(REFRESHEVLIST(j.list(EV_PAGE_ALL, false), txFilter(EV_PAGE_ALL), d, j.journals(EV_PAGE_ALL, false)));
  TEventListModel m;
  m.setDisplay(d);
  ASSERT_EQ(m.rowCount(), 4);
  // Newest first, each row typed by its journal.
  const char* const types[] = {"Итог", "Сраб", "Техн", "Опер"};
  // Days 4, 3, 2, 1 belong to no journal, journal 0, journal 2 and journal 1.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(m.cellText(r, 2), QString::fromUtf8(types[r])) << r;
  const QStringList lines = d.lines();
  ASSERT_EQ(lines.size(), 5);
  // The closing 01 here and 02 below are the data bytes p + 1, which tie the lines to journals 0
  // and 1.
  EXPECT_EQ(lines[2], QStringLiteral("0002; 2024\\01\\03   10:00:00.000; Сраб; Начало передачи ПА ;01; "));
  EXPECT_EQ(lines[4], QStringLiteral("0004; 2024\\01\\01   10:00:00.000; Опер; Начало передачи ПА ;02; "));
  // The type column sorts by those texts, ordinal: И < О < С < Т.
  m.columnClick(2);
  const char* const sorted[] = {"Итог", "Опер", "Сраб", "Техн"};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(m.cellText(r, 2), QString::fromUtf8(sorted[r])) << r;
  m.columnClick(2);
  EXPECT_EQ(m.cellText(0, 2), QStringLiteral("Техн"));
  // A single journal shows its own type, whatever it is given.
  ASSERT_TRUE(REFRESHEVLIST(j.list(1, false), txFilter(1), d, j.journals(1, false)));
  EXPECT_EQ(d.typeText(0), QStringLiteral("Опер"));
}

TEST(EventModel, NumberSortIsOrdinalOnTheText) {
  // Ten thousand is the smallest count whose last number outgrows the four-digit padding. Up to
  // 9999, text order and numeric order agree.
  std::vector<TEVENT_V7> l(10000, makeEvent(0x10, 0, 0, 1, 1, 24));
  TEvDisplay d;
  ASSERT_TRUE(REFRESHEVLIST(l, txFilter(0), d));
  TEventListModel m;
  m.setDisplay(d);
  m.columnClick(0);
  m.columnClick(0);  // descending: "9999" before "10000"
  EXPECT_EQ(m.cellText(0, 0), QStringLiteral("9999"));
  EXPECT_EQ(m.cellText(9999, 0), QStringLiteral("0001"));
  // Stays -1 if the row is not found; the assertion after the loop then ends the test before at -
  // 1 is used as a row.
  int at = -1;
  for (int r = 0; r < m.rowCount(); ++r)
    if (m.cellText(r, 0) == QStringLiteral("10000")) at = r;
  ASSERT_GT(at, 0);
  // As text, "1000" is a prefix of "10000" and both come before "1001". Descending, the 8999
  // numbers from 9999 to 1001 stand above 10000, and 1000 follows it.
  EXPECT_EQ(m.cellText(at - 1, 0), QStringLiteral("1001"));
  EXPECT_EQ(m.cellText(at + 1, 0), QStringLiteral("1000"));
}

TEST(EventModel, SearchIgnoresLetterCase) {
  std::vector<TEVENT_V7> l = {makeEvent(0x20, 0, 3, 3, 1, 24), makeEvent(0x40, 3, 0, 1, 1, 24),
                              makeEvent(0x80, 3, 0, 2, 1, 24)};
  TEvDisplay d;
  ASSERT_TRUE(REFRESHEVLIST(l, txFilter(0), d));
  TEventListModel m;
  m.setDisplay(d);
  // The query's case differs from the cell text in both words. The result holds row indexes from
  // 0, not event numbers.
  EXPECT_EQ(m.FINDANDSELECTITEMS(QStringLiteral("БЛОК ген"), 3), (std::vector<int>{1, 2}));
  // "003" is found inside "0003": a match need not start the cell.
  EXPECT_EQ(m.FINDANDSELECTITEMS(QStringLiteral("003"), 0), (std::vector<int>{2}));
  EXPECT_TRUE(m.FINDANDSELECTITEMS(QStringLiteral("нет такого"), 3).empty());
}

// ---------------------------------------------------------------- old ring

TEST(OldRing, ShownFromTheTail) {
  TJournalStore j;
  // Each slot carries its own index as milliseconds, so the time shown tells which slot a row came
  // from.
  for (int s = 0; s < MAX_EVENT; ++s) j.EVENTSY[s] = eventToOld(makeEvent(0x10, 0, 0, 1 + s % 28, 1, 24, 1, 0, 0, s));
  // Reading starts at slot 5, wraps after 127 and stops one slot short of a full round: slots 5 to
  // 127 give 123 rows, slots 0 to 3 give 4, together 127.
  const TOldDisplay d = REFRESHEVENTS(j, 5, true, false);
  ASSERT_EQ(d.rowsShown, 127);
  EXPECT_EQ(d.rows[0].cells[2], QStringLiteral("01 : 00 : 00.005"));
  EXPECT_EQ(d.rows[122].cells[2], QStringLiteral("01 : 00 : 00.127"));
  EXPECT_EQ(d.rows[123].cells[2], QStringLiteral("01 : 00 : 00.000"));
  EXPECT_EQ(d.rows[126].cells[2], QStringLiteral("01 : 00 : 00.003"));  // slot 4 not shown
  EXPECT_EQ(d.rows[0].cells[0], QStringLiteral("  1"));
  // Slot 5 was given day 1 + 5 % 28 = 6.
  EXPECT_EQ(d.rows[0].cells[1], QStringLiteral("06 \\ 01 \\ 24"));
  // The header stands at index 0 and the 127 rows follow, so list index and row number agree.
  EXPECT_EQ(j.EVENTSSTRLST.size(), 128);
  EXPECT_EQ(j.EVENTSSTRLST[1], QStringLiteral("  1; 06 \\ 01 \\ 24; 01 : 00 : 00.005; Старт процессора; "));
}

TEST(OldRing, EmptyUnknownAndTextlessSlots) {
  TJournalStore j;
  TOldDisplay d = REFRESHEVENTS(j, 0, true, false);
  EXPECT_EQ(d.rowsShown, 0);
  // The grid keeps two rows even when there is no event to show.
  EXPECT_EQ(d.gridRows(), 2);
  EXPECT_EQ(j.EVENTSSTRLST, QStringList{QStringLiteral("Номер; Дата; Время; Событие;")});

  j.EVENTSY[0] = eventToOld(makeEvent(0x05, 0x1A, 0xB2, 1, 1, 24));
  j.EVENTSY[1] = eventToOld(makeEvent(0x10, 2, 0, 1, 1, 24));  // receiver: no text
  // The cast to void* tells the compiler that overwriting the raw bytes of a class object is
  // intended.
  std::memset(static_cast<void*>(&j.EVENTSY[2]), 0xFF, sizeof(TEVENT));  // erased slot: code 0xFF has no text
  // Read as a receiver, only slot 0 gets a row: an unknown type is shown with its raw bytes in
  // hex, while a known type whose code has no text is passed over.
  d = REFRESHEVENTS(j, 0, false, true);
  ASSERT_EQ(d.rowsShown, 1);
  EXPECT_EQ(d.rows[0].cells[3], QStringLiteral("Неизвестное событие: тип = 0x05, код = 0x1A, данные = 0xB2"));
  // The unknown event stands in the grid but adds no line to the text list, which holds the header
  // alone.
  EXPECT_EQ(j.EVENTSSTRLST.size(), 1);
  d = REFRESHEVENTS(j, 0, true, false);  // a transmitter has the text of code 2
  EXPECT_EQ(d.rowsShown, 2);
  EXPECT_EQ(d.rows[1].cells[3], QStringLiteral("Вывод аппарата из работы"));
  // Milliseconds are padded to three digits but not cut, so an out-of-range 1000 shows all four
  // and the row is kept.
  j.EVENTSY[0].CLOCK.MSEC.set(1000);
  d = REFRESHEVENTS(j, 0, true, false);
  EXPECT_TRUE(d.rows[0].cells[2].endsWith(QStringLiteral(".1000")));
}

TEST(OldRing, PagesOfFirmware54AndAbove) {
  TJournalStore j;
  QByteArray page(128, '\0');
  // Each byte equals its offset in the page, so any shift in the copy would show.
  for (int i = 0; i < 128; ++i) page[i] = char(i);
  TOldPageStep s = storeOldPage(j, 54, 256, page);
  EXPECT_TRUE(s.again);
  EXPECT_EQ(s.nextAddress, 384);
  EXPECT_EQ(std::memcmp(j.MEMORY_EVENTS + 256, page.constData(), 128), 0);
  // The slots follow the image: slot 17 starts at byte 17 * 16 = 272, which is byte 16 of the page
  // stored at 256.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&j.EVENTSY[17])[0], 16);
  // 1920 + 128 = 2048 is the end of the image, so this page completes the ring and the next
  // address returns to 0.
  s = storeOldPage(j, 54, 1920, page);
  EXPECT_TRUE(s.complete);
  EXPECT_FALSE(s.again);
  EXPECT_EQ(s.nextAddress, 0);
}

TEST(OldRing, Firmware53UnpacksAroundFillerRuns) {
  TJournalStore j;
  // A known pattern in the whole image makes the bytes that unpacking leaves alone visible.
  std::memset(j.MEMORY_EVENTS, 0xAA, sizeof j.MEMORY_EVENTS);
  const TEVENT_V7 a = makeEvent(0x10, 1, 2, 3, 4, 24), b = makeEvent(0x20, 5, 6, 7, 8, 24);
  // Records arrive as 12 bytes, here parted by four 0xFF bytes: a at page offset 0, filler at 12,
  // b at 16. The filler moves the write position on without being stored, so b lands at 128 + 16 =
  // 144.
  QByteArray page = packEvents({a}) + QByteArray(4, char(0xFF)) + packEvents({b});
  page += QByteArray(128 - page.size(), char(0xFF));
  storeOldPage(j, 53, 128, page);
  EXPECT_EQ(std::memcmp(j.MEMORY_EVENTS + 128, &a, 12), 0);
  EXPECT_EQ(uint8_t(j.MEMORY_EVENTS[128 + 12]), 0xAA);  // bytes 12..15 as they were
  EXPECT_EQ(std::memcmp(j.MEMORY_EVENTS + 144, &b, 12), 0);
  // Image offset 144 is slot 144 / 16 = 9.
  EXPECT_EQ(j.EVENTSY[9].EVENT, 5);

  // No 0xFF runs at the end of the image: nothing is written past it.
  TJournalStore k;
  QByteArray noRuns(128, char(0x11));
  // Address 1920 leaves exactly 128 bytes, so the page fills the image up to its last byte, 2047.
  const TOldPageStep s = storeOldPage(k, 53, 1920, noRuns);
  EXPECT_TRUE(s.complete);
  EXPECT_EQ(uint8_t(k.MEMORY_EVENTS[2047]), 0x11);
}

// ---------------------------------------------------------------- files

class JournalFiles : public ::testing::Test {
 protected:
  // Made anew for each test and deleted with it, so tests may reuse file names such as cut.br.
  QTemporaryDir dir;
  QString path(const char* n) { return dir.filePath(QLatin1String(n)); }
  // A file that does not open reads as empty, so the size checks in the tests catch it.
  static QByteArray read(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A failed assertion leaves only this helper, not the calling test. The file closes on return,
  // so its bytes can be read straight afterwards.
  static void write(const QString& p, const QByteArray& b) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
  }
  // Reads a signed little-endian word without a bounds check; assert the size of b first.
  static int32_t i32(const QByteArray& b, int at) {
    return int32_t(zl::getLE32(reinterpret_cast<const uint8_t*>(b.constData()) + at));
  }
};

TEST_F(JournalFiles, VersionSevenFileLayoutAndReload) {
  TJournalStore j;
  const TEVENT_V7 e0 = makeEvent(0x20, 0, 1, 1, 1, 24), e1 = makeEvent(0x20, 1, 1, 2, 1, 24);
  // Two, none and five events: the empty journal in the middle shows that a page without events
  // still gets its header.
  j.EVENTS[0] = {e0, e1};
  for (int i = 0; i < 5; ++i) j.EVENTS[2].push_back(makeEvent(0x40, uint8_t(i), 0, 3 + i, 1, 24));
  for (int p = 0; p < MAX_PAGE_EV; ++p)
    for (const auto& e : j.EVENTS[p]) j.EVENTS_ALL.insertByTime(e, 2026, p);
  const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 9));
  ASSERT_TRUE(WRITEEVENTSTOFILE_V7(j, path("events_v7_tx.br"), 71, now));
  const QByteArray b = read(path("events_v7_tx.br"));
  // A size word of 4 bytes, three page headers of 8 (page number and count), seven events of 12, a
  // version of 4 and a date-time of 8: 4 + 24 + 84 + 12 = 124.
  ASSERT_EQ(b.size(), 124);
  // The size word is not the file length: it reads 216 for 124 bytes.
  EXPECT_EQ(i32(b, 0), 216);
  EXPECT_EQ(i32(b, 4), 0);
  EXPECT_EQ(i32(b, 8), 2);
  EXPECT_EQ(std::memcmp(b.constData() + 12, &e0, 12), 0);
  EXPECT_EQ(i32(b, 36), 1);
  EXPECT_EQ(i32(b, 40), 0);
  EXPECT_EQ(i32(b, 44), 2);
  EXPECT_EQ(i32(b, 48), 5);
  EXPECT_EQ(i32(b, 112), 71);
  double days;
  std::memcpy(&days, b.constData() + 116, 8);
  // Days count from 30 December 1899, which makes the date 46086; 14:07:09 is 50829 of 86400
  // seconds, or 0.588298611. The tolerance is under a tenth of a second.
  EXPECT_NEAR(days, 46086.588298611, 1e-6);

  TJournalStore r;
  int32_t ver = 0;
  QDateTime dt;
  ASSERT_EQ(READEVENTSFROMFILE_V7(r, path("events_v7_tx.br"), ver, dt), TJournalLoad::Ok);
  EXPECT_EQ(ver, 71);
  EXPECT_EQ(dt, now);
  ASSERT_EQ(r.EVENTSREAD[0].size(), 2u);
  EXPECT_EQ(r.EVENTSREAD[1].size(), 0u);
  ASSERT_EQ(r.EVENTSREAD[2].size(), 5u);
  // The combined list loaded is the one the unit's read gave: newest first,
  // each event with its own journal.
  r.yearNow = 2026;
  // The second read replaces the lists of the first: the combined list has 7 events, not 14.
  ASSERT_EQ(READEVENTSFROMFILE_V7(r, path("events_v7_tx.br"), ver, dt), TJournalLoad::Ok);
  ASSERT_EQ(r.EVENTSREAD_ALL.size(), 7);
  // Journal 2 was given days 3 to 7, so its last event is the newest of all.
  EXPECT_TRUE(sameEvent(r.EVENTSREAD_ALL.at(0), j.EVENTS[2][4]));
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(sameEvent(r.EVENTSREAD_ALL.at(i), j.EVENTS_ALL.at(i))) << i;
    EXPECT_EQ(r.EVENTSREAD_ALL.journalAt(i), j.EVENTS_ALL.journalAt(i)) << i;
  }
  EXPECT_EQ(r.EVENTSREAD_ALL.journalAt(6), 0);
  EXPECT_EQ(r.EVENTSREAD_ALL.journalAt(0), 2);
  EXPECT_EQ(eventsV7BaseName(false, false), QStringLiteral("events_v7"));
}

TEST_F(JournalFiles, VersionSevenFileRefusals) {
  TJournalStore j;
  j.EVENTS[0] = {makeEvent(0x20, 0, 1, 1, 1, 24)};
  j.EVENTS[1] = {makeEvent(0x20, 0, 1, 2, 1, 24)};
  // One event in each of the first two journals puts the second page number at offset 4 + 8 + 12 =
  // 24.
  QByteArray good = eventsV7FileBytes(j, 70, QDateTime::currentDateTime());
  int32_t ver = 0;
  QDateTime dt;

  TJournalStore r;
  EXPECT_EQ(READEVENTSFROMFILE_V7(r, path("missing.br"), ver, dt), TJournalLoad::Missing);

  QByteArray pageTwo = good;
  zl::putLE32(reinterpret_cast<uint8_t*>(pageTwo.data()) + 24, 2);  // second page number reads 2
  write(path("p2.br"), pageTwo);
  EXPECT_EQ(READEVENTSFROMFILE_V7(r, path("p2.br"), ver, dt), TJournalLoad::Refused);
  // Pages are taken one by one, so page 0, read before the bad number was met, stays loaded
  // although the file is refused.
  EXPECT_EQ(r.EVENTSREAD[0].size(), 1u);
  EXPECT_EQ(r.EVENTSREAD_ALL.size(), 1);

  QByteArray cut = good;
  zl::putLE32(reinterpret_cast<uint8_t*>(cut.data()) + 8, 1000);  // declares 1000 events
  write(path("cut.br"), cut);
  TJournalStore c;
  // 1000 events would need 12000 bytes. The count is held against the file before any event is
  // taken, so this store stays empty.
  EXPECT_EQ(READEVENTSFROMFILE_V7(c, path("cut.br"), ver, dt), TJournalLoad::Refused);
  EXPECT_EQ(c.EVENTSREAD[0].size(), 0u);
  EXPECT_EQ(c.EVENTSREAD_ALL.size(), 0);

  // The cut falls in the closing date-time, after all the events.
  write(path("short.br"), good.left(good.size() - 3));
  EXPECT_EQ(READEVENTSFROMFILE_V7(c, path("short.br"), ver, dt), TJournalLoad::Refused);
  // Three bytes cannot hold even the size word.
  write(path("tiny.br"), QByteArray(3, '\0'));
  EXPECT_EQ(READEVENTSFROMFILE_V7(c, path("tiny.br"), ver, dt), TJournalLoad::Refused);
  QByteArray small = good;
  zl::putLE32(reinterpret_cast<uint8_t*>(small.data()), uint32_t(good.size() - 1));  // size word below the length
  write(path("small.br"), small);
  EXPECT_EQ(READEVENTSFROMFILE_V7(c, path("small.br"), ver, dt), TJournalLoad::Refused);
}

// A file whose date-time cannot be read loads with an invalid date-time;
// written again from what was loaded, it must read back the same way (the
// day count of an invalid date-time was an overflowing subtraction).
TEST_F(JournalFiles, UnreadableDateTimeIsWrittenBackAsNone) {
  // An invalid date-time is stored as NaN, and NaN reads back as invalid, so the state survives a
  // round trip.
  EXPECT_TRUE(std::isnan(dateTimeToDays(QDateTime())));
  EXPECT_FALSE(daysToDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
  // One day after the zero day, 30 December 1899, plus half a day for noon.
  EXPECT_EQ(dateTimeToDays(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);

  TJournalStore j;
  j.EVENTS[1] = {makeEvent(0x20, 0, 1, 2, 1, 24)};
  QByteArray b = eventsV7FileBytes(j, 70, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  const double farAway = 1e300;
  // The last 8 bytes hold the day count; 1e300 is a finite number far beyond any date.
  std::memcpy(b.data() + b.size() - 8, &farAway, 8);
  write(path("far.br"), b);
  TJournalStore r;
  int32_t ver = 0;
  QDateTime dt;
  ASSERT_EQ(READEVENTSFROMFILE_V7(r, path("far.br"), ver, dt), TJournalLoad::Ok);
  EXPECT_FALSE(dt.isValid());

  // Loading fills EVENTSREAD while saving takes EVENTS, so the lists are carried over by hand.
  for (int p = 0; p < MAX_PAGE_EV; ++p) r.EVENTS[p] = r.EVENTSREAD[p];
  const QByteArray again = eventsV7FileBytes(r, ver, dt);
  double days = 0;
  std::memcpy(&days, again.constData() + again.size() - 8, 8);
  EXPECT_TRUE(std::isnan(days));
  write(path("again.br"), again);
  TJournalStore k;
  // Starts valid, so the check below proves that loading cleared it.
  QDateTime dt2(QDate(2000, 1, 1), QTime(0, 0));
  ASSERT_EQ(READEVENTSFROMFILE_V7(k, path("again.br"), ver, dt2), TJournalLoad::Ok);
  EXPECT_FALSE(dt2.isValid());
  ASSERT_EQ(k.EVENTSREAD[1].size(), 1u);

  // The old file alike.
  const QByteArray old = eventsOldFileBytes(j, 58, 3, true, false, QDateTime());
  std::memcpy(&days, old.constData() + old.size() - 8, 8);
  EXPECT_TRUE(std::isnan(days));
}

// The date-time of a file is the clock reading of its saving: loaded on a
// day on which the clocks go forward or back, it shows the same reading, and
// saved again it stays. (Counted from midnight it moved by an hour on such a
// day, and again with every load and save.)
TEST_F(JournalFiles, DateTimeKeepsItsReadingOnDaylightSavingDays) {
  const QByteArray oldTz = qgetenv("TZ");
  // qgetenv returns an empty array both for an unset and for an empty variable; this flag tells
  // them apart for the restore at the end.
  const bool hadTz = qEnvironmentVariableIsSet("TZ");
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");  // a zone with daylight saving, no zone files needed
  // Makes the C library take up the changed TZ.
  tzset();
  TJournalStore j;
  j.EVENTS[0] = {makeEvent(0x20, 0, 1, 2, 1, 24)};
  // The first is a day of 23 hours, the others of one with 25. By 10:00 on the first only 9 hours
  // have passed since midnight, and late on the second almost 25, so elapsed time would differ
  // from the clock reading.
  for (const QDateTime& saved : {QDateTime(QDate(2026, 3, 29), QTime(10, 0, 5, 250)),
                                 QDateTime(QDate(2026, 10, 25), QTime(23, 59, 59, 999)),
                                 QDateTime(QDate(2026, 10, 25), QTime(0, 0))}) {
    write(path("dst.br"), eventsV7FileBytes(j, 70, saved));
    TJournalStore r;
    int32_t ver = 0;
    QDateTime dt;
    ASSERT_EQ(READEVENTSFROMFILE_V7(r, path("dst.br"), ver, dt), TJournalLoad::Ok);
    EXPECT_EQ(dt.date(), saved.date());
    EXPECT_EQ(dt.time(), saved.time());
    EXPECT_EQ(dateTimeToDays(dt), dateTimeToDays(saved));

    // The loaded date-time, not the saved one, goes on into the old format, so an error of the
    // first pass would carry over.
    write(path("dst_old.br"), eventsOldFileBytes(r, 58, 0, true, false, dt));
    uint8_t tail = 0;
    bool btx = false, brx = false;
    QDateTime dt2;
    ASSERT_EQ(READEVENTSFROMFILE(r, path("dst_old.br"), ver, dt2, tail, btx, brx), TJournalLoad::Ok);
    EXPECT_EQ(dt2.date(), saved.date());
    EXPECT_EQ(dt2.time(), saved.time());
  }
  if (hadTz)
    qputenv("TZ", oldTz);
  else
    qunsetenv("TZ");
  // Without this the C library would keep the test zone for the tests that follow.
  tzset();
}

TEST_F(JournalFiles, OldFileLayoutAndReload) {
  TJournalStore j;
  for (int s = 0; s < MAX_EVENT; ++s) j.EVENTSY[s] = eventToOld(makeEvent(0x10, 0, 0, 1, 1, 24, 1, 0, 0, s));
  ASSERT_TRUE(WRITEEVENTSTOFILE(j, path("events_rx.br"), 58, 17, false, true));
  const QByteArray b = read(path("events_rx.br"));
  // Size word, tail and kind of 4 bytes each, the ring of 128 * 16 = 2048, then a version of 4 at
  // 2060 and a date-time of 8.
  ASSERT_EQ(b.size(), 2072);
  EXPECT_EQ(i32(b, 0), 2096);
  EXPECT_EQ(i32(b, 4), 17);
  EXPECT_EQ(i32(b, 8), 1);
  EXPECT_EQ(i32(b, 2060), 58);

  TJournalStore r;
  int32_t ver = 0;
  QDateTime dt;
  uint8_t tail = 0;
  // Both flags start opposite to the expected result, so the checks show that loading sets them.
  bool btx = true, brx = false;
  ASSERT_EQ(READEVENTSFROMFILE(r, path("events_rx.br"), ver, dt, tail, btx, brx), TJournalLoad::Ok);
  EXPECT_EQ(tail, 17);
  EXPECT_FALSE(btx);
  EXPECT_TRUE(brx);
  EXPECT_EQ(ver, 58);
  EXPECT_EQ(std::memcmp(r.EVENTSY, j.EVENTSY, sizeof r.EVENTSY), 0);

  // Unknown kind: refused after the tail was taken and the kind flags cleared.
  ASSERT_TRUE(WRITEEVENTSTOFILE(j, path("events.br"), 58, 9, false, false));
  // Set beforehand so that the clearing can be seen.
  btx = true;
  EXPECT_EQ(READEVENTSFROMFILE(r, path("events.br"), ver, dt, tail, btx, brx), TJournalLoad::Refused);
  EXPECT_EQ(tail, 9);
  EXPECT_FALSE(btx || brx);
  EXPECT_EQ(eventsOldBaseName(false, false), QStringLiteral("events"));

  // Cut short: refused, ring untouched.
  write(path("cut.br"), b.left(1000));
  // The slots of a new store are zero, so a partly copied ring would show TIP 0x10 in slot 5.
  TJournalStore c;
  EXPECT_EQ(READEVENTSFROMFILE(c, path("cut.br"), ver, dt, tail, btx, brx), TJournalLoad::Refused);
  EXPECT_EQ(c.EVENTSY[5].TIP, 0);
  QByteArray badTail = b;
  // The word at offset 4 is the tail; 128 is the first value past the last slot, 127.
  zl::putLE32(reinterpret_cast<uint8_t*>(badTail.data()) + 4, 128);
  write(path("tail.br"), badTail);
  EXPECT_EQ(READEVENTSFROMFILE(c, path("tail.br"), ver, dt, tail, btx, brx), TJournalLoad::Refused);
  EXPECT_EQ(READEVENTSFROMFILE(c, path("none.br"), ver, dt, tail, btx, brx), TJournalLoad::Missing);
}

TEST_F(JournalFiles, TextExports) {
  TJournalStore j;
  std::vector<TEVENT_V7> l = {makeEvent(0x20, 0, 5, 1, 2, 24, 3, 4, 5, 6)};
  // The export prints these prepared displays, not the raw EVENTS lists, so refreshing must come
  // before it.
  ASSERT_TRUE(REFRESHEVLIST(l, txFilter(0), j.EVSTRLST[0]));
  TEvDisplay headerOnly;
  TEvFilter f = txFilter(1);
  f.goodDate = true;
  // The only record has no stamp and goodDate drops it. That leaves a display with a header and no
  // rows, unlike journal 2, which is not refreshed and has no header either.
  ASSERT_TRUE(REFRESHEVLIST({makeEvent(0x10, 0, 0, 1, 1, 0, 0, 0, 0)}, f, j.EVSTRLST[1]));
  const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 9));
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  const QStringList v7 = textEventsV7Lines(j, 71, journalExportCaption(), now);
  // Version 71 is printed as 7.1. Day and month names come from the Russian locale, so they follow
  // the wording of the Qt in use.
  const QStringList want = {
      QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026;"),
      QStringLiteral("---------------------------------;"),
      QStringLiteral("    Версия ПО блока ПРЦ - 7.1;"),
      QString(),
      QStringLiteral("    Дата сохранения  - ") + ru.dayName(4) + QStringLiteral(" 05 ") + ru.monthName(3) +
          QStringLiteral(" 2026 года;"),
      QStringLiteral("    Время сохранения - 14:07:09 сек.;"),
      QString(),
      QStringLiteral("----- Журнал срабатываний из 1 событий -----;"),
      QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"),
      QStringLiteral("0001; 2024\\02\\01   03:04:05.006; Сраб; Начало передачи ПА ;05; "),
      QString(),
      QStringLiteral("----- Оперативный журнал из 0 событий -----;"),
      QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"),
      QString(),
      QStringLiteral("----- Технологический журнал из 0 событий -----;"),
      QStringLiteral("-------------------------------"),
  };
  EXPECT_EQ(v7, want);

  // A header alone counts as 0 events: the count leaves out the first line.
  j.EVENTSSTRLST = {QStringLiteral("Номер; Дата; Время; Событие;")};
  const QStringList old = textEventsOldLines(j, 54, journalExportCaption(), true, false, now);
  EXPECT_EQ(old[2], QStringLiteral("    Версия ПО блока ПРЦ Tx - 5.4;"));
  EXPECT_EQ(old[7], QStringLiteral("----- журнал ЛУНД-М из 0 событий -----;"));
  EXPECT_EQ(old[8], QStringLiteral("Номер; Дата; Время; Событие;"));
  EXPECT_EQ(old.last(), QStringLiteral("-------------------------------"));

  // The folder sub does not exist yet; the export creates it.
  ASSERT_TRUE(WRITETEXTEVENTS_V7(dir.filePath(QStringLiteral("sub/")), QStringLiteral("e.csv"), j, 71,
                                 journalExportCaption(), now));
  const QByteArray text = read(dir.filePath(QStringLiteral("sub/e.csv")));
  EXPECT_TRUE(text.startsWith("ZarnikLinux   версия 1.31 от 21.01.2026;\n---"));
  EXPECT_TRUE(text.endsWith("\n-------------------------------\n"));
  // e.csv is a file by now, so no folder can be made beneath it and the export reports failure.
  EXPECT_FALSE(WRITETEXTEVENTS_V7(dir.filePath(QStringLiteral("sub/e.csv/x")), QStringLiteral("e.csv"), j, 71,
                                  journalExportCaption(), now));
}

}  // namespace
