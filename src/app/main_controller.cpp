#include "app/main_controller.h"

#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <system_error>

#include "app/access.h"
#include "app/request_catalog.h"
#include "common/struct_lengths.h"
#include "link/link_errors.h"
#include "rs232/rs232_except.h"
#include "rs232/rs232_port.h"

namespace {

// Lamp states (TLED_SOST).
constexpr int kGray = 0;
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kBlue = 3;

// Values the main window gives the link after serial.ini was read.
const QString kDesignTcpAddr = QStringLiteral("192.168.1.100");
const QString kDesignTcpPort = QStringLiteral("3000");
constexpr int kDesignTimePolling = 50;

// Largest reply the dispatcher takes and the write buffer of ONWRPARAM.
constexpr int kReplyBuffer = 1024;
constexpr int kWriteBuffer = 256;
// Consecutive unanswered old-journal pages that end the journal read.
constexpr int kEventRetries = 5;

const QString kTcp = QStringLiteral("TCP : порт=");

// Reads whose replies are decoded (parameters, old-journal pages,
// measurement pages, the test and calibration answer byte, the context, the
// structure lengths): a refusal of one is never taken for data.
bool refusalNotDecoded(const QString& id) {
  static const char* const kIds[] = {"rdParamTx", "rdParamRx",   "rdParamLn", "rdParamTcp",  "rdEvent",
                                     "rdPix",     "rdTest",      "rdCalibr",  "rdLenStruct", "rdJKI"};
  for (const char* k : kIds)
    if (id == QLatin1String(k)) return true;
  return false;
}

// Connect time-out of one automatic reconnection attempt: short, so that an
// address that does not answer costs the window no more than a blink.
constexpr int kReconnectConnectMs = 300;

// Serial errors that mean the device itself has gone (adapter pulled, the
// other end of a pseudo-terminal closed).
bool deviceGone(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

// Port name as the link keeps it: without the "/dev/" prefix.
QString bareName(const QString& port) {
  const QString p = port.trimmed();
  return p.startsWith(QLatin1String("/dev/")) ? p.mid(5) : p;
}

// Prepares a descriptor from its catalogue entry.
void prepare(TReq_mb& d, const char* id, int count, TEvent_Req handler) {
  const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id));
  if (!e) return;
  if (e->direction == catalog::Direction::Read)
    SET_RD_REQ(d, e->station, e->function, e->address, uint16_t(count), QLatin1String(id));
  else
    SET_WR_REQ(d, e->station, e->function, e->address, uint16_t(count), QLatin1String(id));
  d.OnData_Req = std::move(handler);
}

// Sets a descriptor to the values stored with the main window.
void initDescriptor(TReq_mb& d, const QString& id, TMode_operate mode, uint8_t adress, uint8_t func, uint16_t count,
                    int32_t repeat, int32_t waite) {
  d.Id = id;
  d.Mode = mode;
  d.Adress = adress;
  d.Code_func = func;
  d.Beg_adress = 0;
  d.Count_byte = count;
  d.Count_repeat = repeat;
  d.Count_in_waite = waite;
}

}  // namespace

// ====================================================================== texts

