/*
 * Brings the database into line with the zip files found below the given folders. Each path goes
 * through checks from cheap to dear: unchanged size and time, then content already stored, and
 * only then a full read by readArchive and a store by storeArchive. Every new archive has its own
 * transaction, so a run that is cancelled or meets errors keeps what it stored before. After the
 * files, markGone settles which archives are still on disk, and linkUnit runs for the units that
 * gained a readable archive. Errors are gathered in IndexStats and do not stop the run.
 */
#include "fleet/fleet_index.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <map>

#include "fleet/fleet_archive.h"
#include "fleet/fleet_db.h"

namespace fleet {

namespace {

// Rows of one multi-row insert: a server takes many at once (one round
// trip each); SQLite looks up every bound value by a linear scan, so there
// a short statement prepared once and run again is fastest.
int rowsPerInsert(bool server) { return server ? 200 : 8; }

// One row of sources as it stood when the run began; writes made during the run do not show here.
struct Seen {
  qint64 size = 0;
  qint64 mtime = 0;
  QString hash;
  bool present = false;
};

// An empty result means failure, with the reason in *why; a real digest has 64 hex digits. The
// file is fed to the hash from the device, so it need not fit in memory as a whole.
QString hashFile(const QString& path, QString* why) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *why = f.errorString();
    return {};
  }
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f)) {
    *why = f.errorString();
    return {};
  }
  return QString::fromLatin1(h.result().toHex());
}

QString sqlError(const QSqlQuery& q) { return q.lastError().text(); }

// For values that may be null but go into NOT NULL columns.
QString text(const QString& s) { return boundText(s); }

// Inserts rows of `columns` values each, rowsPerInsert at a time; the
// statement of a full chunk is prepared once.
bool insertRows(FleetDb& db, const QString& head, int columns, const std::vector<QVariantList>& rows, QString* why) {
  // With chunks of 8, 20 rows go as 8, 8 and 4: the full statement is prepared once and run twice,
  // and the last 4 rows get a statement of their own. No rows means no SQL and true. On failure
  // earlier chunks are already inserted, so the caller must hold a transaction to undo them.
  const size_t chunk = size_t(rowsPerInsert(db.server()));
  QString one = QStringLiteral("(");
  for (int c = 0; c < columns; ++c) one += c ? QStringLiteral(",?") : QStringLiteral("?");
  one += QLatin1Char(')');
  // head must end with VALUES; two rows of two columns add "(?,?),(?,?)" to it.
  auto sqlOf = [&](size_t n) {
    QString sql = head;
    for (size_t i = 0; i < n; ++i) sql += (i ? QStringLiteral(",") : QString()) + one;
    return sql;
  };
  // Lives outside the loop so that its prepared statement survives from one chunk to the next.
  QSqlQuery full(db.db());
  bool fullPrepared = false;
  for (size_t at = 0; at < rows.size(); at += chunk) {
    const size_t n = std::min(rows.size() - at, chunk);
    QSqlQuery part(db.db());
    QSqlQuery& q = n == chunk ? full : part;
    if ((n != chunk || !fullPrepared) && !q.prepare(sqlOf(n))) {
      *why = sqlError(q);
      return false;
    }
    if (n == chunk) fullPrepared = true;
    // Runs on across the rows of a chunk: with 4 columns the second row starts at position 4. A
    // row with more or fewer than `columns` values would shift all that follow it.
    int k = 0;
    for (size_t i = 0; i < n; ++i)
      for (const QVariant& v : rows[at + i]) q.bindValue(k++, v);
    if (!q.exec()) {
      *why = sqlError(q);
      return false;
    }
  }
  return true;
}

// The path is the key, so a file with new content replaces its old hash, and a path that was
// absent becomes present again. It opens no transaction itself: inside storeArchive it is part of
// that one, elsewhere it stands alone.
bool upsertSource(FleetDb& db, const QString& path, qint64 size, qint64 mtime, const QString& hash, QString* why) {
  QSqlQuery q(db.db());
  q.prepare(QStringLiteral(
      "INSERT INTO sources (path, size, mtime, hash, present) VALUES (?, ?, ?, ?, 1) "
      "ON CONFLICT (path) DO UPDATE SET size = excluded.size, mtime = excluded.mtime, hash = excluded.hash, present = 1"));
  q.addBindValue(path);
  q.addBindValue(size);
  q.addBindValue(mtime);
  q.addBindValue(hash);
  if (q.exec()) return true;
  *why = sqlError(q);
  return false;
}

enum class Stored { New, Known, Failed };

