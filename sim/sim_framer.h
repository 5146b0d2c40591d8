#pragma once
// Cuts the unit's receive stream into request frames. A request is the 6-byte
// header (station, function, begin address, count; big-endian), the count data
// bytes for functions that carry data, and the CRC. Bytes that do not start a
// frame with a valid CRC are skipped; bytes left incomplete for longer than
// the gap are dropped, as a unit's frame timer does.
#include <QByteArray>
#include <QtGlobal>

class SimFramer {
 public:
  static constexpr int MAX_DATA = 1024;

  explicit SimFramer(int gapMs = 500) : gapMs_(gapMs) {}
  // Adds received bytes; bytes pending from before a silent gap are dropped first.
  void feed(const QByteArray& bytes, qint64 nowMs);
  // Takes the next complete frame whose CRC is valid; false when none is complete.
  bool next(QByteArray& frame);
  void clear() { buf_.clear(); }
  int pending() const { return int(buf_.size()); }

  // Whether requests with this function code carry `count` data bytes.
  static bool carriesData(uint8_t func);
  // Whether the unit knows this function code at all.
  static bool knownFunction(uint8_t func);

 private:
  QByteArray buf_;
  qint64 lastFeed_ = 0;
  int gapMs_;
};
