// The engine's soundness: transport errors absorbed, no overrun whatever the
// peer sends or announces, writes and accessors kept inside the buffers.
#include <QTest>

#include "link_fixture.h"
#include "support/test_support.h"

using namespace linktest;

// ---------------------------------------------------------------- soundness

TEST_F(ReadFixture, TransportErrorsAreAbsorbed) {
  // Transport calls fail in turn, and after each failure the engine must stay where a later tick
  // can try again. A send that throws leaves begin_operate in place, and the next tick sends the
  // one frame counted below.
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdX");
  req.Count_in_waite = 2;
  req.WRITE_REQUEST();
  tr.throwOnSend = true;
  EXPECT_NO_THROW(tick());
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::begin_operate);
  tr.throwOnSend = false;
  tick();
  EXPECT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::waite_resp);

  // A tick whose transport call throws is not charged to the wait: COUNT_WAITE stays at 2 here and
  // again after the failed receive, which must also leave CURRENT_COUNT at 0.
  tr.throwOnWaiting = true;
  EXPECT_NO_THROW(tick());
  EXPECT_EQ(link.COUNT_WAITE, 2);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::waite_resp);
  tr.throwOnWaiting = false;
  tr.feed(hx("01 49"));
  tr.throwOnReceive = true;
  EXPECT_NO_THROW(tick());
  EXPECT_EQ(link.COUNT_WAITE, 2);
  EXPECT_EQ(link.CURRENT_COUNT, 0);
  tr.throwOnReceive = false;
  tr.pending.clear();

  tick(2);  // wait runs out
  tr.throwOnSend = true;
  EXPECT_NO_THROW(tick());  // the resend fails: its budget is kept
  EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 2);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::repeat_operate);
  tr.throwOnSend = false;
  tick();
  EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 1);
  EXPECT_EQ(tr.sent.size(), 2u);
}

TEST_F(ReadFixture, FloodOfBytesDoesNotOverrun) {
  queueRead(2);
  tr.feed(QByteArray(10000, char(0x01)));
  tick();
  EXPECT_EQ(link.LENGTH_IN_BYTE, KADR_SIZE);
  EXPECT_TRUE(tr.pending.isEmpty());  // what cannot be a reply is dropped
  // The flood ends in an address byte that may start the reply: the request
  // is resent once the wait for it has run out.
  for (int i = 0; i < 10 && tr.sent.size() < 2; ++i) tick();
  EXPECT_EQ(tr.sent.size(), 2u);
  EXPECT_LE(link.CURRENT_COUNT, KADR_SIZE);
}

TEST_F(ReadFixture, ChunksFloodingAnAnnouncedReplyDoNotOverrun) {
  queueRead(2, 0, 50);
  tr.feed(hx("01 49 0F FB"));  // 4091 data bytes: the largest that fits
  tick();
  // The second chunk of 3000 already passes the announced frame of 4 + 4091 + 2 = 4097 bytes. The
  // loop ends when the phase changes, and the limit of four keeps a stuck engine from hanging the
  // test.
  for (int i = 0; i < 4 && link.PHASE_OPERATE == TLink_mb::waite_resp; ++i) {
    tr.feed(QByteArray(3000, char(0x55)));
    tick();
  }
  EXPECT_EQ(countLines(kText9), 1);
  EXPECT_LE(link.CURRENT_COUNT, KADR_SIZE);
}

struct LengthCase {
  int length;
  bool accepted;
};

class AnnouncedLength : public ReadFixture, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AnnouncedLength, LengthBeyondTheBufferIsRejected) {
  const LengthCase c = GetParam();
  queueRead(2, 0);
  // For 0xFFFF only 6000 data bytes are built, and the announced length is then written over the
  // header, high byte first. The engine has to judge the number, not the amount that arrives. 4091
  // is 0F FB and fits with four header bytes and two of CRC; 4092 is one too many.
  QByteArray data = pattern(std::min(c.length, 6000));
  QByteArray reply = replyFrame(1, 0x49, data);
  reply[2] = char(c.length >> 8);
  reply[3] = char(c.length & 0xFF);
  tr.feed(reply);
  tick();
  if (c.accepted) {
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(got.size(), c.length);
    EXPECT_EQ(link.READDATA(uint16_t(c.length - 1)), uint8_t((c.length - 1) & 0xFF));
  } else {
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_EQ(countLines(kText7), 1);
    tick();  // the line is silent: reported
    EXPECT_EQ(errCalls, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, AnnouncedLength,
                         ::testing::Values(LengthCase{4091, true}, LengthCase{4092, false}, LengthCase{0xFFFF, false},
                                           LengthCase{1024, true}));

TEST_F(LinkFixture, WriteLargerThanTheBufferIsNotSent) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0, 5000, "wrHuge");
  // SET_WR_REQ fills in its own budgets, so these two lines must follow it. With no repeats and a
  // wait of one, three ticks are enough to reach the single error report.
  req.Count_repeat = 0;
  req.Count_in_waite = 1;
  req.OnData_Req = [this](bool&) {
    for (int i = 0; i < 5000; ++i) link.WRITEDATA(uint16_t(i), 0xEE);
  };
  req.WRITE_REQUEST();
  tick(3);
  EXPECT_TRUE(tr.sent.empty());
  EXPECT_EQ(errCalls, 1);
}

