// The synchronous serial port on real pseudo-terminal pairs.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <vector>

#include "link/transport_serial.h"
#include "support/test_support.h"

namespace {

// A pseudo-terminal master; the transport opens the slave by its path.
class Pty : public ::testing::Test {
 protected:
  // The slave can be opened only after grantpt and unlockpt. ptsname returns a static buffer, so
  // the path is copied at once.
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slavePath = QString::fromLocal8Bit(ptsname(master));
  }
  void TearDown() override {
    port.close();
    if (master >= 0) ::close(master);
  }
  bool open8E2() { return port.open(slavePath, 9600, 8, 'E', 2, false, false); }
  // Bytes may arrive in pieces, so reading goes on until n are in. Two seconds of silence or a
  // failed read end the loop with a short result, and the caller's comparison fails instead of the
  // test hanging.
  QByteArray readMaster(int n) {
    QByteArray out;
    while (out.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[256];
      const ssize_t r = ::read(master, buf, sizeof buf);
      if (r <= 0) break;
      out.append(buf, r);
    }
    return out;
  }
  int master = -1;
  QString slavePath;
  SerialTransport port;
};

TEST_F(Pty, SettingsReachTheLine) {
  struct Case { int baud, databits; char parity; int stopbits; bool sw, hw; speed_t speed; tcflag_t csize, parity_flags; bool cstopb; };
  // The stopbits number is not a count: 0 leaves CSTOPB clear, while 1 and 2 both set it. Mark and
  // space are odd and even parity with CMSPAR added, so 'M' is PARENB | PARODD | CMSPAR and 'S' is
  // the same without PARODD.
  const Case cases[] = {
      {9600, 8, 'E', 2, false, false, B9600, CS8, PARENB, true},
      {19200, 7, 'O', 0, false, false, B19200, CS7, PARENB | PARODD, false},
      {115200, 8, 'N', 0, true, false, B115200, CS8, 0, false},
      {57600, 5, 'M', 1, false, true, B57600, CS5, PARENB | PARODD | CMSPAR, true},
      {38400, 6, 'S', 2, false, false, B38400, CS6, PARENB | CMSPAR, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    // The whole line setting, as open() makes it.
    termios want{};
    int baud = 0;
    QString why;
    ASSERT_TRUE(SerialTransport::makeLineSettings(&want, c.baud, c.databits, c.parity, c.stopbits, c.sw,
                                                  c.hw, &baud, &why));
    EXPECT_EQ(baud, c.baud);
    EXPECT_EQ(want.c_cflag & CSIZE, c.csize);
    EXPECT_EQ(want.c_cflag & (PARENB | PARODD | CMSPAR), c.parity_flags);

    // What the line reports back. A pseudo-terminal forces CS8 and no parity
    // generation, so those two are taken from the settings above.
    ASSERT_TRUE(port.open(slavePath, c.baud, c.databits, c.parity, c.stopbits, c.sw, c.hw))
        << port.lastErrorText().toStdString();
    EXPECT_EQ(port.lastError(), 0);
    EXPECT_EQ(port.baud(), c.baud);
    termios t{};
    ASSERT_EQ(tcgetattr(port.handle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parity_flags & (PARODD | CMSPAR));
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.hw);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.sw);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    // VMIN 0 lets a read end without a byte. A higher value could hold the caller until one came.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    port.close();
    EXPECT_FALSE(port.isOpen());
  }
}

TEST(SerialLineSettings, InvalidValuesRefusedUnsupportedSpeedReplaced) {
  termios t{};
  int baud = 0;
  QString why;
  EXPECT_FALSE(SerialTransport::makeLineSettings(&t, 9600, 9, 'E', 2, false, false, &baud, &why));
  EXPECT_FALSE(why.isEmpty());
  // The parity letter must already be in upper case, as loadSerialIni delivers it. An unsupported
  // speed is handled differently from the refused values: 31250 succeeds, and the 9600 used
  // instead comes out in baud.
  EXPECT_FALSE(SerialTransport::makeLineSettings(&t, 9600, 8, 'e', 2, false, false, &baud, &why));
  EXPECT_FALSE(SerialTransport::makeLineSettings(&t, 9600, 8, 'E', -1, false, false, &baud, &why));
  ASSERT_TRUE(SerialTransport::makeLineSettings(&t, 31250, 8, 'E', 2, false, false, &baud, &why));
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_TRUE(SerialTransport::isSupportedBaud(115200));
  EXPECT_FALSE(SerialTransport::isSupportedBaud(0));
  EXPECT_FALSE(SerialTransport::isSupportedBaud(-9600));
}

