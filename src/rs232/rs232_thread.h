#pragma once
// Internals of TRS232Port shared with its worker threads: the report
// hand-over to the GUI thread, the write hand-over, the thread wrapper and
// the three thread bodies.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <QByteArray>
#include <QString>

#include "rs232/rs232_port.h"

// One report of a worker thread.
struct Rs232Report {
  enum Kind { Writing, Reading, Signals, Fault } kind = Fault;
  char threadId = RS232IDTHREADPRIMARY;
  int status = 0;       // Writing/Reading: status code
  int count = 0;        // Writing/Reading: byte count
  QByteArray data;      // Writing/Reading: the bytes
  int modemStatus = 0;  // Signals: the accepted status word (TIOCM_* bits)
  QString funcName;     // Fault
  int sysErr = 0;       // Fault
  bool onlyWarning = false;
};

// State shared between the port (GUI thread) and its worker threads. Reports
// wait in a queue that the GUI thread drains; the reporting thread waits until
// its report has been handled. Once terminating is set, nothing waits any
// more: queued and new reports are dropped, sleeping threads wake at once.
struct Rs232Shared {
  int fd = -1;
  int writePipe[2] = {-1, -1};  // [0] read end (writer thread), [1] write end
  int readPipe[2] = {-1, -1};   // [0] read end (reader thread), [1] write end
  int32_t timeoutWrite = RS232INFINITE;
  bool testCts = false;
  TRS232ModemIo modem;
  // Called (from a worker thread) after a report was queued; the port posts a
  // drain to the GUI thread.
  std::function<void()> wake;

  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  std::atomic<bool> terminating{false};
  struct Pending {
    Rs232Report report;
    bool* handled;  // owned by the waiting thread; written only while not terminating
  };
  std::deque<Pending> queue;
  // Write hand-over: the block copied by WRITEDATA on the GUI thread, and its
  // sequence number.
  bool blockHanded = false;
  QByteArray block;
  uint64_t blockSeq = 0;
  // Sequence number of the block BREAKWRITE is meant for; the command byte in
  // the pipe only wakes the writer, so a late byte cannot break a later block.
  std::atomic<uint64_t> breakSeq{0};
  // Set by WRITEDATA, cleared by the writer when the block is finished.
  std::atomic<bool> writeBusy{false};

  // Queues a report and waits until the GUI thread has handled it. Returns
  // false when it was dropped because termination began.
  bool report(Rs232Report r);
  // Takes the next queued report (GUI thread); false when none or terminating.
  bool takeReport(Pending& p);
  // Marks a taken report handled and releases its thread.
  void reportHandled(const Pending& p);
  // Waits ms milliseconds; false when termination began.
  bool sleepMs(int ms);
  // Waits until the threads are started; false when termination began first.
  bool waitStart();
  void start();
  // Begins termination: drops the queue and wakes every waiting thread.
  void terminate();
  bool isTerminating() const { return terminating.load(); }
};

// A joinable POSIX thread with a chosen stack size.
class Rs232Thread {
 public:
  Rs232Thread() = default;
  ~Rs232Thread() { join(); }
  Rs232Thread(const Rs232Thread&) = delete;
  Rs232Thread& operator=(const Rs232Thread&) = delete;
  // Starts body on a new thread; returns 0 or the error number.
  int start(std::function<void()> body, size_t stackSize);
  void join();
  bool running() const { return started_; }

 private:
  static void* entry(void* arg);
  pthread_t tid_{};
  bool started_ = false;
};

constexpr size_t RS232THREADSTACK = 4u * 1024u * 1024u;

// Thread bodies; each returns when termination begins or after a fatal fault.
void rs232WriterThread(Rs232Shared& s);
void rs232ReaderThread(Rs232Shared& s);
void rs232SignalThread(Rs232Shared& s);
