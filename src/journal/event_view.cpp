/*
 * Filters a journal list into a display and formats its cells as text, both for the table and for
 * export lines. The display keeps parallel arrays of events, numbers and description ids, with
 * each id pointing into a shared list of texts.
 */
#include "journal/event_view.h"

#include <unordered_map>

#include "journal/event_core.h"
#include "journal/event_texts.h"

void TEvDisplay::clear() {
  shown = false;
  ev.clear();
  number.clear();
  descId.clear();
  descs.clear();
}

QString evHeaderLine() { return QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"); }

QString evNumberText(int n) { return QString::asprintf("%4.4d", n); }

QString evDateTimeText(const TCLOCK& c) {
  QString date, time;
  // Date and time are checked separately, so a bad one is left blank while the other still shows.
  // The sort key for this column relies on the same two checks.
  if (CHECK_DAY(c.DAY, c.MONTH, c.YEAR))
    date = QString::asprintf("%04d\\%02d\\%02d", int(c.YEAR) + 2000, int(c.MONTH), int(c.DAY));
  if (c.HOUR <= 23 && c.MIN <= 59 && c.SEC <= 59 && c.MSEC.get() <= 999)
    time = QString::asprintf("%02d:%02d:%02d.%03d", int(c.HOUR), int(c.MIN), int(c.SEC), int(c.MSEC.get()));
  return date + QStringLiteral("   ") + time;
}

QString evTypeText(int page) {
  switch (page) {
    case 0: return QStringLiteral("Сраб");
    case 1: return QStringLiteral("Опер");
    case 2: return QStringLiteral("Техн");
    default: return QStringLiteral("Итог");
  }
}

QStringList TEvDisplay::lines() const {
  QStringList out;
  if (!shown) return out;
  out.reserve(size() + 1);
  out << evHeaderLine();
  const QString type = evTypeText(page);
  const QString sep = QStringLiteral("; ");
  for (int i = 0; i < size(); ++i)
    out << evNumberText(number[size_t(i)]) + sep + evDateTimeText(ev[size_t(i)].CLOCK) + sep + type + sep +
               description(i) + sep;
  return out;
}

bool REFRESHEVLIST(const std::vector<TEVENT_V7>& list, const TEvFilter& f, TEvDisplay& out) {
  // On refusal the output keeps its former content. Success can still mean no rows, when the
  // filters reject every event.
  if (f.page < 0 || f.page > 3 || list.empty()) return false;
  out.clear();
  out.shown = true;
  out.page = f.page;
  out.ev.reserve(list.size());
  out.number.reserve(list.size());
  out.descId.reserve(list.size());
  std::unordered_map<uint32_t, uint32_t> ids;
  for (size_t i = 0; i < list.size(); ++i) {
    const TEVENT_V7& e = list[i];
    if (f.goodDate && !CHECKTIME(e.CLOCK, f.yearNow)) continue;
    if (!COMPARE_DATE(e, f.date, f.sortMode, f.yearNow)) continue;
    // The description is made once per combination of the three codes, so it may depend on nothing
    // else in the event. Codes 0x02, 0x10 and 0x05 give 0x021005.
    const uint32_t key = (uint32_t(e.TIP) << 16) | (uint32_t(e.EVENT) << 8) | e.DATA;
    auto it = ids.find(key);
    if (it == ids.end()) {
      it = ids.emplace(key, uint32_t(out.descs.size())).first;
      out.descs << eventText(e, f.btx, f.brx);
    }
    out.ev.push_back(e);
    // Numbers count positions before filtering: with cnt 0 the fifth event stays 5 even if the
    // first four are dropped.
    out.number.push_back(int32_t(f.cnt + int(i) + 1));
    out.descId.push_back(it->second);
  }
  return true;
}
