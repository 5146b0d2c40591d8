// The asynchronous serial port over real pseudo-terminal pairs. The modem
// lines, which a pseudo-terminal lacks, are driven through TRS232ModemIo.
#include "tests/rs232/rs232_port_rig.h"

namespace {

using namespace rs232test;

// --- open, close, settings ---------------------------------------------------

TEST_F(Rs232Port, OpenAppliesRawSettingsAndCloses) {
  struct Case {
    TRS232EnumBaudRate baud;
    TRS232EnumByteSize size;
    TRS232EnumParity parity;
    TRS232EnumStopBits stop;
    TRS232EnumFlowControl flow;
    speed_t speed;
    tcflag_t cflagSet;    // bits that must be set
    tcflag_t cflagClear;  // bits that must be clear
    const char* info;     // after the short name
  } cases[] = {
      {br057600, bs8bits, pEven, sbTwo, fcNone, B57600, CS8 | PARENB | CSTOPB,
       PARODD | CMSPAR | CRTSCTS, " 57600/8-E-2"},
      {br009600, bs8bits, pNone, sbOne, fcNone, B9600, CS8, PARENB | CSTOPB | CRTSCTS,
       " 9600/8-N-1"},
      {br001200, bs7bits, pOdd, sbOne, fcNone, B1200, CS7 | PARENB | PARODD, CMSPAR | CSTOPB,
       " 1200/7-O-1"},
      {br115200, bs8bits, pMark, sbOne, fcRtsCts, B115200, CS8 | PARENB | PARODD | CMSPAR | CRTSCTS,
       CSTOPB, " 115200/8-M-1 RTS/CTS"},
      {br019200, bs7bits, pSpace, sbTwo, fcNone, B19200, CS7 | PARENB | CMSPAR | CSTOPB, PARODD,
       " 19200/7-S-2"},
  };
  const QString shortName = RS232SHORTNAME(pty.name());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    port.SETTINGS.BaudRate = c.baud;
    port.SETTINGS.ByteSize = c.size;
    port.SETTINGS.Parity = c.parity;
    port.SETTINGS.StopBits = c.stop;
    port.SETTINGS.FlowControl = c.flow;
    EXPECT_EQ(port.INFOPORTSETTINGS(), shortName + c.info);  // from SETTINGS while closed
    rec = Recorder();
    rec.attach(port);
    ASSERT_NO_THROW(port.OPEN());
    ASSERT_TRUE(port.isActive());
    EXPECT_GE(port.handle(), 0);
    EXPECT_EQ(rec.opened, 1);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    // The pseudo-terminal driver itself drops PARENB; the rest stays as set.
    EXPECT_EQ(t.c_cflag & c.cflagSet & ~tcflag_t(PARENB), c.cflagSet & ~tcflag_t(PARENB));
    EXPECT_EQ(t.c_cflag & c.cflagClear, tcflag_t(0));
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL | HUPCL), tcflag_t(CREAD | CLOCAL | HUPCL));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IXON | IXOFF | IGNBRK | BRKINT), tcflag_t(0));
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != pNone);
    EXPECT_EQ((t.c_iflag & ISTRIP) != 0, c.size == bs7bits);
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // Settings changed while open do not change the summary.
    port.SETTINGS.BaudRate = br002400;
    EXPECT_EQ(port.INFOPORTSETTINGS(), shortName + c.info);
    EXPECT_EQ(port.workSettings().BaudRate, c.baud);
    port.OPEN();  // already active: nothing
    EXPECT_EQ(rec.opened, 1);

    // A pseudo-terminal has no modem lines: DTR unreadable; RTS driven by the
    // driver under flow control.
    const uint8_t rts = c.flow == fcRtsCts ? RS232STATEDRIVER : RS232STATEUNKNOWN;
    EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINDTR, 255}, {RS232PINRTS, rts}}));
    EXPECT_EQ(port.signalsDTE().RTS, rts);
    EXPECT_EQ(port.signalsDCE().CTS, RS232STATEUNKNOWN);

    rec.lines.clear();
    port.CLOSE();
    EXPECT_FALSE(port.isActive());
    EXPECT_EQ(port.handle(), -1);
    EXPECT_EQ(rec.closed, std::vector<bool>{true});
    EXPECT_EQ(rec.lines, (std::vector<std::pair<int, int>>{{RS232PINDTR, 0}, {RS232PINRTS, 0}}));
    port.CLOSE();  // inactive: nothing
    EXPECT_EQ(rec.closed.size(), 1u);
  }
}

