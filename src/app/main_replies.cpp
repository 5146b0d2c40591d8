// Reply routing: every reply of the request catalogue is handed to the
// subsystem that asked for it; acknowledgements, refusals and requests the
// link gave up on are reported to it the same way.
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
    bool resumed = false;
    if (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx")) {
      if (paramCheckPending_) {
        paramCheckPending_ = false;
        if (!identity_.block.isEmpty() && (id != identity_.blockId || B != identity_.block)) {
          // Same kind and firmware, other parameters: another unit. Nothing
          // of it is taken into the old session; the new one reads it whole.
          otherUnitOnLine();
          return;
        }
        resumed = true;
      }
      recordParamBlock(id, B);
    }
    if (hooks.onParamRead) hooks.onParamRead(id, B);
    // Told after the block is taken, so a read waiting for the session runs
    // its stage again rather than taking this check's block for its own.
    if (resumed) emit sessionResumed();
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
  bool handled = false;
  if (id == QLatin1String("rdEvent")) {
    ++store_.CNT_ERR_EV;
    if (store_.CNT_ERR_EV < kEventRetries) {
      Req_rdEEPROM.WRITE_REQUEST();  // the same page again
      handled = true;
    } else if (hooks.onEventReadFailed) {
      // The journal tells the read that waits for it (once).
      hooks.onEventReadFailed();
      handled = true;
    }
  }
  // The block that tells whether the same unit is back went unanswered: it
  // is asked again, or the session check would never end.
  if (paramCheckPending_ && (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx"))) {
    queueParamRead();
    handled = true;
  }
  if (!handled && hooks.onRequestFailed) hooks.onRequestFailed(id);
  if (id.startsWith(QLatin1String("rdParam")) && hooks.onParamReadFailed) hooks.onParamReadFailed(id);
  if (hooks.onNoAnswer) hooks.onNoAnswer(id);
}

void MainController::EMPTYREQ() {
  if (store_.FLAG_NEED_SAVE_ALL && store_.LINKED) {
    store_.FLAG_NEED_SAVE_ALL = false;
    if (hooks.readAll) hooks.readAll();
  }
  // The context is asked for once per three polling periods, as with the
  // tick exchange, also while journal blocks go faster between. Measured on
  // a clock: a stream of fast replies restarts the polling timer, so its
  // ticks may not come at all while the stream lasts.
  const qint64 now = contextClock_.elapsed();
  if (link_.tickExchange() || now >= nextContextMs_) {
    nextContextMs_ = now + 3 * qint64(std::max(link_.TIMER_POLLING.interval(), 1));
    aRead();
  }
  if (hooks.readEventV7Page) hooks.readEventV7Page(link_.Mode_io == TLink_mb::ioTcp);
}
