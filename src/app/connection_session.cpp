// The connection: the link switched on and off over TCP or a serial line,
// its status texts and lamps, the automatic reconnection, and the unit session
// each connection starts or keeps.
#include "app/connection_session.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "app/controller_texts.h"
#include "app/main_controller_parts.h"
#include "link/link_errors.h"
#include "rs232/rs232_except.h"
#include "rs232/rs232_port.h"

using namespace mainctl_detail;

namespace {
// Why the requests of a connection end.
const QString kLinkOff = QStringLiteral("связь отключена");
const QString kLinkLost = QStringLiteral("связь прервана");
const QString kOtherUnit = QStringLiteral("на линии другой аппарат");
const QString kRecovered = QStringLiteral("Связь восстановлена");
}  // namespace

// ====================================================================== life

ConnectionSession::ConnectionSession(TStore& store, Prompt& prompt, const MainControllerHooks& hooks,
                                     const QString& serialIniPath, QObject* parent)
    : QObject(parent), ports_(link_, serialIniPath), store_(store), prompt_(prompt), hooks_(hooks) {
  // The window's own values win over serial.ini for these.
  link_.TcpAddr = kDesignTcpAddr;
  link_.TcpPort = kDesignTcpPort;
  const bool wasActive = link_.TIMER_POLLING.isActive();
  link_.SETTIMERPOLLING(kDesignTimePolling);
  if (!wasActive) link_.TIMER_POLLING.stop();
  // Runs after every engine tick (the link's own slot was connected first).
  connect(&link_.TIMER_POLLING, &QTimer::timeout, this, &ConnectionSession::checkTransport);
  reconnectTimer_.setSingleShot(false);
  connect(&reconnectTimer_, &QTimer::timeout, this, &ConnectionSession::tryReconnect);
}

ConnectionSession::~ConnectionSession() { detach(); }

void ConnectionSession::detach() {
  reconnectTimer_.stop();
  link_.SET_LINK(false);
  link_.OnEvent_Err = nullptr;
  link_.OnEmptyReq = nullptr;
  link_.OnFullReq = nullptr;
  link_.OnTicket = nullptr;
  link_.onRequestEnded = nullptr;
  link_.onLogLine = nullptr;
  link_.isIdlePolling = nullptr;
  ports_.S_RSV.ONREADINGPROCESS = nullptr;
  ports_.COM.OnSystemFault = nullptr;
  if (ports_.CLIENT) ports_.CLIENT->onStatus = nullptr;
  ports_.SER.onStatus = nullptr;
  view_ = nullptr;
}

bool ConnectionSession::setExchangeLogFile(const QString& path, QString* error, qint64 maxBytes) {
  link_.onLogLine = nullptr;
  if (!logFile_.open(path, maxBytes, RotatingLogFile::kDefaultKeep, error)) return false;
  link_.onLogLine = [this](const QString& line) { writeLogLine(line); };
  return true;
}

void ConnectionSession::writeLogLine(const QString& line) { logFile_.writeLine(line); }

void ConnectionSession::setStatus(int panel, const QString& text) {
  if (view_) view_->setStatusText(panel, text);
}

void ConnectionSession::setLamp(LinkLamp lamp, int state) {
  if (view_) view_->setLamp(lamp, state);
}

void ConnectionSession::setLinkLook(const QString& caption, const QString& hint) {
  if (view_) view_->setActionLook(QStringLiteral("aLink"), caption, hint);
}

// ====================================================================== start-up

void ConnectionSession::applyPollingPeriod() {
  // The period only: the engine is switched on by a connection or at the end
  // of the start. A timer started here would poll the empty queue during a
  // dialog shown while the settings are read, and the start's own first
  // context read would then be the second "rdJKI" in the queue.
  const bool running = link_.TIMER_POLLING.isActive();
  link_.SETTIMERPOLLING(pollPeriod_);
  if (!running && !link_.work()) link_.TIMER_POLLING.stop();
}

void ConnectionSession::installAsyncHandlers() {
  ports_.COM.OnSystemFault = [this](TRS232Port* sender, char id, const QString& func, int code, bool warning) {
    COM_PORTSYSTEMFAULT(sender, id, func, code, warning);
  };
  ports_.S_RSV.ONREADINGPROCESS = [this](int length, const QByteArray& bytes) { READINGPROCESS(length, bytes); };
}

