/*
 * Runs the waiting side of a serial port on worker threads and hands what they find to the GUI
 * thread, one report per thread at a time. The writer, reader and signal threads stay in
 * waitStart, then loop until termination or a fatal error. A report passes through the queue, and
 * its thread blocks until the GUI side has called takeReport and then reportHandled. The mutex m
 * guards the queue, the start flag and the handed-over block. One condition variable serves these
 * different waits, which is why wake-ups use notify_all.
 */
#include "rs232/rs232_thread.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Report hand-over

bool Rs232Shared::report(Rs232Report r) {
  // The queue entry points at this stack variable, so the function may not return before the flag
  // is set or termination has begun.
  bool handled = false;
  {
    std::lock_guard<std::mutex> lk(m);
    if (terminating) return false;
    queue.push_back({std::move(r), &handled});
  }
  // Called with m released, because the drain it triggers needs m in takeReport. If the report is
  // handled before the wait below begins, the predicate is already true and the wait ends at once.
  if (wake) wake();
  std::unique_lock<std::mutex> lk(m);
  cv.wait(lk, [&] { return handled || terminating.load(); });
  return handled;
}

bool Rs232Shared::takeReport(Pending& p) {
  std::lock_guard<std::mutex> lk(m);
  if (terminating || queue.empty()) return false;
  p = std::move(queue.front());
  queue.pop_front();
  return true;
}

void Rs232Shared::reportHandled(const Pending& p) {
  {
    std::lock_guard<std::mutex> lk(m);
    // Once terminating, the reporting thread may have left: its flag is gone.
    if (!terminating) *p.handled = true;
  }
  cv.notify_all();
}

bool Rs232Shared::sleepMs(int ms) {
  std::unique_lock<std::mutex> lk(m);
  // Notifications meant for other waits arrive here too; the predicate sends the thread back to
  // sleep for the rest of the time.
  cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return terminating.load(); });
  return !terminating;
}

bool Rs232Shared::waitStart() {
  std::unique_lock<std::mutex> lk(m);
  cv.wait(lk, [&] { return started || terminating.load(); });
  return !terminating;
}

void Rs232Shared::start() {
  {
    std::lock_guard<std::mutex> lk(m);
    started = true;
  }
  cv.notify_all();
}

void Rs232Shared::terminate() {
  {
    std::lock_guard<std::mutex> lk(m);
    // Set under m so that no waiter can test its predicate, miss the change and then sleep through
    // the notification.
    terminating = true;
    queue.clear();
  }
  cv.notify_all();
}

// ---------------------------------------------------------------------------
// Thread wrapper

int Rs232Thread::start(std::function<void()> body, size_t stackSize) {
  if (started_) return EBUSY;
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) return e;
  pthread_attr_setstacksize(&attr, stackSize);
  // The new thread may begin after start() has returned, so the body lives on the heap. entry()
  // deletes it after the run; if no thread was created, the error branch does.
  auto* arg = new std::function<void()>(std::move(body));
  const int e = pthread_create(&tid_, &attr, &Rs232Thread::entry, arg);
  pthread_attr_destroy(&attr);
  if (e != 0) {
    delete arg;
    return e;
  }
  started_ = true;
  return 0;
}

void Rs232Thread::join() {
  if (!started_) return;
  pthread_join(tid_, nullptr);
  started_ = false;
}

