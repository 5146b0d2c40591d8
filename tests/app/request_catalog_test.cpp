/*
 * Checks the request catalog against literal tables: which entries exist, how an address is formed
 * for paged requests, how many bytes each request asks for, and what a write carries. Entries are
 * looked up by identifier with findRequest. Their count is either fixed in the entry or worked out
 * by requestCount from a TStore, which holds the unit's version, its kind (BTX or BRX) and the
 * structure lengths it reported. The tests share no state, since each one builds its own store.
 */
#include "app/request_catalog.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace catalog;

namespace {
// Takes int rather than char so that braces may hold values above 127, such as 0xCD, without a
// narrowing error; each value is then cut to one byte.
QByteArray bytes(std::initializer_list<int> l) {
  QByteArray b;
  for (int v : l) b.append(char(v));
  return b;
}
}  // namespace

TEST(RequestCatalog, EntriesAsTheUnitExpectsThem) {
  struct Case {
    const char* id; Descriptor d; int station, function, address; CountRule rule; int count;
    Direction dir; Handler h;
  };
  // Entries whose rule is ParamTx, ParamRx or ParamLn carry count 0, because their real count
  // depends on the store and comes from requestCount.
  const Case cases[] = {
      {"rdJKI", Descriptor::Req_def, 1, 73, 0, CountRule::Fixed, 108, Direction::Read, Handler::ONRDJKI},
      {"rdLenStruct", Descriptor::Req_def, 1, 73, 0x2E0, CountRule::Fixed, 16, Direction::Read, Handler::ONRDJKI},
      {"rdParamTx", Descriptor::Req_def, 1, 73, 0x090, CountRule::ParamTx, 0, Direction::Read, Handler::ONRDJKI},
      {"rdParamRx", Descriptor::Req_def, 1, 73, 0x090, CountRule::ParamRx, 0, Direction::Read, Handler::ONRDJKI},
      {"rdParamLn", Descriptor::Req_def, 1, 73, 0x250, CountRule::ParamLn, 0, Direction::Read, Handler::ONRDJKI},
      {"rdParamTcp", Descriptor::Req_rdEEPROM, 250, 74, 0, CountRule::Fixed, 18, Direction::Read, Handler::ONRDJKI},
      {"rdEvent", Descriptor::Req_rdEEPROM, 1, 74, 0, CountRule::Fixed, 128, Direction::Read, Handler::ONRDJKI},
      {"rdEventBuf", Descriptor::Req_rdEventBuf, 1, 75, 0, CountRule::Fixed, 1024, Direction::Read, Handler::ONRDEVENT},
      {"rdPix", Descriptor::Req_rdPix, 1, 89, 64, CountRule::Fixed, 1024, Direction::Read, Handler::ONRDJKI},
      {"rdTest", Descriptor::Req_def, 1, 73, 0x362, CountRule::Fixed, 1, Direction::Read, Handler::ONRDJKI},
      {"rdCalibr", Descriptor::Req_def, 1, 73, 0x353, CountRule::Fixed, 1, Direction::Read, Handler::ONRDJKI},
      {"wrParamTx", Descriptor::Req_def, 1, 67, 0x090, CountRule::ParamTx, 0, Direction::Write, Handler::ONWRPARAM},
      {"wrParamRx", Descriptor::Req_def, 1, 67, 0x090, CountRule::ParamRx, 0, Direction::Write, Handler::ONWRPARAM},
      {"wrParamLn", Descriptor::Req_def, 1, 67, 0x250, CountRule::ParamLn, 0, Direction::Write, Handler::ONWRPARAM},
      {"wrParamTcp", Descriptor::Req_wrEEPROM, 250, 68, 0, CountRule::Fixed, 18, Direction::Write, Handler::ONWRPARAM},
      {"wrClock", Descriptor::Req_def, 1, 67, 0x380, CountRule::Fixed, 8, Direction::Write, Handler::ONWRPARAM},
      {"wrVivod", Descriptor::Req_def, 1, 67, 0x38A, CountRule::Fixed, 2, Direction::Write, Handler::ONWRPARAM},
      {"wrTest", Descriptor::Req_def, 1, 67, 0x360, CountRule::Fixed, 2, Direction::Write, Handler::ONWRPARAM},
      {"wrCalibr", Descriptor::Req_def, 1, 67, 0x350, CountRule::Fixed, 3, Direction::Write, Handler::ONWRPARAM},
      {"wrEventTail", Descriptor::Req_def, 1, 86, 0, CountRule::Fixed, 1, Direction::Write, Handler::ONWRPARAM},
  };
  // Equal sizes here, every identifier found below and no repeats in the set together mean the
  // catalog holds exactly these entries, so a new request has to be added to this table too.
  ASSERT_EQ(requestCatalog().size(), std::size(cases));
  QSet<QString> ids;
  for (const Case& c : cases) {
    const CatalogEntry* e = findRequest(QString::fromLatin1(c.id));
    // Must stop the test on failure, since the pointer is dereferenced right after.
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->descriptor, c.d) << c.id;
    EXPECT_EQ(e->station, c.station) << c.id;
    EXPECT_EQ(e->function, c.function) << c.id;
    EXPECT_EQ(e->address, c.address) << c.id;
    EXPECT_EQ(e->countRule, c.rule) << c.id;
    EXPECT_EQ(e->count, c.count) << c.id;
    EXPECT_EQ(e->direction, c.dir) << c.id;
    EXPECT_EQ(e->handler, c.h) << c.id;
    // identifiers begin with "rd" for reads and "wr" for writes
    EXPECT_TRUE(QString::fromLatin1(c.id).startsWith(c.dir == Direction::Read ? "rd" : "wr")) << c.id;
    ids.insert(QString::fromLatin1(c.id));
  }
  // A row pasted twice here could otherwise hide a catalog entry that the table lacks.
  EXPECT_EQ(ids.size(), qsizetype(std::size(cases)));
  // An unknown or null identifier gives a null pointer, not some default entry, so callers have to
  // check the result.
  EXPECT_EQ(findRequest(QStringLiteral("rdNothing")), nullptr);
  EXPECT_EQ(findRequest(QString()), nullptr);
  EXPECT_STREQ(descriptorName(Descriptor::Req_rdEventBuf), "Req_rdEventBuf");
  EXPECT_STREQ(descriptorName(findRequest(QStringLiteral("rdJKI"))->descriptor), "Req_def");
}

