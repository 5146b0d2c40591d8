// Reply routing: every reply of the request catalogue is handed to the
// subsystem that asked for it; acknowledgements, refusals and requests the
// link gave up on are reported to it the same way.
#include "app/reply_router.h"

#include <functional>

#include "app/main_controller_parts.h"
#include "app/request_catalog.h"
#include "common/struct_lengths.h"

using namespace mainctl_detail;

ReplyRouter::ReplyRouter(TStore& store, const MainControllerHooks& hooks, ConnectionSession& session,
                         UnitMonitor& monitor, UnitRequests& requests, QObject* parent)
    : QObject(parent), store_(store), hooks_(hooks), session_(session), monitor_(monitor), requests_(requests) {
  requests_.onReply = [this](bool& again) { ONRDJKI(again); };
  requests_.onWriteData = [this](bool& send) { ONWRPARAM(send); };
  requests_.queueWrite = [this](TReq_mb& d) { return queueWrite(d); };
}

void ReplyRouter::setStatus(int panel, const QString& text) {
  if (view_) view_->setStatusText(panel, text);
}

void ReplyRouter::setLamp(LinkLamp lamp, int state) {
  if (view_) view_->setLamp(lamp, state);
}

void ReplyRouter::ONRDJKI(bool& again) {
  const int L = session_.link().BACK_LENGHT();
  const QString id = session_.link().READ_REQ().ID;
  if (L > kReplyBuffer) return;
  QByteArray B(L, '\0');
  if (L > 0) session_.link().BLOCKREADDATA(B.data(), L, 0);

  bool lampsOn = true;
  if (isRefusal(session_.link()) && refusalNotDecoded(id)) {
    // The bytes are an exception code, not the records asked for.
    if (hooks_.onRequestRefused) hooks_.onRequestRefused(id);
  } else if (id == QLatin1String("rdTest")) {
    if (L >= 1) {
      store_.TEST_ANSWER = uint8_t(B[0]);
      if (hooks_.onTestAnswer) hooks_.onTestAnswer(store_.TEST_ANSWER);
    }
  } else if (id == QLatin1String("rdCalibr")) {
    if (L >= 1) {
      store_.CALIBR_ANSWER = uint8_t(B[0]);
      if (hooks_.onCalibrAnswer) hooks_.onCalibrAnswer(store_.CALIBR_ANSWER);
    }
  } else if (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx") ||
             id == QLatin1String("rdParamLn") || id == QLatin1String("rdParamTcp")) {
    bool resumed = false;
    if (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx")) {
      const ConnectionSession::BlockVerdict verdict = session_.takeParamBlock(id, B);
      if (verdict == ConnectionSession::BlockVerdict::OtherUnit) {
        session_.otherUnitOnLine();
        return;
      }
      resumed = verdict == ConnectionSession::BlockVerdict::SameUnit;
    }
    if (hooks_.onParamRead) hooks_.onParamRead(id, B);
    // Told after the block is taken, so a read waiting for the session runs
    // its stage again rather than taking this check's block for its own.
    if (resumed) session_.resume();
  } else if (id == QLatin1String("rdEvent")) {
    if (L > 0) store_.CNT_ERR_EV = 0;  // an empty page counts as a failed one (journal hook)
    if (hooks_.onEventPage) hooks_.onEventPage(B, again);
  } else if (id == QLatin1String("rdLenStruct")) {
    if (L == SIZE_LEN_STRUCTS) {
      if (store_.VER_PO >= 63) monitor_.REFRESH_STRUCT(B);
      if (!store_.FLAG_CANCELED_SAVE_ALL && hooks_.startSaveOffer) hooks_.startSaveOffer();
    }
  } else if (id == QLatin1String("rdJKI")) {
    monitor_.routeContext(B);
  } else if (id == QLatin1String("rdPix")) {
    if (hooks_.onPixPage) lampsOn = hooks_.onPixPage(B, again);
  }

  if (!lampsOn) return;
  setLamp(LinkLamp::Link, kGreen);
  setLamp(LinkLamp::Read, kGreen);
  store_.LINKED = true;
}

QByteArray ReplyRouter::writePayload(const QString& id, int n, uint16_t begin) const {
  if (id == QLatin1String("wrClock")) return catalog::payloadWrClock(monitor_.now());
  if (id == QLatin1String("wrVivod")) return catalog::payloadWrVivod(store_.DEF_PAROLE);
  if (id == QLatin1String("wrTest")) return hooks_.testCommand ? hooks_.testCommand() : QByteArray();
  if (id == QLatin1String("wrCalibr")) return hooks_.calibrCommand ? hooks_.calibrCommand() : QByteArray();
  if (id == QLatin1String("wrEventTail")) return hooks_.eventTailPayload ? hooks_.eventTailPayload(begin) : QByteArray();
  if (id.startsWith(QLatin1String("wrParam"))) return hooks_.paramPayload ? hooks_.paramPayload(id, n) : QByteArray();
  return QByteArray();
}

