// The simulated unit served over real TCP connections on 127.0.0.1 and a real
// pseudo-terminal, talked to by a raw client that knows only frames and layouts.
#include <gtest/gtest.h>
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>

#include "raw_client.h"
#include "sim_server.h"
#include "sim_unit.h"

using rawsim::Link;
using rawsim::Reply;
using rawsim::request;
using rawsim::write;

namespace {

// The unit's context as laid out in the 108-byte reply.
struct Ctx {
  QByteArray b;  // whole reply data
  // Offsets count from the context, which begins at byte 64 of the reply, so at(32) reads byte 96.
  uint8_t at(int off) const { return uint8_t(b[64 + off]); }
  QByteArray version() const { return b.mid(64 + 20, 10); }
  uint8_t regime() const { return at(32); }
  // Stored as day, month, year less 2000, hour, minute, second, then milliseconds with the low
  // byte first: 0xE7 0x03 gives 999. The result is in local time, and an impossible date makes it
  // invalid.
  QDateTime clock() const {
    const QDate d(2000 + at(2), at(1), at(0));
    const QTime t(at(3), at(4), at(5), at(6) | (at(7) << 8));
    return QDateTime(d, t);
  }
};

// Runs one unit behind a TCP server with one connected client. Tests call start with their kind
// and version; those that loop over cases call TearDown at the end of a pass, before the next
// start replaces the unit the old server still works on.
class SimTcp : public ::testing::Test {
 protected:
  void start(SimKind kind, const char* version, SimOptions o = {}) {
    o.kind = kind;
    o.version = QString::fromLatin1(version);
    // With no spontaneous events the journals change only when a test changes them, so repeated
    // reads can be compared byte for byte.
    o.eventIntervalMs = 0;
    unit = std::make_unique<SimUnit>(o);
    server = std::make_unique<SimServer>(*unit);
    ASSERT_TRUE(server->startTcp(0)) << server->lastError().toStdString();
    ASSERT_NE(server->port(), 0);
    link = Link::tcp(server->port());
    ASSERT_TRUE(link->isOpen());
  }
  Ctx context() {
    const Reply r = link->transact(request(1, 73, 0, 108));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.data.size(), 108);
    return Ctx{r.data};
  }
  // The client goes first, then the server. GoogleTest calls this once more after a loop has
  // called it by hand, so it has to cope with a null link and a server already stopped.
  void TearDown() override {
    link.reset();
    if (server) server->stop();
  }
  // Declared in this order so that destruction, which runs backwards, ends the link, then the
  // server, then the unit the server works on.
  std::unique_ptr<SimUnit> unit;
  std::unique_ptr<SimServer> server;
  std::unique_ptr<Link> link;
};

}  // namespace

