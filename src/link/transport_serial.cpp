/*
 * Drives a termios device through one descriptor, fd_, which is -1 while the port is closed. open
 * checks the settings, locks the line, applies them and only then stores the descriptor; send,
 * bytesWaiting and receive return 0 without it. An error in those three calls is recorded but
 * leaves the port open, so closing is up to the caller. Progress is told through the onStatus hook
 * from within the calls.
 */
#include "link/transport_serial.h"

#include "link/fd_write.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>

namespace {

struct Speed {
  int baud;
  speed_t code;
};

// The speeds under #ifdef are not defined on every platform, so the list of supported speeds
// depends on the system headers.
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

// Leaves *code untouched when the speed is not in the table, so callers must look at the result
// first.
bool speedCode(int baud, speed_t* code) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) {
      *code = s.code;
      return true;
    }
  return false;
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

SerialTransport::~SerialTransport() {
  // The owner of the hook may already be gone when the port is destroyed.
  onStatus = nullptr;
  close();
}

bool SerialTransport::isSupportedBaud(int baud) {
  speed_t c;
  return speedCode(baud, &c);
}

QString SerialTransport::devicePathFor(const QString& name) {
  return name.startsWith('/') ? name : QStringLiteral("/dev/") + name;
}

// With no text given, the system's description of err is used; a text of its own serves cases
// where errno alone says too little.
void SerialTransport::setError(int err, const QString& text) {
  error_ = err;
  errorText_ = text.isEmpty() ? errnoText(err) : text;
}

void SerialTransport::clearError() {
  error_ = 0;
  errorText_.clear();
}

void SerialTransport::status(int reason, const QString& value) {
  if (onStatus) onStatus(reason, value);
}

// Releases the descriptor without touching the modem lines or calling the hook. Exclusive use has
// to be given up first, while the descriptor is still valid.
void SerialTransport::closeQuietly() {
  if (fd_ >= 0) {
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  fd_ = -1;
}

// All checks that can fail come before the first write to *t, which is what leaves it unchanged on
// a false return.
bool SerialTransport::makeLineSettings(termios* t, int baud, int databits, char parity, int stopbits,
                                       bool softwarefl, bool hardwarefl, int* effectiveBaud,
                                       QString* error) {
  tcflag_t csize = 0;
  switch (databits) {
    case 5: csize = CS5; break;
    case 6: csize = CS6; break;
    case 7: csize = CS7; break;
    case 8: csize = CS8; break;
    default:
      *error = QStringLiteral("Invalid data bits: %1").arg(databits);
      return false;
  }
  tcflag_t parityFlags = 0;
  switch (parity) {
    case 'N': break;
    case 'O': parityFlags = PARENB | PARODD; break;
    case 'E': parityFlags = PARENB; break;
    // CMSPAR turns odd and even into fixed parity bits: with PARODD the bit is always 1 (mark),
    // without it always 0 (space).
    case 'M': parityFlags = PARENB | PARODD | CMSPAR; break;
    case 'S': parityFlags = PARENB | CMSPAR; break;
    default:
      *error = QStringLiteral("Invalid parity: %1").arg(QChar::fromLatin1(parity));
      return false;
  }
  if (stopbits < 0 || stopbits > 2) {
    *error = QStringLiteral("Invalid stop bits code: %1").arg(stopbits);
    return false;
  }
  speed_t speed = B9600;
  *effectiveBaud = baud;
  if (!speedCode(baud, &speed)) {
    *effectiveBaud = kDefaultBaud;
    speed = B9600;
  }
  cfmakeraw(t);
  // cfmakeraw has already chosen 8 bits without parity but leaves the stop bits and hardware flow
  // control alone, so every field set below is cleared here first. Otherwise settings of the
  // device's previous user would mix with the new ones.
  t->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL ignores the carrier line, so a device that never raises it still works; CREAD turns the
  // receiver on.
  t->c_cflag |= CLOCAL | CREAD | csize | parityFlags;
  if (stopbits != 0) t->c_cflag |= CSTOPB;  // 1.5 stop bits exist only as "two" here
  if (hardwarefl) t->c_cflag |= CRTSCTS;
  t->c_iflag &= ~(IXON | IXOFF | IXANY);
  if (softwarefl) t->c_iflag |= IXON | IXOFF;
  // With both at 0 a read returns at once with whatever is queued, possibly nothing. receive
  // relies on this to stop when the queue is empty.
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, speed);
  cfsetospeed(t, speed);
  return true;
}

