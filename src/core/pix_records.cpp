#include "core/pix_records.h"

#include "common/crc16.h"

// The sample CRC is the link's CRC-16 over the first 15 bytes; the sample keeps its low byte.
uint16_t pixCrc(const uint8_t* sample15) { return crc16Frame(sample15, SIZE_PIX - 1); }

bool pixCrcValid(const uint8_t* sample16) { return sample16[SIZE_PIX - 1] == uint8_t(pixCrc(sample16) & 0xFF); }

void setPixCrc(uint8_t* sample16) { sample16[SIZE_PIX - 1] = uint8_t(pixCrc(sample16) & 0xFF); }
