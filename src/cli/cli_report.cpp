/*
 * Turns one archive into a PDF or HTML report and the outcome into an exit code, output text and
 * error text. The result starts from the struct's failure code 2 and becomes a success once the
 * report is written, so the early returns set just the error.
 */
#include "cli/cli_report.h"

#include <QFileInfo>

#include "cli/cli_text.h"
#include "report/service_report.h"

namespace cli {

QString reportHelp() {
  return QStringLiteral(
      "Usage: zarnik-cli report ARCHIVE -o FILE.pdf|FILE.html\n"
      "Writes the service report of a read-all or parameter archive: the unit, the\n"
      "engineer and the passport, every parameter page, each journal's summary with its\n"
      "last 50 events, the measurements with their plot, and the differences from the\n"
      "previous archive of the same unit in the same folder. PDF or self-contained HTML\n"
      "by the output file's name. The archive is only read.\n"
      "  -o, --output FILE    the report (.pdf or .html)\n"
      "  -h, --help           this text\n"
      "Exit codes: 0 written (files of the archive that could not be read are named in\n"
      "the report and on standard error), 2 bad usage, an archive that cannot be read at\n"
      "all, or an output file that cannot be written.\n");
}

ReportResult runReport(const CliOptions& o) {
  ReportResult r;
  const report::ReportData d = report::gatherReport(o.file);
  if (!d.ok) {
    r.error = QStringLiteral("%1: %2").arg(o.file, printable(d.error));
    return r;
  }
  QString why;
  // The suffix is lowered and matched by its beginning, so a.HTM and a.html both give HTML;
  // another suffix, or none, goes to the PDF writer.
  const bool html = QFileInfo(o.output).suffix().toLower().startsWith(QLatin1String("htm"));
  const bool written = html ? report::writeReportHtml(d, o.output, &why) : report::writeReportPdf(d, o.output, &why);
  if (!written) {
    r.error = QStringLiteral("cannot write %1: %2").arg(o.output, why);
    return r;
  }
  r.exitCode = ExitOk;
  r.text = QStringLiteral("report:     %1\n").arg(o.output);
  if (!d.previous.isEmpty())
    r.text += QStringLiteral("previous:   %1 (%2 differences)\n").arg(d.previous).arg(d.changes.differences());
  // Error text can accompany ExitOk: the report exists, and a caller that judges by the error text
  // alone would take this for a failure.
  if (!d.problems.isEmpty())
    r.error = QStringLiteral("could not read (named in the report): %1").arg(printable(d.problems.join(QStringLiteral("; "))));
  return r;
}

}  // namespace cli
