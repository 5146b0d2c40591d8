#pragma once
// The device link: the master side of the unit's Modbus-RTU-style protocol.
// One polling timer on the GUI thread drives OPERATE_MODBUS, which takes the
// request at the head of the queue, calls its handler where the request kind
// asks for it, sends the frame through the transport of the current mode,
// collects and checks the reply over as many ticks as the request allows,
// resends within its budget and reports to the owner through callbacks.
// Every exchange is recorded in the in-memory exchange log LIST_LINK.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/request.h"
#include "link/transport.h"

// Link health as last observed.
enum TState_Link : uint8_t { Link_Ok = 0, Link_err = 1 };

class TLink_mb : public QObject {
  Q_OBJECT
 public:
  // Transport mode. ioShiftFrame and ioStandart use the ioNormal transport;
  // ioStandart reads replies exactly like ioNormal.
  enum TMode_io : uint8_t { ioNormal = 0, ioShiftFrame = 1, ioEvents = 2, ioThreadSend = 3, ioTcp = 4, ioStandart = 5 };
  // Exchange phase of the head request.
  enum Tphase_operate : uint8_t { no_operate = 0, begin_operate = 1, waite_resp = 2, repeat_operate = 3, end_operate = 4 };
  // Receive state.
  enum TPhase_prm_modbus : uint8_t {
    START_PRM = 0, IN_ADRESS = 1, IN_FUNC = 2, IN_ADR_HI = 3, IN_ADR_LO = 4, IN_LENGTH_HI = 5,
    IN_LENGTH_LO = 6, IN_DATA = 7, IN_KS_HI = 8, IN_KS_LO = 9, IN_ERROR = 10, IN_ERROR_PARITY = 11, NO_ERROR_ = 12
  };

  // Log trimming bounds: at MAX_LIST lines the next transmission keeps the last MIN_LIST.
  static constexpr int MAX_LIST = 2500;
  static constexpr int MIN_LIST = 150;
  // Reception error texts, indexed 1..12 by the receive state that rejected a reply.
  static const char* const ERRORSTRMODBUS[13];

  // Thrown by OUT_KADR / RESIVKADR when a transport raised a library error;
  // OPERATE_MODBUS absorbs it (the tick ends, the exchange phase is kept).
  struct TransportFault {};

  explicit TLink_mb(QObject* parent = nullptr);
  ~TLink_mb() override;

  // ------------------------------------------------------------ engine state
  QTimer TIMER_POLLING{this};             // precise timer; timeout -> OPERATE_MODBUS
  TPhase_prm_modbus PHASE_PRM = START_PRM;
  uint16_t CURRENT_COUNT = 0;             // reply bytes taken so far (write position in KADR_PRM)
  uint16_t LENGTH_IN_BYTE = 0;            // bytes taken from the transport in this tick
  uint16_t LENGTH_DATA_PRD = 0;           // data bytes of the outgoing frame
  uint16_t LENGTH_DATA_PRM = 0;           // data length announced by the reply
  uint8_t CODE_FUNC_PRM = 0;              // function byte of the reply
  uint16_t KSUM_IN_PRM = 0;               // CRC carried by the reply
  uint16_t CRC_PRM = 0xFFFF;              // CRC computed over the reply
  uint16_t CRC_PRD = 0xFFFF;              // CRC of the outgoing frame
  Tphase_operate PHASE_OPERATE = no_operate;
  int32_t COUNT_WAITE = 0;                // ticks still to wait for the reply
  // Ticks of the current wait in which reply bytes were still arriving: they
  // do not count against the wait (a long reply on a slow serial line takes
  // longer than the wait), up to as many again as the wait itself.
  int32_t COUNT_ARRIVING = 0;
  uint8_t KADR_PRD[KADR_SIZE] = {};       // outgoing frame
  uint8_t KADR_PRM[KADR_SIZE] = {};       // incoming frame
  TRequest_bus FREQ[MAX_REQ];             // request ring
  uint16_t N_REQ = 0;                     // head slot (request being executed)
  uint16_t N_REQ_LOAD = 0;                // next free slot
  uint16_t NUM_REQ = 0;                   // queued requests, head included
  TState_Link STATE_LINK = Link_err;
  TMode_io Mode_io = ioNormal;
  bool FPRIORITY = false;                 // run the head request once more
  TRequest_bus fPriorityNext;             // ... as its handler left it
  uint8_t ModeByteAddress = 0;            // begin-address field width 0..2
  uint8_t ModeByteCount = 0;              // count field width 0..2

  // ------------------------------------------------------------ link settings
  int32_t Baud = 9600;
  int32_t Databits = 8;
  int32_t Stopbits = 2;                   // 0 one, 1 one and a half, 2 two
  char Parity = 'E';
  bool Hardwarefl = false;
  bool Softwarefl = false;
  QString TcpAddr;
  QString TcpPort;
  QString PortName;                       // serial device name without "/dev/"

