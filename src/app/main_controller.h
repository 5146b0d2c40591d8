#pragma once
// The main window's command logic, in three parts that this class owns and
// wires together:
//   - the connection session (app/connection_session.h): the link to the
//     unit and its ports, the connection switched on and off, reconnection,
//     and the unit session each connection starts or keeps;
//   - the reply router (app/reply_router.h): every reply of the request
//     catalogue handed to the subsystem that asked for it;
//   - the monitor (app/unit_monitor.h): the context polled and shown, the
//     structure check, the clock, out of service and the developer view.
// The request descriptors they share are in app/unit_requests.h.
//
// No widgets here. The window side is reached through MainView (implemented
// by the window binding in app/ui, and by a recording view in tests); work
// that belongs to windows not built yet is reached through the named hooks
// of MainControllerHooks, each of which does nothing while unset.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

#include "app/connection_session.h"
#include "app/controller_texts.h"
#include "app/main_view.h"
#include "app/reply_router.h"
#include "app/unit_monitor.h"
#include "app/unit_requests.h"
#include "core/prompt.h"
#include "core/store.h"
#include "link/link_mb.h"
#include "link/link_ports.h"
#include "link/request.h"
#include "link/rotating_log.h"

class TRS232Port;

class MainController : public QObject {
  Q_OBJECT
 public:
  // serialIniPath: the link's settings file (empty: none read or written).
  MainController(TStore& store, Prompt& prompt, const QString& serialIniPath, QObject* parent = nullptr);
  ~MainController() override;

  // Set before the parts below, which keep a reference to it.
  MainControllerHooks hooks;

  void setView(MainView* view);
  MainView* view() const { return view_; }

  ConnectionSession& session() { return session_; }
  UnitMonitor& monitor() { return monitor_; }
  ReplyRouter& router() { return router_; }

  TLink_mb& link() { return session_.link(); }
  const TLink_mb& link() const { return session_.link(); }
  LinkPorts& ports() { return session_.ports(); }
  TStore& store() { return store_; }

  // Polling period of the link (30 ms unless changed); used from the next
  // bindLink / TCP connect on.
  void setPollingPeriod(int ms) { session_.setPollingPeriod(ms); }
  int pollingPeriod() const { return session_.pollingPeriod(); }
  // Time source of the clock write (the PC's local time unless replaced).
  void setClock(std::function<QDateTime()> now) { monitor_.setClock(std::move(now)); }
  // Appends every exchange-log line to the file as it is written, flushed
  // per line; past maxBytes the file is rotated (five files kept). False
  // with the reason in *error when it cannot be opened.
  bool setExchangeLogFile(const QString& path, QString* error = nullptr,
                          qint64 maxBytes = RotatingLogFile::kDefaultMaxBytes) {
    return session_.setExchangeLogFile(path, error, maxBytes);
  }

  // Context replies routed so far (for the monitor's figures).
  qint64 contextsReceived() const { return monitor_.contextsReceived(); }

  // ---- start-up steps of the main window
  void bindLink();  // link callbacks and polling period
  void connectLinkPart() { session_.connectLinkPart(); }  // CONNECT: Mode_io from the marks, port handlers
  void setLinkTcp(const QString& addr, const QString& port) { session_.setLinkTcp(addr, port); }
  QPair<QString, QString> linkTcp() const { return session_.linkTcp(); }
  void startLink() { session_.startLink(); }  // the engine runs
  bool linkTcpSocketExists() const { return session_.linkTcpSocketExists(); }

  // ---- connection control
  // Off: nothing open. Open: the transport is open and polled. Lost: the
  // connection was switched on and then dropped (unit restart, converter
  // reset, adapter pulled); it is reopened by itself every few seconds until
  // the user switches it off.
  using LinkState = ConnectionSession::LinkState;
  LinkState linkState() const { return session_.linkState(); }
  // Period of the automatic reconnection (3000 ms unless changed).
  void setReconnectInterval(int ms) { session_.setReconnectInterval(ms); }
  int reconnectInterval() const { return session_.reconnectInterval(); }
  // The last TCP connect failed (start-up then connects once more with the
  // stored address instead of reopening).
  bool linkTcpFailed() const { return session_.linkTcpFailed(); }
  // The window's own port name goes into the link over serial.ini's.
  void setLinkPortName(const QString& port) { session_.setLinkPortName(port); }
  void aLinkExecute() { session_.aLinkExecute(); }
  void aEthernetExecute() { session_.aEthernetExecute(); }
  void aLinkModeAsyncExecute() { session_.aLinkModeAsyncExecute(); }
  void aSerLogExecute() { session_.aSerLogExecute(); }
  // A connection of the current mode is open (TCP: the client exists).
  bool connectionOpen() const { return session_.connectionOpen(); }