TEST_F(LinkFixture, AccessorsStayInsideTheBuffers) {
  // The accessors take their offsets from the function code of the request at the head of the
  // queue, so one must be queued first. With this code, written data starts at byte 6 and read
  // data at byte 4, hence KADR_SIZE - 7 and KADR_SIZE - 5 for the last byte.
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdX");
  req.WRITE_REQUEST();
  link.KADR_PRM[KADR_SIZE - 1] = 0x77;
  link.WRITEDATA(0xFFFF, 1);
  link.WRITEDATAW(0xFFFF, 0x1234);
  link.WRITEDATAW(2045, 0x1234);  // would touch bytes 4096 and 4097
  EXPECT_EQ(link.KADR_PRD[KADR_SIZE - 1], 0);
  link.WRITEDATA(KADR_SIZE - 7, 9);  // the very last byte
  EXPECT_EQ(link.KADR_PRD[KADR_SIZE - 1], 9);
  EXPECT_EQ(link.READDATA(0xFFFF), 0);
  EXPECT_EQ(link.READDATA(KADR_SIZE - 5), 0x77);
  EXPECT_EQ(link.READDATAW(0xFFFF), 0);
  EXPECT_EQ(link.READDATAW(2046), 0);

  uint8_t buf[100];
  std::memset(buf, 0xCC, sizeof buf);
  // Only one byte lies inside the frame. The other 99 must be set to zero, not left at the 0xCC
  // filler, and a negative start gives a zero as well.
  link.BLOCKREADDATA(buf, 100, KADR_SIZE - 5);
  EXPECT_EQ(buf[0], 0x77);
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[99], 0);
  link.BLOCKREADDATA(buf, 100, -3);
  EXPECT_EQ(buf[0], 0);
  const uint8_t src[100] = {1, 2, 3};
  link.BLOCKWRITEDATA(src, 100, KADR_SIZE - 8);  // two bytes fit
  EXPECT_EQ(link.KADR_PRD[KADR_SIZE - 2], 1);
  EXPECT_EQ(link.KADR_PRD[KADR_SIZE - 1], 2);
  link.BLOCKWRITEDATA(src, 100, 1 << 30);
  link.BLOCKWRITEDATA(src, -5, 0);
}

// Standard Modbus codes (up to 50): block accessors address the frame from
// byte 0; the byte reader takes data from offset 3.
TEST_F(LinkFixture, StandardCodesUseOtherOffsets) {
  req.Code_func = 3;
  req.WRITE_REQUEST();
  for (int i = 0; i < 10; ++i) link.KADR_PRM[i] = uint8_t(0xA0 + i);
  EXPECT_EQ(link.READDATA(0), 0xA3);
  uint8_t buf[2];
  link.BLOCKREADDATA(buf, 2, 0);
  EXPECT_EQ(buf[0], 0xA0);
  const uint8_t src[2] = {7, 8};
  link.BLOCKWRITEDATA(src, 2, 0);
  EXPECT_EQ(link.KADR_PRD[0], 7);
  // WRITE_REQUEST queued a copy, so changing req alone would leave code 3 at the head. CLEARREQ
  // removes that copy but leaves KADR_PRM as it is, which is why byte 4 still reads 0xA4.
  req.Code_func = 73;
  link.CLEARREQ();
  req.WRITE_REQUEST();
  EXPECT_EQ(link.READDATA(0), 0xA4);
  link.BLOCKWRITEDATA(src, 2, 0);
  EXPECT_EQ(link.KADR_PRD[6], 7);
}

TEST_F(LinkFixture, ResetClearsFramesAndQueue) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdX");
  req.WRITE_REQUEST();
  link.KADR_PRD[10] = 1;
  link.KADR_PRM[1031] = 1;
  link.LENGTH_DATA_PRM = 5;
  // Set to Link_Ok first, so that the change to Link_err is the work of RESETLINK. CRC_PRM goes
  // back to 0xFFFF, the starting value of the Modbus CRC, not to zero.
  link.STATE_LINK = Link_Ok;
  link.RESETLINK();
  EXPECT_EQ(link.NUM_REQ, 0);
  EXPECT_EQ(link.KADR_PRD[10], 0);
  EXPECT_EQ(link.KADR_PRM[1031], 0);
  EXPECT_EQ(link.LENGTH_DATA_PRM, 0);
  EXPECT_EQ(link.CRC_PRM, 0xFFFF);
  EXPECT_EQ(link.STATE_LINK, Link_err);
}
