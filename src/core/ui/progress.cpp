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
