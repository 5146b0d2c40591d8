// The exchange engine: ticks, reception, resends, completion callbacks,
// writes and the running engine.
#include <QTest>

#include "link_fixture.h"
#include "support/test_support.h"

using namespace linktest;

// ---------------------------------------------------------------- reception

TEST_F(ReadFixture, ReplySplitOverTicksIsAssembled) {
  queueRead(4);
  const QByteArray reply = replyFrame(1, 0x49, hx("AA BB CC DD"));
  tr.feed(reply.left(3));
  tick();
  EXPECT_EQ(link.CURRENT_COUNT, 3);
  EXPECT_EQ(link.COUNT_WAITE, 5) << "a tick in which the reply was arriving is not one of silence";
  EXPECT_EQ(handlerCalls, 0);
  tr.feed(reply.mid(3, 4));
  tick();
  EXPECT_EQ(link.CURRENT_COUNT, 7);
  tr.feed(reply.mid(7));
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("AA BB CC DD"));
  EXPECT_EQ(gotCode, 0x49);
  EXPECT_EQ(link.STATE_LINK, Link_Ok);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::end_operate);
  EXPECT_EQ(tr.sent.size(), 1u);
}

TEST_F(ReadFixture, LeadingGarbageIsSkipped) {
  queueRead(3);
  tr.feed(hx("FF 00 7E") + replyFrame(1, 0x49, hx("11 22 33")));
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("11 22 33"));
  EXPECT_EQ(tr.sent.size(), 1u);
}

// Garbage that holds the address byte before the real reply: the function
// search finds the reply's code and the reply still parses.
TEST_F(ReadFixture, GarbageHoldingTheAddressByteIsSkipped) {
  queueRead(2);
  tr.feed(hx("01 FF") + replyFrame(1, 0x49, hx("11 22")));
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("11 22"));
}

// Leading garbage followed by a reply split over ticks.
TEST_F(ReadFixture, LeadingGarbageThenSplitReply) {
  queueRead(4);
  const QByteArray reply = replyFrame(1, 0x49, hx("AA BB CC DD"));
  tr.feed(hx("55 55") + reply.left(5));
  tick();
  EXPECT_EQ(handlerCalls, 0);
  tr.feed(reply.mid(5));
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("AA BB CC DD"));
}

// A first chunk of a single byte is the start of the reply, not a wrong one.
TEST_F(ReadFixture, OneByteFirstChunkStartsTheReply) {
  queueRead(2);
  const QByteArray reply = replyFrame(1, 0x49, hx("11 22"));
  tr.feed(reply.left(1));
  tick();
  EXPECT_FALSE(logContains("Ошибка приема"));
  EXPECT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(link.CURRENT_COUNT, 1);
  EXPECT_EQ(link.PHASE_PRM, TLink_mb::IN_FUNC);
  tr.feed(reply.mid(1));
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("11 22"));
  EXPECT_EQ(tr.sent.size(), 1u);
}

// A complete reply with a wrong CRC is rejected at once; the resend waits for
// a tick in which the line stayed silent.
TEST_F(ReadFixture, WrongCrcIsRejectedAndResentAfterTheSilence) {
  queueRead(2);
  QByteArray bad = replyFrame(1, 0x49, hx("11 22"));
  bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x01);
  tr.feed(bad);
  tick();
  EXPECT_EQ(countLines(kText9), 1);
  EXPECT_EQ(tr.sent.size(), 1u);
  tick();
  EXPECT_EQ(tr.sent.size(), 2u);
  EXPECT_EQ(tr.sent[1], tr.sent[0]);
  EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 1);
  EXPECT_EQ(req.Count_repeat, 2);  // the descriptor keeps its budget
  tr.feed(replyFrame(1, 0x49, hx("11 22")));
  tick();
  EXPECT_EQ(handlerCalls, 1);
}

TEST_F(ReadFixture, AnswerFromAnotherStationIsRejectedOnceTheLineIsSilent) {
  queueRead(2, 0);
  tr.feed(replyFrame(2, 0x49, hx("11 23")));
  tick();
  EXPECT_EQ(countLines(kText1), 0) << "judged only when the line is silent";
  tick();
  EXPECT_EQ(countLines(kText1), 1);
  EXPECT_EQ(errCalls, 1);  // no resend budget: reported at once
}

struct FuncCase {
  TMode_operate mode;
  uint8_t reqCode, replyCode;
  bool accepted;
};

