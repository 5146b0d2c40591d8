/*
 * Serves one SimUnit over a TCP socket or a pseudo-terminal from a single thread per server. Bytes
 * read by run() go through the framer to the unit, and deliver() sends each reply back with the
 * chosen faults and line timing. Both transports share clientFd_, so most of the path is the same
 * for them. Settings may change from other threads under mu_, and a wake pipe cuts short polls and
 * pauses when stop() is called.
 */
#include "sim_server.h"

#include <QDateTime>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "sim_unit.h"

namespace {

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

qint64 monoMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The master's poll of the front-panel lines and context: a host RAM read
// of the context block.
bool isContextRead(const QByteArray& f) {
  if (f.size() < 6) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(f.constData());
  // The address stands high byte first: bytes 0x12 0x34 mean 0x1234.
  return p[0] == STATION_HOST && p[1] == FN_READ_DATA_HOST_RAM && ((p[2] << 8) | p[3]) == RAM_CONTEXT_REPLY;
}

}  // namespace

SimServer::SimServer(SimUnit& unit) : unit_(unit) {}

SimServer::~SimServer() { stop(); }

QString SimServer::lastError() const {
  std::lock_guard<std::mutex> lk(mu_);
  return error_;
}

void SimServer::setFaults(const SimFaults& faults) {
  std::lock_guard<std::mutex> lk(mu_);
  faults_ = faults;
}

void SimServer::setFaultSeed(uint32_t seed) {
  std::lock_guard<std::mutex> lk(mu_);
  // A fresh injector starts its random sequence anew, so the same seed and the same requests bring
  // the same faults.
  injector_ = SimFaultInjector(seed);
}

SimFaults SimServer::faults() const {
  std::lock_guard<std::mutex> lk(mu_);
  return faults_;
}

void SimServer::setPacing(const SimPacing& pacing) {
  std::lock_guard<std::mutex> lk(mu_);
  pacing_ = pacing;
}

SimPacing SimServer::pacing() const {
  std::lock_guard<std::mutex> lk(mu_);
  return pacing_;
}

bool SimServer::startTcp(uint16_t port, const QString& bindAddr) {
  if (running_) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (::inet_pton(AF_INET, bindAddr.toLatin1().constData(), &sa.sin_addr) != 1) {
    std::lock_guard<std::mutex> lk(mu_);
    error_ = QStringLiteral("bad bind address: %1").arg(bindAddr);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  // SO_REUSEADDR has to be set before bind(); without it a restart on the same port can be refused
  // while old connections linger.
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
    std::lock_guard<std::mutex> lk(mu_);
    // The error text is taken before close(), which may change errno.
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  // With port 0 the system picks the port, so the real one is read back here.
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // A client may leave between poll() and accept4(); a blocking socket would then hang the thread.
  setNonBlocking(fd);
  listenFd_ = fd;
  pty_ = false;
  return startThread();
}

bool SimServer::startPty() {
  if (running_) return false;
  // Raw mode passes all byte values unchanged and without echo, as a binary protocol needs.
  termios tio{};
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  int master = -1, slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, &tio, nullptr) != 0) {
    std::lock_guard<std::mutex> lk(mu_);
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  setNonBlocking(master);
  // The slave side stays open here too, so the master never sees a hang-up
  // while clients come and go.
  ptySlaveFd_ = slave;
  // The master end takes the place of a client socket, so reading and writing need no separate
  // path.
  clientFd_ = master;
  slavePath_ = QString::fromLocal8Bit(name);
  pty_ = true;
  return startThread();
}

