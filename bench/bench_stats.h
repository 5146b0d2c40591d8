#pragma once
// Repeated measurement for the benchmarks: one warm-up run that is not
// counted, then at least three measured runs (ZL_BENCH_RUNS=N asks for more);
// every figure is printed as the median of the measured runs with their
// spread (lowest .. highest), so one slow or one lucky run does not move it.
#include <QByteArray>
#include <QtGlobal>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Measured runs (not counting the warm-up): 3, or ZL_BENCH_RUNS when larger.
inline int measuredRuns() {
  const int n = qEnvironmentVariableIntValue("ZL_BENCH_RUNS");
  return std::max(3, n);
}

// The values of one figure over the measured runs.
class Figure {
 public:
  void add(double x) { v_.push_back(x); }
  int count() const { return int(v_.size()); }
  double median() const {
    if (v_.empty()) return 0.0;
    std::vector<double> s = v_;
    std::sort(s.begin(), s.end());
    const size_t m = s.size() / 2;
    return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2.0;
  }
  double min() const { return v_.empty() ? 0.0 : *std::min_element(v_.begin(), v_.end()); }
  double max() const { return v_.empty() ? 0.0 : *std::max_element(v_.begin(), v_.end()); }
  // "12.3 ms (median of 3: 11.9 .. 13.0)"; fmt formats one value.
  std::string text(const char* fmt = "%.1f", const char* unit = " ms") const {
    char a[64], lo[64], hi[64], out[256];
    std::snprintf(a, sizeof a, fmt, median());
    std::snprintf(lo, sizeof lo, fmt, min());
    std::snprintf(hi, sizeof hi, fmt, max());
    std::snprintf(out, sizeof out, "%s%s (median of %d: %s .. %s)", a, unit, count(), lo, hi);
    return out;
  }

 private:
  std::vector<double> v_;
};

// Figures of a benchmark by name, in the order they were first named.
class Figures {
 public:
  Figure& operator[](const std::string& name) {
    for (auto& f : list_)
      if (f.first == name) return f.second;
    list_.emplace_back(name, Figure());
    return list_.back().second;
  }
  const std::vector<std::pair<std::string, Figure>>& all() const { return list_; }

 private:
  std::vector<std::pair<std::string, Figure>> list_;
};

// Runs pass(measured) once unmeasured (measured = false), then measuredRuns()
// times measured; the pass records its figures only when measured.
template <typename Pass>
void warmThenMeasure(Pass pass) {
  pass(false);
  for (int i = 0, n = measuredRuns(); i < n; ++i) pass(true);
}

// CPU time (user + system) of this process so far, in milliseconds.
inline double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// One unit against n units at once: runMs(units, &failed) runs the command
// on that many units and returns its milliseconds, adding the units that
// failed. Warm-up included in the failure counts. The CPU time of the whole
// process during a run (simulated units included), divided by the units,
// is kept beside the wall times.
struct OneAgainstMany {
  Figure one, all, ratio, cpuOne, cpuAll;
  int failedUnits = 0, unitRuns = 0;
  template <typename RunMs>
  void measure(int n, RunMs runMs) {
    warmThenMeasure([&](bool measured) {
      int f1 = 0, fn = 0;
      const double c0 = processCpuMs();
      const double a = runMs(1, &f1);
      const double c1 = processCpuMs();
      const double b = runMs(n, &fn);
      const double c2 = processCpuMs();
      failedUnits += f1 + fn;
      unitRuns += 1 + n;
      if (!measured) return;
      one.add(a);
      all.add(b);
      ratio.add(a > 0 ? b / a : 0.0);
      cpuOne.add(c1 - c0);
      cpuAll.add((c2 - c1) / n);
    });
  }
  // "CPU per unit  1 unit 30.1 ms (…), 64 units 25.3 ms (…)"
  std::string cpuText(int n) const {
    return "1 unit " + cpuOne.text() + ", " + std::to_string(n) + " units " + cpuAll.text();
  }
};

}  // namespace bench
