// Frames on the wire, the request descriptor, the set-up routines and the queue.
#include "link_fixture.h"

using namespace linktest;

// ---------------------------------------------------------------- frames

TEST_F(LinkFixture, DefaultReadIsSentAsTheWorkedExample) {
  SET_DEF_RD(req);
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(tr.sent[0], hx("01 49 00 00 00 61 13 E2"));
  // The CRC goes out high byte first: 0x13E2 is sent as 13 E2. The bytes before it come from
  // SET_DEF_RD: address 1, code 73 (0x49), start 0 and 97 bytes (0x61).
  EXPECT_EQ(link.CRC_PRD, 0x13E2);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::waite_resp);
}

TEST_F(LinkFixture, WriteOfEightBytesIsSentAsTheWorkedExample) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0x0380, 8, "wrX");
  // For a write the handler runs before the frame is sent and supplies its data. Index 0 lands
  // behind the six header bytes.
  req.OnData_Req = [this](bool&) {
    for (int i = 0; i < 8; ++i) link.WRITEDATA(uint16_t(i), uint8_t(i));
  };
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(tr.sent[0], hx("01 43 03 80 00 08 00 01 02 03 04 05 06 07 4B 63"));
}

TEST_F(LinkFixture, WordAccessorsAreLittleEndian) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0, 4, "wrX");
  req.OnData_Req = [this](bool&) {
    // The index counts words, not bytes: word 1 is data bytes 2 and 3. The mid(6, 4) below skips
    // address, function code, start and count.
    link.WRITEDATAW(0, 0x0201);
    link.WRITEDATAW(1, 0x0403);
  };
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(tr.sent[0].mid(6, 4), hx("01 02 03 04"));
}

struct LayoutCase {
  uint8_t mba, mbc;
  const char* header;  // bytes after the address and function code
};

class HeaderLayout : public LinkFixture, public ::testing::WithParamInterface<LayoutCase> {};

// A width of 0 leaves the field out, 1 sends only the low byte and 2 sends the high byte first.
// Start 0x1234 and count 0x0056 with widths 1 and 2 therefore give 34 00 56, and the header is 2 +
// 1 + 2 = 5 bytes long.
TEST_P(HeaderLayout, HeaderBytesFollowTheWidths) {
  const LayoutCase c = GetParam();
  link.ModeByteAddress = c.mba;
  link.ModeByteCount = c.mbc;
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0x1234, 0x0056, "rdX");
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(tr.sent[0], withCrc(hx("01 49") + hx(c.header)));
  EXPECT_EQ(link.headerLength(), 2 + c.mba + c.mbc);
}

INSTANTIATE_TEST_SUITE_P(AllNine, HeaderLayout,
                         ::testing::Values(LayoutCase{0, 0, ""}, LayoutCase{0, 1, "56"}, LayoutCase{1, 0, "34"},
                                           LayoutCase{2, 0, "12 34"}, LayoutCase{1, 1, "34 56"},
                                           LayoutCase{0, 2, "00 56"}, LayoutCase{2, 1, "12 34 56"},
                                           LayoutCase{1, 2, "34 00 56"}, LayoutCase{2, 2, "12 34 00 56"}));

TEST_F(LinkFixture, ReplyInTheOneByteLengthLayoutIsAccepted) {
  // The length field of a reply follows ModeByteCount: with one byte the data starts at 2 + 1 = 3,
  // with two it starts at 4. A reply carries no start address, so ModeByteAddress does not shift
  // the data.
  link.ModeByteAddress = 0;
  link.ModeByteCount = 1;
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 3, "rdX");
  QByteArray got;
  req.OnData_Req = [&](bool&) {
    for (int i = 0; i < link.BACK_LENGHT(); ++i) got.append(char(link.READDATA(uint16_t(i))));
  };
  req.WRITE_REQUEST();
  tick();
  tr.feed(withCrc(hx("01 49 03 AA BB CC")));
  tick();
  EXPECT_EQ(got, hx("AA BB CC"));
  EXPECT_EQ(link.replyDataOffset(), 3);
}

// ---------------------------------------------------------------- descriptor

TEST(ReqMb, DefaultsOfADescriptorMadeInCode) {
  TLink_mb link;
  TReq_mb d(&link);
  EXPECT_EQ(d.Id, QString("чтение состояния Host RAM"));
  EXPECT_EQ(d.Mode, moRead);
  EXPECT_EQ(d.Adress, 1);
  EXPECT_EQ(d.Code_func, 73);
  EXPECT_EQ(d.Beg_adress, 0);
  EXPECT_EQ(d.Count_byte, 64);
  EXPECT_EQ(d.Count_repeat, 2);
  EXPECT_EQ(d.Count_in_waite, 2);
  EXPECT_FALSE(d.Auto_repeat);
  EXPECT_EQ(d.Link.data(), &link);
  EXPECT_FALSE(bool(d.OnData_Req));
}