bool SerialTransport::open(const QString& name, int baud, int databits, char parity, int stopbits,
                           bool softwarefl, bool hardwarefl) {
  close();
  clearError();
  note_.clear();
  modemOk_ = false;
  path_ = devicePathFor(name);

  termios t{};
  QString why;
  // A trial run on a blank structure: bad arguments are refused before the device is opened, and
  // baud_ already holds the speed that will be used.
  if (!makeLineSettings(&t, baud, databits, parity, stopbits, softwarefl, hardwarefl, &baud_, &why)) {
    setError(EINVAL, why);
    return false;
  }
  if (baud_ != baud)
    note_ = QStringLiteral("speed %1 is not supported, %2 used").arg(baud).arg(baud_);

  const QByteArray p = path_.toLocal8Bit();
  // O_NOCTTY keeps the device from becoming the program's controlling terminal, O_NONBLOCK keeps
  // the open from waiting for a carrier, and O_CLOEXEC keeps child programs from inheriting the
  // line.
  const int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    setError(errno);
    return false;
  }
  // The line is ours alone: the lock keeps out every other open of this
  // program and of any program that honours flock (the superuser included),
  // exclusive use keeps out the other opens of the terminal.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The error is recorded before the descriptor is closed, because close may overwrite errno. A
    // lock held elsewhere is reported as EBUSY.
    setError(errno == EWOULDBLOCK ? EBUSY : errno);
    ::close(fd);
    return false;
  }
  if (tcgetattr(fd, &t) != 0) {
    setError(errno);
    ::close(fd);
    return false;
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    setError(errno);
    ::close(fd);
    return false;
  }
  // Now applied on top of the device's current settings, so that fields this class does not manage
  // keep their values. The result needs no check, as the same arguments passed above.
  makeLineSettings(&t, baud, databits, parity, stopbits, softwarefl, hardwarefl, &baud_, &why);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    // Saved at once, since the tcgetattr below may change errno.
    int err = errno;
    // A pseudo-terminal keeps neither parity nor character size and refuses
    // them once they are already dropped: keep the device's own and note it.
    termios cur{};
    if (err == EINVAL && tcgetattr(fd, &cur) == 0) {
      const tcflag_t keep = PARENB | PARODD | CMSPAR | CSIZE;
      // Takes the parity and size bits from the device and all others, such as stop bits and flow
      // control, from the requested settings.
      t.c_cflag = (t.c_cflag & ~keep) | (cur.c_cflag & keep);
      if (tcsetattr(fd, TCSANOW, &t) == 0) {
        err = 0;
        note_ += (note_.isEmpty() ? QString() : QStringLiteral("; ")) +
                 QStringLiteral("the device keeps its own parity and character size");
      }
    }
    if (err != 0) {
      setError(err);
      ::close(fd);
      return false;
    }
  }
  // Discards bytes queued in both directions before this point, so that old input is not taken for
  // a reply to the first frame.
  tcflush(fd, TCIOFLUSH);
  fd_ = fd;

  // RTS up, DTR down. A pseudo-terminal has no modem lines: only noted.
  int rts = TIOCM_RTS, dtr = TIOCM_DTR;
  const bool rtsOk = ioctl(fd_, TIOCMBIS, &rts) == 0;
  // Kept apart from dtrErr because the next ioctl may overwrite errno. Each value means something
  // only if its own call failed.
  const int rtsErr = errno;
  const bool dtrOk = ioctl(fd_, TIOCMBIC, &dtr) == 0;
  const int dtrErr = errno;
  modemOk_ = rtsOk && dtrOk;
  if (!modemOk_) {
    const QString what = errnoText(rtsOk ? dtrErr : rtsErr);
    note_ += (note_.isEmpty() ? QString() : QStringLiteral("; ")) +
             QStringLiteral("modem control lines not set: ") + what;
  }
  status(StatusConnected, path_);
  return true;
}

void SerialTransport::close() {
  // Makes a repeated close do nothing, so StatusClosed is reported once per opened port.
  if (fd_ < 0) return;
  int rts = TIOCM_RTS, dtr = TIOCM_DTR;
  ioctl(fd_, TIOCMBIC, &rts);
  ioctl(fd_, TIOCMBIS, &dtr);
  ioctl(fd_, TIOCNXCL);  // free at once, also while the line's other side stays open
  closeQuietly();
  // Comes after fd_ is reset, so the hook already sees isOpen() as false.
  status(StatusClosed);
}

int SerialTransport::send(const uint8_t* data, int n) {
  if (fd_ < 0) {
    setError(EBADF, QStringLiteral("Port is not open"));
    return 0;
  }
  if (!data || n <= 0) return 0;
  clearError();
  // The result may carry an error and a count together: when the time runs out part way, the error
  // is kept and the bytes already written are still reported and returned.
  const FdWriteResult r = writeWithin(fd_, data, n, sendTimeoutMs_, false,
                                      [this](qint64 left) { status(StatusWait, QString::number(left)); });
  if (r.error) setError(r.error);
  const int done = r.written;
  if (done > 0) status(StatusWritten, QString::number(done));
  return done;
}

int SerialTransport::bytesWaiting() {
  if (fd_ < 0) return 0;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) {
    setError(errno);
    return 0;
  }
  if (n > 0) {
    clearError();
    status(StatusCanRead, QString::number(n));
    return n;
  }
  // Nothing queued: tell a hung-up line (adapter unplugged, other end of a
  // pseudo-terminal closed) from a quiet one.
  pollfd pfd{fd_, POLLIN, 0};
  if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    setError(EIO);
    return 0;
  }
  // A quiet line also wipes an earlier error, so after this call lastError() describes the line as
  // it is now.
  clearError();
  return 0;
}

int SerialTransport::receive(uint8_t* dst, int n) {
  if (fd_ < 0) {
    setError(EBADF, QStringLiteral("Port is not open"));
    return 0;
  }
  if (!dst || n <= 0) return 0;
  clearError();
  int done = 0;
  // Collects what is queued without waiting for more. Asked for 10 bytes with 6 queued, the first
  // read gives 6, the next finds nothing, and 6 is returned.
  while (done < n) {
    const ssize_t r = ::read(fd_, dst + done, size_t(n - done));
    if (r > 0) {
      done += int(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // An empty queue is no error, whether read tells it by 0 or by EAGAIN.
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) setError(errno);
    break;  // nothing more is there now
  }
  if (done > 0) status(StatusRead, QString::number(done));
  return done;
}
