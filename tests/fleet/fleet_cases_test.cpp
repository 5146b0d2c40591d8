// The fleet through zarnik-cli, one table of cases run against SQLite and
// against a real PostgreSQL server: indexing 30 archives of three
// simulated units and a damaged one, the units with their visits, a unit's
// history with the fields changed at each visit, an event found by its
// words, a second index that reads nothing, the refused archive with its
// reason, and a removed archive marked gone.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

#include "fleet_fixture.h"
#include "pg_cluster.h"
#include "tests/cli/cli_run_support.h"

namespace {

using fleettest::units;

struct Case {
  const char* name;
  QStringList args;
  int code;
  std::function<void(const QJsonValue&, const clirun::CliResult&)> check;
};

QJsonValue parsed(const QString& out) {
  QJsonParseError e;
  const QJsonDocument d = QJsonDocument::fromJson(out.toUtf8(), &e);
  if (d.isArray()) return d.array();
  return d.object();
}

// The captions of a visit's changes, with before and after values.
QStringList changeLines(const QJsonObject& visit) {
  QStringList out;
  for (const QJsonValue& c : visit.value("changes").toArray()) {
    const QJsonObject o = c.toObject();
    out << o.value("caption").toString() + ": " + o.value("before").toString() + " -> " + o.value("after").toString();
  }
  return out;
}

class FleetCases : public ::testing::TestWithParam<const char*> {};

TEST_P(FleetCases, IndexUnitsHistoryEventsRescanRefusedGone) {
  const bool server = QString::fromLatin1(GetParam()) == QLatin1String("postgresql");
  QTemporaryDir tmp;
  const QString files = tmp.filePath("Files");
  ASSERT_TRUE(fleettest::writeFleet(files));
  QString db = tmp.filePath("fleet.sqlite");
  if (server) {
    ASSERT_TRUE(pgtest::cluster().running()) << pgtest::cluster().error().toStdString();
    db = pgtest::cluster().createDatabase("fleet_cases");
    ASSERT_FALSE(db.isEmpty()) << pgtest::cluster().error().toStdString();
  }
  const QString special =
      fleettest::archivePath(files, units()[1], fleettest::kSpecialVisit);
  const QString removed = fleettest::archivePath(files, units()[2], 0);

  const std::vector<Case> cases = {
      {"index reads every archive and refuses the damaged one", {"index", files}, 1,
       [&](const QJsonValue& j, const clirun::CliResult& r) {
         const QJsonObject o = j.toObject();
         EXPECT_EQ(o.value("found").toInt(), 31);
         EXPECT_EQ(o.value("read").toInt(), 30);
         EXPECT_EQ(o.value("refused").toInt(), 1);
         EXPECT_EQ(o.value("unchanged").toInt(), 0);
         EXPECT_TRUE(o.value("errors").toArray().isEmpty()) << r.err.toStdString();
         EXPECT_TRUE(r.err.contains("[31/31] ")) << r.err.toStdString();  // progress counts
       }},
      {"units lists the three units with their visits", {"units"}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         const QJsonArray a = j.toArray();
         ASSERT_EQ(a.size(), 3);
         for (int i = 0; i < 3; ++i) {
           const QJsonObject u = a[i].toObject();
           EXPECT_EQ(u.value("serial").toString(), units()[size_t(i)].serial);
           EXPECT_EQ(u.value("kind").toString(), units()[size_t(i)].kind);
           EXPECT_EQ(u.value("visits").toInt(), 10);
           EXPECT_EQ(u.value("last_visit").toString(), fleettest::visitTime(9));
           EXPECT_EQ(u.value("firmware").toString(), i < 2 ? QString("Тх 7.0") : QString("Rх 7.0"));
         }
       }},
      {"history lists the visits in time order with the fields changed at each", {"history", "1002"}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         const QJsonArray a = j.toArray();
         ASSERT_EQ(a.size(), 10);
         for (int v = 0; v < 10; ++v) {
           const QJsonObject visit = a[v].toObject();
           SCOPED_TRACE(v);
           EXPECT_EQ(visit.value("visit").toString(), fleettest::visitTime(v));
           EXPECT_EQ(visit.value("archive").toString(), fleettest::archivePath(files, units()[1], v));
           EXPECT_EQ(visit.value("engineer").toString(), "Петров П.П.");
           if (v == 0) {
             EXPECT_TRUE(visit.value("first_visit").toBool());
             EXPECT_TRUE(visit.value("changes").toArray().isEmpty());
             continue;
           }
           const QStringList want = {
               QStringLiteral("Телемеханика: %1 -> %2").arg(v % 2 ? "Выкл" : "Вкл", v % 2 ? "Вкл" : "Выкл"),
               QStringLiteral("Адрес в локальной сети: %1 -> %2").arg(v).arg(v + 1)};
           EXPECT_EQ(changeLines(visit), want);
           EXPECT_EQ(visit.value("previous").toString(), fleettest::archivePath(files, units()[1], v - 1));
         }
       }},
      {"events finds the refused password in its unit and archive", {"events", "--text", "Отказ в доступе"}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         const QJsonArray a = j.toArray();
         ASSERT_EQ(a.size(), 1);
         const QJsonObject e = a[0].toObject();
         EXPECT_EQ(e.value("serial").toString(), fleettest::kSpecialSerial);
         EXPECT_EQ(e.value("archive").toString(), special);
         EXPECT_EQ(e.value("journal").toInt(), 2);
         EXPECT_EQ(e.value("time").toString(), fleettest::kSpecialTime);
         EXPECT_TRUE(e.value("text").toString().contains("Отказ в доступе (неправильный ввод пароля)"));
       }},
      {"events by unit, journal and dates", {"events", "--serial", "2001", "--journal", "1", "--from", "2026-01-03",
                                              "--to", "04.01.2026"}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         const QJsonArray a = j.toArray();
         ASSERT_EQ(a.size(), 2);
         EXPECT_EQ(a[0].toObject().value("time").toString(), "2026-01-03 08:30:00");
         EXPECT_EQ(a[1].toObject().value("time").toString(), "2026-01-04 08:30:00");
         for (const QJsonValue& e : a) EXPECT_EQ(e.toObject().value("serial").toString(), "2001");
       }},
      {"a second index reads nothing new", {"index", files}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         const QJsonObject o = j.toObject();
         EXPECT_EQ(o.value("found").toInt(), 31);
         EXPECT_EQ(o.value("unchanged").toInt(), 31);
         EXPECT_EQ(o.value("read").toInt() + o.value("refused").toInt() + o.value("known").toInt(), 0);
       }},
      {"the damaged archive is listed as refused with its reason", {"archives", "--refused"}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         const QJsonArray a = j.toArray();
         ASSERT_EQ(a.size(), 1);
         const QJsonObject o = a[0].toObject();
         EXPECT_EQ(o.value("archive").toString(), files + "/" + fleettest::kDamaged);
         EXPECT_EQ(o.value("state").toString(), "refused");
         EXPECT_FALSE(o.value("reason").toString().isEmpty());
       }},
      {"a removed archive is marked gone", {"index", files}, 0,
       [&](const QJsonValue& j, const clirun::CliResult&) {
         EXPECT_EQ(j.toObject().value("gone").toInt(), 1);
         const clirun::CliResult h = clirun::run({"fleet", "history", "2001", "--json", "--db", db});
         const QJsonArray a = parsed(h.out).toArray();
         ASSERT_EQ(a.size(), 10) << h.err.toStdString();
         EXPECT_TRUE(a[0].toObject().value("gone").toBool());
         EXPECT_FALSE(a[1].toObject().value("gone").toBool());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (QString(c.name).contains("removed")) {
      ASSERT_TRUE(QFile::remove(removed));
    }
    QStringList args = QStringList{"fleet"} + c.args + QStringList{"--json", "--db", db};
    const clirun::CliResult r = clirun::run(args);
    ASSERT_EQ(r.code, c.code) << r.err.toStdString() << r.out.toStdString();
    c.check(parsed(r.out), r);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, FleetCases, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

namespace {

// What the database is and where it comes from: [fleet] db= of config.ini
// names the server, --db wins over it, a password in an address is refused,
// a database of a newer schema is refused, and wrong usage says why.
TEST(FleetOptions, DatabaseChoiceAndRefusals) {
  ASSERT_TRUE(pgtest::cluster().running()) << pgtest::cluster().error().toStdString();
  QTemporaryDir tmp;
  const QString url = pgtest::cluster().createDatabase("fleet_options");
  ASSERT_FALSE(url.isEmpty()) << pgtest::cluster().error().toStdString();
  {
    QFile ini(tmp.filePath("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[fleet]\ndb=" + url + "\n").toUtf8());
  }
  {
    // A file of a later program: schema version 99.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fleet_newer");
    db.setDatabaseName(tmp.filePath("newer.sqlite"));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE fleet_schema (version INTEGER NOT NULL)"));
    ASSERT_TRUE(q.exec("INSERT INTO fleet_schema (version) VALUES (99)"));
    db.close();
  }
  QSqlDatabase::removeDatabase("fleet_newer");
  const QString dataDir = tmp.path();
  struct Usage {
    QStringList args;
    int code;
    const char* out;  // in standard output
    const char* err;  // in standard error
  };
  const std::vector<Usage> cases = {
      {{"units", "--json", "--data-dir", dataDir}, 0, "[", ""},
      {{"index", tmp.filePath("none"), "--json", "--data-dir", dataDir}, 1, "postgresql://", "папка не найдена"},
      {{"units", "--json", "--data-dir", dataDir, "--db", tmp.filePath("own.sqlite")}, 0, "[", ""},
      {{"units", "--db", "postgresql://fleet:secret@127.0.0.1:1/x"}, 2, "", "~/.pgpass"},
      {{"units", "--db", tmp.filePath("newer.sqlite")}, 2, "", "новее программы"},
      {{"events", "--from", "yesterday", "--db", tmp.filePath("own.sqlite")}, 2, "", "not a date"},
      {{"events", "--journal", "3", "--db", tmp.filePath("own.sqlite")}, 2, "", "--journal: bad value 3"},
      {{"history", "--db", tmp.filePath("own.sqlite")}, 2, "", "history needs a serial number"},
      {{"history", "4711", "--db", tmp.filePath("own.sqlite")}, 1, "", "no archive of 4711"},
      {{"fly"}, 2, "", "unknown fleet command fly"},
      {{"--help"}, 0, "postgresql://user@host:port/db", ""},
  };
  for (const Usage& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const clirun::CliResult r = clirun::run(QStringList{"fleet"} + c.args);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
  }
  EXPECT_TRUE(QFile::exists(tmp.filePath("own.sqlite")));
  EXPECT_FALSE(QFile::exists(tmp.filePath("fleet.sqlite")));  // config.ini named the server
}

}  // namespace
