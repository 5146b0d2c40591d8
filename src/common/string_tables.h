#pragma once
// Fixed texts of the user interface that several windows share.
#include <QString>

// Window captions, by window index. The file tree and the window list find
// windows by these captions.
inline constexpr int STR_WIN_COUNT = 10;
extern const QString STR_WIN[STR_WIN_COUNT];

// Indices into STR_WIN.
enum StrWinIndex : int {
  WIN_MAIN = 0,
  WIN_PASSWORD = 1,
  WIN_ABOUT = 2,
  WIN_PARAM = 3,
  WIN_EVENT = 4,
  WIN_TEST = 5,
  WIN_CALIBR = 6,
  WIN_ID = 7,
  WIN_EVENT_V7 = 8,
  WIN_NONE = 9,
};

// Unit versions offered when a task file is prepared without a unit.
inline constexpr int STR_OFFLINE_COUNT = 8;
extern const QString STR_OFFLINE[STR_OFFLINE_COUNT];

// Text of the About box, lines separated by "\r": the program line, the
// version line and the maker's lines.
QString ABOUT_TEXT();
