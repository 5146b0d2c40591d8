/*
 * Builds the lookup table of the reflected CRC-16 with polynomial 0xA001 at compile time and runs
 * byte buffers through the checksum.
 */
#include "common/crc16.h"

namespace {
constexpr uint16_t tableEntry(uint16_t i) {
  uint16_t c = i;
  // One bit per round, lowest first: 0x80 shifts down to 1 in seven rounds, and the eighth gives
  // 0xA001.
  for (int k = 0; k < 8; ++k) c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
  return c;
}
struct Table {
  uint16_t v[256];
  constexpr Table() : v{} {
    for (int i = 0; i < 256; ++i) v[i] = tableEntry(uint16_t(i));
  }
};
constexpr Table kTable{};
static_assert(kTable.v[1] == 0xC0C1 && kTable.v[2] == 0xC181 && kTable.v[3] == 0x0140);
}  // namespace

const uint16_t CRC16_TBL[256] = {
#define R(i) kTable.v[i], kTable.v[i + 1], kTable.v[i + 2], kTable.v[i + 3], kTable.v[i + 4], kTable.v[i + 5], kTable.v[i + 6], kTable.v[i + 7]
    R(0),   R(8),   R(16),  R(24),  R(32),  R(40),  R(48),  R(56),  R(64),  R(72),  R(80),
    R(88),  R(96),  R(104), R(112), R(120), R(128), R(136), R(144), R(152), R(160), R(168),
    R(176), R(184), R(192), R(200), R(208), R(216), R(224), R(232), R(240), R(248)
#undef R
};

// The caller supplies the start value, so passing a previous result continues over split data;
// with n zero, crc returns unchanged.
uint16_t crc16Raw(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i) crc = crc16Step(crc, data[i]);
  return crc;
}