bool ReplyRouter::queueWrite(TReq_mb& d) {
  TRequest_bus r = d.toRequest();
  if (r.ID != QLatin1String("wrClock")) {
    r.payload = writePayload(r.ID, r.COUNT_BYTE, r.BEG_ADRESS);
    // A write whose data nobody supplied in full is not queued: zeros written
    // into a unit's parameters or commands are never what the user asked for.
    if (r.payload.size() < r.COUNT_BYTE || r.COUNT_BYTE > kWriteBuffer) {
      r.payload.fill('\0');
      TLink_mb& link = session_.link();
      link.WRITE_STR(QStringLiteral("!!!  Запись без данных не поставлена в очередь: Идент. № ") + r.ID);
      link.WRITE_STR(QString());
      return false;
    }
    r.payload.truncate(r.COUNT_BYTE);
    r.payloadFixed = true;
  }
  session_.link().WRITE_REQ(r);
  r.payload.fill('\0');
  return true;
}

void ReplyRouter::ONWRPARAM(bool& send) {
  const TRequest_bus r = session_.link().READ_REQ();
  const QString& id = r.ID;
  const int n = r.COUNT_BYTE;
  if (!r.payloadFixed) {
    // Data taken as the write goes out (the clock: the time of sending).
    QByteArray payload = writePayload(id, n, r.BEG_ADRESS);
    // A write whose data nobody supplied in full is not sent.
    if (payload.size() < n || n > kWriteBuffer) {
      send = false;
      payload.fill('\0');
      return;
    }
    for (int i = 0; i < n; ++i) session_.link().WRITEDATA(uint16_t(i), uint8_t(payload[i]));
    payload.fill('\0');  // the service code does not outlive the frame
  }
  setLamp(LinkLamp::Write, kBlue);
  // The answer of a key press is read once the press has gone out.
  if (id == QLatin1String("wrTest")) requests_.queue("rdTest", 1);
  if (id == QLatin1String("wrCalibr")) requests_.queue("rdCalibr", 1);
}

void ReplyRouter::ONWRTICKET() {
  setLamp(LinkLamp::Write, kGray);
  const QString id = session_.link().READ_REQ().ID;
  // A refusal acknowledges nothing: the unit did not take the data.
  const bool refused = isRefusal(session_.link());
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
      if (hooks_.onParamWritten) hooks_.onParamWritten(id);
    } else if (hooks_.onParamWriteRefused) {
      hooks_.onParamWriteRefused(id);
    }
  } else if (id == QLatin1String("wrEventTail")) {
    if (isRefusal(session_.link())) {
      if (hooks_.onRequestRefused) hooks_.onRequestRefused(id);
    } else if (hooks_.onEventTailWritten) {
      hooks_.onEventTailWritten();
    }
  }
}

void ReplyRouter::requestEnded(const TRequest_bus& req, const QString& reason) {
  if (req.MODE == moWrite) setLamp(LinkLamp::Write, kGray);
  if (hooks_.onRequestEnded) hooks_.onRequestEnded(req.ID, reason);
}

void ReplyRouter::ONEVENT_ERR(bool&) {
  const QString failed = session_.link().READ_REQ().ID;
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
      // The same page again: the failed request itself, not what its shared
      // descriptor has been prepared for since.
      TRequest_bus again = session_.link().READ_REQ();
      again.COUNT_REPEAT = again.REPEATS_GIVEN;
      session_.link().WRITE_REQ(again);
      handled = true;
    } else if (hooks_.onEventReadFailed) {
      // The journal tells the read that waits for it (once).
      hooks_.onEventReadFailed();
      handled = true;
    }
  }
  // The block that tells whether the same unit is back went unanswered: it
  // is asked again, or the session check would never end.
  if (session_.paramCheckPending() && (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx"))) {
    monitor_.queueParamRead();
    handled = true;
  }
  if (!handled && hooks_.onRequestFailed) hooks_.onRequestFailed(id);
  if (id.startsWith(QLatin1String("rdParam")) && hooks_.onParamReadFailed) hooks_.onParamReadFailed(id);
  if (hooks_.onNoAnswer) hooks_.onNoAnswer(id);
}
