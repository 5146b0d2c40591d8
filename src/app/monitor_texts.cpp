/*
 * Holds the operating-mode and month name tables and turns an index into a QString, or a null one
 * when it is out of range.
 */
#include "app/monitor_texts.h"

const char* const STR_REGIME[3] = {"Выведен", "Готов", "Введён"};

const char* const MONTHSTR[13] = {"",       "января",  "февраля", "марта",    "апреля",
                                  "мая",    "июня",    "июля",    "августа",  "сентября",
                                  "октября", "ноября", "декабря"};

namespace monitor {

QString regimeText(int regime) {
  // Negative values are refused too, so the array is never indexed outside 0..2.
  if (regime < 0 || regime > 2) return {};
  return QString::fromUtf8(STR_REGIME[regime]);
}

QString monthText(int month) {
  if (month < 1 || month > 12) return {};
  return QString::fromUtf8(MONTHSTR[month]);
}

}  // namespace monitor
