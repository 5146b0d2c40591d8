// The TCP client against real listening sockets on 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <cerrno>
#include <memory>
#include <vector>

#include "link/transport_tcp.h"
#include "support/test_support.h"

namespace {

// A plain listening socket on 127.0.0.1 and an ephemeral port.
class Listener {
 public:
  // With listen false the port stays bound but takes no connections, so a connect to it is refused
  // at once and no other process can claim the port meanwhile.
  explicit Listener(int backlog = 4, bool listen = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed sin_port makes bind pick a free port; getsockname below reads back which one, so
    // the port is known only after the bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (listen) ::listen(fd_, backlog);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  QString portText() const { return QString::number(port_); }
  // Accepts one connection (waiting up to 2 s); -1 when none came.
  int accept() {
    pollfd p{fd_, POLLIN, 0};
    // The listening socket is blocking, so accept4 without this poll would hang the test when no
    // client came.
    if (::poll(&p, 1, 2000) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Owns one descriptor. A test that closes it early must set fd to -1, or the destructor closes the
// number a second time, by then possibly in use for something else.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() { if (fd >= 0) ::close(fd); }
};

// Returns fewer than n bytes when the peer closes, a read fails or 2 s pass with nothing new; the
// limit applies to each wait, not to the whole call. Callers find a short result by comparing it.
QByteArray readExactly(int fd, int n) {
  QByteArray out;
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    char buf[4096];
    // Capping the read at what is still missing leaves later bytes in the socket for the next
    // call.
    const ssize_t r = ::read(fd, buf, std::min<size_t>(sizeof buf, size_t(n - out.size())));
    if (r <= 0) break;
    out.append(buf, r);
  }
  return out;
}

// A connected client and the server's end of the connection.
class TcpPair : public ::testing::Test {
 protected:
  void SetUp() override {
    // One thread can do both ends: the kernel completes the handshake into the listen queue, so
    // connect returns before accept is called.
    ASSERT_TRUE(client.connect("127.0.0.1", listener.portText())) << client.lastErrorText().toStdString();
    peer = std::make_unique<Fd>(listener.accept());
    ASSERT_GE(peer->fd, 0);
  }
  bool waitBytes(int n) {
    // A closed client also ends the wait, so a lost connection fails quickly instead of using up 3
    // s. That is why the byte count is tested again afterwards.
    return zltest::waitFor([&] { return client.bytesWaiting() >= n || !client.isOpen(); }, 3000) &&
           client.bytesWaiting() >= n;
  }
  Listener listener;
  TcpTransport client;
  std::unique_ptr<Fd> peer;
};

TEST(TcpTransport, ConnectReportsPeerAndStatusSequence) {
  Listener l;
  TcpTransport t;
  std::vector<int> reasons;
  t.onStatus = [&](int r, const QString&) { reasons.push_back(r); };
  // The blanks around the address are deliberate: connect has to cope with them, and remoteAddress
  // must give the address without them.
  ASSERT_TRUE(t.connect(" 127.0.0.1 ", l.portText()));
  EXPECT_TRUE(t.isOpen());
  EXPECT_EQ(t.lastError(), 0);
  EXPECT_EQ(t.remotePort(), l.port());
  EXPECT_EQ(t.remoteAddress(), QString("127.0.0.1"));
  // No setter has been called, so these four are the default time-outs in milliseconds.
  EXPECT_EQ(t.connectTimeout(), 3000);
  EXPECT_EQ(t.sendTimeout(), 1000);
  EXPECT_EQ(t.receiveTimeout(), 1000);
  EXPECT_EQ(t.receiveTotalTimeout(), 10000);
  t.close();
  EXPECT_FALSE(t.isOpen());
  // Compared after close, so the list spans the whole life of the connection; a missing, repeated
  // or reordered report fails.
  EXPECT_EQ(reasons, (std::vector<int>{0, 1, 2, 5, 3}));
}

TEST(TcpTransport, HostNameResolvesLocally) {
  // "localhost" may resolve to ::1 first; the listener is IPv4 only, so the
  // client must go on to the next address.
  Listener l;
  TcpTransport t;
  ASSERT_TRUE(t.connect("localhost", l.portText())) << t.lastErrorText().toStdString();
  EXPECT_EQ(t.remotePort(), l.port());
}

TEST(TcpTransport, FailedConnectsSetLastErrorPromptly) {
  Listener notListening(4, false);  // port bound but refusing connections
  // An error of 0 means that the exact code is left open and just has to be non-zero.
  struct Case { QString host, port; int error; };
  const Case cases[] = {
      {"127.0.0.1", notListening.portText(), ECONNREFUSED},
      {"", "7778", 0},
      {"127.0.0.1", "", 0},
      {"127.0.0.1", "no-such-service-zl", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.host + ":" + c.port).toStdString());
    TcpTransport t;
    int errors = 0;
    t.onStatus = [&](int r, const QString&) { errors += r == TcpTransport::StatusError; };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(t.connect(c.host, c.port));
    // The limit lies below the default connect time-out of 3000 ms, so a failure that merely
    // waited for the time-out would not pass.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_FALSE(t.isOpen());
    EXPECT_NE(t.lastError(), 0);
    if (c.error) {
      EXPECT_EQ(t.lastError(), c.error);
    }
    EXPECT_FALSE(t.lastErrorText().isEmpty());
    EXPECT_EQ(errors, 1);
    // After a failed connect, the data calls must return 0 at once rather than touch a socket that
    // is not there.
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(t.send(b, 4), 0);
    EXPECT_EQ(t.bytesWaiting(), 0);
    EXPECT_EQ(t.receive(b, 4), 0);
  }
}

TEST(TcpTransport, ConnectTimeOutWhenBacklogIsFull) {
  // With the accept queue full the server drops further handshakes, so a
  // connect can only end by the connect time-out (shortened here).
  Listener l(0);
  // Keeps the successful clients open, so that their connections go on occupying the accept queue
  // while the next one tries. How many fit is up to the system, hence up to 8 attempts.
  std::vector<std::unique_ptr<TcpTransport>> fillers;
  for (int i = 0; i < 8; ++i) {
    auto t = std::make_unique<TcpTransport>();
    t->setConnectTimeout(200);
    QElapsedTimer clock;
    clock.start();
    const bool ok = t->connect("127.0.0.1", l.portText());
    if (!ok) {
      EXPECT_EQ(t->lastError(), ETIMEDOUT);
      EXPECT_FALSE(t->lastErrorText().isEmpty());
      // The lower bound shows that the client really waited for about its 200 ms and did not fail
      // early with the same code.
      EXPECT_GE(clock.elapsed(), 150);
      EXPECT_LT(clock.elapsed(), 2500);
      return;
    }
    fillers.push_back(std::move(t));
  }
  GTEST_SKIP() << "the system accepted every handshake; no time-out to observe";
}

TEST_F(TcpPair, FrameBothWays) {
  const uint8_t frame[] = {0x01, 0x49, 0x00, 0x90, 0x00, 0x91, 0x7A, 0xE2};
  QStringList seen;
  // Each report is kept as "code:text", so "11:8" below is status 11 with the text 8, the number
  // of bytes sent; "10:8" is its counterpart for receiving.
  client.onStatus = [&](int r, const QString& v) { seen << QString("%1:%2").arg(r).arg(v); };
  EXPECT_EQ(client.send(frame, 8), 8);
  EXPECT_EQ(readExactly(peer->fd, 8), QByteArray(reinterpret_cast<const char*>(frame), 8));
  EXPECT_TRUE(seen.contains("11:8"));

  // The length is given because the reply contains a zero byte, at which a plain C string would
  // end.
  const QByteArray reply("\x01\x49\x00\x02\xAA\xBB\x12\x34", 8);
  ASSERT_EQ(::write(peer->fd, reply.constData(), reply.size()), reply.size());
  ASSERT_TRUE(waitBytes(8));
  EXPECT_EQ(client.bytesWaiting(), 8);
  uint8_t got[8] = {};
  EXPECT_EQ(client.receive(got, 8), 8);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(got), 8), reply);
  EXPECT_TRUE(seen.contains("10:8"));
  EXPECT_EQ(client.bytesWaiting(), 0);
  EXPECT_TRUE(client.isOpen());
  EXPECT_EQ(client.lastError(), 0);
}

