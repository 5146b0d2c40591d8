/*
 * Sends a buffer in as many pieces as the descriptor takes, polling for room between attempts. One
 * clock covers all the attempts, and the byte count stays valid when an error ends the loop early.
 */
#include "link/fd_write.h"

#include <QElapsedTimer>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FdWriteResult writeWithin(int fd, const uint8_t* data, int n, int timeoutMs, bool socket,
                          const std::function<void(qint64)>& onWait) {
  FdWriteResult res;
  QElapsedTimer clock;
  clock.start();
  while (res.written < n) {
    const size_t len = size_t(n - res.written);
    const ssize_t w = socket ? ::send(fd, data + res.written, len, MSG_NOSIGNAL) : ::write(fd, data + res.written, len);
    if (w > 0) {
      res.written += int(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      res.error = errno;
      break;
    }
    // Checked only after a write attempt, so a timeoutMs of 0 still tries once before ETIMEDOUT.
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) {
      res.error = ETIMEDOUT;
      break;
    }
    if (onWait) onWait(left);
    pollfd pfd{fd, POLLOUT, 0};
    const int r = ::poll(&pfd, 1, int(left));
    // A poll that timed out or was interrupted goes round again: one more write, then the clock
    // decides.
    if (r < 0 && errno != EINTR) {
      res.error = errno;
      break;
    }
    // A hung-up line is final; a socket in error says why at its next send.
    if (r > 0 && !socket && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      res.error = EIO;
      break;
    }
  }
  return res;
}
