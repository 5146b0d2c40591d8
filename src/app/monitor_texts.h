#pragma once
// Fixed texts of the device monitor: operating modes, month names and the
// captions the main window composes from the unit's context.
#include <QString>

// Operating-mode names by TCONTEXT::REGIME (0..2).
extern const char* const STR_REGIME[3];
// Month names in the genitive, by month 1..12 (element 0 is empty).
extern const char* const MONTHSTR[13];

namespace monitor {

// STR_REGIME[regime] as a QString; empty for values above 2.
QString regimeText(int regime);
// MONTHSTR[month] as a QString; empty outside 1..12.
QString monthText(int month);

inline constexpr const char* kVersionCaption = "ВЕРСИЯ ПО ";
inline constexpr const char* kRegimeCaption = "Режим : ";
inline constexpr const char* kHeaderTx = "ZOD \"Зарник\" Tx";
inline constexpr const char* kHeaderRx = "ZOD \"Зарник\" Rx";
// Unit-kind marks inside the firmware version text.
inline constexpr const char* kKindTx = "Тх";   // Cyrillic Te + Cyrillic small ha
inline constexpr const char* kKindRx = "Rх";   // Latin R + Cyrillic small ha

inline constexpr const char* kUnauthorizedUser = "Неавторизованный пользователь";
inline constexpr const char* kWrongPassword = "Введён неправильный пароль\r";

}  // namespace monitor