TEST_F(SimTcp, ContextOfATransmitter70AndAReceiver58) {
  struct Case {
    SimKind kind;
    const char* version;
    QByteArray text;  // code page 1251
  } cases[] = {{SimKind::Tx, "7.0", QByteArray("\xD2\xF5 7.0\0\0\0\0", 10)},
               {SimKind::Rx, "5.8", QByteArray("R\xF5 5.8\0\0\0\0", 10)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    start(c.kind, c.version);
    const Ctx a = context();
    EXPECT_EQ(a.version(), c.text);
    EXPECT_EQ(a.regime(), 2);
    ASSERT_TRUE(a.clock().isValid());
    // The unit's clock is local time and runs, milliseconds included.
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime unitNow(a.clock().date(), a.clock().time(), local.timeSpec());
    EXPECT_LE(std::abs(unitNow.msecsTo(local)), 2000);
    QThread::msleep(120);
    const Ctx b = context();
    EXPECT_GE(a.clock().msecsTo(b.clock()), 100);
    EXPECT_LT(a.clock().msecsTo(b.clock()), 2000);
    EXPECT_NE(a.b[0], 0);   // display line 1
    EXPECT_NE(a.b[16], 0);  // display line 2
    EXPECT_GT(zl::getLE32(reinterpret_cast<const uint8_t*>(a.b.constData()) + 64 + 40), 0u);  // run time
    // The ring has 128 slots, so tail 100 with length 50 must give head 22.
    EXPECT_EQ((a.at(18) + a.at(19)) % 128, a.at(17));  // old journal tail + length = head
    if (c.kind == SimKind::Rx) {
      EXPECT_GT(a.at(19), 0);
    }
    TearDown();
  }
}

TEST_F(SimTcp, ParametersStructureLengthsAndEthernetRoundTrip) {
  struct Case {
    SimKind kind;
    const char* version;
    // The parameter block is 32 bytes plus the command structure less one: 32 + 114 - 1 = 145 for
    // this transmitter, 32 + 176 - 1 = 207 for the receiver.
    int blockCount, lnetCount;
    QByteArray lens;  // first three bytes of the kind's structure lengths
  } cases[] = {{SimKind::Tx, "7.0", 145, 13, QByteArray("\x1d\x72\x0e", 3)},
               {SimKind::Rx, "5.8", 207, 13, QByteArray("\x17\xb0\x0a", 3)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    start(c.kind, c.version);
    const Reply lens = link->transact(request(1, 73, 736, 16));
    ASSERT_TRUE(lens.ok());
    ASSERT_EQ(lens.data.size(), 16);
    EXPECT_EQ(lens.data.mid(c.kind == SimKind::Tx ? 0 : 8, 3), c.lens);

    QByteArray block = link->transact(request(1, 73, 144, uint16_t(c.blockCount))).data;
    ASSERT_EQ(block.size(), c.blockCount);
    EXPECT_NE(block.left(24), QByteArray(24, '\0'));
    EXPECT_EQ(uint8_t(block[c.kind == SimKind::Tx ? 15 : 11]), 1);  // COM232
    // Changing the first and the last byte shows that the write reaches both ends of the block;
    // the exclusive-or makes the first one differ from whatever was read.
    block[0] = char(block[0] ^ 3);
    block[c.blockCount - 1] = char(77);
    const Reply ack = link->transact(write(1, 67, 144, block));
    EXPECT_TRUE(ack.ok());
    EXPECT_EQ(ack.func, 67);
    EXPECT_TRUE(ack.data.isEmpty());
    EXPECT_EQ(link->transact(request(1, 73, 144, uint16_t(c.blockCount))).data, block);

    QByteArray ln = link->transact(request(1, 73, 592, uint16_t(c.lnetCount))).data;
    ASSERT_EQ(ln.size(), c.lnetCount);
    EXPECT_GE(uint8_t(ln[0]), 1);  // NETADDR 1..32
    EXPECT_LE(uint8_t(ln[0]), 32);
    ln[0] = char(17);
    EXPECT_TRUE(link->transact(write(1, 67, 592, ln)).ok());
    EXPECT_EQ(link->transact(request(1, 73, 592, uint16_t(c.lnetCount))).data, ln);

    // The Ethernet board answers at station 250 on firmware 7.0 only.
    const Reply tcp = link->transact(request(250, 74, 0, 18), c.kind == SimKind::Tx ? 2000 : 300);
    if (c.kind == SimKind::Tx) {
      ASSERT_TRUE(tcp.ok());
      QByteArray rec = tcp.data;
      ASSERT_EQ(rec.size(), 18);
      EXPECT_EQ(rec.mid(6, 4), QByteArray("\xC0\xA8\x01\x64", 4));  // 192.168.1.100, most significant first
      rec[9] = char(42);
      EXPECT_TRUE(link->transact(write(250, 68, 0, rec)).ok());
      EXPECT_EQ(link->transact(request(250, 74, 0, 18)).data, rec);
    } else {
      // The raw bytes must be empty too: a missing board gives silence, not an exception reply.
      // Silence has to be waited out, hence the shorter timeout.
      EXPECT_TRUE(tcp.raw.isEmpty());
    }
    TearDown();
  }
}

TEST_F(SimTcp, ClockWriteAndOutOfService) {
  start(SimKind::Tx, "7.0");
  // The eight bytes of the clock go in one write: day 5, month 3, year 0x1a = 26, hour 0x0e = 14,
  // minute 7, second 9, no milliseconds.
  EXPECT_TRUE(link->transact(write(1, 67, 896, QByteArray("\x05\x03\x1a\x0e\x07\x09\x00\x00", 8))).ok());
  const QDateTime set(QDate(2026, 3, 5), QTime(14, 7, 9));
  const qint64 d = set.msecsTo(context().clock());
  EXPECT_GE(d, 0);
  EXPECT_LT(d, 2000);

  // 0x3a 0x24 is 0x243a = 9274, one above the service code. ok() speaks only for an intact frame;
  // the refusal shows in the function, 67 | 0x80 = 195, and in the regime, which stays at 2.
  const Reply wrong = link->transact(write(1, 67, 906, QByteArray("\x3a\x24", 2)));
  EXPECT_TRUE(wrong.ok());
  EXPECT_EQ(wrong.func, 67 | 0x80);
  EXPECT_EQ(context().regime(), 2);
  const Reply right = link->transact(write(1, 67, 906, QByteArray("\x39\x24", 2)));  // 9273
  EXPECT_TRUE(right.ok());
  EXPECT_EQ(right.func, 67);
  EXPECT_EQ(context().regime(), 0);
}

TEST_F(SimTcp, ThreeJournalsToTheirEmptyReply) {
  start(SimKind::Tx, "7.0");
  uint8_t counter = 0;
  // Writes the tail selection, 1 for all records or 0 for the new ones, then reads blocks until an
  // empty one. The page is the high byte of the address and the counter the low byte. The counter
  // changes with each block because an identical request straight after another may be answered
  // with the same block again. Being a uint8_t, it wraps from 255 to 0 without spilling into the
  // page.
  auto readJournal = [&](int page, uint8_t tail) {
    EXPECT_TRUE(link->transact(write(1, 86, uint16_t(page * 256), QByteArray(1, char(tail)))).ok());
    QByteArray all;
    int blocks = 0;
    for (;;) {
      const Reply r = link->transact(request(1, 75, uint16_t(page * 256 + ++counter), 1024));
      EXPECT_TRUE(r.ok());
      if (!r.ok() || r.data.isEmpty()) break;
      EXPECT_LE(r.data.size(), 1024);
      all += r.data;
      // Gives up after 65 blocks, so a unit that never sends an empty reply can't hang the test.
      if (++blocks > 64) break;
    }
    return all;
  };
  // Bits of the type byte of which each record on a page must carry at least one. Page 2 takes
  // both 0x40 and 0x80, told apart below as on and off.
  const uint8_t classOfPage[3] = {0x20, 0x10, 0xC0};
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    const QByteArray all = readJournal(page, 1);
    // Only the joined stream divides into 12-byte records: 1024 = 85 × 12 + 4, so a full block
    // ends four bytes into a record.
    ASSERT_EQ(all.size() % 12, 0);
    ASSERT_GT(all.size(), 0);
    bool on = false, off = false;
    for (int i = 0; i < all.size(); i += 12) {
      const auto* r = reinterpret_cast<const uint8_t*>(all.constData()) + i;
      uint8_t sum = 0;
      for (int k = 0; k < 11; ++k) sum = uint8_t(sum + r[k]);
      EXPECT_EQ(r[11], sum) << "record " << i / 12;
      EXPECT_NE(r[0] & classOfPage[page], 0);
      EXPECT_GE(r[4], 1);  // month
      EXPECT_LE(r[4], 12);
      on |= (r[0] & 0x40) != 0;
      off |= (r[0] & 0x80) != 0;
    }
    if (page == 2) {
      EXPECT_TRUE(on && off);
    }
    if (page == 0) {
      EXPECT_GT(all.size(), 1024);  // more than one block: records straddle blocks
    }
    EXPECT_EQ(readJournal(page, 1), all);         // all stored, again
    EXPECT_TRUE(readJournal(page, 0).isEmpty());  // nothing new since
  }
  // The journal was just read to its end, so tail 0 may deliver this event alone: one 12-byte
  // record.
  unit->addEvent(MSK_EV_ALRM_ON, 3, 0);
  EXPECT_EQ(readJournal(2, 0).size(), 12);
}

TEST_F(SimTcp, FramPagesToTheTerminatingPage) {
  SimOptions o;
  o.framSamples = 150;
  start(SimKind::Tx, "7.0", o);
  int good = 0;
  int page = 64;
  for (bool ended = false; !ended && page <= 191; ++page) {
    const Reply r = link->transact(request(1, 89, uint16_t(page), 1024));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.data.size(), 1024);
    for (int s = 0; s < 64; ++s) {
      const QByteArray sample = r.data.mid(16 * s, 16);
      // A sample is good when its last byte equals the low byte of the CRC over the fifteen before
      // it. The first slot that fails marks the end of the area, as no count is read.
      if (uint8_t(sample[15]) != (rawsim::crc(sample, 15) & 0xFF)) {
        ended = true;
        break;
      }
      ++good;
    }
  }
  EXPECT_EQ(good, 150);
  // 150 = 2 × 64 + 22, so slot 22 of page 66 fails. The loop still increments page before it tests
  // ended, which leaves 67.
  EXPECT_EQ(page, 67);  // pages 64, 65 full; page 66 ends the area
}

