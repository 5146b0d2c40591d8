/*
 * Checks the table's first entries and both checksums of nine ASCII digits, the frame value 0xB4C8
 * being 0x4B37 inverted.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "common/crc16.h"

TEST(Crc16, TableAndCheckValues) {
  EXPECT_EQ(CRC16_TBL[0], 0x0000);
  EXPECT_EQ(CRC16_TBL[1], 0xC0C1);
  EXPECT_EQ(CRC16_TBL[2], 0xC181);
  EXPECT_EQ(CRC16_TBL[3], 0x0140);
  const char* digits = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(digits);
  EXPECT_EQ(crc16Raw(p, 9), 0x4B37);
  EXPECT_EQ(crc16Frame(p, 9), 0xB4C8);
}
