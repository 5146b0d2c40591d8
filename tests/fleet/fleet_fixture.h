#pragma once
// The fleet of the tests: three simulated units - transmitters 1001 and
// 1002, receiver 2001, firmware 7.0 - each visited ten times, one visit a
// day from 2026-01-01, their archives written the way the read-all leaves
// them (a folder of record files packed into a ZIP archive). Between two
// visits the local-network address changed (1, 2, ... 10), and on the
// transmitters the telemechanics switch too (off, on, off, ...). Each
// archive holds four events, and one of them (1002, the seventh visit) a
// fifth: a refused password at 2026-01-07 10:20:30 in the technological
// journal. A file that is no ZIP archive at all lies beside them.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVector>
#include <vector>

#include "archive/archive_zip.h"
#include "core/journal_store.h"
#include "core/param_store.h"
#include "core/passport.h"
#include "core/pix_records.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "params/param_files.h"
#include "tests/journal/journal_fixture.h"

namespace fleettest {

struct UnitSpec {
  QString kind, serial, folderKind;  // "Tx", "1001", "tx"
};

inline const std::vector<UnitSpec>& units() {
  static const std::vector<UnitSpec> u = {{"Tx", "1001", "tx"}, {"Tx", "1002", "tx"}, {"Rx", "2001", "rx"}};
  return u;
}
constexpr int kVisits = 10;
constexpr int kEventsPerArchive = 4;
const QString kSpecialSerial = QStringLiteral("1002");
constexpr int kSpecialVisit = 6;
const QString kSpecialTime = QStringLiteral("2026-01-07 10:20:30");
const QString kDamaged = QStringLiteral("9999_2026_02_01__08_00_00_zarnik-tx_70.zip");

// The day of a visit: 2026-01-01 and one day more for each visit after.
inline QDate visitDay(int visit) { return QDate(2026, 1, 1).addDays(visit); }
// "1001_2026_01_03__09_00_00_zarnik-tx_70" for the third visit of 1001.
inline QString archiveName(const UnitSpec& u, int visit) {
  return QStringLiteral("%1_%2__09_00_00_zarnik-%3_70")
      .arg(u.serial, visitDay(visit).toString(QStringLiteral("yyyy_MM_dd")), u.folderKind);
}
inline QString visitTime(int visit) { return visitDay(visit).toString(QStringLiteral("yyyy-MM-dd")) + " 09:00:00"; }

// extra: events added to each journal beyond the four (command events, one a minute).
inline bool writeVisit(const QString& folder, const UnitSpec& u, int visit, int extra = 0) {
  const bool tx = u.kind == QLatin1String("Tx");
  const QString name = archiveName(u, visit);
  const QString scratch = folder + QStringLiteral("/scratch/") + name + QLatin1Char('/');
  TCONTEXT context{};
  const QByteArray version = tx ? QByteArray("\xD2\xF5 7.0") : QByteArray("R\xF5 7.0");
  std::memcpy(reinterpret_cast<char*>(&context) + 20, version.constData(), size_t(version.size()));
  TParamStore p;
  p.PARAMLN.NETADDR = uint8_t(1 + visit);
  if (tx) reinterpret_cast<uint8_t*>(&p.PARAMCONFTX)[8] = uint8_t(visit % 2);  // the telemechanics switch
  TINFO info{};
  passport::setFieldText(info, IF_DEVNUM, u.serial);
  passport::setFieldText(info, IF_USER, QStringLiteral("Петров П.П."));
  ParamRecordSet r;
  r.CONTEXT = spanOf(context);
  r.PARAMCONFTX = spanOf(p.PARAMCONFTX);
  r.PARAMCOMMTX = spanOf(p.PARAMCOMMTX);
  r.PARAMCONFRX = spanOf(p.PARAMCONFRX);
  r.PARAMCOMMRX = spanOf(p.PARAMCOMMRX);
  r.PARAMLN = spanOf(p.PARAMLN);
  r.PARAMTCP = spanOf(p.PARAMTCP);
  r.INFO = spanOf(info);
  for (const char* base : {"Zarnik_context", tx ? "Param_tx" : "Param_rx", "Param_ln", "Param_tcp",
                           tx ? "Info_tx" : "Info_rx"})
    if (!SAVEPARAM(scratch, QString::fromLatin1(base), 70, r)) return false;
  const QDate d = visitDay(visit);
  const int day = d.day(), month = d.month(), year = d.year() - 2000;
  TJournalStore j;
  j.EVENTS[0] = {makeEvent(0x20, 0, 5, day, month, year, 8, 10), makeEvent(0x20, 1, 5, day, month, year, 8, 11)};
  j.EVENTS[1] = {makeEvent(0x10, 1, 0, day, month, year, 8, 30)};
  j.EVENTS[2] = {makeEvent(0x10, 12, 70, day, month, year, 8, 0)};
  if (u.serial == kSpecialSerial && visit == kSpecialVisit)
    j.EVENTS[2].push_back(makeEvent(0x10, 3, 0, day, month, year, 10, 20, 30));
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < extra; ++k)
      j.EVENTS[p].push_back(makeEvent(0x20, uint8_t(k % 2), uint8_t(1 + k % 32), day, month, year, 10 + k / 60 % 12, k % 60));
  QVector<TPIX> samples(2);
  for (int i = 0; i < samples.size(); ++i) {
    samples[i].NUM.set(uint16_t(i + 1));
    samples[i].CP56.DAY = uint8_t(day);
    samples[i].CP56.MONTH = uint8_t(month);
    samples[i].CP56.YEAR = uint8_t(year);
    samples[i].CP56.HOUR = uint8_t(7 + i);
    samples[i].CRC_VALID = 1;
  }
  const QString events = tx ? QStringLiteral("events_v7_tx.br") : QStringLiteral("events_v7_rx.br");
  const QString izm = tx ? QStringLiteral("izm_tx.br") : QStringLiteral("izm_rx.br");
  if (!WRITEEVENTSTOFILE_V7(j, scratch + events, 70) || !WRITEPIXSTOFILE(scratch, izm, 70, samples)) return false;
  const QString unitFolder = folder + QLatin1Char('/') + u.serial;
  QDir().mkpath(unitFolder);
  const archive::PackResult packed = archive::packFolder(unitFolder + QLatin1Char('/') + name + QStringLiteral(".zip"),
                                                         scratch.chopped(1));
  return packed.ok && packed.entries == 7 && QDir(scratch).removeRecursively();
}

// Writes the fleet into folder; false when a file could not be written.
inline bool writeFleet(const QString& folder) {
  for (const UnitSpec& u : units())
    for (int v = 0; v < kVisits; ++v)
      if (!writeVisit(folder, u, v)) return false;
  QDir(folder + QStringLiteral("/scratch")).removeRecursively();
  QFile bad(folder + QLatin1Char('/') + kDamaged);
  return bad.open(QIODevice::WriteOnly) && bad.write("PK\x03\x04 this archive was cut short") > 0;
}

inline QString archivePath(const QString& folder, const UnitSpec& u, int visit) {
  return folder + QLatin1Char('/') + u.serial + QLatin1Char('/') + archiveName(u, visit) + QStringLiteral(".zip");
}

}  // namespace fleettest
