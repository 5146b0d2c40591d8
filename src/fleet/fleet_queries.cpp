/*
 * Turns rows of the fleet database into the plain structs that the fleet window shows. Each query
 * clears its output, binds the caller's values in the order of their placeholders, runs through
 * one helper that passes on the database's reason, and then reads forward only. Unit and visit
 * lists use just the archives in state 'ok'. A unit's history is put together from three queries
 * joined in memory by archive id, while the event search builds its SQL from the conditions that
 * are set and differs between the two databases in its text match alone.
 */
#include "fleet/fleet_queries.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <map>

#include "fleet/fleet_db.h"

namespace fleet {

namespace {

// Executes a prepared query; on failure the database's text goes to *why, on success *why is left
// as it was.
bool run(QSqlQuery& q, QString* why) {
  if (q.exec()) return true;
  *why = q.lastError().text();
  return false;
}

// The words of a search as an FTS5 query: each a quoted phrase, all required.
QString ftsQuery(const QString& text) {
  // With Unicode properties on, Cyrillic letters count as word characters; without them a Russian
  // search would be split away to nothing.
  static const QRegularExpression split(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
  QStringList words;
  // Quotes make FTS5 take words such as OR or NOT literally, and no word can hold a quote itself
  // because the split removes it. "реле: U>5" becomes "реле" "U" "5"; text of punctuation alone
  // gives an empty query.
  for (const QString& w : text.split(split, Qt::SkipEmptyParts)) words << QLatin1Char('"') + w + QLatin1Char('"');
  return words.join(QLatin1Char(' '));
}

}  // namespace

// Both forms come out as year-month-day, whose text order is also date order, as the comparisons
// in events need. "05.03.2024" gives "2024-03-05"; an impossible day such as "30.02.2024" gives an
// empty string.
QString dateOf(const QString& text) {
  for (const char* f : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
    const QDate d = QDate::fromString(text.trimmed(), QString::fromLatin1(f));
    if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
  }
  return {};
}

bool units(FleetDb& db, std::vector<UnitRow>* out, QString* why) {
  out->clear();
  QSqlQuery q(db.db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT kind, serial, visit, firmware FROM archives WHERE state = 'ok'"
                           " ORDER BY serial, kind, visit, id"));
  if (!run(q, why)) return false;
  while (q.next()) {
    const QString kind = q.value(0).toString(), serial = q.value(1).toString();
    // The sort puts all archives of a unit next to each other, so comparing with the last row is
    // enough to tell where a new unit starts.
    if (out->empty() || out->back().kind != kind || out->back().serial != serial) out->push_back({kind, serial, {}, {}, 0});
    UnitRow& u = out->back();
    // Overwritten by each archive in visit order, so the values of the latest one remain.
    u.lastVisit = q.value(2).toString();
    u.firmware = q.value(3).toString();
    ++u.visits;
  }
  return true;
}

// Loads the visits first, then attaches changes and journals to them. If a later query fails, *out
// still holds the visits read so far, so use it only after true.
bool history(FleetDb& db, const QString& serial, const QString& kind, std::vector<VisitRow>* out, QString* why) {
  out->clear();
  QSqlQuery q(db.db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT id, visit, path, hash, firmware, engineer, problems, gone, previous_id, pix_count,"
                           " pix_first, pix_last FROM archives WHERE state = 'ok' AND serial = ? AND (? = '' OR kind = ?)"
                           " ORDER BY visit, id"));
  q.addBindValue(boundText(serial));
  q.addBindValue(boundText(kind));
  q.addBindValue(boundText(kind));
  if (!run(q, why)) return false;
  // Archive id to position in *out. Positions stay valid while the vector grows, where pointers to
  // its elements would not.
  QHash<qint64, size_t> at;
  while (q.next()) {
    VisitRow v;
    v.id = q.value(0).toLongLong();
    v.visit = q.value(1).toString();
    v.path = q.value(2).toString();
    v.hash = q.value(3).toString();
    v.firmware = q.value(4).toString();
    v.engineer = q.value(5).toString();
    v.problems = q.value(6).toString();
    v.gone = q.value(7).toInt() != 0;
    v.previousId = q.value(8).toLongLong();
    v.pixCount = q.value(9).toInt();
    v.pixFirst = q.value(10).toString();
    v.pixLast = q.value(11).toString();
    at.insert(v.id, out->size());
    out->push_back(std::move(v));
  }
  // Done after all visits are in. An id that is not in the list, such as the 0 of a first visit,
  // leaves previousPath empty.
  for (VisitRow& v : *out)
    if (at.contains(v.previousId)) v.previousPath = (*out)[at.value(v.previousId)].path;
  if (out->empty()) return true;
  // The changes and journals of all the unit's visits at once.
  const QString sub = QStringLiteral(
      "SELECT id FROM archives WHERE state = 'ok' AND serial = ? AND (? = '' OR kind = ?)");
  q.prepare(QStringLiteral("SELECT archive_id, page, control, caption, before_value, after_value, state FROM changes"
                           " WHERE archive_id IN (%1) ORDER BY archive_id, row_no").arg(sub));
  q.addBindValue(boundText(serial));
  q.addBindValue(boundText(kind));
  q.addBindValue(boundText(kind));
  if (!run(q, why)) return false;
  while (q.next()) {
    const auto it = at.constFind(q.value(0).toLongLong());
    // The subquery is evaluated anew, so it may return an archive stored since the visits were
    // read; it has no place in *out and is passed over.
    if (it == at.cend()) continue;
    (*out)[*it].changes.push_back({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                   q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
  }
  q.prepare(QStringLiteral("SELECT archive_id, journal, caption, count, first_at, last_at FROM journals"
                           " WHERE archive_id IN (%1) ORDER BY archive_id, journal").arg(sub));
  q.addBindValue(boundText(serial));
  q.addBindValue(boundText(kind));
  q.addBindValue(boundText(kind));
  if (!run(q, why)) return false;
  while (q.next()) {
    const auto it = at.constFind(q.value(0).toLongLong());
    if (it == at.cend()) continue;
    (*out)[*it].journals.push_back({q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(),
                                    q.value(4).toString(), q.value(5).toString()});
  }
  return true;
}

// Joins each event to its archive and narrows the result by the fields that are set. The constant
// condition in WHERE lets each further one begin with AND, and binds grows in step with the
// placeholders.
bool events(FleetDb& db, const EventQuery& e, std::vector<EventRow>* out, QString* why) {
  out->clear();
  QString sql = QStringLiteral(
      "SELECT e.archive_id, a.kind, a.serial, a.path, a.visit, e.journal, e.number, e.at, e.type, e.text"
      " FROM events e JOIN archives a ON a.id = e.archive_id WHERE 1 = 1");
  QVariantList binds;
  // The server gets the raw words, as plainto_tsquery does its own splitting and requires all of
  // them; SQLite needs the quoted form. When nothing is left, the text condition is dropped and
  // the other filters decide.
  const QString words = db.server() ? e.text.trimmed() : ftsQuery(e.text);
  if (!words.isEmpty()) {
    if (db.server()) sql += QStringLiteral(" AND to_tsvector('simple', e.text) @@ plainto_tsquery('simple', ?)");
    else sql += QStringLiteral(" AND e.id IN (SELECT rowid FROM events_fts WHERE events_fts MATCH ?)");
    binds << words;
  }
  if (!e.from.isEmpty()) {
    sql += QStringLiteral(" AND e.at >= ?");
    binds << e.from;
  }
  if (!e.to.isEmpty()) {
    sql += QStringLiteral(" AND e.at <= ?");
    // Times are compared as text, and "2024-03-05 14:10:00" sorts after plain "2024-03-05", so
    // without the end of day the last date would lose its events. The lower bound needs no time
    // for the same reason.
    binds << e.to + QStringLiteral(" 23:59:59");
  }
  if (!e.serial.isEmpty()) {
    sql += QStringLiteral(" AND a.serial = ?");
    binds << e.serial;
  }
  if (e.journal >= 0) {
    sql += QStringLiteral(" AND e.journal = ?");
    binds << e.journal;
  }
  if (e.type != 0) {
    sql += QStringLiteral(" AND e.type = ?");
    binds << e.type;
  }
  // Sorted by time before the cut, so the earliest matches are kept. The limit is at least 1: a
  // negative one means no limit to SQLite and an error to PostgreSQL.
  sql += QStringLiteral(" ORDER BY e.at, a.serial, a.visit, e.journal, e.number LIMIT %1").arg(std::max(1, e.limit));
  QSqlQuery q(db.db());
  q.setForwardOnly(true);
  q.prepare(sql);
  for (const QVariant& v : binds) q.addBindValue(v);
  if (!run(q, why)) return false;
  while (q.next()) {
    EventRow r;
    r.archiveId = q.value(0).toLongLong();
    r.kind = q.value(1).toString();
    r.serial = q.value(2).toString();
    r.path = q.value(3).toString();
    r.visit = q.value(4).toString();
    r.journal = q.value(5).toInt();
    r.number = q.value(6).toInt();
    r.at = q.value(7).toString();
    r.type = q.value(8).toInt();
    r.text = q.value(9).toString();
    out->push_back(std::move(r));
  }
  return true;
}

// An empty state makes the first half of the condition true for every row; otherwise the second
// half selects. The value is bound twice because the placeholders are positional.
bool archives(FleetDb& db, const QString& state, std::vector<ArchiveRow>* out, QString* why) {
  out->clear();
  QSqlQuery q(db.db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT id, path, hash, state, reason, kind, serial, visit, gone FROM archives"
                           " WHERE (? = '' OR state = ?) ORDER BY path, id"));
  q.addBindValue(boundText(state));
  q.addBindValue(boundText(state));
  if (!run(q, why)) return false;
  while (q.next())
    out->push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                    q.value(8).toInt() != 0});
  return true;
}

}  // namespace fleet
