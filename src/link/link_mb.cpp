#include "link/link_mb.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "common/bytes.h"
#include "common/crc16.h"

namespace {

// Calls a callback through a copy, so that a callback that replaces or clears
// itself (or clears the queue slot it lives in) does not destroy the running
// function object.
template <class F, class... A>
void fire(const F& f, A&&... args) {
  if (!f) return;
  F copy = f;
  copy(std::forward<A>(args)...);
}

int clampWidth(uint8_t w) { return w > 2 ? 2 : w; }

}  // namespace

const char* const TLink_mb::ERRORSTRMODBUS[13] = {
    "",
    "Неверный сетевой адрес отвечающего устройсва",
    "Неверный код сетевой функции в ответе",
    "",
    "",
    "",
    "",
    "Несоответствие длины запрашиваемых и принятых данных",
    "",
    "Неверная контрольная сумма",
    "Ошибка контрольной суммы",
    "Ошибка контроля четности",
    "",
};

TLink_mb::TLink_mb(QObject* parent) : QObject(parent) {
  TIMER_POLLING.setTimerType(Qt::PreciseTimer);
  TIMER_POLLING.setInterval(std::max(fTimePolling, 1));
  connect(&TIMER_POLLING, &QTimer::timeout, this, [this] {
    ++fTicks;
    fInTimerTick = true;
    OPERATE_MODBUS();
    fInTimerTick = false;
    // The connection went: the ticks stop until one is open again (the
    // other listeners of this tick still see it and tell the loss).
    if (!transportOpen()) TIMER_POLLING.stop();
  });
  fKick.setSingleShot(true);
  fKick.setTimerType(Qt::PreciseTimer);
  connect(&fKick, &QTimer::timeout, this, [this] { runQueued(); });
  RESETLINK();
}

TLink_mb::~TLink_mb() {
  fire(onDestroying, this);
  TIMER_POLLING.stop();
  fKick.stop();
  fNotifier.reset();
}

// ------------------------------------------------------------------ running

bool TLink_mb::transportOpen() const {
  const ITransport* t = activeTransport();
  return t && t->isOpen();
}

void TLink_mb::resumeTicks() {
  if (fWork && transportOpen() && !TIMER_POLLING.isActive()) TIMER_POLLING.start();
}

// The ticks run only while a transport is open: with no connection nothing
// wakes the program. Opening one goes through SET_LINK(true) again.
void TLink_mb::SET_LINK(bool value) {
  if (value && transportOpen())
    TIMER_POLLING.start();
  else
    TIMER_POLLING.stop();
  fWork = value;
  if (!value) {
    fKick.stop();
    disarmReceive();
    fCarry.clear();
  }
  PHASE_PRM = IN_ADRESS;
  if (!value) STATE_LINK = Link_err;
}

void TLink_mb::SETTIMERPOLLING(int32_t value) {
  if (value == fTimePolling) return;
  fTimePolling = value;
  TIMER_POLLING.stop();
  TIMER_POLLING.setInterval(std::max(value, 1));
  if (transportOpen()) TIMER_POLLING.start();
}

void TLink_mb::SETMODE_IO_SER(uint8_t value) {
  if (value <= ioStandart) Mode_io = TMode_io(value);
}

void TLink_mb::REINITTIMER() {
  const int period = std::max(fTimePolling, 1);
  if (TIMER_POLLING.interval() != period) TIMER_POLLING.setInterval(period);
  // Sent between two ticks: the wait counts whole ticks from the frame on.
  if (!fTickExchange && TIMER_POLLING.isActive()) TIMER_POLLING.start();
}

void TLink_mb::RESETLINK() {
  CLEARKADR();
  CLEARREQ();
  STATE_LINK = Link_err;
}

void TLink_mb::CLEARKADR() {
  LENGTH_DATA_PRD = 0;
  LENGTH_DATA_PRM = 0;
  CRC_PRM = 0xFFFF;
  CRC_PRD = 0xFFFF;
  std::memset(KADR_PRD, 0, MAX_SIZE_KADR);
  std::memset(KADR_PRM, 0, MAX_SIZE_KADR);
}

