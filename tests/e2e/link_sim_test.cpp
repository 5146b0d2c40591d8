// The program's own link engine and transports against the simulated unit,
// over TCP on 127.0.0.1 and over a pseudo-terminal, with and without faults.
#include <algorithm>
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "core/event_records.h"
#include "core/pix_records.h"
#include "link/link_mb.h"
#include "link/link_ports.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"

namespace {

enum class Wire { Tcp, Pty, PtyAsync };

// One link with its ports, talking to one simulated unit.
class Bench {
 public:
  Bench(SimKind kind, const QString& version, Wire wire) : unit_(options(kind, version)), server_(unit_) {
    link_.ModeByteAddress = 2;
    link_.ModeByteCount = 2;
    if (wire == Wire::Tcp) {
      started_ = server_.startTcp(0);
      link_.Mode_io = TLink_mb::ioTcp;
      link_.TcpAddr = "127.0.0.1";
      link_.TcpPort = QString::number(server_.port());
      started_ = started_ && ports_.SETUP_COM(QString()) && ports_.CLIENT && ports_.CLIENT->isOpen();
    } else if (wire == Wire::PtyAsync) {
      started_ = server_.startPty();
      link_.Mode_io = TLink_mb::ioEvents;
      link_.Baud = 57600;
      started_ = started_ && ports_.SETUP_COM(server_.slavePath()) && ports_.COM.isActive();
    } else {
      started_ = server_.startPty();
      link_.Mode_io = TLink_mb::ioNormal;
      link_.Baud = 57600;
      started_ = started_ && ports_.SETUP_COM(server_.slavePath()) && ports_.SER.isOpen();
    }
    link_.OnEvent_Err = [this](bool&) { ++failures_; };
    link_.SETTIMERPOLLING(15);
    link_.SET_LINK(true);
  }
  ~Bench() {
    link_.SET_LINK(false);
    server_.stop();
  }

  bool started() const { return started_; }
  SimServer& server() { return server_; }
  SimUnit& unit() { return unit_; }
  TLink_mb& link() { return link_; }
  LinkPorts& ports() { return ports_; }
  int failures() const { return failures_; }

  // Reads one block; nothing when the unit did not answer.
  std::optional<QByteArray> read(uint8_t station, uint8_t func, uint16_t addr, uint16_t count,
                                 const QString& id = "rdBlock") {
    std::optional<QByteArray> got;
    SET_RD_REQ(req_, station, func, addr, count, id);
    req_.Count_in_waite = std::max(req_.Count_in_waite, 60);
    req_.OnData_Req = [&](bool&) { got = replyData(); };
    return run(got);
  }

  // Reads page after page: next(page data, in-out address) returns true to go on.
  int readPaged(uint8_t station, uint8_t func, uint16_t addr, uint16_t count,
                const std::function<bool(const QByteArray&, uint16_t&)>& next) {
    int pages = 0;
    bool done = false;
    SET_RD_REQ(req_, station, func, addr, count, "rdPaged");
    req_.Count_in_waite = std::max(req_.Count_in_waite, 60);
    req_.OnData_Req = [&](bool& again) {
      ++pages;
      uint16_t a = req_.Beg_adress;
      again = next(replyData(), a);
      req_.Beg_adress = a;
      if (!again) done = true;
    };
    const int before = failures_;
    req_.WRITE_REQUEST();
    zltest::waitFor([&] { return done || failures_ > before; }, 60000);
    return done ? pages : -1;
  }

  // Writes data; true when the unit acknowledged it.
  bool write(uint8_t station, uint8_t func, uint16_t addr, const QByteArray& data, const QString& id = "wrBlock") {
    bool acked = false;
    SET_WR_REQ(req_, station, func, addr, uint16_t(data.size()), id);
    // This bench tests the unit over real wires, not the waiting limits: a
    // machine busy with other tests must not turn a late reply into a failure.
    req_.Count_in_waite = 60;
    req_.OnData_Req = [&](bool&) { link_.BLOCKWRITEDATA(data.constData(), data.size(), 0); };
    link_.OnTicket = [&](TLink_mb*) { acked = true; };
    const int before = failures_;
    req_.WRITE_REQUEST();
    zltest::waitFor([&] { return acked || failures_ > before; }, 20000);
    link_.OnTicket = nullptr;
    return acked;
  }