namespace mainctl {

QString bytesReadText(const QString& value) {
  if (value.isEmpty()) return QString();
  // %3.3s: at most three characters, right-aligned in three.
  return QStringLiteral("Чтение ") + value.left(3).rightJustified(3, QLatin1Char(' ')) + QStringLiteral(" байт");
}

QString tcpStatusText(int reason, const QString& value) {
  switch (reason) {
    case 0: return QStringLiteral("resolved IP and port");
    case 1: return QStringLiteral("Resolved IP and port is in parameter");
    case 2: return QStringLiteral("Socket created");
    case 3: return QStringLiteral("Socket closed");
    case 4: return QStringLiteral("Socket binded to IP and Port");
    case 5: return QStringLiteral("Socket connected");
    case 6: return QStringLiteral("Called when CanRead method is used with @True result");
    case 7: return QStringLiteral("Called when CanWrite method is used with @True result");
    case 8: return QStringLiteral("Socket is swithed to Listen mode. (TCP socket only)");
    case 9: return QStringLiteral("Socket Accepting client connection. (TCP socket only)");
    case 10: return bytesReadText(value);
    case 12: return QStringLiteral("waiting milliseconds : ") + value;
    case 13: return QStringLiteral("communication error occured");
    default: return QString();  // 11 (bytes written) and unknown reasons
  }
}

QString serialStatusText(int reason, const QString& value) {
  switch (reason) {
    case 0: return QStringLiteral("SerialClose");
    case 1: return QStringLiteral("Connect");
    case 2: return QStringLiteral("CanRead");
    case 3: return QStringLiteral("CanWrite");
    case 4: return bytesReadText(value);
    case 6: return QStringLiteral("Wait");
    default: return QString();  // 5 (bytes written) and unknown reasons
  }
}

QString readingProcessText(int length) { return QString::asprintf("Чтение : %3.3d байт", length); }

QString portFaultText(char threadId, const QString& funcName, int sysErrCode, bool onlyWarning) {
  QString t = QStringLiteral("IdThread : ") + QString::number(int(uint8_t(threadId))) + QStringLiteral(", FuncName : ") +
              funcName + QStringLiteral(", SysErrCode : ") + QString::number(sysErrCode);
  if (onlyWarning) t += QStringLiteral(", OnlyWarning");
  return t;
}

QString libraryErrorText(const QString& text, int code) { return text + QStringLiteral(", Code= ") + QString::number(code); }

QString structCheckText(bool transmitter, bool ok) {
  return QStringLiteral("Контроль структур ") + (transmitter ? QStringLiteral("Tx") : QStringLiteral("Rx")) +
         (ok ? QStringLiteral(" = OK") : QStringLiteral(" = Ошибка"));
}

}  // namespace mainctl

// ====================================================================== life

MainController::MainController(TStore& store, Prompt& prompt, const QString& serialIniPath, QObject* parent)
    : QObject(parent), ports_(link_, serialIniPath), store_(store), prompt_(prompt) {
  // The window's own values win over serial.ini for these.
  link_.TcpAddr = kDesignTcpAddr;
  link_.TcpPort = kDesignTcpPort;
  const bool wasActive = link_.TIMER_POLLING.isActive();
  link_.SETTIMERPOLLING(kDesignTimePolling);
  if (!wasActive) link_.TIMER_POLLING.stop();

  initDescriptor(Req_def, QStringLiteral("req_default"), moRead, 2, 0, 32, 0, 20);
  initDescriptor(Req_rdEEPROM, QStringLiteral("rdEvent"), moRead, 0, 74, 128, 0, 20);
  initDescriptor(Req_wrEEPROM, QString(), moWrite, 250, 0, 0, 0, 0);
  initDescriptor(Req_rdEventBuf, QString(), moRead, 0, 75, 0, 0, 0);
  initDescriptor(Req_rdPix, QString(), moRead, 0, 59, 1024, 0, 0);

  now_ = [] { return QDateTime::currentDateTime(); };

  // Runs after every engine tick (the link's own slot was connected first).
  connect(&link_.TIMER_POLLING, &QTimer::timeout, this, &MainController::checkTransport);
  reconnectTimer_.setSingleShot(false);
  connect(&reconnectTimer_, &QTimer::timeout, this, &MainController::tryReconnect);
}

MainController::~MainController() {
  reconnectTimer_.stop();
  link_.SET_LINK(false);
  link_.OnEvent_Err = nullptr;
  link_.OnEmptyReq = nullptr;
  link_.OnFullReq = nullptr;
  link_.OnTicket = nullptr;
  link_.onLogLine = nullptr;
  ports_.S_RSV.ONREADINGPROCESS = nullptr;
  ports_.COM.OnSystemFault = nullptr;
  if (ports_.CLIENT) ports_.CLIENT->onStatus = nullptr;
  ports_.SER.onStatus = nullptr;
  view_ = nullptr;
}

bool MainController::setExchangeLogFile(const QString& path, QString* error, qint64 maxBytes) {
  link_.onLogLine = nullptr;
  if (!logFile_.open(path, maxBytes, RotatingLogFile::kDefaultKeep, error)) return false;
  link_.onLogLine = [this](const QString& line) { writeLogLine(line); };
  return true;
}

void MainController::writeLogLine(const QString& line) { logFile_.writeLine(line); }

// ====================================================================== view helpers

void MainController::setStatus(int panel, const QString& text) {
  if (view_) view_->setStatusText(panel, text);
}

