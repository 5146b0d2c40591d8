// The link's queue of requests and the sessions they belong to: a request
// is stamped with the session that queued it, and a session that ends ends
// every request of its own.
#include <QTimer>
#include <vector>

#include "link/link_detail.h"
#include "link/link_mb.h"

using linkdetail::fire;

// ------------------------------------------------------------------ queue

void TLink_mb::WRITE_REQ(const TRequest_bus& req) {
  if (!accepting_) {
    if (logging()) {
      WRITE_STR(QStringLiteral("!!!  Запрос не принят (") + refusal_ + QStringLiteral("): Идент. № ") + req.ID);
      WRITE_STR(QString());
    }
    endLater(req, refusal_);
    return;
  }
  if (NUM_REQ >= MAX_REQ) {
    fire(OnFullReq, this);
    WRITE_STR(QStringLiteral("!!!  Отказ в регистрации запроса"));
    WRITE_STR(QString());
    return;
  }
  FREQ[N_REQ_LOAD % MAX_REQ] = req;
  FREQ[N_REQ_LOAD % MAX_REQ].session = session_;
  N_REQ_LOAD = uint16_t((N_REQ_LOAD + 1) % MAX_REQ);
  ++NUM_REQ;
  // Work queued from outside the engine starts without waiting for a tick.
  if (fDepth == 0 && fWork && !fTickExchange) {
    releaseHeldRound();
    scheduleKick();
  }
}

TRequest_bus TLink_mb::READ_REQ() const { return FREQ[N_REQ % MAX_REQ]; }

void TLink_mb::COPY_REQ(TRequest_bus& req) const {
  TReq_mb* d = req.FREQ_MB.data();
  if (!d) return;
  req.ID = d->Id;
  req.MODE = d->Mode;
  req.ADRESS = d->Adress;
  req.CODE_FUNC = d->Code_func;
  req.BEG_ADRESS = d->Beg_adress;
  req.COUNT_BYTE = d->Count_byte;
  req.ONEVENT_REQ = d->OnData_Req;
  req.COUNT_REPEAT = d->Count_repeat;
  req.REPEATS_GIVEN = d->Count_repeat;
  req.COUNT_IN_WAITE = d->Count_in_waite;
  req.AUTO_REPEAT = d->Auto_repeat;
}

TRequest_bus TLink_mb::repeatOf(const TRequest_bus& req) {
  // The request as it was queued (its owner, handler, function and session),
  // at the place its handler moved the descriptor to just now: the shared
  // descriptor may be prepared for another request before the repeat goes out.
  TRequest_bus next = req;
  next.COUNT_REPEAT = req.REPEATS_GIVEN;
  if (const TReq_mb* d = req.FREQ_MB.data()) {
    next.BEG_ADRESS = d->Beg_adress;
    if (d->Id == req.ID) next.COUNT_BYTE = d->Count_byte;
  }
  return next;
}

// ------------------------------------------------------------------ sessions

void TLink_mb::endLater(const TRequest_bus& req, const QString& reason) {
  if (!onRequestEnded) return;
  TRequest_bus ended = req;
  ended.payload = QByteArray(ended.payload.size(), '\0');  // its data is not handed on
  // Told after the caller has returned: whoever queued it may not be ready
  // for its own result yet.
  QTimer::singleShot(0, this, [this, ended, reason] { fire(onRequestEnded, ended, reason); });
}

void TLink_mb::setAccepting(bool on, const QString& reasonWhenNot) {
  accepting_ = on;
  refusal_ = on ? QString() : reasonWhenNot;
}

void TLink_mb::endSession(const QString& reason) {
  std::vector<TRequest_bus> ended;
  ended.reserve(NUM_REQ);
  for (int i = 0; i < NUM_REQ; ++i) ended.push_back(FREQ[(N_REQ + i) % MAX_REQ]);
  if (!ended.empty() && logging()) {
    WRITE_STR(QStringLiteral("!!!  Сеанс связи окончен (") + reason + QStringLiteral("): снято запросов ") +
              QString::number(ended.size()));
    WRITE_STR(QString());
  }
  CLEARREQ();
  PHASE_OPERATE = no_operate;
  FPRIORITY = false;
  COUNT_WAITE = 0;
  COUNT_ARRIVING = 0;
  fArrived = false;
  fKick.stop();
  disarmReceive();
  fRoundHeld = false;
  fIdleRound = false;
  SET_PHASE(IN_ADRESS);
  ++session_;
  for (const TRequest_bus& r : ended) fire(onRequestEnded, r, reason);
}

// A request of an ended session at the head (it cannot be queued there,
// but nothing of one is ever sent or taken): dropped with a log line.
bool TLink_mb::staleHead() {
  const TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  if (r.session == session_) return false;
  if (logging()) {
    WRITE_STR(QStringLiteral("!!!  Запрос другого сеанса снят: Идент. № ") + r.ID);
    WRITE_STR(QString());
  }
  return true;
}

void TLink_mb::CLEARREQ() {
  NUM_REQ = 0;
  N_REQ = 0;
  N_REQ_LOAD = 0;
  for (TRequest_bus& r : FREQ) {
    r.CODE_FUNC = 0;
    r.BEG_ADRESS = 0;
    r.COUNT_BYTE = 0;
    r.ONEVENT_REQ = nullptr;
    r.COUNT_REPEAT = 2;
    r.COUNT_IN_WAITE = 2;
    r.AUTO_REPEAT = false;
    r.FREQ_MB.clear();
    r.session = 0;
    r.payload.fill('\0');
    r.payload.clear();
    r.payloadFixed = false;
  }
}