TEST_F(TcpPair, PeerClosingMidFrameIsNoticed) {
  ASSERT_EQ(::write(peer->fd, "\x01\x49\x00", 3), 3);
  ::close(peer->fd);
  peer->fd = -1;
  ASSERT_TRUE(waitBytes(3));
  uint8_t got[8] = {};
  // More is asked for than will ever come: the close ends the wait at once.
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(client.receive(got, 8), 3);
  EXPECT_LT(clock.elapsed(), 2500);
  // An orderly close reaches the client as end of stream, not as a socket error, so ECONNRESET is
  // the code the client itself assigns to it. The three bytes that did arrive are still handed
  // over.
  EXPECT_EQ(client.lastError(), ECONNRESET);
  EXPECT_FALSE(client.isOpen());
  EXPECT_EQ(client.bytesWaiting(), 0);
}

TEST_F(TcpPair, PeerCloseSeenByBytesWaiting) {
  int closedReports = 0;
  client.onStatus = [&](int r, const QString&) { closedReports += r == TcpTransport::StatusSocketClosed; };
  ::close(peer->fd);
  peer->fd = -1;
  // The result of bytesWaiting is dropped on purpose: the call makes the client look at the
  // socket, and isOpen must then show the close.
  EXPECT_TRUE(zltest::waitFor([&] { client.bytesWaiting(); return !client.isOpen(); }, 3000));
  EXPECT_NE(client.lastError(), 0);
  EXPECT_FALSE(client.lastErrorText().isEmpty());
  EXPECT_EQ(closedReports, 1);
}