TEST_F(SimTcp, OldJournalRingOfA58Unit) {
  start(SimKind::Rx, "5.8");
  QByteArray mem;
  for (int a = 0; a < 2048; a += 128) {
    const Reply r = link->transact(request(1, 74, uint16_t(a), 128));
    ASSERT_TRUE(r.ok());
    mem += r.data;
  }
  const Ctx c = context();
  const int head = c.at(17), tail = c.at(18), len = c.at(19);
  EXPECT_EQ((tail + len) % 128, head);
  for (int i = 0; i < 128; ++i) {
    // Walking from the tail visits the records first and the free slots after them, wrapping past
    // slot 127. A slot is a 12-byte record followed by four bytes of 0xFF.
    const QByteArray slot = mem.mid(16 * ((tail + i) % 128), 16);
    if (i < len) {
      uint8_t sum = 0;
      for (int k = 0; k < 11; ++k) sum = uint8_t(sum + uint8_t(slot[k]));
      EXPECT_EQ(uint8_t(slot[11]), sum);
      EXPECT_EQ(slot.mid(12), QByteArray(4, char(0xFF)));
    } else {
      EXPECT_EQ(slot, QByteArray(16, char(0xFF)));  // erased slots
    }
  }
}

TEST_F(SimTcp, BadCrcWrongStationAndSplitRequests) {
  start(SimKind::Tx, "6.3");
  QByteArray bad = request(1, 73, 0, 108);
  bad[6] = char(bad[6] ^ 0xFF);
  link->send(bad);
  // Damaged frames and foreign stations get silence rather than an exception reply, so each of
  // these checks waits its full 300 ms.
  EXPECT_TRUE(link->readFor(300).isEmpty());
  link->send(request(2, 73, 0, 108));
  EXPECT_TRUE(link->readFor(300).isEmpty());
  link->send(request(250, 74, 0, 18));  // no Ethernet board before 7.0
  EXPECT_TRUE(link->readFor(300).isEmpty());
  // A request in three pieces is still one request.
  const QByteArray req = request(1, 73, 736, 16);
  link->send(req.left(2));
  QThread::msleep(30);
  link->send(req.mid(2, 3));
  QThread::msleep(30);
  link->send(req.mid(5));
  const Reply r = link->receive(1, 73, 2000);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.data.size(), 16);
}

