#include "journal/pix_records.h"

// The sample CRC is the link's CRC-16 (reflected 0xA001, start 0xFFFF,
// complemented); computed bit by bit here so the journal records need no link code.
uint16_t pixCrc(const uint8_t* sample15) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < SIZE_PIX - 1; ++i) {
    crc ^= sample15[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return uint16_t(crc ^ 0xFFFF);
}

bool pixCrcValid(const uint8_t* sample16) { return sample16[SIZE_PIX - 1] == uint8_t(pixCrc(sample16) & 0xFF); }

void setPixCrc(uint8_t* sample16) { sample16[SIZE_PIX - 1] = uint8_t(pixCrc(sample16) & 0xFF); }
