#pragma once
// The lamp of every indicator: a 16x16 transparent control showing one of
// five 10x10 lamp pictures at its top-left corner. It knows nothing of the
// unit; its owners set its state. Setting the state it already has does
// nothing at all (no picture reload, no repaint): the context display sets
// dozens of lamps many times a second.
#include <QPixmap>
#include <QWidget>
#include <cstdint>

enum TLED_SOST : int32_t {
  GRAY_LED = 0,
  RED_LED = 1,
  GREEN_LED = 2,
  BLUE_LED = 3,
  YELLOW_LED = 4,
};

class TZlpLed : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int ZlpLed READ zlpLedInt WRITE setZlpLedInt)

 public:
  explicit TZlpLed(QWidget* owner = nullptr);

  TLED_SOST ZlpLed() const { return FLED; }
  void setZlpLed(TLED_SOST v) { SetLed(v); }
  // Shows the picture of v; nothing when v is the current state. A value
  // outside 0..4 is stored and the picture stays as it was.
  void SetLed(TLED_SOST v);

  QSize sizeHint() const override { return {16, 16}; }

  // The picture currently shown (for tests and screenshots).
  const QPixmap& picture() const { return pic_; }

  // The picture of a state, registered once per program; null outside 0..4.
  static QPixmap statePicture(int state);
  // Resource name of a state's picture: "l_gray", "l_red", ...; empty outside 0..4.
  static QString pictureName(int state);

  // Counters over all lamps, for tests and benchmarks.
  static uint64_t paintCount();
  static uint64_t pictureLoadCount();
  static void resetCounters();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int zlpLedInt() const { return FLED; }
  void setZlpLedInt(int v) { SetLed(static_cast<TLED_SOST>(v)); }

  TLED_SOST FLED = GRAY_LED;
  QPixmap pic_;
};

// Makes the program's resources (lamp pictures, product picture) available;
// safe to call more than once.
void zlInitResources();
