/*
 * Holds the table of requests exchanged with the unit and works out what a row cannot state as a
 * constant: state-dependent byte counts, paged addresses and write payloads. A caller looks a row
 * up with findRequest and passes it with the store to requestCount, which follows the row's count
 * rule. The parameter counts come from the stored structure lengths while FLAG_CHECK_STRUCT is
 * set, and from the firmware version otherwise. Nothing here keeps state or sends anything, and
 * rows whose address rule is not Fixed need the address functions as well.
 */
#include "app/request_catalog.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <array>

#include "common/bytes.h"

namespace catalog {

namespace {

using D = Descriptor;
using A = AddressRule;
using C = CountRule;
using R = Direction;
using H = Handler;

constexpr uint8_t H1 = STATION_HOST;
constexpr uint8_t PKD = STATION_PKD;

// clang-format off
constexpr std::array<CatalogEntry, 20> kCatalog{{
  // id             descriptor         st   function                       address rule     addr  count rule  count dir       handler        content
  {"rdJKI",       D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        0,    C::Fixed,   108,  R::Read,  H::ONRDJKI,   "front-panel display lines and context"},
  {"rdLenStruct", D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        736,  C::Fixed,   16,   R::Read,  H::ONRDJKI,   "structure lengths (TLENGTHSTRUCTS)"},
  {"rdParamTx",   D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        144,  C::ParamTx, 0,    R::Read,  H::ONRDJKI,   "transmitter transfer block"},
  {"rdParamRx",   D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        144,  C::ParamRx, 0,    R::Read,  H::ONRDJKI,   "receiver transfer block"},
  {"rdParamLn",   D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        592,  C::ParamLn, 0,    R::Read,  H::ONRDJKI,   "local-network record"},
  {"rdParamTcp",  D::Req_rdEEPROM,   PKD, FN_READ_DATA_HOST_EEPROM,      A::Fixed,        0,    C::Fixed,   18,   R::Read,  H::ONRDJKI,   "Ethernet board record (TPARAMTCP)"},
  {"rdEvent",     D::Req_rdEEPROM,   H1,  FN_READ_DATA_HOST_EEPROM,      A::EventPage,    0,    C::Fixed,   128,  R::Read,  H::ONRDJKI,   "old-format journal memory, 2048 bytes"},
  {"rdEventBuf",  D::Req_rdEventBuf, H1,  FN_READ_DATA_HOST_EVENT_BUF,   A::JournalBlock, 0,    C::Fixed,   1024, R::Read,  H::ONRDEVENT, "one block of a version-7 journal"},
  {"rdPix",       D::Req_rdPix,      H1,  FN_READ_DATA_SERIAL_FRAM,      A::PixPage,      PIX_FIRST_PAGE, C::Fixed, 1024, R::Read, H::ONRDJKI, "one page of measurement samples"},
  {"rdTest",      D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        866,  C::Fixed,   1,    R::Read,  H::ONRDJKI,   "test answer byte"},
  {"rdCalibr",    D::Req_def,        H1,  FN_READ_DATA_HOST_RAM,         A::Fixed,        851,  C::Fixed,   1,    R::Read,  H::ONRDJKI,   "calibration answer byte"},
  {"wrParamTx",   D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        144,  C::ParamTx, 0,    R::Write, H::ONWRPARAM, "transmitter transfer block"},
  {"wrParamRx",   D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        144,  C::ParamRx, 0,    R::Write, H::ONWRPARAM, "receiver transfer block"},
  {"wrParamLn",   D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        592,  C::ParamLn, 0,    R::Write, H::ONWRPARAM, "local-network record"},
  {"wrParamTcp",  D::Req_wrEEPROM,   PKD, FN_WRITE_DATA_HOST_EEPROM,     A::Fixed,        0,    C::Fixed,   18,   R::Write, H::ONWRPARAM, "Ethernet board record"},
  {"wrClock",     D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        896,  C::Fixed,   8,    R::Write, H::ONWRPARAM, "unit clock (TCLOCK)"},
  {"wrVivod",     D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        906,  C::Fixed,   2,    R::Write, H::ONWRPARAM, "take the unit out of service"},
  {"wrTest",      D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        864,  C::Fixed,   2,    R::Write, H::ONWRPARAM, "test command"},
  {"wrCalibr",    D::Req_def,        H1,  FN_WRITE_DATA_HOST_RAM,        A::Fixed,        848,  C::Fixed,   3,    R::Write, H::ONWRPARAM, "calibration command"},
  {"wrEventTail", D::Req_def,        H1,  FN_WRITE_TAIL_EVENT_BUF,       A::JournalTail,  0,    C::Fixed,   1,    R::Write, H::ONWRPARAM, "journal source selection"},
}};
// clang-format on

// Offsets in the structure lengths (TLENGTHSTRUCTS).
constexpr int TXLENGTHCOMMAND = 1;
constexpr int TXLENGTHLOCNET = 2;
// The receiver's indices are the transmitter's plus 8: 1 and 9 for the command block, 2 and 10 for
// the local network.
constexpr int RXLENGTHCOMMAND = 9;
constexpr int RXLENGTHLOCNET = 10;

}  // namespace

const char* descriptorName(Descriptor d) {
  switch (d) {
    case Descriptor::Req_def: return "Req_def";
    case Descriptor::Req_rdEEPROM: return "Req_rdEEPROM";
    case Descriptor::Req_wrEEPROM: return "Req_wrEEPROM";
    case Descriptor::Req_rdEventBuf: return "Req_rdEventBuf";
    case Descriptor::Req_rdPix: return "Req_rdPix";
  }
  // Reached only by a value outside the enumeration, since the switch returns for each enumerator.
  return "";
}

// The view stays valid for the whole run because the table is static; the same holds for pointers
// from findRequest.
std::span<const CatalogEntry> requestCatalog() { return kCatalog; }

const CatalogEntry* findRequest(const QString& id) {
  // The match is exact and case-sensitive.
  for (const CatalogEntry& e : kCatalog)
    if (id == QLatin1String(e.id)) return &e;
  return nullptr;
}

int paramTxCount(const TStore& s) {
  // The stored length leaves out 31 bytes of the block, so a length of 113 gives 144. The result
  // is not limited here; requestCount does that for writes.
  if (s.FLAG_CHECK_STRUCT) return s.LEN_STRS[TXLENGTHCOMMAND] + 31;
  const int v = s.VER_PO;
  // Version 0 has to be tested first: the next test would also accept it and give 112 instead of
  // 145.
  if (v == 0) return 145;
  // Versions below 4.0 take the count of 4.0, versions above 7.1 that of 7.1.
  if (v <= 61) return 112;
  if (v == 62) return 144;
  return 145;
}

int paramRxCount(const TStore& s) {
  // Without structure lengths the receiver's count is the same for every version, unlike the
  // transmitter's.
  if (s.FLAG_CHECK_STRUCT) return s.LEN_STRS[RXLENGTHCOMMAND] + 31;
  return 207;
}

std::optional<int> paramLnCount(const TStore& s) {
  const int v = s.VER_PO;
  // Versions 1 to 51 get no count even when structure lengths are in force; version 0 passes and,
  // without those lengths, ends at the final 13.
  if (v != 0 && v < 52) return std::nullopt;
  if (s.FLAG_CHECK_STRUCT) {
    int n = 0;
    // BTX is tested first, so it decides if both flags are set. One is taken off the stored
    // length: 14 gives 13, while 0 or 1 leaves nothing to transfer and ends as nullopt.
    if (s.BTX) n = s.LEN_STRS[TXLENGTHLOCNET] - 1;
    else if (s.BRX) n = s.LEN_STRS[RXLENGTHLOCNET] - 1;
    else return std::nullopt;
    if (n <= 0) return std::nullopt;
    return n;
  }
  if (v >= 52 && v <= 57) return 5;
  if (v >= 58 && v <= 61) return 9;
  if (v == 62) return 10;
  if (v == 63) return 12;
  // Taken by version 0 and by 64 and above.
  return 13;
}

std::optional<int> requestCount(const CatalogEntry& e, const TStore& s) {
  std::optional<int> n;
  // Stands for Fixed rows, none of which has a count above 1024, so the limit below never shortens
  // them.
  int limit = 1024;
  switch (e.countRule) {
    case CountRule::Fixed: n = e.count; break;
    case CountRule::ParamTx: n = paramTxCount(s); limit = PARAM_BLOCK_SIZE; break;
    case CountRule::ParamRx: n = paramRxCount(s); limit = PARAM_BLOCK_SIZE; break;
    case CountRule::ParamLn: n = paramLnCount(s); limit = PARAM_LNET_SIZE; break;
  }
  // A missing count and a count of zero or less end the same way, so a caller that gets a value
  // can rely on it being at least 1.
  if (!n || *n <= 0) return std::nullopt;
  // A write never takes more than the block the program fills.
  if (e.direction == Direction::Write) n = std::min(*n, limit);
  // Reads keep their full count: a transmitter length of 255 gives 286 bytes to read but 256 to
  // write.
  return n;
}

// Pages count from 0; the last one of the 2048-byte memory is 15, at address 1920.
uint16_t eventPageAddress(int page) { return uint16_t(page * EVENT_PAGE_SIZE); }

uint16_t eventBufAddress(int journal, uint8_t blockCounter) {
  // The journal number fills the high byte and the counter the low one: journal 2, block 5 gives
  // 517. An 8-bit counter cannot spill into the journal number.
  return uint16_t(journal * 256 + blockCounter);
}

uint16_t eventTailAddress(int journal) { return uint16_t(journal * 256); }

QByteArray payloadWrClock(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  // Zero-filled, so bytes 6 and 7 (the milliseconds) need no assignment. Values go out as plain
  // binary: the year 2024 is sent as 24.
  QByteArray p(8, '\0');
  p[0] = char(d.day());
  p[1] = char(d.month());
  p[2] = char(uint8_t(d.year() - 2000));
  p[3] = char(t.hour());
  p[4] = char(t.minute());
  p[5] = char(t.second());
  // milliseconds are sent as 0
  return p;
}

QByteArray payloadWrVivod(uint16_t DEF_PAROLE) {
  QByteArray p(2, '\0');
  zl::putLE16(reinterpret_cast<uint8_t*>(p.data()), DEF_PAROLE);
  return p;
}

// The size has to match the count in the "wrTest" row, because ReplyRouter does not queue a write
// whose payload is shorter than its count.
QByteArray payloadWrTest(uint8_t TESTERDATARAM, uint8_t TIPVOZDTESTERRAM) {
  QByteArray p(2, '\0');
  p[0] = char(TESTERDATARAM);
  p[1] = char(TIPVOZDTESTERRAM);
  return p;
}

QByteArray payloadWrCalibr(uint16_t VALUECALIBRRAM, uint8_t TIPVOZDCALIBRRAM) {
  QByteArray p(3, '\0');
  // Fills bytes 0 and 1, leaving byte 2 for the action: value 300 with action 2 gives 44, 1, 2.
  zl::putLE16(reinterpret_cast<uint8_t*>(p.data()), VALUECALIBRRAM);
  p[2] = char(TIPVOZDCALIBRRAM);
  return p;
}

QByteArray payloadWrEventTail(uint8_t source) { return QByteArray(1, char(source)); }

}  // namespace catalog
