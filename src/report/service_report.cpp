/*
 * Collects everything the service report states about one archive into a ReportData, without
 * writing any output. gatherReport unpacks the archive, loads the parameter set first, and then
 * lets the passport, journal and measurement readers add their parts to the same structure. The
 * set decides what they look for: the firmware number and the tx and rx flags choose the file
 * names and the journal format. An archive that can't be opened or has no usable set ends the work
 * with an error, while a single unreadable file only adds a line to the problems. The search for
 * the previous visit comes last and works on the neighbouring archives.
 */
#include "report/service_report.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "archive/unpacked_archive.h"
#include "core/event_texts.h"
#include "core/event_view.h"
#include "core/journal_store.h"
#include "journal/event_old.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "params/param_files.h"
#include "params/param_sources.h"

namespace report {

namespace {

// The last events a journal's summary shows.
constexpr int kLastEvents = 50;
// Archives looked at, latest first, for the previous visit.
constexpr int kPreviousCandidates = 50;

// Indexed by the journal's page number, so a page must be 0 to 2. The strings are UTF-8 and have
// to go through fromUtf8.
const char* const kJournalCaptions[] = {"Журнал срабатываний", "Оперативный журнал", "Технологический журнал"};

// Pads each field to two digits and puts the century in as a fixed 20: day 5, month 3, year 24,
// 7:8:9 gives "05.03.2024 07:08:09".
QString clockText(const TCLOCK& c) {
  return QStringLiteral("%1.%2.20%3 %4:%5:%6")
      .arg(c.DAY, 2, 10, QLatin1Char('0'))
      .arg(c.MONTH, 2, 10, QLatin1Char('0'))
      .arg(c.YEAR, 2, 10, QLatin1Char('0'))
      .arg(c.HOUR, 2, 10, QLatin1Char('0'))
      .arg(c.MIN, 2, 10, QLatin1Char('0'))
      .arg(c.SEC, 2, 10, QLatin1Char('0'));
}

// Summarizes one journal page. The list is taken in its stored order: its front gives the first
// date and its back the last. An empty list still returns its caption with a count of 0, so the
// journal appears in the report.
JournalSummary summarizeV7(const std::vector<TEVENT_V7>& list, int page, bool btx, bool brx, int yearNow) {
  JournalSummary s;
  s.caption = QString::fromUtf8(kJournalCaptions[page]);
  s.count = int(list.size());
  if (list.empty()) return s;
  s.first = clockText(list.front().CLOCK);
  s.last = clockText(list.back().CLOCK);
  // Counted by the event's bytes first: the text of each distinct event is made once.
  QHash<uint32_t, int> byKey;
  // Packs three bytes into one key, TIP highest: TIP 1, EVENT 2, DATA 3 give 0x010203. The loop
  // below must unpack them with the same shifts.
  for (const TEVENT_V7& e : list) ++byKey[uint32_t(e.TIP) << 16 | uint32_t(e.EVENT) << 8 | e.DATA];
  QHash<QString, int> byText;
  for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
    TEVENT_V7 e;
    e.TIP = uint8_t(it.key() >> 16);
    e.EVENT = uint8_t(it.key() >> 8);
    e.DATA = uint8_t(it.key());
    QString t = eventText(e, btx, brx).trimmed();
    if (t.isEmpty()) t = QStringLiteral("(без описания)");
    // Adds instead of assigning, because different keys can give the same text and then share one
    // row.
    byText[t] += it.value();
  }
  for (auto it = byText.cbegin(); it != byText.cend(); ++it) s.perType.emplace_back(it.key(), it.value());
  // QHash has no fixed order, so equal counts are ordered by text. Without that second test the
  // same archive could list its event types differently from run to run.
  std::sort(s.perType.begin(), s.perType.end(),
            [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  // The last events as the text export shows them, numbered as in the whole journal.
  const int from = std::max(0, s.count - kLastEvents);
  // With 120 events from is 70 and the tail holds events 70 to 119; with 30 events from is 0 and
  // the tail is the whole journal.
  const std::vector<TEVENT_V7> tail(list.begin() + from, list.end());
  TEvFilter f;
  f.page = page;
  f.btx = btx;
  f.brx = brx;
  f.cnt = from;
  f.fromFile = true;
  f.yearNow = yearNow;
  TEvDisplay shown;
  if (REFRESHEVLIST(tail, f, shown)) s.lastLines = shown.lines();
  return s;
}

// Finds minimum, mean and maximum of one measured quantity, which value picks out of a record. Raw
// values are hundredths, so 1234 counts as 12.34. An empty list gives zeros.
Stat statOf(const QVector<TPIX>& list, uint16_t (*value)(const TPIX&)) {
  Stat s;
  if (list.isEmpty()) return s;
  double sum = 0;
  // Both limits start from the first sample; starting from 0 would leave the minimum at 0 for any
  // list of positive values.
  s.min = s.max = value(list.front()) / 100.0;
  for (const TPIX& p : list) {
    const double v = value(p) / 100.0;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
    sum += v;
  }
  s.mean = sum / list.size();
  return s;
}

// MSEC holds the seconds and milliseconds of the minute together: 12345 gives the seconds 12, and
// the remaining 345 ms are dropped.
QString cp56Text(const TCP56& t) {
  const int ms = t.MSEC.get();
  return QStringLiteral("%1.%2.20%3 %4:%5:%6")
      .arg(t.DAY, 2, 10, QLatin1Char('0'))
      .arg(t.MONTH, 2, 10, QLatin1Char('0'))
      .arg(t.YEAR, 2, 10, QLatin1Char('0'))
      .arg(t.HOUR, 2, 10, QLatin1Char('0'))
      .arg(t.MIN, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000, 2, 10, QLatin1Char('0'));
}

// Chooses the journal format by firmware: from 70 on there is one list per page, below that a
// single journal. A missing file is no problem and leaves journalsFound false. A refused file
// counts as found, so the report gives the reason instead of saying there are no journals. Folder
// and name are joined directly, so the folder must end with a separator.
void readJournals(ReportData& d, const QString& folder) {
  const bool btx = d.params.tx, brx = d.params.rx;
  auto j = std::make_unique<TJournalStore>();
  const int yearNow = d.made.date().year();
  int32_t ver = 0;
  QDateTime dt;
  QString why;
  if (d.params.verPo >= 70) {
    const QString name = eventsV7BaseName(btx, brx) + QStringLiteral(".br");
    const TJournalLoad r = READEVENTSFROMFILE_V7(*j, folder + name, ver, dt, &why);
    if (r == TJournalLoad::Missing) return;
    d.journalsFound = true;
    if (r == TJournalLoad::Refused) {
      d.problems << name + QStringLiteral(": ") + why;
      return;
    }
    for (int p = 0; p < MAX_PAGE_EV; ++p) d.journals.push_back(summarizeV7(j->EVENTSREAD[p], p, btx, brx, yearNow));
    return;
  }
  const QString name = eventsOldBaseName(btx, brx) + QStringLiteral(".br");
  uint8_t tail = 0;
  bool ftx = false, frx = false;
  const TJournalLoad r = READEVENTSFROMFILE(*j, folder + name, ver, dt, tail, ftx, frx, &why);
  if (r == TJournalLoad::Missing) return;
  d.journalsFound = true;
  if (r == TJournalLoad::Refused) {
    d.problems << name + QStringLiteral(": ") + why;
    return;
  }
  // A direction counts as present if either the journal file or the parameter set says so.
  const TOldDisplay shown = REFRESHEVENTS(*j, tail, ftx || btx, frx || brx);
  JournalSummary s;
  s.caption = QStringLiteral("Журнал ЛУНД-М");
  s.count = shown.rowsShown;
  if (!shown.rows.empty()) {
    s.first = (shown.rows.front().cells[1] + QLatin1Char(' ') + shown.rows.front().cells[2]).trimmed();
    s.last = (shown.rows.back().cells[1] + QLatin1Char(' ') + shown.rows.back().cells[2]).trimmed();
    QHash<QString, int> byText;
    for (const TOldRow& row : shown.rows) byText[row.cells[3].trimmed()]++;
    for (auto it = byText.cbegin(); it != byText.cend(); ++it) s.perType.emplace_back(it.key(), it.value());
    std::sort(s.perType.begin(), s.perType.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  }
  const QStringList& lines = j->EVENTSSTRLST;
  // Keeps the last 50 lines; the lower bound of 0 keeps the start from going negative when there
  // are fewer.
  s.lastLines = lines.mid(std::max<qsizetype>(0, lines.size() - kLastEvents));
  d.journals.push_back(s);
}

void readMeasurements(ReportData& d, const QString& folder) {
  // The rx file is used only for a set with rx and without tx; every other combination reads the
  // tx file.
  const QString name = d.params.rx && !d.params.tx ? QStringLiteral("izm_rx.br") : QStringLiteral("izm_tx.br");
  if (!QFileInfo::exists(folder + name)) return;
  // Set before reading, so a file that fails to load is named among the problems and not reported
  // as absent.
  d.pixFound = true;
  QString why;
  QVector<TPIX> list;
  if (!READPIXSFROMFILE(folder, name, list, &why)) {
    d.problems << name + QStringLiteral(": ") + why;
    return;
  }
  MeasurementSummary& m = d.pix;
  m.count = int(list.size());
  if (!list.isEmpty()) {
    m.first = cp56Text(list.front().CP56);
    m.last = cp56Text(list.back().CP56);
  }
  m.u = statOf(list, [](const TPIX& p) { return p.U_LF.get(); });
  m.i = statOf(list, [](const TPIX& p) { return p.I_LF.get(); });
  m.uprm = statOf(list, [](const TPIX& p) { return p.U_PRM.get(); });
  // Moved last, since the statistics above still read the list. The plot is drawn from these
  // samples.
  m.samples = std::move(list);
}

void readPassport(ReportData& d, const QString& folder) {
  const QString base = d.params.rx && !d.params.tx ? QStringLiteral("Info_rx") : QStringLiteral("Info_tx");
  ParamRecordSet r;
  // The record set refers to the report's own passport, so LOADPARAM fills d.passport directly and
  // nothing is copied back.
  r.INFO = spanOf(d.passport);
  QString why;
  // The parameter loader has named a file it could not read already.
  if (!LOADPARAM(folder, base, d.params.verPo, r, &why) && !d.problems.contains(base + QStringLiteral(".br: ") + why))
    d.problems << base + QStringLiteral(".br: ") + why;
}

// Looks in the archive's folder for the latest earlier archive with the same tx and rx flags and
// the same serial number, and compares the two sets. If none matches, previous stays empty.
void findPrevious(ReportData& d, const QString& zipPath) {
  const QFileInfo self(zipPath);
  QDir dir(self.absolutePath());
  std::vector<std::pair<QDateTime, QString>> earlier;
  for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.zip"), QStringLiteral("*.ZIP")}, QDir::Files)) {
    if (fi.absoluteFilePath() == self.absoluteFilePath()) continue;
    const QDateTime t = archiveDate(fi.absoluteFilePath());
    // Strictly earlier: an archive with the same date as this one is not a previous visit.
    if (t.isValid() && t < d.archiveDate) earlier.emplace_back(t, fi.absoluteFilePath());
  }
  // Latest first, so the first match in the loop below is the nearest visit, and the cut to 50
  // drops the oldest ones.
  std::sort(earlier.begin(), earlier.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (earlier.size() > size_t(kPreviousCandidates)) earlier.resize(size_t(kPreviousCandidates));
  for (const auto& [t, path] : earlier) {
    const params::LoadedSet other = params::loadParamSet(path);
    if (!other.ok || other.set.tx != d.params.tx || other.set.rx != d.params.rx) continue;
    if (other.set.serial != d.params.serial) continue;
    d.previous = QFileInfo(path).fileName();
    // The earlier set goes on the left and the current one on the right.
    d.changes = params::compareParamSets(other.set, d.params);
    return;
  }
}

}  // namespace

// A name containing 2024_03_05__07_08_09 gives 5 March 2024, 07:08:09. Digits that fit the pattern
// but are no real date, such as month 13, fall through to the modification time.
QDateTime archiveDate(const QString& zipPath) {
  static const QRegularExpression stamp(QStringLiteral("(\\d{4}_\\d{2}_\\d{2}__\\d{2}_\\d{2}_\\d{2})"));
  const QRegularExpressionMatch m = stamp.match(QFileInfo(zipPath).fileName());
  if (m.hasMatch()) {
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy_MM_dd__HH_mm_ss"));
    if (t.isValid()) return t;
  }
  return QFileInfo(zipPath).lastModified();
}

ReportData gatherReport(const QString& zipPath, const QDateTime& now) {
  ReportData d;
  d.made = now;
  const QFileInfo fi(zipPath);
  d.archive = fi.fileName();
  d.archiveDate = archiveDate(zipPath);
  if (!fi.isFile()) {
    d.error = QStringLiteral("файл не найден");
    return d;
  }
  archive::UnpackedArchive unpacked(fi.absoluteFilePath());
  if (!unpacked.ok()) {
    d.error = unpacked.reason();
    return d;
  }
  const params::LoadedSet p = params::loadParamFolder(unpacked.folder(), d.archive);
  if (!p.ok) {
    d.error = p.error;
    return d;
  }
  d.ok = true;
  d.params = p.set;
  // Assigned, not appended, so this has to come before the readers below, which add their own
  // problems to the list.
  d.problems = p.problems;
  readPassport(d, unpacked.folder());
  readJournals(d, unpacked.folder());
  readMeasurements(d, unpacked.folder());
  // The readers above need the unpacked folder, so it can go only now; the search that follows
  // works from the archive paths.
  unpacked.remove();
  findPrevious(d, fi.absoluteFilePath());
  return d;
}

}  // namespace report