  // ---- status hooks
  void ONSTATUS_TCP(int reason, const QString& value) { session_.ONSTATUS_TCP(reason, value); }
  void ONSTATUS_(int reason, const QString& value) { session_.ONSTATUS_(reason, value); }
  void COM_PORTSYSTEMFAULT(TRS232Port* sender, char threadId, const QString& funcName, int sysErrCode,
                           bool onlyWarning) {
    session_.COM_PORTSYSTEMFAULT(sender, threadId, funcName, sysErrCode, onlyWarning);
  }
  void READINGPROCESS(int length, const QByteArray& bytes) { session_.READINGPROCESS(length, bytes); }

  // ---- the link's handlers
  void ONRDJKI(bool& again) { router_.ONRDJKI(again); }
  void ONWRPARAM(bool& send) { router_.ONWRPARAM(send); }
  // Queues the write prepared in d with its data fixed now (see ReplyRouter).
  bool queueWrite(TReq_mb& d) { return router_.queueWrite(d); }
  void ONWRTICKET() { router_.ONWRTICKET(); }
  void ONEVENT_ERR(bool& cancel) { router_.ONEVENT_ERR(cancel); }
  void EMPTYREQ() { monitor_.EMPTYREQ(); }
  void FULLREQ() {}

  // ---- commands
  void aRead() { monitor_.aRead(); }
  void aLenStruct() { monitor_.aLenStruct(); }
  void aReadParam() { monitor_.aReadParam(); }  // only while LINKED
  void aReadParamLn() { monitor_.aReadParamLn(); }
  void aWriteClock() { monitor_.aWriteClock(); }
  void aVivod() { monitor_.aVivod(); }
  void aExtend() { monitor_.aExtend(); }
  // Queues "rdParamTx" / "rdParamRx" for the unit kind in force; neither kind:
  // the result panel tells so and nothing is sent.
  void queueParamRead() { monitor_.queueParamRead(); }
  // Shows the context in the store (loaded from a file) as a received one
  // is shown: labels, VER_PO, BTX, BRX, the editor's kind pages. No request
  // follows from it.
  void showStoredContext() { monitor_.showStoredContext(); }
  // Structure check of a 16-byte "rdLenStruct" reply.
  void REFRESH_STRUCT(const QByteArray& reply) { monitor_.REFRESH_STRUCT(reply); }

  // ---- the unit session
  // A connection the user made starts a new session: what the store holds
  // of the last unit or file is cleared, then read again from the unit.
  void newSession() { session_.newSession(); }
  // An automatic reconnect (or the automatic switch of transport) keeps the
  // session only when the unit answers with the same kind, firmware and
  // parameter block; it is checked with the first context and one parameter
  // read. True while that check runs.
  bool sessionCheckPending() const { return session_.sessionCheckPending(); }
  // The transport stays as connected when the firmware prefers the other
  // one (a transport named on the command line).
  void setKeepTransport(bool keep) { session_.setKeepTransport(keep); }
  // Sessions started so far (the first connection is number 1).
  int sessionNumber() const { return session_.sessionNumber(); }
  // Takes the queued requests `drop` picks out of the link's queue (the one
  // under way included); the others keep their order.
  void dropQueued(const std::function<bool(const TRequest_bus&)>& drop) { session_.dropQueued(drop); }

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
  TStore& store_;
  MainView* view_ = nullptr;
  ConnectionSession session_;
  UnitRequests requests_;
  UnitMonitor monitor_;
  ReplyRouter router_;

 public:
  // ---- request descriptors of the main window
  TReq_mb& Req_def = requests_.Req_def;
  TReq_mb& Req_rdEEPROM = requests_.Req_rdEEPROM;
  TReq_mb& Req_wrEEPROM = requests_.Req_wrEEPROM;
  TReq_mb& Req_rdEventBuf = requests_.Req_rdEventBuf;
  TReq_mb& Req_rdPix = requests_.Req_rdPix;
};
