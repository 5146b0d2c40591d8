// The service report and the parameter comparison at the largest scale an
// archive holds: a read-all archive of a transmitter 7.0 with three journals
// of 100 000 events each and 2 000 measurement samples. Prints the time of
// the report as PDF and as HTML (the archive read, summarized and written),
// the peak resident memory, and the time of a diff of two archives (both
// read from their ZIP files and compared). Targets: report <= 2 s and
// <= 200 MB; diff <= 50 ms.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "bench_stats.h"
#include "core/journal_store.h"
#include "core/passport.h"
#include "core/pix_records.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "params/param_compare.h"
#include "params/param_sources.h"
#include "report/service_report.h"
#include "tests/support/zip_files.h"

namespace {

constexpr int kEventsPerJournal = 100000;
constexpr int kSamples = 2000;

// Each field is derived from i alone, so every run builds the same journals. For i = 3000 the type
// is 0x10, the event 0, the data byte 12 and the stamp day 2 of month 1, 01:00:00.
TEVENT_V7 event(int i) {
  TEVENT_V7 e;
  static const uint8_t tips[] = {0x10, 0x20, 0x40, 0x80};
  e.TIP = tips[i % 4];
  e.EVENT = uint8_t((i / 4) % 10);
  e.DATA = uint8_t(1 + (i / 40) % 32);
  // The day wraps after 28 steps, at i = 84000, while the month moves on only at i = 90000, so
  // stamps do not rise steadily with i.
  e.CLOCK.DAY = uint8_t(1 + (i / 3000) % 28);
  e.CLOCK.MONTH = uint8_t(1 + (i / 90000) % 12);
  e.CLOCK.YEAR = 25;
  e.CLOCK.HOUR = uint8_t((i / 120) % 24);
  e.CLOCK.MIN = uint8_t((i / 2) % 60);
  e.CLOCK.SEC = uint8_t(i % 60);
  // Must stay after the last field assignment, since the sum is computed over the bytes set above.
  setEventCheckSum(e);
  return e;
}

// A file that cannot be opened gives an empty array, which the caller cannot tell from an empty
// file.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Journals and samples go through the program's own writers into a scratch folder and are then
// packed; the other entries are built in memory. Of the packed contents, only telemeh varies
// between calls.
bool writeArchive(const QString& folder, const QString& name, uint8_t telemeh) {
  const QString scratch = folder + "/scratch/";
  QDir().mkpath(scratch);
  QByteArray context(int(sizeof(TCONTEXT)), '\0');
  const QByteArray version("\xD2\xF5 7.0");
  // Replaces six bytes with six, so the record keeps the size of TCONTEXT.
  context.replace(20, version.size(), version);
  QByteArray tx(28 + 113, '\0');
  tx[8] = char(telemeh);
  TINFO info{};
  passport::setFieldText(info, IF_DEVNUM, QStringLiteral("4321"));
  TJournalStore j;
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < kEventsPerJournal; ++i) j.EVENTS[p].push_back(event(i + p));
  QVector<TPIX> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    samples[i].NUM.set(uint16_t(i + 1));
    // A hundred samples share a day, so 2000 samples cover days 1 to 20.
    samples[i].CP56.DAY = uint8_t(1 + i / 100 % 28);
    samples[i].CP56.MONTH = 3;
    samples[i].CP56.YEAR = 26;
    samples[i].U_LF.set(uint16_t(1000 + i % 500));
    samples[i].I_LF.set(uint16_t(50 + i % 20));
    samples[i].U_PRM.set(uint16_t(300 + i % 200));
    samples[i].CRC_VALID = 1;
  }
  if (!WRITEEVENTSTOFILE_V7(j, scratch + "events_v7_tx.br", 70) || !WRITEPIXSTOFILE(scratch, "izm_tx.br", 70, samples))
    return false;
  const QByteArray n = name.toUtf8();
  const bool ok = ziptest::write(folder + "/" + name + ".zip",
                                 {{n + "/Zarnik_context.br", context},
                                  {n + "/Param_tx.br", tx},
                                  {n + "/Param_ln.br", QByteArray(13, '\0')},
                                  {n + "/Param_tcp.br", QByteArray(18, '\0')},
                                  {n + "/Info_tx.br", passport::toBytes(info)},
                                  {n + "/events_v7_tx.br", fileBytes(scratch + "events_v7_tx.br")},
                                  {n + "/izm_tx.br", fileBytes(scratch + "izm_tx.br")}});
  // Removed only after packing has read the files, and before the next call reuses the same
  // folder.
  QDir(scratch).removeRecursively();
  return ok;
}

// ru_maxrss is in kilobytes on Linux and is a high-water mark: it never falls when memory is
// freed.
double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to precede the application object, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString a = "77_2026_03_05__14_07_09_zarnik-tx_70", b = "77_2026_01_10__09_00_00_zarnik-tx_70";
  if (!writeArchive(tmp.path(), a, 1) || !writeArchive(tmp.path(), b, 0)) {
    std::fprintf(stderr, "report_bench: the archives could not be written\n");
    return 1;
  }
  const QString zipA = tmp.filePath(a + ".zip"), zipB = tmp.filePath(b + ".zip");
  std::printf("archive: 3 x %d events, %d samples, %.1f MB packed\n", kEventsPerJournal, kSamples,
              double(QFileInfo(zipA).size()) / 1e6);
  // Taken after both archives are built, so this baseline already includes the peak of generating
  // them.
  const double before = peakMb();
  bench::Figures f;
  bench::warmThenMeasure([&](bool measured) {
    QElapsedTimer t;
    t.start();
    const report::ReportData d = report::gatherReport(zipA);
    QString why;
    report::writeReportPdf(d, tmp.filePath("r.pdf"), &why);
    if (measured) f["report (PDF)"].add(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    // The archive is read again so that the HTML figure carries its own reading cost. d is still
    // alive here, so the memory peak covers both reports' data.
    const report::ReportData h = report::gatherReport(zipA);
    report::writeReportHtml(h, tmp.filePath("r.html"), &why);
    if (measured) f["report (HTML)"].add(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    const params::LoadedSet l = params::loadParamSet(zipA), r = params::loadParamSet(zipB);
    // The timer keeps running, so this is a part of the diff figure: 40 ms in total with 38 ms
    // here leaves 2 ms for comparing.
    const double loaded = double(t.nsecsElapsed()) / 1e6;
    const params::Comparison c = params::compareParamSets(l.set, r.set);
    if (measured) {
      f["diff of two archives"].add(double(t.nsecsElapsed()) / 1e6);
      f["  of it: both read"].add(loaded);
    }
    // The two archives differ in the one byte tx[8], hence one expected difference; another count
    // is reported on stderr and the run goes on.
    if (c.differences() != 1) std::fprintf(stderr, "report_bench: %d differences, not 1\n", c.differences());
  });
  for (const auto& [name, fig] : f.all()) std::printf("%-22s %s\n", name.c_str(), fig.text().c_str());
  std::printf("peak resident memory   %.0f MB (%.0f MB before the reports)\n", peakMb(), before);
  std::printf("targets: report <= 2000 ms and <= 200 MB; diff <= 50 ms\n");
  return 0;
}
