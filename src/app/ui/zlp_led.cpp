/*
 * Draws a 16 by 16 lamp from one of five pictures shared by all lamps. SetLed() swaps the picture
 * and asks for a repaint, and file-level counters record paints and picture assignments.
 */
#include "app/ui/zlp_led.h"

#include <QPainter>
#include <array>

// The resource file is compiled into a static library; its registration
// must be pulled in explicitly.
static void initResourcesOnce() {
  // A function-local static runs its initializer once, however often this is called.
  static const bool done = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)done;
}

void zlInitResources() { initResourcesOnce(); }

namespace {
uint64_t g_paints = 0;
uint64_t g_loads = 0;
const char* const kNames[] = {"l_gray", "l_red", "l_green", "l_blue", "l_yellow"};
}  // namespace

QString TZlpLed::pictureName(int state) {
  if (state < 0 || state > 4) return QString();
  return QString::fromLatin1(kNames[state]);
}

QPixmap TZlpLed::statePicture(int state) {
  // Filled on the first call, even one with an invalid state; a QPixmap needs the GUI application
  // to exist by then.
  static std::array<QPixmap, 5> pics;
  static bool loaded = false;
  if (!loaded) {
    initResourcesOnce();
    for (int i = 0; i < 5; ++i) pics[i] = QPixmap(QStringLiteral(":/leds/%1.png").arg(pictureName(i)));
    loaded = true;
  }
  if (state < 0 || state > 4) return QPixmap();
  return pics[state];
}

TZlpLed::TZlpLed(QWidget* owner) : QWidget(owner) {
  setFixedSize(16, 16);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  pic_ = statePicture(GRAY_LED);
  ++g_loads;
}

void TZlpLed::SetLed(TLED_SOST v) {
  if (v == FLED) return;
  FLED = v;
  // After red, an out-of-range value leaves red on screen but changes FLED, so setting red again
  // passes the check above and repaints.
  if (v < GRAY_LED || v > YELLOW_LED) return;  // stored; the picture stays
  pic_ = statePicture(v);
  ++g_loads;
  update();
}

void TZlpLed::paintEvent(QPaintEvent*) {
  ++g_paints;
  QPainter p(this);
  p.drawPixmap(0, 0, pic_);
}

uint64_t TZlpLed::paintCount() { return g_paints; }
uint64_t TZlpLed::pictureLoadCount() { return g_loads; }
void TZlpLed::resetCounters() {
  g_paints = 0;
  g_loads = 0;
}
