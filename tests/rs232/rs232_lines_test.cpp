// The modem lines of the asynchronous serial port, which a pseudo-terminal
// lacks, driven through TRS232ModemIo: DTR/RTS, CTS time-out, break, and the
// polling of the status lines.
#include "tests/rs232/rs232_port_rig.h"

namespace {

using namespace rs232test;

TEST_F(Rs232PortLines, DtrRtsControl) {
  EXPECT_EQ(port.SETSTATUSDTR(true), -1);
  EXPECT_EQ(port.SETSTATUSRTS(true), -1);
  EXPECT_EQ(port.GETSTATUSSIGNALSDCE(), -1);
  modem->setLines(TIOCM_DTR | TIOCM_RTS);  // dropped at open
  port.DTRONOPEN = true;
  port.RTSONOPEN = true;
  ASSERT_NO_THROW(port.OPEN());
  EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINDTR, 1}, {RS232PINRTS, 1}}));
  EXPECT_EQ(modem->lines, TIOCM_DTR | TIOCM_RTS);

  rec.lines.clear();
  EXPECT_EQ(port.SETSTATUSDTR(false), 0);
  EXPECT_EQ(port.SETSTATUSDTR(false), 0);  // no change: no event
  EXPECT_EQ(port.SETSTATUSRTS(false), 0);
  EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINDTR, 0}, {RS232PINRTS, 0}}));
  EXPECT_EQ(modem->lines, 0);

  modem->failSet = true;
  EXPECT_EQ(port.SETSTATUSDTR(true), EPERM);
  EXPECT_EQ(port.signalsDTE().DTR, RS232STATEUNKNOWN);
  modem->failSet = false;

  modem->setLines(TIOCM_CAR | TIOCM_CTS);
  EXPECT_EQ(port.GETSTATUSSIGNALSDCE(), 0);
  EXPECT_EQ(port.signalsDCE().DCD, 1);
  EXPECT_EQ(port.signalsDCE().DSR, 0);
  EXPECT_EQ(port.signalsDCE().CTS, 1);
  EXPECT_EQ(port.signalsDCE().RI, 0);
  modem->setFailGet(true);
  EXPECT_EQ(port.GETSTATUSSIGNALSDCE(), EIO);
  EXPECT_EQ(port.signalsDCE().DCD, 255);
  EXPECT_EQ(port.signalsDCE().RI, 255);
}

TEST_F(Rs232Port, ModemLinesOfPseudoTerminalAreUnreadable) {
  ASSERT_NO_THROW(port.OPEN());
  EXPECT_NE(port.GETSTATUSSIGNALSDCE(), 0);
  EXPECT_EQ(port.signalsDCE().CTS, RS232STATEUNKNOWN);
  EXPECT_NE(port.SETSTATUSDTR(true), 0);
  EXPECT_EQ(port.signalsDTE().DTR, RS232STATEUNKNOWN);
}

TEST_F(Rs232PortLines, CtsTimeoutBreakAndWrite) {
  port.SETTINGS.FlowControl = fcRtsCts;
  port.SETTINGS.TIMEOUTWRITE = 200;
  ASSERT_NO_THROW(port.OPEN());
  EXPECT_EQ(port.signalsDTE().RTS, RS232STATEDRIVER);
  EXPECT_EQ(port.SETSTATUSRTS(true), -1);

  // CTS off: the block waits, then times out.
  ASSERT_TRUE(port.WRITEDATA("abc"));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 1; }));
  EXPECT_TRUE(port.ISWRITEINPROGRESS());
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 2; }));
  EXPECT_EQ(rec.writeStatuses(), (std::vector<int>{RS232WRITEBEGIN, RS232WRITETIMEOUT}));
  EXPECT_FALSE(port.ISWRITEINPROGRESS());

  // BREAKWRITE ends the wait (no time-out at all this time).
  port.CLOSE();
  port.SETTINGS.TIMEOUTWRITE = RS232INFINITE;
  ASSERT_NO_THROW(port.OPEN());
  rec.writes.clear();
  port.BREAKWRITE();  // nothing in progress: no effect on the next block
  ASSERT_TRUE(port.WRITEDATA("abc"));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 1; }));
  zltest::waitFor([] { return false; }, 120);  // still waiting for CTS
  EXPECT_EQ(rec.writes.size(), 1u);
  port.BREAKWRITE();
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 2; }));
  EXPECT_EQ(rec.writeStatuses(), (std::vector<int>{RS232WRITEBEGIN, RS232WRITEBREAK}));
  EXPECT_TRUE(pty.readMaster().isEmpty());

  // CTS on: written at once.
  modem->setLines(TIOCM_CTS);
  ASSERT_TRUE(port.WRITEDATA("xyz"));
  EXPECT_EQ(masterBytes(3), "xyz");
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 4; }));
  EXPECT_EQ(rec.writes[3], std::make_pair(RS232WRITECOMPLETE, 3));

  // CTS comes during the wait.
  modem->setLines(0);
  ASSERT_TRUE(port.WRITEDATA("late"));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 5; }));
  modem->setLines(TIOCM_CTS);
  EXPECT_EQ(masterBytes(4), "late");
}

