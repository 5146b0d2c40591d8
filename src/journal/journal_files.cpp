/*
 * Turns the journals into binary .br files and CSV text exports, and reads the .br files back.
 * Writers build the whole byte array first and store it in one go; loaders read the whole file,
 * then walk it with Reader, checking each length and count before trusting it. Version-7 events
 * are loaded into the separate EVENTSREAD lists, whereas an old file overwrites the ring EVENTSY
 * itself. The field order in the byte builders and in the loaders must stay the same. The exports
 * take ready text rows from the store and are not read back here.
 */
#include "journal/journal_files.h"
#include "common/russian_locale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <cmath>
#include <limits>
#include <cstring>

#include "common/bytes.h"
#include "common/private_files.h"

namespace {

// Day 0 of the stored dates is 30 December 1899, as in OLE Automation dates, so 1 January 1900 is
// day 2.
const qint64 kDayZeroJd = QDate(1899, 12, 30).toJulianDay();

// The bytes are laid out lowest first whatever the host's order, so files can be carried between
// machines.
void putI32(QByteArray& b, int32_t v) {
  uint8_t x[4];
  zl::putLE32(x, uint32_t(v));
  b.append(reinterpret_cast<const char*>(x), 4);
}

// The bit pattern is copied into an integer and written lowest byte first; Reader::f64 rebuilds it
// the other way round.
void putDouble(QByteArray& b, double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) b.append(char(uint8_t(u >> (8 * i))));
}

// Reads little-endian fields from a byte array; any read past the end marks it short.
struct Reader {
  // Held by reference: the byte array must outlive the Reader.
  const QByteArray& b;
  qsizetype pos = 0;
  bool shortRead = false;
  // A field that does not fit is not read in part: nothing is copied and pos stays. shortRead is
  // never reset, so one check after several fields covers all of them.
  bool take(void* out, qsizetype n) {
    if (pos + n > b.size()) {
      shortRead = true;
      return false;
    }
    std::memcpy(out, b.constData() + pos, size_t(n));
    pos += n;
    return true;
  }
  int32_t i32() {
    // Zeroed beforehand, so a short read yields 0. As 0 is also a legal value, callers must look
    // at shortRead and not at the number.
    uint8_t x[4] = {};
    take(x, 4);
    return int32_t(zl::getLE32(x));
  }
  double f64() {
    uint8_t x[8] = {};
    take(x, 8);
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | x[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
};

// Truncates the target and writes in place, so a failed write can leave a partial file under that
// name.
bool writeFile(const QString& fileName, const QByteArray& bytes) {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = f.write(bytes) == bytes.size();
  // Closing flushes the buffer, so a full disk may show up only here; the error is therefore
  // checked after the close.
  f.close();
  return ok && f.error() == QFileDevice::NoError;
}

bool readFile(const QString& fileName, QByteArray& out) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  out = f.readAll();
  // readAll returns whatever it got even after an error, so the bytes count only when this is
  // true.
  return f.error() == QFileDevice::NoError;
}

QString versionText(int32_t ver) { return QString::number(ver / 10) + QStringLiteral(".") + QString::number(ver % 10); }

// Day and month names come from the Russian locale, whatever the system language is. The empty
// strings become blank lines between the parts of the head.
QStringList exportHead(const QString& caption, const QString& versionLine, const QDateTime& now) {
  const QLocale loc = russianLocale();
  const QDate d = now.date();
  const QString date = loc.dayName(d.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(" ") +
                       QString::asprintf("%02d", d.day()) + QStringLiteral(" ") +
                       loc.monthName(d.month(), QLocale::LongFormat) + QStringLiteral(" ") +
                       QString::number(d.year()) + QStringLiteral(" года;");
  const QTime t = now.time();
  return {caption + QStringLiteral(";"),
          QStringLiteral("---------------------------------;"),
          versionLine,
          QString(),
          QStringLiteral("    Дата сохранения  - ") + date,
          QStringLiteral("    Время сохранения - ") +
              QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second()) + QStringLiteral(" сек.;"),
          QString()};
}

bool writeLines(const QString& dirName, const QString& fileName, const QStringList& lines) {
  if (!privatefiles::makeDirs(dirName)) return false;
  QSaveFile f(QDir(dirName).filePath(fileName));
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray out;
  for (const QString& l : lines) {
    out += l.toUtf8();
    out += '\n';
  }
  // The result of the write is not needed here: after a write error commit() returns false. Until
  // the commit an existing file of that name stays as it was.
  f.write(out);
  return f.commit();
}

// One line of a non-empty list is not counted as an event: 11 lines give 10 events. The test keeps
// an empty list at 0 instead of -1.
int linesCount(const QStringList& l) { return l.isEmpty() ? 0 : int(l.size()) - 1; }

}  // namespace

