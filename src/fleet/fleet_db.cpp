/*
 * Works out which database holds the fleet, opens it on a connection of its own and brings its
 * tables up to date. A text passes from chooseTarget through parseTarget into a DbTarget, from
 * which FleetDb::open picks the Qt driver; open ends in migrate, so success means the tables are
 * ready for use. The migration statements are written once with placeholders that dialect fills in
 * for each kind of database. Transactions are plain SQL on the single connection, so a begin that
 * succeeded has to be closed by commit or rollback before the next one.
 */
#include "fleet/fleet_db.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include "common/ini_file.h"

namespace fleet {

namespace {

// Qt keeps connections in a table shared by the whole process, and adding a name twice replaces
// the first connection, so each FleetDb takes its own number. Relaxed order is enough because only
// uniqueness matters.
QAtomicInteger<int> connectionCount;

// The key of the schema's migration lock on a server.
constexpr qint64 kSchemaLock = 0x5A41524E;

// One migration step: its statements, with {ID} the key column, {BLOB} the
// binary type and the text search of each kind of database.
struct Step {
  // The version the database carries once this step has run.
  int version;
  // Run before the sqlite or server list, whose statements refer to tables made here.
  std::vector<const char*> common;
  std::vector<const char*> sqlite;
  std::vector<const char*> server;
};

// Steps run in list order, so versions must ascend. A database already at a version never runs
// that step again: a schema change needs a new step and a higher kSchemaVersion, not an edit to an
// old step. The two must agree, since migrate stores the last step's version and refuses one above
// kSchemaVersion.
const std::vector<Step>& steps() {
  static const std::vector<Step> s = {
      {1,
       {
           // One row per archive content, whatever path it was found at.
           "CREATE TABLE archives ("
           " id {ID},"
           " hash TEXT NOT NULL UNIQUE,"
           " path TEXT NOT NULL,"
           " size BIGINT NOT NULL DEFAULT 0,"
           " state TEXT NOT NULL,"  // ok, refused
           " gone INTEGER NOT NULL DEFAULT 0,"
           " reason TEXT NOT NULL DEFAULT '',"
           " kind TEXT NOT NULL DEFAULT '',"
           " serial TEXT NOT NULL DEFAULT '',"
           " tx INTEGER NOT NULL DEFAULT 0,"
           " rx INTEGER NOT NULL DEFAULT 0,"
           " version INTEGER NOT NULL DEFAULT 0,"
           " firmware TEXT NOT NULL DEFAULT '',"
           " visit TEXT NOT NULL DEFAULT '',"
           " engineer TEXT NOT NULL DEFAULT '',"
           " problems TEXT NOT NULL DEFAULT '',"
           " pix_count INTEGER NOT NULL DEFAULT 0,"
           " pix_first TEXT NOT NULL DEFAULT '',"
           " pix_last TEXT NOT NULL DEFAULT '',"
           " previous_id BIGINT NOT NULL DEFAULT -1,"  // -1: not compared yet, 0: the first visit
           " changes INTEGER NOT NULL DEFAULT 0,"
           " indexed TEXT NOT NULL DEFAULT '')",
           "CREATE INDEX archives_unit ON archives (serial, kind, visit)",
           // Where each archive was found: path, size and time as last seen.
           "CREATE TABLE sources ("
           " path TEXT PRIMARY KEY,"
           " size BIGINT NOT NULL,"
           " mtime BIGINT NOT NULL,"
           " hash TEXT NOT NULL,"
           " present INTEGER NOT NULL DEFAULT 1)",
           "CREATE INDEX sources_hash ON sources (hash)",
           "CREATE TABLE param_records ("
           " archive_id BIGINT NOT NULL,"
           " name TEXT NOT NULL,"
           " fingerprint TEXT NOT NULL,"
           " bytes {BLOB} NOT NULL,"
           " PRIMARY KEY (archive_id, name))",
           // The comparison rows that differ from the unit's previous archive.
           "CREATE TABLE changes ("
           " archive_id BIGINT NOT NULL,"
           " row_no INTEGER NOT NULL,"
           " page TEXT NOT NULL,"
           " control TEXT NOT NULL,"
           " caption TEXT NOT NULL,"
           " before_value TEXT NOT NULL,"
           " after_value TEXT NOT NULL,"
           " state TEXT NOT NULL,"
           " PRIMARY KEY (archive_id, row_no))",
           "CREATE TABLE journals ("
           " archive_id BIGINT NOT NULL,"
           " journal INTEGER NOT NULL,"
           " caption TEXT NOT NULL,"
           " count INTEGER NOT NULL,"
           " first_at TEXT NOT NULL,"
           " last_at TEXT NOT NULL,"
           " PRIMARY KEY (archive_id, journal))",
           "CREATE TABLE events ("
           " id {ID},"
           " archive_id BIGINT NOT NULL,"
           " journal INTEGER NOT NULL,"
           " number INTEGER NOT NULL,"
           " at TEXT NOT NULL,"
           " type INTEGER NOT NULL,"
           " text TEXT NOT NULL)",
           "CREATE INDEX events_archive ON events (archive_id)",
           "CREATE INDEX events_at ON events (at)",
       },
       {"CREATE VIRTUAL TABLE events_fts USING fts5(text, content='events', content_rowid='id')"},
       {"CREATE INDEX events_words ON events USING GIN (to_tsvector('simple', text))"}},
  };
  return s;
}

QString dialect(const char* sql, bool server) {
  QString s = QString::fromUtf8(sql);
  // On SQLite an INTEGER PRIMARY KEY is the rowid itself, which the search table relies on with
  // content_rowid='id'. On a server BIGSERIAL draws the number from a sequence.
  s.replace(QLatin1String("{ID}"), server ? QLatin1String("BIGSERIAL PRIMARY KEY") : QLatin1String("INTEGER PRIMARY KEY"));
  s.replace(QLatin1String("{BLOB}"), server ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
  return s;
}

}  // namespace

// The text columns are NOT NULL, so a null QString bound as NULL would make the insert fail.
QString boundText(const QString& s) {
  if (!s.isNull()) return s;
  // Cutting a one-character string to nothing leaves it empty but not null, which a default
  // QString would be.
  QString empty(1, QLatin1Char(' '));
  empty.truncate(0);
  return empty;
}

QString DbTarget::text() const {
  if (!server) return file;
  QString t = QStringLiteral("postgresql://");
  if (!user.isEmpty()) t += user + QLatin1Char('@');
  t += host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
  return t;
}

// On false *why holds the reason and *out is left at its defaults, as fields are set only after
// the checks have passed.
bool parseTarget(const QString& text, DbTarget* out, QString* why) {
  *out = DbTarget();
  // The prefix test is case-sensitive, and anything without one of these two prefixes is taken as
  // a file name.
  if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) {
      *why = QStringLiteral("неверный адрес сервера «%1»").arg(text);
      return false;
    }
    if (!u.password().isEmpty()) {
      *why = QStringLiteral("пароль не указывают в адресе: его берут из ~/.pgpass или PGPASSWORD");
      return false;
    }
    out->server = true;
    out->host = u.host();
    out->port = u.port(5432);
    out->user = u.userName();
    // The path of the address starts with a slash: "/fleet" becomes "fleet".
    out->database = u.path().mid(1);
    // With no database named, the user's name is used, as PostgreSQL's own client library does,
    // and "postgres" when there is no user either.
    if (out->database.isEmpty()) out->database = out->user.isEmpty() ? QStringLiteral("postgres") : out->user;
    return true;
  }
  QString file = text;
  if (file.startsWith(QLatin1String("sqlite:"))) file = file.mid(7);
  if (file.startsWith(QLatin1String("//"))) file = file.mid(2);
  if (file.isEmpty()) {
    *why = QStringLiteral("не указан файл базы парка");
    return false;
  }
  // A relative name is resolved now, so a later change of the working directory does not lead to
  // another file.
  out->file = QFileInfo(file).absoluteFilePath();
  return true;
}

