/*
 * Checksums and converts event records, relying on the packed layout of TEVENT_V7, so that a
 * struct and its 12-byte image can be copied into each other with memcpy.
 */
#include "core/event_records.h"

#include <cstring>

uint8_t eventCheckSum(const uint8_t* rec11) {
  unsigned s = 0;
  for (int i = 0; i < SIZE_EVENT - 1; ++i) s += rec11[i];
  return uint8_t(s & 0xFF);
}

uint8_t eventCheckSum(const TEVENT_V7& ev) {
  uint8_t b[SIZE_EVENT];
  std::memcpy(b, &ev, SIZE_EVENT);
  return eventCheckSum(b);
}

void setEventCheckSum(TEVENT_V7& ev) { ev.KS = eventCheckSum(ev); }

bool eventCheckSumValid(const TEVENT_V7& ev) { return ev.KS == eventCheckSum(ev); }

bool eventCheckSumValid(const uint8_t* rec12) { return rec12[SIZE_EVENT - 1] == eventCheckSum(rec12); }

void eventToBytes(const TEVENT_V7& ev, uint8_t* out12) { std::memcpy(out12, &ev, SIZE_EVENT); }

TEVENT_V7 eventFromBytes(const uint8_t* in12) {
  TEVENT_V7 ev;
  std::memcpy(&ev, in12, SIZE_EVENT);
  return ev;
}

TEVENT eventToOld(const TEVENT_V7& ev) {
  TEVENT old;
  old.TIP = ev.TIP;
  old.EVENT = ev.EVENT;
  old.DATA = ev.DATA;
  old.CLOCK = ev.CLOCK;
  // KS is copied, not recomputed: the sum covers the first 11 bytes, which both forms lay out
  // alike.
  old.KS = ev.KS;
  return old;
}