QString journalExportCaption() { return QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026"); }

// Whole days since day zero plus the elapsed part of the day: 1 January 1900, 06:00 becomes 2.25.
// No time zone is stored.
double dateTimeToDays(const QDateTime& dt) {
  // No day count for an invalid date-time (its day number is the lowest
  // 64-bit value): it is stored as NaN, which reads back as invalid.
  if (!dt.isValid()) return std::numeric_limits<double>::quiet_NaN();
  return double(dt.date().toJulianDay() - kDayZeroJd) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime daysToDateTime(double days) {
  // Written as a negated range so that NaN, which fails every comparison, also ends up invalid.
  // The limits keep the conversion to a whole number within range.
  if (!(days > -700000.0 && days < 3000000.0)) return QDateTime();
  // Rounding down, not towards zero, keeps the time of day positive before day zero: -0.25 gives
  // day -1 and 18:00, matching dateTimeToDays.
  qint64 whole = qint64(std::floor(days));
  qint64 ms = std::llround((days - double(whole)) * 86400000.0);
  // Rounding can reach a full 24 hours, which QTime cannot hold; it becomes midnight of the next
  // day.
  if (ms >= 86400000) {
    ++whole;
    ms -= 86400000;
  }
  // The day count is a clock reading: the date and the time of day as they
  // were written, also on a day on which the clocks are put forward or back
  // (counting the time from midnight would move it by the hour that day).
  return QDateTime(QDate::fromJulianDay(kDayZeroJd + whole), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// ---------------------------------------------------------------- version 7

int32_t GET_EVENTS_SIZE_V7(const TJournalStore& j) {
  // The combined list is counted too, although only the separate journals are written, so the
  // result is an upper bound and not the file length. With three empty journals the word says 48
  // while the file has 40 bytes. The loader relies only on the word not being smaller than the
  // file.
  qint64 n = j.EVENTS_ALL.size();
  for (int p = 0; p < MAX_PAGE_EV; ++p) n += qint64(j.EVENTS[p].size());
  return int32_t(SIZE_EVENT * n + 48);
}

QString eventsV7BaseName(bool btx, bool brx) {
  return QStringLiteral("events_v7") + (btx ? QStringLiteral("_tx") : brx ? QStringLiteral("_rx") : QString());
}

// Layout: size word, then for each journal its number, its event count and its records, then the
// software version and the save date.
QByteArray eventsV7FileBytes(const TJournalStore& j, int32_t ver, const QDateTime& now) {
  QByteArray b;
  putI32(b, GET_EVENTS_SIZE_V7(j));
  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    putI32(b, p);
    putI32(b, int32_t(j.EVENTS[p].size()));
    // Records are stored exactly as they lie in memory. A change to the layout of TEVENT_V7 or to
    // SIZE_EVENT would make existing files unreadable.
    b.append(reinterpret_cast<const char*>(j.EVENTS[p].data()), qsizetype(j.EVENTS[p].size()) * SIZE_EVENT);
  }
  putI32(b, ver);
  putDouble(b, dateTimeToDays(now));
  return b;
}

bool WRITEEVENTSTOFILE_V7(const TJournalStore& j, const QString& fileName, int32_t ver, const QDateTime& now) {
  return writeFile(fileName, eventsV7FileBytes(j, ver, now));
}

// The live lists in EVENTS are left alone. The outputs ver and dt are set only on Ok, and why may
// be null.
TJournalLoad READEVENTSFROMFILE_V7(TJournalStore& j, const QString& fileName, int32_t& ver, QDateTime& dt,
                                   QString* why) {
  auto refused = [why](const QString& reason) {
    if (why) *why = reason;
    return TJournalLoad::Refused;
  };
  const QFileInfo fi(fileName);
  if (!fi.exists()) return TJournalLoad::Missing;
  // Looked at before anything is read: a hostile file costs nothing.
  if (fi.size() > MAX_EVENTS_V7_FILE_SIZE)
    return refused(QStringLiteral("файл %1 байт больше наибольшего возможного (%2 байт)")
                       .arg(fi.size())
                       .arg(MAX_EVENTS_V7_FILE_SIZE));
  QByteArray bytes;
  if (!readFile(fileName, bytes)) return refused(QStringLiteral("файл не читается"));
  if (bytes.size() < 4) return refused(QStringLiteral("файл короче 4 байт"));
  Reader r{bytes};
  const int32_t sizeWord = r.i32();
  if (sizeWord < bytes.size())
    return refused(QStringLiteral("слово размера %1 меньше длины файла %2").arg(sizeWord).arg(bytes.size()));
  // Reached only once the size word has been accepted; a file refused earlier leaves the
  // previously loaded lists in place.
  j.EVENTSREAD_ALL.clear();
  // Empties every file list, so that a file cut off halfway does not leave its first journals on
  // show.
  auto truncated = [&](const QString& reason) {
    for (auto& l : j.EVENTSREAD) l.clear();
    j.EVENTSREAD_ALL.clear();
    return refused(reason);
  };
  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    const int32_t page = r.i32();
    // Looked at before the number, because a short read returns 0, which would pass as the right
    // number for the first journal.
    if (r.shortRead) return truncated(QStringLiteral("файл обрезан перед журналом %1").arg(p));
    if (page != p) return refused(QStringLiteral("номер журнала %1 вместо %2").arg(page).arg(p));
    j.EVENTSREAD[p].clear();
    const int32_t count = r.i32();
    // The product is taken in 64 bits, since a large count would overflow 32 and could slip
    // through. Checking before the loop means a false count inserts no events.
    if (r.shortRead || count < 0 || qint64(count) * SIZE_EVENT > bytes.size() - r.pos)
      return truncated(QStringLiteral("журнал %1 объявляет %2 событий, в файле их меньше").arg(p).arg(count));
    for (int32_t i = 0; i < count; ++i) {
      TEVENT_V7 ev;
      r.take(&ev, SIZE_EVENT);
      j.EVENTSREAD[p].push_back(ev);
      // The combined list in the live journal's order, newest first.
      j.EVENTSREAD_ALL.insertByTime(ev, j.yearNow, p);
    }
  }
  // Both closing fields are read first and checked once, as shortRead keeps the failure of either.
  const int32_t v = r.i32();
  const double days = r.f64();
  if (r.shortRead) return truncated(QStringLiteral("файл обрезан: нет версии ПО и даты сохранения"));
  ver = v;
  dt = daysToDateTime(days);
  return TJournalLoad::Ok;
}

// ---------------------------------------------------------------- old

int32_t GET_EVENTS_SIZE() { return 2096; }

// Tx wins when both flags are set, the same choice as the kind word in the file.
QString eventsOldBaseName(bool btx, bool brx) {
  return QStringLiteral("events") + (btx ? QStringLiteral("_tx") : brx ? QStringLiteral("_rx") : QString());
}

QByteArray eventsOldFileBytes(const TJournalStore& j, int32_t ver, uint8_t tail, bool btx, bool brx,
                              const QDateTime& now) {
  QByteArray b;
  putI32(b, GET_EVENTS_SIZE());
  putI32(b, tail);
  putI32(b, btx ? 2 : brx ? 1 : 0);
  // The ring is written whole and in slot order, used or not, so the tail above is needed to find
  // its place again. The sum is 12 bytes of head, 2048 of ring and 12 of version and date: 2072.
  b.append(reinterpret_cast<const char*>(j.EVENTSY), MAX_EVENT * EVENT_LENGHT);
  putI32(b, ver);
  putDouble(b, dateTimeToDays(now));
  return b;
}

bool WRITEEVENTSTOFILE(const TJournalStore& j, const QString& fileName, int32_t ver, uint8_t tail, bool btx,
                       bool brx, const QDateTime& now) {
  return writeFile(fileName, eventsOldFileBytes(j, ver, tail, btx, brx, now));
}

// There is no separate list for a loaded old journal: the records go straight into EVENTSY and
// replace what was there.
TJournalLoad READEVENTSFROMFILE(TJournalStore& j, const QString& fileName, int32_t& ver, QDateTime& dt,
                                uint8_t& tail, bool& btx, bool& brx, QString* why) {
  auto refused = [why](const QString& reason) {
    if (why) *why = reason;
    return TJournalLoad::Refused;
  };
  const QFileInfo fi(fileName);
  if (!fi.exists()) return TJournalLoad::Missing;
  // The file is 2072 bytes; its size word says 2096, and no more is read.
  if (fi.size() > GET_EVENTS_SIZE())
    return refused(QStringLiteral("файл %1 байт вместо %2").arg(fi.size()).arg(OLD_EVENTS_FILE_SIZE));
  QByteArray bytes;
  if (!readFile(fileName, bytes)) return refused(QStringLiteral("файл не читается"));
  if (bytes.size() < 4) return refused(QStringLiteral("файл короче 4 байт"));
  Reader r{bytes};
  const int32_t sizeWord = r.i32();
  if (sizeWord < bytes.size())
    return refused(QStringLiteral("слово размера %1 меньше длины файла %2").arg(sizeWord).arg(bytes.size()));
  const int32_t t = r.i32();
  // Checked as a 32-bit number before narrowing: 256 cast to a byte would become 0 and look valid.
  if (r.shortRead || t < 0 || t >= MAX_EVENT) return refused(QStringLiteral("хвост кольца %1 вне 0..127").arg(t));
  tail = uint8_t(t);
  btx = brx = false;
  const int32_t kind = r.i32();
  if (r.shortRead) return refused(QStringLiteral("файл обрезан перед видом блока"));
  if (kind == 2)
    btx = true;
  else if (kind == 1)
    brx = true;
  else
    return refused(QStringLiteral("вид блока %1 (ни Tx, ни Rx)").arg(kind));
  // The whole rest must be there before the ring is touched.
  if (bytes.size() - r.pos < MAX_EVENT * EVENT_LENGHT + 12)
    return refused(QStringLiteral("файл %1 байт вместо %2").arg(bytes.size()).arg(OLD_EVENTS_FILE_SIZE));
  // The length check above covers the ring and the 12 bytes after it, so none of the remaining
  // reads can run short.
  r.take(j.EVENTSY, MAX_EVENT * EVENT_LENGHT);
  ver = r.i32();
  dt = daysToDateTime(r.f64());
  return TJournalLoad::Ok;
}

// ---------------------------------------------------------------- exports

QStringList textEventsV7Lines(const TJournalStore& j, int32_t ver, const QString& caption, const QDateTime& now) {
  // The head is followed by one block per journal. kHeads is indexed by journal number, so its
  // order must match the pages of EVSTRLST.
  QStringList out = exportHead(
      caption, QStringLiteral("    Версия ПО блока ПРЦ - ") + versionText(ver) + QStringLiteral(";"), now);
  static const char* const kHeads[] = {"----- Журнал срабатываний из ", "----- Оперативный журнал из ",
                                       "----- Технологический журнал из "};
  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    const QStringList lines = j.EVSTRLST[p].lines();
    // A blank line separates the journals; the first follows the head, which already ends with
    // one.
    if (p > 0) out << QString();
    out << QString::fromUtf8(kHeads[p]) + QString::number(linesCount(lines)) + QStringLiteral(" событий -----;");
    out << lines;
  }
  out << QStringLiteral("-------------------------------");
  return out;
}

bool WRITETEXTEVENTS_V7(const QString& dirName, const QString& fileName, const TJournalStore& j, int32_t ver,
                        const QString& caption, const QDateTime& now) {
  return writeLines(dirName, fileName, textEventsV7Lines(j, ver, caption, now));
}

// Builds the same head and closing line as the version-7 export, with Tx or Rx named in the
// version line. The rows are those of EVENTSSTRLST, so the export holds what was last put there.
QStringList textEventsOldLines(const TJournalStore& j, int32_t ver, const QString& caption, bool btx, bool brx,
                               const QDateTime& now) {
  const QString kind = btx ? QStringLiteral("Tx") : brx ? QStringLiteral("Rx") : QString();
  QStringList out = exportHead(
      caption, QStringLiteral("    Версия ПО блока ПРЦ ") + kind + QStringLiteral(" - ") + versionText(ver) + QStringLiteral(";"),
      now);
  out << QStringLiteral("----- журнал ЛУНД-М из ") + QString::number(linesCount(j.EVENTSSTRLST)) +
             QStringLiteral(" событий -----;");
  out << j.EVENTSSTRLST;
  out << QStringLiteral("-------------------------------");
  return out;
}

bool WRITETEXTEVENTS(const QString& dirName, const QString& fileName, const TJournalStore& j, int32_t ver,
                     const QString& caption, bool btx, bool brx, const QDateTime& now) {
  return writeLines(dirName, fileName, textEventsOldLines(j, ver, caption, btx, brx, now));
}