 private:
  static SimOptions options(SimKind kind, const QString& version) {
    SimOptions o;
    o.kind = kind;
    o.version = version;
    o.eventIntervalMs = 0;
    return o;
  }
  QByteArray replyData() const {
    QByteArray d(link_.BACK_LENGHT(), '\0');
    link_.BLOCKREADDATA(d.data(), d.size(), 0);
    return d;
  }
  std::optional<QByteArray> run(std::optional<QByteArray>& got) {
    const int before = failures_;
    req_.WRITE_REQUEST();
    zltest::waitFor([&] { return got.has_value() || failures_ > before; }, 20000);
    return got;
  }

  SimUnit unit_;
  SimServer server_;
  TLink_mb link_;
  LinkPorts ports_{link_, QString()};
  TReq_mb req_{&link_};
  bool started_ = false;
  int failures_ = 0;
};

QByteArray versionOf(const QByteArray& reply) {
  return reply.mid(CONTEXT_REPLY_CONTEXT + 20, 10);
}

class LinkSim : public ::testing::TestWithParam<Wire> {};

TEST_P(LinkSim, ContextOfTransmitterAndReceiver) {
  struct Case { SimKind kind; const char* version; QByteArray expected; };
  const Case cases[] = {
      {SimKind::Tx, "7.0", QByteArray("\xD2\xF5 7.0", 6)},  // "Тх 7.0" in code page 1251
      {SimKind::Rx, "5.8", QByteArray("R\xF5 5.8", 6)},     // "Rх 5.8"
  };
  for (const auto& c : cases) {
    Bench b(c.kind, c.version, GetParam());
    ASSERT_TRUE(b.started());
    const auto reply = b.read(1, 73, 0, 108, "rdJKI");
    ASSERT_TRUE(reply.has_value()) << c.version;
    ASSERT_EQ(reply->size(), 108);
    EXPECT_TRUE(versionOf(*reply).startsWith(c.expected)) << versionOf(*reply).toHex().constData();
    EXPECT_EQ(uint8_t(reply->at(CONTEXT_REPLY_CONTEXT + 32)), 2) << "the unit starts in service";
  }
}

TEST_P(LinkSim, ParametersReadWriteBack) {
  Bench b(SimKind::Tx, "7.0", GetParam());
  ASSERT_TRUE(b.started());
  const auto block = b.read(1, 73, 144, 145, "rdParamTx");
  ASSERT_TRUE(block.has_value());
  ASSERT_EQ(block->size(), 145);
  QByteArray changed = *block;
  changed[5] = char(changed[5] ^ 0x01);
  ASSERT_TRUE(b.write(1, 67, 144, changed, "wrParamTx"));
  const auto again = b.read(1, 73, 144, 145, "rdParamTx");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, changed);
}

TEST_P(LinkSim, ClockWriteAndOutOfService) {
  Bench b(SimKind::Tx, "7.0", GetParam());
  ASSERT_TRUE(b.started());
  const QByteArray clock("\x05\x03\x1A\x0E\x07\x09\x00\x00", 8);
  ASSERT_TRUE(b.write(1, 67, 896, clock, "wrClock"));
  const auto ctx = b.read(1, 73, 64, 8);
  ASSERT_TRUE(ctx.has_value());
  EXPECT_EQ(ctx->left(4), clock.left(4));  // day, month, year, hour (seconds run on)

  ASSERT_TRUE(b.write(1, 67, 906, QByteArray("\x01\x00", 2), "wrVivod"));  // wrong code
  EXPECT_EQ(b.unit().regime(), 2);
  ASSERT_TRUE(b.write(1, 67, 906, QByteArray("\x39\x24", 2), "wrVivod"));  // 9273
  EXPECT_EQ(b.unit().regime(), 0);
}

