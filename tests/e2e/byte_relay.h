/*
 * Loopback sockets are served by a single thread looping on poll, which carries one client and its
 * unit connection at a time. Client bytes are written to the unit in the same pass, while unit
 * bytes collect in a buffer that is drained by the clock. Call start first, then read the port;
 * stopping joins the thread before any descriptor is closed.
 */
#pragma once
// A transparent relay between the program and a unit on 127.0.0.1, as a
// serial-to-Ethernet converter is: what the program sends goes on at once,
// the unit's replies are handed on one byte every millisecond. It runs in a
// thread of its own; each program connection gets its own connection to the
// unit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class ByteRelay {
 public:
  ~ByteRelay() { stop(); }

  // Port 0 lets the system choose a free port, which getsockname reads back. Listening begins
  // before the thread starts, so a client may connect as soon as this returns true.
  bool start(uint16_t unitPort) {
    unitPort_ = unitPort;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
  }
  uint16_t port() const { return port_; }
  // The join comes first because the thread uses the descriptors without a lock. A repeated call
  // finds nothing to join and descriptors at -1.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&listenFd_, &clientFd_, &unitFd_})
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
  }

 private:
  int connectUnit() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(unitPort_);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // Dropping the queued bytes keeps an old reply from reaching the next client.
  void closePair() {
    for (int* fd : {&clientFd_, &unitFd_})
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
    pending_.clear();
  }
  void run() {
    char buf[4096];
    auto lastByte = std::chrono::steady_clock::now();
    while (!stopping_) {
      pollfd fds[3];
      int n = 0;
      fds[n++] = {listenFd_, POLLIN, 0};
      // Positions shift with the open descriptors: with both open, ci is 1 and ui is 2; -1 means
      // not polled.
      const int ci = clientFd_ >= 0 ? n : -1;
      if (clientFd_ >= 0) fds[n++] = {clientFd_, POLLIN, 0};
      const int ui = unitFd_ >= 0 ? n : -1;
      if (unitFd_ >= 0) fds[n++] = {unitFd_, POLLIN, 0};
      ::poll(fds, nfds_t(n), 1);
      if (fds[0].revents & POLLIN) {
        const int c = ::accept(listenFd_, nullptr, nullptr);
        if (c >= 0) {
          closePair();
          clientFd_ = c;
          unitFd_ = connectUnit();
          // The poll results describe the replaced pair, so polling starts afresh.
          continue;
        }
      }
      if (ci >= 0 && (fds[ci].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t r = ::read(clientFd_, buf, sizeof buf);
        if (r <= 0) {
          closePair();
          continue;
        }
        if (unitFd_ >= 0) [[maybe_unused]] const auto w = ::write(unitFd_, buf, size_t(r));
      }
      if (ui >= 0 && unitFd_ >= 0 && (fds[ui].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t r = ::read(unitFd_, buf, sizeof buf);
        if (r <= 0) {
          closePair();
          continue;
        }
        pending_.append(buf, size_t(r));
      }
      const auto now = std::chrono::steady_clock::now();
      // Ten queued bytes thus need at least 9 ms from first to last.
      if (!pending_.empty() && clientFd_ >= 0 && now - lastByte >= std::chrono::milliseconds(1)) {
        [[maybe_unused]] const auto w = ::write(clientFd_, pending_.data(), 1);
        pending_.erase(0, 1);
        lastByte = now;
      }
    }
  }

  uint16_t unitPort_ = 0, port_ = 0;
  int listenFd_ = -1, clientFd_ = -1, unitFd_ = -1;
  std::string pending_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
