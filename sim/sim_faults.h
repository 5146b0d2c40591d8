#pragma once
// Fault injection of the simulated unit's transports. Each fault is set as a
// rate (probability per reply) or a count (the next N replies); a count is
// used up first.
#include <QString>
#include <cstdint>
#include <optional>
#include <random>

struct SimFaultRate {
  double rate = 0.0;  // 0..1, probability per reply
  int count = 0;      // replies still to be hit
  bool active() const { return rate > 0.0 || count > 0; }
  // Parses "0.25", "25%" (rates) or "3" (a count). Nothing on bad text.
  static std::optional<SimFaultRate> parse(const QString& text);
};

struct SimFaults {
  SimFaultRate silence;  // the reply is not sent
  SimFaultRate badCrc;   // the reply's CRC is spoiled
  SimFaultRate split;    // the reply goes out in chunks with pauses
  SimFaultRate garbage;  // bytes before the reply
  SimFaultRate slow;     // the reply goes out late
  SimFaultRate drop;     // the TCP connection is closed instead of replying
  int splitChunks = 3;   // chunks of a split reply (the first holds at least 2 bytes)
  int splitPauseMs = 40;
  int garbageBytes = 5;  // never equal to the station address
  int slowMs = 400;
  int onlyFunction = 0;  // when set, only replies to this function code are hit

  // Whether a reply with this function code (exception bit ignored) may be hit.
  bool applies(uint8_t func) const { return onlyFunction == 0 || (func & 0x7F) == onlyFunction; }

  bool any() const {
    return silence.active() || badCrc.active() || split.active() || garbage.active() || slow.active() ||
           drop.active();
  }
};

// What happens to one reply.
struct SimFaultPlan {
  bool silence = false, badCrc = false, split = false, garbage = false, slow = false, drop = false;
};

class SimFaultInjector {
 public:
  explicit SimFaultInjector(uint32_t seed = 7) : rng_(seed) {}
  // Decides the faults of the next reply; counts are used up.
  SimFaultPlan next(SimFaults& f);
  std::mt19937& rng() { return rng_; }

 private:
  bool hit(SimFaultRate& r);
  std::mt19937 rng_;
};