QString defaultFleetFile(const QString& dataDir) { return QDir(dataDir).filePath(QStringLiteral("fleet.sqlite")); }

bool chooseTarget(const QString& given, const QString& configIni, const QString& dataDir, DbTarget* out,
                  QString* why) {
  // The first non-empty source decides. If its text is refused the call fails; it does not move on
  // to the next source.
  if (!given.isEmpty()) return parseTarget(given, out, why);
  // Trimmed, so a value of blanks counts as not configured.
  const QString configured = IniFile(configIni).readString(QStringLiteral("fleet"), QStringLiteral("db"), {}).trimmed();
  if (!configured.isEmpty()) return parseTarget(configured, out, why);
  return parseTarget(defaultFleetFile(dataDir), out, why);
}

FleetDb::FleetDb() : name_(QStringLiteral("fleet_%1").arg(connectionCount.fetchAndAddRelaxed(1))) {}

FleetDb::~FleetDb() {
  if (db_.isValid()) {
    db_.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is cleared
    // first. Queries and copies made from db() should be gone by then too.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
  }
}

bool FleetDb::open(const DbTarget& target, QString* why) {
  target_ = target;
  if (target.server) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db_.setHostName(target.host);
    db_.setPort(target.port);
    db_.setUserName(target.user);
    db_.setDatabaseName(target.database);
    db_.setConnectOptions(QStringLiteral("connect_timeout=10"));
  } else {
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(target.file).absolutePath());
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(target.file);
    // A writer waits up to 30 seconds for another connection's lock before its statement fails.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
  }
  // Invalid here means that Qt could not load the driver; no connection has been tried yet.
  if (!db_.isValid()) {
    *why = QStringLiteral("нет драйвера Qt SQL %1").arg(target.server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
    return false;
  }
  if (!db_.open()) {
    *why = QStringLiteral("%1: %2").arg(target.text(), db_.lastError().text());
    return false;
  }
  QSqlQuery q(db_);
  if (!target.server) {
    // Readers go on while one writer writes; a crash loses no committed archive.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  } else {
    // Keeps quiet the notice PostgreSQL sends when CREATE TABLE IF NOT EXISTS finds its table.
    q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
  }
  return migrate(why);
}

