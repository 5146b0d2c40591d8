#pragma once
// The service report of an archive: what a visit leaves as its record. The
// unit (kind, serial number, firmware), the archive's date and the engineer
// (user, phone, e-mail of the passport); the passport; every parameter page
// with the editor's captions and values; each journal's summary (count,
// first and last date, counts per event type, the last 50 events as the
// text export shows them); the measurements (count, time range, minimum,
// mean and maximum of Uлф, Iлф and Uпрм, and the plot); the differences
// from the previous archive of the same unit in the same folder. Made as
// HTML (self-contained, the plot embedded) and as PDF with Qt's own writer
// (fonts embedded, page numbers). Whatever could not be read is named in
// the report itself.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>
#include <vector>

#include "core/passport.h"
#include "core/pix_records.h"
#include "params/param_compare.h"

namespace report {

struct JournalSummary {
  QString caption;  // "Журнал срабатываний"
  int count = 0;
  QString first, last;                           // dates of the first and last events
  std::vector<std::pair<QString, int>> perType;  // event text -> count, most frequent first
  QStringList lastLines;                         // header line and the last 50 events
};

struct Stat {
  double min = 0, mean = 0, max = 0;
};

struct MeasurementSummary {
  int count = 0;
  QString first, last;  // time range
  Stat u, i, uprm;      // volts, amperes, volts
  QVector<TPIX> samples;
};

struct ReportData {
  QString archive;      // file name
  QDateTime archiveDate;
  bool ok = false;      // the archive could be read at all
  QString error;        // why not
  params::ParamSet params;
  TINFO passport{};
  std::vector<JournalSummary> journals;
  bool journalsFound = false;
  MeasurementSummary pix;
  bool pixFound = false;
  QString previous;     // file name of the previous archive of the unit; empty: none
  params::Comparison changes;
  QStringList problems;  // what could not be read, each with the reason
  QDateTime made;
};

// Reads the archive (a read-all or parameter archive, ".zip") and looks for
// the previous archive of the same unit beside it.
ReportData gatherReport(const QString& zipPath, const QDateTime& now = QDateTime::currentDateTime());

// The archive's date: the stamp in its name (yyyy_MM_dd__hh_mm_ss), else the
// file's modification time.
QDateTime archiveDate(const QString& zipPath);

// The measurement plot as a picture.
QImage measurementPlot(const MeasurementSummary& m, const QSize& size = QSize(1000, 360));

// The report as an HTML document; plotSource: the picture's "src" (a data
// URL for a file of its own, a resource name for the PDF).
QString reportHtml(const ReportData& d, const QString& plotSource);
// Self-contained HTML file (the plot embedded as a data URL).
bool writeReportHtml(const ReportData& d, const QString& file, QString* why);
// PDF with Qt's writer: A4, fonts embedded, page numbers at the foot.
// Needs a QGuiApplication.
bool writeReportPdf(const ReportData& d, const QString& file, QString* why);

}  // namespace report