TEST_F(Rs232Port, OpenErrors) {
  TRS232Port holder;
  holder.SETTINGS.Device = pty.name();
  ASSERT_NO_THROW(holder.OPEN());  // makes the pty busy for the busy case

  PtyPair other;
  struct Case {
    QString device;
    bool polling;
    int code;
    const char* message;
  } cases[] = {
      {"ttyDoesNotExist77", false, RS232ERRNOTEXIST, "Port does not exist"},
      {"/tmp/ttyS0", false, RS232ERRNOTEXIST, "Port does not exist"},  // becomes /dev//tmp/ttyS0
      {"pts", false, RS232ERRNOTEXIST, "Port does not exist"},          // a directory
      {"null", false, RS232ERRSETTINGSNOTSUPPORT, "Port settings are not supported"},  // not a tty
      {pty.name(), false, RS232ERRDEVICEBUSY, "Device is busy"},
      {other.name(), true, RS232ERRSIGNALPOLLNOTSUPPORT, "Signal polling are not supported"},
  };
  const int fdsBefore = openFdCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.toStdString());
    port.SETTINGS.Device = c.device;
    port.SETTINGS.SIGNALPOLLING = c.polling;
    try {
      port.OPEN();
      ADD_FAILURE() << "opened";
      port.CLOSE();
    } catch (const ERS232OpenError& e) {
      EXPECT_EQ(e.ERRORCODE, c.code);
      EXPECT_EQ(e.message(), c.message);
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.PORTNAME, c.device);
      EXPECT_NE(e.SYSTEMERRORCODE, 0);
    }
    EXPECT_FALSE(port.isActive());
  }
  EXPECT_EQ(openFdCount(), fdsBefore) << "descriptors left open by failed opens";
  EXPECT_EQ(rec.opened, 0);
  EXPECT_TRUE(rec.closed.empty());
  EXPECT_TRUE(holder.isActive());

  // Unknown settings values are refused.
  port.SETTINGS.Device = other.name();
  port.SETTINGS.SIGNALPOLLING = false;
  port.SETTINGS.BaudRate = TRS232EnumBaudRate(8);
  try {
    port.OPEN();
    ADD_FAILURE() << "opened";
  } catch (const ERS232OpenError& e) {
    EXPECT_EQ(e.ERRORCODE, RS232ERRSETTINGSNOTSUPPORT);
  }
  // The holder lets go: the port is free again.
  holder.CLOSE();
  port.SETTINGS.Device = pty.name();
  port.SETTINGS.BaudRate = br009600;
  EXPECT_NO_THROW(port.OPEN());
  EXPECT_TRUE(port.isActive());
}

TEST(Rs232Except, MessagesByCode) {
  const std::pair<int, const char*> cases[] = {
      {1, "Port does not exist"},          {2, "Permission denied"},
      {3, "Device is busy"},               {4, "Port settings are not supported"},
      {5, "Signal polling are not supported"}, {6, "Event not being created"},
      {7, "Pipe not being created"},       {8, "Thread not being created"},
      {10, "Other error"},                 {99, "Other error"},
  };
  for (auto [code, text] : cases) {
    const ERS232OpenError e("ttyS0", code, 42);
    EXPECT_EQ(e.message(), text);
    EXPECT_STREQ(e.what(), text);
    EXPECT_EQ(e.PORTNAME, "ttyS0");
    EXPECT_EQ(e.SYSTEMERRORCODE, 42);
  }
}

// --- data ----------------------------------------------------------------

TEST_F(Rs232Port, DataBothWays) {
  EXPECT_FALSE(port.WRITEDATA("x"));  // not active
  ASSERT_NO_THROW(port.OPEN());

  EXPECT_FALSE(port.WRITEDATA(QByteArray()));
  // Bytes a cooked line would change or swallow pass untouched.
  const QByteArray frame("\x01\x49\x0d\x0a\x11\x13\x03\x00\xff\x7f", 10);
  ASSERT_TRUE(port.WRITEDATA(frame));
  EXPECT_TRUE(port.ISWRITEINPROGRESS());
  EXPECT_FALSE(port.WRITEDATA("second"));  // one block at a time
  EXPECT_EQ(masterBytes(frame.size()), frame);
  ASSERT_TRUE(zltest::waitFor([&] { return !port.ISWRITEINPROGRESS(); }));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 2; }));
  EXPECT_EQ(rec.writes, (std::vector<std::pair<int, int>>{{RS232WRITEBEGIN, 10}, {RS232WRITECOMPLETE, 10}}));
  EXPECT_EQ(rec.written, frame);

  // A longer block is cut to 255 bytes.
  QByteArray big(300, 'A');
  for (int i = 0; i < big.size(); ++i) big[i] = char(i);
  ASSERT_TRUE(port.WRITEDATA(big));
  EXPECT_EQ(masterBytes(255), big.left(255));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.writes.size() == 4; }));
  EXPECT_EQ(rec.writes[3], std::make_pair(RS232WRITECOMPLETE, 255));
  zltest::waitFor([] { return false; }, 50);
  EXPECT_TRUE(pty.readMaster().isEmpty());

  // The far end talks: chunks of at most 255 bytes, in order.
  QByteArray in;
  for (int i = 0; i < 700; ++i) in.append(char(i * 7));
  ASSERT_TRUE(pty.writeMaster(in));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.received.size() >= in.size(); }));
  EXPECT_EQ(rec.received, in);
  EXPECT_GE(rec.readReports, 3);

  port.CLOSE();
  EXPECT_FALSE(port.WRITEDATA("x"));
  EXPECT_FALSE(port.ISWRITEINPROGRESS());
  EXPECT_EQ(rec.closed, std::vector<bool>{true});
}

