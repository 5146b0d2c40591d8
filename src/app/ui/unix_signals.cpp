/*
 * Carries signals from the handler to Qt's event loop through a non-blocking pipe held in
 * file-level variables, since a C handler has no object to refer to. The constructor opens the
 * pipe before installing the handlers, and the destructor goes the opposite way.
 */
#include "app/ui/unix_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

extern "C" void onUnixSignal(int signo) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(signo);
  if (g_pipe[1] >= 0) {
    ssize_t r = ::write(g_pipe[1], &b, 1);
    (void)r;
  }
  errno = saved;
}
}  // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent) {
  // Non-blocking at both ends: a full pipe cannot hang the handler, and onReadable() can read
  // until nothing is left. On failure no handler is installed and ok() stays false.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UnixSignalWatcher::onReadable);
  struct sigaction sa = {};
  sa.sa_handler = onUnixSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);  // a closed terminal or a dropped remote session
}

UnixSignalWatcher::~UnixSignalWatcher() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  // The notifier goes before the descriptor it watches is closed.
  delete notifier_;
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void UnixSignalWatcher::onReadable() {
  unsigned char buf[16];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) emit received(buf[i]);
  }
}
