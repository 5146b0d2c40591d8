/*
 * Buffers bytes between a port that delivers chunks when it likes and an engine that asks for
 * them. Incoming chunks gather in S_RSV and receive takes them from its front, while send passes
 * frames straight to the writeData hook. Both hooks must be set before anything can be sent.
 */
#include "link/transport_async.h"

#include <cerrno>
#include <cstring>

void AsyncSerialTransport::COMREADINGPROCESS(const QByteArray& data) {
  const qsizetype room = kCapacity - S_RSV.size();
  // With 250 bytes held and 10 arriving, 5 are kept and 5 counted as dropped.
  const qsizetype take = qMin(room, data.size());
  if (take > 0) S_RSV.append(data.constData(), take);
  dropped_ += data.size() - take;
  if (ONREADINGPROCESS) ONREADINGPROCESS(int(S_RSV.size()), S_RSV);
}

int AsyncSerialTransport::send(const uint8_t* data, int n) {
  if (!data || n <= 0) return 0;
  if (!isOpen() || !writeData) {
    error_ = ENOTCONN;
    errorText_ = QStringLiteral("Port is not open");
    return 0;
  }
  const int len = qMin(n, kCapacity);
  if (!writeData(QByteArray(reinterpret_cast<const char*>(data), len))) {
    error_ = EIO;
    errorText_ = QStringLiteral("Port refused the frame");
    return 0;
  }
  if (len < n) {
    // Only 255 bytes of a frame fit this port: the rest is not sent, and the
    // engine learns it from the count.
    error_ = EMSGSIZE;
    errorText_ = QStringLiteral("Frame of %1 bytes cut to %2").arg(n).arg(len);
  } else {
    error_ = 0;
    errorText_.clear();
  }
  return len;
}

int AsyncSerialTransport::receive(uint8_t* dst, int n) {
  if (!isOpen()) {
    // Leftovers of a closed port must not pass for a reply after the next open.
    S_RSV.clear();
    return 0;
  }
  if (!dst || n <= 0) return 0;
  const int len = int(qMin<qsizetype>(n, S_RSV.size()));
  if (len > 0) std::memcpy(dst, S_RSV.constData(), size_t(len));
  S_RSV.remove(0, len);
  return len;
}