TEST_P(LinkSim, AllThreeJournalsToTheirEmptyReply) {
  Bench b(SimKind::Tx, "7.0", GetParam());
  ASSERT_TRUE(b.started());
  for (int journal = 0; journal < MAX_PAGE_EV; ++journal) {
    ASSERT_TRUE(b.write(1, 86, uint16_t(journal * 256), QByteArray(1, '\x01'), "wrEventTail"));
    QByteArray stream;
    const int pages = b.readPaged(1, 75, uint16_t(journal * 256), 1024, [&](const QByteArray& d, uint16_t& a) {
      stream += d;
      a = uint16_t(journal * 256 + ((a + 1) & 0xFF));
      return !d.isEmpty();
    });
    ASSERT_GT(pages, 1) << "journal " << journal;
    ASSERT_EQ(stream.size() % SIZE_EVENT, 0);
    ASSERT_FALSE(stream.isEmpty());
    for (int i = 0; i < stream.size(); i += SIZE_EVENT) {
      const TEVENT_V7 ev = eventFromBytes(reinterpret_cast<const uint8_t*>(stream.constData()) + i);
      ASSERT_TRUE(eventCheckSumValid(ev)) << "journal " << journal << " record " << i / SIZE_EVENT;
    }
  }
}

TEST_P(LinkSim, MeasurementPagesToTheEnd) {
  Bench b(SimKind::Tx, "7.0", GetParam());
  ASSERT_TRUE(b.started());
  int good = 0;
  bool ended = false;
  const int pages = b.readPaged(1, 89, START_PIX, SIZE_PIX_PAGE, [&](const QByteArray& d, uint16_t& page) {
    for (int i = 0; i + SIZE_PIX <= d.size(); i += SIZE_PIX) {
      if (!pixCrcValid(reinterpret_cast<const uint8_t*>(d.constData()) + i)) {
        ended = true;
        return false;
      }
      ++good;
    }
    ++page;
    return page <= END_PIX && d.size() == SIZE_PIX_PAGE;
  });
  EXPECT_GT(pages, 1);
  EXPECT_TRUE(ended);
  EXPECT_EQ(good, 200);
}

TEST_P(LinkSim, OldJournalRingOfFirmware5) {
  Bench b(SimKind::Tx, "5.8", GetParam());
  ASSERT_TRUE(b.started());
  QByteArray ring;
  const int pages = b.readPaged(1, 74, 0, 128, [&](const QByteArray& d, uint16_t& a) {
    ring += d;
    a = uint16_t(a + 128);
    return ring.size() < EVENT_SIZE;
  });
  ASSERT_EQ(pages, 16);
  ASSERT_EQ(ring.size(), EVENT_SIZE);
  const auto ctx = b.read(1, 73, 64, 44);
  ASSERT_TRUE(ctx.has_value());
  const SimOldRing expected = b.unit().oldRing();
  EXPECT_EQ(ring, expected.memory());
  EXPECT_EQ(uint8_t(ctx->at(17)), expected.head());
  EXPECT_EQ(uint8_t(ctx->at(18)), expected.tail());
}

TEST_P(LinkSim, ResendsThroughInjectedFaults) {
  Bench b(SimKind::Rx, "7.0", GetParam());
  ASSERT_TRUE(b.started());
  struct Case { const char* name; std::function<void(SimFaults&)> set; };
  const Case cases[] = {
      {"bad CRC", [](SimFaults& f) { f.badCrc.count = 2; }},
      {"silence", [](SimFaults& f) { f.silence.count = 2; }},
      {"split", [](SimFaults& f) { f.split.count = 3; f.splitPauseMs = 20; }},
      {"garbage", [](SimFaults& f) { f.garbage.count = 3; }},
      {"slow", [](SimFaults& f) { f.slow.count = 1; f.slowMs = 120; }},
  };
  for (const auto& c : cases) {
    SimFaults f;
    c.set(f);
    b.server().setFaults(f);
    const auto reply = b.read(1, 73, 0, 108, "rdJKI");
    EXPECT_TRUE(reply.has_value()) << c.name;
    if (reply) {
      EXPECT_EQ(reply->size(), 108) << c.name;
    }
  }
  EXPECT_EQ(b.failures(), 0);
  // A unit that stays silent beyond the resend budget is reported once, and
  // the link goes on with the next request when it answers again.
  SimFaults mute;
  mute.silence.count = 3;
  b.server().setFaults(mute);
  EXPECT_FALSE(b.read(1, 73, 0, 108, "rdJKI").has_value());
  EXPECT_EQ(b.failures(), 1);
  EXPECT_TRUE(b.read(1, 73, 0, 108, "rdJKI").has_value());
}