// Every fault is visible to the raw client, and switching it off restores the answers.
TEST_F(SimTcp, FaultInjectionAndRecovery) {
  start(SimKind::Tx, "7.0");
  const QByteArray req = request(1, 73, 736, 16);
  // Starts from a fresh SimFaults each time, so no earlier fault carries over. The two durations
  // are fixed here because the time limits below depend on them. A count of 1 is used up by one
  // reply, so the next request shows the recovery.
  auto with = [&](auto set) {
    SimFaults f;
    f.splitPauseMs = 60;
    f.slowMs = 300;
    set(f);
    server->setFaults(f);
  };

  with([](SimFaults& f) { f.silence.count = 1; });
  EXPECT_FALSE(link->transact(req, 400).complete);
  EXPECT_TRUE(link->transact(req).ok());

  with([](SimFaults& f) { f.badCrc.count = 1; });
  Reply r = link->transact(req);
  EXPECT_TRUE(r.complete);
  EXPECT_FALSE(r.crcOk);
  EXPECT_TRUE(link->transact(req).ok());

  with([](SimFaults& f) { f.split.count = 1; });
  r = link->transact(req);
  EXPECT_TRUE(r.ok());
  EXPECT_GE(r.chunks, 2);
  // One 60 ms pause would not reach 100 ms, so at least two pauses are expected. The client may
  // still receive pieces joined together, hence the weaker demand of two chunks.
  EXPECT_GE(r.elapsedMs, 100);

  with([](SimFaults& f) { f.garbage.count = 1; });
  r = link->transact(req);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.leading, 5);

  with([](SimFaults& f) { f.slow.count = 1; });
  r = link->transact(req);
  EXPECT_TRUE(r.ok());
  EXPECT_GE(r.elapsedMs, 250);

  with([](SimFaults& f) { f.drop.count = 1; });
  r = link->transact(req);
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(r.peerClosed);
  link = Link::tcp(server->port());
  EXPECT_TRUE(link->transact(req).ok());

  // Rates: everything silent, then faults off again.
  with([](SimFaults& f) { f.silence.rate = 1.0; });
  // A rate of 1.0 hits each reply and does not run out as a count does, so only new settings end
  // it.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(link->transact(req, 200).complete);
  server->setFaults(SimFaults{});
  EXPECT_TRUE(link->transact(req).ok());
}

