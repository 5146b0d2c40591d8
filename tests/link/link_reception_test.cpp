// Reception at both paces of the exchange: replies assembled from chunks cut
// anywhere, one byte at a time included, and judged only when complete or
// once the line is silent; resends only after the silence.
#include <QTest>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "support/test_support.h"

using namespace linktest;

namespace {

enum class Pace { Tick, Fast };

std::string paceName(const ::testing::TestParamInfo<Pace>& info) {
  return info.param == Pace::Tick ? "Tick" : "Fast";
}

// The link at one pace. At the tick pace the test drives the ticks itself;
// at the fast pace the engine runs on its own (the polling timer is far too
// slow to matter), and the test tells it that bytes came, as a descriptor
// becoming readable does.
struct PacedFixture : LinkFixture, ::testing::WithParamInterface<Pace> {
  bool fast() const { return GetParam() == Pace::Fast; }

  void SetUp() override {
    LinkFixture::SetUp();
    if (!fast()) return;
    link.setTickExchange(false);
    link.SETTIMERPOLLING(3600000);
    link.SET_LINK(true);
  }
  void TearDown() override { link.SET_LINK(false); }

  // Bytes from the unit: taken at the next tick, or at once.
  void deliver(const QByteArray& bytes) {
    tr.feed(bytes);
    if (fast())
      link.bytesArrived();
    else
      tick();
  }
  // Runs the engine until pred holds: tick by tick, or by letting it run.
  bool until(const std::function<bool()>& pred, int ticks = 50) {
    if (fast()) return zltest::waitFor(pred, 3000);
    for (int i = 0; i < ticks && !pred(); ++i) tick();
    return pred();
  }
  // Queues a read and waits for its first transmission.
  void queue(TReq_mb& r, uint16_t count, uint16_t addr, std::vector<QByteArray>* got, int repeat = 2) {
    SET_RD_REQ(r, 1, READ_DATA_HOST_RAM, addr, count, "rdX");
    r.Count_repeat = repeat;
    r.Count_in_waite = 200;  // one byte a tick is slow, not lost
    r.OnData_Req = [this, got](bool&) {
      QByteArray d;
      for (int i = 0; i < link.BACK_LENGHT(); ++i) d.append(char(link.READDATA(uint16_t(i))));
      got->push_back(d);
    };
    r.WRITE_REQUEST();
  }
  bool rejectedWith(const QString& text) const { return countLines(text) == 1; }
  // Lets what runs end, then starts a case afresh.
  void freshCase() {
    ASSERT_TRUE(until([&] { return link.NUM_REQ == 0; }, 2000));
    link.clearLog();
    tr.sent.clear();
    tr.pending.clear();
  }
};

// ---------------------------------------------------------------- any chunking

// Three reads answered by one stream of replies, cut at every position (and
// once into single bytes): each cut gives the same three replies, the first
// chunk of one cut holding two replies and the start of the third. Nothing
// is rejected and nothing is sent twice.
struct StreamCut : PacedFixture {};

TEST_P(StreamCut, EveryCutGivesTheSameReplies) {
  const std::vector<QByteArray> data = {pattern(7, 0x30), QByteArray(), pattern(12, 0x01)};
  QByteArray stream;
  std::vector<int> ends;  // where each reply ends in the stream
  for (const QByteArray& d : data) {
    stream += replyFrame(1, 0x49, d);
    ends.push_back(int(stream.size()));
  }
  // Cuts: every position into two chunks, and all positions at once.
  std::vector<std::vector<int>> cuts;
  for (int p = 1; p < stream.size(); ++p) cuts.push_back({p});
  std::vector<int> all;
  for (int p = 1; p < stream.size(); ++p) all.push_back(p);
  cuts.push_back(all);

  for (const std::vector<int>& cut : cuts) {
    const std::string what = cut.size() == 1 ? "cut at " + std::to_string(cut[0]) : "single bytes";
    freshCase();
    std::vector<QByteArray> got;
    TReq_mb reqs[3] = {TReq_mb{&link}, TReq_mb{&link}, TReq_mb{&link}};
    for (int i = 0; i < 3; ++i) queue(reqs[i], uint16_t(data[i].size()), uint16_t(0x100 * i), &got);
    ASSERT_TRUE(until([&] { return tr.sent.size() == 1; })) << what;

    int from = 0;
    std::vector<int> bounds = cut;
    bounds.push_back(int(stream.size()));
    for (int to : bounds) {
      deliver(stream.mid(from, to - from));
      // The replies complete within the stream so far have been taken, and
      // the request after the last of them has gone out.
      const int done = int(std::count_if(ends.begin(), ends.end(), [&](int e) { return e <= to; }));
      ASSERT_TRUE(until([&] { return int(got.size()) == done && int(tr.sent.size()) == std::min(done + 1, 3); }))
          << what << ", after byte " << to << ": " << got.size() << " replies, " << tr.sent.size() << " sent";
      from = to;
    }
    ASSERT_TRUE(until([&] { return link.NUM_REQ == 0; })) << what;
    ASSERT_EQ(got.size(), 3u) << what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[size_t(i)], data[size_t(i)]) << what << ", reply " << i;
    EXPECT_EQ(tr.sent.size(), 3u) << what;
    EXPECT_EQ(errCalls, 0) << what;
    EXPECT_FALSE(logContains("Ошибка приема")) << what;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Paces, StreamCut, ::testing::Values(Pace::Tick, Pace::Fast), paceName);

// ---------------------------------------------------------------- judging

struct Judging : PacedFixture {};

// Bytes before the reply, the address byte among them, are passed over
// whichever chunks they come in.
TEST_P(Judging, GarbageBeforeTheReplyIsPassedOverInAnyChunks) {
  const QByteArray reply = replyFrame(1, 0x49, hx("11 22 33"));
  const QByteArray cases[] = {hx("FF 00 7E"), hx("01 FF"), hx("01 01 FF 55")};
  for (const QByteArray& junk : cases) {
    for (int chunk : {1, 2, 100}) {
      freshCase();
      std::vector<QByteArray> got;
      queue(req, 3, 0, &got);
      ASSERT_TRUE(until([&] { return tr.sent.size() == 1; }));
      const QByteArray all = junk + reply;
      for (int i = 0; i < all.size(); i += chunk) deliver(all.mid(i, chunk));
      ASSERT_TRUE(until([&] { return !got.empty(); })) << junk.toHex().constData() << " in chunks of " << chunk;
      EXPECT_EQ(got[0], hx("11 22 33"));
      EXPECT_EQ(tr.sent.size(), 1u);
      EXPECT_FALSE(logContains("Ошибка приема"));
    }
  }
}

// What can form no reply is rejected only once the line is silent, with the
// text of how far it got; the resend follows the silence.
TEST_P(Judging, WhatFormsNoReplyIsRejectedOnceTheLineIsSilent) {
  struct Case { const char* name; QByteArray bytes; QString text; };
  QByteArray badCrc = replyFrame(1, 0x49, hx("11 22"));
  badCrc[7] = char(badCrc[7] ^ 0x01);
  const Case cases[] = {
      {"another station", replyFrame(2, 0x49, hx("11 22")), kText1},
      {"another function", replyFrame(1, 0x43, hx("11 22")), kText2},
      {"bad CRC", badCrc, kText9},
  };
  for (const Case& c : cases) {
    freshCase();
    std::vector<QByteArray> got;
    queue(req, 2, 0, &got);
    ASSERT_TRUE(until([&] { return tr.sent.size() == 1; }));
    // Byte by byte: none of them is judged while they keep coming.
    for (int i = 0; i < c.bytes.size(); ++i) {
      deliver(c.bytes.mid(i, 1));
      if (c.text != kText9) {
        ASSERT_FALSE(logContains("Ошибка приема")) << c.name << " byte " << i;
      }
      ASSERT_EQ(tr.sent.size(), 1u) << c.name << ": resent while bytes still came";
    }
    ASSERT_TRUE(until([&] { return tr.sent.size() == 2; })) << c.name;
    EXPECT_TRUE(rejectedWith(c.text)) << c.name;
    deliver(replyFrame(1, 0x49, hx("33 44")));
    ASSERT_TRUE(until([&] { return !got.empty(); })) << c.name;
    EXPECT_EQ(got[0], hx("33 44"));
  }
}

// The rest of a rejected reply still arriving holds the resend back.
TEST_P(Judging, RestOfARejectedReplyHoldsTheResendBack) {
  std::vector<QByteArray> got;
  queue(req, 8, 0, &got);
  ASSERT_TRUE(until([&] { return tr.sent.size() == 1; }));
  // The unit's reply to another station's request first, then ours.
  QByteArray bad = replyFrame(1, 0x49, pattern(8));
  bad[5] = char(bad[5] ^ 0x40);
  deliver(bad);
  EXPECT_TRUE(rejectedWith(kText9));
  for (int i = 0; i < 4; ++i) {
    deliver(hx("AA"));  // line noise after it
    EXPECT_EQ(tr.sent.size(), 1u) << i;
  }
  ASSERT_TRUE(until([&] { return tr.sent.size() == 2; }));
  EXPECT_EQ(tr.sent[1], tr.sent[0]);
  deliver(replyFrame(1, 0x49, pattern(8)));
  ASSERT_TRUE(until([&] { return !got.empty(); }));
  EXPECT_EQ(got[0], pattern(8));
  EXPECT_EQ(errCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Paces, Judging, ::testing::Values(Pace::Tick, Pace::Fast), paceName);

// ---------------------------------------------------------------- silence

TEST(LinkSilence, GapOverTcpIsTheMinimumAndOnASerialLineThreeAndAHalfCharacters) {
  struct Case { TLink_mb::TMode_io mode; int baud; int minGap; int poll; int gapMs; int ticks; };
  const Case cases[] = {
      {TLink_mb::ioTcp, 9600, 2, 30, 2, 1},
      {TLink_mb::ioTcp, 9600, 40, 30, 40, 2},
      {TLink_mb::ioNormal, 9600, 2, 30, 5, 1},
      {TLink_mb::ioNormal, 1200, 2, 30, 35, 2},
      {TLink_mb::ioNormal, 1200, 2, 10, 35, 4},
  };
  for (const Case& c : cases) {
    TLink_mb link;
    link.Mode_io = c.mode;
    link.Baud = c.baud;
    link.setMinGapMs(c.minGap);
    link.SETTIMERPOLLING(c.poll);
    EXPECT_EQ(link.silenceGapMs(), c.gapMs) << c.baud << " min " << c.minGap;
    EXPECT_EQ(link.silentTicks(), c.ticks) << c.baud << " poll " << c.poll;
  }
}

}  // namespace