void* Rs232Thread::entry(void* arg) {
  auto* body = static_cast<std::function<void()>*>(arg);
  (*body)();
  delete body;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Thread bodies

namespace {

// Blocks like report() itself. The result is ignored: a dropped report means termination, which
// the thread bodies test for themselves.
void fault(Rs232Shared& s, char id, const char* func, int err, bool warning) {
  Rs232Report r;
  r.kind = Rs232Report::Fault;
  r.threadId = id;
  r.funcName = QString::fromLatin1(func);
  r.sysErr = err;
  r.onlyWarning = warning;
  s.report(std::move(r));
}

void progress(Rs232Shared& s, Rs232Report::Kind kind, char id, int status, int count,
              const QByteArray& data) {
  Rs232Report r;
  r.kind = kind;
  r.threadId = id;
  r.status = status;
  r.count = count;
  r.data = data;
  s.report(std::move(r));
}

bool ctsOn(Rs232Shared& s) {
  int st = 0;
  // A failed status read counts as CTS off.
  return s.modem.get(s.fd, st) == 0 && (st & TIOCM_CTS) != 0;
}

// Empties a command pipe.
void readCommands(int pipeFd) {
  uint8_t b[16];
  // Ends when read returns 0 or an error, so the read end must be non-blocking; otherwise the call
  // after the last byte would hang.
  while (::read(pipeFd, b, sizeof b) > 0) {
  }
}

// Waits up to ms for a command; true when the block seq was asked to break.
bool waitBreak(Rs232Shared& s, int ms, uint64_t seq) {
  pollfd p{s.writePipe[0], POLLIN, 0};
  if (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) readCommands(s.writePipe[0]);
  // The byte just shortens the wait and the number decides: with breakSeq 4 and block 5 in work,
  // the result is false.
  return s.breakSeq.load() == seq;
}

// Writes the whole block. The descriptor is non-blocking: when the driver's
// queue is full, waits until it takes more. Returns 0, the error number, or
// -1 when termination began meanwhile.
int writeAll(Rs232Shared& s, const QByteArray& block) {
  const char* p = block.constData();
  qsizetype left = block.size();
  while (left > 0) {
    const ssize_t n = ::write(s.fd, p, size_t(left));
    // The driver may take part of the block: of 1000 bytes it accepts 600, p moves on by 600 and
    // the other 400 go round again.
    if (n > 0) {
      p += n;
      left -= n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (s.isTerminating()) return -1;
    pollfd pf{s.fd, POLLOUT, 0};
    ::poll(&pf, 1, 50);
    if (pf.revents & (POLLERR | POLLNVAL)) return EIO;
  }
  return 0;
}

}  // namespace

void rs232WriterThread(Rs232Shared& s) {
  if (!s.waitStart()) return;
  for (;;) {
    QByteArray block;
    uint64_t seq = 0;
    {
      std::unique_lock<std::mutex> lk(s.m);
      s.cv.wait(lk, [&] { return s.blockHanded || s.terminating.load(); });
      if (s.terminating) return;
      // Taken under the same lock as its sequence number, so a break is matched against the right
      // block.
      block = std::move(s.block);
      s.block.clear();
      seq = s.blockSeq;
      s.blockHanded = false;
    }
    const int n = int(block.size());
    // The block is finished: stale commands meant for it are discarded and
    // the writer is free again before the final report, so that the owner
    // may hand over the next block from that event.
    auto finish = [&](int status, int count) {
      readCommands(s.writePipe[0]);
      s.writeBusy = false;
      progress(s, Rs232Report::Writing, RS232IDTHREADWRITE, status, count, block);
    };
    progress(s, Rs232Report::Writing, RS232IDTHREADWRITE, RS232WRITEBEGIN, n, block);
    if (s.isTerminating()) return;

    bool write = true;
    if (s.testCts) {
      write = false;
      const auto t0 = std::chrono::steady_clock::now();
      for (;;) {
        // CTS must be on at two looks 10 ms apart before the block is sent.
        if (ctsOn(s)) {
          if (!s.sleepMs(10)) return;
          if (ctsOn(s)) {
            write = true;
            break;
          }
        }
        if (waitBreak(s, 50, seq)) {
          finish(RS232WRITEBREAK, 0);
          break;
        }
        if (s.isTerminating()) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
        // Tested after a wait of up to 50 ms: without commands, a limit of 120 is noticed on the
        // third pass, at about 150 ms. A negative limit waits indefinitely.
        if (s.timeoutWrite >= 0 && ms >= s.timeoutWrite) {
          finish(RS232WRITETIMEOUT, 0);
          break;
        }
      }
    }
    if (!write) continue;

    const int e = writeAll(s, block);
    if (e < 0) return;  // terminating
    if (e > 0) {
      finish(RS232WRITEERROR, 0);
      fault(s, RS232IDTHREADWRITE, "FpWrite", e, false);
      return;
    }
    finish(RS232WRITECOMPLETE, n);
  }
}

void rs232ReaderThread(Rs232Shared& s) {
  if (!s.waitStart()) return;
  char buf[RS232MAXBLOCK];
  for (;;) {
    if (!s.sleepMs(10)) return;
    pollfd p[2] = {{s.fd, POLLIN, 0}, {s.readPipe[0], POLLIN, 0}};
    // There is no timeout, and terminate() notifies just the condition variable, so a reader
    // blocked here needs activity on the port or a byte in readPipe to leave.
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      fault(s, RS232IDTHREADREAD, "FpPoll", errno, false);
      return;
    }
    if (s.isTerminating()) return;
    if (p[0].revents & POLLNVAL) {
      fault(s, RS232IDTHREADREAD, "FpPoll", EBADF, false);
      return;
    }
    if (p[0].revents) {
      // Bytes arriving during this pause join the same read, giving fewer and larger reports.
      if (!s.sleepMs(10)) return;
      const ssize_t n = ::read(s.fd, buf, sizeof buf);
      const bool hungUp = (p[0].revents & (POLLHUP | POLLERR)) != 0;
      // After a hang-up, EAGAIN is treated as an error and reported as EIO; retrying would spin,
      // since poll would return at once each time.
      if (n < 0 && (errno == EAGAIN || errno == EINTR) && !hungUp) {
        // nothing after all
      } else if (n < 0) {
        fault(s, RS232IDTHREADREAD, "FpRead", errno == EAGAIN ? EIO : errno, false);
        return;
      } else if (n == 0) {
        // Readable but nothing to read: the line was hung up (adapter unplugged,
        // far end of a pseudo-terminal closed).
        fault(s, RS232IDTHREADREAD, "FpRead", EIO, false);
        return;
      } else {
        progress(s, Rs232Report::Reading, RS232IDTHREADREAD, RS232READCOMPLETE, int(n),
                 QByteArray(buf, n));
      }
    }
    if (p[1].revents & POLLIN) {
      uint8_t b = 0;
      const ssize_t n = ::read(s.readPipe[0], &b, 1);
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        fault(s, RS232IDTHREADREAD, "FpRead", errno, true);
      else if (n == 1 && b == RS232MSGBREAKREAD)
        progress(s, Rs232Report::Reading, RS232IDTHREADREAD, RS232READBREAK, 0, QByteArray());
    }
  }
}

void rs232SignalThread(Rs232Shared& s) {
  if (!s.waitStart()) return;
  constexpr int kMask = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS | TIOCM_RNG;
  // Lines already on at the start therefore count as a first change and are reported.
  int last = 0;  // the DCE states start as all off
  int failures = 0;
  auto read = [&](int& st) {
    const int e = s.modem.get(s.fd, st);
    if (e == 0) {
      failures = 0;
      st &= kMask;
      return true;
    }
    // Counts failures in a row, as a success resets the counter. The tenth reports the fault, and
    // the caller then ends the thread.
    if (++failures >= 10) fault(s, RS232IDTHREADSIGNALS, "FpIOCtl", e, false);
    return false;
  };
  for (;;) {
    if (!s.sleepMs(50)) return;
    int st = 0;
    if (!read(st)) {
      if (failures >= 10) return;
      continue;
    }
    if (st == last) continue;
    // A change must still be there 10 ms later to count (glitch filter).
    if (!s.sleepMs(10)) return;
    if (!read(st)) {
      if (failures >= 10) return;
      continue;
    }
    // Compared with the last accepted state, not with the first look: CTS on and off again within
    // 10 ms gives no report.
    if (st == last) continue;
    last = st;
    Rs232Report r;
    r.kind = Rs232Report::Signals;
    r.threadId = RS232IDTHREADSIGNALS;
    r.modemStatus = st;
    s.report(std::move(r));
  }
}