bool SimServer::startThread() {
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::lock_guard<std::mutex> lk(mu_);
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // Both flags are set before the thread exists, because run() tests stopping_ at once and would
  // end if it were left over from an earlier stop().
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

void SimServer::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char b = 1;
    // Nobody reads this byte, so the pipe stays readable and each later poll on it returns at
    // once, in whatever pause the thread is.
    [[maybe_unused]] const auto r = ::write(wakePipe_[1], &b, 1);
    thread_.join();
  }
  running_ = false;
  // Closed only after the join, since the thread uses these descriptors. Setting them to -1 lets
  // stop() run again, as it does from the destructor.
  for (int* fd : {&clientFd_, &listenFd_, &ptySlaveFd_, &wakePipe_[0], &wakePipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void SimServer::closeClient() {
  // A pseudo-terminal has no connection to end, so its master stays open.
  if (pty_ || clientFd_ < 0) return;
  ::close(clientFd_);
  clientFd_ = -1;
  // A partial frame of the old client must not be joined to the first bytes of the next.
  framer_.clear();
}

void SimServer::run() {
  char buf[4096];
  while (!stopping_) {
    pollfd fds[2];
    int nfds = 0;
    fds[nfds++] = {wakePipe_[0], POLLIN, 0};
    // One client at a time: while it is connected the listening socket is not polled, and others
    // wait in the queue.
    const bool waitAccept = !pty_ && clientFd_ < 0;
    fds[nfds++] = {waitAccept ? listenFd_ : clientFd_, POLLIN, 0};
    if (::poll(fds, nfds, 200) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (!fds[1].revents) continue;
    if (waitAccept) {
      const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) continue;
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      clientFd_ = c;
      framer_.clear();
      ++connections_;
      continue;
    }
    const ssize_t n = ::read(clientFd_, buf, sizeof buf);
    if (n > 0) {
      serveBytes(QByteArray(buf, int(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      if (pty_) pause(50);  // nobody on the other side yet
      else closeClient();
    }
  }
}

void SimServer::serveBytes(const QByteArray& bytes) {
  bytesIn_ += bytes.size();
  framer_.feed(bytes, monoMs());
  QByteArray frame;
  // deliver() may close the client, so the descriptor is tested before each frame.
  while (clientFd_ >= 0 && framer_.next(frame)) {
    ++frames_;
    const qint64 us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (firstFrameUs_ == 0) firstFrameUs_ = us;
    lastFrameUs_ = us;
    if (isContextRead(frame)) ++contextReads_;
    const int minGap = pacing().minGapMs;
    // Such a frame is counted but never reaches the unit. The gap runs from the end of the last
    // reply sent in full.
    if (minGap > 0 && std::chrono::steady_clock::now() - lastReplyEnd_ < std::chrono::milliseconds(minGap)) {
      ++ignored_;  // too soon after the last reply: the unit is not listening yet
      continue;
    }
    const QByteArray reply = unit_.handleFrame(frame);
    if (!reply.isEmpty()) deliver(reply, uint8_t(reply[0]));
  }
}

void SimServer::deliver(const QByteArray& reply, uint8_t station) {
  SimFaultPlan plan;
  SimFaults f;
  SimPacing pace;
  QByteArray out = reply;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Faults may be limited by function code, the second byte of the reply.
    if (faults_.applies(reply.size() > 1 ? uint8_t(reply[1]) : 0)) plan = injector_.next(faults_);
    f = faults_;
    pace = pacing_;
    if (plan.garbage) {
      QByteArray junk;
      std::uniform_int_distribution<int> byte(0, 255);
      while (junk.size() < std::max(1, f.garbageBytes)) {
        const int b = byte(injector_.rng());
        // The junk never holds the station address, so a master looking for that byte still finds
        // the true start of the reply.
        if (b != station) junk.append(char(b));
      }
      out.prepend(junk);
    }
  }
  // A pseudo-terminal cannot hang up, so there a drop becomes silence below.
  if (plan.drop && !pty_) {
    closeClient();
    return;
  }
  if (plan.silence || plan.drop) return;
  // XOR with a value other than zero is sure to change the byte. Junk goes in front, so the last
  // byte is still the reply's own.
  if (plan.badCrc) out[out.size() - 1] = char(out[out.size() - 1] ^ 0x5A);
  if (!pause(pace.latencyMs)) return;
  if (plan.slow && !pause(f.slowMs)) return;
  auto send = [&](const char* p, int n) {
    // Trickling takes precedence over the baud rate when both are set.
    if (pace.trickleMs > 0) return writeTrickled(p, n, pace.trickleMs);
    return pace.baud > 0 ? writePaced(p, n, pace.baud) : writeAll(p, n);
  };
  if (plan.split && out.size() > 2) {
    // Needs at least three bytes, or the upper bound would fall below 2.
    const int chunks = std::clamp(f.splitChunks, 2, int(out.size()) - 1);
    // The first chunk carries at least the station address and function code.
    int pos = 0;
    for (int i = 0; i < chunks; ++i) {
      // Ten bytes in three chunks end at 3, 6 and 10. Five bytes in four chunks give 2, 2, 3 and
      // 5; the repeated 2 is skipped, which leaves three pieces.
      const int end = i == chunks - 1 ? int(out.size()) : std::max(2, int(out.size()) * (i + 1) / chunks);
      if (end <= pos) continue;
      if (i > 0 && !pause(f.splitPauseMs)) return;
      if (!send(out.constData() + pos, end - pos)) return;
      pos = end;
    }
  } else if (!send(out.constData(), int(out.size()))) {
    return;
  }
  // The counters and the end time change only after a complete reply; junk bytes are included.
  bytesOut_ += out.size();
  ++replies_;
  lastReplyEnd_ = std::chrono::steady_clock::now();
}

bool SimServer::pause(int ms) {
  // Even without a wait the result tells the caller whether the server is stopping.
  if (ms <= 0) return !stopping_;
  return pauseUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

bool SimServer::pauseUntil(std::chrono::steady_clock::time_point when) {
  using namespace std::chrono;
  for (;;) {
    if (stopping_) return false;
    const auto left = when - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return true;
    // Rounded up: the wait never ends before its moment.
    const auto ms = duration_cast<milliseconds>(left + milliseconds(1) - nanoseconds(1)).count();
    pollfd p{wakePipe_[0], POLLIN, 0};
    // Waits on the wake pipe instead of sleeping, so stop() ends a long pause at once; false means
    // give up the reply.
    if (::poll(&p, 1, int(std::min<long long>(ms, 1000))) > 0 && p.revents) return false;
  }
}

bool SimServer::writePaced(const char* p, int n, int baud) {
  using namespace std::chrono;
  SimPacing line;
  line.baud = baud;
  // Pieces of about 4 ms of the line, so the bytes trickle in as a UART delivers them.
  const int piece = std::max(1, baud / (SimPacing::BITS_PER_CHAR * 250));
  const auto begin = steady_clock::now();
  // At 9600 bit/s and 12 bits a byte a piece is 9600 / 3000 = 3 bytes. Each deadline counts from
  // the beginning, so a late wake-up does not add to the next one.
  for (int pos = 0; pos < n;) {
    const int end = std::min(n, pos + piece);
    if (!pauseUntil(begin + microseconds(line.wireMicros(end)))) return false;
    if (!writeAll(p + pos, end - pos)) return false;
    pos = end;
  }
  return true;
}

bool SimServer::writeTrickled(const char* p, int n, int ms) {
  using namespace std::chrono;
  const auto begin = steady_clock::now();
  for (int i = 0; i < n; ++i) {
    // The first byte goes at once, so n bytes take (n - 1) * ms. The product is computed in 64
    // bits to avoid overflow.
    if (i > 0 && !pauseUntil(begin + milliseconds(qint64(ms) * i))) return false;
    if (!writeAll(p + i, 1)) return false;
  }
  return true;
}

bool SimServer::writeAll(const char* p, int n) {
  while (n > 0 && clientFd_ >= 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE; write() on the
    // terminal has no such flag.
    const ssize_t w = pty_ ? ::write(clientFd_, p, size_t(n)) : ::send(clientFd_, p, size_t(n), MSG_NOSIGNAL);
    if (w > 0) {
      p += w;
      n -= int(w);
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The output buffer is full: wait until there is room, or give up when stop() wakes the
      // pipe.
      pollfd q[2] = {{clientFd_, POLLOUT, 0}, {wakePipe_[0], POLLIN, 0}};
      ::poll(q, 2, 200);
      if (q[1].revents) return false;
      continue;
    }
    closeClient();
    return false;
  }
  return n == 0;
}
