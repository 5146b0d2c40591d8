#pragma once
// Passport state of the global store: the current passport record and the
// serial number last typed in the serial-number prompt.
#include <QString>

#include "core/passport.h"

struct TPassportState {
  TINFO INFO{};
  QString S_NUM;
  // The serial number that names a save: the one typed for the unit linked;
  // without a unit, the loaded passport's (the typed one when it has none).
  QString nameSerial(bool linked) const {
    if (linked) return S_NUM;
    const QString dev = passport::fieldText(INFO, IF_DEVNUM).trimmed();
    return dev.isEmpty() ? S_NUM : dev;
  }
};
