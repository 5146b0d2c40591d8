#pragma once
// The points of the measurement plot, read from the list the window shows:
// one row per sample, with the date, the time and the three values in their
// columns. The plot follows whatever rows that model has, so a filter or a
// proxy in front of the list narrows the plot as it narrows the list.
//
// Each cell is taken from PixValueRole when the model answers it (a QDateTime
// in the date column, a double in a value column); otherwise the cell's text
// is read as the list shows it: date "dd\mm\yy", time "hh:mm:ss.zzz", values
// with the locale's decimal separator.
#include <QLocale>
#include <QVector>
#include <QtGlobal>

class QAbstractItemModel;

namespace pix {

inline constexpr int PixValueRole = Qt::UserRole + 1;

// Columns of the list the points are read from (the measurement list's own
// layout by default).
struct PlotColumns {
  int date = 1;
  int time = 2;
  int u = 3;     // Uлф, V
  int i = 4;     // Iлф, A
  int uprm = 5;  // Uпрм, V
};

struct PlotPoint {
  qint64 t = 0;  // local time of the sample, ms since the epoch
  double u = 0, i = 0, uprm = 0;
  int row = 0;   // row of the model
};

struct PlotData {
  QVector<PlotPoint> points;  // in time order (rows of equal time keep their order)
  int skipped = 0;            // rows without a valid date, time or value
  qint64 tMin = 0, tMax = 0;
  double vMin = 0, vMax = 0;  // over Uлф and Uпрм
  double iMin = 0, iMax = 0;  // over Iлф
};

// Reads the rows of m. Never throws; a row that cannot be read is counted in
// skipped and left out.
PlotData plotData(const QAbstractItemModel& m, const PlotColumns& c = {}, const QLocale& locale = QLocale());

// "dd\mm\yy" and "hh:mm:ss.zzz" (two-digit year from 2000) as local time.
bool parseStamp(const QString& date, const QString& time, qint64* msecs);
// A value as the list shows it ("12,34" or "12.34").
bool parseValue(const QString& text, const QLocale& locale, double* v);

}  // namespace pix
