/*
 * Opens a serial device in raw mode, gives its descriptor to worker threads and turns their
 * reports into events on the port's own thread. OPEN builds everything in local variables and
 * moves it into the object only after the last step that can fail. WRITEDATA passes one block at a
 * time through Rs232Shared. In the other direction, wake queues drainReports, and handleReport
 * raises the event or, on a fault, starts the timer that calls CLOSE. CLOSE and the destructor
 * share shutdown, which must join the threads before it closes their descriptors.
 */
#include "rs232/rs232_port.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QMetaObject>

#include "rs232/rs232_thread.h"

// ---------------------------------------------------------------------------
// Conversions

int rs232BaudRateValue(int baudRate) {
  static const int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return baudRate >= 0 && baudRate < 8 ? kRates[baudRate] : 0;
}

int rs232ByteSizeValue(int byteSize) {
  return byteSize == bs7bits ? 7 : byteSize == bs8bits ? 8 : 0;
}

char rs232ParityLetter(int parity) {
  static const char kLetters[] = {'N', 'O', 'E', 'M', 'S'};
  return parity >= 0 && parity < 5 ? kLetters[parity] : 0;
}

int rs232StopBitsValue(int stopBits) {
  return stopBits == sbOne ? 1 : stopBits == sbTwo ? 2 : 0;
}

namespace {

speed_t speedOf(int baudRate) {
  // Must keep the order and length of kRates: index 3 is 9600 there and B9600 here. B0 marks an
  // index outside the table, and OPEN refuses it.
  static const speed_t kSpeeds[] = {B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200};
  return baudRate >= 0 && baudRate < 8 ? kSpeeds[baudRate] : B0;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  // Resetting to -1 makes a second call harmless; otherwise it could close an unrelated descriptor
  // that had since been given the same number.
  fd = -1;
}

}  // namespace

TRS232ModemIo TRS232ModemIo::system() {
  TRS232ModemIo io;
  io.get = [](int fd, int& status) { return ::ioctl(fd, TIOCMGET, &status) == 0 ? 0 : errno; };
  io.set = [](int fd, int bits, bool raise) {
    // TIOCMBIS and TIOCMBIC touch just the bits passed in, so changing DTR leaves RTS as it was.
    return ::ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
  };
  return io;
}

// ---------------------------------------------------------------------------

struct Rs232Workers {
  Rs232Thread writer;
  Rs232Thread reader;
  // Started only with SIGNALPOLLING; otherwise it stays idle.
  Rs232Thread signal;
};

TRS232Port::TRS232Port(QObject* parent) : QObject(parent), modemIo_(TRS232ModemIo::system()) {
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(10);
  // handleReport starts this timer on a fault, so CLOSE runs from the event loop instead of inside
  // the report being handled.
  connect(&closeTimer_, &QTimer::timeout, this, [this] {
    closeTimer_.stop();
    CLOSE();
  });
}

TRS232Port::~TRS232Port() { shutdown(); }

void TRS232Port::setModemIo(TRS232ModemIo io) { modemIo_ = std::move(io); }

