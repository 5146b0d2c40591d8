// The monitor: the unit's context shown as it arrives (clock, display,
// lamps, version and kind) and the structure check.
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
