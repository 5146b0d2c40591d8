// The pace of the exchange: queued requests go out as soon as the previous
// reply is complete (or, with the tick exchange, in the tick after), while
// the idle polling keeps the tick pace.
#include <algorithm>
#include <cmath>

#include "link/link_mb.h"

namespace {

template <class F, class... A>
void fire(const F& f, A&&... args) {
  if (!f) return;
  F copy = f;
  copy(std::forward<A>(args)...);
}

}  // namespace

const QString TLink_mb::kPaceFallbackText =
    QStringLiteral("Аппарат не отвечает при быстром обмене: обмен по тактам опроса");

void TLink_mb::setTickExchange(bool on) {
  fTickExchange = on;
  fFellBack = false;
  fFastMisses = 0;
  if (!on) return;
  fKick.stop();
  disarmReceive();
  fRoundHeld = false;
}

void TLink_mb::restorePace() {
  if (fFellBack) setTickExchange(false);
  fFastMisses = 0;
  fSinceReply.invalidate();
}

// A reply came. At the fast pace the unit keeps up; at the tick pace, after
// two fast frames in a row went unanswered, it answers only when given time:
// the connection stays on the tick pace.
void TLink_mb::noteAnswered() {
  fSinceReply.start();
  if (fSentFast) {
    fFastMisses = 0;
    return;
  }
  if (fFastMisses < 2 || fTickExchange) return;
  setTickExchange(true);
  fFellBack = true;
  WRITE_STR(QStringLiteral("!!!  ") + kPaceFallbackText);
  fire(onPaceFallback, this);
}

void TLink_mb::noteUnanswered() {
  if (fSentFast) ++fFastMisses;
  fSentFast = false;
}

void TLink_mb::setMinGapMs(int ms) { fMinGapMs = std::clamp(ms, 0, 1000); }

int TLink_mb::lineGapMs() const {
  if (Mode_io == ioTcp) return 0;
  // One character: a start bit, the data bits, the parity bit and the stop bits.
  const int parityBits = Parity == 'N' || Parity == 'n' ? 0 : 1;
  const int stopBits = Stopbits == 0 ? 1 : 2;
  const int bits = 1 + std::clamp(int(Databits), 5, 8) + parityBits + stopBits;
  const int baud = std::max(int(Baud), 50);
  const int ms = int(std::ceil(3.5 * bits * 1000.0 / baud));
  return std::max(ms, fMinGapMs);
}

int TLink_mb::silenceGapMs() const { return Mode_io == ioTcp ? fMinGapMs : lineGapMs(); }

int TLink_mb::silentTicks() const {
  const int period = std::max(fTimePolling, 1);
  return std::max(1, (silenceGapMs() + period - 1) / period);
}

void TLink_mb::bytesArrived() { receiveNow(); }

// The queue is (or just ran) empty. A round the owner queues now is idle
// polling unless it says otherwise; it then waits for its tick.
void TLink_mb::raiseEmpty() {
  const bool wasEmpty = NUM_REQ == 0;
  if (OnEmptyReq) {
    auto f = OnEmptyReq;
    f(this);
  }
  if (fTickExchange || !wasEmpty || NUM_REQ == 0 || fRoundHeld) return;
  if (isIdlePolling && !isIdlePolling()) {
    fIdleRound = false;
    return;
  }
  fRoundHeld = true;
  fRoundDue = fRoundStart + 3 * quint64(fRoundRequests);
}

// Whether the head request belongs to an idle round that may not start yet:
// a round starts only on a polling tick, three ticks per request of the
// round before after that round started.
bool TLink_mb::holdRound() {
  if (!fRoundHeld) return false;
  if (fTickExchange) {
    fRoundHeld = false;
    return false;
  }
  if (!fInTimerTick || fTicks < fRoundDue) return true;
  fRoundHeld = false;
  fIdleRound = true;
  fRoundStart = fTicks;
  fRoundRequests = 0;
  return false;
}

// Work that is not idle polling, queued behind an idle round that waits for
// its tick, does not wait with it: the round goes now, in its place, and is
// no longer counted as idle polling.
void TLink_mb::releaseHeldRound() {
  if (!fRoundHeld || !isIdlePolling || isIdlePolling()) return;
  fRoundHeld = false;
  fIdleRound = false;
}

