#pragma once
// TRS232Port: a serial device opened in raw mode and served by its own
// writer, reader and (optionally) signal threads. The object lives on the GUI
// thread; every result of the threads is raised as an event on that thread,
// in the order the threads raised it, while the reporting thread waits.
// Open errors are thrown as ERS232OpenError; faults inside the threads are
// reported through OnSystemFault and close the port 10 ms later.
#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "rs232/rs232_except.h"
#include "rs232/rs232_names.h"

// Thread identifiers reported with OnSystemFault.
constexpr char RS232IDTHREADPRIMARY = 'P';
constexpr char RS232IDTHREADWRITE = 'W';
constexpr char RS232IDTHREADREAD = 'R';
constexpr char RS232IDTHREADSIGNALS = 'S';

// Command byte written into a thread's pipe to interrupt it.
constexpr uint8_t RS232MSGBREAKWRITE = 24;
constexpr uint8_t RS232MSGBREAKREAD = 24;

// OnWritingProcess statuses.
constexpr int RS232WRITEBEGIN = 1;     // block taken; count = block length
constexpr int RS232WRITECOMPLETE = 2;  // block written; count = block length
constexpr int RS232WRITETIMEOUT = 3;   // CTS did not come within TIMEOUTWRITE
constexpr int RS232WRITEBREAK = 4;     // waiting for CTS was interrupted
constexpr int RS232WRITEERROR = 5;     // the write call failed
// OnReadingProcess statuses.
constexpr int RS232READCOMPLETE = 11;  // a chunk was received
constexpr int RS232READBREAK = 12;     // the reader was interrupted through its pipe

// Pin numbers reported by OnSignalStatus.
constexpr int RS232PINDCD = 1;
constexpr int RS232PINRXD = 2;
constexpr int RS232PINTXD = 3;
constexpr int RS232PINDTR = 4;
constexpr int RS232PINDSR = 6;
constexpr int RS232PINRTS = 7;
constexpr int RS232PINCTS = 8;
constexpr int RS232PINRI = 9;

constexpr int32_t RS232INFINITE = -1;  // no write time-out

// One block or chunk carries at most this many bytes.
constexpr int RS232MAXBLOCK = 255;

// Line states of TRS232SignalsDTE / TRS232SignalsDCE.
constexpr uint8_t RS232STATEOFF = 0;
constexpr uint8_t RS232STATEON = 1;
constexpr uint8_t RS232STATEDRIVER = 2;      // RTS driven by RTS/CTS flow control
constexpr uint8_t RS232STATEUNKNOWN = 255;   // the status was not readable

enum TRS232EnumBaudRate : uint8_t {
  br001200 = 0, br002400 = 1, br004800 = 2, br009600 = 3,
  br019200 = 4, br038400 = 5, br057600 = 6, br115200 = 7
};
enum TRS232EnumByteSize : uint8_t { bs7bits = 0, bs8bits = 1 };
enum TRS232EnumParity : uint8_t { pNone = 0, pOdd = 1, pEven = 2, pMark = 3, pSpace = 4 };
enum TRS232EnumStopBits : uint8_t { sbOne = 0, sbTwo = 1 };
enum TRS232EnumFlowControl : uint8_t { fcNone = 0, fcRtsCts = 1 };

struct TRS232Settings {
  QString Device;  // with or without "/dev/"
  TRS232EnumBaudRate BaudRate = br009600;
  TRS232EnumByteSize ByteSize = bs8bits;
  TRS232EnumParity Parity = pNone;
  TRS232EnumStopBits StopBits = sbOne;
  TRS232EnumFlowControl FlowControl = fcNone;
  int32_t TIMEOUTWRITE = RS232INFINITE;  // ms
  bool SIGNALPOLLING = false;            // run the signal thread
};

struct TRS232SignalsDTE {
  uint8_t DTR = 0;
  uint8_t RTS = 0;
};
struct TRS232SignalsDCE {
  uint8_t DCD = 0;
  uint8_t DSR = 0;
  uint8_t CTS = 0;
  uint8_t RI = 0;
};

// Conversions of the settings (0 for values outside the enumerations).
int rs232BaudRateValue(int baudRate);   // bit/s
int rs232ByteSizeValue(int byteSize);   // 7 or 8
char rs232ParityLetter(int parity);     // 'N','O','E','M','S'
int rs232StopBitsValue(int stopBits);   // 1 or 2