int TLink_mb::headerLength() const { return 2 + clampWidth(ModeByteAddress) + clampWidth(ModeByteCount); }

int TLink_mb::replyDataOffset() const {
  return FREQ[N_REQ % MAX_REQ].CODE_FUNC > SYS_CODE_MODBUS ? 2 + clampWidth(ModeByteCount) : 3;
}

// ------------------------------------------------------------------ transports

void TLink_mb::setModeTransport(TMode_io mode, ITransport* t) {
  if (mode <= ioStandart) fModeTransport[mode] = t;
}

void TLink_mb::setTransport(ITransport* t) { fOverride = t; }

ITransport* TLink_mb::activeTransport() const {
  if (fOverride) return fOverride;
  if (Mode_io > ioStandart) return nullptr;
  ITransport* t = fModeTransport[Mode_io];
  if (!t && (Mode_io == ioShiftFrame || Mode_io == ioStandart)) t = fModeTransport[ioNormal];
  return t;
}

// Library errors of a transport end the tick; OPERATE_MODBUS absorbs them.
int TLink_mb::sendFrame(const uint8_t* data, int n) {
  ITransport* t = activeTransport();
  if (!t) return 0;
  try {
    return t->send(data, n);
  } catch (const std::exception&) {
    throw TransportFault{};
  }
}

int TLink_mb::transportWaiting() {
  ITransport* t = activeTransport();
  if (!t) return 0;
  try {
    return t->bytesWaiting();
  } catch (const std::exception&) {
    throw TransportFault{};
  }
}

int TLink_mb::transportReceive(uint8_t* dst, int n) {
  ITransport* t = activeTransport();
  if (!t) return 0;
  try {
    return t->receive(dst, n);
  } catch (const std::exception&) {
    throw TransportFault{};
  }
}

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

// ------------------------------------------------------------------ the tick

void TLink_mb::OPERATE_MODBUS() {
  if (fNotifier && fNotifier->isEnabled()) {
    // The connection closed or changed since the frame went out.
    const ITransport* t = activeTransport();
    if (!t || !t->isOpen() || t->readHandle() != fNotifier->socket()) disarmReceive();
  }
  ++fDepth;
  try {
    tick();
  } catch (const TransportFault&) {
    // A serial or socket error: the tick ends, the next one carries on.
  }
  if (--fDepth == 0) afterStep();
}

// Sends the head request (first transmission or resend) and starts the wait.
void TLink_mb::transmitHead(const TRequest_bus& r) {
  COUNT_WAITE = r.COUNT_IN_WAITE;
  COUNT_ARRIVING = 0;
  fArrived = false;
  fSentFast = !fTickExchange && fSinceReply.isValid() && fSinceReply.elapsed() < std::max(fTimePolling, 1);
  if (fIdleRound) ++fRoundRequests;
  OUT_KADR();
  REINITTIMER();
  PHASE_OPERATE = waite_resp;
  armReceive();
}

