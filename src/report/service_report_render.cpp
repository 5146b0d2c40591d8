// The service report written out: HTML and PDF, and the measurement plot.
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

#include "params/param_compare_text.h"
#include "report/service_report.h"

namespace report {

namespace {

// Used both to register the picture in the PDF's document and as the src in its HTML. The two must
// be the same, or the plot isn't found.
const char* const kPlotResource = "zl-report-plot.png";

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Russian number format with a decimal comma: 12.5 with two decimals becomes "12,50".
QString num(double v, int decimals) { return QLocale(QLocale::Russian).toString(v, 'f', decimals); }

// Escapes both cells itself, so callers pass plain text; text escaped beforehand would show its
// entities. Both values go into one arg call, so a "%2" inside the first cell is not taken for a
// placeholder.
QString row2(const QString& a, const QString& b) {
  return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(esc(a), esc(b));
}

// A set with both flags is titled as Tx, since tx is tested first; with neither flag the title has
// no direction.
QString kindTitle(const params::ParamSet& s) {
  return s.tx ? QStringLiteral("ZOD «Зарник» Tx") : s.rx ? QStringLiteral("ZOD «Зарник» Rx") : QStringLiteral("ZOD «Зарник»");
}

// The fonts the report is set in: a Debian font package, found at run time.
QString reportFontFamily() {
  // The static initializer runs once, so the font files are registered on the first call and later
  // calls return the stored name. It is empty if no file could be loaded, and the callers then use
  // the default QFont.
  static const QString family = [] {
    QString found;
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}) {
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
      // The loop goes on after the first family is found: the bold and monospaced files must be
      // registered too, for headings and the event lines.
      if (id >= 0 && found.isEmpty()) found = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return found;
  }();
  return family;
}

QString parameterPages(const ReportData& d) {
  // Every row of every page the unit has: the comparison of the set with itself.
  const params::Comparison all = params::compareParamSets(d.params, d.params);
  QString h;
  int lastPage = -1;
  for (const params::CompareRow& r : all.rows) {
    if (r.page == params::kOtherBytesPage) continue;
    // A change of page closes the open table and starts a new heading and table. This relies on
    // the rows of a page standing together; a page that came back later would get a second
    // heading.
    if (r.page != lastPage) {
      if (lastPage >= 0) h += QStringLiteral("</table>\n");
      h += QStringLiteral("<h3>%1</h3>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">\n")
               .arg(esc(params::comparePageCaption(r.page)));
      lastPage = r.page;
    }
    // Left and right are the same set here, so either column would do.
    h += row2(r.caption, r.left);
  }
  if (lastPage >= 0) h += QStringLiteral("</table>\n");
  return h;
}

// Without a journal file it writes one sentence. If a file was found but refused, the list of
// journals is empty and so is this part; the reason then stands in the report's list of problems.
QString journalsPart(const ReportData& d) {
  if (!d.journalsFound) return QStringLiteral("<p>Журналов событий в архиве нет.</p>\n");
  QString h;
  for (const JournalSummary& j : d.journals) {
    h += QStringLiteral("<h3>%1</h3>\n").arg(esc(j.caption));
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
    h += row2(QStringLiteral("Событий"), QString::number(j.count));
    if (j.count > 0) {
      h += row2(QStringLiteral("Первое событие"), j.first);
      h += row2(QStringLiteral("Последнее событие"), j.last);
    }
    h += QStringLiteral("</table>\n");
    if (!j.perType.empty()) {
      h += QStringLiteral("<p>По видам событий:</p>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
      for (const auto& [text, count] : j.perType) h += row2(text, QString::number(count));
      h += QStringLiteral("</table>\n");
    }
    if (!j.lastLines.isEmpty()) {
      // The lines go into a pre block, which keeps their line breaks and column spacing.
      h += QStringLiteral("<p>Последние события:</p>\n<pre>%1</pre>\n").arg(esc(j.lastLines.join(QLatin1Char('\n'))));
    }
  }
  return h;
}

// Writes the count and time range, then the statistics and the plot. Without a file or with no
// samples it returns before the picture, so plotSource may be empty or unregistered in those
// cases.
QString measurementsPart(const ReportData& d, const QString& plotSource) {
  if (!d.pixFound) return QStringLiteral("<p>Измерений в архиве нет.</p>\n");
  const MeasurementSummary& m = d.pix;
  QString h = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
  h += row2(QStringLiteral("Измерений"), QString::number(m.count));
  if (m.count > 0) h += row2(QStringLiteral("Время"), m.first + QStringLiteral(" — ") + m.last);
  h += QStringLiteral("</table>\n");
  if (m.count == 0) return h;
  h += QStringLiteral(
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr><th></th><th>минимум</th><th>среднее</th>"
      "<th>максимум</th></tr>\n");
  // The rows hold references to the statistics in d.pix, which outlives this local table.
  const struct {
    const char* name;
    const Stat& s;
  } stats[] = {{"Uлф, В", m.u}, {"Iлф, А", m.i}, {"Uпрм, В", m.uprm}};
  for (const auto& s : stats)
    h += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td><td align=\"right\">%4</td></tr>\n")
             .arg(esc(QString::fromUtf8(s.name)), num(s.s.min, 2), num(s.s.mean, 2), num(s.s.max, 2));
  h += QStringLiteral("</table>\n");
  h += QStringLiteral("<p><img src=\"%1\" width=\"640\"></p>\n").arg(esc(plotSource));
  return h;
}

}  // namespace

// Draws the three quantities as lines on one common vertical scale that starts at 0. Samples are
// spaced evenly by their index, not by their time stamps; the dates under the plot belong to the
// first and last sample. Without samples only the frame, labels and legend are drawn.
QImage measurementPlot(const MeasurementSummary& m, const QSize& size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QString family = reportFontFamily();
  QFont f = family.isEmpty() ? QFont() : QFont(family);
  f.setPixelSize(14);
  p.setFont(f);
  // The margins leave room for the scale values on the left, the legend above and the dates below.
  // A picture of 1000 by 360 gives an area of 920 by 290.
  const QRect area(60, 30, size.width() - 80, size.height() - 70);
  p.setPen(QColor(160, 160, 160));
  p.drawRect(area);
  // The lambdas capture nothing, so they convert to the plain function pointer in value.
  const struct {
    const char* name;
    QColor color;
    uint16_t (*value)(const TPIX&);
  } series[] = {{"Uлф, В", QColor(200, 0, 0), [](const TPIX& s) { return s.U_LF.get(); }},
                {"Iлф, А", QColor(0, 90, 200), [](const TPIX& s) { return s.I_LF.get(); }},
                {"Uпрм, В", QColor(0, 140, 0), [](const TPIX& s) { return s.U_PRM.get(); }}};
  // Starts at 1, so the division by top below is never by zero, even if all samples are 0. Small
  // signals keep a scale of 0 to 1.
  double top = 1;
  for (const TPIX& s : m.samples)
    for (const auto& se : series) top = std::max(top, se.value(s) / 100.0);
  p.setPen(Qt::black);
  // The box is 16 pixels high and starts 8 above the line, which centres the number on the frame's
  // edge.
  p.drawText(QRect(0, area.top() - 8, 56, 16), Qt::AlignRight | Qt::AlignVCenter, num(top, 1));
  p.drawText(QRect(0, area.bottom() - 8, 56, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  p.drawText(QRect(area.left(), area.bottom() + 6, area.width() / 2, 20), Qt::AlignLeft, m.first);
  p.drawText(QRect(area.center().x(), area.bottom() + 6, area.width() / 2, 20), Qt::AlignRight, m.last);
  const int n = int(m.samples.size());
  int legendX = area.left() + 8;
  for (const auto& se : series) {
    if (n > 0) {
      QPainterPath path;
      // At most one point per pixel column: the plot of many samples stays small.
      const int step = std::max(1, n / std::max(1, area.width()));
      // The integer division makes 5000 samples over 920 pixels use step 5, so every fifth sample
      // is drawn, 1000 points in all. Up to 1839 samples the step is 1 and none is skipped.
      for (int k = 0; k < n; k += step) {
        // A single sample is placed at the left edge, because n - 1 would be 0 as a divisor.
        const double x = area.left() + (n == 1 ? 0.0 : double(k) * area.width() / (n - 1));
        // Picture coordinates grow downwards, so the height is taken off the bottom. With top 20
        // and an area 290 high, a raw 1000 is 10.0 and lies 145 pixels above the bottom.
        const double y = area.bottom() - se.value(m.samples[k]) / 100.0 / top * area.height();
        if (k == 0) path.moveTo(x, y);
        else path.lineTo(x, y);
      }
      p.setPen(QPen(se.color, 1.5));
      p.drawPath(path);
    }
    p.setPen(se.color);
    const QString name = QString::fromUtf8(se.name);
    p.drawText(legendX, 20, name);
    // Each name starts 24 pixels after the measured end of the one before, so the legend fits
    // whatever font was found.
    legendX += p.fontMetrics().horizontalAdvance(name) + 24;
  }
  return img;
}

// Builds the whole document for both outputs. QTextDocument, which lays out the PDF, knows only a
// subset of HTML and CSS, so markup added here has to stay within it. The heading table is written
// even for an archive that could not be read, followed by the reason.
QString reportHtml(const ReportData& d, const QString& plotSource) {
  const QString user = passport::fieldText(d.passport, IF_USER);
  QString h = QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Отчёт о проверке</title>\n"
      "<style>body{font-family:'DejaVu Sans',sans-serif;font-size:10pt} table{border-collapse:collapse}"
      " tr.diff{background:#ffd0d0} tr.one{background:#fff0b0} pre{font-size:8pt}</style></head><body>\n");
  h += QStringLiteral("<h1>Отчёт о проверке</h1>\n");
  h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">\n");
  h += row2(QStringLiteral("Аппарат"), kindTitle(d.params));
  h += row2(QStringLiteral("Заводской номер"), d.params.serial);
  h += row2(QStringLiteral("Версия ПО"), d.params.firmware);
  h += row2(QStringLiteral("Архив"), d.archive);
  h += row2(QStringLiteral("Дата архива"), d.archiveDate.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
  h += row2(QStringLiteral("Инженер"), user);
  h += row2(QStringLiteral("Телефон"), passport::fieldText(d.passport, IF_PHONE));
  h += row2(QStringLiteral("E-mail"), passport::fieldText(d.passport, IF_MAIL));
  h += row2(QStringLiteral("Отчёт составлен"), d.made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
  h += QStringLiteral("</table>\n");
  if (!d.ok) {
    h += QStringLiteral("<p><b>Архив не прочитан:</b> %1</p>\n").arg(esc(d.error));
  }
  if (!d.problems.isEmpty()) {
    h += QStringLiteral("<p><b>Не прочитано:</b></p>\n<ul>\n");
    for (const QString& p : d.problems) h += QStringLiteral("<li>%1</li>\n").arg(esc(p));
    h += QStringLiteral("</ul>\n");
  }
  // The sections below need a loaded parameter set; after a failed load the passport and the set
  // hold only their initial values.
  if (d.ok) {
    h += QStringLiteral("<h2>Паспорт</h2>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">\n");
    for (const InfoFieldDef& f : passport::fields())
      h += row2(QString::fromUtf8(f.label).trimmed(), passport::fieldText(d.passport, f.field));
    h += QStringLiteral("</table>\n");
    h += QStringLiteral("<h2>Параметры</h2>\n") + parameterPages(d);
    h += QStringLiteral("<h2>Журналы событий</h2>\n") + journalsPart(d);
    h += QStringLiteral("<h2>Измерения</h2>\n") + measurementsPart(d, plotSource);
    h += QStringLiteral("<h2>Изменения с прошлой проверки</h2>\n");
    if (d.previous.isEmpty()) {
      h += QStringLiteral("<p>Предыдущего архива этого аппарата в папке нет.</p>\n");
    } else {
      h += QStringLiteral("<p>Предыдущий архив: %1. Различий: %2.</p>\n").arg(esc(d.previous)).arg(d.changes.differences());
      // Equal sets get no table, just the sentence with 0 differences.
      if (!d.changes.equal()) h += params::comparisonHtmlTable(d.changes, false);
    }
  }
  h += QStringLiteral("</body></html>\n");
  return h;
}

// Draws the plot into memory as PNG and puts it into the page as base64, so the file needs no
// picture beside it. On failure it returns false and, if why is given, sets the reason.
bool writeReportHtml(const ReportData& d, const QString& file, QString* why) {
  QString src;
  // The same condition under which measurementsPart writes the picture; otherwise src stays empty
  // and is not used.
  if (d.pixFound && d.pix.count > 0) {
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    measurementPlot(d.pix).save(&buf, "PNG");
    src = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
  }
  QSaveFile f(file);
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
  // leaves an existing report as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(reportHtml(d, src).toUtf8()) < 0 || !f.commit()) {
    if (why) *why = f.errorString();
    return false;
  }
  return true;
}

// Lays the same HTML out with QTextDocument and prints it through QPdfWriter. It differs from the
// HTML output in the plot, which is a resource of the document here and not a data URL.
bool writeReportPdf(const ReportData& d, const QString& file, QString* why) {
  QTextDocument doc;
  const QString family = reportFontFamily();
  QFont font = family.isEmpty() ? QFont() : QFont(family);
  font.setPointSizeF(9);
  doc.setDefaultFont(font);
  // The picture is registered before the HTML that names it is set, so it can be found when the
  // text is laid out.
  if (d.pixFound && d.pix.count > 0)
    doc.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kPlotResource)), measurementPlot(d.pix));
  doc.setHtml(reportHtml(d, QString::fromLatin1(kPlotResource)));
  // QTextDocument::print returns no result, so a path that can't be written is detected here,
  // where QFile gives a reason. Opening for writing also empties an existing file at that path.
  QFile probe(file);
  if (!probe.open(QIODevice::WriteOnly)) {
    if (why) *why = probe.errorString();
    return false;
  }
  // Closed before QPdfWriter opens the same path for itself.
  probe.close();
  QPdfWriter pdf(file);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(300);
  pdf.setTitle(QStringLiteral("Отчёт о проверке %1").arg(d.archive));
  pdf.setCreator(QStringLiteral("ZarnikLinux"));
  // Printed in pages of the writer's size, with the page number at the foot of each.
  doc.print(&pdf);
  return true;
}

}  // namespace report
