#pragma once
// Event records of the unit's journals. Firmware 7.0 and later streams packed
// 12-byte records (TEVENT_V7); older firmware keeps 16-byte records (TEVENT)
// in a 2048-byte EEPROM ring.
#include <cstddef>
#include <cstdint>
#include "common/records.h"

// Class bits of the type byte (high nibble) and the data flag (bit 0).
constexpr uint8_t MSK_EV_SYS = 0x10;
constexpr uint8_t MSK_EV_KPA = 0x20;
constexpr uint8_t MSK_EV_ALRM_ON = 0x40;
constexpr uint8_t MSK_EV_ALRM_OFF = 0x80;
constexpr uint8_t MSK_EV_ALL = 0xF0;
constexpr uint8_t PRZN_DATA_EV = 0x01;

constexpr int EVENT_LENGHT = 16;  // old record
constexpr int SIZE_EVENT = 12;    // version-7 record
constexpr int MAX_EVENT = 128;    // slots of the old ring
constexpr int EVENT_SIZE = 2048;  // bytes of the old ring
constexpr int MAX_PAGE_EV = 3;    // version-7 journals

#pragma pack(push, 1)

struct TEVENT_V7 {
  uint8_t TIP = 0;    // 0: class bits and flags
  uint8_t EVENT = 0;  // 1: code within the class
  uint8_t DATA = 0;   // 2: event data
  TCLOCK CLOCK;       // 3: time stamp
  uint8_t KS = 0;     // 11: sum of bytes 0..10 modulo 256
};
static_assert(sizeof(TEVENT_V7) == SIZE_EVENT);

struct TEVENT {
  uint8_t TIP = 0;
  uint8_t EVENT = 0;
  uint8_t DATA = 0;
  TCLOCK CLOCK;
  uint8_t KS = 0;
  uint8_t RESERV[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // 12: not interpreted; 0xFF in the unit
};
static_assert(sizeof(TEVENT) == EVENT_LENGHT);

#pragma pack(pop)

// Sum of the first 11 bytes of a record, modulo 256.
uint8_t eventCheckSum(const uint8_t* rec11);
uint8_t eventCheckSum(const TEVENT_V7& ev);
// Stores the check sum of the record in its KS byte.
void setEventCheckSum(TEVENT_V7& ev);
// True when the KS byte matches the record.
bool eventCheckSumValid(const TEVENT_V7& ev);
bool eventCheckSumValid(const uint8_t* rec12);

// Byte images of a record and the record from its bytes (n >= record size).
void eventToBytes(const TEVENT_V7& ev, uint8_t* out12);
TEVENT_V7 eventFromBytes(const uint8_t* in12);
// The old 16-byte form of a record: the 12 bytes followed by four 0xFF.
TEVENT eventToOld(const TEVENT_V7& ev);
