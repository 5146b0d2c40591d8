/*
 * Checks which state a lamp stores, which picture it shows and when it repaints, then the picture
 * resources themselves. The tests of state and picture use a lamp that is never shown, while the
 * repaint test takes one in a visible host from Shown. Paint and load counters are static and so
 * not tied to one lamp, which is why that test resets them after its setup has settled.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "app/ui/zlp_led.h"
#include "support/test_support.h"

namespace {

struct Shown {
  QWidget host;
  // Owned by host as its parent, so it is freed with host and needs no delete.
  TZlpLed* led;
  Shown() {
    host.resize(40, 40);
    led = new TZlpLed(&host);
    host.show();
    zltest::waitFor([&] { return host.isVisible() && TZlpLed::paintCount() > 0; }, 2000);
    // The predicate is never true, so this wait runs its full 50 ms.
    zltest::waitFor([] { return false; }, 50);  // let the first paints settle
  }
};

TEST(TZlpLed, NewLampIsGray16x16) {
  TZlpLed l;
  EXPECT_EQ(l.ZlpLed(), GRAY_LED);
  EXPECT_EQ(l.size(), QSize(16, 16));
  EXPECT_EQ(l.picture().toImage(), TZlpLed::statePicture(GRAY_LED).toImage());
  EXPECT_TRUE(l.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(TZlpLed, SameStateLoadsNothingAndDoesNotRepaint) {
  Shown s;
  s.led->SetLed(RED_LED);
  zltest::waitFor([] { return false; }, 50);
  // Zeroed only after the first switch to red has had time to paint; otherwise that load and
  // repaint would count against the 100 repeats.
  TZlpLed::resetCounters();
  for (int i = 0; i < 100; ++i) s.led->SetLed(RED_LED);
  zltest::waitFor([] { return false; }, 50);
  EXPECT_EQ(TZlpLed::paintCount(), 0u);
  EXPECT_EQ(TZlpLed::pictureLoadCount(), 0u);
  // A change repaints (the counter sees paints at all).
  s.led->SetLed(GREEN_LED);
  EXPECT_TRUE(zltest::waitFor([] { return TZlpLed::paintCount() > 0; }, 2000));
  EXPECT_EQ(TZlpLed::pictureLoadCount(), 1u);
  EXPECT_EQ(s.led->picture().toImage(), TZlpLed::statePicture(GREEN_LED).toImage());
}

TEST(TZlpLed, OutOfRangeStoredPictureKept) {
  TZlpLed l;
  l.SetLed(BLUE_LED);
  const QImage blue = l.picture().toImage();
  // 7 is stored as given, but the blue picture stays; -1 through the property behaves the same,
  // and a valid state then changes the picture again.
  l.SetLed(static_cast<TLED_SOST>(7));
  EXPECT_EQ(int(l.ZlpLed()), 7);
  EXPECT_EQ(l.picture().toImage(), blue);
  l.setProperty("ZlpLed", -1);
  EXPECT_EQ(int(l.ZlpLed()), -1);
  EXPECT_EQ(l.picture().toImage(), blue);
  l.setProperty("ZlpLed", int(YELLOW_LED));
  EXPECT_EQ(l.property("ZlpLed").toInt(), int(YELLOW_LED));
  EXPECT_EQ(l.picture().toImage(), TZlpLed::statePicture(YELLOW_LED).toImage());
}

TEST(TZlpLed, PicturesArePaletteLampsWithTransparentCorners) {
  zlInitResources();
  struct Case { int state; const char* name; QRgb body; };
  const Case cases[] = {{GRAY_LED, "l_gray", 0xC0C0C0}, {RED_LED, "l_red", 0xFF6000}, {GREEN_LED, "l_green", 0x00FF00},
                        {BLUE_LED, "l_blue", 0x0000FF}, {YELLOW_LED, "l_yellow", 0xFFFF00}};
  for (const Case& c : cases) {
    EXPECT_EQ(TZlpLed::pictureName(c.state), c.name);
    const QImage img(QStringLiteral(":/leds/%1.png").arg(c.name));
    ASSERT_FALSE(img.isNull()) << c.name;
    EXPECT_EQ(img.size(), QSize(10, 10)) << c.name;
    EXPECT_EQ(img.format(), QImage::Format_Indexed8) << c.name;
    for (QPoint p : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)})
      EXPECT_EQ(qAlpha(img.pixel(p)), 0) << c.name;
    // pixel() returns 0xAARRGGBB, so the mask drops alpha: opaque 0xFFFF6000 compares as 0xFF6000.
    EXPECT_EQ(img.pixel(6, 7) & 0xFFFFFF, c.body) << c.name;         // lower right: the lamp's colour
    EXPECT_EQ(img.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu) << c.name;      // highlight upper left
  }
  EXPECT_TRUE(TZlpLed::statePicture(5).isNull());
}

}  // namespace
