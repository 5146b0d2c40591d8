/*
 * Turns fault settings from text into rates or counts, and draws from them which faults strike the
 * next reply.
 */
#include "sim_faults.h"

std::optional<SimFaultRate> SimFaultRate::parse(const QString& text) {
  QString t = text.trimmed();
  SimFaultRate r;
  bool ok = false;
  if (t.endsWith(QLatin1Char('%'))) {
    t.chop(1);
    const double p = t.toDouble(&ok);
    if (!ok || p < 0 || p > 100) return std::nullopt;
    r.rate = p / 100.0;
    return r;
  }
  if (t.contains(QLatin1Char('.'))) {
    const double p = t.toDouble(&ok);
    if (!ok || p < 0 || p > 1) return std::nullopt;
    r.rate = p;
    return r;
  }
  // Without a percent sign or a point the number is a count: "1" hits one reply, while "1.0" is a
  // probability.
  const int n = t.toInt(&ok);
  if (!ok || n < 0) return std::nullopt;
  r.count = n;
  return r;
}

bool SimFaultInjector::hit(SimFaultRate& r) {
  if (r.count > 0) {
    --r.count;
    return true;
  }
  if (r.rate <= 0.0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < r.rate;
}

// Each fault is drawn even when drop has already hit, so a dropped reply still uses up the other
// counts.
SimFaultPlan SimFaultInjector::next(SimFaults& f) {
  SimFaultPlan p;
  p.drop = hit(f.drop);
  p.silence = hit(f.silence);
  p.badCrc = hit(f.badCrc);
  p.garbage = hit(f.garbage);
  p.slow = hit(f.slow);
  p.split = hit(f.split);
  return p;
}
