/*
 * Runs one TCP client connection on a non-blocking socket, with poll supplying the time limits.
 * connect tries the resolved addresses in turn and stores the first that works in fd_, which the
 * other calls need. Errors that end the connection go through fail, which records, reports and
 * closes; a time-out in send or receive is recorded and reported but leaves the connection open. A
 * caller should therefore check isOpen() after a short count.
 */
#include "link/transport_tcp.h"

#include "link/fd_write.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Waits for the events on fd for at most ms; EINTR restarts the wait with
// the time left. Returns poll's result (0 on time-out).
int pollFor(int fd, short events, int ms, short* revents) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    pollfd pfd{fd, events, 0};
    // A negative time-out would make poll wait without end, so the rest is held at 0 or above. Of
    // 1000 ms interrupted after 400, the next round waits 600.
    const int left = std::max<qint64>(0, ms - clock.elapsed());
    const int r = ::poll(&pfd, 1, left);
    if (r < 0 && errno == EINTR) continue;
    *revents = pfd.revents;
    return r;
  }
}

// Leaves both outputs as they were when the peer cannot be read, so the caller clears them
// beforehand.
void peerOf(int fd, QString* address, int* port) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return;
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
    *port = ntohs(a->sin_port);
  } else if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
    *port = ntohs(a->sin6_port);
  }
  *address = QString::fromLatin1(buf);
}

}  // namespace

TcpTransport::~TcpTransport() {
  // The owner of the hook may already be gone when the client is destroyed.
  onStatus = nullptr;
  close();
}

void TcpTransport::setError(int err, const QString& text) {
  error_ = err;
  errorText_ = text.isEmpty() ? errnoText(err) : text;
}

void TcpTransport::clearError() {
  error_ = 0;
  errorText_.clear();
}

void TcpTransport::status(int reason, const QString& value) {
  if (onStatus) onStatus(reason, value);
}

// The hook hears StatusError while the socket is still open, then StatusSocketClosed from close.
// The error survives, because close does not clear it.
void TcpTransport::fail(int err) {
  setError(err);
  status(StatusError, errorText_);
  close();
}

bool TcpTransport::connect(const QString& host, const QString& port) {
  close();
  clearError();
  remotePort_ = 0;
  remoteAddress_.clear();
  // Started before the name lookup, so its time counts too: with 3000 ms allowed and 500 spent
  // resolving, 2500 remain for the addresses.
  QElapsedTimer clock;
  clock.start();

  const QString h = host.trimmed(), p = port.trimmed();
  status(StatusResolving, h + ':' + p);
  if (h.isEmpty() || p.isEmpty()) {
    setError(EAI_NONAME, QString::fromLocal8Bit(gai_strerror(EAI_NONAME)));
    status(StatusError, errorText_);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(h.toUtf8().constData(), p.toUtf8().constData(), &hints, &list);
  if (rc != 0) {
    // EAI_SYSTEM only says that the reason is in errno; other codes have their own texts from
    // gai_strerror.
    if (rc == EAI_SYSTEM && errno != 0)
      setError(errno);
    else
      setError(rc, QString::fromLocal8Bit(gai_strerror(rc)));
    status(StatusError, errorText_);
    return false;
  }
  status(StatusResolved);

  int lastErr = ETIMEDOUT;
  // A name may resolve to several IPv6 and IPv4 addresses. A failed one only sets lastErr, so the
  // error reported in the end is that of the last attempt.
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const qint64 left = connectTimeoutMs_ - clock.elapsed();
    if (left <= 0) {
      lastErr = ETIMEDOUT;
      break;
    }
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      lastErr = errno;
      continue;
    }
    status(StatusSocketCreated);
    int err = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      // The normal course for a non-blocking socket: the connection is still being made, and the
      // socket turns writable once it has succeeded or failed.
      if (err == EINPROGRESS) {
        short rev = 0;
        const int r = pollFor(fd, POLLOUT, int(left), &rev);
        if (r == 0) {
          err = ETIMEDOUT;
        } else if (r < 0) {
          err = errno;
        } else {
          socklen_t len = sizeof err;
          // SO_ERROR tells which of the two it was, replacing EINPROGRESS in err with 0 on success
          // or with the real error.
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
      }
    }
    if (err != 0) {
      lastErr = err;
      ::close(fd);
      status(StatusSocketClosed);
      continue;
    }
    fd_ = fd;
    const int one = 1;
    // Turns off the delay in which TCP gathers small writes, so a short frame leaves at once.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // frames are small
    peerOf(fd_, &remoteAddress_, &remotePort_);
    freeaddrinfo(list);
    status(StatusConnected, remoteAddress_ + ':' + QString::number(remotePort_));
    return true;
  }
  freeaddrinfo(list);
  setError(lastErr);
  status(StatusError, errorText_);
  return false;
}

