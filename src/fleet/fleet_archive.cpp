/*
 * Turns one zip of the archive tree into an ArchiveFacts value, and converts parameter sets to and
 * from named byte records. readArchive unpacks the zip, loads the parameters and then passes the
 * same ArchiveFacts to the engineer, journal and measurement readers, which rely on the tx, rx and
 * verPo already filled in. A refused zip or parameter set ends the read with a reason, while
 * trouble in a later file leaves ok true and costs only that file's facts. recordsOf and
 * paramSetOf mirror each other over one list of record names, so stored bytes can become a
 * ParamSet again.
 */
#include "fleet/fleet_archive.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <memory>

#include "archive/unpacked_archive.h"
#include "core/event_view.h"
#include "core/journal_store.h"
#include "core/passport.h"
#include "journal/event_old.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "params/param_files.h"
#include "params/param_sources.h"
#include "report/service_report.h"

namespace fleet {

namespace {

// Indexed by journal page, so every page below MAX_PAGE_EV needs an entry here.
const char* const kJournalCaptions[] = {"Журнал срабатываний", "Оперативный журнал", "Технологический журнал"};

// Empty when a field is out of range, so callers can store the result without checking it. YEAR
// 19, MONTH 3, DAY 5 at 14:07:32 becomes "2019-03-05 14:07:32"; the zero padding lets two-digit
// years sort as text in time order.
QString clockIso(const TCLOCK& c) {
  if (c.DAY < 1 || c.DAY > 31 || c.MONTH < 1 || c.MONTH > 12 || c.HOUR > 23 || c.MIN > 59 || c.SEC > 59) return {};
  return QString::asprintf("20%02u-%02u-%02u %02u:%02u:%02u", unsigned(c.YEAR), unsigned(c.MONTH), unsigned(c.DAY),
                           unsigned(c.HOUR), unsigned(c.MIN), unsigned(c.SEC));
}

// MSEC counts the milliseconds of the whole minute, seconds included, hence the limit of 60000:
// 45250 gives second 45, and the remaining 250 is dropped.
QString cp56Iso(const TCP56& t) {
  const int ms = t.MSEC.get();
  if (t.DAY < 1 || t.DAY > 31 || t.MONTH < 1 || t.MONTH > 12 || t.HOUR > 23 || t.MIN > 59 || ms >= 60000) return {};
  return QString::asprintf("20%02u-%02u-%02u %02u:%02u:%02d", unsigned(t.YEAR), unsigned(t.MONTH), unsigned(t.DAY),
                           unsigned(t.HOUR), unsigned(t.MIN), ms / 1000);
}

// The class that decides: the first of system, command, alarm on, alarm off that is set.
int typeOf(uint8_t tip) {
  // The list order settles a byte with several bits: 0x60 has both command and alarm on, and comes
  // out as command.
  for (int m : {kTypeSystem, kTypeCommand, kTypeAlarmOn, kTypeAlarmOff})
    if (tip & m) return m;
  return 0;
}

// Fills journals and events from the one journal file that the tx and rx flags name. An absent
// file is normal and leaves no trace; a refused one adds a line to problems.
void readJournalsV7(ArchiveFacts& a, const QString& folder, int yearNow) {
  auto j = std::make_unique<TJournalStore>();
  int32_t ver = 0;
  QDateTime dt;
  QString why;
  const QString name = eventsV7BaseName(a.tx, a.rx) + QStringLiteral(".br");
  const TJournalLoad r = READEVENTSFROMFILE_V7(*j, folder + name, ver, dt, &why);
  if (r == TJournalLoad::Missing) return;
  if (r == TJournalLoad::Refused) {
    a.problems << name + QStringLiteral(": ") + why;
    return;
  }
  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    const std::vector<TEVENT_V7>& list = j->EVENTSREAD[p];
    JournalFacts s;
    s.journal = p;
    s.caption = QString::fromUtf8(kJournalCaptions[p]);
    s.count = int(list.size());
    // First and last are the ends of the list in loaded order; nothing is sorted here. An empty
    // page keeps both texts empty.
    if (!list.empty()) {
      s.first = clockIso(list.front().CLOCK);
      s.last = clockIso(list.back().CLOCK);
    }
    // Stored before the display list is built, so a page with nothing to show still gets its row
    // and count.
    a.journals.push_back(s);
    // Every event as the text export writes it.
    TEvFilter f;
    f.page = p;
    f.btx = a.tx;
    f.brx = a.rx;
    f.fromFile = true;
    f.yearNow = yearNow;
    TEvDisplay shown;
    if (!REFRESHEVLIST(list, f, shown)) continue;
    const QStringList lines = shown.lines();
    for (int i = 0; i < shown.size(); ++i) {
      EventFacts e;
      e.journal = p;
      e.number = shown.number[size_t(i)];
      e.at = clockIso(shown.ev[size_t(i)].CLOCK);
      e.type = typeOf(shown.ev[size_t(i)].TIP);
      e.text = lines.value(i + 1);
      a.events.push_back(std::move(e));
    }
  }
}

// "dd \ mm \ yy" and "hh : mm : ss.mmm" of the old journal's rows.
QString oldIso(const QString& date, const QString& time) {
  static const QRegularExpression d(QStringLiteral("^(\\d\\d) \\\\ (\\d\\d) \\\\ (\\d\\d)$"));
  static const QRegularExpression t(QStringLiteral("^(\\d\\d) : (\\d\\d) : (\\d\\d)"));
  const auto dm = d.match(date.trimmed());
  const auto tm = t.match(time.trimmed());
  if (!dm.hasMatch() || !tm.hasMatch()) return {};
  TCLOCK c{};
  c.DAY = uint8_t(dm.captured(1).toInt());
  c.MONTH = uint8_t(dm.captured(2).toInt());
  c.YEAR = uint8_t(dm.captured(3).toInt());
  c.HOUR = uint8_t(tm.captured(1).toInt());
  c.MIN = uint8_t(tm.captured(2).toInt());
  c.SEC = uint8_t(tm.captured(3).toInt());
  // The patterns only prove that digits are there; clockIso rejects values such as month 13.
  return clockIso(c);
}

// The counterpart of readJournalsV7 for verPo below 70: one ring, stored as journal 0, whose
// export lines are put together here from the row's cells.
void readJournalOld(ArchiveFacts& a, const QString& folder) {
  auto j = std::make_unique<TJournalStore>();
  int32_t ver = 0;
  QDateTime dt;
  QString why;
  uint8_t tail = 0;
  bool ftx = false, frx = false;
  const QString name = eventsOldBaseName(a.tx, a.rx) + QStringLiteral(".br");
  const TJournalLoad r = READEVENTSFROMFILE(*j, folder + name, ver, dt, tail, ftx, frx, &why);
  if (r == TJournalLoad::Missing) return;
  if (r == TJournalLoad::Refused) {
    a.problems << name + QStringLiteral(": ") + why;
    return;
  }
  // A side counts as present when either the flag handed to the loader or the archive's parameters
  // say so.
  const TOldDisplay shown = REFRESHEVENTS(*j, tail, ftx || a.tx, frx || a.rx);
  JournalFacts s;
  s.caption = QStringLiteral("Журнал ЛУНД-М");
  s.count = shown.rowsShown;
  for (size_t i = 0; i < shown.rows.size(); ++i) {
    const TOldRow& row = shown.rows[i];
    EventFacts e;
    e.number = int(i) + 1;
    e.at = oldIso(row.cells[1], row.cells[2]);
    // The number is padded to three places, so row 7 starts with "  7; ".
    e.text = QString::asprintf("%3d; ", e.number) + row.cells[1] + QStringLiteral("; ") + row.cells[2] +
             QStringLiteral("; ") + row.cells[3] + QStringLiteral("; ");
    if (i == 0) s.first = e.at;
    // Overwritten on each pass, so the final row's time remains; it is empty if that row's stamp
    // does not parse.
    s.last = e.at;
    a.events.push_back(std::move(e));
  }
  a.journals.push_back(s);
}

// Only a unit that is rx and not tx uses the rx file; one with both flags, or neither, uses the tx
// file. Without the file pixCount stays 0 and no problem is noted.
void readMeasurements(ArchiveFacts& a, const QString& folder) {
  const QString name = a.rx && !a.tx ? QStringLiteral("izm_rx.br") : QStringLiteral("izm_tx.br");
  if (!QFileInfo::exists(folder + name)) return;
  QString why;
  QVector<TPIX> list;
  if (!READPIXSFROMFILE(folder, name, list, &why)) {
    a.problems << name + QStringLiteral(": ") + why;
    return;
  }
  a.pixCount = int(list.size());
  if (!list.isEmpty()) {
    a.pixFirst = cp56Iso(list.front().CP56);
    a.pixLast = cp56Iso(list.back().CP56);
  }
}

void readEngineer(ArchiveFacts& a, const QString& folder) {
  const QString base = a.rx && !a.tx ? QStringLiteral("Info_rx") : QStringLiteral("Info_tx");
  TINFO info{};
  ParamRecordSet r;
  // LOADPARAM fills info through this span, so info has to outlive the call. No other record is
  // asked for.
  r.INFO = spanOf(info);
  QString why;
  // A failed load just leaves engineer empty; why is not passed on to problems.
  if (LOADPARAM(folder, base, a.verPo, r, &why)) a.engineer = passport::fieldText(info, IF_USER).trimmed();
}

// Copies the object's raw bytes, so T must be trivially copyable, and a change to its layout
// changes both the stored size and the fingerprint.
template <class T>
void addRecord(std::vector<RecordBytes>& out, const char* name, const T& record) {
  out.push_back({QString::fromLatin1(name), QByteArray(reinterpret_cast<const char*>(&record), sizeof record)});
}

// Copies only when name and size both match; otherwise record keeps the value it had. If a name
// occurs twice, the later entry wins.
template <class T>
void takeRecord(const std::vector<RecordBytes>& in, const char* name, T& record) {
  for (const RecordBytes& r : in)
    if (r.name == QLatin1String(name) && r.bytes.size() == qsizetype(sizeof record))
      std::memcpy(&record, r.bytes.constData(), sizeof record);
}

}  // namespace