INSTANTIATE_TEST_SUITE_P(Wires, LinkSim, ::testing::Values(Wire::Tcp, Wire::Pty),
                         [](const auto& info) { return info.param == Wire::Tcp ? "Tcp" : "Pty"; });

TEST(LinkSimTcp, DroppedConnectionIsReportedAndReconnectRecovers) {
  Bench b(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(b.started());
  SimFaults f;
  f.drop.count = 1;
  b.server().setFaults(f);
  EXPECT_FALSE(b.read(1, 73, 0, 108, "rdJKI").has_value());
  EXPECT_FALSE(b.ports().CLIENT->isOpen());
  b.ports().CLOSE_COM();
  ASSERT_TRUE(b.ports().SETUP_COM(QString()));
  const auto reply = b.read(1, 73, 0, 108, "rdJKI");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->size(), 108);
}

// The asynchronous serial mode: the port's own threads deliver the reply
// chunks, which gather (at most 255 bytes) until the engine's next tick.
TEST(LinkSimAsync, ContextAndParametersThroughTheAsynchronousPort) {
  Bench b(SimKind::Tx, "7.0", Wire::PtyAsync);
  ASSERT_TRUE(b.started());
  const auto ctx = b.read(1, 73, 0, 108, "rdJKI");
  ASSERT_TRUE(ctx.has_value());
  EXPECT_EQ(ctx->size(), 108);
  const auto block = b.read(1, 73, 144, 145, "rdParamTx");
  ASSERT_TRUE(block.has_value());
  ASSERT_EQ(block->size(), 145);
  ASSERT_TRUE(b.write(1, 67, 144, *block, "wrParamTx"));
  SimFaults f;
  f.badCrc.count = 1;
  b.server().setFaults(f);
  EXPECT_TRUE(b.read(1, 73, 0, 108, "rdJKI").has_value()) << "resent after a bad CRC";
  EXPECT_EQ(b.failures(), 0);
}

// The idle polling keeps the pace of the ticks whichever exchange runs: the
// rounds the owner queues as the queue runs dry (a context read, or a context
// read and a journal block) go out once per three ticks a request: not more
// often, and not much less.
TEST(LinkSimPace, IdlePollingKeepsThePaceOfTheTicks) {
  struct Case { bool tickExchange; int perRound; };
  const Case cases[] = {{true, 1}, {false, 1}, {true, 2}, {false, 2}};
  for (const auto& c : cases) {
    const std::string what = (c.tickExchange ? "tick exchange, " : "fast exchange, ") + std::to_string(c.perRound);
    Bench b(SimKind::Tx, "7.0", Wire::Tcp);
    ASSERT_TRUE(b.started());
    TLink_mb& link = b.link();
    link.setTickExchange(c.tickExchange);
    TReq_mb context{&link}, block{&link};
    SET_RD_REQ(context, 1, 73, 0, 108, "rdJKI");
    SET_RD_REQ(block, 1, 73, 144, 145, "rdBlock");
    context.Count_in_waite = block.Count_in_waite = 60;
    link.OnEmptyReq = [&](TLink_mb*) {
      context.WRITE_REQUEST();
      if (c.perRound == 2) block.WRITE_REQUEST();
    };
    ASSERT_TRUE(zltest::waitFor([&] { return b.server().repliesSent() > 2; }, 10000)) << what;
    constexpr int kTicks = 60;
    const quint64 from = link.tickCount();
    const int framesBefore = b.server().framesReceived();
    ASSERT_TRUE(zltest::waitFor([&] { return link.tickCount() >= from + kTicks; }, 60000)) << what;
    const int frames = b.server().framesReceived() - framesBefore;
    link.OnEmptyReq = nullptr;
    // One frame may be on its way at either end of the count. From below: a
    // request every three ticks, give or take a round that waited for a late
    // reply (half of them at the least); the idle pace is not slower.
    EXPECT_LE(frames, kTicks / 3 + c.perRound) << what;
    EXPECT_GE(frames, kTicks / 3 / 2) << what;
  }
}