TEST_F(TcpPair, PeerResetAndSendToGonePeerDoNotKillTheProgram) {
  linger lg{1, 0};  // close with a reset
  setsockopt(peer->fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  ::close(peer->fd);
  peer->fd = -1;
  const std::vector<uint8_t> frame(64, 0x55);
  // Without MSG_NOSIGNAL this would raise SIGPIPE and end the test program.
  for (int i = 0; i < 50 && client.isOpen(); ++i) {
    // A send can still succeed locally before the reset is noticed, so results are ignored and the
    // loop retries, 2 ms apart, until the client reports itself closed.
    client.send(frame.data(), int(frame.size()));
    client.bytesWaiting();
    ::usleep(2000);
  }
  EXPECT_FALSE(client.isOpen());
  EXPECT_NE(client.lastError(), 0);
  EXPECT_EQ(client.send(frame.data(), 4), 0);
}

TEST_F(TcpPair, FloodingPeerOnlyTheAskedBytesMove) {
  // Both ends run in this thread, so a blocking write would hang once the buffers were full.
  // Non-blocking, it returns -1 and ends the loop below.
  fcntl(peer->fd, F_SETFL, fcntl(peer->fd, F_GETFL) | O_NONBLOCK);
  const std::vector<char> chunk(65536, '\x5A');
  qint64 sent = 0;
  for (int i = 0; i < 64; ++i) {
    const ssize_t w = ::write(peer->fd, chunk.data(), chunk.size());
    if (w <= 0) break;
    sent += w;
  }
  ASSERT_GT(sent, 0);
  ASSERT_TRUE(waitBytes(16));
  const int before = client.bytesWaiting();
  uint8_t dst[32];
  // The second half of dst is a guard: 16 bytes are asked for, so 0xEE must survive from index 16
  // on although far more data is waiting.
  std::fill(std::begin(dst), std::end(dst), 0xEE);
  EXPECT_EQ(client.receive(dst, 16), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], 0x5A);
  for (int i = 16; i < 32; ++i) EXPECT_EQ(dst[i], 0xEE) << "byte " << i << " written past the request";
  EXPECT_TRUE(client.isOpen());
  EXPECT_GT(before, 0);
  EXPECT_LE(before, sent);
}

TEST_F(TcpPair, ReceiveAndSendWaitsAreBounded) {
  client.setReceiveTimeout(100);
  ASSERT_EQ(::write(peer->fd, "\x01\x02", 2), 2);
  ASSERT_TRUE(waitBytes(2));
  uint8_t got[5] = {};
  EXPECT_EQ(client.receive(got, 5), 2);  // three bytes never come
  // A time-out differs from a close: the two bytes are returned and the error is set, but the
  // connection stays usable.
  EXPECT_EQ(client.lastError(), ETIMEDOUT);
  EXPECT_TRUE(client.isOpen());

  // The peer never reads: once the socket buffers are full, send gives up.
  client.setSendTimeout(100);
  // 32 << 20 is 33554432 bytes, which still fits the int length that send takes.
  const std::vector<uint8_t> big(32 << 20, 0x11);
  QElapsedTimer clock;
  clock.start();
  const int n = client.send(big.data(), int(big.size()));
  EXPECT_LT(n, int(big.size()));
  EXPECT_EQ(client.lastError(), ETIMEDOUT);
  EXPECT_LT(clock.elapsed(), 2500);
  EXPECT_TRUE(client.isOpen());
}

}  // namespace