// The server talks to one client at a time. The system completes the second connection while the
// first is being served; its request waits unanswered and gets its reply, without being sent
// again, once the first client closes.
TEST_F(SimTcp, NextClientIsAcceptedWhenTheFirstCloses) {
  start(SimKind::Rx, "7.0");
  EXPECT_TRUE(link->transact(request(1, 73, 0, 108)).ok());
  auto second = Link::tcp(server->port());
  ASSERT_TRUE(second->isOpen());  // waits in the listen queue
  second->send(request(1, 73, 0, 108));
  EXPECT_TRUE(second->readFor(300).isEmpty());
  link.reset();
  const Reply r = second->receive(1, 73, 2000);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(server->connectionsAccepted(), 2);
}

TEST(SimPty, ContextAndWritesOverAPseudoTerminal) {
  SimOptions o;
  o.kind = SimKind::Rx;
  o.version = QStringLiteral("5.8");
  o.eventIntervalMs = 0;
  SimUnit unit(o);
  SimServer server(unit);
  ASSERT_TRUE(server.startPty()) << server.lastError().toStdString();
  ASSERT_TRUE(server.slavePath().startsWith(QLatin1String("/dev/")));
  for (int round = 0; round < 2; ++round) {  // a second client after the first closed
    auto link = Link::pty(server.slavePath());
    ASSERT_TRUE(link->isOpen());
    const Reply r = link->transact(request(1, 73, 0, 108));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data.mid(84, 6), QByteArray("R\xF5 5.8", 6));
    EXPECT_TRUE(link->transact(write(1, 67, 906, QByteArray("\x39\x24", 2))).ok());
  }
  EXPECT_EQ(unit.regime(), 0);
  SimFaults f;
  f.split.count = 1;
  server.setFaults(f);
  auto link = Link::pty(server.slavePath());
  const Reply r = link->transact(request(1, 74, 0, 128));
  EXPECT_TRUE(r.ok());
  EXPECT_GE(r.chunks, 2);
}

