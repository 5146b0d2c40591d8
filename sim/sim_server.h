#pragma once
// Serves a SimUnit over a TCP listener or a pseudo-terminal from a thread of
// its own, so a caller whose thread blocks does not stall the unit. One TCP
// connection at a time; the next waiting one is accepted when it closes.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim_faults.h"
#include "sim_framer.h"

class SimUnit;

// How replies leave the unit: after a wait, and at the speed of a serial line.
struct SimPacing {
  int baud = 0;       // bit/s of the line, 8E2 framing (12 bits a character); 0 = at once
  int latencyMs = 0;  // wait before each reply starts
  int trickleMs = 0;  // > 0: the reply goes out one byte every trickleMs (a slow serial-to-Ethernet converter)
  int minGapMs = 0;   // > 0: a request sooner than this after the last reply is ignored
  // Time the k bytes of a reply take on the line, in microseconds (0 unpaced).
  qint64 wireMicros(qint64 bytes) const { return baud > 0 ? bytes * BITS_PER_CHAR * 1000000 / baud : 0; }
  static constexpr int BITS_PER_CHAR = 12;  // start, 8 data, parity, 2 stop
};

class SimServer {
 public:
  explicit SimServer(SimUnit& unit);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Listens on bindAddr (IPv4 text) and port (0 = any free port), then serves.
  bool startTcp(uint16_t port = 0, const QString& bindAddr = QStringLiteral("127.0.0.1"));
  // Opens a pseudo-terminal in raw mode and serves its master side.
  bool startPty();
  void stop();

  bool isRunning() const { return running_; }
  uint16_t port() const { return port_; }          // TCP port actually bound
  QString slavePath() const { return slavePath_; }  // pseudo-terminal device for the client
  QString lastError() const;

  // Faults of the replies; may be changed while serving.
  void setFaults(const SimFaults& faults);
  // Starts the faults' random draws afresh from a seed (7 at start).
  void setFaultSeed(uint32_t seed);
  SimFaults faults() const;

  // Pacing of the replies (line speed and latency); may be changed while serving.
  void setPacing(const SimPacing& pacing);
  SimPacing pacing() const;

  // Counters for tests and the log.
  int connectionsAccepted() const { return connections_; }
  int framesReceived() const { return frames_; }
  int repliesSent() const { return replies_; }
  // Reads of the context block (display lines and context) that arrived.
  int contextReadsReceived() const { return contextReads_; }
  // Microseconds on the steady clock at which the first and the latest
  // request frame arrived (0 before any).
  qint64 firstFrameMicros() const { return firstFrameUs_; }
  qint64 lastFrameMicros() const { return lastFrameUs_; }
  // Requests ignored because they came sooner than the minimum gap allows.
  int requestsIgnored() const { return ignored_; }
  // Bytes taken from the client and bytes of the replies written to it.
  qint64 bytesReceived() const { return bytesIn_; }
  qint64 bytesSent() const { return bytesOut_; }

 private:
  bool startThread();
  void run();
  void closeClient();
  void serveBytes(const QByteArray& bytes);
  void deliver(const QByteArray& reply, uint8_t station);
  bool writeAll(const char* p, int n);
  // Writes at the line speed: each piece leaves when its last byte would have
  // crossed the line, counted from the first byte.
  bool writePaced(const char* p, int n, int baud);
  // Writes one byte every ms milliseconds.
  bool writeTrickled(const char* p, int n, int ms);
  bool pause(int ms);  // false when stopping
  bool pauseUntil(std::chrono::steady_clock::time_point when);  // false when stopping

  SimUnit& unit_;
  int listenFd_ = -1;
  int clientFd_ = -1;  // accepted socket, or the pty master
  int ptySlaveFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  bool pty_ = false;
  uint16_t port_ = 0;
  QString slavePath_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0}, frames_{0}, replies_{0}, contextReads_{0}, ignored_{0};
  std::chrono::steady_clock::time_point lastReplyEnd_{};
  std::atomic<qint64> bytesIn_{0}, bytesOut_{0}, firstFrameUs_{0}, lastFrameUs_{0};

  mutable std::mutex mu_;
  SimFaults faults_;
  SimPacing pacing_;
  SimFaultInjector injector_;
  QString error_;
  SimFramer framer_;
};
