#pragma once
// Measurement samples kept by firmware 7.0 and later in FRAM pages 64..191.
#include <cstdint>
#include "common/bytes.h"

constexpr int START_PIX = 64;
constexpr int END_PIX = 191;
constexpr int PAGES_PIX = 128;
constexpr int SIZE_PIX = 16;
constexpr int SIZE_PIX_PAGE = 1024;
constexpr int PIX_PER_PAGE = SIZE_PIX_PAGE / SIZE_PIX;  // 64

#pragma pack(push, 1)

// Seven-octet binary time of the sample (IEC 60870-5 CP56 layout, used as is).
struct TCP56 {
  zl::le16 MSEC;      // 0: milliseconds within the minute, 0..59999
  uint8_t MIN = 0;    // 2
  uint8_t HOUR = 0;   // 3
  uint8_t DAY = 0;    // 4
  uint8_t MONTH = 0;  // 5
  uint8_t YEAR = 0;   // 6: year - 2000
};
static_assert(sizeof(TCP56) == 7);

struct TPIX {
  zl::le16 NUM;           // 0: sample number
  TCP56 CP56;             // 2
  zl::le16 U_LF;          // 9: line voltage, hundredths of a volt
  zl::le16 I_LF;          // 11: line current, hundredths
  zl::le16 U_PRM;         // 13: receiver input voltage, hundredths of a volt
  uint8_t CRC_VALID = 0;  // 15: in the unit the low byte of the sample CRC; in lists: passed
};
static_assert(sizeof(TPIX) == SIZE_PIX);

#pragma pack(pop)

// CRC of sample bytes 0..14: the frame CRC-16 (0xA001 reflected, start 0xFFFF)
// complemented at the end. A good sample carries its low byte in byte 15.
uint16_t pixCrc(const uint8_t* sample15);
bool pixCrcValid(const uint8_t* sample16);
// Stores the low byte of the sample CRC in byte 15 of the 16-byte image.
void setPixCrc(uint8_t* sample16);
