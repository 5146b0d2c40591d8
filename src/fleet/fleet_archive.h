#pragma once
// What the fleet keeps of one archive of the archive tree: the unit (kind,
// serial number), its firmware, the archive's date and the engineer of the
// passport; the bytes and a fingerprint of each parameter record; each
// journal's count with its first and last date; the measurement count and
// time range; and every event with its journal, time, class and the line the
// text export writes for it. Read with the program's own loaders: the
// archive is unpacked into a private folder and removed afterwards.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "params/param_compare.h"

namespace fleet {

struct RecordBytes {
  QString name;       // "PARAMCONFTX", ...
  QByteArray bytes;   // the read copy as the records hold it
  QString fingerprint() const;  // SHA-256 of the bytes, hex
};

struct JournalFacts {
  int journal = 0;   // 0 trip, 1 operational, 2 technological; the old ring is 0
  QString caption;   // "Журнал срабатываний", ...
  int count = 0;
  QString first, last;  // "yyyy-MM-dd hh:mm:ss" of the first and last events; empty when none
};

struct EventFacts {
  int journal = 0;
  int number = 0;    // position in its journal, from 1
  QString at;        // "yyyy-MM-dd hh:mm:ss"; empty for a stamp that is no day
  int type = 0;      // the event's class (system, command, alarm on, alarm off)
  QString text;      // the line of the text export
};

struct ArchiveFacts {
  bool ok = false;
  QString reason;    // why the archive was refused (ok false)
  QString kind;      // "Tx", "Rx", "?"
  bool tx = false, rx = false;
  int verPo = 0;
  QString firmware;  // "Тх 7.0"
  QString serial;
  QDateTime visit;   // the stamp of the archive's name, else the file's time
  QString engineer;  // the passport's user
  QStringList problems;  // files of the archive that could not be read
  std::vector<RecordBytes> records;
  std::vector<JournalFacts> journals;
  std::vector<EventFacts> events;
  int pixCount = 0;
  QString pixFirst, pixLast;
};

// The event classes, as the unit marks them in the type byte.
enum EventType : int { kTypeSystem = 0x10, kTypeCommand = 0x20, kTypeAlarmOn = 0x40, kTypeAlarmOff = 0x80 };
// "Системные", "Команды ПА", ...; empty for an unknown class.
QString eventTypeText(int type);

ArchiveFacts readArchive(const QString& zipPath);

// A comparison side made of stored records (the names of RecordBytes).
params::ParamSet paramSetOf(const QString& name, bool tx, bool rx, int verPo, const QString& firmware,
                            const QString& serial, const std::vector<RecordBytes>& records);
// The records of a parameter set, by name.
std::vector<RecordBytes> recordsOf(const params::ParamSet& s);

// "yyyy-MM-dd hh:mm:ss" of a moment (the form every stored time has).
QString timeText(const QDateTime& t);

}  // namespace fleet