class FunctionCheck : public LinkFixture, public ::testing::WithParamInterface<FuncCase> {};

TEST_P(FunctionCheck, ReplyFunctionByte) {
  const FuncCase c = GetParam();
  req.Id = "rdX";
  req.Mode = c.mode;
  req.Adress = 1;
  req.Code_func = c.reqCode;
  req.Beg_adress = 0;
  req.Count_byte = c.mode == moRead ? 2 : 0;
  req.Count_repeat = 1;
  int after = 0;
  req.OnData_Req = [&](bool& op) {
    if (!op) ++after;  // the call after a reply (write/system calls come in with true)
  };
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  tr.feed(replyFrame(1, c.replyCode, hx("11 22")));
  tick();
  if (c.accepted) {
    EXPECT_EQ(countLines(kSuccess), 1);
    EXPECT_EQ(link.BACK_CODE_FUNC(), c.replyCode);
    EXPECT_EQ(link.STATE_LINK, Link_Ok);
    EXPECT_EQ(tr.sent.size(), 1u);
    EXPECT_EQ(after + ticketCalls, 1);
    EXPECT_EQ(ticketCalls, c.mode == moWrite ? 1 : 0);
  } else {
    EXPECT_EQ(tr.sent.size(), 1u);
    tick();  // a silent tick: judged and resent
    EXPECT_EQ(countLines(kText2), 1);
    EXPECT_EQ(tr.sent.size(), 2u);
    EXPECT_EQ(after + ticketCalls, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FunctionCheck,
    ::testing::Values(FuncCase{moRead, 0x49, 0x43, false}, FuncCase{moWrite, 0x43, 0x44, false},
                      FuncCase{moSys, 0x49, 0x43, true}, FuncCase{moRead, 0x49, 0xC9, true},
                      FuncCase{moWrite, 0x43, 0xC3, true}, FuncCase{moSys, 0x49, 0x49, true},
                      FuncCase{moRead, 0x49, 0x49, true}));

TEST_F(ReadFixture, ZeroLengthReplyGoesStraightToTheCrc) {
  queueRead(0);
  tr.feed(replyFrame(1, 0x49, QByteArray()));
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(link.BACK_LENGHT(), 0);
  EXPECT_EQ(link.CURRENT_COUNT, 6);
}

// ---------------------------------------------------------------- waiting and resends

TEST_F(ReadFixture, NoAnswerIsReportedAtTheTickAfterTheWait) {
  queueRead(2, /*repeat*/ 0, /*wait*/ 3);
  for (int i = 1; i <= 3; ++i) {
    tick();
    EXPECT_EQ(link.COUNT_WAITE, 3 - i);
    EXPECT_EQ(errCalls, 0) << "tick " << i;
    EXPECT_TRUE(link.LIST_LINK.last().startsWith("Ожидание приема ответного кадра: " + QString::number(3 - i) +
                                                 "  [  time :  "));
  }
  tick();  // the (COUNT_IN_WAITE + 1)-th tick
  EXPECT_EQ(errCalls, 1);
  EXPECT_EQ(link.STATE_LINK, Link_err);
  EXPECT_EQ(countLines("***  Нет ответа от станции № 1 ***"), 1);
  EXPECT_EQ(link.LIST_LINK.last(), QString("!!!"));
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::end_operate);
  tick();
  EXPECT_EQ(errCalls, 1);
  EXPECT_EQ(link.NUM_REQ, 0);
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_EQ(tr.sent.size(), 1u);
}

// On a slow serial line a long reply takes longer on the wire than the wait
// (1024 bytes at 9600 bit/s: 1.3 s against 40 ticks of 30 ms). The ticks in
// which its bytes arrive do not count, so it is taken whole, not resent; a
// peer that keeps sending without ever forming the reply still runs out,
// after at most twice the wait.
TEST_F(ReadFixture, ReplyStillArrivingIsWaitedForUpToTwiceTheWait) {
  queueRead(8, /*repeat*/ 0, /*wait*/ 5);
  const QByteArray reply = replyFrame(1, 0x49, hx("01 02 03 04 05 06 07 08"));
  int ticks = 0;
  for (int i = 0; i < reply.size(); i += i == 0 ? 3 : 2) {
    tr.feed(reply.mid(i, i == 0 ? 3 : 2));  // a first chunk holds more than the address
    tick();
    ++ticks;
    if (i + 2 < reply.size()) {
      ASSERT_EQ(errCalls, 0) << "byte " << i;
    }
  }
  EXPECT_GT(ticks, 5) << "longer than the wait";
  EXPECT_EQ(errCalls, 0);
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("01 02 03 04 05 06 07 08"));
  EXPECT_EQ(tr.sent.size(), 1u);

  handlerCalls = 0;
  queueRead(200, /*repeat*/ 0, /*wait*/ 3);
  ticks = 0;
  tr.feed(hx("01 49 00 C8"));  // announces 200 bytes that never all come
  tick();
  for (; ticks < 20 && errCalls == 0; ++ticks) {
    tr.feed(QByteArray(1, char(0x01)));
    tick();
  }
  EXPECT_EQ(errCalls, 1);
  EXPECT_LE(ticks, 2 * 3 + 1);
  EXPECT_EQ(handlerCalls, 0);
}

