#pragma once
// CRC-16 of the unit's frames: reflected polynomial 0xA001, initial 0xFFFF,
// complemented at the end (CRC-16/USB); sent high byte first.
#include <cstddef>
#include <cstdint>

extern const uint16_t CRC16_TBL[256];

// One step of the table-driven CRC.
inline uint16_t crc16Step(uint16_t crc, uint8_t byte) {
  return uint16_t((crc >> 8) ^ CRC16_TBL[(crc ^ byte) & 0xFF]);
}

// CRC over n bytes without the final complement (Modbus CRC).
uint16_t crc16Raw(const uint8_t* data, size_t n, uint16_t crc = 0xFFFF);

// CRC as the frame carries it: crc16Raw XOR 0xFFFF.
inline uint16_t crc16Frame(const uint8_t* data, size_t n) { return uint16_t(crc16Raw(data, n) ^ 0xFFFF); }