void TRS232Port::OPEN() {
  if (active_) return;
  // Working on copies keeps this open consistent even if an event handler changes SETTINGS or the
  // modem access meanwhile.
  const TRS232Settings st = SETTINGS;
  const TRS232ModemIo modem = modemIo_;
  const QByteArray path = QFile::encodeName(RS232LONGNAME(st.Device));

  auto s = std::make_shared<Rs232Shared>();
  auto workers = std::make_unique<Rs232Workers>();
  int fd = -1;
  // Frees everything made so far and raises the open error.
  auto fail = [&](int32_t code, int32_t sysErr) {
    // Has to come before the join: the threads made so far are still waiting for start(), which
    // will not come after a failure.
    s->terminate();
    workers.reset();  // joins the threads already made
    closeFd(s->writePipe[0]);
    closeFd(s->writePipe[1]);
    closeFd(s->readPipe[0]);
    closeFd(s->readPipe[1]);
    closeFd(fd);
    throw ERS232OpenError(st.Device, code, sysErr);
  };

  // 1. The device.
  fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    // Saved at once, because later calls, including the closes in fail, may overwrite errno.
    const int e = errno;
    switch (e) {
      case ENOENT:
      case EISDIR: fail(RS232ERRNOTEXIST, e); break;
      case EACCES:
      case EPERM: fail(RS232ERRPERMISSIONDENIED, e); break;
      case EBUSY: fail(RS232ERRDEVICEBUSY, e); break;
      default: fail(RS232ERROTHERERROR, e); break;
    }
  }

  // 2. Exclusive use. TIOCEXCL keeps other opens out, except those of the
  // superuser; the lock also stops another open of ours (and any program that
  // honours flock) whoever runs it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means that another open of the device holds the lock; other errors mean that the
    // device cannot be locked at all.
    const int e = errno;
    fail(e == EWOULDBLOCK ? RS232ERRDEVICEBUSY : RS232ERRSETTINGSNOTSUPPORT, e);
  }
  // Starts from the device's current settings, so flags not named below keep their value. A file
  // that is not a terminal fails here.
  termios t{};
  if (::tcgetattr(fd, &t) != 0) fail(RS232ERRSETTINGSNOTSUPPORT, errno);
  if (::ioctl(fd, TIOCEXCL) != 0) fail(RS232ERRSETTINGSNOTSUPPORT, errno);
  // Both lines stay low during setup, and step 9 gives them their chosen state. The result is
  // ignored, since a device without modem lines may still be opened.
  modem.set(fd, TIOCM_DTR | TIOCM_RTS, false);

  // 3. Raw mode.
  const speed_t speed = speedOf(st.BaudRate);
  // The conversions return 0 for a value outside its enumeration, so a bad cast in SETTINGS ends
  // here before the device is reconfigured.
  if (speed == B0 || rs232ByteSizeValue(st.ByteSize) == 0 || rs232ParityLetter(st.Parity) == 0 ||
      rs232StopBitsValue(st.StopBits) == 0 || st.FlowControl > fcRtsCts)
    fail(RS232ERRSETTINGSNOTSUPPORT, EINVAL);
  // IGNCR is cleared as well: a binary protocol must not lose its 0x0D bytes.
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | PARMRK | INLCR | ICRNL | IGNCR | IXON | IXANY |
                         IXOFF);
  // With INPCK set and both IGNPAR and PARMRK cleared, a byte with a parity error is read as 0x00.
  if (st.Parity != pNone)
    t.c_iflag |= INPCK;
  else
    t.c_iflag &= ~tcflag_t(INPCK);
  // With 7 data bits ISTRIP clears the eighth bit, so 0xC1 is read as 0x41; with 8 bits that would
  // damage data.
  if (st.ByteSize == bs8bits)
    t.c_iflag &= ~tcflag_t(ISTRIP);
  else
    t.c_iflag |= ISTRIP;
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL ignores the carrier line, so a device that does not raise DCD still works. HUPCL drops
  // the modem lines on the last close.
  t.c_cflag |= CREAD | HUPCL | CLOCAL;
  t.c_cflag |= st.ByteSize == bs8bits ? CS8 : CS7;
  switch (st.Parity) {
    case pOdd: t.c_cflag |= PARENB | PARODD; break;
    case pEven: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case pMark: t.c_cflag |= CMSPAR | PARENB | PARODD; break;
    case pSpace: t.c_cflag |= CMSPAR | PARENB; break;
    default: break;
  }
  if (st.StopBits == sbTwo) t.c_cflag |= CSTOPB;
  if (st.FlowControl == fcRtsCts) t.c_cflag |= CRTSCTS;
  t.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | IEXTEN);
  // With VMIN and VTIME both 0, a read returns at once with whatever has arrived, so waiting for
  // data has to happen outside the read call.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) fail(RS232ERRSETTINGSNOTSUPPORT, errno);

  // 4. Stale bytes.
  if (CLEARONOPEN && ::tcflush(fd, TCIOFLUSH) != 0)
    raiseFault(RS232IDTHREADPRIMARY, QStringLiteral("TCFlush"), errno, true);

  // 5. Modem status (a pseudo-terminal has none).
  int status = 0;
  const int statusErr = modem.get(fd, status);
  // An unreadable status is fatal only when polling was asked for; otherwise it is remembered in
  // statusReadable_ and the states start as unknown.
  if (statusErr != 0 && st.SIGNALPOLLING) fail(RS232ERRSIGNALPOLLNOTSUPPORT, statusErr);

  // 6. Command pipes.
  if (::pipe2(s->writePipe, O_NONBLOCK | O_CLOEXEC) != 0) fail(RS232ERRPIPENOTCREATED, errno);
  if (::pipe2(s->readPipe, O_NONBLOCK | O_CLOEXEC) != 0) fail(RS232ERRPIPENOTCREATED, errno);

  // 7. Threads; they wait until started.
  s->fd = fd;
  s->timeoutWrite = st.TIMEOUTWRITE;
  s->testCts = st.FlowControl == fcRtsCts;
  s->modem = modem;
  // May be called from a worker thread: the queued call moves the work to this object's thread,
  // and Qt discards it if the port is destroyed first.
  s->wake = [this] {
    QMetaObject::invokeMethod(this, [this] { drainReports(); }, Qt::QueuedConnection);
  };
  // The threads borrow a plain pointer, which is valid because both fail and shutdown join them
  // before the shared state is released.
  Rs232Shared* raw = s.get();
  if (int e = workers->writer.start([raw] { rs232WriterThread(*raw); }, RS232THREADSTACK))
    fail(RS232ERRTHREADNOTCREATED, e);
  if (int e = workers->reader.start([raw] { rs232ReaderThread(*raw); }, RS232THREADSTACK))
    fail(RS232ERRTHREADNOTCREATED, e);
  if (st.SIGNALPOLLING)
    if (int e = workers->signal.start([raw] { rs232SignalThread(*raw); }, RS232THREADSTACK))
      fail(RS232ERRTHREADNOTCREATED, e);

  // 8. Active.
  shared_ = std::move(s);
  workers_ = std::move(workers);
  fd_ = fd;
  // From here on the open port follows this copy; later edits of SETTINGS wait for the next OPEN.
  work_ = st;
  active_ = true;
  noError_ = true;
  workInProgress_ = true;
  statusReadable_ = statusErr == 0;
  dte_ = {};
  const uint8_t dceState = statusReadable_ ? RS232STATEOFF : RS232STATEUNKNOWN;
  dce_ = {dceState, dceState, dceState, dceState};

  // 9. Output lines.
  SETSTATUSDTR(DTRONOPEN);
  // setLine raises an event only on a change from the zeroed state, so "on" has been reported
  // already. This line reports the other outcomes, off and unknown.
  if (dte_.DTR != RS232STATEON) raiseSignal(RS232PINDTR, dte_.DTR);
  if (work_.FlowControl == fcRtsCts)
    dte_.RTS = RS232STATEDRIVER;
  else
    SETSTATUSRTS(RTSONOPEN);
  if (dte_.RTS != RS232STATEON) raiseSignal(RS232PINRTS, dte_.RTS);

  // 10. Go.
  if (work_.SIGNALPOLLING) {
    raiseSignal(RS232PINDCD, dce_.DCD);
    raiseSignal(RS232PINDSR, dce_.DSR);
    raiseSignal(RS232PINCTS, dce_.CTS);
    raiseSignal(RS232PINRI, dce_.RI);
  }
  // The handlers called in steps 9 and 10 may have closed the port, which leaves shared_ empty.
  if (shared_) shared_->start();

  // 11.
  if (active_ && OnAfterOpen) OnAfterOpen(this);
}