  // ------------------------------------------------------------ callbacks
  TEvent_Err OnEvent_Err;                          // the last resend went unanswered
  std::function<void(TLink_mb*)> OnEmptyReq;       // the queue is (or just ran) empty
  std::function<void(TLink_mb*)> OnFullReq;        // a request was refused: 128 queued
  std::function<void(TLink_mb*)> OnTicket;         // a write was acknowledged
  std::function<void(const QString&)> onLogLine;   // every log line as it is appended
  std::function<void(TLink_mb*)> onDestroying;     // first thing the destructor does (settings are still valid)

  // ------------------------------------------------------------ exchange log
  QStringList LIST_LINK;
  // The in-memory log is kept (the window shows it). An owner that never
  // shows it clears this: with no onLogLine either, the exchange is then not
  // written down at all, and no time is spent on its texts.
  bool keepLog = true;
  bool logging() const { return keepLog || onLogLine; }

  // ------------------------------------------------------------ running
  bool work() const { return fWork; }
  // Starts/stops the polling timer; the receive machine looks for the station
  // address again; false also sets Link_err. Queue and phase are kept.
  void SET_LINK(bool value);
  int32_t Time_polling() const { return fTimePolling; }
  // A new value restarts the timer with that period (also when work is false).
  void SETTIMERPOLLING(int32_t value);
  // 0..5 select the transport mode; other values are ignored.
  void SETMODE_IO_SER(uint8_t value);

  // ------------------------------------------------------------ pace of the exchange
  // Tick exchange: every step of a request waits for the next polling tick,
  // so a request goes out in the tick after the previous one completed.
  // Otherwise (the default) a request waiting in the queue goes out as soon
  // as the previous reply is complete: at once over TCP, after the line's
  // silence of 3.5 character times on a serial line. Waiting limits, resends
  // and the receive machine are the same either way, and the idle polling
  // (rounds the owner queues from OnEmptyReq while isIdlePolling says so)
  // keeps the tick pace: a round starts on a tick, no sooner than three ticks
  // per request of the round before. Work that is not idle polling, queued
  // behind a round that waits for its tick, sends that round at once and
  // follows it.
  void setTickExchange(bool on);
  bool tickExchange() const { return fTickExchange; }
  // The pace adapts: a unit that leaves two requests in a row unanswered at
  // the fast pace while it answers at the tick pace (one that needs a pause
  // between exchanges) puts the connection on the tick pace for good; the
  // exchange log says so and onPaceFallback is told. restorePace (the
  // owner's new unit session) goes back to the pace set.
  bool paceFellBack() const { return fFellBack; }
  void restorePace();
  std::function<void(TLink_mb*)> onPaceFallback;
  static const QString kPaceFallbackText;
  // Shortest gap between a reply and the next frame on a serial line (ms).
  void setMinGapMs(int ms);
  int minGapMs() const { return fMinGapMs; }
  // Gap kept now between a reply and the next frame: 0 over TCP, else 3.5
  // character times at the line's speed and framing, at least minGapMs().
  int lineGapMs() const;
  // Silence after which the line counts as quiet, so that what came is
  // judged and a rejected reply is sent again: minGapMs() over TCP, else
  // 3.5 character times (at least minGapMs()).
  int silenceGapMs() const;
  // Polling ticks without a byte that make a silence on the tick path: the
  // silence gap in whole ticks, at least one.
  int silentTicks() const;
  // Polling ticks since the link was created.
  quint64 tickCount() const { return fTicks; }
  // Whether the requests queued from OnEmptyReq are idle polling (kept at the
  // tick pace) rather than work in progress; unset: always idle polling.
  std::function<bool()> isIdlePolling;
  // A transport that delivers received bytes itself (the asynchronous serial
  // port) tells the engine here that some came.
  void bytesArrived();

  // ------------------------------------------------------------ transports (not owned)
  // Transport used while Mode_io == mode (ioShiftFrame/ioStandart fall back to ioNormal's).
  void setModeTransport(TMode_io mode, ITransport* t);
  // Transport used whatever Mode_io is; nullptr returns to the per-mode choice.
  void setTransport(ITransport* t);
  ITransport* activeTransport() const;
  // The active transport exists and is open (the polling timer runs only then).
  bool transportOpen() const;
  // A transport was opened: the ticks of a running exchange (SET_LINK(true))
  // start again.
  void resumeTicks();

  // ------------------------------------------------------------ engine
  // One polling tick. Re-runs itself within the same tick where a transition
  // must take effect at once.
  virtual void OPERATE_MODBUS();
  // Builds and sends the head request's frame.
  void OUT_KADR();
  // Takes the waiting bytes and runs the receive machine; true when a whole
  // valid reply was completed in this call.
  bool RESIVKADR();
  // The line has been silent for the silence gap: what came and can no
  // longer form a reply (bytes without the station address, a wrong
  // function code) is rejected now. True when the reply stands rejected.
  bool judgeSilence();
  void SET_PHASE(TPhase_prm_modbus phase);
  void RESETLINK();
  void CLEARKADR();
  void REINITTIMER();
  uint16_t BACK_LENGHT() const { return LENGTH_DATA_PRM; }
  uint8_t BACK_CODE_FUNC() const { return CODE_FUNC_PRM; }
  // H = 2 + ModeByteAddress + ModeByteCount (widths above 2 count as 2).
  int headerLength() const;
  // Data offset of a reply: 2 + ModeByteCount for codes above 50, else 3.
  int replyDataOffset() const;

