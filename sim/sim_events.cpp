/*
 * Stores the simulated unit's events and makes up plausible new ones. The generator picks a
 * happening, keeps SimLiveState in step with it and hands the records to the log, which files them
 * in a version-7 journal or the old ring, as the profile decides. Journals count records
 * absolutely, so a reader keeps its place while old ones fall out: selectTail sets the start, then
 * readBlock is called until it returns nothing.
 */
#include "sim_events.h"

#include <algorithm>
#include <cstring>

#include "sim_records.h"

// ---- version-7 journal stream ----

void SimJournalStream::append(const TEVENT_V7& ev) {
  recs_.push_back(ev);
  while (int(recs_.size()) > CAPACITY) {
    // first_ moves with each dropped record, so the absolute positions in pos_ and delivered_ keep
    // their meaning.
    recs_.pop_front();
    ++first_;
  }
}

// Records can be pushed out before they were ever delivered: with delivered_ 10 and first_ 25,
// mode 0 starts at record 25.
void SimJournalStream::selectTail(uint8_t mode) {
  pos_ = (mode == 0 ? std::max(delivered_, first_) : first_) * SIZE_EVENT;
}

QByteArray SimJournalStream::readBlock(int maxBytes) {
  const qint64 begin = first_ * SIZE_EVENT;
  const qint64 end = (first_ + qint64(recs_.size())) * SIZE_EVENT;
  // Appends between two blocks may have dropped the records at pos_; reading then jumps to the
  // oldest one left.
  pos_ = std::max(pos_, begin);
  const int n = int(std::max<qint64>(0, std::min<qint64>(maxBytes, end - pos_)));
  QByteArray out(n, '\0');
  for (int i = 0; i < n; ++i) {
    const qint64 q = pos_ + i;
    const TEVENT_V7& ev = recs_[size_t(q / SIZE_EVENT - first_)];
    out[i] = char(reinterpret_cast<const uint8_t*>(&ev)[q % SIZE_EVENT]);
  }
  pos_ += n;
  // The division rounds down, so a record read only in part does not count as delivered and mode 0
  // offers it again.
  delivered_ = std::max(delivered_, pos_ / SIZE_EVENT);
  return out;
}

// ---- old ring ----

SimOldRing::SimOldRing() : mem_(EVENT_SIZE, char(0xFF)) {}

// One slot stays erased between the newest and the oldest record. After 127 appends head_ is 127
// and tail_ 0; the 128th fills slot 127, wraps head_ to 0, moves tail_ to 1 and erases slot 0.
void SimOldRing::append(const TEVENT_V7& ev) {
  const TEVENT old = eventToOld(ev);
  std::memcpy(mem_.data() + head_ * EVENT_LENGHT, &old, EVENT_LENGHT);
  head_ = uint8_t((head_ + 1) % MAX_EVENT);
  if (length_ < MAX_EVENT - 1) {
    ++length_;
  } else {
    // Full: the oldest record, now at the head, is erased for the next write.
    tail_ = uint8_t((tail_ + 1) % MAX_EVENT);
    std::memset(mem_.data() + head_ * EVENT_LENGHT, 0xFF, EVENT_LENGHT);
  }
}

// ---- event log ----

int SimEventLog::journalOf(uint8_t tip) {
  // The system bit wins when both are set; a type with neither counts as a fault.
  if (tip & MSK_EV_SYS) return 1;
  if (tip & MSK_EV_KPA) return 0;
  return 2;
}

void SimEventLog::add(uint8_t tip, uint8_t code, uint8_t data, const TCLOCK& stamp) {
  TEVENT_V7 ev;
  ev.TIP = tip;
  ev.EVENT = code;
  ev.DATA = data;
  ev.CLOCK = stamp;
  setEventCheckSum(ev);
  if (profile_.isV7()) journals_[journalOf(tip)].append(ev);
  else ring_.append(ev);
}

// ---- generator ----

namespace {

struct FaultKind {
  uint8_t code;
  bool warning;
  bool withData;  // DATA names an input, relay or a duration
};

// Transmitter fault codes and whether they are warnings.
const FaultKind kTxFaults[] = {{1, true, false},  {3, false, false}, {4, true, false},  {5, true, false},
                               {11, false, true}, {14, true, false}, {16, true, false}, {18, true, false}};
// Receiver fault codes; 15 and 16 carry the missing guard time in 32 ms units.
const FaultKind kRxFaults[] = {{6, false, false}, {7, true, false},  {12, false, true}, {15, true, true},
                               {16, false, true}, {17, true, false}, {20, true, false}, {24, true, false}};

}  // namespace

void SimEventGenerator::modeChanged(SimEventLog& log, uint8_t regime, qint64 unitMs) {
  const TCLOCK t = clockFromMs(unitMs);
  if (profile_.isTx()) {
    if (regime == 2) log.add(MSK_EV_SYS, EV_SYS_MODE_ON, 0, t);
    else if (regime == 0) log.add(MSK_EV_SYS, EV_SYS_MODE_OFF, 0, t);
  } else {
    log.add(MSK_EV_SYS | PRZN_DATA_EV, EV_SYS_MODE_ON, regime, t);
  }
}

