// Requests belong to the link session that queued them: when the connection
// ends, every queued request and the one under way end with the reason, and
// nothing of them is sent on the next connection; while there is no
// connection a request ends at once instead of waiting for one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <vector>

#include "link_fixture.h"

using namespace linktest;

namespace {

struct Ended {
  QString id;
  QString reason;
  int session;
};

struct SessionFixture : LinkFixture {
  std::vector<Ended> ended;
  TReq_mb write{&link};
  TReq_mb read2{&link};
  int writeHandlerCalls = 0;

  void SetUp() override {
    LinkFixture::SetUp();
    link.onRequestEnded = [this](const TRequest_bus& r, const QString& why) { ended.push_back({r.ID, why, r.session}); };
  }
  void queueWrite() {
    SET_WR_REQ(write, 1, WRITE_DATA_HOST_RAM, 144, 4, "wrParamTx");
    write.OnData_Req = [this](bool& send) {
      ++writeHandlerCalls;
      for (int i = 0; i < 4; ++i) link.WRITEDATA(uint16_t(i), uint8_t(0xA0 + i));
      send = true;
    };
    write.WRITE_REQUEST();
  }
  void queueRead(const char* id) {
    SET_RD_REQ(read2, 1, READ_DATA_HOST_RAM, 144, 8, id);
    read2.OnData_Req = [this](bool&) { ++handlerCalls; };
    read2.WRITE_REQUEST();
  }
  // Frames sent with this function code.
  int sentWith(uint8_t code) const {
    int n = 0;
    for (const QByteArray& f : tr.sent)
      if (f.size() > 1 && uint8_t(f[1]) == code) ++n;
    return n;
  }
};

// Wherever the ending finds a request — queued, in flight, waiting for a
// resend — it ends with the reason, head first, and the next connection
// sends only what is queued after it.
TEST_F(SessionFixture, EndingTheSessionEndsEveryRequestWhereverItIs) {
  struct Case {
    const char* name;
    int ticksBefore;   // ticks run before the session ends
    bool replyLost;    // the first frame gets no reply
  };
  const Case cases[] = {
      {"queued, nothing sent yet", 0, false},
      {"the write in flight", 1, true},
      {"the write waiting to be resent", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.endSession(QStringLiteral("reset"));
    ended.clear();
    tr.sent.clear();
    tr.pending.clear();
    writeHandlerCalls = 0;
    tr.onSend = nullptr;
    const int first = link.session();

    queueWrite();
    queueRead("rdParamTx");
    tick(c.ticksBefore);
    const int sentBefore = sentWith(WRITE_DATA_HOST_RAM);
    link.endSession(QStringLiteral("связь прервана"));
    EXPECT_EQ(link.session(), first + 1);
    EXPECT_EQ(link.NUM_REQ, 0);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].id, QStringLiteral("wrParamTx"));
    EXPECT_EQ(ended[1].id, QStringLiteral("rdParamTx"));
    EXPECT_EQ(ended[0].reason, QStringLiteral("связь прервана"));
    EXPECT_EQ(ended[0].session, first);

    // The next connection: a reply of the old exchange arriving late is
    // not taken, and only the new request goes out.
    autoReply();
    tr.feed(replyFrame(1, WRITE_DATA_HOST_RAM, QByteArray()));
    TReq_mb ctx{&link};
    SET_RD_REQ(ctx, 1, READ_DATA_HOST_RAM, 0, 44, "rdJKI");
    int ctxReplies = 0;
    ctx.OnData_Req = [&](bool&) { ++ctxReplies; };
    ctx.WRITE_REQUEST();
    runUntilIdle(100);
    EXPECT_EQ(sentWith(WRITE_DATA_HOST_RAM), sentBefore) << "the write never goes out on the next connection";
    EXPECT_EQ(ctxReplies, 1);
    EXPECT_EQ(ticketCalls, 0) << "no acknowledgement is taken for the ended write";
    EXPECT_EQ(handlerCalls, 0) << "the ended read's handler is never called";
  }
}

// A handler that ends the session (another unit answered) leaves the engine
// ready: the next request goes out and is answered, and nothing of the old
// session runs again.
TEST_F(SessionFixture, AHandlerThatEndsTheSessionLeavesTheEngineReady) {
  autoReply();
  TReq_mb first{&link};
  SET_RD_REQ(first, 1, READ_DATA_HOST_RAM, 144, 8, "rdParamTx");
  first.OnData_Req = [&](bool& again) {
    again = true;  // would ask the same request again
    link.endSession(QStringLiteral("на линии другой аппарат"));
  };
  first.WRITE_REQUEST();
  queueWrite();
  runUntilIdle(50);
  EXPECT_EQ(sentWith(WRITE_DATA_HOST_RAM), 0);
  ASSERT_EQ(ended.size(), 2u) << "the head and the write behind it";

  int replies = 0;
  TReq_mb next{&link};
  SET_RD_REQ(next, 1, READ_DATA_HOST_RAM, 0, 44, "rdJKI");
  next.OnData_Req = [&](bool&) { ++replies; };
  next.WRITE_REQUEST();
  const size_t sentBefore = tr.sent.size();
  runUntilIdle(50);
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(tr.sent.size(), sentBefore + 1) << "the new request once, the old one never again";
}

// With no connection to send on, a request is not kept for the next one: it
// ends at once (told after the caller has returned) with the reason given.
TEST_F(SessionFixture, WithoutAConnectionARequestEndsAtOnce) {
  link.setAccepting(false, QStringLiteral("связь отключена"));
  queueWrite();
  EXPECT_EQ(link.NUM_REQ, 0);
  EXPECT_TRUE(ended.empty()) << "not told from inside the caller";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.empty(); }, 1000));
  EXPECT_EQ(ended[0].id, QStringLiteral("wrParamTx"));
  EXPECT_EQ(ended[0].reason, QStringLiteral("связь отключена"));
  EXPECT_EQ(writeHandlerCalls, 0);

  link.setAccepting(true);
  autoReply();
  runUntilIdle(50);
  EXPECT_TRUE(tr.sent.empty()) << "nothing refused is sent once a connection is open";
  queueRead("rdJKI");
  runUntilIdle(50);
  EXPECT_EQ(handlerCalls, 1);
}

}  // namespace
