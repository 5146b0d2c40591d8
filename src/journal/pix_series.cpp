/*
 * Turns the rows of an item model into time-ordered plot points with their value ranges. plotData
 * takes each row's stamp and three values, preferring typed data under PixValueRole and otherwise
 * parsing the displayed text. A row with any unreadable part is counted and dropped. One
 * LocalClock serves a whole plotData call, so its cache of converted hours is shared by the rows,
 * while parseStamp makes a fresh one each time.
 */
#include "journal/pix_series.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <algorithm>

namespace pix {

namespace {

// n decimal digits of s at pos; -1 when any is not a digit.
int digits(const QString& s, int pos, int n) {
  // There is no length check here: the caller must make sure that pos + n stays within s, as
  // stampWith does by testing the sizes first.
  int v = 0;
  for (int k = 0; k < n; ++k) {
    const QChar ch = s.at(pos + k);
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch.unicode() - '0');
  }
  return v;
}

// Local time to ms since the epoch, with the start of each local hour
// converted once (the time-zone rules are slow to ask for every sample).
class LocalClock {
 public:
  qint64 msecs(const QDate& d, const QTime& t) {
    // Days times 24 plus the hour gives each local hour its own key.
    const qint64 key = d.toJulianDay() * 24 + t.hour();
    auto it = hours_.constFind(key);
    if (it == hours_.constEnd()) it = hours_.insert(key, QDateTime(d, QTime(t.hour(), 0)).toMSecsSinceEpoch());
    // The rest is plain arithmetic on the cached hour: 13:05:02.250 adds (5 * 60 + 2) * 1000 + 250
    // = 302250 ms to the value for 13:00.
    return *it + (t.minute() * 60 + t.second()) * 1000 + t.msec();
  }

 private:
  QHash<qint64, qint64> hours_;
};

bool stampWith(LocalClock& clock, const QString& date, const QString& time, qint64* msecs) {
  // dd\mm\yy
  if (date.size() != 8 || date.at(2) != '\\' || date.at(5) != '\\') return false;
  // hh:mm:ss.zzz
  if (time.size() != 12 || time.at(2) != ':' || time.at(5) != ':' || time.at(8) != '.') return false;
  const int d = digits(date, 0, 2), mo = digits(date, 3, 2), y = digits(date, 6, 2);
  const int h = digits(time, 0, 2), mi = digits(time, 3, 2), s = digits(time, 6, 2), ms = digits(time, 9, 3);
  if (d < 0 || mo < 0 || y < 0 || h < 0 || mi < 0 || s < 0 || ms < 0) return false;
  const QDate qd(2000 + y, mo, d);
  const QTime qt(h, mi, s, ms);
  // Digits alone do not make a date: 31\02\24 passes the checks above and is refused here.
  if (!qd.isValid() || !qt.isValid()) return false;
  *msecs = clock.msecs(qd, qt);
  return true;
}

QVariant cell(const QAbstractItemModel& m, int row, int column, int role) {
  return m.data(m.index(row, column), role);
}

bool readValue(const QAbstractItemModel& m, int row, int column, const QLocale& locale, double* v) {
  const QVariant raw = cell(m, row, column, PixValueRole);
  // A typed value decides the result alone; if it does not convert to a number, the text is not
  // tried.
  if (raw.isValid()) {
    bool ok = false;
    *v = raw.toDouble(&ok);
    return ok;
  }
  return parseValue(cell(m, row, column, Qt::DisplayRole).toString(), locale, v);
}

}  // namespace

bool parseStamp(const QString& date, const QString& time, qint64* msecs) {
  LocalClock clock;
  return stampWith(clock, date, time, msecs);
}

bool parseValue(const QString& text, const QLocale& locale, double* v) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  double x = locale.toDouble(t, &ok);
  // Text the locale rejects gets a second try under C rules with commas turned into points, so
  // "12,34" becomes "12.34". *v is written only on success.
  if (!ok) x = QLocale::c().toDouble(QString(t).replace(',', '.'), &ok);
  if (ok) *v = x;
  return ok;
}

PlotData plotData(const QAbstractItemModel& m, const PlotColumns& c, const QLocale& locale) {
  PlotData out;
  const int rows = m.rowCount();
  const int cols = m.columnCount();
  for (int col : {c.date, c.time, c.u, c.i, c.uprm})
    if (col < 0 || col >= cols) {
      // One column outside the model makes every row unreadable, so all are counted as skipped and
      // the ranges stay 0.
      out.skipped = rows;
      return out;
    }
  out.points.reserve(rows);
  LocalClock clock;
  for (int r = 0; r < rows; ++r) {
    PlotPoint p;
    p.row = r;
    const QVariant stamp = cell(m, r, c.date, PixValueRole);
    bool ok = false;
    // A typed stamp carries date and time together, so the time column is not read. An invalid one
    // drops the row without trying the text.
    if (stamp.isValid()) {
      const QDateTime dt = stamp.toDateTime();
      ok = dt.isValid();
      if (ok) p.t = dt.toMSecsSinceEpoch();
    } else {
      ok = stampWith(clock, cell(m, r, c.date, Qt::DisplayRole).toString(),
                     cell(m, r, c.time, Qt::DisplayRole).toString(), &p.t);
    }
    ok = ok && readValue(m, r, c.u, locale, &p.u) && readValue(m, r, c.i, locale, &p.i) &&
         readValue(m, r, c.uprm, locale, &p.uprm);
    if (!ok) {
      ++out.skipped;
      continue;
    }
    out.points.push_back(p);
  }
  // Must come before the ranges, which take tMin and tMax from the first and last point.
  std::stable_sort(out.points.begin(), out.points.end(),
                   [](const PlotPoint& a, const PlotPoint& b) { return a.t < b.t; });
  if (!out.points.isEmpty()) {
    out.tMin = out.points.front().t;
    out.tMax = out.points.back().t;
    // Starting from a real point keeps 0 out of the ranges. Points with u 10, uprm 12 and u 9,
    // uprm 11 give vMin 9 and vMax 12.
    out.vMin = out.vMax = out.points.front().u;
    out.iMin = out.iMax = out.points.front().i;
    for (const PlotPoint& p : out.points) {
      out.vMin = std::min({out.vMin, p.u, p.uprm});
      out.vMax = std::max({out.vMax, p.u, p.uprm});
      out.iMin = std::min(out.iMin, p.i);
      out.iMax = std::max(out.iMax, p.i);
    }
  }
  return out;
}

}  // namespace pix
