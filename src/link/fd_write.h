#pragma once
// Writing a whole frame to a non-blocking descriptor (serial line or socket)
// within a time limit, without ever blocking longer than that limit.
#include <QtGlobal>
#include <cstdint>
#include <functional>

struct FdWriteResult {
  int written = 0;  // bytes taken by the descriptor
  int error = 0;    // 0, or the errno that ended the write (ETIMEDOUT, EIO on hang-up)
};

// Writes n bytes; waits for room (POLLOUT) when the output queue is full, at
// most timeoutMs in all. Sockets are written with MSG_NOSIGNAL, so a peer
// that has gone gives EPIPE rather than a fatal SIGPIPE. onWait(msLeft) is
// told before each wait.
FdWriteResult writeWithin(int fd, const uint8_t* data, int n, int timeoutMs, bool socket,
                          const std::function<void(qint64 msLeft)>& onWait = {});