void TLink_mb::tick() {
  if (NUM_REQ == 0) {
    raiseEmpty();
    return;
  }
  N_REQ %= MAX_REQ;
  switch (PHASE_OPERATE) {
    case no_operate:
      if (holdRound()) return;
      PHASE_OPERATE = begin_operate;
      OPERATE_MODBUS();
      return;

    case begin_operate: {
      TRequest_bus& r = FREQ[N_REQ];
      if (r.ADRESS == 0 || staleHead()) {
        // Station 0 is never transmitted (nor a request of another
        // session): the request completes at once, without its handler.
        if (r.ADRESS == 0) OUT_KADR();
        SET_PHASE(IN_ADRESS);
        PHASE_OPERATE = end_operate;
        OPERATE_MODBUS();
        return;
      }
      if (r.MODE == moRead) {
        LENGTH_DATA_PRD = 0;
        transmitHead(r);
      } else {
        bool OpSys = true;
        const int session = session_;
        // A write with too little data fixed is not sent.
        if (r.payloadFixed) OpSys = r.payload.size() >= r.COUNT_BYTE;
        // The handler is told the write goes out (and fills its data when none was fixed).
        if (OpSys && r.ONEVENT_REQ)
          fire(r.ONEVENT_REQ, OpSys);
        else if (!r.payloadFixed)
          OpSys = false;
        if (session != session_) return;  // the handler ended the session: nothing of it goes out
        if (r.payloadFixed) {
          // The data fixed when the write was queued, whatever the handler wrote.
          for (int i = 0; OpSys && i < r.COUNT_BYTE; ++i) WRITEDATA(uint16_t(i), uint8_t(r.payload[i]));
          r.payload.fill('\0');  // a service code does not outlive its frame
          r.payload.clear();
        }
        if (OpSys) {
          LENGTH_DATA_PRD = r.COUNT_BYTE;
          transmitHead(r);
        } else {
          PHASE_OPERATE = end_operate;
        }
      }
      SET_PHASE(IN_ADRESS);
      return;
    }

    case waite_resp: {
      const bool arrived = fArrived;
      fArrived = false;
      if (RESIVKADR()) {
        replyComplete();
        return;
      }
      // Bytes came in this tick (or between the ticks): the line is not silent.
      const bool fresh = fFreshBytes > 0 || arrived;
      if (fresh)
        fQuietTicks = 0;
      else
        ++fQuietTicks;
      const bool silent = fQuietTicks >= silentTicks();
      const int wait = FREQ[N_REQ].COUNT_IN_WAITE;
      if (PHASE_PRM == IN_ERROR || (silent && judgeSilence())) {
        // A rejected reply: resent once the line is silent, so that the
        // resend does not run into the rest of it; a peer that never falls
        // silent is resent to after as long again as the wait.
        if (silent || COUNT_ARRIVING >= wait) {
          noteUnanswered();
          PHASE_OPERATE = repeat_operate;
          OPERATE_MODBUS();
        } else {
          ++COUNT_ARRIVING;
        }
        return;
      }
      if (fresh && (CURRENT_COUNT > 0 || fPendingReject != 0) && COUNT_WAITE > 0 && COUNT_ARRIVING < wait) {
        // The reply is still coming in: this tick is not one of silence.
        ++COUNT_ARRIVING;
      } else if (COUNT_WAITE > 0) {
        --COUNT_WAITE;
        if (logging())
          WRITE_STR(QStringLiteral("Ожидание приема ответного кадра: ") + QString::number(COUNT_WAITE) +
                    QStringLiteral("  ") + REGISTER_TIME());
      } else {
        noteUnanswered();
        PHASE_OPERATE = repeat_operate;
        OPERATE_MODBUS();
      }
      return;
    }

    case repeat_operate: {
      TRequest_bus& r = FREQ[N_REQ];
      if (r.COUNT_REPEAT > 0) {
        --r.COUNT_REPEAT;
        LENGTH_DATA_PRD = r.MODE == moRead ? 0 : r.COUNT_BYTE;
        try {
          transmitHead(r);
        } catch (const TransportFault&) {
          ++r.COUNT_REPEAT;  // the resend did not happen: keep the budget
          throw;
        }
        SET_PHASE(IN_ADRESS);
      } else {
        REGISTERRESIVEKADR();
        STATE_LINK = Link_err;
        WRITE_STR(QStringLiteral("***  Нет ответа от станции № ") + QString::number(r.ADRESS) +
                  QStringLiteral(" ***"));
        WRITE_STR(QStringLiteral("!!!"));
        bool Cancel = false;
        PHASE_OPERATE = end_operate;
        const int session = session_;
        fire(OnEvent_Err, Cancel);
        if (session != session_) return;  // the owner ended the session meanwhile
        PHASE_OPERATE = Cancel ? repeat_operate : end_operate;
      }
      return;
    }

    case end_operate: {
      PHASE_OPERATE = no_operate;
      if (FPRIORITY) {
        FREQ[N_REQ] = fPriorityNext;
        WRITE_STR(QStringLiteral(
            "=============================================================== !!!  Приоритетный запрос  !!! "
            "==========================================================="));
        REGISTERNEWREQ();
        FPRIORITY = false;
        return;
      }
      if (FREQ[N_REQ].AUTO_REPEAT) {
        COPY_REQ(FREQ[N_REQ]);
        const TRequest_bus again = FREQ[N_REQ];
        WRITE_REQ(again);
      }
      if (NUM_REQ > 0) {
        --NUM_REQ;
        if (NUM_REQ == 0) raiseEmpty();
        N_REQ = uint16_t((N_REQ + 1) % MAX_REQ);
      }
      if (NUM_REQ == 0) OPERATE_MODBUS();
      return;
    }
  }
}