void MainController::setLamp(LinkLamp lamp, int state) {
  if (view_) view_->setLamp(lamp, state);
}

void MainController::setLinkLook(const QString& caption, const QString& hint) {
  if (view_) view_->setActionLook(QStringLiteral("aLink"), caption, hint);
}

// ====================================================================== start-up

void MainController::bindLink() {
  link_.OnEvent_Err = [this](bool& cancel) { ONEVENT_ERR(cancel); };
  link_.OnTicket = [this](TLink_mb*) { ONWRTICKET(); };
  link_.OnEmptyReq = [this](TLink_mb*) { EMPTYREQ(); };
  link_.OnFullReq = [this](TLink_mb*) { FULLREQ(); };
  // The period only: the engine is switched on by a connection or at the end
  // of the start. A timer started here would poll the empty queue during a
  // dialog shown while the settings are read, and the start's own first
  // context read would then be the second "rdJKI" in the queue.
  const bool running = link_.TIMER_POLLING.isActive();
  link_.SETTIMERPOLLING(pollPeriod_);
  if (!running && !link_.work()) link_.TIMER_POLLING.stop();
}

void MainController::installAsyncHandlers() {
  ports_.COM.OnSystemFault = [this](TRS232Port* sender, char id, const QString& func, int code, bool warning) {
    COM_PORTSYSTEMFAULT(sender, id, func, code, warning);
  };
  ports_.S_RSV.ONREADINGPROCESS = [this](int length, const QByteArray& bytes) { READINGPROCESS(length, bytes); };
}