void TcpTransport::close() {
  // Lets connect, fail and the destructor call close without asking whether a socket is open.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  status(StatusSocketClosed);
}

int TcpTransport::send(const uint8_t* data, int n) {
  if (fd_ < 0) {
    setError(ENOTCONN);
    return 0;
  }
  if (!data || n <= 0) return 0;
  clearError();
  const FdWriteResult r = writeWithin(fd_, data, n, sendTimeoutMs_, true,
                                      [this](qint64 left) { status(StatusWait, QString::number(left)); });
  // A full output queue may drain later, so a time-out keeps the connection; other errors end it.
  // Bytes sent before either are still counted below.
  if (r.error == ETIMEDOUT) {
    setError(ETIMEDOUT);
    status(StatusError, errorText_);
  } else if (r.error) {
    fail(r.error);
  }
  const int done = r.written;
  if (done > 0) status(StatusWritten, QString::number(done));
  return done;
}

int TcpTransport::bytesWaiting() {
  if (fd_ < 0) return 0;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) {
    fail(errno);
    return 0;
  }
  // Data received before the peer closed is offered first; the close is noticed only once the
  // queue is empty.
  if (n > 0) return n;
  // Nothing queued: readable now means the peer closed (or reset) the connection.
  short rev = 0;
  if (pollFor(fd_, POLLIN, 0, &rev) <= 0) return 0;
  if (rev & POLLERR) {
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    // Reading SO_ERROR may yield 0, which would mean "no error", so a reset is recorded instead.
    fail(err ? err : ECONNRESET);
    return 0;
  }
  // Bytes may have arrived between the first count and the poll. Without this second look they
  // would be mistaken for a closed connection.
  if (ioctl(fd_, FIONREAD, &n) == 0 && n > 0) return n;  // data came just now
  fail(ECONNRESET);
  return 0;
}

int TcpTransport::receive(uint8_t* dst, int n) {
  if (fd_ < 0) {
    setError(ENOTCONN);
    return 0;
  }
  if (!dst || n <= 0) return 0;
  clearError();
  QElapsedTimer clock;
  clock.start();
  int done = 0;
  // Unlike the serial port, this waits until all n bytes are there, so callers should ask for no
  // more than they expect.
  while (done < n && fd_ >= 0) {
    const ssize_t r = ::recv(fd_, dst + done, size_t(n - done), 0);
    if (r > 0) {
      done += int(r);
      continue;
    }
    if (r == 0) {  // orderly close by the peer
      // Bytes read before the close are kept and returned, though the transport is now closed.
      fail(ECONNRESET);
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      fail(errno);
      break;
    }
    // The shorter limit wins. The first part starts afresh after new bytes, the total does not:
    // with the defaults, 9700 ms into the call only 300 ms are left to wait.
    const qint64 wait = std::min<qint64>(receiveTimeoutMs_, receiveTotalMs_ - clock.elapsed());
    if (wait <= 0) {
      setError(ETIMEDOUT);
      status(StatusError, errorText_);
      break;
    }
    status(StatusWait, QString::number(wait));
    short rev = 0;
    // Any event leads back to recv, which then delivers the bytes, the peer's close or the error
    // itself, so rev needs no check.
    const int pr = pollFor(fd_, POLLIN, int(wait), &rev);
    if (pr == 0) {
      setError(ETIMEDOUT);
      status(StatusError, errorText_);
      break;
    }
    if (pr < 0) {
      fail(errno);
      break;
    }
  }
  if (done > 0) status(StatusRead, QString::number(done));
  return done;
}
