#pragma once
// The connection session: the link to the unit and its ports, the connection
// switched on and off over TCP or a serial line with its status texts and
// lamps, the automatic reconnection, and the unit session each connection
// starts or keeps.
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "app/main_view.h"
#include "app/unit_session.h"
#include "core/prompt.h"
#include "core/store.h"
#include "link/link_mb.h"
#include "link/link_ports.h"
#include "link/request.h"
#include "link/rotating_log.h"

class TRS232Port;

class ConnectionSession : public QObject {
  Q_OBJECT
 public:
  // serialIniPath: the link's settings file (empty: none read or written).
  ConnectionSession(TStore& store, Prompt& prompt, const MainControllerHooks& hooks, const QString& serialIniPath,
                    QObject* parent = nullptr);
  ~ConnectionSession() override;

  void setView(MainView* view) { view_ = view; }
  // Stops the link and lets go of every handler and the view (at the end).
  void detach();

  TLink_mb& link() { return link_; }
  const TLink_mb& link() const { return link_; }
  LinkPorts& ports() { return ports_; }

  void setPollingPeriod(int ms) { pollPeriod_ = ms; }
  int pollingPeriod() const { return pollPeriod_; }
  bool setExchangeLogFile(const QString& path, QString* error, qint64 maxBytes);

  // ---- start-up
  void applyPollingPeriod();    // the period only; the engine is not started
  void connectLinkPart();       // Mode_io from the marks, port handlers
  void setLinkTcp(const QString& addr, const QString& port);
  QPair<QString, QString> linkTcp() const;
  void startLink();
  bool linkTcpSocketExists() const;

  // ---- connection control
  enum class LinkState { Off, Open, Lost };
  LinkState linkState() const { return state_; }
  void setReconnectInterval(int ms) { reconnectMs_ = ms; }
  int reconnectInterval() const { return reconnectMs_; }
  bool linkTcpFailed() const { return link_.Mode_io == TLink_mb::ioTcp && tcpFailed_; }
  void setLinkPortName(const QString& port);
  void aLinkExecute();
  void aEthernetExecute();
  void aLinkModeAsyncExecute();
  void aSerLogExecute();
  bool connectionOpen() const;
  // Open, or the unit answered last; never while the connection is lost.
  bool unitReachable() const;
  // The firmware of a new unit prefers this transport: the program switches
  // to it itself (unless the transport is kept), and the unit that answers
  // then is checked against the session.
  void followFirmwareTransport(bool ethernetWanted);

  // ---- status hooks
  void ONSTATUS_TCP(int reason, const QString& value);
  void ONSTATUS_(int reason, const QString& value);
  void COM_PORTSYSTEMFAULT(TRS232Port* sender, char threadId, const QString& funcName, int sysErrCode,
                           bool onlyWarning);
  void READINGPROCESS(int length, const QByteArray& bytes);

  // ---- the unit session
  void newSession();
  // Another unit answers on the line: logged, and a new session begins.
  void otherUnitOnLine();
  bool sessionCheckPending() const { return verifyPending_ || paramCheckPending_; }
  void setKeepTransport(bool keep) { keepTransport_ = keep; }
  int sessionNumber() const { return sessionNumber_; }
  void dropQueued(const std::function<bool(const TRequest_bus&)>& drop);

  // The session check, step by step. A context arrived: true (once) when it
  // is the first after a reconnect and must be checked.
  bool takeContextCheck();
  // Whether a parameter block of the last session is known to compare with.
  bool hasSessionBlock() const { return !identity_.block.isEmpty(); }
  // The parameter block of the unit that answers now is to be compared.
  void expectParamCheck() { paramCheckPending_ = true; }
  bool paramCheckPending() const { return paramCheckPending_; }
  enum class BlockVerdict { Taken, SameUnit, OtherUnit };
  // A transfer block ("rdParamTx"/"rdParamRx") arrived: compared when a
  // check waits for it, and kept as the session's block unless another unit
  // sent it.
  BlockVerdict takeParamBlock(const QString& id, const QByteArray& block);
  // The session goes on with the same unit (told at once or after the
  // current handler returns).
  void resume() { emit sessionResumed(); }
  void resumeLater();

 signals:
  void sessionStarted();
  void linkDown(const QString& reason);
  void linkLost(const QString& reason);
  void sessionResumed();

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
  void checkTransport();
  void connectionLost(int error, const QString& systemText);
  void tryReconnect();
  QString targetText() const;
  void setStatus(int panel, const QString& text);
  void setLamp(LinkLamp lamp, int state);
  void installAsyncHandlers();
  void connectionOpened();
  void writeLogLine(const QString& line);

  TLink_mb link_;
  LinkPorts ports_;
  TStore& store_;
  Prompt& prompt_;
  const MainControllerHooks& hooks_;
  MainView* view_ = nullptr;
  int pollPeriod_ = 30;
  RotatingLogFile logFile_;
  LinkState state_ = LinkState::Off;
  QTimer reconnectTimer_;
  int reconnectMs_ = 3000;
  int reconnectAttempts_ = 0;
  QString lostText_;
  QString openPort_;  // serial port of the open (or lost) connection
  bool tcpFailed_ = false;
  bool keepTransport_ = false;
  bool autoSwitch_ = false;         // the program itself reopens the link
  bool verifyPending_ = false;      // the first context after a reconnect is checked
  bool paramCheckPending_ = false;  // the parameter block after a reconnect is compared
  session::Identity identity_;
  int sessionNumber_ = 0;
};
