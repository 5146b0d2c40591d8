// The monitor: the unit's context shown as it arrives (clock, display,
// lamps, version and kind), the structure check, and the commands of the
// unit's clock, its taking out of service and the developer view.
#include "app/unit_monitor.h"

#include <algorithm>
#include <cstring>

#include "app/access.h"
#include "app/controller_texts.h"
#include "app/request_catalog.h"
#include "common/struct_lengths.h"

UnitMonitor::UnitMonitor(TStore& store, Prompt& prompt, const MainControllerHooks& hooks, ConnectionSession& session,
                         UnitRequests& requests, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), hooks_(hooks), session_(session), requests_(requests) {
  contextClock_.start();
  now_ = [] { return QDateTime::currentDateTime(); };
}

void UnitMonitor::setStatus(int panel, const QString& text) {
  if (view_) view_->setStatusText(panel, text);
}

// ====================================================================== polling

void UnitMonitor::EMPTYREQ() {
  if (store_.FLAG_NEED_SAVE_ALL && store_.LINKED) {
    store_.FLAG_NEED_SAVE_ALL = false;
    if (hooks_.readAll) hooks_.readAll();
  }
  // The context is asked for once per three polling periods, as with the
  // tick exchange, also while journal blocks go faster between. Measured on
  // a clock: a stream of fast replies restarts the polling timer, so its
  // ticks may not come at all while the stream lasts.
  const qint64 now = contextClock_.elapsed();
  if (session_.link().tickExchange() || now >= nextContextMs_) {
    nextContextMs_ = now + 3 * qint64(std::max(session_.link().TIMER_POLLING.interval(), 1));
    aRead();
  }
  if (hooks_.readEventV7Page) hooks_.readEventV7Page(session_.link().Mode_io == TLink_mb::ioTcp);
}

// ====================================================================== commands

void UnitMonitor::aRead() {
  SET_FLASH_SEC(store_, QDateTime::currentDateTime());
  requests_.queue("rdJKI", 108);
}

void UnitMonitor::aLenStruct() {
  requests_.queue("rdLenStruct", SIZE_LEN_STRUCTS);
}

void UnitMonitor::queueParamRead() {
  const char* id = store_.BTX ? "rdParamTx" : store_.BRX ? "rdParamRx" : nullptr;
  if (!id) {
    setStatus(1, QStringLiteral("Неопределено : чтение параметров Rx или Тх"));
    return;
  }
  const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id));
  const std::optional<int> n = e ? catalog::requestCount(*e, store_) : std::nullopt;
  if (!n) return;
  requests_.queue(id, *n);
}

void UnitMonitor::aReadParam() {
  if (!store_.LINKED) return;
  queueParamRead();
}

void UnitMonitor::aReadParamLn() {
  const catalog::CatalogEntry* e = catalog::findRequest(QStringLiteral("rdParamLn"));
  const std::optional<int> n = e ? catalog::requestCount(*e, store_) : std::nullopt;
  if (!n) return;
  requests_.queue("rdParamLn", *n);
}

void UnitMonitor::aWriteClock() {
  if (!session_.unitReachable()) {
    setStatus(1, QStringLiteral("Нет подключения к устройству: часы не синхронизированы"));
    return;
  }
  requests_.queue("wrClock", 8);
}

void UnitMonitor::aVivod() {
  if (!session_.unitReachable()) {
    setStatus(1, QStringLiteral("Нет подключения к устройству: команда \"Вывести\" не отправлена"));
    return;
  }
  if (!store_.SERVICE_CODE_PROBLEM.isEmpty()) {
    prompt_.message(store_.SERVICE_CODE_PROBLEM);
    return;
  }
  const int session = session_.link().session();
  const PasswordAnswer a = prompt_.password(accessctl::passwordDialogName(store_.passportUser()));
  store_.setPassportUser(a.userName);
  if (session_.link().session() != session) {
    // The unit went while the box was open: never sent to whatever answers now.
    setStatus(1, QStringLiteral("Связь с аппаратом прервана: команда \"Вывести\" не отправлена"));
    return;
  }
  const accessctl::VivodDecision d = accessctl::decideVivod(a, store_.DEF_PAROLE);
  if (!d.send) {
    if (!d.message.isEmpty()) prompt_.message(d.message);
    return;
  }
  requests_.queue("wrVivod", 2);
}

void UnitMonitor::aExtend() {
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
  } else if (hooks_.refillParamEditor) {
    hooks_.refillParamEditor();
  }
}

// ====================================================================== context

void UnitMonitor::routeContext(const QByteArray& reply) {
  ++contexts_;
  const bool btx = store_.BTX, brx = store_.BRX;
  const int ver = store_.VER_PO;
  const monitor::ChannelFacts channel = hooks_.channelFacts ? hooks_.channelFacts() : monitor::ChannelFacts{};
  const monitor::WindowFacts window = view_ ? view_->windowFacts() : monitor::WindowFacts{};
  const monitor::ContextView v = REFRESH_JKI(store_, reply, channel, window);
  if (v.contextShown) {
    const bool otherUnit = ver != 0 && store_.VER_PO != 0 && (btx != store_.BTX || brx != store_.BRX || ver != store_.VER_PO);
    const bool checking = session_.takeContextCheck();
    if (otherUnit && store_.UNIT_DATA) {
      // Another kind or firmware answers: a new unit, a new session, and
      // this context is its first.
      session_.otherUnitOnLine();
      routeContext(reply);
      return;
    }
    store_.UNIT_DATA = true;
    if (checking && session_.hasSessionBlock()) {
      // Same kind and firmware: the parameter block tells whether it is the same unit.
      session_.expectParamCheck();
      queueParamRead();
    } else if (checking) {
      // No block read yet to compare: kind and firmware decide.
      session_.resumeLater();
    }
  }
  if (view_) {
    if (v.panelBrightGreen) view_->setDisplayTone(DisplayTone::Bright);
    view_->applyContext(v);
  }
  if (!v.contextShown) return;

  if (v.versionChanged) {
    // A new unit (or new firmware): the transport its firmware speaks, then
    // its structure lengths and parameters, asked on the connection that
    // reads them (a switch of transport ends what the last one was asked).
    session_.followFirmwareTransport(v.ethernetWanted);
    aLenStruct();
    queueParamRead();
  }
  if (view_) {
    if (v.refillFileTree) view_->fillWindowsList(false);
    if (v.refreshVis) view_->refreshVis();
  }
  if (hooks_.setParamKindPages) hooks_.setParamKindPages(v.txPagesEnabled, v.rxPagesEnabled);
}

void UnitMonitor::showStoredContext() {
  store_.UNIT_DATA = true;
  const monitor::ChannelFacts channel = hooks_.channelFacts ? hooks_.channelFacts() : monitor::ChannelFacts{};
  const monitor::WindowFacts window = view_ ? view_->windowFacts() : monitor::WindowFacts{};
  const monitor::ContextView v = REFRESH_CONTEXT(store_, channel, window);
  if (view_) {
    view_->applyContext(v);
    if (v.refillFileTree) view_->fillWindowsList(false);
    if (v.refreshVis) view_->refreshVis();
  }
  if (hooks_.setParamKindPages) hooks_.setParamKindPages(v.txPagesEnabled, v.rxPagesEnabled);
}

void UnitMonitor::REFRESH_STRUCT(const QByteArray& reply) {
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