void ConnectionSession::connectLinkPart() {
  if (!view_) return;
  if (view_->actionChecked(QStringLiteral("aEthernet"))) {
    link_.Mode_io = TLink_mb::ioTcp;
  } else if (view_->actionChecked(QStringLiteral("aLinkModeAsync"))) {
    link_.Mode_io = TLink_mb::ioEvents;
    installAsyncHandlers();
  } else {
    link_.Mode_io = TLink_mb::ioNormal;
  }
}

void ConnectionSession::setLinkTcp(const QString& addr, const QString& port) {
  link_.TcpAddr = addr;
  link_.TcpPort = port;
}

QPair<QString, QString> ConnectionSession::linkTcp() const { return qMakePair(link_.TcpAddr, link_.TcpPort); }

void ConnectionSession::startLink() { link_.SET_LINK(true); }

bool ConnectionSession::linkTcpSocketExists() const {
  return link_.Mode_io == TLink_mb::ioTcp && ports_.CLIENT != nullptr;
}

// ====================================================================== connection control

bool ConnectionSession::connectionOpen() const {
  switch (link_.Mode_io) {
    case TLink_mb::ioTcp: return ports_.CLIENT != nullptr;
    case TLink_mb::ioEvents: return ports_.COM.isActive();
    default: return ports_.SER.isOpen();
  }
}

void ConnectionSession::setLinkPortName(const QString& port) {
  const QString name = bareName(port);
  if (!name.isEmpty()) link_.PortName = name;
}

bool ConnectionSession::unitReachable() const {
  // Open, or the unit answered last (LINKED is cleared whenever the
  // connection is switched off or lost).
  if (state_ == LinkState::Lost) return false;
  const ITransport* t = link_.activeTransport();
  return state_ == LinkState::Open || store_.LINKED || (t && t->isOpen());
}

QString ConnectionSession::targetText() const {
  if (link_.Mode_io == TLink_mb::ioTcp) return QStringLiteral("TCP %1:%2").arg(link_.TcpAddr, link_.TcpPort);
  return SerialTransport::devicePathFor(openPort_);
}

void ConnectionSession::aLinkExecute() {
  link_.SET_LINK(false);
  try {
    switch (link_.Mode_io) {
      case TLink_mb::ioTcp: linkTcpToggle(); break;
      case TLink_mb::ioEvents: linkAsyncToggle(); break;
      default: linkSyncToggle(); break;
    }
  } catch (const ERS232OpenError& e) {
    // The open error of the asynchronous port: the device and the reason, in
    // the result panel and in the general error report.
    const QString dev = SerialTransport::devicePathFor(view_ ? view_->portText() : e.PORTNAME);
    const QString text =
        linkerr::serialOpenFailed(dev, linkerr::asyncOpenErrno(e.ERRORCODE, e.SYSTEMERRORCODE), e.message());
    setStatus(0, text);
    prompt_.message(text);
    if (view_) view_->setActionChecked(QStringLiteral("aLink"), ports_.COM.isActive());
  } catch (const std::system_error& e) {
    // A serial-port or socket library error.
    prompt_.message(mainctl::libraryErrorText(QString::fromLocal8Bit(e.what()), e.code().value()));
  }
}

// Nothing looks connected: lamps of the link grey (the port lamp as given),
// the display in its no-link colour, the views as without a unit.
void ConnectionSession::showNoLink(int serLamp) {
  store_.LINKED = false;
  setLamp(LinkLamp::Ser, serLamp);
  setLamp(LinkLamp::Link, serLamp == kRed ? kRed : kGray);
  setLamp(LinkLamp::Read, kGray);
  setLamp(LinkLamp::Write, kGray);
  if (view_) {
    view_->setDisplayTone(DisplayTone::Dark);
    // Nothing of the last unit stays on screen as if it were connected
    // (the program's own switch of transport reaches the same unit at once).
    if (!autoSwitch_) view_->applyContext(monitor::noUnitView());
    view_->syncStartPanel();
    view_->refreshVis();
  }
}

void ConnectionSession::dropQueued(const std::function<bool(const TRequest_bus&)>& drop) {
  if (link_.NUM_REQ == 0) return;
  std::vector<TRequest_bus> keep;
  for (int i = 0; i < link_.NUM_REQ; ++i) {
    const TRequest_bus& r = link_.FREQ[(link_.N_REQ + i) % MAX_REQ];
    if (!drop(r)) keep.push_back(r);
  }
  if (int(keep.size()) == link_.NUM_REQ) return;
  link_.RESETLINK();
  link_.PHASE_OPERATE = TLink_mb::no_operate;  // the head starts afresh
  for (const TRequest_bus& r : keep) link_.WRITE_REQ(r);
}

