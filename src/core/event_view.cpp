/*
 * Filters a journal into display rows and renders them as semicolon-separated text lines.
 * REFRESHEVLIST fills the parallel arrays of TEvDisplay, where one index means the same row, and
 * stores each distinct description once, with rows pointing to it through descId. lines() then
 * joins number, time stamp, type and description, so it has to run after a successful refresh.
 */
#include "core/event_view.h"

#include <algorithm>
#include <unordered_map>

#include "core/event_core.h"
#include "core/event_texts.h"

// Leaves page as it was; REFRESHEVLIST sets it right after clearing.
void TEvDisplay::clear() {
  shown = false;
  ev.clear();
  journal.clear();
  number.clear();
  descId.clear();
  descs.clear();
}

QString evHeaderLine() { return QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"); }

namespace {

// ASCII digits, at least `width` of them, into p; returns the end.
char* putNum(char* p, unsigned v, int width) {
  // Digits come out lowest first and are then reversed. Width is only a minimum: 7 at width 3
  // gives "007", while 12345 at width 4 keeps five digits.
  char rev[12];
  int n = 0;
  do {
    rev[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < width) rev[n++] = '0';
  while (n) *p++ = rev[--n];
  return p;
}

// Date and time text as ASCII into buf; returns its length.
int dateTimeChars(const TCLOCK& c, char* buf) {
  char* p = buf;
  // Date and time are checked separately, so a bad date still leaves the time visible after the
  // three spaces. No terminating zero is written; callers use the returned length.
  if (CHECK_DAY(c.DAY, c.MONTH, c.YEAR)) {
    p = putNum(p, 2000u + c.YEAR, 4);
    *p++ = '\\';
    p = putNum(p, c.MONTH, 2);
    *p++ = '\\';
    p = putNum(p, c.DAY, 2);
  }
  *p++ = ' ';
  *p++ = ' ';
  *p++ = ' ';
  if (c.HOUR <= 23 && c.MIN <= 59 && c.SEC <= 59 && c.MSEC.get() <= 999) {
    p = putNum(p, c.HOUR, 2);
    *p++ = ':';
    p = putNum(p, c.MIN, 2);
    *p++ = ':';
    p = putNum(p, c.SEC, 2);
    *p++ = '.';
    p = putNum(p, c.MSEC.get(), 3);
  }
  return int(p - buf);
}

}  // namespace

QString evNumberText(int n) {
  char buf[16];
  char* e = putNum(buf, unsigned(n < 0 ? 0 : n), 4);
  return QString::fromLatin1(buf, e - buf);
}

QString evDateTimeText(const TCLOCK& c) {
  char buf[40];
  return QString::fromLatin1(buf, dateTimeChars(c, buf));
}

QString evTypeText(int page) {
  switch (page) {
    case 0: return QStringLiteral("Сраб");
    case 1: return QStringLiteral("Опер");
    case 2: return QStringLiteral("Техн");
    default: return QStringLiteral("Итог");
  }
}

int TEvDisplay::rowPage(int row) const {
  // Only the combined page looks up a row's own journal. A missing or out-of-range entry falls
  // back to 3, which keeps the index into types in lines() valid.
  if (page != 3) return page;
  const int j = row >= 0 && size_t(row) < journal.size() ? journal[size_t(row)] : -1;
  return j >= 0 && j <= 2 ? j : 3;
}

QString TEvDisplay::typeText(int row) const { return evTypeText(rowPage(row)); }

QStringList TEvDisplay::lines() const {
  QStringList out;
  // Before a refresh there is not even a header; a refresh that matched no rows gives the header
  // alone.
  if (!shown) return out;
  out.reserve(size() + 1);
  out << evHeaderLine();
  const QString types[4] = {evTypeText(0), evTypeText(1), evTypeText(2), evTypeText(3)};
  for (int i = 0; i < size(); ++i) {
    const QString& type = types[rowPage(i)];
    char buf[64];
    char* p = putNum(buf, unsigned(std::max(0, number[size_t(i)])), 4);
    *p++ = ';';
    *p++ = ' ';
    p += dateTimeChars(ev[size_t(i)].CLOCK, p);
    *p++ = ';';
    *p++ = ' ';
    const QString& d = descs[int(descId[size_t(i)])];
    QString line;
    line.reserve(int(p - buf) + type.size() + d.size() + 6);
    line += QLatin1String(buf, p - buf);
    line += type;
    line += QLatin1String("; ");
    line += d;
    line += QLatin1String("; ");
    out << line;
  }
  return out;
}

bool REFRESHEVLIST(const std::vector<TEVENT_V7>& list, const TEvFilter& f, TEvDisplay& out,
                   const std::vector<int8_t>* journals) {
  // A refused call leaves the previous contents of out untouched.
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
    // COMPARE_DATE lets implausible stamps pass, so this flag is what removes them.
    if (f.goodDate && !CHECKTIME(e.CLOCK, f.yearNow)) continue;
    if (!COMPARE_DATE(e, f.date, f.sortMode, f.yearNow)) continue;
    // The text depends on just these three bytes while btx and brx stay fixed, so equal keys can
    // share one description.
    const uint32_t key = (uint32_t(e.TIP) << 16) | (uint32_t(e.EVENT) << 8) | e.DATA;
    auto it = ids.find(key);
    if (it == ids.end()) {
      it = ids.emplace(key, uint32_t(out.descs.size())).first;
      out.descs << eventText(e, f.btx, f.brx);
    }
    out.ev.push_back(e);
    if (f.page == 3) out.journal.push_back(journals && i < journals->size() ? (*journals)[i] : int8_t(-1));
    // Numbers follow the position in the full list, so filtered-out events leave gaps: with cnt 0,
    // index 4 is shown as 5.
    out.number.push_back(int32_t(f.cnt + int(i) + 1));
    out.descId.push_back(it->second);
  }
  return true;
}
