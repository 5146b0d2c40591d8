// Lamp updates as the context display makes them: 38 lamps set on every
// context reply. Prints the time per SetLed call and the repaints caused,
// for a steady display (nothing changes) and for one where every lamp
// changes on every reply. Each case runs once to warm up and then at least
// three times measured (ZL_BENCH_RUNS); the figures are medians with their
// spread.
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "app/ui/zlp_led.h"
#include "bench_stats.h"
#include "tests/support/test_support.h"

namespace {

// Lets the pending repaints run; the event loop sleeps between events.
void settle() { zltest::settle(100); }

void run(const char* what, std::vector<TZlpLed*>& leds, int replies, bool changing) {
  bench::Figure perCall, repaints, loads;
  bench::warmThenMeasure([&](bool measured) {
    // Every run starts from the same lamps.
    for (size_t i = 0; i < leds.size(); ++i) leds[i]->SetLed(TLED_SOST(i % 3));
    settle();
    TZlpLed::resetCounters();
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < replies; ++r) {
      for (size_t i = 0; i < leds.size(); ++i) {
        const TLED_SOST s = changing ? TLED_SOST((r + i) % 2 ? RED_LED : GRAY_LED) : TLED_SOST(i % 3);
        leds[i]->SetLed(s);
      }
      QCoreApplication::processEvents();  // one context reply, then the event loop runs
    }
    const qint64 ns = t.nsecsElapsed();
    settle();
    if (!measured) return;
    const double calls = double(replies) * double(leds.size());
    perCall.add(double(ns) / calls);
    repaints.add(double(TZlpLed::paintCount()));
    loads.add(double(TZlpLed::pictureLoadCount()));
  });
  std::printf("%-10s replies=%d lamps=%zu\n", what, replies, leds.size());
  std::printf("  per SetLed (incl. event loop)  %s\n", perCall.text("%.1f", " ns").c_str());
  std::printf("  repaints                       %s\n", repaints.text("%.0f", "").c_str());
  std::printf("  picture loads                  %s\n", loads.text("%.0f", "").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QWidget host;
  auto* g = new QGridLayout(&host);
  std::vector<TZlpLed*> leds;
  for (int i = 0; i < 38; ++i) {
    leds.push_back(new TZlpLed(&host));
    g->addWidget(leds.back(), i % 8, i / 8);
  }
  host.show();
  for (size_t i = 0; i < leds.size(); ++i) leds[i]->SetLed(TLED_SOST(i % 3));
  settle();
  run("steady", leds, 2000, false);
  run("changing", leds, 2000, true);
  return 0;
}
