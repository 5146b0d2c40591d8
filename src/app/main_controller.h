#pragma once
// The main window's command logic: the link to the unit and its ports, the
// five request descriptors, the reply handlers that route every reply of the
// request catalogue, the polling of the unit's context, the connection
// toggles with their status texts and lamps, and the maintenance commands.
//
// No widgets here. The window side is reached through MainView (implemented
// by the window binding in app/ui, and by a recording view in tests); work
// that belongs to windows not built yet is reached through the named hooks
// of MainControllerHooks, each of which does nothing while unset.
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "app/context_display.h"
#include "core/prompt.h"
#include "core/store.h"
#include "app/unit_session.h"
#include "link/link_mb.h"
#include "link/link_ports.h"
#include "link/request.h"
#include "link/rotating_log.h"

class TRS232Port;

namespace mainctl {

// Panel 2 text of the TCP client's status hook for a reason code (the text
// the hook shows while the link is in TCP mode).
QString tcpStatusText(int reason, const QString& value);
// Panel 2 text of the synchronous serial port's status hook.
QString serialStatusText(int reason, const QString& value);
// "Чтение %3.3s байт" with the value text, empty when the value is empty.
QString bytesReadText(const QString& value);
// "Чтение : %3.3d байт" with the accumulated length.
QString readingProcessText(int length);
// Panel 1 text of a fault of the asynchronous port.
QString portFaultText(char threadId, const QString& funcName, int sysErrCode, bool onlyWarning);
// Message of a serial-port or socket library error: text + ", Code= " + code.
QString libraryErrorText(const QString& text, int code);

// The four texts of the structure check.
QString structCheckText(bool transmitter, bool ok);

}  // namespace mainctl

// The lamps of the group "Связь".
enum class LinkLamp { Ser, Link, Read, Write };

// Colour of the display panel Panel1: bright green RGB(0, 255, 0) while the
// unit answers, dark green RGB(0, 128, 0) after an unanswered request.
enum class DisplayTone { Bright, Dark };

// What the controller needs from the main window.
class MainView {
 public:
  virtual ~MainView() = default;

  // Action marks, captions, hints and icons (icon keys of ActionList::iconFor;
  // an empty key leaves the icon).
  virtual bool actionChecked(const QString& action) const = 0;
  virtual void setActionChecked(const QString& action, bool on) = 0;
  virtual void setActionLook(const QString& action, const QString& caption, const QString& hint,
                             const QString& iconKey = QString()) = 0;

  // Connection controls.
  virtual QString tcpAddrText() const = 0;  // edTcpAddr
  virtual QString tcpPortText() const = 0;  // edTcpPort
  virtual QString portText() const = 0;     // cbPort

  // Status bar panels 0..2.
  virtual void setStatusText(int panel, const QString& text) = 0;
  virtual QString statusText(int panel) const = 0;
  // Status panel of another window ("Ttest_form", "Tcalibr_form", ...).
  virtual void setWindowStatus(const QString& window, int panel, const QString& text) = 0;

  // Lamps (TLED_SOST values) and the display panel.
  virtual void setLamp(LinkLamp lamp, int state) = 0;
  virtual void setDisplayTone(DisplayTone tone) = 0;
  // Labels, lamps and display lines of a decoded context (without the
  // follow-up steps: version reaction, tree refill, REFRESH_VIS, editor pages).
  virtual void applyContext(const monitor::ContextView& v) = 0;
  // Window state the context display looks at.
  virtual monitor::WindowFacts windowFacts() const = 0;

  // REFRESH_VIS with the developer-view flag; the start panel follows
  // FLAG_MIN_VIEW; CONNECT (window part, then the link part and aLink);
  // FILLWINDOWSLIST.
  virtual void refreshVis() = 0;
  virtual void syncStartPanel() = 0;
  virtual void runConnect() = 0;
  virtual void fillWindowsList(bool flag) = 0;

