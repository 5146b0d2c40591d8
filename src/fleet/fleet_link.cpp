// The visits of one unit compared, each with the one before it, through the
// parameter comparison; the rows that differ are kept with the later visit.
#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>
#include <optional>

#include "fleet/fleet_archive.h"
#include "fleet/fleet_db.h"
#include "fleet/fleet_index.h"

namespace fleet {

namespace {

// What one comparison needs to know of a stored archive. previous is the archive id of the visit
// it was last compared with, 0 once it has been stored as the unit's first.
struct Visit {
  qint64 id = 0;
  qint64 previous = -1;
  bool tx = false, rx = false;
  int verPo = 0;
  QString firmware, path;
};

// The same key in every process (qHash is seeded per process).
qint64 unitLock(const QString& kind, const QString& serial) {
  // The line feed keeps the two parts apart: without it "Tx1" + "2" and "Tx" + "12" would give one
  // key. The first eight hash bytes are read as little-endian whatever the machine, and the mask
  // clears the top two bits, so the key is never negative.
  const QByteArray h = QCryptographicHash::hash((kind + QLatin1Char('\n') + serial).toUtf8(), QCryptographicHash::Sha256);
  return qFromLittleEndian<qint64>(h.constData()) & 0x3FFFFFFFFFFFFFFF;
}

// Rebuilds the parameter set of one visit from its stored records, so the archive itself is not
// opened here. A failed query gives nullopt with the reason.
std::optional<params::ParamSet> setOf(FleetDb& db, const Visit& v, const QString& serial, QString* why) {
  QSqlQuery q(db.db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT name, bytes FROM param_records WHERE archive_id = ?"));
  q.addBindValue(v.id);
  if (!q.exec()) {
    *why = q.lastError().text();
    return std::nullopt;
  }
  std::vector<RecordBytes> records;
  while (q.next()) records.push_back({q.value(0).toString(), q.value(1).toByteArray()});
  return paramSetOf(v.path, v.tx, v.rx, v.verPo, v.firmware, serial, records);
}

QString text(const QString& s) { return boundText(s); }

// Replaces the stored comparison of archive id. A null c means there is no earlier visit: old rows
// are deleted, none are added, and the count becomes 0. Runs inside the transaction of linkUnit,
// which undoes a half-written result on false.
bool storeChanges(FleetDb& db, qint64 id, qint64 previous, const params::Comparison* c, QString* why) {
  QSqlQuery q(db.db());
  q.prepare(QStringLiteral("DELETE FROM changes WHERE archive_id = ?"));
  q.addBindValue(id);
  if (!q.exec()) {
    *why = q.lastError().text();
    return false;
  }
  int n = 0;
  if (c) {
    for (const params::CompareRow& r : c->shown(false)) {
      q.prepare(QStringLiteral(
          "INSERT INTO changes (archive_id, row_no, page, control, caption, before_value, after_value, state)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
      for (const QVariant& v : QVariantList{id, n, text(params::comparePageCaption(r.page)), text(r.control), text(r.caption),
                                            text(r.left), text(r.right), params::rowStateWord(r.state)})
        q.addBindValue(v);
      if (!q.exec()) {
        *why = q.lastError().text();
        return false;
      }
      ++n;
    }
  }
  // Written last, when n is final. previous_id is also what linkUnit checks to pass over a visit
  // already compared.
  q.prepare(QStringLiteral("UPDATE archives SET previous_id = ?, changes = ? WHERE id = ?"));
  q.addBindValue(previous);
  q.addBindValue(n);
  q.addBindValue(id);
  if (!q.exec()) {
    *why = q.lastError().text();
    return false;
  }
  return true;
}

}  // namespace

// Walks the visits in time order and redoes just the links that changed. With 10 and 15 linked and
// 12 now between them, 10 is passed over, 12 is compared with 10, and 15 with 12 instead of 10.
// One failure rolls back the whole unit.
bool linkUnit(FleetDb& db, const QString& kind, const QString& serial, QString* why) {
  if (!db.begin(unitLock(kind, serial))) {
    *why = db.db().lastError().text();
    return false;
  }
  std::vector<Visit> visits;
  {
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, previous_id, tx, rx, version, firmware, path FROM archives"
                             " WHERE state = 'ok' AND kind = ? AND serial = ? ORDER BY visit, id"));
    q.addBindValue(kind);
    q.addBindValue(serial);
    if (!q.exec()) {
      *why = q.lastError().text();
      db.rollback();
      return false;
    }
    while (q.next())
      visits.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt() != 0,
                        q.value(3).toInt() != 0, q.value(4).toInt(), q.value(5).toString(), q.value(6).toString()});
  }
  std::optional<params::ParamSet> before;  // the set of the visit before, once loaded
  for (size_t i = 0; i < visits.size(); ++i) {
    const Visit& v = visits[i];
    const qint64 previous = i == 0 ? 0 : visits[i - 1].id;
    if (v.previous == previous) {
      // The set held here belongs to an earlier visit; if kept, the next comparison would use the
      // wrong neighbour.
      before.reset();
      continue;
    }
    bool ok = true;
    if (previous == 0) {
      ok = storeChanges(db, v.id, 0, nullptr, why);
    } else {
      if (!before) before = setOf(db, visits[i - 1], serial, why);
      const std::optional<params::ParamSet> now = setOf(db, v, serial, why);
      ok = before && now;
      if (ok) {
        const params::Comparison c = params::compareParamSets(*before, *now);
        ok = storeChanges(db, v.id, previous, &c, why);
      }
      // The next visit compares against this set, which saves loading it twice in a run of changed
      // links.
      before = now;
    }
    if (!ok) {
      db.rollback();
      return false;
    }
  }
  if (!db.commit()) {
    *why = db.db().lastError().text();
    db.rollback();
    return false;
  }
  return true;
}

}  // namespace fleet