// A whole valid reply: the handler reads it (a read) or the owner is told (a write).
void TLink_mb::replyComplete() {
  disarmReceive();
  noteAnswered();
  STATE_LINK = Link_Ok;
  TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  PHASE_OPERATE = end_operate;
  if (staleHead()) return;  // the reply is not handed to another session's owner
  if (r.MODE == moRead || r.MODE == moSys) {
    bool OpSys = false;
    const int session = session_;
    fire(r.ONEVENT_REQ, OpSys);
    // A handler that ended the session (another unit answered) asks nothing more of it.
    FPRIORITY = OpSys && session == session_;
    if (FPRIORITY) fPriorityNext = repeatOf(FREQ[N_REQ % MAX_REQ]);
  } else {
    fire(OnTicket, this);
  }
}

// ------------------------------------------------------------------ transmission

void TLink_mb::OUT_KADR() {
  if (logging()) WRITE_STR(QStringLiteral("Начало передачи кадра: ") + REGISTER_TIME());
  const TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  if (r.ADRESS == 0) return;
  const int h = headerLength();
  const int n = h + LENGTH_DATA_PRD + 2;
  // A frame that does not fit the buffer is not sent; the request then runs
  // out of time and is reported unanswered.
  if (n > KADR_SIZE) return;

  KADR_PRD[INDEX_ADRESS] = r.ADRESS;
  KADR_PRD[INDEX_CODE] = r.CODE_FUNC;
  int p = 2;
  const int wa = clampWidth(ModeByteAddress);
  const int wc = clampWidth(ModeByteCount);
  if (wa == 2) KADR_PRD[p++] = uint8_t(r.BEG_ADRESS >> 8);
  if (wa >= 1) KADR_PRD[p++] = uint8_t(r.BEG_ADRESS);
  if (wc == 2) KADR_PRD[p++] = uint8_t(r.COUNT_BYTE >> 8);
  if (wc >= 1) KADR_PRD[p++] = uint8_t(r.COUNT_BYTE);

  CRC_PRD = crc16Frame(KADR_PRD, size_t(h + LENGTH_DATA_PRD));
  KADR_PRD[h + LENGTH_DATA_PRD] = uint8_t(CRC_PRD >> 8);
  KADR_PRD[h + LENGTH_DATA_PRD + 1] = uint8_t(CRC_PRD);

  if (sendFrame(KADR_PRD, n) == n) REGISTEROURKADR();
}

// ------------------------------------------------------------------ reception

void TLink_mb::SET_PHASE(TPhase_prm_modbus phase) {
  switch (phase) {
    case IN_ERROR:
      fPendingReject = 0;
      fPassedOver.clear();
      WRITE_STR(QStringLiteral("!!!  Ошибка приема: < ") + QString::fromUtf8(ERRORSTRMODBUS[PHASE_PRM % 13]) +
                QStringLiteral(" >"));
      REGISTERRESIVEKADR();
      CURRENT_COUNT = 0;
      PHASE_PRM = IN_ERROR;
      COUNT_WAITE = 0;
      break;
    case IN_ERROR_PARITY:
      WRITE_STR(QStringLiteral("!!!  Ошибка приема: < ") + QString::fromUtf8(ERRORSTRMODBUS[IN_ERROR_PARITY]) +
                QStringLiteral(" >"));
      REGISTERRESIVEKADR();
      CURRENT_COUNT = 0;
      PHASE_PRM = IN_ADRESS;
      break;
    case IN_ADRESS:
      CURRENT_COUNT = 0;
      PHASE_PRM = IN_ADRESS;
      fPendingReject = 0;
      fPassedOver.clear();
      fQuietTicks = 0;
      break;
    default:
      PHASE_PRM = phase;
      break;
  }
}

