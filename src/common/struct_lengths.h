#pragma once
// Structure lengths as the unit reports them (16 bytes at host RAM 736).
// Every length is the record length plus one.
#include <cstdint>

#pragma pack(push, 1)

struct TLENGTHSTRUCTS {
  uint8_t TXLENGTHCONFIG = 0;   // 0: transmitter configuration; 28 or 29 expected
  uint8_t TXLENGTHCOMMAND = 0;  // 1: transmitter commands; 114 expected
  uint8_t TXLENGTHLOCNET = 0;   // 2: transmitter local network; 14 expected
  uint8_t TXDATADOPNC3 = 0;     // 3..7: not used
  uint8_t TXMAXEVSYS = 0;
  uint8_t TXDATADOPNC5 = 0;
  uint8_t TXDATADOPNC6 = 0;
  uint8_t TXDATADOPNC7 = 0;
  uint8_t RXLENGTHCONFIG = 0;   // 8: receiver configuration; 24 or 25 expected
  uint8_t RXLENGTHCOMMAND = 0;  // 9: receiver commands; 176 expected
  uint8_t RXLENGTHLOCNET = 0;   // 10: receiver local network; 14 expected
  uint8_t RXDATADOPNC3 = 0;     // 11..15: not used
  uint8_t RXMAXEVSYS = 0;
  uint8_t RXDATADOPNC5 = 0;
  uint8_t RXDATADOPNC6 = 0;
  uint8_t RXDATADOPNC7 = 0;
};
static_assert(sizeof(TLENGTHSTRUCTS) == 16);

#pragma pack(pop)

// Host RAM address and byte count of the structure-length read.
constexpr int ADDR_LEN_STRUCTS = 736;
constexpr int SIZE_LEN_STRUCTS = 16;