TEST_F(Rs232Port, NextBlockMayBeHandedOverFromCompletion) {
  ASSERT_NO_THROW(port.OPEN());
  int blocks = 0;
  port.OnWritingProcess = [&](TRS232Port* p, int status, int, const QByteArray&) {
    if (status == RS232WRITECOMPLETE && ++blocks < 3) {
      EXPECT_TRUE(p->WRITEDATA("n"));
    }
  };
  ASSERT_TRUE(port.WRITEDATA("n"));
  EXPECT_EQ(masterBytes(3), "nnn");
}

TEST_F(Rs232Port, FarEndClosedDuringReadClosesWithFault) {
  ASSERT_NO_THROW(port.OPEN());
  ASSERT_TRUE(pty.writeMaster("ab"));
  ASSERT_TRUE(zltest::waitFor([&] { return rec.received == "ab"; }));
  pty.closeMaster();  // like an unplugged adapter
  ASSERT_TRUE(zltest::waitFor([&] { return !rec.closed.empty(); }));
  ASSERT_EQ(rec.faults.size(), 1u);
  EXPECT_EQ(rec.faults[0].id, RS232IDTHREADREAD);
  EXPECT_EQ(rec.faults[0].func, "FpRead");
  EXPECT_NE(rec.faults[0].err, 0);
  EXPECT_FALSE(rec.faults[0].warning);
  EXPECT_EQ(rec.closed, std::vector<bool>{false});
  EXPECT_FALSE(port.isActive());
  EXPECT_FALSE(port.noError());
}

TEST_F(Rs232Port, WriteFailureClosesWithFault) {
  ASSERT_NO_THROW(port.OPEN());
  pty.closeMaster();  // writes to a hung-up line fail
  port.OnReadingProcess = nullptr;
  // The reader may see the hang-up first; either way the port closes with an error.
  port.WRITEDATA("x");
  ASSERT_TRUE(zltest::waitFor([&] { return !rec.closed.empty(); }));
  EXPECT_EQ(rec.closed, std::vector<bool>{false});
  ASSERT_FALSE(rec.faults.empty());
  const Fault& f = rec.faults[0];
  EXPECT_TRUE((f.id == RS232IDTHREADWRITE && f.func == "FpWrite") ||
              (f.id == RS232IDTHREADREAD && f.func == "FpRead"))
      << f.id << " " << f.func.toStdString();
  EXPECT_FALSE(f.warning);
}

// --- closing while the threads are busy -----------------------------------

// Floods the master until stopped.
struct Flood {
  explicit Flood(int master) : t([this, master] {
    const QByteArray chunk(512, '\x55');
    while (!stop) {
      if (::write(master, chunk.constData(), size_t(chunk.size())) < 0) std::this_thread::yield();
    }
  }) {}
  ~Flood() {
    stop = true;
    t.join();
  }
  std::atomic<bool> stop{false};
  std::thread t;
};

TEST_F(Rs232Port, CloseAndDestroyWhileReportsArePending) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    PtyPair p;
    ASSERT_TRUE(p.ok());
    Recorder r;
    auto port2 = std::make_unique<TRS232Port>();
    r.attach(*port2);
    port2->SETTINGS.Device = p.name();
    ASSERT_NO_THROW(port2->OPEN());
    Flood flood(p.master());
    ASSERT_TRUE(port2->WRITEDATA(QByteArray(200, 'w')));
    switch (round) {
      case 0:  // close at once
        port2->CLOSE();
        break;
      case 1:  // close after the first chunk, between reports
        ASSERT_TRUE(zltest::waitFor([&] { return r.readReports > 0; }));
        port2->CLOSE();
        break;
      case 2: {  // close from inside a reading event
        port2->OnReadingProcess = [](TRS232Port* s, int, int, const QByteArray&) { s->CLOSE(); };
        ASSERT_TRUE(zltest::waitFor([&] { return !port2->isActive(); }));
        break;
      }
      case 3:  // destroy while active: no events
        ASSERT_TRUE(zltest::waitFor([&] { return r.readReports > 1; }));
        r.closed.clear();
        port2.reset();
        EXPECT_TRUE(r.closed.empty());
        break;
    }
    if (port2) {
      EXPECT_FALSE(port2->isActive());
      EXPECT_EQ(r.closed, std::vector<bool>{true});
      const int reports = r.readReports;
      zltest::waitFor([] { return false; }, 30);  // stale deliveries must not arrive
      EXPECT_EQ(r.readReports, reports);
    }
  }
  // Reopening after a close mid-flood works.
  PtyPair p;
  TRS232Port again;
  again.SETTINGS.Device = p.name();
  for (int i = 0; i < 3; ++i) {
    Flood flood(p.master());
    ASSERT_NO_THROW(again.OPEN());
    zltest::waitFor([] { return false; }, 25);
    again.CLOSE();
  }
}

}  // namespace
