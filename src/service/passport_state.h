#pragma once
// Passport state of the global store: the current passport record and the
// serial number last typed in the serial-number prompt.
#include <QString>

#include "service/passport.h"

struct TPassportState {
  TINFO INFO{};
  QString S_NUM;
};
