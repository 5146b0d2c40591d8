#pragma once
// Calendar check shared by the journal stamps and the archive names.

// The day exists in the month; February has 29 days when the (two-digit or
// full) year is divisible by 4, as the unit's own calendar counts.
inline bool CHECK_DAY(int day, int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day < 1 || month < 1 || month > 12) return false;
  const int len = (month == 2 && year % 4 == 0) ? 29 : kDays[month - 1];
  return day <= len;
}