TEST(RequestCatalog, AddressRules) {
  EXPECT_EQ(findRequest(QStringLiteral("rdEvent"))->addressRule, AddressRule::EventPage);
  EXPECT_EQ(findRequest(QStringLiteral("rdEventBuf"))->addressRule, AddressRule::JournalBlock);
  EXPECT_EQ(findRequest(QStringLiteral("rdPix"))->addressRule, AddressRule::PixPage);
  EXPECT_EQ(findRequest(QStringLiteral("wrEventTail"))->addressRule, AddressRule::JournalTail);
  EXPECT_EQ(eventPageAddress(0), 0);
  // Event pages are 128 bytes apart, the same as the rdEvent count: 15 * 128 = 1920.
  EXPECT_EQ(eventPageAddress(15), 1920);
  // The first argument goes to the high byte and the second to the low one: 2 * 256 + 7 = 0x207.
  EXPECT_EQ(eventBufAddress(2, 7), 0x207);
  EXPECT_EQ(eventBufAddress(0, 255), 255);
  EXPECT_EQ(eventTailAddress(1), 0x100);
}

TEST(RequestCatalog, ParameterCountsByVersion) {
  struct Case { int ver; int tx; std::optional<int> ln; };
  // Rows sit on both sides of each change, for example 51 and 52, where the line parameters first
  // get a count, or 57 and 58, where it grows from 5 to 9. Version 0, a unit not yet known, gets
  // the same counts as 70.
  const Case cases[] = {
      {0, 145, 13},  {40, 112, {}}, {51, 112, {}}, {52, 112, 5},  {57, 112, 5},  {58, 112, 9},
      {61, 112, 9},  {62, 144, 10}, {63, 145, 12}, {64, 145, 13}, {70, 145, 13}, {71, 145, 13},
      {39, 112, {}}, {77, 145, 13},  // outside the known versions: nearest known one
  };
  for (const Case& c : cases) {
    TStore s;
    s.VER_PO = c.ver;
    s.BTX = true;
    EXPECT_EQ(paramTxCount(s), c.tx) << c.ver;
    EXPECT_EQ(paramRxCount(s), 207) << c.ver;
    EXPECT_EQ(paramLnCount(s), c.ln) << c.ver;
    // requestCount must give the same number as the direct helper, for a read and for a write,
    // including the empty result of versions without line parameters.
    EXPECT_EQ(requestCount(*findRequest(QStringLiteral("rdParamTx")), s), c.tx) << c.ver;
    EXPECT_EQ(requestCount(*findRequest(QStringLiteral("wrParamLn")), s), c.ln) << c.ver;
  }
}

