#pragma once
// The simulated unit's event memory: three version-7 journal streams, or the
// old 128-slot EEPROM ring; and the generator of plausible events.
#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <random>

#include "core/event_records.h"
#include "sim_profile.h"

// One version-7 journal: stored records and the read position of the stream
// the PC is served from.
class SimJournalStream {
 public:
  static constexpr int CAPACITY = 4096;

  void append(const TEVENT_V7& ev);
  // Tail selection: 0 = the records new since the last delivery, 1 = all stored.
  void selectTail(uint8_t mode);
  // Next up to maxBytes of the selected stream (empty once exhausted).
  QByteArray readBlock(int maxBytes);

  int size() const { return int(recs_.size()); }
  const std::deque<TEVENT_V7>& records() const { return recs_; }
  // Records completely delivered so far (absolute count since the start).
  qint64 delivered() const { return delivered_; }

 private:
  std::deque<TEVENT_V7> recs_;
  qint64 first_ = 0;      // absolute number of recs_.front()
  qint64 pos_ = 0;        // absolute byte position of the stream
  qint64 delivered_ = 0;  // absolute number of records delivered
};

// The old journal: 2048 bytes of EEPROM, 128 slots of 16 bytes. At most 127
// records are kept; the slot at the head is the erased slot written next.
class SimOldRing {
 public:
  SimOldRing();
  void append(const TEVENT_V7& ev);
  const QByteArray& memory() const { return mem_; }
  uint8_t head() const { return head_; }
  uint8_t tail() const { return tail_; }
  uint8_t length() const { return length_; }

 private:
  QByteArray mem_;
  uint8_t head_ = 0, tail_ = 0, length_ = 0;
};

// Where a new event goes: journal 0 takes command events, 1 system events,
// 2 fault events (firmware 7.0); older firmware writes everything to the ring.
class SimEventLog {
 public:
  explicit SimEventLog(const SimProfile& profile) : profile_(profile) {}
  void add(uint8_t tip, uint8_t code, uint8_t data, const TCLOCK& stamp);
  static int journalOf(uint8_t tip);

  SimJournalStream& journal(int i) { return journals_[i]; }
  const SimJournalStream& journal(int i) const { return journals_[i]; }
  SimOldRing& ring() { return ring_; }
  const SimOldRing& ring() const { return ring_; }

 private:
  SimProfile profile_;
  SimJournalStream journals_[MAX_PAGE_EV];
  SimOldRing ring_;
};

// Live state the events act on and the context shows.
struct SimLiveState {
  uint8_t regime = 2;
  uint32_t lamps = 0;            // latched command lamps, bit n-1 = command n
  qint64 lampsUntil = 0;         // real time at which latched lamps go out
  int faultCode = -1;            // fault shown (appeared, not yet gone), -1 none
  uint8_t faultTip = 0;          // type byte of its appearance (class and data flag)
  uint8_t faultData = 0;
  bool faultIsWarning = false;
  int lastCommand = 0;
};

// Makes plausible events for a unit kind and firmware.
class SimEventGenerator {
 public:
  SimEventGenerator(const SimProfile& profile, uint32_t seed) : profile_(profile), rng_(seed) {}

  // A past of `count` events ending before unitNowMs (processor start first).
  void makeHistory(SimEventLog& log, SimLiveState& st, qint64 unitNowMs, int count);
  // One spontaneous happening at unit time unitMs (a command, a fault coming or
  // going, a mode change, an indication reset); realMs is when it happens.
  void step(SimEventLog& log, SimLiveState& st, qint64 unitMs, qint64 realMs);

  // Events of the unit's own actions.
  void modeChanged(SimEventLog& log, uint8_t regime, qint64 unitMs);
  int randomInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  void command(SimEventLog& log, SimLiveState& st, qint64 unitMs, qint64 realMs);
  void fault(SimEventLog& log, SimLiveState& st, qint64 unitMs);
  SimProfile profile_;
  std::mt19937 rng_;
};

// System event codes used by the unit itself.
enum : uint8_t {
  EV_SYS_START = 0,
  EV_SYS_MODE_ON = 1,   // transmitter: put in service; receiver: new mode (DATA = mode)
  EV_SYS_MODE_OFF = 2,  // transmitter: taken out of service
  EV_SYS_DENIED = 3,
  EV_SYS_GRANTED = 4,
  EV_SYS_RESET_IND = 5,
  EV_SYS_SAVE = 7,      // DATA 1 unit, 2 commands, 3 local network
  EV_SYS_CLOCK = 8,     // DATA 1 old time, 2 new time
  EV_SYS_RELAY_ON = 10,
  EV_SYS_RELAY_OFF = 11,
};
