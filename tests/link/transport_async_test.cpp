// The accumulator and frame limit of the asynchronous serial mode.
#include <gtest/gtest.h>
#include <cerrno>
#include <vector>

#include "link/transport_async.h"

namespace {

// Runs AsyncSerialTransport without a port, with lambdas in place of the port's hooks.
// COMREADINGPROCESS gathers received chunks into one block, receive takes bytes from its front,
// and send hands a frame to writeData. The flags active and accept are read at the moment of each
// call, so a test can close the port or refuse a write between two steps. What the transport
// passes out is recorded in written and reports.
class AsyncGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    t.isActive = [this] { return active; };
    t.writeData = [this](const QByteArray& f) { written.push_back(f); return accept; };
    t.ONREADINGPROCESS = [this](int len, const QByteArray& b) { reports.push_back({len, b}); };
  }
  static QByteArray bytes(int n, int first = 0) {
    QByteArray b;
    for (int i = 0; i < n; ++i) b.append(char(first + i));
    return b;
  }
  // Eight spare bytes of 0xEE follow the requested size and must survive, so each take also checks
  // that receive stays within n. The result is cut to the count that receive returned, which may
  // be less than n.
  QByteArray take(int n) {
    std::vector<uint8_t> dst(size_t(n) + 8, 0xEE);
    const int got = t.receive(dst.data(), n);
    for (size_t i = size_t(n); i < dst.size(); ++i) EXPECT_EQ(dst[i], 0xEE);
    return QByteArray(reinterpret_cast<char*>(dst.data()), got);
  }
  AsyncSerialTransport t;
  bool active = true, accept = true;
  std::vector<QByteArray> written;
  std::vector<std::pair<int, QByteArray>> reports;
};

TEST_F(AsyncGlue, ChunksBecomeOneBlockInArrivalOrder) {
  t.COMREADINGPROCESS(QByteArray("\x01\x49\x00", 3));
  t.COMREADINGPROCESS(QByteArray("\x02\xAA\xBB\x12\x34", 5));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].first, 3);
  EXPECT_EQ(reports[1].first, 8);
  EXPECT_EQ(reports[1].second, QByteArray("\x01\x49\x00\x02\xAA\xBB\x12\x34", 8));
  EXPECT_EQ(t.bytesWaiting(), 8);
  EXPECT_EQ(take(8), QByteArray("\x01\x49\x00\x02\xAA\xBB\x12\x34", 8));
  EXPECT_EQ(t.bytesWaiting(), 0);
}

TEST_F(AsyncGlue, AccumulatorHolds255BytesAndDropsTheRest) {
  t.COMREADINGPROCESS(bytes(200));
  // 200 + 100 bytes exceed 255 by 45. The first 55 bytes of this chunk, values 200 to 254, still
  // go in, so the block taken below equals bytes(255).
  t.COMREADINGPROCESS(bytes(100, 200));
  EXPECT_EQ(t.bytesWaiting(), 255);
  EXPECT_EQ(t.droppedBytes(), 45);
  EXPECT_EQ(reports.back().first, 255);
  t.COMREADINGPROCESS(bytes(10));
  EXPECT_EQ(t.droppedBytes(), 55);
  EXPECT_EQ(take(255), bytes(255));
  t.COMREADINGPROCESS(bytes(4, 7));  // room again after the engine took the block
  EXPECT_EQ(take(4), bytes(4, 7));
}

TEST_F(AsyncGlue, PartialTakeKeepsTheRest) {
  t.COMREADINGPROCESS(bytes(10));
  EXPECT_EQ(take(4), bytes(4));
  EXPECT_EQ(t.bytesWaiting(), 6);
  EXPECT_EQ(take(20), bytes(6, 4));
}

TEST_F(AsyncGlue, InactivePortDiscardsAndRefuses) {
  t.COMREADINGPROCESS(bytes(5));
  active = false;
  EXPECT_FALSE(t.isOpen());
  // Taking from an inactive port returns nothing and also empties the accumulator, so the five old
  // bytes cannot be read later as part of a reply.
  EXPECT_EQ(take(5), QByteArray());
  EXPECT_EQ(t.bytesWaiting(), 0);
  const QByteArray f = bytes(8);
  EXPECT_EQ(t.send(reinterpret_cast<const uint8_t*>(f.constData()), 8), 0);
  EXPECT_TRUE(written.empty());
  EXPECT_NE(t.lastError(), 0);
}

TEST_F(AsyncGlue, FramesAreCutTo255Bytes) {
  struct Case { int n; bool accept; int result; int writtenSize; int error; };
  // A frame that is too long still goes out cut: 300 gives 255 written and 255 returned, and
  // EMSGSIZE tells of the loss. A refused write returns 0 with EIO, although all 8 bytes were
  // offered to writeData.
  const Case cases[] = {
      {8, true, 8, 8, 0},
      {255, true, 255, 255, 0},
      {300, true, 255, 255, EMSGSIZE},
      {8, false, 0, 8, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    written.clear();
    accept = c.accept;
    const QByteArray f = bytes(c.n);
    EXPECT_EQ(t.send(reinterpret_cast<const uint8_t*>(f.constData()), c.n), c.result);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], f.left(c.writtenSize));
    EXPECT_EQ(t.lastError(), c.error);
  }
}

TEST(AsyncGlueUnwired, NoHooksNoCrash) {
  AsyncSerialTransport t;
  // Without an isActive hook the port counts as closed, so these two bytes are never handed out
  // and none are waiting at the end.
  t.COMREADINGPROCESS(QByteArray("ab"));
  EXPECT_FALSE(t.isOpen());
  uint8_t b[2] = {1, 2};
  EXPECT_EQ(t.send(b, 2), 0);
  EXPECT_EQ(t.receive(b, 2), 0);
  EXPECT_EQ(t.bytesWaiting(), 0);
}

}  // namespace