void TRS232Port::shutdown() {
  closeTimer_.stop();
  // Makes a repeated call do nothing, for example the destructor after CLOSE.
  if (!shared_) return;
  Rs232Shared& s = *shared_;
  s.terminate();
  // The byte interrupts a thread that is waiting on its pipe. The pipes are non-blocking, so these
  // writes cannot hang the caller.
  const uint8_t cmd = RS232MSGBREAKWRITE;
  if (s.writeBusy) (void)!::write(s.writePipe[1], &cmd, 1);
  (void)!::write(s.readPipe[1], &cmd, 1);
  workers_.reset();  // joins
  closeFd(s.writePipe[0]);
  closeFd(s.writePipe[1]);
  closeFd(s.readPipe[0]);
  closeFd(s.readPipe[1]);
  // The line is free again at once, also while another descriptor of it
  // stays open (a pseudo-terminal's other side).
  if (s.fd >= 0) ::ioctl(s.fd, TIOCNXCL);
  closeFd(s.fd);
  fd_ = -1;
  shared_.reset();
}

void TRS232Port::CLOSE() {
  if (!active_) return;
  workInProgress_ = false;
  const bool polling = work_.SIGNALPOLLING;
  shutdown();
  // Cleared before the events, so handlers already see a closed port; OnAfterClose comes last and
  // passes false after a fault.
  active_ = false;
  dte_ = {};
  dce_ = {};
  raiseSignal(RS232PINDTR, RS232STATEOFF);
  raiseSignal(RS232PINRTS, RS232STATEOFF);
  if (polling) {
    raiseSignal(RS232PINDCD, RS232STATEOFF);
    raiseSignal(RS232PINDSR, RS232STATEOFF);
    raiseSignal(RS232PINCTS, RS232STATEOFF);
    raiseSignal(RS232PINRI, RS232STATEOFF);
  }
  if (OnAfterClose) OnAfterClose(this, noError_);
}