TEST_F(Rs232PortLines, SignalPollingReportsChangesAndFiltersGlitches) {
  port.SETTINGS.SIGNALPOLLING = true;
  ASSERT_NO_THROW(port.OPEN());
  // At open: DTR and RTS, then the four inputs in pin order.
  EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINDTR, 0}, {RS232PINRTS, 0},
                                                           {RS232PINDCD, 0}, {RS232PINDSR, 0},
                                                           {RS232PINCTS, 0}, {RS232PINRI, 0}}));
  rec.lines.clear();

  modem->setLines(TIOCM_CTS);
  ASSERT_TRUE(zltest::waitFor([&] { return !rec.lines.empty(); }));
  EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINCTS, 1}}));
  EXPECT_EQ(port.signalsDCE().CTS, 1);

  // One reading without CTS, the next with it again: a glitch, not reported.
  for (int i = 0; i < 3; ++i) {
    const int before = modem->getCount();
    modem->pushReading(0);
    ASSERT_TRUE(zltest::waitFor([&] { return modem->getCount() >= before + 3; }));
  }
  // A lasting change of two lines is reported pin by pin.
  modem->setLines(TIOCM_DSR | TIOCM_CAR);
  ASSERT_TRUE(zltest::waitFor([&] { return rec.lines.size() >= 4; }));
  EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{
                           {RS232PINCTS, 1}, {RS232PINDCD, 1}, {RS232PINDSR, 1}, {RS232PINCTS, 0}}));
  EXPECT_EQ(rec.statesOf(RS232PINCTS), (std::vector<int>{1, 0}));

  rec.lines.clear();
  port.CLOSE();
  EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINDTR, 0}, {RS232PINRTS, 0},
                                                           {RS232PINDCD, 0}, {RS232PINDSR, 0},
                                                           {RS232PINCTS, 0}, {RS232PINRI, 0}}));
  EXPECT_EQ(rec.closed, std::vector<bool>{true});
}

TEST_F(Rs232PortLines, TenFailedStatusReadsCloseThePort) {
  port.SETTINGS.SIGNALPOLLING = true;
  ASSERT_NO_THROW(port.OPEN());
  // Nine failures in a row are tolerated.
  modem->setFailGet(true);
  const int before = modem->getCount();
  ASSERT_TRUE(zltest::waitFor([&] { return modem->getCount() >= before + 7; }));
  modem->setFailGet(false);
  zltest::waitFor([] { return false; }, 150);
  EXPECT_TRUE(rec.faults.empty());
  EXPECT_TRUE(port.isActive());

  modem->setFailGet(true);
  ASSERT_TRUE(zltest::waitFor([&] { return !rec.closed.empty(); }));
  ASSERT_EQ(rec.faults.size(), 1u);
  EXPECT_EQ(rec.faults[0].id, RS232IDTHREADSIGNALS);
  EXPECT_EQ(rec.faults[0].func, "FpIOCtl");
  EXPECT_EQ(rec.faults[0].err, EIO);
  EXPECT_FALSE(rec.faults[0].warning);
  EXPECT_EQ(rec.closed, std::vector<bool>{false});
  // The port can be opened again, and reports no error then.
  modem->setFailGet(false);
  ASSERT_NO_THROW(port.OPEN());
  port.CLOSE();
  EXPECT_EQ(rec.closed, (std::vector<bool>{false, true}));
}

}  // namespace
