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
#include "app/main_controller_parts.h"

using namespace mainctl_detail;

// ====================================================================== texts

namespace mainctl {

QString bytesReadText(const QString& value) {
  if (value.isEmpty()) return QString();
  // %3.3s: at most three characters, right-aligned in three.
  return QStringLiteral("Чтение ") + value.left(3).rightJustified(3, QLatin1Char(' ')) + QStringLiteral(" байт");
}

QString tcpStatusText(int reason, const QString& value) {
  switch (reason) {
    case 0: return QStringLiteral("Поиск адреса и порта");
    case 1: return QStringLiteral("Адрес и порт найдены");
    case 2: return QStringLiteral("Сокет создан");
    case 3: return QStringLiteral("Сокет закрыт");
    case 4: return QStringLiteral("Сокет привязан к адресу и порту");
    case 5: return QStringLiteral("Соединение установлено");
    case 6: return QStringLiteral("Есть данные для чтения");
    case 7: return QStringLiteral("Можно передавать");
    case 8: return QStringLiteral("Сокет ожидает подключений");
    case 9: return QStringLiteral("Принято подключение");
    case 10: return bytesReadText(value);
    case 12: return QStringLiteral("Ожидание, мс : ") + value;
    case 13: return QStringLiteral("Ошибка связи");
    default: return QString();  // 11 (bytes written) and unknown reasons
  }
}

QString serialStatusText(int reason, const QString& value) {
  switch (reason) {
    case 0: return QStringLiteral("Порт закрыт");
    case 1: return QStringLiteral("Подключение");
    case 2: return QStringLiteral("Есть данные для чтения");
    case 3: return QStringLiteral("Можно передавать");
    case 4: return bytesReadText(value);
    case 6: return QStringLiteral("Ожидание");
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

QString libraryErrorText(const QString& text, int code) {
  return linkerr::withReason(QStringLiteral("Ошибка порта или сокета"), code, text);
}

QString structCheckText(bool transmitter, bool ok) {
  return QStringLiteral("Контроль структур ") + (transmitter ? QStringLiteral("Tx") : QStringLiteral("Rx")) +
         (ok ? QStringLiteral(" = OK") : QStringLiteral(" = Ошибка"));
}

}  // namespace mainctl

// ====================================================================== life

MainController::MainController(TStore& store, Prompt& prompt, const QString& serialIniPath, QObject* parent)
    : QObject(parent), ports_(link_, serialIniPath), store_(store), prompt_(prompt) {
  contextClock_.start();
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
  // Rounds queued while the queue runs dry are the idle polling, except while
  // a read-all or a journal read takes its blocks through them.
  link_.isIdlePolling = [this] {
    return !store_.FLAG_SAVE_ALL && !store_.FLAG_SAVE_EVENT_V7 && !(hooks.journalsReading && hooks.journalsReading());
  };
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