TEST(ReqMb, SetModeTakesOnlyKnownNumbers) {
  TReq_mb d;
  d.SETMODE_OP(2);
  EXPECT_EQ(d.Mode, moSys);
  // Numbers outside 0 to 2 are tried while the mode is moSys, so a fall back to moRead would be
  // noticed.
  d.SETMODE_OP(7);
  EXPECT_EQ(d.Mode, moSys);
  d.SETMODE_OP(-1);
  EXPECT_EQ(d.Mode, moSys);
  d.SETMODE_OP(1);
  EXPECT_EQ(d.Mode, moWrite);
  d.SETMODE_OP(0);
  EXPECT_EQ(d.Mode, moRead);
}

TEST(ReqMb, WriteRequestWithoutLinkDoesNothing) {
  TReq_mb unbound;
  unbound.WRITE_REQUEST();  // no link: nothing, no report
  // The link is made on the heap so that it can be destroyed before its descriptor. Link must turn
  // null by itself; a plain pointer would be left dangling and WRITE_REQUEST would follow it.
  auto* link = new TLink_mb;
  TReq_mb d(link);
  delete link;
  EXPECT_TRUE(d.Link.isNull());
  d.WRITE_REQUEST();  // the link is gone: nothing
}

TEST(ReqMb, WriteRequestCopiesEveryProperty) {
  TLink_mb link;
  TReq_mb d(&link);
  // These values all differ from the descriptor's defaults, so a property that WRITE_REQUEST fails
  // to copy is seen. FREQ_MB must lead back to the descriptor, because a repeated request is
  // refreshed from it.
  d.Id = "rdParamTx";
  d.SETMODE_OP(2);
  d.Adress = 250;
  d.Code_func = 74;
  d.Beg_adress = 144;
  d.Count_byte = 145;
  d.Count_repeat = 5;
  d.Count_in_waite = 25;
  d.Auto_repeat = true;
  int called = 0;
  d.OnData_Req = [&](bool&) { ++called; };
  d.WRITE_REQUEST();
  ASSERT_EQ(link.NUM_REQ, 1);
  TRequest_bus r = link.READ_REQ();
  EXPECT_EQ(r.ID, QString("rdParamTx"));
  EXPECT_EQ(r.MODE, moSys);
  EXPECT_EQ(r.ADRESS, 250);
  EXPECT_EQ(r.CODE_FUNC, 74);
  EXPECT_EQ(r.BEG_ADRESS, 144);
  EXPECT_EQ(r.COUNT_BYTE, 145);
  EXPECT_EQ(r.COUNT_REPEAT, 5);
  EXPECT_EQ(r.COUNT_IN_WAITE, 25);
  EXPECT_TRUE(r.AUTO_REPEAT);
  EXPECT_EQ(r.FREQ_MB.data(), &d);
  bool op = false;
  r.ONEVENT_REQ(op);
  EXPECT_EQ(called, 1);
}

// A descriptor destroyed while a copy of its request is queued leaves a null
// reference: re-queuing and re-reading the request must not touch it.
TEST_F(LinkFixture, DescriptorDestroyedWhileQueued) {
  autoReply();
  auto* d = new TReq_mb(&link);
  SET_RD_REQ(d, 1, READ_DATA_HOST_RAM, 0, 4, "rdGone");
  // Must follow SET_RD_REQ, which switches Auto_repeat off. Without it the request would leave the
  // queue for good and no copy would be made.
  d->Auto_repeat = true;
  d->WRITE_REQUEST();
  delete d;
  EXPECT_TRUE(link.READ_REQ().FREQ_MB.isNull());
  tick(3);  // send, reply, complete: a copy goes to the tail
  EXPECT_EQ(link.NUM_REQ, 1);
  EXPECT_EQ(link.READ_REQ().ID, QString("rdGone"));
  TRequest_bus r = link.READ_REQ();
  link.COPY_REQ(r);  // nothing to refresh from
  EXPECT_EQ(r.ID, QString("rdGone"));
}

// ---------------------------------------------------------------- set-up routines

struct TimingCase {
  uint8_t func;
  const char* ident;
  int wait, repeat;
};

class ReadTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ReadTiming, SetRdReqBudgets) {
  const TimingCase c = GetParam();
  TReq_mb d;
  // Mode and Auto_repeat first get values other than those expected, which shows that SET_RD_REQ
  // overwrites what an earlier use of the descriptor left behind.
  d.Auto_repeat = true;
  d.SETMODE_OP(1);
  SET_RD_REQ(d, 250, c.func, 0x1234, 300, c.ident);
  EXPECT_EQ(d.Count_in_waite, c.wait);
  EXPECT_EQ(d.Count_repeat, c.repeat);
  EXPECT_EQ(d.Mode, moRead);
  EXPECT_FALSE(d.Auto_repeat);
  EXPECT_EQ(d.Adress, 250);
  EXPECT_EQ(d.Code_func, c.func);
  EXPECT_EQ(d.Beg_adress, 0x1234);
  EXPECT_EQ(d.Count_byte, 300);
  EXPECT_EQ(d.Id, QString(c.ident));
}

// The wait follows the function code. The ident matters in one pairing here: code 73 with rdTest
// drops the repeats from 2 to 0, while codes 74 and 70 keep theirs with the same ident.
INSTANTIATE_TEST_SUITE_P(ByCode, ReadTiming,
                         ::testing::Values(TimingCase{73, "rdJKI", 20, 2}, TimingCase{73, "rdTest", 20, 0},
                                           TimingCase{74, "rdParamTx", 25, 5}, TimingCase{74, "rdTest", 25, 5},
                                           TimingCase{75, "rdEventBuf", 60, 0}, TimingCase{89, "rdPix", 40, 2},
                                           TimingCase{86, "rdX", 10, 2}, TimingCase{70, "rdTest", 10, 2}));

class WriteTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(WriteTiming, SetWrReqBudgets) {
  const TimingCase c = GetParam();
  TReq_mb d;
  SET_WR_REQ(d, 1, c.func, 906, 2, c.ident);
  EXPECT_EQ(d.Count_in_waite, c.wait);
  EXPECT_EQ(d.Count_repeat, c.repeat);
  EXPECT_EQ(d.Mode, moWrite);
  EXPECT_EQ(d.Adress, 1);
  EXPECT_EQ(d.Beg_adress, 906);
  EXPECT_EQ(d.Count_byte, 2);
}

// The wait is 40 in each row. Code 67 with wrTest is not repeated, but 67 with another ident, or
// wrTest with code 68, keeps two repeats.
INSTANTIATE_TEST_SUITE_P(ByCode, WriteTiming,
                         ::testing::Values(TimingCase{67, "wrTest", 40, 0}, TimingCase{67, "wrClock", 40, 2},
                                           TimingCase{68, "wrTest", 40, 2}, TimingCase{86, "wrTail", 40, 2}));

TEST(SetUpRoutines, Defaults) {
  TReq_mb d;
  // SET_DEF_RD waits 10 where SET_RD_REQ gives 20 for the same code 73, so the two are not
  // interchangeable. It also empties the Id that the constructor filled in.
  SET_DEF_RD(d);
  EXPECT_EQ(d.Count_in_waite, 10);
  EXPECT_EQ(d.Count_repeat, 2);
  EXPECT_EQ(d.Adress, 1);
  EXPECT_EQ(d.Count_byte, 97);
  EXPECT_EQ(d.Code_func, 73);
  EXPECT_EQ(d.Mode, moRead);
  EXPECT_TRUE(d.Id.isEmpty());
  SET_DEF_WR(&d);
  EXPECT_EQ(d.Count_in_waite, 40);
  EXPECT_EQ(d.Count_repeat, 2);
  EXPECT_EQ(d.Adress, 2);
  EXPECT_EQ(d.Count_byte, 0);
  EXPECT_EQ(d.Code_func, 68);
  EXPECT_EQ(d.Mode, moWrite);
  EXPECT_EQ(d.Id, QString("wrParamPrc"));
  SET_RD_REQ(static_cast<TReq_mb*>(nullptr), 1, 73, 0, 1, "x");  // no descriptor: nothing
}

// ---------------------------------------------------------------- queue