// The archive and all it holds in one transaction; Known when another
// indexer (or another path) has stored the same content first.
Stored storeArchive(FleetDb& db, const QString& path, qint64 size, qint64 mtime, const QString& hash,
                    const ArchiveFacts& a, QString* why) {
  // Taken without a lock key: when two indexers meet on the same content, the UNIQUE hash decides.
  if (!db.begin()) {
    *why = db.db().lastError().text();
    return Stored::Failed;
  }
  // Every failure after begin leaves through here, so no half-stored archive remains.
  auto failed = [&](const QString& w) {
    *why = w;
    db.rollback();
    return Stored::Failed;
  };
  QSqlQuery q(db.db());
  q.prepare(QStringLiteral(
      "INSERT INTO archives (hash, path, size, state, reason, kind, serial, tx, rx, version, firmware, visit,"
      " engineer, problems, pix_count, pix_first, pix_last, indexed)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (hash) DO NOTHING RETURNING id"));
  // The values must keep the order of the column list above. Refused archives are stored too, so
  // an unchanged one is not read again on the next run. previous_id is left to its default -1,
  // meaning not compared yet.
  for (const QVariant& v :
       QVariantList{hash, path, size, a.ok ? QStringLiteral("ok") : QStringLiteral("refused"), text(a.reason),
                    text(a.kind), text(a.serial), int(a.tx), int(a.rx), a.verPo, text(a.firmware),
                    text(timeText(a.visit)), text(a.engineer), text(a.problems.join(QStringLiteral("; "))), a.pixCount,
                    text(a.pixFirst), text(a.pixLast), text(timeText(QDateTime::currentDateTime()))})
    q.addBindValue(v);
  if (!q.exec()) return failed(sqlError(q));
  // With DO NOTHING a conflict returns no row: the content is there already. The empty transaction
  // is dropped, and only the path is recorded.
  if (!q.next()) {
    db.rollback();
    return upsertSource(db, path, size, mtime, hash, why) ? Stored::Known : Stored::Failed;
  }
  const qint64 id = q.value(0).toLongLong();
  // Releases the RETURNING statement before the other writes on this connection.
  q.finish();
  QString w;
  std::vector<QVariantList> rows;
  for (const RecordBytes& r : a.records) rows.push_back({id, r.name, r.fingerprint(), r.bytes});
  if (!insertRows(db, QStringLiteral("INSERT INTO param_records (archive_id, name, fingerprint, bytes) VALUES "), 4,
                  rows, &w))
    return failed(w);
  rows.clear();
  for (const JournalFacts& j : a.journals) rows.push_back({id, j.journal, text(j.caption), j.count, text(j.first), text(j.last)});
  if (!insertRows(db,
                  QStringLiteral("INSERT INTO journals (archive_id, journal, caption, count, first_at, last_at) VALUES "),
                  6, rows, &w))
    return failed(w);
  rows.clear();
  rows.reserve(a.events.size());
  for (const EventFacts& e : a.events) rows.push_back({id, e.journal, e.number, text(e.at), e.type, text(e.text)});
  if (!insertRows(db, QStringLiteral("INSERT INTO events (archive_id, journal, number, at, type, text) VALUES "), 6,
                  rows, &w))
    return failed(w);
  // The FTS5 table keeps only an index over events and does not follow its inserts, so the new
  // rows are added by hand, once their ids exist. The server updates its own index with each
  // insert.
  if (!db.server()) {
    q.prepare(QStringLiteral("INSERT INTO events_fts (rowid, text) SELECT id, text FROM events WHERE archive_id = ?"));
    q.addBindValue(id);
    if (!q.exec()) return failed(sqlError(q));
  }
  // In the same transaction, so a path never points to an archive whose store was rolled back.
  if (!upsertSource(db, path, size, mtime, hash, &w)) return failed(w);
  if (!db.commit()) return failed(db.db().lastError().text());
  return Stored::New;
}

// A failed query gives an empty map. Every file is then hashed again, but knownHash still keeps
// stored archives from being read anew.
std::map<QString, Seen> seenSources(FleetDb& db) {
  std::map<QString, Seen> out;
  QSqlQuery q(db.db());
  // Rows are read once from front to back, so Qt need not cache them.
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT path, size, mtime, hash, present FROM sources"))) return out;
  while (q.next())
    out[q.value(0).toString()] = {q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toString(),
                                  q.value(4).toInt() != 0};
  return out;
}

// A failed query also gives false; the archive is then read, and storeArchive's conflict check has
// the last word.
bool knownHash(FleetDb& db, const QString& hash) {
  QSqlQuery q(db.db());
  q.prepare(QStringLiteral("SELECT id FROM archives WHERE hash = ?"));
  q.addBindValue(hash);
  return q.exec() && q.next();
}

QStringList archivesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, {QStringLiteral("*.zip"), QStringLiteral("*.ZIP")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QFileInfo(it.next()).absoluteFilePath();
  // Fixes the order of work: when two new files below one folder have the same content, the first
  // by name is stored and the other counts as known.
  out.sort();
  return out;
}

