#pragma once
// Measurement state of the global store: the samples read from the unit, the
// samples loaded from a file, the text lines of the last display and the
// byte image of the unit's sample area.
#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <cstdint>

#include "core/pix_records.h"

struct TPixStore {
  QVector<TPIX> PIXLIST;      // samples read from the unit
  QVector<TPIX> PIXLISTREAD;  // samples loaded from a file
  QStringList PIXSTRLST;      // text lines of the last display, header first
  QByteArray BUF_PIX = QByteArray(PAGES_PIX * SIZE_PIX_PAGE, '\0');  // page p at (p - 64) * 1024
  int32_t COUNT_PIX = 0;      // samples read so far
};