  // The exchange log list lbListLink: loaded and shown, or shrunk and hidden.
  virtual void showExchangeLog(const QStringList& lines) = 0;
  virtual void hideExchangeLog() = 0;
};

// Work of windows and sequences built elsewhere. Every hook is optional.
struct MainControllerHooks {
  // --- parameters (reply of "rdParamTx", "rdParamRx", "rdParamLn", "rdParamTcp"):
  // store the records, show them, result text, progress, read-all step.
  std::function<void(const QString& id, const QByteArray& data)> onParamRead;
  // Block for "wrParamTx", "wrParamRx", "wrParamLn", "wrParamTcp" (count bytes).
  std::function<QByteArray(const QString& id, int count)> paramPayload;
  // Acknowledged parameter write ("wrParam*").
  std::function<void(const QString& id)> onParamWritten;
  // The unit refused a parameter write ("wrParam…"): nothing was written.
  std::function<void(const QString& id)> onParamWriteRefused;
  // Without a unit, aExtend refills the editor from the records in memory.
  std::function<void()> refillParamEditor;
  // The two transmitter pages / the two receiver pages of the editor.
  std::function<void(bool txEnabled, bool rxEnabled)> setParamKindPages;
  // The editor page "Парам. ПКД" follows the Ethernet mode.
  std::function<void(bool enabled)> setPkdPageEnabled;
  // Channel facts of the parameter records in memory (measurement labels).
  std::function<monitor::ChannelFacts()> channelFacts;

  // --- old-format journal ("rdEvent"): store the page and set `again` with
  // the next page while pages remain; the fifth unanswered page ends the read.
  std::function<void(const QByteArray& page, bool& again)> onEventPage;
  std::function<void()> onEventReadFailed;
  // --- version-7 journal: queue the next journal block (the handler of
  // aReadEvent_v7) in Ethernet mode, and on any line while a read of the
  // three journals runs; called each time the queue runs empty.
  std::function<void(bool ethernet)> readEventV7Page;
  // Whether a read of the three version-7 journals is running (its blocks
  // then go as fast as the line allows, not at the idle polling's pace).
  std::function<bool()> journalsReading;
  // "wrEventTail": the source selection byte; its acknowledgement.
  std::function<QByteArray(uint16_t addr)> eventTailPayload;
  std::function<void()> onEventTailWritten;

  // --- measurements ("rdPix"): store the page, set `again` with the next
  // page; false when a malformed page stopped the reading.
  std::function<bool(const QByteArray& page, bool& again)> onPixPage;

  // --- test and calibration dialogues: answers and command payloads.
  std::function<void(uint8_t answer)> onTestAnswer;
  std::function<void(uint8_t answer)> onCalibrAnswer;
  std::function<QByteArray()> testCommand;    // "wrTest": kind, action
  std::function<QByteArray()> calibrCommand;  // "wrCalibr": value (16 bits), action
  // A request the link gave up on (no valid answer), by identifier; called
  // after the main window's own no-answer reaction.
  std::function<void(const QString& id)> onNoAnswer;

  // --- read-all sequence: the one-second save offer after a structure
  // read, and aReadAll when the accepted offer comes due.
  std::function<void()> startSaveOffer;
  std::function<void()> readAll;
  // A request stayed unanswered after the link's resends (an old-journal
  // page only once its retries are used up).
  // A parameter read that got no answer after the link's resends.
  std::function<void(const QString& id)> onParamReadFailed;
  std::function<void(const QString& id)> onRequestFailed;
  // The unit refused a request (a reply with bit 7 of its function byte
  // set); such a reply is not decoded as data.
  std::function<void(const QString& id)> onRequestRefused;
};

// The reply now in the link is a refusal: the unit answered with the
// request's function code OR 0x80 (it does not know the request or will
// not serve it). The link passes such replies on as they are.
inline bool isRefusal(const TLink_mb& link) { return (link.BACK_CODE_FUNC() & 0x80) != 0; }

