#pragma once
// A minimal client of the unit's protocol for the simulator tests: it knows the
// frame format and the CRC and nothing of the program's own classes.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

namespace rawsim {

// CRC-16/USB as the frames carry it (reflected 0xA001, start 0xFFFF, complemented).
inline uint16_t crc(const QByteArray& b, int n = -1) {
  if (n < 0) n = int(b.size());
  uint16_t c = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    c ^= uint8_t(b[i]);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
  }
  return uint16_t(c ^ 0xFFFF);
}

// Request frame: station, function, begin address and count high byte first, data, CRC high first.
inline QByteArray request(uint8_t station, uint8_t func, uint16_t addr, uint16_t count, const QByteArray& data = {}) {
  QByteArray f;
  f.append(char(station)).append(char(func));
  f.append(char(addr >> 8)).append(char(addr & 0xFF));
  f.append(char(count >> 8)).append(char(count & 0xFF));
  f.append(data);
  const uint16_t c = crc(f);
  f.append(char(c >> 8)).append(char(c & 0xFF));
  return f;
}

inline QByteArray write(uint8_t station, uint8_t func, uint16_t addr, const QByteArray& data) {
  return request(station, func, addr, uint16_t(data.size()), data);
}

struct Reply {
  bool complete = false;  // a whole frame with station and function arrived
  bool crcOk = false;
  uint8_t station = 0, func = 0;
  QByteArray data;
  QByteArray raw;        // every byte received
  int leading = 0;       // bytes before the frame
  int chunks = 0;        // reads that delivered bytes
  qint64 elapsedMs = 0;  // from sending to the last byte
  bool peerClosed = false;
  bool ok() const { return complete && crcOk; }
};

// One connection (TCP socket or pseudo-terminal) driven with poll().
class Link {
 public:
  static std::unique_ptr<Link> tcp(uint16_t port);
  static std::unique_ptr<Link> pty(const QString& path);
  ~Link();
  bool isOpen() const { return fd_ >= 0; }
  void send(const QByteArray& bytes);
  // Bytes arriving within ms (empty when none).
  QByteArray readFor(int ms);
  // Sends a request and collects the reply of that station and function.
  Reply transact(const QByteArray& req, int timeoutMs = 2000);
  Reply receive(uint8_t station, uint8_t func, int timeoutMs);

 private:
  explicit Link(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace rawsim