// Access to the modem-control lines (TIOCMGET and TIOCMBIS/TIOCMBIC). Each
// returns 0 or the OS error number. The port uses the real ioctl calls unless
// another access is set before OPEN (a pseudo-terminal has no modem lines).
struct TRS232ModemIo {
  std::function<int(int fd, int& status)> get;             // TIOCM_* bits
  std::function<int(int fd, int bits, bool raise)> set;    // raise or drop bits
  static TRS232ModemIo system();
};

struct Rs232Shared;  // state shared with the worker threads
struct Rs232Report;  // one report of a worker thread
struct Rs232Workers; // the worker threads

class TRS232Port : public QObject {
  Q_OBJECT
 public:
  explicit TRS232Port(QObject* parent = nullptr);
  // An active port stops its threads and closes its descriptors, raising no event.
  ~TRS232Port() override;

  TRS232Port(const TRS232Port&) = delete;
  TRS232Port& operator=(const TRS232Port&) = delete;

  // Settings for the next OPEN.
  TRS232Settings SETTINGS;
  bool CLEARONOPEN = true;
  bool DTRONOPEN = false;
  bool RTSONOPEN = false;

  // Events, raised on the GUI thread.
  std::function<void(TRS232Port* sender)> OnAfterOpen;
  std::function<void(TRS232Port* sender, bool noError)> OnAfterClose;
  std::function<void(TRS232Port* sender, int pin, uint8_t status)> OnSignalStatus;
  std::function<void(TRS232Port* sender, char threadId, const QString& funcName, int sysErrCode,
                     bool onlyWarning)>
      OnSystemFault;
  std::function<void(TRS232Port* sender, int status, int count, const QByteArray& data)>
      OnWritingProcess;
  std::function<void(TRS232Port* sender, int status, int count, const QByteArray& data)>
      OnReadingProcess;

  // Replaces the modem-line access used from the next OPEN on.
  void setModemIo(TRS232ModemIo io);

  // Opens with SETTINGS; nothing when already active. Throws ERS232OpenError.
  void OPEN();
  // Closes when active; raises the line states and OnAfterClose.
  void CLOSE();
  // Hands a block (at most 255 bytes; longer data is cut) to the writer.
  // False when not active, a write is in progress or the data is empty.
  bool WRITEDATA(const QByteArray& BYTESTR);
  // Interrupts a writer that waits for CTS.
  void BREAKWRITE();
  // Active and a block is in hand: from WRITEDATA until just before the
  // block's final OnWritingProcess report (complete, time-out, break, error),
  // so the owner may hand over the next block from that report.
  bool ISWRITEINPROGRESS() const;
  // Raise/drop DTR (RTS): -1 when not active (RTS: also under RTS/CTS flow
  // control), else 0 or the OS error number.
  int32_t SETSTATUSDTR(bool ENABLED);
  int32_t SETSTATUSRTS(bool ENABLED);
  // Reads the modem status once: -1 when not active, 0 or the OS error number.
  int32_t GETSTATUSSIGNALSDCE();
  // "ttyUSB0 57600/8-E-2" (+ " RTS/CTS"), from the working settings while
  // active, from SETTINGS otherwise.
  QString INFOPORTSETTINGS() const;

  bool isActive() const { return active_; }
  int handle() const { return fd_; }
  const TRS232Settings& workSettings() const { return work_; }
  TRS232SignalsDTE signalsDTE() const { return dte_; }
  TRS232SignalsDCE signalsDCE() const { return dce_; }
  bool noError() const { return noError_; }

 private:
  void drainReports();
  void handleReport(const Rs232Report& r);
  void raiseSignal(int pin, uint8_t state);
  void raiseFault(char threadId, const QString& funcName, int sysErr, bool onlyWarning);
  void applyModemStatus(int status, bool raise);
  int32_t setLine(int bit, bool enabled, uint8_t& state, int pin);
  // Stops the threads and closes every descriptor (no events).
  void shutdown();

  bool active_ = false;
  int fd_ = -1;
  TRS232Settings work_;
  TRS232SignalsDTE dte_;
  TRS232SignalsDCE dce_;
  bool workInProgress_ = false;
  bool noError_ = true;
  bool statusReadable_ = false;
  TRS232ModemIo modemIo_;
  std::shared_ptr<Rs232Shared> shared_;
  std::unique_ptr<Rs232Workers> workers_;
  QTimer closeTimer_;
};
