/*
 * Builds event records from plain numbers with a checksum, joins them into raw bytes and compares
 * them bytewise, giving the tests known input.
 */
#pragma once
// Event records for the journal tests.
#include <QByteArray>
#include <vector>

#include "core/event_records.h"

// Years go in as two digits: 24 is displayed as 2024.
inline TEVENT_V7 makeEvent(uint8_t tip, uint8_t code, uint8_t data, int day, int month, int year, int hour = 10,
                           int min = 0, int sec = 0, int msec = 0) {
  TEVENT_V7 e;
  e.TIP = tip;
  e.EVENT = code;
  e.DATA = data;
  e.CLOCK.DAY = uint8_t(day);
  e.CLOCK.MONTH = uint8_t(month);
  e.CLOCK.YEAR = uint8_t(year);
  e.CLOCK.HOUR = uint8_t(hour);
  e.CLOCK.MIN = uint8_t(min);
  e.CLOCK.SEC = uint8_t(sec);
  e.CLOCK.MSEC.set(uint16_t(msec));
  // Comes last, so that the sum is taken over the final field values.
  setEventCheckSum(e);
  return e;
}

inline QByteArray packEvents(const std::vector<TEVENT_V7>& evs) {
  QByteArray b;
  for (const TEVENT_V7& e : evs) b.append(reinterpret_cast<const char*>(&e), SIZE_EVENT);
  return b;
}

inline bool sameEvent(const TEVENT_V7& a, const TEVENT_V7& b) { return std::memcmp(&a, &b, SIZE_EVENT) == 0; }