void ConnectionSession::linkClosed(const QString& status, const QString& hint) {
  reconnectTimer_.stop();
  state_ = LinkState::Off;
  tcpFailed_ = false;
  verifyPending_ = paramCheckPending_ = false;
  setStatus(0, status);
  setLinkLook(QStringLiteral("Подключить"), hint);
  showNoLink(kGray);
  // Nothing asked of this connection goes out on the next one.
  link_.endSession(kLinkOff);
  link_.setAccepting(false, kLinkOff);
  emit linkDown(QStringLiteral("связь отключена"));
}

// ---- the unit session

void ConnectionSession::connectionOpened() {
  if (autoSwitch_) {
    // The program reopened the link itself: the unit that answers now is
    // checked against the session before anything of it is taken.
    verifyPending_ = true;
    paramCheckPending_ = false;
    return;
  }
  newSession();
}

void ConnectionSession::newSession() {
  verifyPending_ = paramCheckPending_ = false;
  identity_ = session::Identity{};
  ++sessionNumber_;
  link_.restorePace();  // a new unit is given the fast pace again
  if (store_.UNIT_DATA) session::clearUnitData(store_);
  emit sessionStarted();
}

void ConnectionSession::otherUnitOnLine() {
  link_.WRITE_STR(QStringLiteral("!!!  Другой аппарат на линии: начат новый сеанс"));
  // What was asked of the last unit is never sent to this one.
  link_.endSession(kOtherUnit);
  newSession();
}

bool ConnectionSession::takeContextCheck() {
  const bool checking = verifyPending_;
  verifyPending_ = false;
  return checking;
}

ConnectionSession::BlockVerdict ConnectionSession::takeParamBlock(const QString& id, const QByteArray& block) {
  BlockVerdict verdict = BlockVerdict::Taken;
  if (paramCheckPending_) {
    paramCheckPending_ = false;
    // Same kind and firmware, other parameters: another unit. Nothing of it
    // is taken into the old session; the new one reads it whole.
    if (!identity_.block.isEmpty() && (id != identity_.blockId || block != identity_.block))
      return BlockVerdict::OtherUnit;
    verdict = BlockVerdict::SameUnit;
  }
  identity_.btx = store_.BTX;
  identity_.brx = store_.BRX;
  identity_.verPo = store_.VER_PO;
  identity_.blockId = id;
  identity_.block = block;
  return verdict;
}

void ConnectionSession::resumeLater() {
  QTimer::singleShot(0, this, [this] { emit sessionResumed(); });
}

void ConnectionSession::followFirmwareTransport(bool ethernetWanted) {
  if (!view_) return;
  if (!keepTransport_) {
    view_->setActionChecked(QStringLiteral("aEthernet"), !ethernetWanted);
    autoSwitch_ = true;
    aEthernetExecute();
    autoSwitch_ = false;
  } else {
    // The transport stays: the windows follow the mode it is in.
    view_->fillWindowsList(false);
    if (hooks_.setPkdPageEnabled) hooks_.setPkdPageEnabled(link_.Mode_io == TLink_mb::ioTcp);
  }
}

void ConnectionSession::linkTcpToggle() {
  if (ports_.CLIENT || state_ == LinkState::Lost) {
    ports_.freeClient();
    linkClosed(QStringLiteral("Отключён TCP клиент"), QStringLiteral("Tcp порт закрыт"));
  } else {
    if (view_) {
      link_.TcpAddr = view_->tcpAddrText().trimmed();
      link_.TcpPort = view_->tcpPortText().trimmed();
    }
    if (openTcp(false)) connectionOpened();
  }
  if (view_) view_->setActionChecked(QStringLiteral("aLink"), state_ != LinkState::Off);
}

