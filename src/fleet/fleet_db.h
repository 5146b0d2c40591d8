#pragma once
// The fleet's database: a SQLite file in the data folder ("fleet.sqlite"),
// or a PostgreSQL server shared by a team. Both carry the same schema and
// answer the same queries through Qt SQL; what differs - the key columns,
// the blob type, the text search (FTS5 on SQLite, the server's own on
// PostgreSQL) - is decided here. The schema carries its version; opening
// brings an older one up to date, step by step, in one transaction.
//
// The password of a server is never given here: the server's client library
// reads PGPASSWORD or ~/.pgpass itself.
#include <QSqlDatabase>
#include <QString>

namespace fleet {

struct DbTarget {
  bool server = false;  // PostgreSQL; else a SQLite file
  QString file;         // the SQLite file
  QString host;
  int port = 5432;
  QString user;
  QString database;
  // As given: "postgresql://user@host:port/db" or the file's path.
  QString text() const;
};

// "postgresql://user@host:port/db" (or "postgres://..."; user, port and the
// database may be left out) names a server; "sqlite:PATH" or any other text
// a SQLite file. A password in the address is refused: it belongs in
// ~/.pgpass or PGPASSWORD.
bool parseTarget(const QString& text, DbTarget* out, QString* why);

// The fleet database of the data folder: dataDir/fleet.sqlite.
QString defaultFleetFile(const QString& dataDir);
// The database in force: the one given (--db, --fleet-db), else "db" of the
// section [fleet] of config.ini, else the data folder's fleet.sqlite.
bool chooseTarget(const QString& given, const QString& configIni, const QString& dataDir, DbTarget* out,
                  QString* why);

// A text to bind: Qt SQL binds a null QString as NULL (an empty literal is
// null too); this is the same text, never null.
QString boundText(const QString& s);

class FleetDb {
 public:
  // The schema version this program writes.
  static constexpr int kSchemaVersion = 1;

  FleetDb();
  ~FleetDb();
  FleetDb(const FleetDb&) = delete;
  FleetDb& operator=(const FleetDb&) = delete;

  // Opens the database (a SQLite file is made when missing) and brings its
  // schema up to date. False with the reason in *why.
  bool open(const DbTarget& target, QString* why);
  bool isOpen() const { return db_.isOpen(); }
  bool server() const { return target_.server; }
  const DbTarget& target() const { return target_; }
  QSqlDatabase& db() { return db_; }
  // The version the database carries.
  int schemaVersion();

  // A transaction; on a server, lock serialises the writers of one key
  // (an advisory lock held until the transaction ends).
  bool begin(qint64 lock = 0);
  bool commit();
  void rollback();

 private:
  bool migrate(QString* why);

  QString name_;
  DbTarget target_;
  QSqlDatabase db_;
};

}  // namespace fleet