// Paths of the folders not found any more are absent; an archive none of
// whose paths is present is gone (and back when found again).
int markGone(FleetDb& db, const QStringList& folders, const std::map<QString, Seen>& seen, const QSet<QString>& found,
             QStringList* errors) {
  QSqlQuery q(db.db());
  for (const auto& [path, s] : seen) {
    // Skips paths already absent and those found on disk in this run.
    if (!s.present || found.contains(path)) continue;
    bool below = false;
    // The added slash keeps folder "/data/a" from claiming "/data/ab/x.zip". Paths outside the
    // folders of this run were not looked for, so they stay as they are.
    for (const QString& f : folders) below = below || path.startsWith(f + QLatin1Char('/'));
    if (!below) continue;
    q.prepare(QStringLiteral("UPDATE sources SET present = 0 WHERE path = ?"));
    q.addBindValue(path);
    if (!q.exec()) *errors << path + QStringLiteral(": ") + sqlError(q);
  }
  int gone = 0;
  // Covers the whole table, not just this run's folders. An archive with two paths stays while one
  // of them is present. When a file's content was replaced, its path now carries the new hash, so
  // the old archive goes unless another path holds it.
  if (q.exec(QStringLiteral("UPDATE archives SET gone = 1 WHERE gone = 0 AND NOT EXISTS"
                            " (SELECT 1 FROM sources s WHERE s.hash = archives.hash AND s.present = 1)")))
    gone = q.numRowsAffected();
  else
    *errors << sqlError(q);
  // The way back, for archives whose path was set present again earlier in the run. These are not
  // part of the returned count.
  if (!q.exec(QStringLiteral("UPDATE archives SET gone = 0 WHERE gone = 1 AND EXISTS"
                             " (SELECT 1 FROM sources s WHERE s.hash = archives.hash AND s.present = 1)")))
    *errors << sqlError(q);
  return gone;
}

}  // namespace

IndexStats indexFolders(FleetDb& db, const QStringList& folders, const IndexProgress& progress,
                        const std::function<bool()>& cancelled) {
  IndexStats st;
  QStringList roots;
  QStringList files;
  for (const QString& f : folders) {
    // Absolute and clean, so that markGone can compare it with the stored paths as a prefix.
    const QString root = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
    if (!QFileInfo(root).isDir()) {
      st.errors << QStringLiteral("%1: папка не найдена").arg(root);
      // A missing folder is left out of roots, so an unplugged disk does not by itself mark its
      // archives as gone.
      continue;
    }
    roots << root;
    files += archivesBelow(root);
  }
  // Overlapping folders list the same file twice; it must be handled and counted once.
  files.removeDuplicates();
  st.found = int(files.size());
  const std::map<QString, Seen> seen = seenSources(db);
  // Holds every file listed, not just those processed, so a cancelled run does not mark the rest
  // as absent.
  QSet<QString> found(files.begin(), files.end());
  // A set, so a unit that gains ten archives is linked once.
  QSet<QPair<QString, QString>> touched;
  int done = 0;
  for (const QString& path : files) {
    // Asked between files only; markGone and linkUnit still run for what was done.
    if (cancelled && cancelled()) break;
    const QFileInfo fi(path);
    const qint64 size = fi.size();
    const qint64 mtime = fi.lastModified().toMSecsSinceEpoch();
    const auto it = seen.find(path);
    QString why;
    if (it != seen.end() && it->second.size == size && it->second.mtime == mtime) {
      ++st.unchanged;
      // Same size and time, but marked absent: the file is back, so only its row is renewed. A
      // present one needs no write at all.
      if (!it->second.present && !upsertSource(db, path, size, mtime, it->second.hash, &why))
        st.errors << path + QStringLiteral(": ") + why;
    } else {
      const QString hash = hashFile(path, &why);
      if (hash.isEmpty()) {
        st.errors << path + QStringLiteral(": ") + why;
      } else if (knownHash(db, hash)) {
        // Content already stored, reached by another path or by a file whose time changed; only
        // the source row is written.
        ++st.known;
        if (!upsertSource(db, path, size, mtime, hash, &why)) st.errors << path + QStringLiteral(": ") + why;
      } else {
        const ArchiveFacts a = readArchive(path);
        switch (storeArchive(db, path, size, mtime, hash, a, &why)) {
          case Stored::New:
            // Only a readable archive changes its unit's history, so a refused one is counted but
            // does not touch the unit.
            if (a.ok) {
              ++st.read;
              touched.insert({a.kind, a.serial});
            } else {
              ++st.refused;
            }
            break;
          case Stored::Known: ++st.known; break;
          case Stored::Failed: st.errors << path + QStringLiteral(": ") + why; break;
        }
      }
    }
    // Counts failed files too, so an uncancelled run ends with done equal to found.
    ++done;
    if (progress) progress(done, st.found, path);
  }
  st.gone = markGone(db, roots, seen, found, &st.errors);
  for (const auto& [kind, serial] : touched) {
    QString why;
    if (!linkUnit(db, kind, serial, &why)) st.errors << QStringLiteral("%1 %2: %3").arg(kind, serial, why);
  }
  return st;
}

}  // namespace fleet