bool ConnectionSession::openTcp(bool reconnect) {
  ports_.onTcpStatus = nullptr;  // installed once the client is connected
  ports_.tcpConnectTimeoutMs = reconnect ? std::min(kReconnectConnectMs, reconnectMs_) : TcpTransport::kConnectTimeoutMs;
  ports_.keepLogOnOpen = reconnect;
  // A failed connect starts a fresh exchange log as a successful one does.
  if (!reconnect) link_.clearLog();
  ports_.SETUP_COM(view_ ? view_->portText() : QString());
  ports_.keepLogOnOpen = false;
  ports_.tcpConnectTimeoutMs = TcpTransport::kConnectTimeoutMs;
  TcpTransport* c = ports_.CLIENT.get();
  if (!c || c->lastError() != 0 || !c->isOpen()) {
    const QString text = linkerr::tcpConnectFailed(link_.TcpAddr, link_.TcpPort, c ? c->lastError() : 0,
                                                   c ? c->lastErrorText() : QString());
    // The failed client is not kept: the next press connects at once.
    ports_.freeClient();
    if (!reconnect) {
      tcpFailed_ = true;
      link_.WRITE_STR(QStringLiteral("!!!  ") + text);
      setStatus(0, text);
      setLamp(LinkLamp::Ser, kGray);
    }
    return false;
  }
  tcpFailed_ = false;
  setStatus(0, kTcp + QString::number(c->remotePort()) + QStringLiteral(", адрес=") + c->remoteAddress());
  c->onStatus = [this](int reason, const QString& value) { ONSTATUS_TCP(reason, value); };
  setLinkLook(QStringLiteral("Отключить"), QStringLiteral("TCP порт открыт"));
  link_.ModeByteAddress = 2;
  link_.ModeByteCount = 2;
  link_.SETTIMERPOLLING(pollPeriod_);
  link_.setAccepting(true);
  link_.SET_LINK(true);
  setLamp(LinkLamp::Ser, 2);
  state_ = LinkState::Open;
  return true;
}

void ConnectionSession::serialOpened(const QString& summary, uint8_t mode) {
  // An open port is not yet a unit: "подключён" would stand beside the
  // start view's "НЕТ подключения" while nothing answers.
  setStatus(0, QStringLiteral("открыт порт ") + summary);
  setLinkLook(QStringLiteral("Отключить"), QStringLiteral("порт открыт"));
  link_.ModeByteAddress = 2;
  link_.ModeByteCount = 2;
  link_.SETMODE_IO_SER(mode);
  link_.setAccepting(true);
  link_.SET_LINK(true);
  setLamp(LinkLamp::Ser, 2);
  state_ = LinkState::Open;
}

// The two serial modes share one toggle: close an open port, or open the
// chosen one and start the engine with the 2/2 header in that mode.
void ConnectionSession::serialToggle(const std::function<bool()>& isOpen, const std::function<bool()>& open,
                                  const std::function<QString()>& summary, uint8_t mode) {
  auto mark = [&] {
    if (view_) view_->setActionChecked(QStringLiteral("aLink"), state_ != LinkState::Off);
  };
  if (isOpen() || state_ == LinkState::Lost) {
    if (isOpen()) ports_.CLOSE_COM();
    linkClosed(QStringLiteral("порт отключён"), QStringLiteral("порт закрыт"));
    mark();
    return;
  }
  const QString port = view_ ? view_->portText() : QString();
  if (port.isEmpty()) {
    mark();
    return;
  }
  // Errors name the device the user chose, and serial.ini keeps it.
  setLinkPortName(port);
  bool opened = false;
  try {
    opened = open();
  } catch (const ERS232OpenError&) {
    setLamp(LinkLamp::Ser, kGray);
    mark();
    throw;
  }
  if (!opened) {
    setLamp(LinkLamp::Ser, kGray);
    mark();
    return;
  }
  openPort_ = port;
  serialOpened(summary(), mode);
  connectionOpened();
  mark();
}

void ConnectionSession::linkAsyncToggle() {
  serialToggle([this] { return ports_.COM.isActive(); },
               [this] {
                 ports_.SETUP_COM(view_->portText());
                 return ports_.COM.isActive();
               },
               [this] { return ports_.COM.INFOPORTSETTINGS(); }, TLink_mb::ioEvents);
}

void ConnectionSession::linkSyncToggle() {
  serialToggle([this] { return ports_.SER.isOpen(); },
               [this] {
                 ports_.SER.onStatus = nullptr;  // installed once the port is open
                 ports_.SETUP_COM(view_->portText());
                 if (ports_.SER.lastError() != 0 || !ports_.SER.isOpen()) {
                   setStatus(0, linkerr::serialOpenFailed(ports_.SER.devicePath(), ports_.SER.lastError(),
                                                          ports_.SER.lastErrorText()));
                   ports_.SER.close();
                   return false;
                 }
                 ports_.SER.onStatus = [this](int reason, const QString& value) { ONSTATUS_(reason, value); };
                 return true;
               },
               [this] { return ports_.SER.devicePath(); }, TLink_mb::ioNormal);
}

