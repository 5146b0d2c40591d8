#pragma once
// Glue between the exchange engine and the asynchronous serial port (the
// link's `ioEvents` mode). The port's reader hands every received chunk to
// the GUI thread, which calls COMREADINGPROCESS; the chunks gather in the
// 255-byte accumulator `S_RSV` until the engine's next tick takes them.
// Frames for the unit go out through the writeData hook, at most 255 bytes
// each. The port itself is reached only through the two hooks, so any port
// object can be wired in.
#include <QByteArray>
#include <QString>
#include <functional>

#include "link/transport.h"

class AsyncSerialTransport : public ITransport {
 public:
  static constexpr int kCapacity = 255;  // S_RSV and one outgoing frame

  // Hands one frame to the port's writer; false when the port refused it.
  std::function<bool(const QByteArray&)> writeData;
  // Whether the port is active (open).
  std::function<bool()> isActive;
  // Called after every received chunk with the accumulated length and bytes.
  std::function<void(int length, const QByteArray& bytes)> ONREADINGPROCESS;

  // A chunk from the port's reader: appended to S_RSV up to 255 bytes in
  // total (the rest is lost), then ONREADINGPROCESS is told.
  void COMREADINGPROCESS(const QByteArray& data);

  // Hands data[0..n) (cut to 255 bytes) to writeData; returns the number of
  // bytes handed over, 0 when there is no active port or it refused them.
  int send(const uint8_t* data, int n) override;
  // Length of S_RSV.
  int bytesWaiting() override { return int(S_RSV.size()); }
  // Moves up to n bytes from the front of S_RSV (which keeps any rest). With
  // no active port nothing is copied and S_RSV is emptied.
  int receive(uint8_t* dst, int n) override;
  bool isOpen() const override { return isActive && isActive(); }
  int lastError() const override { return error_; }
  QString lastErrorText() const override { return errorText_; }

  // The accumulated bytes not yet taken by the engine.
  const QByteArray& received() const { return S_RSV; }
  // Bytes lost because S_RSV was full when they arrived (since creation).
  qint64 droppedBytes() const { return dropped_; }
  // Empties S_RSV (on opening or closing the port).
  void clear() { S_RSV.clear(); }

 private:
  QByteArray S_RSV;
  qint64 dropped_ = 0;
  int error_ = 0;
  QString errorText_;
};
