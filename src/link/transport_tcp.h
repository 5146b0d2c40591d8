#pragma once
// The TCP client connection (the link's `CLIENT`). The frames travel as they
// are, with no header of their own. Every wait is bounded: connecting takes
// at most the connect time-out (3000 ms), one send at most the send time-out
// (1000 ms), one receive at most the receive time-out (1000 ms) without a new
// byte and the receive total (10000 ms) altogether. Nothing here throws:
// failures are kept as lastError() (an errno value, or a getaddrinfo code for
// name resolution) and lastErrorText().
#include <QString>
#include <functional>

#include "link/transport.h"

class TcpTransport : public ITransport {
 public:
  // Reason codes passed to onStatus.
  enum Status {
    StatusResolving = 0,      // name resolution begins; value = "host:port"
    StatusResolved = 1,       // name resolution ended
    StatusSocketCreated = 2,  // socket created
    StatusSocketClosed = 3,   // socket closed
    StatusConnected = 5,      // connected; value = "address:port"
    StatusRead = 10,          // bytes read; value = their count
    StatusWritten = 11,       // bytes written; value = their count
    StatusWait = 12,          // waiting; value = ms allowed
    StatusError = 13,         // communication error; value = the error text
  };
  using StatusHook = std::function<void(int reason, const QString& value)>;

  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kSendTimeoutMs = 1000;
  static constexpr int kReceiveTimeoutMs = 1000;
  static constexpr int kReceiveTotalMs = 10000;

  TcpTransport() = default;
  ~TcpTransport() override;  // closes without calling onStatus
  TcpTransport(const TcpTransport&) = delete;
  TcpTransport& operator=(const TcpTransport&) = delete;

  // Resolves host (numeric addresses need no DNS) and connects to the first
  // address that answers within the connect time-out. Closes a connection
  // already open. Returns isOpen(); on failure lastError() tells why.
  bool connect(const QString& host, const QString& port);
  // Discards pending data and closes. Harmless when not connected.
  void close();

  // Returns the bytes sent (all of them unless an error or the time-out ends it).
  int send(const uint8_t* data, int n) override;
  // Bytes queued by the system; notices a peer that closed the connection
  // (the transport then closes, lastError() = ECONNRESET).
  int bytesWaiting() override;
  // Reads n bytes, waiting within the receive time-outs; returns those read.
  int receive(uint8_t* dst, int n) override;
  bool isOpen() const override { return fd_ >= 0; }
  int readHandle() const override { return fd_; }
  int lastError() const override { return error_; }
  QString lastErrorText() const override { return errorText_; }

  // Peer of the current (or last) connection; 0 / empty before any.
  int remotePort() const { return remotePort_; }
  QString remoteAddress() const { return remoteAddress_; }

  void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
  void setSendTimeout(int ms) { sendTimeoutMs_ = ms; }
  void setReceiveTimeout(int ms) { receiveTimeoutMs_ = ms; }
  void setReceiveTotalTimeout(int ms) { receiveTotalMs_ = ms; }
  int connectTimeout() const { return connectTimeoutMs_; }
  int sendTimeout() const { return sendTimeoutMs_; }
  int receiveTimeout() const { return receiveTimeoutMs_; }
  int receiveTotalTimeout() const { return receiveTotalMs_; }

  // File descriptor while connected, -1 otherwise.
  int handle() const { return fd_; }

  // Optional status hook, called on the caller's thread during the calls above.
  StatusHook onStatus;

 private:
  void setError(int err, const QString& text = {});
  void clearError();
  void status(int reason, const QString& value = {});
  void fail(int err);  // error on an open connection: record, report, close

  int fd_ = -1;
  int error_ = 0;
  QString errorText_;
  int remotePort_ = 0;
  QString remoteAddress_;
  int connectTimeoutMs_ = kConnectTimeoutMs;
  int sendTimeoutMs_ = kSendTimeoutMs;
  int receiveTimeoutMs_ = kReceiveTimeoutMs;
  int receiveTotalMs_ = kReceiveTotalMs;
};
