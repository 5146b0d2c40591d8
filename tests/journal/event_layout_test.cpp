// The event records and the measurement sample with its time stamp, field
// by field against the offsets and sizes the unit's documentation gives
// them. Each field is also found through the program's decoders: a record
// written out byte by byte is unpacked from the journal stream or copied
// from an old-journal page, and a sample with a marker at a field's
// documented place (and its check byte) is taken from a FRAM page.
#include <gtest/gtest.h>

#include <vector>

#include "core/event_core.h"
#include "journal/event_old.h"
#include "core/journal_store.h"
#include "journal/pix_list.h"
#include "core/pix_records.h"
#include "support/layout_rows.h"

namespace zltest {
// The time stamp of a sample field by field in the unit's order:
// milliseconds (low byte first), minute, hour, day, month, year - 2000.
inline QByteArray fieldBytes(const TCP56& t) {
  QByteArray b = fieldBytes(t.MSEC);
  b.append(char(t.MIN)).append(char(t.HOUR)).append(char(t.DAY)).append(char(t.MONTH)).append(char(t.YEAR));
  return b;
}
}  // namespace zltest

namespace {

// clang-format off
const zltest::FieldRow<TEVENT_V7> kEventV7[] = {
    ZL_FIELD(TEVENT_V7, TIP, 0, 1),   ZL_FIELD(TEVENT_V7, EVENT, 1, 1), ZL_FIELD(TEVENT_V7, DATA, 2, 1),
    ZL_FIELD(TEVENT_V7, CLOCK, 3, 8), ZL_FIELD(TEVENT_V7, KS, 11, 1),
};

const zltest::FieldRow<TEVENT> kEventOld[] = {
    ZL_FIELD(TEVENT, TIP, 0, 1),   ZL_FIELD(TEVENT, EVENT, 1, 1), ZL_FIELD(TEVENT, DATA, 2, 1),
    ZL_FIELD(TEVENT, CLOCK, 3, 8), ZL_FIELD(TEVENT, KS, 11, 1),   ZL_FIELD(TEVENT, RESERV, 12, 4),
};

const zltest::FieldRow<TCP56> kCp56[] = {
    ZL_FIELD(TCP56, MSEC, 0, 2), ZL_FIELD(TCP56, MIN, 2, 1),   ZL_FIELD(TCP56, HOUR, 3, 1),
    ZL_FIELD(TCP56, DAY, 4, 1),  ZL_FIELD(TCP56, MONTH, 5, 1), ZL_FIELD(TCP56, YEAR, 6, 1),
};

const zltest::FieldRow<TPIX> kPix[] = {
    ZL_FIELD(TPIX, NUM, 0, 2),    ZL_FIELD(TPIX, CP56, 2, 7),  ZL_FIELD(TPIX, U_LF, 9, 2),
    ZL_FIELD(TPIX, I_LF, 11, 2),  ZL_FIELD(TPIX, U_PRM, 13, 2), ZL_FIELD(TPIX, CRC_VALID, 15, 1),
};
// clang-format on

// An event as the unit sends it: type 0x41, code 16, data 3, 27.11.25
// 22:45:58.999, check sum 0xFA (the sum of the eleven bytes before it).
const QByteArray kEventBytes = QByteArray::fromHex("41 10 03 1b 0b 19 16 2d 3a e7 03 fa");

template <class T, size_t N>
void expectFieldsFrom(const zltest::FieldRow<T> (&rows)[N], const T& decoded, const QByteArray& raw, const char* record) {
  for (const zltest::FieldRow<T>& r : rows)
    EXPECT_EQ(r.bytes(decoded).toHex(' ').toStdString(), raw.mid(r.offset, r.size).toHex(' ').toStdString())
        << record << "." << r.name;
}

TEST(EventLayout, VersionSevenRecordFromTheJournalStream) {
  zltest::expectLayout(kEventV7, 12, "TEVENT_V7");
  std::vector<TEVENT_V7> journal;
  TCombinedEvents all;
  TUnpacker u;
  for (char b : kEventBytes) UNPACK_VECT_EVENT(u, uint8_t(b), TEventSink{&journal, &all, 2026});
  ASSERT_EQ(journal.size(), 1u);
  expectFieldsFrom(kEventV7, journal[0], kEventBytes, "TEVENT_V7");
}

TEST(EventLayout, OldRecordFromAJournalPage) {
  zltest::expectLayout(kEventOld, 16, "TEVENT");
  const QByteArray slot = kEventBytes + QByteArray::fromHex("5a 5b 5c 5d");
  QByteArray page(128, '\0');
  page.replace(2 * 16, 16, slot);  // slot 2 of the ring
  TJournalStore j;
  storeOldPage(j, 54, 0, page);
  expectFieldsFrom(kEventOld, j.EVENTSY[2], slot, "TEVENT");
}

// The sample check byte: CRC-16 of bytes 0..14 (reflected polynomial 0xA001,
// start 0xFFFF), complemented; its low byte.
uint8_t sampleCheck(const QByteArray& sample) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < 15; ++i) {
    crc ^= uint8_t(sample[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return uint8_t(~crc);
}

// A 16-byte sample (its check byte set) taken from a page by the program.
TPIX sampleFromPage(QByteArray sample) {
  sample[15] = char(sampleCheck(sample));
  QVector<TPIX> list;
  EXPECT_EQ(CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(sample.constData()), 16, list), 1);
  return list.value(0);
}

TEST(EventLayout, SampleAndItsTimeStamp) {
  zltest::expectLayout(kCp56, 7, "TCP56");
  zltest::expectLayout(kPix, 16, "TPIX");
  // Every field but the check byte, by its marker.
  for (const zltest::FieldRow<TPIX>& r : kPix) {
    if (r.offset == 15) continue;
    QByteArray raw(16, '\0');
    raw.replace(r.offset, r.size, zltest::marker(r.size));
    EXPECT_EQ(r.bytes(sampleFromPage(raw)).toHex(' ').toStdString(), zltest::marker(r.size).toHex(' ').toStdString())
        << "TPIX." << r.name;
  }
  // The time stamp at byte 2 of the sample.
  for (const zltest::FieldRow<TCP56>& r : kCp56) {
    QByteArray raw(16, '\0');
    raw.replace(2 + r.offset, r.size, zltest::marker(r.size));
    EXPECT_EQ(r.bytes(sampleFromPage(raw).CP56).toHex(' ').toStdString(),
              zltest::marker(r.size).toHex(' ').toStdString())
        << "TCP56." << r.name;
  }
  // Byte 15 holds the check byte in the unit; in the list it says "passed".
  QByteArray raw(16, '\0');
  raw[0] = char(0x11);
  ASSERT_NE(sampleCheck(raw), 1);
  EXPECT_EQ(sampleFromPage(raw).CRC_VALID, 1);
}

}  // namespace