class MainController : public QObject {
  Q_OBJECT
 public:
  // serialIniPath: the link's settings file (empty: none read or written).
  MainController(TStore& store, Prompt& prompt, const QString& serialIniPath, QObject* parent = nullptr);
  ~MainController() override;

  void setView(MainView* view) { view_ = view; }
  MainView* view() const { return view_; }
  MainControllerHooks hooks;

  TLink_mb& link() { return link_; }
  const TLink_mb& link() const { return link_; }
  LinkPorts& ports() { return ports_; }
  TStore& store() { return store_; }

  // Polling period of the link (30 ms unless changed); used from the next
  // bindLink / TCP connect on.
  void setPollingPeriod(int ms) { pollPeriod_ = ms; }
  int pollingPeriod() const { return pollPeriod_; }
  // Time source of the clock write (the PC's local time unless replaced).
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
  // Appends every exchange-log line to the file as it is written, flushed
  // per line; past maxBytes the file is rotated (five files kept). False
  // with the reason in *error when it cannot be opened.
  bool setExchangeLogFile(const QString& path, QString* error = nullptr,
                          qint64 maxBytes = RotatingLogFile::kDefaultMaxBytes);

  // Context replies routed so far (for the monitor's figures).
  qint64 contextsReceived() const { return contexts_; }

  // ---- start-up steps of the main window
  void bindLink();              // link callbacks and polling period
  void connectLinkPart();       // CONNECT: Mode_io from the marks, port handlers
  void setLinkTcp(const QString& addr, const QString& port);
  QPair<QString, QString> linkTcp() const;
  void startLink();             // the engine runs
  bool linkTcpSocketExists() const;

  // ---- connection control
  // Off: nothing open. Open: the transport is open and polled. Lost: the
  // connection was switched on and then dropped (unit restart, converter
  // reset, adapter pulled); it is reopened by itself every few seconds until
  // the user switches it off.
  enum class LinkState { Off, Open, Lost };
  LinkState linkState() const { return state_; }
  // Period of the automatic reconnection (3000 ms unless changed).
  void setReconnectInterval(int ms) { reconnectMs_ = ms; }
  int reconnectInterval() const { return reconnectMs_; }
  // The last TCP connect failed (start-up then connects once more with the
  // stored address instead of reopening).
  bool linkTcpFailed() const { return link_.Mode_io == TLink_mb::ioTcp && tcpFailed_; }
  // The window's own port name goes into the link over serial.ini's.
  void setLinkPortName(const QString& port);
  void aLinkExecute();
  void aEthernetExecute();
  void aLinkModeAsyncExecute();
  void aSerLogExecute();
  // A connection of the current mode is open (TCP: the client exists).
  bool connectionOpen() const;

  // ---- status hooks
  void ONSTATUS_TCP(int reason, const QString& value);
  void ONSTATUS_(int reason, const QString& value);
  void COM_PORTSYSTEMFAULT(TRS232Port* sender, char threadId, const QString& funcName, int sysErrCode,
                           bool onlyWarning);
  void READINGPROCESS(int length, const QByteArray& bytes);

  // ---- the link's handlers
  void ONRDJKI(bool& again);
  void ONWRPARAM(bool& send);
  void ONWRTICKET();
  void ONEVENT_ERR(bool& cancel);
  void EMPTYREQ();
  void FULLREQ() {}

  // ---- commands
  void aRead();
  void aLenStruct();
  void aReadParam();     // only while LINKED
  void aReadParamLn();
  void aWriteClock();
  void aVivod();
  void aExtend();
  // Queues "rdParamTx" / "rdParamRx" for the unit kind in force; neither kind:
  // the result panel tells so and nothing is sent.
  void queueParamRead();
  // Shows the context in the store (loaded from a file) as a received one
  // is shown: labels, VER_PO, BTX, BRX, the editor's kind pages. No request
  // follows from it.
  void showStoredContext();
  // Structure check of a 16-byte "rdLenStruct" reply.
  void REFRESH_STRUCT(const QByteArray& reply);