QString RecordBytes::fingerprint() const {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Compares the whole value, so pass the single class from typeOf and not a raw type byte: 0x30
// would give an empty text.
QString eventTypeText(int type) {
  switch (type) {
    case kTypeSystem: return QStringLiteral("Системные");
    case kTypeCommand: return QStringLiteral("Команды ПА");
    case kTypeAlarmOn: return QStringLiteral("Неисправность появилась");
    case kTypeAlarmOff: return QStringLiteral("Неисправность исчезла");
    default: return {};
  }
}

QString timeText(const QDateTime& t) { return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(); }

// These names are the keys under which the database keeps the bytes. A record added or renamed
// here needs the same change in paramSetOf, or it will not be restored.
std::vector<RecordBytes> recordsOf(const params::ParamSet& s) {
  std::vector<RecordBytes> out;
  const TParamStore& p = s.records;
  addRecord(out, "PARAMCONFTX", p.PARAMCONFTX);
  addRecord(out, "PARAMCONFTX_OLD", p.PARAMCONFTX_OLD);
  addRecord(out, "PARAMCOMMTX", p.PARAMCOMMTX);
  addRecord(out, "PARAMCONFRX", p.PARAMCONFRX);
  addRecord(out, "PARAMCONFRX_OLD", p.PARAMCONFRX_OLD);
  addRecord(out, "PARAMCOMMRX", p.PARAMCOMMRX);
  addRecord(out, "PARAMLN", p.PARAMLN);
  addRecord(out, "PARAMTCP", p.PARAMTCP);
  return out;
}

params::ParamSet paramSetOf(const QString& name, bool tx, bool rx, int verPo, const QString& firmware,
                            const QString& serial, const std::vector<RecordBytes>& records) {
  params::ParamSet s;
  s.name = name;
  s.tx = tx;
  s.rx = rx;
  s.verPo = verPo;
  s.firmware = firmware;
  s.serial = serial;
  TParamStore& p = s.records;
  takeRecord(records, "PARAMCONFTX", p.PARAMCONFTX);
  takeRecord(records, "PARAMCONFTX_OLD", p.PARAMCONFTX_OLD);
  takeRecord(records, "PARAMCOMMTX", p.PARAMCOMMTX);
  takeRecord(records, "PARAMCONFRX", p.PARAMCONFRX);
  takeRecord(records, "PARAMCONFRX_OLD", p.PARAMCONFRX_OLD);
  takeRecord(records, "PARAMCOMMRX", p.PARAMCOMMRX);
  takeRecord(records, "PARAMLN", p.PARAMLN);
  takeRecord(records, "PARAMTCP", p.PARAMTCP);
  return s;
}

ArchiveFacts readArchive(const QString& zipPath) {
  ArchiveFacts a;
  const QFileInfo fi(zipPath);
  // Set before anything can be refused, so a refused archive still has its date.
  a.visit = report::archiveDate(zipPath);
  archive::UnpackedArchive unpacked(fi.absoluteFilePath());
  if (!unpacked.ok()) {
    a.reason = unpacked.reason();
    return a;
  }
  const params::LoadedSet p = params::loadParamFolder(unpacked.folder(), fi.fileName());
  if (!p.ok) {
    a.reason = p.error;
    return a;
  }
  a.ok = true;
  a.tx = p.set.tx;
  a.rx = p.set.rx;
  a.kind = a.tx ? QStringLiteral("Tx") : a.rx ? QStringLiteral("Rx") : QStringLiteral("?");
  a.verPo = p.set.verPo;
  a.firmware = p.set.firmware;
  a.serial = p.set.serial;
  a.problems = p.problems;
  a.records = recordsOf(p.set);
  const QString folder = unpacked.folder();
  readEngineer(a, folder);
  // The later of the two years, so an archive dated ahead of the computer's clock still gets its
  // own year. An invalid visit has year 0 and loses to today's.
  const int yearNow = std::max(QDate::currentDate().year(), a.visit.date().year());
  if (a.verPo >= 70) readJournalsV7(a, folder, yearNow);
  else readJournalOld(a, folder);
  readMeasurements(a, folder);
  // Comes last because every reader above opens its files in this folder.
  unpacked.remove();
  return a;
}

}  // namespace fleet