void TLink_mb::scheduleKick(bool restart, int ms) {
  if (fTickExchange || !fWork) return;
  if (fKick.isActive() && !restart) return;
  fKick.start(ms < 0 ? lineGapMs() : ms);
}

// After a step of the engine: what the queue holds goes on without waiting
// for the next tick.
void TLink_mb::afterStep() {
  if (fTickExchange || !fWork || NUM_REQ == 0) return;
  switch (PHASE_OPERATE) {
    case waite_resp:
      // Something to judge (a rejected reply, bytes that form none): judged,
      // and resent, once the line is silent.
      if (PHASE_PRM == IN_ERROR || fPendingReject != 0) scheduleKick(false, silenceGapMs());
      return;
    case no_operate:
    case begin_operate:
      if (!fRoundHeld) scheduleKick();
      return;
    case end_operate:
      scheduleKick();
      return;
    case repeat_operate:
      // A failure the owner cancelled: reported again on the ticks.
      return;
  }
}

// The kick: completes the request just answered and sends the next one.
void TLink_mb::runQueued() {
  if (fTickExchange || !fWork) return;
  ++fDepth;
  try {
    for (int step = 0; step < 8 && NUM_REQ > 0; ++step) {
      if (PHASE_OPERATE == waite_resp) {
        // The silence after a reply that is to be judged: bytes still
        // coming put the judgement off.
        if (PHASE_PRM != IN_ERROR && fPendingReject == 0) break;
        if (RESIVKADR()) {
          replyComplete();
          continue;
        }
        if (fFreshBytes > 0) {
          fArrived = true;
          scheduleKick(true, silenceGapMs());
          break;
        }
        if (!judgeSilence()) break;
        noteUnanswered();
        PHASE_OPERATE = repeat_operate;
      } else if (PHASE_OPERATE == repeat_operate) {
        break;
      } else if (PHASE_OPERATE != end_operate && fRoundHeld) {
        break;
      }
      tick();
    }
  } catch (const TransportFault&) {
    // As in a tick: the next step carries on.
  }
  if (--fDepth == 0) afterStep();
}

void TLink_mb::armReceive() {
  if (fTickExchange || !fWork) return;
  // Bytes that came with the previous reply are taken as soon as the engine
  // is free, as if they had just arrived.
  if (!fCarry.isEmpty()) QMetaObject::invokeMethod(this, [this] { receiveNow(); }, Qt::QueuedConnection);
  ITransport* t = activeTransport();
  const int fd = t && t->isOpen() ? t->readHandle() : -1;
  if (fd < 0) {
    disarmReceive();
    return;
  }
  if (!fNotifier || fNotifier->socket() != fd) {
    disarmReceive();
    if (fNotifier) fNotifier.release()->deleteLater();
    fNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(fNotifier.get(), &QSocketNotifier::activated, this, [this] { receiveNow(); });
  }
  fNotifier->setEnabled(true);
}

void TLink_mb::disarmReceive() {
  if (fNotifier) fNotifier->setEnabled(false);
}

// Reply bytes are waiting: taken at once rather than on the next tick.
void TLink_mb::receiveNow() {
  if (fTickExchange || !fWork || NUM_REQ == 0 || PHASE_OPERATE != waite_resp) {
    disarmReceive();
    return;
  }
  ++fDepth;
  try {
    if (PHASE_PRM == IN_ERROR) {
      // The rest of a rejected reply: dropped; the resend waits for silence.
      RESIVKADR();
      if (fFreshBytes > 0) scheduleKick(true, silenceGapMs());
      else disarmReceive();
    } else if (RESIVKADR()) {
      replyComplete();
    } else if (LENGTH_IN_BYTE > 0) {
      if (fFreshBytes > 0) fArrived = true;
      // Judged once the line is silent, if nothing that came forms a reply.
      if (PHASE_PRM == IN_ERROR || fPendingReject != 0) scheduleKick(true, silenceGapMs());
    } else {
      // Readable, yet nothing came (a connection closing): the ticks go on.
      disarmReceive();
    }
  } catch (const TransportFault&) {
    disarmReceive();
  }
  // Asked afresh: a handler may have closed the connection and freed its transport.
  const ITransport* t = activeTransport();
  if (!t || !t->isOpen()) disarmReceive();
  if (--fDepth == 0) afterStep();
}
