/*
 * Feeds request frames to a simulated unit and unpacks each reply into an Answer, checking length,
 * CRC and echoed station, so that tests can tell silence, refusal and plain acknowledgement apart.
 */
#pragma once
// Frames into the simulated unit and its replies taken apart and checked.
#include <gtest/gtest.h>

#include <QByteArray>

#include "raw_client.h"
#include "sim_unit.h"

namespace simtest {

struct Answer {
  bool answered = false;
  uint8_t func = 0;
  QByteArray data;
  bool refused(uint8_t code) const { return answered && (func & 0x80) && data == QByteArray(1, char(code)); }
};

inline Answer call(SimUnit& u, const QByteArray& req) {
  const QByteArray r = u.handleFrame(req);
  Answer a;
  if (r.isEmpty()) return a;
  EXPECT_GE(r.size(), 6);
  // The length is sent high byte first: 0x04 0x00 means 1024 data bytes in a 1030-byte frame, with
  // four bytes before the data and two of CRC after.
  const int len = (uint8_t(r[2]) << 8) | uint8_t(r[3]);
  EXPECT_EQ(r.size(), 6 + len);
  const uint16_t c = rawsim::crc(r, 4 + len);
  EXPECT_EQ(uint8_t(r[4 + len]), c >> 8);
  EXPECT_EQ(uint8_t(r[5 + len]), c & 0xFF);
  EXPECT_EQ(r[0], req[0]);
  a.answered = true;
  a.func = uint8_t(r[1]);
  a.data = r.mid(4, len);
  return a;
}

inline SimOptions quiet(SimKind kind, const char* version) {
  SimOptions o;
  o.kind = kind;
  o.version = QString::fromLatin1(version);
  o.eventIntervalMs = 0;
  return o;
}

inline bool isAck(const Answer& a, uint8_t func) { return a.answered && a.func == func && a.data.isEmpty(); }

}  // namespace simtest