// 0 stands for no version table, an empty one or a failed query.
int FleetDb::schemaVersion() {
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("SELECT version FROM fleet_schema")) || !q.next()) return 0;
  return q.value(0).toInt();
}

bool FleetDb::begin(qint64 lock) {
  QSqlQuery q(db_);
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
  // halfway through the transaction. SQLite has one writer per file, so lock is not needed.
  if (!target_.server) return q.exec(QStringLiteral("BEGIN IMMEDIATE"));
  if (!q.exec(QStringLiteral("BEGIN"))) return false;
  if (lock == 0) return true;
  // The server frees this lock by itself when the transaction ends, so there is no unlock call.
  q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
  q.addBindValue(lock);
  if (q.exec()) return true;
  // BEGIN has already succeeded, and a caller that gets false will not roll back.
  rollback();
  return false;
}

// A failed commit may leave the transaction open; the caller has to roll back.
bool FleetDb::commit() {
  QSqlQuery q(db_);
  return q.exec(QStringLiteral("COMMIT"));
}

void FleetDb::rollback() {
  QSqlQuery q(db_);
  q.exec(QStringLiteral("ROLLBACK"));
}

// The version is read only after the lock is held. When two programs start on a new database
// together, the second waits, then finds version 1 and skips the step.
bool FleetDb::migrate(QString* why) {
  // Takes the error text before rolling back, because the reason belongs to the failed query.
  auto failed = [&](const QSqlQuery& q) {
    *why = QStringLiteral("схема базы парка: %1").arg(q.lastError().text());
    rollback();
    return false;
  };
  if (!begin(kSchemaLock)) {
    *why = QStringLiteral("схема базы парка: %1").arg(db_.lastError().text());
    return false;
  }
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS fleet_schema (version INTEGER NOT NULL)"))) return failed(q);
  int version = 0;
  if (!q.exec(QStringLiteral("SELECT version FROM fleet_schema"))) return failed(q);
  // Decides between UPDATE and INSERT below, so that the table keeps a single row.
  const bool hasRow = q.next();
  if (hasRow) version = q.value(0).toInt();
  // A newer database is refused before any step touches it.
  if (version > kSchemaVersion) {
    rollback();
    *why = QStringLiteral("база парка версии %1 новее программы (версия %2)").arg(version).arg(kSchemaVersion);
    return false;
  }
  for (const Step& s : steps()) {
    // From version 0 step 1 runs; at version 1 it is passed over.
    if (s.version <= version) continue;
    for (const char* sql : s.common)
      if (!q.exec(dialect(sql, target_.server))) return failed(q);
    for (const char* sql : target_.server ? s.server : s.sqlite)
      if (!q.exec(dialect(sql, target_.server))) return failed(q);
    version = s.version;
  }
  // Written in the same transaction as the steps. Both databases can roll back table changes, so a
  // failure leaves the old tables with the old version.
  if (!q.exec(hasRow ? QStringLiteral("UPDATE fleet_schema SET version = %1").arg(version)
                     : QStringLiteral("INSERT INTO fleet_schema (version) VALUES (%1)").arg(version)))
    return failed(q);
  if (!commit()) {
    *why = QStringLiteral("схема базы парка: %1").arg(db_.lastError().text());
    rollback();
    return false;
  }
  return true;
}

}  // namespace fleet