// The zarnik-sim program: port file, pseudo-terminal line, faults changed
// through its control input, clean end on SIGTERM.
TEST(SimProgram, ServesTcpAndPtyAndStopsOnSigterm) {
  const QString bin = zltest::simBin();
  ASSERT_TRUE(QFile::exists(bin)) << bin.toStdString();
  QTemporaryDir dir;
  const QString portFile = dir.filePath(QStringLiteral("port"));
  QProcess p;
  p.start(bin, {QStringLiteral("--kind"), QStringLiteral("rx"), QStringLiteral("--version"), QStringLiteral("7.0"),
                QStringLiteral("--pty"), QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--port-file"),
                portFile, QStringLiteral("--silence"), QStringLiteral("1.0"), QStringLiteral("--control")});
  ASSERT_TRUE(p.waitForStarted());
  while (!p.canReadLine()) ASSERT_TRUE(p.waitForReadyRead(3000));
  const QString ptyPath = QString::fromLocal8Bit(p.readLine()).trimmed();
  EXPECT_TRUE(ptyPath.startsWith(QLatin1String("/dev/")));
  QFile f(portFile);
  // The port file may get its content later than the path is printed, so this waits up to 100 × 20
  // ms = 2 s for it.
  for (int i = 0; i < 100 && f.size() == 0; ++i) QThread::msleep(20);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const int port = f.readAll().trimmed().toInt();
  ASSERT_GT(port, 0);

  auto tcp = Link::tcp(uint16_t(port));
  auto pty = Link::pty(ptyPath);
  EXPECT_FALSE(tcp->transact(request(1, 73, 0, 108), 300).complete);  // --silence 1.0: every reply lost
  EXPECT_FALSE(pty->transact(request(1, 73, 0, 108), 300).complete);
  p.write("faults off\n");
  p.waitForBytesWritten(1000);
  Reply r;
  // The command has to reach another process, so the first requests may still be lost; ten tries
  // of 300 ms give it about three seconds.
  for (int i = 0; i < 10 && !r.ok(); ++i) r = tcp->transact(request(1, 73, 0, 108), 300);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data.mid(84, 6), QByteArray("R\xF5 7.0", 6));
  EXPECT_TRUE(pty->transact(request(1, 73, 736, 16)).ok());

  ::kill(pid_t(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(3000));
  // QProcess reports a process killed by an unhandled signal as CrashExit, so NormalExit shows
  // that the program caught SIGTERM and ended by itself.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

// A paced line: the reply leaves after the latency and takes its wire time
// (k bytes × 12 bits at the line's speed), arriving whole. Only lower bounds:
// a busy machine may make it later, never earlier.
TEST(SimPacing, RepliesTakeTheirLatencyAndWireTime) {
  struct Case {
    const char* name;
    bool pty;
    SimPacing pacing;
    QByteArray req;
  } cases[] = {
      {"pty 19200, FRAM page", true, {19200, 0}, request(1, 89, 64, 1024)},
      {"pty 9600, structure lengths", true, {9600, 0}, request(1, 73, 736, 16)},
      {"tcp 38400 after 150 ms, parameters", false, {38400, 150}, request(1, 73, 144, 145)},
      {"pty 250 ms, no line speed", true, {0, 250}, request(1, 73, 736, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions o;
    o.eventIntervalMs = 0;
    SimUnit unit(o);
    // Asking the unit directly gives the bytes the line must carry. The requests read memory that
    // does not move with the clock, so both answers are equal.
    const QByteArray expected = unit.handleFrame(c.req);
    ASSERT_FALSE(expected.isEmpty());
    SimServer server(unit);
    server.setPacing(c.pacing);
    ASSERT_TRUE(c.pty ? server.startPty() : server.startTcp(0)) << server.lastError().toStdString();
    auto link = c.pty ? Link::pty(server.slavePath()) : Link::tcp(server.port());
    ASSERT_TRUE(link->isOpen());
    const Reply r = link->transact(c.req, 10000);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.raw, expected);  // whole, nothing before or after
    // Twelve bits per byte: a 1030-byte reply at 19200 baud takes 1030 × 12 / 19200 s = 643.75 ms.
    // With baud 0 the max avoids a division by zero and the last factor makes the wire time 0.
    const double wireMs = double(expected.size()) * 12 * 1000 / std::max(1, c.pacing.baud) * (c.pacing.baud > 0);
    EXPECT_GE(double(r.elapsedMs), 0.9 * (c.pacing.latencyMs + wireMs))
        << expected.size() << " bytes, wire " << wireMs << " ms";
    server.stop();
  }
}

namespace {

// zarnik-sim started with options; its TCP port from its output line.
struct SimProcess {
  QProcess p;
  uint16_t port = 0;
  // Adds port 0 to the caller's options, so the port in use has to be read from the first output
  // line. Text that is no number after the last colon converts to 0, and start then reports
  // failure.
  bool start(const QStringList& args) {
    p.start(zltest::simBin(), args + QStringList{"--tcp", "0"});
    if (!p.waitForStarted()) return false;
    while (!p.canReadLine())
      if (!p.waitForReadyRead(5000)) return false;
    const QString line = QString::fromLocal8Bit(p.readLine()).trimmed();  // "tcp 127.0.0.1:PORT"
    port = uint16_t(line.section(QLatin1Char(':'), -1).toUInt());
    return line.startsWith(QLatin1String("tcp ")) && port != 0;
  }
  ~SimProcess() {
    // processId() is 0 when nothing runs, and kill with 0 would signal the whole process group,
    // the test included.
    if (p.state() == QProcess::NotRunning) return;
    ::kill(pid_t(p.processId()), SIGTERM);
    p.waitForFinished(5000);
  }
};

}  // namespace

// The program's unit options through its command line: the clock starts at
// --start-time; with --seed the journals are those of a unit made in this
// process with the same options; --selection, --repeat-block, --latency and
// --baud act as on a unit made here.
TEST(SimProgram, UnitAndLineOptionsOfTheCommandLine) {
  const QDateTime start(QDate(2026, 3, 5), QTime(14, 7, 9));
  struct Case {
    const char* name;
    QStringList args;
    SimJournalSelection selection;
    SimRepeatedBlock repeated;
    SimPacing pacing;
  } cases[] = {
      {"local time, shared, next, paced",
       {"--start-time", "2026-03-05T14:07:09", "--selection", "shared", "--repeat-block", "next", "--baud", "38400",
        "--latency", "100"},
       SimJournalSelection::Shared, SimRepeatedBlock::Next, {38400, 100}},
      {"ms since the epoch, defaults",
       {"--start-time", QString::number(start.toMSecsSinceEpoch())},
       SimJournalSelection::PerJournal, SimRepeatedBlock::Same, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions o;
    o.kind = SimKind::Rx;
    o.seed = 77;
    o.eventIntervalMs = 0;
    o.startMs = start.toMSecsSinceEpoch();
    o.journalSelection = c.selection;
    o.repeatedBlock = c.repeated;
    SimUnit twin(o);
    SimServer server(twin);
    ASSERT_TRUE(server.startTcp(0));
    SimProcess program;
    ASSERT_TRUE(program.start(c.args + QStringList{"--kind", "rx", "--seed", "77", "--event-interval", "0"}))
        << program.p.readAllStandardError().toStdString();

    // The clock started at --start-time and runs on.
    auto clockOf = [](const QByteArray& ctx) {
      const auto* p = reinterpret_cast<const uint8_t*>(ctx.constData()) + 64;
      return QDateTime(QDate(2000 + p[2], p[1], p[0]), QTime(p[3], p[4], p[5], p[6] | (p[7] << 8)));
    };
    auto link = Link::tcp(program.port);
    const Reply ctx = link->transact(request(1, 73, 0, 108), 5000);
    ASSERT_TRUE(ctx.ok());
    EXPECT_GE(clockOf(ctx.data), start);
    EXPECT_EQ(clockOf(ctx.data).date(), start.date());

    // Each step on both units, the same reply data (and not slower than the line allows).
    auto here = Link::tcp(server.port());
    uint8_t counter = 0;
    // Sends each request to both units so that their delivery state moves in step; a read on only
    // one would make the later comparisons differ.
    const auto step = [&](const QByteArray& req) {
      const Reply a = link->transact(req, 10000), b = here->transact(req, 10000);
      EXPECT_TRUE(a.ok() && b.ok());
      const double wireMs = c.pacing.baud ? double(a.raw.size()) * 12 * 1000 / c.pacing.baud : 0;
      EXPECT_GE(double(a.elapsedMs), 0.9 * (c.pacing.latencyMs + wireMs));
      EXPECT_EQ(a.data, b.data) << req.toHex().toStdString();
      return a.data;
    };
    // Reading to the empty reply marks everything as delivered, which the selection check below
    // relies on.
    for (int page : {0, 1, 2}) {  // every journal read whole
      while (!step(request(1, 75, uint16_t(page * 256 + ++counter), 1024)).isEmpty()) {
      }
    }
    step(write(1, 86, 2 * 256, QByteArray(1, '\1')));  // "all" for journal 2
    // Journal 0 was read to its end above. With separate selections the "all" for journal 2 leaves
    // it empty; a shared selection opens it again.
    EXPECT_EQ(step(request(1, 75, uint16_t(++counter), 1024)).isEmpty(), c.selection == SimJournalSelection::PerJournal);
    // The same frame, counter included, is sent twice in a row; a new counter would make the
    // second an ordinary read of the next block.
    const QByteArray again = request(1, 75, uint16_t(2 * 256 + ++counter), 1024);
    const QByteArray first = step(again);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(step(again) == first, c.repeated == SimRepeatedBlock::Same);
  }
}