TEST(RequestCatalog, ParameterCountsFromStructureLengths) {
  TStore s;
  s.VER_PO = 70;
  s.FLAG_CHECK_STRUCT = true;
  s.LEN_STRS[1] = 114;  // TXLENGTHCOMMAND
  s.LEN_STRS[2] = 14;   // TXLENGTHLOCNET
  s.LEN_STRS[9] = 176;  // RXLENGTHCOMMAND
  s.LEN_STRS[10] = 11;  // RXLENGTHLOCNET
  // With FLAG_CHECK_STRUCT set the reported length decides instead of the version: 114 + 31 = 145
  // here and 176 + 31 = 207 below.
  EXPECT_EQ(paramTxCount(s), 145);
  EXPECT_EQ(paramRxCount(s), 207);
  EXPECT_EQ(paramLnCount(s), std::nullopt) << "kind unknown: nothing is sent";
  s.BTX = true;
  // The line count is one less than the reported length: 14 - 1 = 13 for a transmitter.
  EXPECT_EQ(paramLnCount(s), 13);
  s.BTX = false;
  s.BRX = true;
  // For a receiver the length comes from LEN_STRS[10] instead of LEN_STRS[2]: 11 - 1 = 10.
  EXPECT_EQ(paramLnCount(s), 10);
  // A zero length must give no count at all, not 0 - 1 = -1.
  s.LEN_STRS[10] = 0;
  EXPECT_EQ(paramLnCount(s), std::nullopt) << "no bytes";
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("rdParamLn")), s), std::nullopt);

  // Lengths beyond the program's blocks: reads ask for them, writes stop at the block.
  s.LEN_STRS[9] = 255;
  s.LEN_STRS[10] = 40;
  // 255 + 31 = 286 is asked for in full, while the write of the same block below stops at 256.
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("rdParamRx")), s), 286);
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("wrParamRx")), s), 256);
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("rdParamLn")), s), 39);
  // The read above asks for 40 - 1 = 39 bytes, but a write is held to 13.
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("wrParamLn")), s), 13);
}

TEST(RequestCatalog, FixedCounts) {
  TStore s;
  // A default store is enough, because fixed counts need neither version nor kind.
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("rdJKI")), s), 108);
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("wrCalibr")), s), 3);
  EXPECT_EQ(requestCount(*findRequest(QStringLiteral("rdPix")), s), 1024);
}

TEST(RequestCatalog, WritePayloads) {
  // Day comes first, then month, year less 2000 (26 is 0x1A), hour, minute and second. The last
  // two bytes stay zero and the 456 ms are dropped.
  EXPECT_EQ(payloadWrClock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 456))),
            bytes({0x05, 0x03, 0x1A, 0x0E, 0x07, 0x09, 0x00, 0x00}));
  EXPECT_EQ(payloadWrClock(QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59))),
            bytes({31, 12, 0, 23, 59, 59, 0, 0}));
  // Words go low byte first: 9273 is 0x2439, sent as 39 24.
  EXPECT_EQ(payloadWrVivod(9273), bytes({0x39, 0x24}));
  EXPECT_EQ(payloadWrVivod(0xABCD), bytes({0xCD, 0xAB}));
  EXPECT_EQ(payloadWrTest(3, 4), bytes({3, 4}));
  // Only the first value is a word, sent low byte first; the second takes a single byte, which
  // makes the three bytes of wrCalibr.
  EXPECT_EQ(payloadWrCalibr(0x1234, 8), bytes({0x34, 0x12, 8}));
  EXPECT_EQ(payloadWrEventTail(1), bytes({1}));
  // Each payload is exactly the entry's count.
  const std::pair<const char*, QByteArray> sized[] = {
      {"wrClock", payloadWrClock(QDateTime::currentDateTime())},
      {"wrVivod", payloadWrVivod(1)},
      {"wrTest", payloadWrTest(0, 0)},
      {"wrCalibr", payloadWrCalibr(0, 0)},
      {"wrEventTail", payloadWrEventTail(0)},
  };
  // The current time will do for wrClock, since only the length is compared.
  for (const auto& [id, p] : sized) EXPECT_EQ(p.size(), findRequest(QString::fromLatin1(id))->count) << id;
}