// ---- lost connection and its return

void ConnectionSession::checkTransport() {
  if (state_ != LinkState::Open) return;
  int err = 0;
  QString sys;
  switch (link_.Mode_io) {
    case TLink_mb::ioTcp: {
      const TcpTransport* c = ports_.CLIENT.get();
      if (c && c->isOpen()) return;
      err = c ? c->lastError() : ENOTCONN;
      sys = c ? c->lastErrorText() : QString();
      break;
    }
    case TLink_mb::ioEvents:
      if (ports_.COM.isActive()) return;
      err = EIO;
      break;
    default:
      if (ports_.SER.isOpen() && !deviceGone(ports_.SER.lastError())) return;
      err = ports_.SER.isOpen() ? ports_.SER.lastError() : EIO;
      sys = ports_.SER.lastErrorText();
      break;
  }
  connectionLost(err, sys);
}

void ConnectionSession::connectionLost(int error, const QString& systemText) {
  link_.SET_LINK(false);
  link_.endSession(kLinkLost);
  link_.setAccepting(false, kLinkLost);
  const QString target = targetText();
  lostText_ = linkerr::connectionLost(target, error, systemText);
  if (link_.Mode_io == TLink_mb::ioTcp) ports_.freeClient();
  else ports_.CLOSE_COM();
  state_ = LinkState::Lost;
  reconnectAttempts_ = 0;
  link_.WRITE_STR(QStringLiteral("!!!  ") + lostText_ + QStringLiteral("  ") + link_.REGISTER_TIME());
  link_.WRITE_STR(QString());
  setStatus(0, lostText_ + QStringLiteral("; повторное подключение каждые %1 с").arg((reconnectMs_ + 999) / 1000));
  // An earlier recovery told beside it would contradict the loss.
  if (view_ && view_->statusText(1).startsWith(kRecovered)) setStatus(1, QString());
  setLinkLook(QStringLiteral("Остановить"), QStringLiteral("Связь потеряна: остановить повторное подключение"));
  if (view_) view_->setActionChecked(QStringLiteral("aLink"), true);
  showNoLink(kRed);
  reconnectTimer_.start(reconnectMs_);
  verifyPending_ = paramCheckPending_ = false;
  emit linkLost(lostText_);
}

bool ConnectionSession::reopenSerial() {
  ports_.keepLogOnOpen = true;
  bool ok = false;
  QString summary;
  if (link_.Mode_io == TLink_mb::ioEvents) {
    try {
      ports_.SETUP_COM(openPort_);
      ok = ports_.COM.isActive();
      summary = ports_.COM.INFOPORTSETTINGS();
    } catch (const ERS232OpenError&) {
      ok = false;  // still away: the next attempt comes with the timer
    }
  } else {
    ports_.SER.onStatus = nullptr;
    ports_.SETUP_COM(openPort_);
    ok = ports_.SER.isOpen() && ports_.SER.lastError() == 0;
    if (ok) {
      ports_.SER.onStatus = [this](int reason, const QString& value) { ONSTATUS_(reason, value); };
      summary = ports_.SER.devicePath();
    } else {
      ports_.SER.close();
    }
  }
  ports_.keepLogOnOpen = false;
  if (ok) serialOpened(summary, link_.Mode_io == TLink_mb::ioEvents ? TLink_mb::ioEvents : TLink_mb::ioNormal);
  return ok;
}

void ConnectionSession::tryReconnect() {
  if (state_ != LinkState::Lost) {
    reconnectTimer_.stop();
    return;
  }
  // While the exchange log is shown the exchange holds still; try afterwards.
  if (view_ && view_->actionChecked(QStringLiteral("aSerLog"))) return;
  ++reconnectAttempts_;
  const bool ok = link_.Mode_io == TLink_mb::ioTcp ? openTcp(true) : reopenSerial();
  if (!ok) {
    setStatus(0, lostText_ + QStringLiteral("; повторное подключение: попытка %1").arg(reconnectAttempts_));
    return;
  }
  reconnectTimer_.stop();
  // Whatever answers now is checked against the session first.
  verifyPending_ = true;
  paramCheckPending_ = false;
  const QString text = kRecovered + QStringLiteral(" (%1)").arg(targetText());
  link_.WRITE_STR(QStringLiteral("!!!  ") + text + QStringLiteral("  ") + link_.REGISTER_TIME());
  link_.WRITE_STR(QString());
  setStatus(1, text);
  if (view_) view_->setActionChecked(QStringLiteral("aLink"), true);
}

