// The service report of an archive: zarnik-cli report as PDF (read back with
// pdftotext) and as HTML, the previous visit of the same unit found beside
// the archive, and damaged archives. The archives are written here from
// literal records with the program's own journal and measurement writers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli_run_support.h"
#include "core/journal_store.h"
#include "core/passport.h"
#include "core/pix_records.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "report/service_report.h"
#include "support/zip_files.h"
#include "tests/journal/journal_fixture.h"

namespace {

struct ArchiveSpec {
  QString name;          // folder name with its stamp
  QString serial;
  uint8_t telemeh = 0;   // TELEMEH of the transmitter configuration
  bool shortParams = false;
  int extraEvents = 0;   // events beyond the three literal ones
};

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A read-all archive of a transmitter 7.0: context "Тх 7.0", parameters,
// passport, a journal of three known events, four measurement samples.
bool writeArchive(const QString& folder, const ArchiveSpec& s) {
  const QString scratch = folder + "/scratch_" + s.name + "/";
  QDir().mkpath(scratch);
  QByteArray context(int(sizeof(TCONTEXT)), '\0');
  const QByteArray version("\xD2\xF5 7.0");
  context.replace(20, version.size(), version);
  QByteArray tx(28 + 113, '\0');
  tx[8] = char(s.telemeh);
  if (s.shortParams) tx.chop(3);
  TINFO info{};
  passport::setFieldText(info, IF_DEVNUM, s.serial);
  passport::setFieldText(info, IF_USER, QStringLiteral("Петров П.П."));
  passport::setFieldText(info, IF_PHONE, QStringLiteral("+7 900 000-00-00"));
  passport::setFieldText(info, IF_MAIL, QStringLiteral("petrov@example.org"));
  TJournalStore j;
  j.EVENTS[0] = {makeEvent(0x20, 0, 5, 5, 3, 26, 10), makeEvent(0x20, 1, 5, 5, 3, 26, 11)};
  j.EVENTS[1] = {makeEvent(0x10, 12, 71, 6, 3, 26, 9)};
  for (int k = 0; k < s.extraEvents; ++k) j.EVENTS[k % 3].push_back(makeEvent(0x20, 0, uint8_t(k % 32 + 1), 7, 3, 26));
  QVector<TPIX> samples(4);
  for (int i = 0; i < samples.size(); ++i) {
    samples[i].NUM.set(uint16_t(i + 1));
    samples[i].CP56.DAY = 5;
    samples[i].CP56.MONTH = 3;
    samples[i].CP56.YEAR = 26;
    samples[i].CP56.HOUR = uint8_t(12 + i);
    samples[i].U_LF.set(uint16_t(1000 + 100 * i));  // 10.00 .. 13.00 V
    samples[i].I_LF.set(uint16_t(50));              // 0.50 A
    samples[i].U_PRM.set(uint16_t(200 * (i + 1)));  // 2.00 .. 8.00 V
    samples[i].CRC_VALID = 1;
  }
  if (!WRITEEVENTSTOFILE_V7(j, scratch + "events_v7_tx.br", 70) || !WRITEPIXSTOFILE(scratch, "izm_tx.br", 70, samples))
    return false;
  const QByteArray n = s.name.toUtf8();
  return ziptest::write(folder + "/" + s.name + ".zip",
                        {{n + "/Zarnik_context.br", context},
                         {n + "/Param_tx.br", tx},
                         {n + "/Param_ln.br", QByteArray(13, '\0')},
                         {n + "/Param_tcp.br", QByteArray(18, '\0')},
                         {n + "/Info_tx.br", passport::toBytes(info)},
                         {n + "/events_v7_tx.br", fileBytes(scratch + "events_v7_tx.br")},
                         {n + "/izm_tx.br", fileBytes(scratch + "izm_tx.br")}}) &&
         QDir(scratch).removeRecursively();
}

QString pdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000)) return QStringLiteral("<pdftotext did not finish>");
  return QString::fromUtf8(p.readAllStandardOutput());
}

const QString kNow = QStringLiteral("77_2026_03_05__14_07_09_zarnik-tx_70");
const QString kBefore = QStringLiteral("77_2026_01_10__09_00_00_zarnik-tx_70");
const QString kOtherUnit = QStringLiteral("12_2026_02_01__08_00_00_zarnik-tx_70");

}  // namespace

