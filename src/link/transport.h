#pragma once
// What the exchange engine needs from a transport: send a frame, tell how many
// received bytes are waiting, and move waiting bytes into the reply buffer.
// Implementations never throw out of these calls; failures are kept as the
// transport's last-error state.
#include <cstdint>
#include <QString>

class ITransport {
 public:
  virtual ~ITransport() = default;
  // Sends n bytes; returns the number of bytes taken (n when all were taken).
  virtual int send(const uint8_t* data, int n) = 0;
  // Number of received bytes waiting now (0 when none or on error).
  virtual int bytesWaiting() = 0;
  // Moves up to n waiting bytes into dst; returns the number moved.
  virtual int receive(uint8_t* dst, int n) = 0;
  // Whether the transport is open / connected.
  virtual bool isOpen() const = 0;
  // Descriptor that becomes readable when reply bytes arrive; -1 when the
  // transport has none (or is closed).
  virtual int readHandle() const { return -1; }
  // Last error (0 = none) and its readable description.
  virtual int lastError() const { return 0; }
  virtual QString lastErrorText() const { return {}; }
};