void ConnectionSession::aEthernetExecute() {
  if (!view_) return;
  // Only an open (or lost) connection is closed here; with nothing open the
  // switch must not open the transport it is leaving.
  if (connectionOpen() || state_ == LinkState::Lost) aLinkExecute();
  const bool eth = !view_->actionChecked(QStringLiteral("aEthernet"));
  view_->setActionChecked(QStringLiteral("aEthernet"), eth);
  view_->runConnect();
  view_->fillWindowsList(false);
  if (hooks_.setPkdPageEnabled) hooks_.setPkdPageEnabled(eth);
}

void ConnectionSession::aLinkModeAsyncExecute() {
  if (!view_) return;
  const bool async = !view_->actionChecked(QStringLiteral("aLinkModeAsync"));
  view_->setActionChecked(QStringLiteral("aLinkModeAsync"), async);
  // The same rule as the Ethernet switch: close what is open, never open the
  // port of the mode being left.
  if (connectionOpen() || state_ == LinkState::Lost) aLinkExecute();
  if (async) {
    link_.Mode_io = TLink_mb::ioEvents;
    installAsyncHandlers();
    view_->setActionLook(QStringLiteral("aLinkModeAsync"), QStringLiteral("Вкл.Синхр.COM"),
                         QStringLiteral("Вкл.Синхронный COM"), QStringLiteral("sync"));
  } else {
    link_.Mode_io = TLink_mb::ioNormal;
    view_->setActionLook(QStringLiteral("aLinkModeAsync"), QStringLiteral("Вкл.Асинхр.COM"),
                         QStringLiteral("Вкл.Асинхронный COM"), QStringLiteral("async"));
  }
  aLinkExecute();
}

void ConnectionSession::aSerLogExecute() {
  if (!view_) return;
  const bool shown = !view_->actionChecked(QStringLiteral("aSerLog"));
  view_->setActionChecked(QStringLiteral("aSerLog"), shown);
  if (shown) {
    // The exchange stays stopped while the log is shown, so the list holds still.
    link_.SET_LINK(false);
    setLamp(LinkLamp::Link, kRed);
    view_->showExchangeLog(link_.GETSTRLIST());
  } else {
    // A lost connection stays stopped until it is back.
    if (state_ != LinkState::Lost) link_.SET_LINK(true);
    setLamp(LinkLamp::Link, state_ == LinkState::Lost ? kRed : kGray);
    view_->hideExchangeLog();
  }
}

// ====================================================================== status hooks

void ConnectionSession::ONSTATUS_TCP(int reason, const QString& value) {
  const QString text = link_.Mode_io == TLink_mb::ioTcp ? mainctl::tcpStatusText(reason, value) : QString();
  if (view_ && view_->statusText(2) != text) view_->setStatusText(2, text);
}

void ConnectionSession::ONSTATUS_(int reason, const QString& value) {
  if (link_.Mode_io == TLink_mb::ioTcp) return;
  setStatus(2, mainctl::serialStatusText(reason, value));
}

void ConnectionSession::COM_PORTSYSTEMFAULT(TRS232Port*, char threadId, const QString& funcName, int sysErrCode,
                                         bool onlyWarning) {
  setStatus(1, mainctl::portFaultText(threadId, funcName, sysErrCode, onlyWarning));
  // The reader stopped on a hung-up line (adapter pulled, far end closed):
  // the connection is lost. Handled once the port's report is done.
  if (!onlyWarning && threadId == RS232IDTHREADREAD && state_ == LinkState::Open &&
      link_.Mode_io == TLink_mb::ioEvents) {
    QTimer::singleShot(0, this, [this, sysErrCode] {
      if (state_ == LinkState::Open && link_.Mode_io == TLink_mb::ioEvents) connectionLost(sysErrCode, QString());
    });
  }
}

void ConnectionSession::READINGPROCESS(int length, const QByteArray&) { setStatus(2, mainctl::readingProcessText(length)); }