TEST_F(LinkFixture, QueueRefusesThe129thRequest) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 4, "rdX");
  // After 128 requests the load index has wrapped to 0, the same value as in an empty queue, so
  // NUM_REQ is needed to tell full from empty. Each request carries its number as its address; the
  // last loop would find 999 in slot 0 if the refused request had overwritten it.
  for (int i = 0; i < MAX_REQ; ++i) {
    req.Beg_adress = uint16_t(i);
    req.WRITE_REQUEST();
  }
  EXPECT_EQ(link.NUM_REQ, 128);
  EXPECT_EQ(link.N_REQ_LOAD, 0);
  EXPECT_EQ(fullCalls, 0);
  req.Beg_adress = 999;
  req.WRITE_REQUEST();
  EXPECT_EQ(fullCalls, 1);
  EXPECT_EQ(link.NUM_REQ, 128);
  EXPECT_EQ(link.N_REQ_LOAD, 0);
  // A refusal leaves the message followed by an empty line, so the message is the last entry but
  // one. The size is asserted first because the index would otherwise fall outside the list.
  ASSERT_GE(link.LIST_LINK.size(), 2);
  EXPECT_EQ(link.LIST_LINK[link.LIST_LINK.size() - 2], QString("!!!  Отказ в регистрации запроса"));
  EXPECT_EQ(link.LIST_LINK.last(), QString());
  for (int i = 0; i < MAX_REQ; ++i) EXPECT_EQ(link.FREQ[i].BEG_ADRESS, i);
}

// Requests keep their order while head and tail wrap around the ring.
TEST_F(LinkFixture, QueueWrapsAroundAndKeepsOrder) {
  autoReply();
  std::vector<int> served;
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdX");
  // The request is still at the head while its handler runs, so READ_REQ gives the one being
  // served.
  req.OnData_Req = [&](bool&) { served.push_back(link.READ_REQ().BEG_ADRESS); };
  int next = 0;
  auto queue = [&](int n) {
    for (int i = 0; i < n; ++i) {
      req.Beg_adress = uint16_t(next++);
      req.WRITE_REQUEST();
    }
  };
  // With 60 of the 100 served, some 40 are still waiting, and 80 more fit into the 128 slots. The
  // tail moves on from slot 100 to 180 % 128 = 52, where the head must arrive too once the queue
  // is empty.
  queue(100);
  while (served.size() < 60) tick();
  queue(80);  // tail wraps past slot 127 while 40+ are still queued
  EXPECT_LE(link.NUM_REQ, 128);
  runUntilIdle();
  ASSERT_EQ(served.size(), 180u);
  for (int i = 0; i < 180; ++i) EXPECT_EQ(served[size_t(i)], i);
  EXPECT_EQ(link.N_REQ, 180 % 128);
  EXPECT_EQ(link.N_REQ_LOAD, 180 % 128);
  EXPECT_EQ(fullCalls, 0);
}

TEST_F(LinkFixture, ClearReqEmptiesEverySlot) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 5, 4, "rdX");
  // A repeat count of 7 and a handler mark the used slots. A cleared slot must hold the budget 2
  // again, neither 7 nor 0, and must let go of the handler.
  req.Count_repeat = 7;
  req.OnData_Req = [](bool&) {};
  for (int i = 0; i < 3; ++i) req.WRITE_REQUEST();
  link.CLEARREQ();
  EXPECT_EQ(link.NUM_REQ, 0);
  EXPECT_EQ(link.N_REQ, 0);
  EXPECT_EQ(link.N_REQ_LOAD, 0);
  for (const TRequest_bus& r : link.FREQ) {
    EXPECT_EQ(r.CODE_FUNC, 0);
    EXPECT_EQ(r.BEG_ADRESS, 0);
    EXPECT_EQ(r.COUNT_BYTE, 0);
    EXPECT_FALSE(bool(r.ONEVENT_REQ));
    EXPECT_EQ(r.COUNT_REPEAT, 2);
    EXPECT_EQ(r.COUNT_IN_WAITE, 2);
    EXPECT_FALSE(r.AUTO_REPEAT);
  }
}

TEST_F(LinkFixture, AutoRepeatRequeuesAFreshCopyOfTheDescriptor) {
  autoReply();
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdJKI");
  req.Auto_repeat = true;
  req.WRITE_REQUEST();
  tick(2);  // sent, reply taken
  // The address changes after the reply was taken but before the request completes. The request
  // being served still holds 0; the copy that joins the tail must hold 0x40, so it has to be read
  // from the descriptor at completion.
  req.Beg_adress = 0x40;
  tick();  // completes; a fresh copy joins the tail
  ASSERT_EQ(link.NUM_REQ, 1);
  EXPECT_EQ(link.READ_REQ().BEG_ADRESS, 0x40);
  tick();
  EXPECT_EQ(tr.sent.back(), withCrc(hx("01 49 00 40 00 02")));
}