bool TRS232Port::WRITEDATA(const QByteArray& BYTESTR) {
  if (!active_ || !shared_ || BYTESTR.isEmpty() || shared_->writeBusy) return false;
  {
    std::lock_guard<std::mutex> lk(shared_->m);
    // Longer data is cut without an error: of 300 bytes the first 255 are handed over, the other
    // 45 are dropped and the result is still true.
    shared_->block = BYTESTR.left(RS232MAXBLOCK);
    shared_->blockHanded = true;
    ++shared_->blockSeq;
    shared_->writeBusy = true;
  }
  shared_->cv.notify_all();
  return true;
}

void TRS232Port::BREAKWRITE() {
  if (!ISWRITEINPROGRESS()) return;
  {
    std::lock_guard<std::mutex> lk(shared_->m);
    // Ties the break to the block now in hand by its number; the lock keeps this number from
    // changing while it is copied.
    shared_->breakSeq = shared_->blockSeq;
  }
  const uint8_t cmd = RS232MSGBREAKWRITE;
  (void)!::write(shared_->writePipe[1], &cmd, 1);
}

bool TRS232Port::ISWRITEINPROGRESS() const { return active_ && shared_ && shared_->writeBusy; }

int32_t TRS232Port::setLine(int bit, bool enabled, uint8_t& state, int pin) {
  const int e = shared_->modem.set(fd_, bit, enabled);
  if (e != 0) {
    // A failed call leaves the real level in doubt, so the state becomes unknown; no event is
    // raised, and the caller gets the error number.
    state = RS232STATEUNKNOWN;
    return e;
  }
  const uint8_t ns = enabled ? RS232STATEON : RS232STATEOFF;
  if (ns != state) {
    state = ns;
    raiseSignal(pin, ns);
  }
  return 0;
}

int32_t TRS232Port::SETSTATUSDTR(bool ENABLED) {
  if (!active_ || !shared_) return -1;
  return setLine(TIOCM_DTR, ENABLED, dte_.DTR, RS232PINDTR);
}

int32_t TRS232Port::SETSTATUSRTS(bool ENABLED) {
  // Under RTS/CTS flow control the driver owns RTS, so a manual change is refused.
  if (!active_ || !shared_ || work_.FlowControl == fcRtsCts) return -1;
  return setLine(TIOCM_RTS, ENABLED, dte_.RTS, RS232PINRTS);
}

