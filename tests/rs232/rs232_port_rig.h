/*
 * Each test runs in a fixture that points the port at the slave side of a pseudo-terminal, while
 * the test plays the far end on the master. The fixture leaves the port closed, so a test adjusts
 * SETTINGS first and then calls OPEN. Events land in a recorder that has no lock of its own: it
 * relies on delivery on the GUI thread, which TearDown verifies. A second fixture also swaps the
 * modem line access for an in-memory fake whose state is guarded by a mutex.
 */
#pragma once
// The asynchronous serial port on a real pseudo-terminal pair, with modem
// lines under the test's control and a recorder of what the port reports.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "pty_pair.h"
#include "rs232/rs232_port.h"
#include "support/test_support.h"

namespace rs232test {

// Modem lines under the test's control.
struct FakeModem {
  std::mutex m;
  int lines = 0;             // TIOCM_* bits
  // setLines leaves this queue alone, so queued readings still come first. With lines at TIOCM_CTS
  // and an empty queue, pushReading(0) yields one reading of 0 and then TIOCM_CTS again: a glitch
  // one reading long.
  std::deque<int> script;    // one-off readings served before `lines`
  bool failGet = false;
  bool failSet = false;
  // Counts failed reads too, so a test can wait for polling to advance even while failGet is set.
  int gets = 0;

  void setLines(int bits) {
    std::lock_guard<std::mutex> lk(m);
    lines = bits;
  }
  void pushReading(int bits) {
    std::lock_guard<std::mutex> lk(m);
    script.push_back(bits);
  }
  void setFailGet(bool f) {
    std::lock_guard<std::mutex> lk(m);
    failGet = f;
  }
  int getCount() {
    std::lock_guard<std::mutex> lk(m);
    return gets;
  }
  // The lambdas hold the shared_ptr by value, so the fake outlives the fixture's own pointer,
  // which is destroyed before the port.
  static TRS232ModemIo io(const std::shared_ptr<FakeModem>& fm) {
    TRS232ModemIo io;
    io.get = [fm](int, int& st) {
      std::lock_guard<std::mutex> lk(fm->m);
      ++fm->gets;
      // A failed read leaves st untouched and consumes nothing from the script.
      if (fm->failGet) return EIO;
      if (!fm->script.empty()) {
        st = fm->script.front();
        fm->script.pop_front();
      } else {
        st = fm->lines;
      }
      return 0;
    };
    io.set = [fm](int, int bits, bool raise) {
      std::lock_guard<std::mutex> lk(fm->m);
      if (fm->failSet) return EPERM;
      // Changes just the given bits: with DTR and RTS up, lowering RTS leaves DTR up.
      fm->lines = raise ? (fm->lines | bits) : (fm->lines & ~bits);
      return 0;
    };
    return io;
  }
};

struct Fault {
  char id;
  QString func;
  int err;
  bool warning;
};

// Records every event of a port and checks it arrives on the GUI thread.
struct Recorder {
  int opened = 0;
  std::vector<bool> closed;
  std::vector<std::pair<int, int>> lines;  // pin, state
  std::vector<std::pair<int, int>> writes; // status, count
  QByteArray written;                      // data of RS232WRITECOMPLETE
  QByteArray received;
  int readReports = 0;
  int readBreaks = 0;
  std::vector<Fault> faults;
  bool offThread = false;

  // The handlers capture this, so the recorder must keep its address while the port can report.
  // Assigning a fresh Recorder to it clears the data and leaves the handlers valid.
  void attach(TRS232Port& p) {
    // Sticky: a later event on the right thread does not clear an earlier violation.
    auto check = [this] { offThread = offThread || QThread::currentThread() != qApp->thread(); };
    p.OnAfterOpen = [this, check](TRS232Port*) { check(); ++opened; };
    p.OnAfterClose = [this, check](TRS232Port*, bool ok) { check(); closed.push_back(ok); };
    p.OnSignalStatus = [this, check](TRS232Port*, int pin, uint8_t st) {
      check();
      lines.emplace_back(pin, st);
    };
    p.OnSystemFault = [this, check](TRS232Port*, char id, const QString& fn, int err, bool warn) {
      check();
      faults.push_back({id, fn, err, warn});
    };
    p.OnWritingProcess = [this, check](TRS232Port*, int status, int count, const QByteArray& d) {
      check();
      writes.emplace_back(status, count);
      // Blocks that time out or are broken off stay out of the written data.
      if (status == RS232WRITECOMPLETE) written += d;
    };
    p.OnReadingProcess = [this, check](TRS232Port*, int status, int count, const QByteArray& d) {
      check();
      if (status == RS232READCOMPLETE) {
        ++readReports;
        EXPECT_EQ(count, d.size());
        EXPECT_LE(d.size(), RS232MAXBLOCK);
        received += d;
      } else if (status == RS232READBREAK) {
        ++readBreaks;
      }
    };
  }
  std::vector<int> writeStatuses() const {
    std::vector<int> v;
    for (auto& w : writes) v.push_back(w.first);
    return v;
  }
  std::vector<int> statesOf(int pin) const {
    std::vector<int> v;
    for (auto& l : lines)
      if (l.first == pin) v.push_back(l.second);
    return v;
  }
};

class Rs232Port : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    port.SETTINGS.Device = pty.name();
    rec.attach(port);
  }
  void TearDown() override { EXPECT_FALSE(rec.offThread) << "an event came on another thread"; }

  // Waits until the master has received n bytes (the event loop keeps running).
  QByteArray masterBytes(int n, int ms = 3000) {
    // Bytes collected here are gone from the master. The result can be longer than n, or shorter
    // after a time-out, so callers compare the whole of it.
    QByteArray got;
    zltest::waitFor([&] {
      got += pty.readMaster();
      return got.size() >= n;
    }, ms);
    return got;
  }

  PtyPair pty;
  TRS232Port port;
  Recorder rec;
};

// Meant for before-and-after comparison. QDir::System brings in pipes, sockets and devices, which
// QDir::Files alone would miss.
inline int openFdCount() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files).size()); }

class Rs232PortLines : public Rs232Port {
 protected:
  void SetUp() override {
    Rs232Port::SetUp();
    // Has to precede OPEN, which already drives DTR and RTS.
    port.setModemIo(FakeModem::io(modem));
  }
  std::shared_ptr<FakeModem> modem = std::make_shared<FakeModem>();
};

}  // namespace rs232test
