/*
 * Turns a firmware version text into a two-digit number and derives from it the byte counts of the
 * parameter blocks, unless lengths in force replace them. Also reads and sets single commands in
 * the 4-byte command sets.
 */
#include "core/param_records.h"

int32_t firmwareFromText(const QString& v) {
  // For "Тх 7.0" the point is character 5, so p is 5, and characters 4 and 6 give 7 and 0, hence
  // 70.
  const qsizetype p = v.indexOf(QLatin1Char('.')) + 1;  // 1-based, 0 without a point
  auto digitAt = [&v](qsizetype pos) -> int {
    if (pos < 1) pos = 1;
    if (pos > v.size()) return -1;
    const char16_t c = v.at(pos - 1).unicode();
    return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
  };
  const int hi = digitAt(p - 1);
  const int lo = digitAt(p + 1);
  if (hi < 0 || lo < 0) return 0;
  return hi * 10 + lo;
}

bool confLayoutIsOld(int verPo) { return verPo <= 51; }

int txCommandBytes(int verPo) {
  if (verPo == 0) return LENGHT_COMM_TX_V63;
  if (verPo <= 61) return LENGHT_COMM_TX;
  if (verPo == 62) return LENGHT_COMM_TX_V62;
  return LENGHT_COMM_TX_V63;
}

int txParamCount(int verPo, const TLENGTHSTRUCTS* inForce) {
  // A reported length of 114 gives 145, the same as 32 + 113 from the version branch.
  if (inForce) return inForce->TXLENGTHCOMMAND + 31;
  return PARAM_BLOCK_COMM_OFFSET + txCommandBytes(verPo);
}

int rxParamCount(int, const TLENGTHSTRUCTS* inForce) {
  if (inForce) return inForce->RXLENGTHCOMMAND + 31;
  return PARAM_BLOCK_RX_MAX;
}

int lnetParamCount(int verPo, bool transmitter, const TLENGTHSTRUCTS* inForce) {
  // Tested before inForce, so firmware below 5.2 gets 0 even with lengths in force; version 0
  // passes and can reach the largest layout.
  if (verPo != 0 && verPo < 52) return 0;
  if (inForce) {
    const int n = (transmitter ? inForce->TXLENGTHLOCNET : inForce->RXLENGTHLOCNET) - 1;
    return n > 0 ? n : 0;
  }
  if (verPo == 0 || verPo >= 64) return MAX_PARAM_LNET_V64;
  if (verPo <= 57) return MAX_PARAM_LNET_V52;
  if (verPo <= 61) return MAX_PARAM_LNET_V58;
  if (verPo == 62) return MAX_PARAM_LNET_V62;
  return MAX_PARAM_LNET_V63;
}

bool paSetHas(const uint8_t set[4], int pa) {
  if (pa < 1 || pa > 32) return false;
  // Command 10 is bit 1 of byte 1.
  return (set[(pa - 1) / 8] >> ((pa - 1) % 8)) & 1;
}

void paSetPut(uint8_t set[4], int pa, bool on) {
  if (pa < 1 || pa > 32) return;
  const uint8_t bit = uint8_t(1u << ((pa - 1) % 8));
  if (on) set[(pa - 1) / 8] |= bit;
  else set[(pa - 1) / 8] &= uint8_t(~bit);
}