  // ---- the unit session
  // A connection the user made starts a new session: what the store holds
  // of the last unit or file is cleared, then read again from the unit.
  void newSession();
  // An automatic reconnect (or the automatic switch of transport) keeps the
  // session only when the unit answers with the same kind, firmware and
  // parameter block; it is checked with the first context and one parameter
  // read. True while that check runs.
  bool sessionCheckPending() const { return verifyPending_ || paramCheckPending_; }
  // The transport stays as connected when the firmware prefers the other
  // one (a transport named on the command line).
  void setKeepTransport(bool keep) { keepTransport_ = keep; }
  // Sessions started so far (the first connection is number 1).
  int sessionNumber() const { return sessionNumber_; }
  // Takes the queued requests `drop` picks out of the link's queue (the one
  // under way included); the others keep their order.
  void dropQueued(const std::function<bool(const TRequest_bus&)>& drop);

 signals:
  // A new session began: the views show the cleared records, a running
  // read-all has ended.
  void sessionStarted();
  // The connection was switched off (by the user or by the program): a
  // running read-all ends with the reason.
  void linkDown(const QString& reason);
  // The connection was lost and is being reopened by itself: a running
  // read-all waits for the same unit to be back.
  void linkLost(const QString& reason);
  // After an automatic reconnect the unit answered as the same unit (kind,
  // firmware and parameter block): the session goes on.
  void sessionResumed();

 private:
  // Constructed before the descriptors, which bind to the link.
  TLink_mb link_;
  LinkPorts ports_;

 public:
  // ---- request descriptors of the main window
  TReq_mb Req_def{&link_};
  TReq_mb Req_rdEEPROM{&link_};
  TReq_mb Req_wrEEPROM{&link_};
  TReq_mb Req_rdEventBuf{&link_};
  TReq_mb Req_rdPix{&link_};

 private:
  void linkTcpToggle();
  void linkAsyncToggle();
  void linkSyncToggle();
  void serialToggle(const std::function<bool()>& isOpen, const std::function<bool()>& open,
                    const std::function<QString()>& summary, uint8_t mode);
  void setLinkLook(const QString& caption, const QString& hint);
  bool openTcp(bool reconnect);
  bool reopenSerial();
  void serialOpened(const QString& summary, uint8_t mode);
  void linkClosed(const QString& status, const QString& hint);
  void showNoLink(int serLamp);
  void dropQueuedWrites();
  void checkTransport();
  void connectionLost(int error, const QString& systemText);
  void tryReconnect();
  QString targetText() const;
  bool unitReachable() const;
  void setStatus(int panel, const QString& text);
  void setLamp(LinkLamp lamp, int state);
  void installAsyncHandlers();
  void routeContext(const QByteArray& reply);
  void writeLogLine(const QString& line);

  TStore& store_;
  Prompt& prompt_;
  MainView* view_ = nullptr;
  int pollPeriod_ = 30;
  std::function<QDateTime()> now_;
  RotatingLogFile logFile_;
  qint64 contexts_ = 0;
  QElapsedTimer contextClock_;   // started with the controller
  qint64 nextContextMs_ = 0;     // the next context read may go at this time of contextClock_
  LinkState state_ = LinkState::Off;
  QTimer reconnectTimer_;
  int reconnectMs_ = 3000;
  int reconnectAttempts_ = 0;
  QString lostText_;
  QString openPort_;  // serial port of the open (or lost) connection
  bool tcpFailed_ = false;
  // ---- session
  void connectionOpened();
  void recordParamBlock(const QString& id, const QByteArray& block);
  // Another unit answers on the line: logged, and a new session begins.
  void otherUnitOnLine();
  bool keepTransport_ = false;
  bool autoSwitch_ = false;        // the program itself reopens the link
  bool verifyPending_ = false;     // the first context after a reconnect is checked
  bool paramCheckPending_ = false; // the parameter block after a reconnect is compared
  session::Identity identity_;
  int sessionNumber_ = 0;
};
