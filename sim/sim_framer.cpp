#include "sim_framer.h"

#include "common/crc16.h"

bool SimFramer::carriesData(uint8_t func) {
  switch (func) {
    case 64: case 65: case 66: case 67: case 68: case 69:  // data writes
    case 76: case 80: case 86: case 87:                    // control register, register, journal tail, real time
    case 103: case 106: case 107:                          // global data, program pages
    case 110: case 144: case 145: case 148:                // scribe tail, FRAM and coefficient writes
      return true;
    default:
      return false;
  }
}

bool SimFramer::knownFunction(uint8_t func) {
  return (func >= 64 && func <= 89) || (func >= 96 && func <= 118) || (func >= 128 && func <= 131) ||
         (func >= 140 && func <= 141) || (func >= 144 && func <= 148);
}

void SimFramer::feed(const QByteArray& bytes, qint64 nowMs) {
  if (!buf_.isEmpty() && nowMs - lastFeed_ > gapMs_) buf_.clear();
  lastFeed_ = nowMs;
  buf_.append(bytes);
}

bool SimFramer::next(QByteArray& frame) {
  while (buf_.size() >= 8) {
    const auto* p = reinterpret_cast<const uint8_t*>(buf_.constData());
    const uint8_t func = p[1];
    const int count = (p[4] << 8) | p[5];
    if (carriesData(func) && count > MAX_DATA) {
      buf_.remove(0, 1);  // not a frame start
      continue;
    }
    const int need = 6 + (carriesData(func) ? count : 0) + 2;
    if (buf_.size() < need) return false;
    const uint16_t crc = crc16Frame(p, size_t(need - 2));
    if (p[need - 2] == uint8_t(crc >> 8) && p[need - 1] == uint8_t(crc & 0xFF)) {
      frame = buf_.left(need);
      buf_.remove(0, need);
      return true;
    }
    // A damaged request of a known function is dropped whole; anything else
    // is skipped byte by byte until a frame start is found.
    buf_.remove(0, knownFunction(func) ? need : 1);
  }
  return false;
}