TEST_F(Pty, ModemLinesMissingOnlyNoted) {
  ASSERT_TRUE(open8E2());
  EXPECT_EQ(port.devicePath(), slavePath);
  // Whether the terminal has modem lines depends on the platform, so no fixed answer is demanded,
  // only a note when they are missing. The open must succeed either way.
  if (!port.modemControlOk()) {
    EXPECT_FALSE(port.note().isEmpty());
  }
}

TEST_F(Pty, NameUnderDevAndUnsupportedSpeed) {
  ASSERT_TRUE(slavePath.startsWith("/dev/"));
  // mid(5) cuts off "/dev/", so a path such as /dev/pts/3 is passed as pts/3 and the port must put
  // the folder back. The speed 12345 is replaced by 9600, and the note keeps the number that was
  // asked for.
  ASSERT_TRUE(port.open(slavePath.mid(5), 12345, 8, 'E', 2, false, false));
  EXPECT_EQ(port.devicePath(), slavePath);
  EXPECT_EQ(port.baud(), 9600);
  EXPECT_TRUE(port.note().contains("12345"));
  termios t{};
  ASSERT_EQ(tcgetattr(port.handle(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(SerialTransport::devicePathFor("ttyS0"), QString("/dev/ttyS0"));
}

TEST_F(Pty, DataBothWaysWithStatus) {
  QStringList seen;
  // Each report is stored as number:text. In this test 1 comes with the path on opening, 5 with
  // the count sent, 4 with the count received and 0 with empty text on closing.
  port.onStatus = [&](int r, const QString& v) { seen << QString("%1:%2").arg(r).arg(v); };
  ASSERT_TRUE(open8E2());
  const uint8_t frame[] = {0x01, 0x49, 0x00, 0x90, 0x00, 0x91, 0x7A, 0xE2};
  EXPECT_EQ(port.send(frame, 8), 8);
  EXPECT_EQ(readMaster(8), QByteArray(reinterpret_cast<const char*>(frame), 8));

  // Every byte value passes unchanged (no CR/LF mapping, no XON/XOFF eaten).
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(char(i));
  ASSERT_EQ(::write(master, all.constData(), all.size()), all.size());
  // The bytes reach the slave on their own time. Waiting until all 256 are there lets a single
  // receive return the whole set.
  ASSERT_TRUE(zltest::waitFor([&] { return port.bytesWaiting() >= 256; }, 3000));
  std::vector<uint8_t> got(300, 0xEE);
  EXPECT_EQ(port.receive(got.data(), 256), 256);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(got.data()), 256), all);
  // The buffer is longer than the request, so its byte 256 shows whether receive wrote past the
  // end.
  EXPECT_EQ(got[256], 0xEE);
  EXPECT_EQ(port.bytesWaiting(), 0);
  EXPECT_EQ(port.receive(got.data(), 10), 0);  // nothing there: returns at once
  port.close();
  EXPECT_EQ(seen.first(), "1:" + slavePath);
  EXPECT_TRUE(seen.contains("5:8"));
  EXPECT_TRUE(seen.contains("4:256"));
  EXPECT_EQ(seen.last(), "0:");
}

TEST_F(Pty, OpenFailuresKeepTheError) {
  struct Case { QString name; int databits; char parity; int stopbits; int error; };
  const Case cases[] = {
      {"/dev/zl-no-such-port", 8, 'E', 2, ENOENT},
      {"ttyZLnone", 8, 'E', 2, ENOENT},
      {"/dev/null", 8, 'E', 2, ENOTTY},
      {"", 9, 'E', 2, EINVAL},
      {"", 8, 'X', 2, EINVAL},
      {"", 8, 'E', 3, EINVAL},
  };
  for (const Case& c : cases) {
    // An empty name stands for the real slave, so there the settings must cause the failure and
    // not the path. /dev/null exists and can be opened but is no terminal, hence ENOTTY.
    const QString name = c.name.isEmpty() ? slavePath : c.name;
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(port.open(name, 9600, c.databits, c.parity, c.stopbits, false, false));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lastError(), c.error);
    EXPECT_FALSE(port.lastErrorText().isEmpty());
    uint8_t b[2] = {1, 2};
    EXPECT_EQ(port.send(b, 2), 0);
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_EQ(port.receive(b, 2), 0);
  }
}

