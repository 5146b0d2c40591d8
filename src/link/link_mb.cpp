#include "link/link_mb.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "common/bytes.h"
#include "common/crc16.h"
#include "link/link_detail.h"

using linkdetail::clampWidth;
using linkdetail::fire;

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