void SimEventGenerator::command(SimEventLog& log, SimLiveState& st, qint64 unitMs, qint64 realMs) {
  const int n = randomInt(1, 32);
  if (profile_.isTx() && randomInt(0, 4) == 0) {
    // An input of an input block acted: begin and end of the action.
    const uint8_t input = uint8_t(randomInt(1, 4));
    log.add(MSK_EV_KPA, 8, input, clockFromMs(unitMs));
    log.add(MSK_EV_KPA, 9, input, clockFromMs(unitMs + randomInt(200, 2000)));
    return;
  }
  if (!profile_.isTx() && randomInt(0, 5) == 0) {
    log.add(MSK_EV_KPA, 7, uint8_t(randomInt(1, 2)), clockFromMs(unitMs));  // guard frequency recognised
    return;
  }
  const int len = randomInt(40, 100);
  log.add(MSK_EV_KPA, 0, uint8_t(n), clockFromMs(unitMs));
  if (!profile_.isTx() && profile_.isV7()) log.add(MSK_EV_KPA, 8, uint8_t(n), clockFromMs(unitMs + 5));
  log.add(MSK_EV_KPA, 1, uint8_t(n), clockFromMs(unitMs + len));
  if (!profile_.isTx() && profile_.isV7()) log.add(MSK_EV_KPA, 9, uint8_t(n), clockFromMs(unitMs + len + 500));
  // n is 1 to 32, so the shift stays within the 32 lamp bits.
  st.lamps |= 1u << (n - 1);
  st.lampsUntil = realMs + 8000;
  st.lastCommand = n;
}

// Calls alternate between a fault appearing and the same fault clearing, with st remembering it in
// between, so at most one is open at a time.
void SimEventGenerator::fault(SimEventLog& log, SimLiveState& st, qint64 unitMs) {
  const TCLOCK t = clockFromMs(unitMs);
  if (st.faultCode < 0) {
    const FaultKind* list = profile_.isTx() ? kTxFaults : kRxFaults;
    const int count = profile_.isTx() ? int(std::size(kTxFaults)) : int(std::size(kRxFaults));
    const FaultKind f = list[randomInt(0, count - 1)];
    uint8_t data = 0;
    // Codes 15 and 16 get 3 to 30 units, that is 96 to 960 ms; the transmitter's 16 carries no
    // data and keeps 0.
    if (f.withData) data = uint8_t(f.code == 15 || f.code == 16 ? randomInt(3, 30) : randomInt(1, 4));
    st.faultCode = f.code;
    st.faultData = data;
    st.faultTip = uint8_t(MSK_EV_ALRM_ON | (f.withData ? PRZN_DATA_EV : 0));
    st.faultIsWarning = f.warning;
    log.add(st.faultTip, f.code, data, t);
    if (!f.warning) log.add(MSK_EV_SYS, EV_SYS_RELAY_ON, 0, clockFromMs(unitMs + 10));
  } else {
    log.add(uint8_t(MSK_EV_ALRM_OFF | (st.faultTip & PRZN_DATA_EV)), uint8_t(st.faultCode), st.faultData, t);
    if (!st.faultIsWarning) log.add(MSK_EV_SYS, EV_SYS_RELAY_OFF, 0, clockFromMs(unitMs + 10));
    st.faultCode = -1;
    st.faultData = 0;
    st.faultTip = 0;
    st.faultIsWarning = false;
  }
}

void SimEventGenerator::step(SimEventLog& log, SimLiveState& st, qint64 unitMs, qint64 realMs) {
  const int r = randomInt(0, 99);
  // The shares are 50 % commands, 30 % faults, 8 % mode changes and 12 % indication resets. With
  // regime 0 the mode share falls to resets, making 20 %.
  if (r < 50) {
    command(log, st, unitMs, realMs);
  } else if (r < 80) {
    fault(log, st, unitMs);
  } else if (r < 88 && st.regime != 0) {
    st.regime = st.regime == 2 ? 1 : 2;
    modeChanged(log, st.regime, unitMs);
  } else {
    log.add(MSK_EV_SYS, EV_SYS_RESET_IND, 0, clockFromMs(unitMs));
    st.lamps = 0;
  }
}

void SimEventGenerator::makeHistory(SimEventLog& log, SimLiveState& st, qint64 unitNowMs, int count) {
  if (count <= 0) return;
  // Gaps of 5..90 minutes; the history ends about an hour before now.
  std::vector<qint64> gaps(size_t(count), 0);
  qint64 span = 0;
  for (auto& g : gaps) span += (g = qint64(randomInt(5 * 60, 90 * 60)) * 1000 + randomInt(0, 999));
  qint64 t = unitNowMs - span - 3600 * 1000;
  log.add(MSK_EV_SYS, EV_SYS_START, 0, clockFromMs(t));
  modeChanged(log, 2, t + 1500);
  // The steps below may switch st.regime, so the caller's value is kept for the end. A fault still
  // open then stays in st, and the next fault call clears it.
  const uint8_t keepRegime = st.regime;
  for (int i = 1; i < count; ++i) {
    t += gaps[size_t(i)];
    step(log, st, t, 0);
  }
  // The unit comes up in service with no lamps latched and the last mode restored.
  if (st.regime != keepRegime) {
    st.regime = keepRegime;
    modeChanged(log, keepRegime, t + 60 * 1000);
  }
  st.lamps = 0;
  st.lampsUntil = 0;
}
