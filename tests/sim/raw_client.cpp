/*
 * Opens a TCP or pseudo-terminal connection, writes raw request bytes and gathers the reply under
 * one overall time limit. Incoming bytes pile up in a buffer that is searched for a matching frame
 * after every read, so split or preceded replies are still found. A failed open yields a Link with
 * descriptor -1, on which sending does nothing and receiving returns at once; callers check
 * isOpen().
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace rawsim {

std::unique_ptr<Link> Link::tcp(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (fd >= 0) ::close(fd);
    return std::unique_ptr<Link>(new Link(-1));
  }
  // Small request frames go out at once instead of waiting to be merged with later data.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::unique_ptr<Link>(new Link(fd));
}

std::unique_ptr<Link> Link::pty(const QString& path) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    // Raw mode switches off echo, line buffering and newline translation, which would alter or
    // hold back binary frames.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  return std::unique_ptr<Link>(new Link(fd));
}

Link::~Link() {
  if (fd_ >= 0) ::close(fd_);
}

void Link::send(const QByteArray& bytes) {
  int off = 0;
  while (fd_ >= 0 && off < bytes.size()) {
    const ssize_t w = ::write(fd_, bytes.constData() + off, size_t(bytes.size() - off));
    if (w <= 0) return;
    off += int(w);
  }
}

QByteArray Link::readFor(int ms) {
  QByteArray out;
  QElapsedTimer t;
  t.start();
  char buf[4096];
  while (fd_ >= 0) {
    // The remaining time is worked out anew each round, so a slow trickle of bytes cannot stretch
    // the total beyond ms.
    const int left = ms - int(t.elapsed());
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) break;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, int(n));
  }
  return out;
}

Reply Link::transact(const QByteArray& req, int timeoutMs) {
  send(req);
  // The request must hold at least two bytes, as its station and function select the reply.
  return receive(uint8_t(req[0]), uint8_t(req[1]), timeoutMs);
}

Reply Link::receive(uint8_t station, uint8_t func, int timeoutMs) {
  Reply r;
  QElapsedTimer t;
  t.start();
  char buf[4096];
  while (fd_ >= 0 && !r.complete) {
    const int left = timeoutMs - int(t.elapsed());
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) break;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      // Set on end of stream and on a read error alike; a timeout leaves it false.
      r.peerClosed = true;
      break;
    }
    r.raw.append(buf, int(n));
    ++r.chunks;
    r.elapsedMs = t.elapsed();
    // Look for station, function (bit 7 may be set), length, data, CRC.
    for (int i = 0; i + 4 <= r.raw.size(); ++i) {
      if (uint8_t(r.raw[i]) != station || (uint8_t(r.raw[i + 1]) & 0x7F) != func) continue;
      const int len = (uint8_t(r.raw[i + 2]) << 8) | uint8_t(r.raw[i + 3]);
      // Length bytes 01 02 mean 258 data bytes, so 264 are needed from i on. With fewer, the
      // search stops and starts over after the next read.
      if (r.raw.size() < i + 4 + len + 2) break;
      const QByteArray frame = r.raw.mid(i, 4 + len + 2);
      const uint16_t c = crc(frame, 4 + len);
      r.complete = true;
      r.crcOk = uint8_t(frame[4 + len]) == uint8_t(c >> 8) && uint8_t(frame[5 + len]) == uint8_t(c & 0xFF);
      r.station = station;
      r.func = uint8_t(frame[1]);
      r.data = frame.mid(4, len);
      r.leading = i;
      break;
    }
  }
  return r;
}

}  // namespace rawsim
