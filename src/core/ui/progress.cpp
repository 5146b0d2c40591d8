#include "core/ui/progress.h"

#include <QProgressBar>

void SETPROGRESS(QProgressBar* bar, int position, int max) {
  if (!bar) return;
  if (max > 0) {
    bar->setMaximum(max);
    bar->setVisible(true);
  }
  if (position <= bar->maximum()) bar->setValue(position);
}

void HIDEPROGRESS(QProgressBar* bar) {
  if (!bar) return;
  bar->setValue(0);
  bar->setVisible(false);
}

// The bar's own rules, with its minimum at 0: a value outside the range is
// not taken, and a range that no longer holds the value resets it.
void ProgressState::setValue(int v) {
  if (v < 0 || v > max_) return;
  value_ = v;
}

void ProgressState::set(int position, int max) {
  touched_ = true;
  if (max > 0) {
    max_ = max;
    if (value_ > max_) value_ = -1;
    shown_ = true;
  }
  if (position <= max_) setValue(position);
}

void ProgressState::hide() {
  touched_ = true;
  setValue(0);
  shown_ = false;
}

void ProgressState::applyTo(QProgressBar* bar) const {
  if (!bar || !touched_) return;
  bar->setMaximum(max_);
  if (value_ < 0)
    bar->reset();
  else
    bar->setValue(value_);
  bar->setVisible(shown_);
}