TEST_F(ReadFixture, RequestIsSentAtMostOnePlusRepeatTimes) {
  queueRead(2, /*repeat*/ 2, /*wait*/ 1);
  runUntilIdle(100);
  EXPECT_EQ(tr.sent.size(), 3u);
  EXPECT_EQ(errCalls, 1);
  EXPECT_EQ(countLines("***  Нет ответа от станции № 1 ***"), 1);
}

TEST_F(ReadFixture, CancelKeepsReportingWithoutResending) {
  cancelAnswer = true;
  queueRead(2, 0, 1);
  tick(2);
  EXPECT_EQ(errCalls, 1);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::repeat_operate);
  tick();
  EXPECT_EQ(errCalls, 2);
  EXPECT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(link.NUM_REQ, 1);
  cancelAnswer = false;
  tick();
  EXPECT_EQ(errCalls, 3);
  tick();
  EXPECT_EQ(link.NUM_REQ, 0);
}

// ---------------------------------------------------------------- completion

TEST_F(LinkFixture, PriorityRerunReadsTheDescriptorAgain) {
  autoReply();
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 4, "rdPaged");
  int pages = 0;
  req.OnData_Req = [&](bool& op) {
    ++pages;
    if (pages < 3) {
      req.Beg_adress = uint16_t(req.Beg_adress + 0x100);
      op = true;
    }
  };
  req.WRITE_REQUEST();
  // First page: a bad reply first, so that one resend is used up.
  tr.onSend = nullptr;
  tick();
  QByteArray bad = replyFrame(1, 0x49, pattern(4));
  bad[4] = char(bad[4] ^ 0x55);
  tr.feed(bad);
  autoReply();
  tick();  // rejected
  tick();  // the line is silent: resent (and answered)
  EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 1);
  tick();  // reply taken, handler asks for the next page
  EXPECT_TRUE(link.FPRIORITY);
  tick();  // priority: the head is refreshed, nothing else happens
  EXPECT_FALSE(link.FPRIORITY);
  EXPECT_EQ(link.NUM_REQ, 1);
  EXPECT_EQ(link.READ_REQ().BEG_ADRESS, 0x100);
  EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 2);  // full budget again
  EXPECT_EQ(countLines("=============================================================== !!!  Приоритетный запрос  !!! "
                       "==========================================================="),
            1);
  EXPECT_EQ(emptyCalls, 0);
  runUntilIdle();
  EXPECT_EQ(pages, 3);
  ASSERT_EQ(tr.sent.size(), 4u);
  EXPECT_EQ(tr.sent[2], withCrc(hx("01 49 01 00 00 04")));
  EXPECT_EQ(tr.sent[3], withCrc(hx("01 49 02 00 00 04")));
}

TEST_F(LinkFixture, EmptyQueueRaisesOnEmptyReqEveryTick) {
  tick(3);
  EXPECT_EQ(emptyCalls, 3);
  EXPECT_TRUE(tr.sent.empty());
}

TEST_F(LinkFixture, LastCompletionRaisesOnEmptyReqTwiceWhenNothingIsQueued) {
  autoReply();
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdJKI");
  req.WRITE_REQUEST();
  tick(2);
  EXPECT_EQ(emptyCalls, 0);
  tick();
  EXPECT_EQ(emptyCalls, 2);
  EXPECT_EQ(link.NUM_REQ, 0);
}