// Removes count received bytes at position at; later bytes move down.
void TLink_mb::dropBytes(int at, int count, int& end) {
  if (count <= 0) return;
  std::memmove(KADR_PRM + at, KADR_PRM + at + count, size_t(end - at - count));
  end -= count;
}

namespace {
constexpr int kPassedOverKept = 64;  // bytes passed over that the log shows
}

// The receive machine. Bytes come in whatever chunks the transport hands
// over, one at a time included: each is taken where the previous one left
// off. Bytes before the station address are passed over; an address byte
// followed by another function code was not the start of a reply, and the
// search goes on after it. A reply is judged when it is complete (its CRC),
// or, when nothing that came can form one, once the line is silent
// (judgeSilence). Bytes after a complete reply are kept for the next one.
bool TLink_mb::RESIVKADR() {
  const int waiting = std::max(transportWaiting(), 0);
  // Never take more than the reply buffer holds; a valid reply is never longer.
  const int space = KADR_SIZE - std::min<int>(CURRENT_COUNT, KADR_SIZE);
  const int carried = std::min<int>(int(fCarry.size()), space);
  const int wanted = std::min(waiting, space - carried);
  int taken = 0;
  if (wanted > 0) taken = std::clamp(transportReceive(KADR_PRM + CURRENT_COUNT + carried, wanted), 0, wanted);
  if (carried > 0) std::memcpy(KADR_PRM + CURRENT_COUNT, fCarry.constData(), size_t(carried));
  fCarry.clear();
  int got = taken;
  // Bytes beyond the buffer cannot belong to a valid reply: drop them.
  for (int excess = waiting - wanted; excess > 0;) {
    uint8_t scratch[512];
    const int n = transportReceive(scratch, std::min<int>(excess, sizeof scratch));
    if (n <= 0) break;
    got += n;
    excess -= n;
  }
  fFreshBytes = got;
  if (got > 0) fQuietTicks = 0;
  const int n = carried + taken;
  LENGTH_IN_BYTE = uint16_t(n);

  TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  const int wa = clampWidth(ModeByteAddress);
  const int wc = clampWidth(ModeByteCount);
  const int dataOffset = 2 + wc;
  int end = CURRENT_COUNT + n;
  bool complete = false;

  auto passOver = [&](int at, int count, uint8_t why) {
    const int keep = std::min<int>(count, kPassedOverKept - int(fPassedOver.size()));
    if (keep > 0) fPassedOver.append(reinterpret_cast<const char*>(KADR_PRM + at), keep);
    if (why > fPendingReject) fPendingReject = why;
  };

  // After the announced length: the CRC next, or the data (if they can fit).
  auto lengthTaken = [&]() -> bool {
    if (LENGTH_DATA_PRM == 0) {
      PHASE_PRM = IN_KS_HI;
    } else if (dataOffset + int(LENGTH_DATA_PRM) + 2 > KADR_SIZE) {
      PHASE_PRM = IN_DATA;
      SET_PHASE(IN_ERROR);
      return false;
    } else {
      PHASE_PRM = IN_DATA;
    }
    return true;
  };

  while (CURRENT_COUNT < end && !complete && PHASE_PRM != IN_ERROR) {
    if (PHASE_PRM == IN_ADRESS) {
      // The reply starts at the address byte: bring it to the start of the
      // buffer so that the data offsets hold.
      const uint8_t* at = static_cast<const uint8_t*>(
          std::memchr(KADR_PRM + CURRENT_COUNT, r.ADRESS, size_t(end - CURRENT_COUNT)));
      if (!at) {
        passOver(CURRENT_COUNT, end - CURRENT_COUNT, IN_ADRESS);
        end = CURRENT_COUNT;
        break;
      }
      const int k = int(at - KADR_PRM);
      passOver(CURRENT_COUNT, k - CURRENT_COUNT, k > CURRENT_COUNT ? IN_ADRESS : 0);
      dropBytes(0, k, end);
      CURRENT_COUNT = 0;
      CRC_PRM = crc16Step(0xFFFF, KADR_PRM[0]);
      PHASE_PRM = IN_FUNC;
      ++CURRENT_COUNT;
      continue;
    }
    const uint8_t b = KADR_PRM[CURRENT_COUNT];
    if (PHASE_PRM >= IN_ADR_HI && PHASE_PRM <= IN_DATA) CRC_PRM = crc16Step(CRC_PRM, b);
    bool rejected = false;
    switch (PHASE_PRM) {
      case IN_FUNC: {
        if ((b & MASK_FUNC) != r.CODE_FUNC && r.MODE != moSys) {
          // Not the start of a reply: the search for the address goes on
          // from the byte after the one taken for it.
          CODE_FUNC_PRM = b;  // the log tells what came
          passOver(0, 1, IN_FUNC);
          dropBytes(0, 1, end);
          CURRENT_COUNT = 0;
          PHASE_PRM = IN_ADRESS;
          continue;
        }
        CRC_PRM = crc16Step(CRC_PRM, b);
        CODE_FUNC_PRM = b;
        if (wa == 0 && wc == 1) {
          LENGTH_DATA_PRM = 0;
          PHASE_PRM = IN_LENGTH_LO;
        } else if (wa + wc == 4) {
          PHASE_PRM = IN_LENGTH_HI;
        }
        break;
      }
      case IN_LENGTH_HI:
        if (wc == 1) {
          LENGTH_DATA_PRM = b;
          rejected = !lengthTaken();
        } else {
          LENGTH_DATA_PRM = uint16_t(b << 8);
          PHASE_PRM = IN_LENGTH_LO;
        }
        break;
      case IN_LENGTH_LO:
        LENGTH_DATA_PRM = uint16_t(LENGTH_DATA_PRM + b);
        rejected = !lengthTaken();
        break;
      case IN_DATA:
        if (CURRENT_COUNT >= int(LENGTH_DATA_PRM) + dataOffset - 1) PHASE_PRM = IN_KS_HI;
        break;
      case IN_KS_HI:
        KSUM_IN_PRM = uint16_t(b << 8);
        PHASE_PRM = IN_KS_LO;
        break;
      case IN_KS_LO:
        KSUM_IN_PRM = uint16_t(KSUM_IN_PRM + b);
        CRC_PRM ^= 0xFFFF;
        if (KSUM_IN_PRM == CRC_PRM) {
          WRITE_STR(QStringLiteral("__________________  Успешный прием кадра _____________________"));
          REGISTERRESIVEKADR();
          COUNT_WAITE = 0;
          complete = true;
        } else {
          SET_PHASE(IN_ERROR);
          rejected = true;
        }
        break;
      default:
        // START_PRM and the states without a reply field: the byte is ignored.
        break;
    }
    // The position moves past the byte also when it was rejected: a reply
    // then reported unanswered still shows the start of what came.
    ++CURRENT_COUNT;
    if (rejected) break;
  }
  // What came after the reply is the start of the next one.
  if (complete && CURRENT_COUNT < end)
    fCarry = QByteArray(reinterpret_cast<const char*>(KADR_PRM + CURRENT_COUNT), end - CURRENT_COUNT);
  return complete;
}

bool TLink_mb::judgeSilence() {
  if (PHASE_PRM == IN_ERROR) return true;
  if (PHASE_PRM != IN_ADRESS || fPendingReject == 0) return false;
  // The log shows what was passed over.
  const int n = int(fPassedOver.size());
  std::memcpy(KADR_PRM, fPassedOver.constData(), size_t(n));
  CURRENT_COUNT = uint16_t(std::max(n - 1, 0));
  PHASE_PRM = TPhase_prm_modbus(fPendingReject);
  SET_PHASE(IN_ERROR);
  return true;
}
