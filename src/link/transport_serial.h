#pragma once
// The synchronous serial port (the link's `SER`): a termios device in raw
// mode, polled by the exchange engine's timer. No lock file is made for the
// port; the line is taken with flock and exclusive use (TIOCEXCL), so a
// second program (or a second open here) gets EBUSY, and closing frees it at
// once. After opening, RTS is raised and DTR dropped; closing does the
// reverse. Nothing here throws: failures are kept as lastError() (errno) and
// lastErrorText().
#include <termios.h>

#include <QString>
#include <functional>

#include "link/transport.h"

class SerialTransport : public ITransport {
 public:
  // Reason codes passed to onStatus.
  enum Status {
    StatusClosed = 0,     // port closed
    StatusConnected = 1,  // port opened; value = device path
    StatusCanRead = 2,    // received bytes are waiting; value = their count
    StatusCanWrite = 3,   // output became writable after a wait
    StatusRead = 4,       // bytes read; value = their count
    StatusWritten = 5,    // bytes written; value = their count
    StatusWait = 6,       // waiting for the output queue; value = ms allowed
  };
  using StatusHook = std::function<void(int reason, const QString& value)>;

  static constexpr int kDefaultBaud = 9600;
  static constexpr int kSendTimeoutMs = 1000;

  SerialTransport() = default;
  ~SerialTransport() override;  // closes the port without calling onStatus
  SerialTransport(const SerialTransport&) = delete;
  SerialTransport& operator=(const SerialTransport&) = delete;

  // Opens the device: `name` is either a full path ("/dev/pts/3") or a name
  // under /dev ("ttyUSB0"). parity: 'N', 'O', 'E', 'M' or 'S';
  // stopbits: 0 one, 1 one and a half (set as two), 2 two. An unsupported
  // speed opens at 9600 and is noted in note(). Closes a port already open.
  // Returns isOpen(); on failure lastError() tells why.
  bool open(const QString& name, int baud, int databits, char parity, int stopbits,
            bool softwarefl, bool hardwarefl);
  // Drops RTS, raises DTR and closes. Harmless when not open.
  void close();

  int send(const uint8_t* data, int n) override;
  int bytesWaiting() override;
  int receive(uint8_t* dst, int n) override;
  bool isOpen() const override { return fd_ >= 0; }
  int readHandle() const override { return fd_; }
  int lastError() const override { return error_; }
  QString lastErrorText() const override { return errorText_; }

  // Device path of the last open ("/dev/" + name, or the full path given).
  QString devicePath() const { return path_; }
  // Speed actually set by the last open.
  int baud() const { return baud_; }
  // Whether RTS/DTR could be set on open (they cannot on a pseudo-terminal).
  bool modemControlOk() const { return modemOk_; }
  // Remarks of the last open that did not fail it (speed replaced, no modem
  // control lines); empty when none.
  QString note() const { return note_; }
  // File descriptor while open, -1 otherwise.
  int handle() const { return fd_; }
  // Longest wait of one send() for room in the output queue (ms).
  void setSendTimeout(int ms) { sendTimeoutMs_ = ms; }
  int sendTimeout() const { return sendTimeoutMs_; }

  // Optional status hook, called on the caller's thread during the calls above.
  StatusHook onStatus;

  // Whether the speed is one of the termios speeds this port can be set to.
  static bool isSupportedBaud(int baud);
  // "/dev/" + name for a bare name; a full path unchanged.
  static QString devicePathFor(const QString& name);
  // Turns *t into the raw-mode line settings open() applies. Returns false
  // (with the reason in *error) for data bits outside 5..8, an unknown parity
  // letter or a stop-bit code outside 0..2; *t is then unchanged. An
  // unsupported speed gives 9600; *effectiveBaud tells the speed set.
  static bool makeLineSettings(termios* t, int baud, int databits, char parity, int stopbits,
                               bool softwarefl, bool hardwarefl, int* effectiveBaud, QString* error);

 private:
  void setError(int err, const QString& text = {});
  void clearError();
  void status(int reason, const QString& value = {});
  void closeQuietly();

  int fd_ = -1;
  int error_ = 0;
  QString errorText_;
  QString path_;
  QString note_;
  int baud_ = 0;
  bool modemOk_ = false;
  int sendTimeoutMs_ = kSendTimeoutMs;
};