TEST_F(LinkFixture, RequestQueuedFromOnEmptyReqGoesOutOnTheNextTick) {
  autoReply();
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdJKI");
  req.WRITE_REQUEST();
  bool requeue = true;
  link.OnEmptyReq = [&](TLink_mb*) {
    ++emptyCalls;
    if (requeue) req.WRITE_REQUEST();
    requeue = false;
  };
  tick(2);
  const size_t before = tr.sent.size();
  tick();  // completion: the owner queues the next request once
  EXPECT_EQ(emptyCalls, 1);
  EXPECT_EQ(tr.sent.size(), before);
  EXPECT_EQ(link.NUM_REQ, 1);
  tick();
  EXPECT_EQ(tr.sent.size(), before + 1);
}

// ---------------------------------------------------------------- writes

TEST_F(LinkFixture, WriteHandlerRunsOnceBeforeTheFirstTransmission) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0x10, 2, "wrX");
  req.Count_repeat = 1;
  req.Count_in_waite = 1;
  req.OnData_Req = [this](bool& op) {
    EXPECT_TRUE(op);
    ++handlerCalls;
    link.WRITEDATA(0, 0x5A);
    link.WRITEDATA(1, 0xA5);
  };
  req.WRITE_REQUEST();
  tick(3);  // send, wait, resend
  EXPECT_EQ(handlerCalls, 1);
  ASSERT_EQ(tr.sent.size(), 2u);
  EXPECT_EQ(tr.sent[1], tr.sent[0]);
  EXPECT_EQ(tr.sent[0], withCrc(hx("01 43 00 10 00 02 5A A5")));
  tr.feed(replyFrame(1, 0x43, QByteArray()));
  tick();
  EXPECT_EQ(ticketCalls, 1);
  EXPECT_EQ(handlerCalls, 1);
  tick();
  EXPECT_EQ(link.NUM_REQ, 0);
}

TEST_F(LinkFixture, DeclinedOrHandlerlessWriteIsNotSent) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0, 2, "wrX");
  req.OnData_Req = [this](bool& op) {
    ++handlerCalls;
    op = false;
  };
  req.WRITE_REQUEST();
  req.OnData_Req = nullptr;
  req.WRITE_REQUEST();
  tick();  // first: declined
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::end_operate);
  tick(3);  // completes; second has no handler; completes
  EXPECT_TRUE(tr.sent.empty());
  EXPECT_EQ(link.NUM_REQ, 0);
  EXPECT_EQ(ticketCalls + errCalls, 0);
}

TEST_F(LinkFixture, StationZeroIsNeitherSentNorHandled) {
  SET_WR_REQ(req, 0, WRITE_DATA_HOST_RAM, 0, 2, "wrX");
  req.OnData_Req = [this](bool&) { ++handlerCalls; };
  req.WRITE_REQUEST();
  tick();
  EXPECT_TRUE(tr.sent.empty());
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_EQ(link.NUM_REQ, 0);
  EXPECT_EQ(emptyCalls, 2);
  EXPECT_EQ(countLines("Передача"), 0);
  ASSERT_FALSE(link.LIST_LINK.isEmpty());
  EXPECT_TRUE(link.LIST_LINK[0].startsWith("Начало передачи кадра: [  time :  "));
}

// ---------------------------------------------------------------- running

TEST_F(ReadFixture, WorkOffAndOnMidWaitKeepsThePhase) {
  queueRead(2, 2, 5);
  link.SET_LINK(true);
  EXPECT_TRUE(link.TIMER_POLLING.isActive());
  const QByteArray reply = replyFrame(1, 0x49, hx("11 22"));
  tr.feed(reply.left(3));
  tick();
  EXPECT_EQ(link.CURRENT_COUNT, 3);
  link.SET_LINK(false);
  EXPECT_FALSE(link.work());
  EXPECT_FALSE(link.TIMER_POLLING.isActive());
  EXPECT_EQ(link.STATE_LINK, Link_err);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::waite_resp);
  EXPECT_EQ(link.COUNT_WAITE, 5);  // the bytes were arriving: the tick did not count
  EXPECT_EQ(link.PHASE_PRM, TLink_mb::IN_ADRESS);
  EXPECT_EQ(link.CURRENT_COUNT, 3);
  link.SET_LINK(true);
  link.SET_LINK(false);  // ticks are driven by hand below
  tr.pending.clear();
  tr.feed(reply);  // the unit answers afresh; the search finds its address
  tick();
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(got, hx("11 22"));
  EXPECT_EQ(tr.sent.size(), 1u);
}

