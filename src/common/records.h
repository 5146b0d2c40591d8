#pragma once
// Records shared by several subsystems: the unit's clock and context.
// All multi-byte fields are little-endian byte arrays (see bytes.h).
#include <cstdint>
#include "common/bytes.h"

#pragma pack(push, 1)

// The unit's clock: day, month, year - 2000, hour, minute, second, milliseconds.
struct TCLOCK {
  uint8_t DAY = 0;
  uint8_t MONTH = 0;
  uint8_t YEAR = 0;
  uint8_t HOUR = 0;
  uint8_t MIN = 0;
  uint8_t SEC = 0;
  zl::le16 MSEC;
};
static_assert(sizeof(TCLOCK) == 8);

constexpr int SIZE_CONTEXT = 44;

// The unit's context record as it stands at offset 64 of the context reply.
struct TCONTEXT {
  TCLOCK CLOCK;                 // 0
  uint8_t LAMP[4] = {};         // 8: command lamps, bit b of byte k is command 8k+b+1
  zl::le16 IZM_U;               // 12: voltage, hundredths
  zl::le16 IZM_I;               // 14: current, hundredths of an ampere
  uint8_t SIGN = 0;             // 16: bit0 KCh, bit5 relay, bit6 warning, bit7 fault (0 = fault)
  uint8_t EV_EE_HEADRAM = 0;    // 17: old journal head
  uint8_t EV_EE_TAILRAM = 0;    // 18: old journal tail
  uint8_t EV_EE_LENGTHRAM = 0;  // 19: old journal length
  uint8_t VERSION[10] = {};     // 20: firmware text, code page 1251, 0-terminated when shorter
  zl::le16 IZM_LF;              // 30: second HF current, hundredths of an ampere
  uint8_t REGIME = 0;           // 32: 0 menu (out of service), 1 ready, 2 work
  uint8_t RESERV[7] = {};       // 33
  zl::le32 NARAB;               // 40: run time, minutes
};
static_assert(sizeof(TCONTEXT) == SIZE_CONTEXT);

#pragma pack(pop)

// Operating modes carried in TCONTEXT::REGIME.
enum : uint8_t { RGM_MENU = 0, RGM_READY = 1, RGM_WORK = 2 };

// Layout of the 108-byte context reply read from address 0 of host RAM.
constexpr int CONTEXT_REPLY_SIZE = 108;
constexpr int CONTEXT_REPLY_LINE1 = 0;
constexpr int CONTEXT_REPLY_LINE2 = 16;
constexpr int CONTEXT_REPLY_ALT1 = 32;
constexpr int CONTEXT_REPLY_ALT2 = 48;
constexpr int CONTEXT_REPLY_CONTEXT = 64;