// Work that is not idle polling (a read-all, the journals) queued while an
// idle round waits for its tick does not wait with it: the round goes at
// once, in its place at the head of the queue, and the work right after it.
// The polling period is made very long once a round waits: only the release
// can send anything before the run's end.
TEST(LinkSimPace, WorkQueuedBehindAWaitingIdleRoundGoesAtOnce) {
  Bench b(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(b.started());
  TLink_mb& link = b.link();
  bool busy = false;
  link.isIdlePolling = [&] { return !busy; };
  TReq_mb context{&link}, work{&link};
  SET_RD_REQ(context, 1, 73, 0, 108, "rdJKI");
  SET_RD_REQ(work, 1, 73, 144, 145, "rdParamTx");
  context.Count_in_waite = work.Count_in_waite = 60;
  QStringList sent;
  link.onLogLine = [&](const QString& l) {
    if (l.contains(QStringLiteral("Передача:"))) sent << (l.contains(QStringLiteral("rdJKI")) ? "rdJKI" : "work");
  };
  int workDone = 0;
  work.OnData_Req = [&](bool&) { ++workDone; };
  link.OnEmptyReq = [&](TLink_mb*) { context.WRITE_REQUEST(); };
  // A round waits for its tick: queued, not started.
  ASSERT_TRUE(zltest::waitFor(
      [&] { return sent.size() >= 2 && link.NUM_REQ == 1 && link.PHASE_OPERATE == TLink_mb::no_operate; }, 20000));
  link.SETTIMERPOLLING(600000);
  const quint64 ticks = link.tickCount();
  const int before = int(sent.size());
  busy = true;
  work.WRITE_REQUEST();
  ASSERT_TRUE(zltest::waitFor([&] { return workDone == 1; }, 20000)) << sent.join(' ').toStdString();
  EXPECT_EQ(link.tickCount(), ticks);
  ASSERT_GE(sent.size(), before + 2);
  EXPECT_EQ(sent.mid(before, 2).join(' '), QStringLiteral("rdJKI work"));
  link.onLogLine = nullptr;
  link.OnEmptyReq = nullptr;
}

// With the tick exchange a request goes out in the tick after the previous one
// completed: its reply is taken in one tick, the request completes in the
// next, and the next queued request is sent in the tick after that.
TEST(LinkSimPace, TickExchangeSendsInTheTickAfterTheCompletion) {
  Bench b(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(b.started());
  TLink_mb& link = b.link();
  link.setTickExchange(true);
  std::vector<quint64> sentAt, takenAt;
  link.onLogLine = [&](const QString& l) {
    if (l.startsWith(QStringLiteral("Начало передачи кадра"))) sentAt.push_back(link.tickCount());
    if (l.contains(QStringLiteral("Успешный прием кадра"))) takenAt.push_back(link.tickCount());
  };
  TReq_mb read{&link};
  SET_RD_REQ(read, 1, 73, 0, 108, "rdJKI");
  read.Count_in_waite = 60;
  int done = 0;
  read.OnData_Req = [&](bool&) { ++done; };
  constexpr int kReads = 5;
  for (int i = 0; i < kReads; ++i) read.WRITE_REQUEST();
  ASSERT_TRUE(zltest::waitFor([&] { return done == kReads; }, 30000));
  link.onLogLine = nullptr;
  ASSERT_EQ(sentAt.size(), size_t(kReads));
  ASSERT_EQ(takenAt.size(), size_t(kReads));
  for (int i = 1; i < kReads; ++i) EXPECT_EQ(sentAt[i], takenAt[i - 1] + 2) << i;
}

// Replies handed on one byte every millisecond, as a serial-to-Ethernet
// converter at 9600 bit/s does, are taken whole at both paces, over TCP and
// over a pseudo-terminal: nothing is judged before it is complete.
TEST(LinkSimLine, RepliesOneByteAMillisecondAreTakenAtBothPaces) {
  for (const Wire wire : {Wire::Tcp, Wire::Pty}) {
    for (const bool tick : {false, true}) {
      const std::string what = std::string(wire == Wire::Tcp ? "TCP" : "pty") + (tick ? ", tick pace" : ", fast pace");
      Bench b(SimKind::Tx, "7.0", wire);
      ASSERT_TRUE(b.started()) << what;
      b.link().setTickExchange(tick);
      SimPacing p;
      p.trickleMs = 1;
      b.server().setPacing(p);
      int rejected = 0;
      b.link().onLogLine = [&](const QString& l) { rejected += l.contains(QStringLiteral("Ошибка приема")); };
      for (int i = 0; i < 2; ++i) {
        const auto block = b.read(1, 73, 144, 145, "rdParamTx");
        ASSERT_TRUE(block.has_value()) << what;
        EXPECT_EQ(block->toHex(), b.unit().hostRam(144, 145).toHex()) << what;
      }
      b.link().onLogLine = nullptr;
      EXPECT_EQ(rejected, 0) << what;
      EXPECT_EQ(b.failures(), 0) << what;
      EXPECT_EQ(b.server().framesReceived(), 2) << what << ": nothing was sent twice";
    }
  }
}

// A unit that ignores requests coming sooner than 25 ms after its last
// reply answers the resends, which come later: after two requests in a row
// left unanswered at the fast pace the link stays on the ticks, and every
// read after that is answered at the first request.
TEST(LinkSimLine, UnitNeedingAPauseBetweenExchangesPutsTheLinkOnTheTicks) {
  Bench b(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(b.started());
  SimPacing p;
  p.minGapMs = 25;
  b.server().setPacing(p);
  // Two ticks of 20 ms between a reply and the next request at the tick pace.
  b.link().SETTIMERPOLLING(20);
  ASSERT_FALSE(b.link().tickExchange());
  QStringList told;
  b.link().onLogLine = [&](const QString& l) {
    if (l.contains(TLink_mb::kPaceFallbackText)) told << l;
  };
  int fallbacks = 0;
  b.link().onPaceFallback = [&](TLink_mb*) { ++fallbacks; };
  for (int i = 0; i < 8; ++i) {
    const auto block = b.read(1, 73, 144, 145, "rdParamTx");
    ASSERT_TRUE(block.has_value()) << i;
    EXPECT_EQ(*block, b.unit().hostRam(144, 145)) << i;
  }
  b.link().onLogLine = nullptr;
  EXPECT_TRUE(b.link().paceFellBack());
  EXPECT_TRUE(b.link().tickExchange());
  EXPECT_EQ(fallbacks, 1);
  EXPECT_EQ(told.size(), 1);
  EXPECT_EQ(b.failures(), 0);
  const int ignored = b.server().requestsIgnored();
  EXPECT_GE(ignored, 2);
  // On the ticks the unit keeps up: no request is ignored any more.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.read(1, 73, 144, 145, "rdParamTx").has_value());
  EXPECT_EQ(b.server().requestsIgnored(), ignored);
  // A new unit session starts at the pace set again.
  b.link().restorePace();
  EXPECT_FALSE(b.link().tickExchange());
  EXPECT_FALSE(b.link().paceFellBack());
}

}  // namespace