int32_t TRS232Port::GETSTATUSSIGNALSDCE() {
  if (!active_ || !shared_) return -1;
  int status = 0;
  const int e = shared_->modem.get(fd_, status);
  if (e != 0) {
    dce_ = {RS232STATEUNKNOWN, RS232STATEUNKNOWN, RS232STATEUNKNOWN, RS232STATEUNKNOWN};
    return e;
  }
  // Stores the states without events; the caller reads them through signalsDCE().
  applyModemStatus(status, false);
  return 0;
}

void TRS232Port::applyModemStatus(int status, bool raise) {
  struct Line {
    uint8_t& state;
    int bit;
    int pin;
  };
  Line lines[] = {{dce_.DCD, TIOCM_CAR, RS232PINDCD},
                  {dce_.DSR, TIOCM_DSR, RS232PINDSR},
                  {dce_.CTS, TIOCM_CTS, RS232PINCTS},
                  {dce_.RI, TIOCM_RNG, RS232PINRI}};
  for (Line& l : lines) {
    const uint8_t ns = (status & l.bit) ? RS232STATEON : RS232STATEOFF;
    // Only changes are reported. If all lines were off and status holds TIOCM_CAR and TIOCM_CTS,
    // DCD and CTS raise events while DSR and RI stay quiet. An unknown state (255) equals neither
    // on nor off, so its first reading always counts as a change.
    if (ns == l.state) continue;
    l.state = ns;
    if (raise) raiseSignal(l.pin, ns);
  }
}

QString TRS232Port::INFOPORTSETTINGS() const {
  const TRS232Settings& s = active_ ? work_ : SETTINGS;
  const char parity = rs232ParityLetter(s.Parity);
  QString text = RS232SHORTNAME(s.Device) + QLatin1Char(' ') +
                 QStringLiteral("%1/%2-%3-%4")
                     .arg(rs232BaudRateValue(s.BaudRate))
                     .arg(rs232ByteSizeValue(s.ByteSize))
                     .arg(parity ? QString(QLatin1Char(parity)) : QString())
                     .arg(rs232StopBitsValue(s.StopBits));
  if (s.FlowControl == fcRtsCts) text += QStringLiteral(" RTS/CTS");
  return text;
}

void TRS232Port::raiseSignal(int pin, uint8_t state) {
  if (OnSignalStatus) OnSignalStatus(this, pin, state);
}

void TRS232Port::raiseFault(char threadId, const QString& funcName, int sysErr, bool onlyWarning) {
  if (OnSystemFault) OnSystemFault(this, threadId, funcName, sysErr, onlyWarning);
}

void TRS232Port::drainReports() {
  // Keeps the shared state alive even when a handler closes or destroys the port.
  const std::shared_ptr<Rs232Shared> s = shared_;
  // A queued call can still arrive after CLOSE has released the shared state.
  if (!s) return;
  Rs232Shared::Pending p;
  while (s->takeReport(p)) {
    handleReport(p.report);
    // The reporting thread waits until its report is handled, so this must follow the handler. It
    // uses only the local pointer, because the port itself may be gone by now.
    s->reportHandled(p);
    if (s->isTerminating()) return;  // closed (or destroyed) by a handler
  }
}

void TRS232Port::handleReport(const Rs232Report& r) {
  switch (r.kind) {
    case Rs232Report::Writing:
      if (workInProgress_ && OnWritingProcess) OnWritingProcess(this, r.status, r.count, r.data);
      break;
    case Rs232Report::Reading:
      if (workInProgress_ && OnReadingProcess) OnReadingProcess(this, r.status, r.count, r.data);
      break;
    case Rs232Report::Signals:
      if (workInProgress_) applyModemStatus(r.modemStatus, true);
      break;
    case Rs232Report::Fault:
      if (!r.onlyWarning && workInProgress_) {
        // The thread has ended: close the port from the event loop shortly.
        workInProgress_ = false;
        // Clearing workInProgress_ silences further data and signal reports until the close and
        // keeps a second fault from restarting the timer. noError_ is what OnAfterClose will pass
        // on. Warnings skip all this and leave the port open.
        noError_ = false;
        closeTimer_.start();
      }
      raiseFault(r.threadId, r.funcName, r.sysErr, r.onlyWarning);
      break;
  }
}
