// Two indexers on one PostgreSQL database at once - two zarnik-cli
// processes given the same 30 archives - store every archive once and every
// event once. Counted here with the test's own SQL.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "fleet_fixture.h"
#include "pg_cluster.h"
#include "tests/cli/cli_run_support.h"

namespace {

qint64 count(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql) || !q.next()) return -1;
  return q.value(0).toLongLong();
}

TEST(FleetConcurrent, TwoIndexersOnOneServerStoreEachArchiveAndEventOnce) {
  ASSERT_TRUE(pgtest::cluster().running()) << pgtest::cluster().error().toStdString();
  QTemporaryDir tmp;
  const QString files = tmp.filePath("Files");
  ASSERT_TRUE(fleettest::writeFleet(files));
  const QString url = pgtest::cluster().createDatabase("fleet_two");
  ASSERT_FALSE(url.isEmpty()) << pgtest::cluster().error().toStdString();

  QProcess a, b;
  const QStringList args = {"fleet", "index", files, "--json", "--db", url};
  a.start(clirun::cliBin(), args);
  b.start(clirun::cliBin(), args);
  ASSERT_TRUE(a.waitForFinished(120000) && b.waitForFinished(120000));
  const QJsonObject ra = QJsonDocument::fromJson(a.readAllStandardOutput()).object();
  const QJsonObject rb = QJsonDocument::fromJson(b.readAllStandardOutput()).object();
  ASSERT_EQ(a.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(b.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(ra.value("errors").toArray().isEmpty()) << a.readAllStandardError().toStdString();
  EXPECT_TRUE(rb.value("errors").toArray().isEmpty()) << b.readAllStandardError().toStdString();
  // Between them they read each archive once; what one stored the other found known.
  EXPECT_EQ(ra.value("read").toInt() + rb.value("read").toInt(), 30);
  EXPECT_EQ(ra.value("refused").toInt() + rb.value("refused").toInt(), 1);

  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "fleet_two_check");
  {
    db.setHostName("127.0.0.1");
    db.setPort(pgtest::cluster().port());
    db.setUserName(pgtest::Cluster::user());
    db.setDatabaseName("fleet_two");
    ASSERT_TRUE(db.open());
    EXPECT_EQ(count(db, "SELECT count(*) FROM archives"), 31);
    EXPECT_EQ(count(db, "SELECT count(DISTINCT hash) FROM archives"), 31);
    EXPECT_EQ(count(db, "SELECT count(*) FROM archives WHERE state = 'ok'"), 30);
    EXPECT_EQ(count(db, "SELECT count(*) FROM events"), 30 * fleettest::kEventsPerArchive + 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM (SELECT DISTINCT archive_id, journal, number FROM events) d"),
              30 * fleettest::kEventsPerArchive + 1);
    // Each unit's visits were compared once each, in order.
    EXPECT_EQ(count(db, "SELECT count(*) FROM archives WHERE state = 'ok' AND previous_id = 0"), 3);
    EXPECT_EQ(count(db, "SELECT count(*) FROM archives WHERE state = 'ok' AND previous_id > 0"), 27);
    db.close();
  }
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase("fleet_two_check");
}

}  // namespace