TEST_F(LinkFixture, PollingTimerDrivesTheEngine) {
  EXPECT_EQ(link.Time_polling(), 50);
  EXPECT_EQ(link.TIMER_POLLING.interval(), 50);
  EXPECT_EQ(link.TIMER_POLLING.timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(link.TIMER_POLLING.isActive());
  autoReply();
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdJKI");
  bool done = false;
  req.OnData_Req = [&](bool&) { done = true; };
  req.WRITE_REQUEST();
  link.SETTIMERPOLLING(5);
  // A new period restarts the timer even while the engine is off.
  EXPECT_TRUE(link.TIMER_POLLING.isActive());
  EXPECT_EQ(link.TIMER_POLLING.interval(), 5);
  link.SET_LINK(true);
  EXPECT_TRUE(zltest::waitFor([&] { return done; }, 3000));
  link.SET_LINK(false);
}

TEST(LinkSettings, InitialValues) {
  TLink_mb link;
  EXPECT_EQ(link.Baud, 9600);
  EXPECT_EQ(link.Databits, 8);
  EXPECT_EQ(link.Stopbits, 2);
  EXPECT_EQ(link.Parity, 'E');
  EXPECT_FALSE(link.Hardwarefl);
  EXPECT_FALSE(link.Softwarefl);
  EXPECT_TRUE(link.TcpAddr.isEmpty());
  EXPECT_TRUE(link.TcpPort.isEmpty());
  EXPECT_TRUE(link.PortName.isEmpty());
  EXPECT_EQ(link.Mode_io, TLink_mb::ioNormal);
  EXPECT_EQ(link.ModeByteAddress, 0);
  EXPECT_EQ(link.ModeByteCount, 0);
  EXPECT_FALSE(link.work());
  EXPECT_EQ(link.STATE_LINK, Link_err);
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::no_operate);
  EXPECT_EQ(link.NUM_REQ, 0);
  link.SETMODE_IO_SER(4);
  EXPECT_EQ(link.Mode_io, TLink_mb::ioTcp);
  link.SETMODE_IO_SER(6);
  EXPECT_EQ(link.Mode_io, TLink_mb::ioTcp);
  link.SETMODE_IO_SER(5);
  EXPECT_EQ(link.Mode_io, TLink_mb::ioStandart);
}

TEST(LinkTransport, SelectionByMode) {
  TLink_mb link;
  ScriptTransport serial, tcp, async, other;
  EXPECT_EQ(link.activeTransport(), nullptr);
  link.setModeTransport(TLink_mb::ioNormal, &serial);
  link.setModeTransport(TLink_mb::ioTcp, &tcp);
  link.setModeTransport(TLink_mb::ioEvents, &async);
  struct Case {
    TLink_mb::TMode_io mode;
    ITransport* expect;
  } cases[] = {{TLink_mb::ioNormal, &serial},   {TLink_mb::ioShiftFrame, &serial}, {TLink_mb::ioStandart, &serial},
               {TLink_mb::ioEvents, &async},    {TLink_mb::ioTcp, &tcp},           {TLink_mb::ioThreadSend, nullptr}};
  for (const Case& c : cases) {
    link.Mode_io = c.mode;
    EXPECT_EQ(link.activeTransport(), c.expect) << int(c.mode);
  }
  link.setTransport(&other);
  EXPECT_EQ(link.activeTransport(), &other);
  link.setTransport(nullptr);
  link.Mode_io = TLink_mb::ioTcp;
  EXPECT_EQ(link.activeTransport(), &tcp);
}

TEST_F(LinkFixture, NoTransportSendsNothingAndTimesOut) {
  link.setTransport(nullptr);
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdX");
  req.Count_repeat = 0;
  req.Count_in_waite = 1;
  req.WRITE_REQUEST();
  tick(3);
  EXPECT_EQ(countLines("Передача"), 0);
  EXPECT_EQ(errCalls, 1);
}

TEST_F(LinkFixture, PartlyTakenFrameIsNotLogged) {
  tr.sendLimit = 3;
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdX");
  req.WRITE_REQUEST();
  tick();
  EXPECT_EQ(tr.sent.size(), 1u);
  EXPECT_FALSE(logContains("Передача"));
  EXPECT_EQ(link.PHASE_OPERATE, TLink_mb::waite_resp);
}