  // ------------------------------------------------------------ sessions
  // Every request is queued for the link's current session and stamped with
  // its number. When the connection a session ran on ends (lost, switched
  // off, switched by the program), endSession() ends every request of it,
  // the one under way included: each is told to onRequestEnded with the
  // reason (head first), the receive machine starts afresh and a new session
  // begins, so nothing of the old one is sent on the next connection, even
  // to the same unit. While not accepting (no connection to send on), a
  // request queued ends at once with the reason given, told after the caller
  // has returned.
  int session() const { return session_; }
  void endSession(const QString& reason);
  void setAccepting(bool on, const QString& reasonWhenNot = QString());
  bool accepting() const { return accepting_; }
  std::function<void(const TRequest_bus& req, const QString& reason)> onRequestEnded;

  // ------------------------------------------------------------ queue
  void WRITE_REQ(const TRequest_bus& req);
  TRequest_bus READ_REQ() const;
  void COPY_REQ(TRequest_bus& req) const;
  // The same request once more, where its handler moved its descriptor to
  // (a priority repeat); its resends given back.
  static TRequest_bus repeatOf(const TRequest_bus& req);
  void CLEARREQ();

  // ------------------------------------------------------------ frame data accessors
  // Out-of-range positions are ignored (writes) or read as 0 (reads).
  void WRITEDATA(uint16_t INDEX, uint8_t VOL);
  void WRITEDATAW(uint16_t INDEX, uint16_t VOL);
  uint8_t READDATA(uint16_t INDEX) const;
  uint16_t READDATAW(uint16_t INDEX) const;
  void BLOCKWRITEDATA(const void* BUF, int32_t COUNT, int32_t SHIFT);
  // Reply bytes outside the buffer are returned as 0.
  void BLOCKREADDATA(void* BUF, int32_t COUNT, int32_t SHIFT) const;

  // ------------------------------------------------------------ exchange log
  void WRITE_STR(const QString& S);
  static void CLEAR_STR(QStringList& LIST);
  QString REGISTER_TIME() const;
  static QString timeStamp(const QTime& t);
  void REGISTERNEWREQ();
  void REGISTEROURKADR();
  void REGISTERRESIVEKADR();
  const QStringList& GETSTRLIST() const { return LIST_LINK; }
  void clearLog();

 private:
  void tick();
  int sendFrame(const uint8_t* data, int n);
  int transportWaiting();
  int transportReceive(uint8_t* dst, int n);
  void transmitHead(const TRequest_bus& r);
  void dropBytes(int at, int count, int& end);
  QString headerText(const TRequest_bus& r, uint8_t code, uint16_t count) const;
  void writeDump(const uint8_t* data, int n);
  void replyComplete();
  void raiseEmpty();
  bool holdRound();
  void releaseHeldRound();
  void scheduleKick(bool restart = false, int ms = -1);
  void afterStep();
  void runQueued();
  void armReceive();
  void disarmReceive();
  void receiveNow();
  void noteAnswered();
  void noteUnanswered();

  bool staleHead();
  void endLater(const TRequest_bus& req, const QString& reason);

  int session_ = 1;
  bool accepting_ = true;
  QString refusal_;

  bool fWork = false;
  int32_t fTimePolling = 50;
  ITransport* fModeTransport[6] = {};
  ITransport* fOverride = nullptr;

  bool fTickExchange = false;
  bool fFellBack = false;          // on the tick pace because the unit did not keep up
  bool fSentFast = false;          // the frame in flight went out at the fast pace
  int fFastMisses = 0;             // fast-paced frames in a row left unanswered
  QElapsedTimer fSinceReply;       // since the last complete reply
  int fMinGapMs = 2;
  quint64 fTicks = 0;
  bool fInTimerTick = false;
  int fDepth = 0;                  // engine calls in progress (ticks, quick steps)
  bool fArrived = false;           // reply bytes taken between two ticks
  // Reception: bytes that came after a complete reply (the start of the next
  // one), taken first by the next reception; bytes passed over while looking
  // for a reply (kept for the log) and the text a silence rejects them with.
  QByteArray fCarry;
  QByteArray fPassedOver;
  uint8_t fPendingReject = 0;      // receive state whose text a silence logs; 0 none
  int fFreshBytes = 0;             // bytes the transport gave in the last reception
  int fQuietTicks = 0;             // ticks of the wait in a row without a byte
  QTimer fKick{this};              // the next step of queued work, before the next tick
  std::unique_ptr<QSocketNotifier> fNotifier;  // reply bytes waiting on a descriptor
  // Idle polling rounds.
  bool fRoundHeld = false;         // the queued round waits for its tick
  bool fIdleRound = false;         // the requests going now belong to an idle round
  quint64 fRoundStart = 0;         // tick the last idle round started in
  quint64 fRoundDue = 0;           // first tick the held round may start in
  int fRoundRequests = 0;          // requests sent since that round started
};