TEST_F(Pty, OtherEndClosingMidRead) {
  ASSERT_TRUE(open8E2());
  ASSERT_EQ(::write(master, "\x01\x49", 2), 2);
  // The two bytes are let in before the hang-up, so the other end goes away while data is still
  // unread.
  ASSERT_TRUE(zltest::waitFor([&] { return port.bytesWaiting() >= 2; }, 3000));
  ::close(master);
  // TearDown closes any descriptor that is not negative; without this it would close the same
  // number twice.
  master = -1;
  // The hang-up is found by asking: bytesWaiting is called again and again until it leaves an
  // error behind. After that it must report 0, so no caller waits for bytes that cannot come.
  EXPECT_TRUE(zltest::waitFor([&] { port.bytesWaiting(); return port.lastError() != 0; }, 3000));
  EXPECT_EQ(port.bytesWaiting(), 0);
  uint8_t b[4];
  port.receive(b, 4);  // whatever it returns, it returns
  EXPECT_EQ(port.send(b, 4), 0);
  EXPECT_NE(port.lastError(), 0);
  port.close();
  EXPECT_FALSE(port.isOpen());
}

TEST_F(Pty, SendIsBoundedWhenNobodyReads) {
  ASSERT_TRUE(open8E2());
  EXPECT_EQ(port.sendTimeout(), 1000);
  port.setSendTimeout(100);
  int waits = 0;
  port.onStatus = [&](int r, const QString&) { waits += r == SerialTransport::StatusWait; };
  // One mebibyte is far more than the terminal holds while the master is not read. send fills it,
  // waits, and gives up after the timeout set above. It returns the part that went out together
  // with ETIMEDOUT, and the port stays open.
  const std::vector<uint8_t> big(1 << 20, 0x33);
  const int n = port.send(big.data(), int(big.size()));
  EXPECT_GT(n, 0);
  EXPECT_LT(n, int(big.size()));
  EXPECT_EQ(port.lastError(), ETIMEDOUT);
  EXPECT_GE(waits, 1);
  EXPECT_TRUE(port.isOpen());
}

}  // namespace

namespace {
// Disconnect and connect again on the same line, as the window's toggle and
// the reconnect after a firmware change do: the second open must succeed
// although the pseudo-terminal already dropped the parity it was given.
TEST_F(Pty, ReopeningTheSameLineSucceeds) {
  // The rounds after the first are the ones that reopen the line. Each also passes a frame,
  // because a port that opens but no longer carries data would otherwise go unnoticed.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(open8E2()) << "round " << round << ": " << port.lastErrorText().toStdString();
    const uint8_t frame[] = {0x01, 0x49, 0x00, 0x00, 0x00, 0x6C};
    EXPECT_EQ(port.send(frame, 6), 6);
    EXPECT_EQ(readMaster(6), QByteArray(reinterpret_cast<const char*>(frame), 6));
    port.close();
  }
}

// The line is ours alone while open: a second open (here, or by another
// program) is refused with EBUSY, and the line is free again as soon as the
// first closes, while the master side stays open. A program that holds the
// line with flock keeps it from us too.
TEST_F(Pty, SecondOpenIsRefusedUntilTheFirstCloses) {
  ASSERT_TRUE(open8E2()) << port.lastErrorText().toStdString();
  SerialTransport second;
  EXPECT_FALSE(second.open(slavePath, 9600, 8, 'E', 2, false, false));
  EXPECT_EQ(second.lastError(), EBUSY);
  EXPECT_FALSE(second.isOpen());
  // Linux lets a privileged process open a terminal in exclusive mode, so for root this plain open
  // would succeed and the check would fail.
  if (::geteuid() != 0) {
    // Exclusive use keeps out even a plain open of the terminal.
    EXPECT_LT(::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC), 0);
    EXPECT_EQ(errno, EBUSY);
  }
  port.close();
  ASSERT_TRUE(second.open(slavePath, 9600, 8, 'E', 2, false, false)) << second.lastErrorText().toStdString();
  second.close();

  // A plain open works here because second has closed and given up exclusive use. Opening takes no
  // lock; flock does, and LOCK_NB makes it fail at once instead of waiting. Closing held drops the
  // lock with its last descriptor, so the final open goes through.
  const int held = ::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(open8E2());
  EXPECT_EQ(port.lastError(), EBUSY);
  ::close(held);
  EXPECT_TRUE(open8E2()) << port.lastErrorText().toStdString();
}

}  // namespace