void MainController::connectLinkPart() {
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

void MainController::setLinkTcp(const QString& addr, const QString& port) {
  link_.TcpAddr = addr;
  link_.TcpPort = port;
}

QPair<QString, QString> MainController::linkTcp() const { return qMakePair(link_.TcpAddr, link_.TcpPort); }

void MainController::startLink() { link_.SET_LINK(true); }

bool MainController::linkTcpSocketExists() const {
  return link_.Mode_io == TLink_mb::ioTcp && ports_.CLIENT != nullptr;
}

// ====================================================================== connection control

bool MainController::connectionOpen() const {
  switch (link_.Mode_io) {
    case TLink_mb::ioTcp: return ports_.CLIENT != nullptr;
    case TLink_mb::ioEvents: return ports_.COM.isActive();
    default: return ports_.SER.isOpen();
  }
}

void MainController::setLinkPortName(const QString& port) {
  const QString name = bareName(port);
  if (!name.isEmpty()) link_.PortName = name;
}

bool MainController::unitReachable() const {
  // Open, or the unit answered last (LINKED is cleared whenever the
  // connection is switched off or lost).
  if (state_ == LinkState::Lost) return false;
  const ITransport* t = link_.activeTransport();
  return state_ == LinkState::Open || store_.LINKED || (t && t->isOpen());
}

QString MainController::targetText() const {
  if (link_.Mode_io == TLink_mb::ioTcp) return QStringLiteral("TCP %1:%2").arg(link_.TcpAddr, link_.TcpPort);
  return SerialTransport::devicePathFor(openPort_);
}

void MainController::aLinkExecute() {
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
void MainController::showNoLink(int serLamp) {
  store_.LINKED = false;
  setLamp(LinkLamp::Ser, serLamp);
  setLamp(LinkLamp::Link, serLamp == kRed ? kRed : kGray);
  setLamp(LinkLamp::Read, kGray);
  setLamp(LinkLamp::Write, kGray);
  if (view_) {
    view_->setDisplayTone(DisplayTone::Dark);
    view_->syncStartPanel();
    view_->refreshVis();
  }
}

// Writes still queued when the connection goes are not sent on a later
// connect: the user asked for them against the unit that was there then.
void MainController::dropQueuedWrites() {
  if (link_.NUM_REQ == 0) return;
  std::vector<TRequest_bus> keep;
  for (int i = 0; i < link_.NUM_REQ; ++i) {
    const TRequest_bus& r = link_.FREQ[(link_.N_REQ + i) % MAX_REQ];
    if (r.MODE != moWrite) keep.push_back(r);
  }
  if (int(keep.size()) == link_.NUM_REQ) return;
  link_.RESETLINK();
  link_.PHASE_OPERATE = TLink_mb::no_operate;  // the head starts afresh
  for (const TRequest_bus& r : keep) link_.WRITE_REQ(r);
}

void MainController::linkClosed(const QString& status, const QString& hint) {
  reconnectTimer_.stop();
  state_ = LinkState::Off;
  tcpFailed_ = false;
  verifyPending_ = paramCheckPending_ = false;
  setStatus(0, status);
  setLinkLook(QStringLiteral("Подключить"), hint);
  showNoLink(kGray);
  dropQueuedWrites();
  emit linkDown(QStringLiteral("связь отключена"));
}

// ---- the unit session

void MainController::connectionOpened() {
  if (autoSwitch_) {
    // The program reopened the link itself: the unit that answers now is
    // checked against the session before anything of it is taken.
    verifyPending_ = true;
    paramCheckPending_ = false;
    return;
  }
  newSession();
}

void MainController::newSession() {
  verifyPending_ = paramCheckPending_ = false;
  identity_ = session::Identity{};
  ++sessionNumber_;
  if (store_.UNIT_DATA) session::clearUnitData(store_);
  emit sessionStarted();
}

void MainController::otherUnitOnLine() {
  link_.WRITE_STR(QStringLiteral("!!!  Другой аппарат на линии: начат новый сеанс"));
  newSession();
}

void MainController::recordParamBlock(const QString& id, const QByteArray& block) {
  identity_.btx = store_.BTX;
  identity_.brx = store_.BRX;
  identity_.verPo = store_.VER_PO;
  identity_.blockId = id;
  identity_.block = block;
}

void MainController::linkTcpToggle() {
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

bool MainController::openTcp(bool reconnect) {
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
  link_.SET_LINK(true);
  setLamp(LinkLamp::Ser, 2);
  state_ = LinkState::Open;
  return true;
}

void MainController::serialOpened(const QString& summary, uint8_t mode) {
  setStatus(0, QStringLiteral("подключён порт ") + summary);
  setLinkLook(QStringLiteral("Отключить"), QStringLiteral("порт открыт"));
  link_.ModeByteAddress = 2;
  link_.ModeByteCount = 2;
  link_.SETMODE_IO_SER(mode);
  link_.SET_LINK(true);
  setLamp(LinkLamp::Ser, 2);
  state_ = LinkState::Open;
}

// The two serial modes share one toggle: close an open port, or open the
// chosen one and start the engine with the 2/2 header in that mode.
void MainController::serialToggle(const std::function<bool()>& isOpen, const std::function<bool()>& open,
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

void MainController::linkAsyncToggle() {
  serialToggle([this] { return ports_.COM.isActive(); },
               [this] {
                 ports_.SETUP_COM(view_->portText());
                 return ports_.COM.isActive();
               },
               [this] { return ports_.COM.INFOPORTSETTINGS(); }, TLink_mb::ioEvents);
}

void MainController::linkSyncToggle() {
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

void MainController::checkTransport() {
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

void MainController::connectionLost(int error, const QString& systemText) {
  link_.SET_LINK(false);
  const QString target = targetText();
  lostText_ = linkerr::connectionLost(target, error, systemText);
  if (link_.Mode_io == TLink_mb::ioTcp) ports_.freeClient();
  else ports_.CLOSE_COM();
  state_ = LinkState::Lost;
  reconnectAttempts_ = 0;
  link_.WRITE_STR(QStringLiteral("!!!  ") + lostText_ + QStringLiteral("  ") + link_.REGISTER_TIME());
  link_.WRITE_STR(QString());
  setStatus(0, lostText_ + QStringLiteral("; повторное подключение каждые %1 с").arg((reconnectMs_ + 999) / 1000));
  setLinkLook(QStringLiteral("Остановить"), QStringLiteral("Связь потеряна: остановить повторное подключение"));
  if (view_) view_->setActionChecked(QStringLiteral("aLink"), true);
  showNoLink(kRed);
  reconnectTimer_.start(reconnectMs_);
  verifyPending_ = paramCheckPending_ = false;
  emit linkDown(lostText_);
}

bool MainController::reopenSerial() {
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

void MainController::tryReconnect() {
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
  const QString text = QStringLiteral("Связь восстановлена (%1)").arg(targetText());
  link_.WRITE_STR(QStringLiteral("!!!  ") + text + QStringLiteral("  ") + link_.REGISTER_TIME());
  link_.WRITE_STR(QString());
  setStatus(1, text);
  if (view_) view_->setActionChecked(QStringLiteral("aLink"), true);
}

void MainController::aEthernetExecute() {
  if (!view_) return;
  // Only an open (or lost) connection is closed here; with nothing open the
  // switch must not open the transport it is leaving.
  if (connectionOpen() || state_ == LinkState::Lost) aLinkExecute();
  const bool eth = !view_->actionChecked(QStringLiteral("aEthernet"));
  view_->setActionChecked(QStringLiteral("aEthernet"), eth);
  view_->runConnect();
  view_->fillWindowsList(false);
  if (hooks.setPkdPageEnabled) hooks.setPkdPageEnabled(eth);
}

void MainController::aLinkModeAsyncExecute() {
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

void MainController::aSerLogExecute() {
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

void MainController::ONSTATUS_TCP(int reason, const QString& value) {
  const QString text = link_.Mode_io == TLink_mb::ioTcp ? mainctl::tcpStatusText(reason, value) : QString();
  if (view_ && view_->statusText(2) != text) view_->setStatusText(2, text);
}

void MainController::ONSTATUS_(int reason, const QString& value) {
  if (link_.Mode_io == TLink_mb::ioTcp) return;
  setStatus(2, mainctl::serialStatusText(reason, value));
}

void MainController::COM_PORTSYSTEMFAULT(TRS232Port*, char threadId, const QString& funcName, int sysErrCode,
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

void MainController::READINGPROCESS(int length, const QByteArray&) { setStatus(2, mainctl::readingProcessText(length)); }

// ====================================================================== handlers

void MainController::ONRDJKI(bool& again) {
  const int L = link_.BACK_LENGHT();
  const QString id = link_.READ_REQ().ID;
  if (L > kReplyBuffer) return;
  QByteArray B(L, '\0');
  if (L > 0) link_.BLOCKREADDATA(B.data(), L, 0);

  bool lampsOn = true;
  if (isRefusal(link_) && refusalNotDecoded(id)) {
    // The bytes are an exception code, not the records asked for.
    if (hooks.onRequestRefused) hooks.onRequestRefused(id);
  } else if (id == QLatin1String("rdTest")) {
    if (L >= 1) {
      store_.TEST_ANSWER = uint8_t(B[0]);
      if (hooks.onTestAnswer) hooks.onTestAnswer(store_.TEST_ANSWER);
    }
  } else if (id == QLatin1String("rdCalibr")) {
    if (L >= 1) {
      store_.CALIBR_ANSWER = uint8_t(B[0]);
      if (hooks.onCalibrAnswer) hooks.onCalibrAnswer(store_.CALIBR_ANSWER);
    }
  } else if (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx") ||
             id == QLatin1String("rdParamLn") || id == QLatin1String("rdParamTcp")) {
    if (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx")) {
      if (paramCheckPending_) {
        paramCheckPending_ = false;
        if (!identity_.block.isEmpty() && (id != identity_.blockId || B != identity_.block)) {
          // Same kind and firmware, other parameters: another unit. Nothing
          // of it is taken into the old session; the new one reads it whole.
          otherUnitOnLine();
          return;
        }
      }
      recordParamBlock(id, B);
    }
    if (hooks.onParamRead) hooks.onParamRead(id, B);
  } else if (id == QLatin1String("rdEvent")) {
    if (L > 0) store_.CNT_ERR_EV = 0;  // an empty page counts as a failed one (journal hook)
    if (hooks.onEventPage) hooks.onEventPage(B, again);
  } else if (id == QLatin1String("rdLenStruct")) {
    if (L == SIZE_LEN_STRUCTS) {
      if (store_.VER_PO >= 63) REFRESH_STRUCT(B);
      if (!store_.FLAG_CANCELED_SAVE_ALL && hooks.startSaveOffer) hooks.startSaveOffer();
    }
  } else if (id == QLatin1String("rdJKI")) {
    routeContext(B);
  } else if (id == QLatin1String("rdPix")) {
    if (hooks.onPixPage) lampsOn = hooks.onPixPage(B, again);
  }

  if (!lampsOn) return;
  setLamp(LinkLamp::Link, kGreen);
  setLamp(LinkLamp::Read, kGreen);
  store_.LINKED = true;
}

void MainController::routeContext(const QByteArray& reply) {
  ++contexts_;
  const bool btx = store_.BTX, brx = store_.BRX;
  const int ver = store_.VER_PO;
  const monitor::ChannelFacts channel = hooks.channelFacts ? hooks.channelFacts() : monitor::ChannelFacts{};
  const monitor::WindowFacts window = view_ ? view_->windowFacts() : monitor::WindowFacts{};
  const monitor::ContextView v = REFRESH_JKI(store_, reply, channel, window);
  if (v.contextShown) {
    const bool otherUnit = ver != 0 && store_.VER_PO != 0 && (btx != store_.BTX || brx != store_.BRX || ver != store_.VER_PO);
    const bool checking = verifyPending_;
    verifyPending_ = false;
    if (otherUnit && store_.UNIT_DATA) {
      // Another kind or firmware answers: a new unit, a new session, and
      // this context is its first.
      otherUnitOnLine();
      routeContext(reply);
      return;
    }
    store_.UNIT_DATA = true;
    if (checking && !identity_.block.isEmpty()) {
      // Same kind and firmware: the parameter block tells whether it is the same unit.
      paramCheckPending_ = true;
      queueParamRead();
    }
  }
  if (view_) {
    if (v.panelBrightGreen) view_->setDisplayTone(DisplayTone::Bright);
    view_->applyContext(v);
  }
  if (!v.contextShown) return;

  if (v.versionChanged) {
    // A new unit (or new firmware): its structure lengths and parameters,
    // then the transport its firmware speaks.
    aLenStruct();
    queueParamRead();
    if (view_ && !keepTransport_) {
      view_->setActionChecked(QStringLiteral("aEthernet"), !v.ethernetWanted);
      autoSwitch_ = true;
      aEthernetExecute();
      autoSwitch_ = false;
    } else if (view_) {
      // The transport stays: the windows follow the mode it is in.
      view_->fillWindowsList(false);
      if (hooks.setPkdPageEnabled) hooks.setPkdPageEnabled(link_.Mode_io == TLink_mb::ioTcp);
    }
  }
  if (view_) {
    if (v.refillFileTree) view_->fillWindowsList(false);
    if (v.refreshVis) view_->refreshVis();
  }
  if (hooks.setParamKindPages) hooks.setParamKindPages(v.txPagesEnabled, v.rxPagesEnabled);
}

void MainController::showStoredContext() {
  store_.UNIT_DATA = true;
  const monitor::ChannelFacts channel = hooks.channelFacts ? hooks.channelFacts() : monitor::ChannelFacts{};
  const monitor::WindowFacts window = view_ ? view_->windowFacts() : monitor::WindowFacts{};
  const monitor::ContextView v = REFRESH_CONTEXT(store_, channel, window);
  if (view_) {
    view_->applyContext(v);
    if (v.refillFileTree) view_->fillWindowsList(false);
    if (v.refreshVis) view_->refreshVis();
  }
  if (hooks.setParamKindPages) hooks.setParamKindPages(v.txPagesEnabled, v.rxPagesEnabled);
}

void MainController::REFRESH_STRUCT(const QByteArray& reply) {
  if (reply.size() < SIZE_LEN_STRUCTS) return;
  std::memcpy(store_.LEN_STRS, reply.constData(), SIZE_LEN_STRUCTS);
  TLENGTHSTRUCTS l;
  std::memcpy(&l, reply.constData(), sizeof l);
  if (store_.BTX) {
    store_.FLAG_CHECK_STRUCT = (l.TXLENGTHCONFIG == 28 || l.TXLENGTHCONFIG == 29) && l.TXLENGTHCOMMAND == 114 &&
                               l.TXLENGTHLOCNET == 14;
    setStatus(1, mainctl::structCheckText(true, store_.FLAG_CHECK_STRUCT));
  } else if (store_.BRX) {
    store_.FLAG_CHECK_STRUCT = (l.RXLENGTHCONFIG == 24 || l.RXLENGTHCONFIG == 25) && l.RXLENGTHCOMMAND == 176 &&
                               l.RXLENGTHLOCNET == 14;
    setStatus(1, mainctl::structCheckText(false, store_.FLAG_CHECK_STRUCT));
  } else {
    setStatus(1, QStringLiteral("Неопределено : чтение структур Rx или Тх"));
  }
}

void MainController::ONWRPARAM(bool& send) {
  const TRequest_bus r = link_.READ_REQ();
  const QString& id = r.ID;
  const int n = r.COUNT_BYTE;
  QByteArray payload;
  std::function<void()> then;  // what follows a write that goes out

  if (id == QLatin1String("wrClock")) {
    // Built when sent, so it carries the time of sending.
    payload = catalog::payloadWrClock(now_());
  } else if (id == QLatin1String("wrVivod")) {
    payload = catalog::payloadWrVivod(store_.DEF_PAROLE);
  } else if (id == QLatin1String("wrTest")) {
    if (hooks.testCommand) payload = hooks.testCommand();
    then = [this] {
      prepare(Req_def, "rdTest", 1, [this](bool& a) { ONRDJKI(a); });
      Req_def.WRITE_REQUEST();
    };
  } else if (id == QLatin1String("wrCalibr")) {
    if (hooks.calibrCommand) payload = hooks.calibrCommand();
    then = [this] {
      prepare(Req_def, "rdCalibr", 1, [this](bool& a) { ONRDJKI(a); });
      Req_def.WRITE_REQUEST();
    };
  } else if (id == QLatin1String("wrEventTail")) {
    if (hooks.eventTailPayload) payload = hooks.eventTailPayload(r.BEG_ADRESS);
  } else if (id.startsWith(QLatin1String("wrParam"))) {
    if (hooks.paramPayload) payload = hooks.paramPayload(id, n);
  }

  // A write whose data nobody supplied in full is not sent: zeros written
  // into a unit's parameters or commands are never what the user asked for.
  if (payload.size() < n || n > kWriteBuffer) {
    send = false;
    payload.fill('\0');
    return;
  }
  for (int i = 0; i < n; ++i) link_.WRITEDATA(uint16_t(i), uint8_t(payload[i]));
  payload.fill('\0');  // the service code does not outlive the frame
  setLamp(LinkLamp::Write, kBlue);
  if (then) then();
}

void MainController::ONWRTICKET() {
  setLamp(LinkLamp::Write, kGray);
  const QString id = link_.READ_REQ().ID;
  // A refusal acknowledges nothing: the unit did not take the data.
  const bool refused = isRefusal(link_);
  if (id == QLatin1String("wrVivod")) {
    const QString text =
        refused ? QStringLiteral("Аппарат отклонил запрос: вывод из работы не выполнен") : QStringLiteral("Выведен");
    if (refused) setStatus(1, text);
    if (view_) {
      view_->setWindowStatus(QStringLiteral("Ttest_form"), 1, text);
      view_->setWindowStatus(QStringLiteral("Tcalibr_form"), 1, text);
    }
  } else if (id == QLatin1String("wrParamTx") || id == QLatin1String("wrParamRx") ||
             id == QLatin1String("wrParamLn") || id == QLatin1String("wrParamTcp")) {
    if (!refused) {
      if (hooks.onParamWritten) hooks.onParamWritten(id);
    } else if (hooks.onParamWriteRefused) {
      hooks.onParamWriteRefused(id);
    }
  } else if (id == QLatin1String("wrEventTail")) {
    if (isRefusal(link_)) {
      if (hooks.onRequestRefused) hooks.onRequestRefused(id);
    } else if (hooks.onEventTailWritten) {
      hooks.onEventTailWritten();
    }
  }
}

void MainController::ONEVENT_ERR(bool&) {
  const QString failed = link_.READ_REQ().ID;
  store_.LINKED = false;
  setLamp(LinkLamp::Link, kRed);
  if (view_) {
    view_->setDisplayTone(DisplayTone::Dark);
    view_->syncStartPanel();
    view_->refreshVis();
  }
  const QString& id = failed;
  bool retried = false;
  if (id == QLatin1String("rdEvent")) {
    ++store_.CNT_ERR_EV;
    if (store_.CNT_ERR_EV < kEventRetries) {
      Req_rdEEPROM.WRITE_REQUEST();  // the same page again
      retried = true;
    } else if (hooks.onEventReadFailed) {
      hooks.onEventReadFailed();
    }
  }
  if (!retried && hooks.onRequestFailed) hooks.onRequestFailed(id);
  if (id.startsWith(QLatin1String("rdParam")) && hooks.onParamReadFailed) hooks.onParamReadFailed(id);
  if (hooks.onNoAnswer) hooks.onNoAnswer(id);
}

void MainController::EMPTYREQ() {
  if (store_.FLAG_NEED_SAVE_ALL && store_.LINKED) {
    store_.FLAG_NEED_SAVE_ALL = false;
    if (hooks.readAll) hooks.readAll();
  }
  aRead();
  if (hooks.readEventV7Page) hooks.readEventV7Page(link_.Mode_io == TLink_mb::ioTcp);
}

// ====================================================================== commands

void MainController::aRead() {
  SET_FLASH_SEC(store_, QDateTime::currentDateTime());
  prepare(Req_def, "rdJKI", 108, [this](bool& a) { ONRDJKI(a); });
  Req_def.WRITE_REQUEST();
}

void MainController::aLenStruct() {
  prepare(Req_def, "rdLenStruct", SIZE_LEN_STRUCTS, [this](bool& a) { ONRDJKI(a); });
  Req_def.WRITE_REQUEST();
}

void MainController::queueParamRead() {
  const char* id = store_.BTX ? "rdParamTx" : store_.BRX ? "rdParamRx" : nullptr;
  if (!id) {
    setStatus(1, QStringLiteral("Неопределено : чтение параметров Rx или Тх"));
    return;
  }
  const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id));
  const std::optional<int> n = e ? catalog::requestCount(*e, store_) : std::nullopt;
  if (!n) return;
  prepare(Req_def, id, *n, [this](bool& a) { ONRDJKI(a); });
  Req_def.WRITE_REQUEST();
}

void MainController::aReadParam() {
  if (!store_.LINKED) return;
  queueParamRead();
}

void MainController::aReadParamLn() {
  const catalog::CatalogEntry* e = catalog::findRequest(QStringLiteral("rdParamLn"));
  const std::optional<int> n = e ? catalog::requestCount(*e, store_) : std::nullopt;
  if (!n) return;
  prepare(Req_def, "rdParamLn", *n, [this](bool& a) { ONRDJKI(a); });
  Req_def.WRITE_REQUEST();
}

void MainController::aWriteClock() {
  if (!unitReachable()) {
    setStatus(1, QStringLiteral("Нет подключения к устройству: часы не синхронизированы"));
    return;
  }
  prepare(Req_def, "wrClock", 8, [this](bool& s) { ONWRPARAM(s); });
  Req_def.WRITE_REQUEST();
}

void MainController::aVivod() {
  if (!unitReachable()) {
    setStatus(1, QStringLiteral("Нет подключения к устройству: команда \"Вывести\" не отправлена"));
    return;
  }
  if (!store_.SERVICE_CODE_PROBLEM.isEmpty()) {
    prompt_.message(store_.SERVICE_CODE_PROBLEM);
    return;
  }
  const PasswordAnswer a = prompt_.password(accessctl::passwordDialogName(store_.passportUser()));
  store_.setPassportUser(a.userName);
  const accessctl::VivodDecision d = accessctl::decideVivod(a, store_.DEF_PAROLE);
  if (!d.send) {
    if (!d.message.isEmpty()) prompt_.message(d.message);
    return;
  }
  prepare(Req_def, "wrVivod", 2, [this](bool& s) { ONWRPARAM(s); });
  Req_def.WRITE_REQUEST();
}

void MainController::aExtend() {
  if (!view_) return;
  const bool developer = view_->actionChecked(QStringLiteral("aExtend"));
  PasswordAnswer a;
  if (accessctl::extendNeedsPassword(developer)) {
    if (!store_.SERVICE_CODE_PROBLEM.isEmpty()) {
      prompt_.message(store_.SERVICE_CODE_PROBLEM);
      return;
    }
    a = prompt_.password(accessctl::passwordDialogName(store_.passportUser()));
    store_.setPassportUser(a.userName);
  }
  const accessctl::ExtendDecision d = accessctl::decideExtend(developer, a, store_.DEF_PAROLE);
  if (!d.switchView) {
    if (!d.message.isEmpty()) prompt_.message(d.message);
    return;
  }
  view_->setActionChecked(QStringLiteral("aExtend"), d.developerView);
  view_->refreshVis();
  if (store_.LINKED) {
    aReadParam();
    aReadParamLn();
  } else if (hooks.refillParamEditor) {
    hooks.refillParamEditor();
  }
}