// The PDF holds the serial number, every page's caption, a known event and
// the changed field of the previous visit (the other unit's later archive
// is passed over); the HTML is the same, self-contained.
TEST(CliReport, PdfAndHtmlOfAnArchiveWithAPreviousVisit) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
  QTemporaryDir tmp;
  ASSERT_TRUE(writeArchive(tmp.path(), {kNow, "4321", 1}));
  ASSERT_TRUE(writeArchive(tmp.path(), {kBefore, "4321", 0}));
  ASSERT_TRUE(writeArchive(tmp.path(), {kOtherUnit, "9999", 1}));
  const QString zip = tmp.filePath(kNow + ".zip");
  const QByteArray hash = fileBytes(zip);

  const clirun::CliResult r = clirun::run({"report", zip, "-o", tmp.filePath("report.pdf")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(kBefore + ".zip (1 differences)")) << r.out.toStdString();
  const QString text = pdfText(tmp.filePath("report.pdf"));
  for (const char* want : {"Отчёт о проверке", "4321", "Тх 7.0", "Петров П.П.", "petrov@example.org",
                           "Систем. парам. Tx", "Парам. команд Tx", "Парам. локальной сети", "Парам. ПКД",
                           "Журнал срабатываний", "Оперативный журнал", "Технологический журнал",
                           "Начало передачи ПА", "Загрузка ПО вер.", "Изменения с прошлой проверки",
                           "Предыдущий архив: 77_2026_01_10__09_00_00", "Телемеханика", "Отчёт составлен"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains("12_2026_02_01")) << text.toStdString();
  // Page numbers at the foot of the pages: the report runs over several.
  EXPECT_GE(text.count('\f'), 2);
  EXPECT_EQ(fileBytes(zip), hash);  // only read
  // The README's picture of the first page (scripts/readme-pictures names the folder).
  const QString pictures = qEnvironmentVariable("ZL_README_PICTURES");
  if (!pictures.isEmpty()) {
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", tmp.filePath("report.pdf"),
                         pictures + "/report_page"});
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
  }

  const clirun::CliResult h = clirun::run({"report", zip, "-o", tmp.filePath("report.html")});
  ASSERT_EQ(h.code, 0) << h.err.toStdString();
  const QString html = QString::fromUtf8(fileBytes(tmp.filePath("report.html")));
  EXPECT_TRUE(html.contains("<img src=\"data:image/png;base64,")) << html.left(400).toStdString();
  EXPECT_TRUE(html.contains("<tr class=\"diff\" bgcolor=\"#ffd0d0\"><td>Телемеханика</td><td>Выкл</td><td>Вкл</td></tr>"));
  EXPECT_TRUE(html.contains("<td>Uлф, В</td><td align=\"right\">10,00</td><td align=\"right\">11,50</td><td align=\"right\">13,00</td>"))
      << html.toStdString();
  EXPECT_FALSE(html.contains("src=\"http"));
}

// The data of the report, without the files: the journal summaries and the
// measurements' figures, and no previous archive of a unit seen first.
TEST(CliReport, SummariesOfJournalsAndMeasurements) {
  QTemporaryDir tmp;
  ASSERT_TRUE(writeArchive(tmp.path(), {kNow, "4321", 0, false, 60}));
  const report::ReportData d = report::gatherReport(tmp.filePath(kNow + ".zip"));
  ASSERT_TRUE(d.ok) << d.error.toStdString();
  EXPECT_TRUE(d.problems.isEmpty()) << d.problems.join("; ").toStdString();
  EXPECT_EQ(d.params.serial, "4321");
  ASSERT_EQ(d.journals.size(), size_t(3));
  EXPECT_EQ(d.journals[0].count, 2 + 20);
  EXPECT_EQ(d.journals[1].count, 1 + 20);
  EXPECT_EQ(d.journals[0].first, "05.03.2026 10:00:00");
  EXPECT_EQ(d.journals[0].last, "07.03.2026 10:00:00");
  // The last 50 lines of 22 events: the header and every event.
  EXPECT_EQ(d.journals[0].lastLines.size(), 1 + 22);
  int total = 0;
  for (const auto& [t, n] : d.journals[0].perType) total += n;
  EXPECT_EQ(total, 22);
  EXPECT_EQ(d.pix.count, 4);
  EXPECT_DOUBLE_EQ(d.pix.u.min, 10.0);
  EXPECT_DOUBLE_EQ(d.pix.u.max, 13.0);
  EXPECT_DOUBLE_EQ(d.pix.uprm.mean, 5.0);
  EXPECT_DOUBLE_EQ(d.pix.i.mean, 0.5);
  EXPECT_TRUE(d.previous.isEmpty());
  EXPECT_NE(report::reportHtml(d, QString()).indexOf("Предыдущего архива этого аппарата в папке нет."), -1);
}

// A damaged archive: what could be read is reported, what could not is
// named; an archive that cannot be read at all ends with exit 2.
TEST(CliReport, DamagedArchivesAreNamedOrRefused) {
  QTemporaryDir tmp;
  ASSERT_TRUE(writeArchive(tmp.path(), {kNow, "4321", 0, true}));
  const clirun::CliResult r = clirun::run({"report", tmp.filePath(kNow + ".zip"), "-o", tmp.filePath("r.html")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Param_tx.br")) << r.err.toStdString();
  EXPECT_TRUE(QString::fromUtf8(fileBytes(tmp.filePath("r.html"))).contains("Param_tx.br: размер"));

  QFile garbage(tmp.filePath("garbage.zip"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not an archive");
  garbage.close();
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"report", tmp.filePath("garbage.zip"), "-o", tmp.filePath("g.pdf")}, "garbage.zip"},
      {{"report", tmp.filePath("missing.zip"), "-o", tmp.filePath("m.pdf")}, "missing.zip"},
      {{"report", tmp.filePath(kNow + ".zip")}, "no report file"},
      {{"report", tmp.filePath(kNow + ".zip"), "-o", tmp.filePath("r.txt")}, ".pdf or an .html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const clirun::CliResult x = clirun::run(c.args);
    ASSERT_FALSE(x.crashed);
    EXPECT_EQ(x.code, 2);
    EXPECT_TRUE(x.err.contains(QString::fromUtf8(c.says))) << x.err.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("g.pdf")));
}
