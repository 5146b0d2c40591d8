#pragma once
// What one display of a version-7 journal shows: the events that pass the
// filters with their numbers and descriptions, and the text lines made from
// them (the header line first) for the text export.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/event_records.h"

struct TJournalStore;

struct TEvDisplay {
  bool shown = false;                // made by a display (a journal never shown has no lines)
  int page = 0;                      // 0..2, 3 combined
  std::vector<TEVENT_V7> ev;         // shown events, list order
  std::vector<int8_t> journal;       // combined display: the journal (0..2) of each row, -1 unknown
  std::vector<int32_t> number;       // their numbers (position in the list + first number)
  std::vector<uint32_t> descId;      // index into descs
  QStringList descs;                 // distinct descriptions

  int size() const { return int(ev.size()); }
  void clear();
  QString description(int row) const { return descs[int(descId[size_t(row)])]; }
  // The page whose type the row shows: its own journal in the combined
  // display (3 when that is not known), else the display's page.
  int rowPage(int row) const;
  QString typeText(int row) const;
  // EVSTRLST: the header line and one line per row; nothing when never shown.
  QStringList lines() const;
};

// Header line of the text lines of a display.
QString evHeaderLine();
// "%4.4d".
QString evNumberText(int n);
// Date (when the day exists) + three blanks + time (when in range).
QString evDateTimeText(const TCLOCK& c);
// "Сраб", "Опер", "Техн", "Итог".
QString evTypeText(int page);

struct TEvFilter {
  int page = 0;
  QDate date;
  bool btx = false, brx = false;
  int cnt = 0;             // first number
  bool goodDate = false;   // plausible stamps only
  int sortMode = 0;        // 0 none, 1 same day, 2 later, 3 earlier
  bool fromFile = false;
  int yearNow = 2000;
};

// REFRESHEVLIST without the widget: the rows of a display of list
// f.page. Returns false (and leaves out alone) when the page does not exist
// or its list is empty. `journals`, for the combined list, names the journal
// of each event of `list`.
bool REFRESHEVLIST(const std::vector<TEVENT_V7>& list, const TEvFilter& f, TEvDisplay& out,
                   const std::vector<int8_t>* journals = nullptr);
