#pragma once
// A private PostgreSQL server for the fleet tests: initdb and pg_ctl of the
// installed server in a temporary folder, on a free loopback port, run as an
// unprivileged user when the tests run as root (the server refuses root),
// stopped and removed at the end. One per test program (a global
// environment); each test makes a database of its own. Nothing is skipped
// when the server is missing: the start fails with the reason.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVersionNumber>

namespace pgtest {

class Cluster {
 public:
  // Starts the server; false with the reason in error().
  bool start() {
    bin_ = serverBin();
    if (bin_.isEmpty()) return fail(QStringLiteral("no PostgreSQL server in /usr/lib/postgresql/*/bin (scripts/setup installs it)"));
    char tmpl[] = "/tmp/zl-fleet-pg-XXXXXX";
    if (!::mkdtemp(tmpl)) return fail(QStringLiteral("no temporary folder"));
    root_ = QString::fromLocal8Bit(tmpl);
    ::chmod(tmpl, 0755);
    if (::geteuid() == 0) {
      const passwd* pw = ::getpwnam("nobody");
      if (!pw) return fail(QStringLiteral("no user nobody to run the server as"));
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
      if (::chown(tmpl, uid_, gid_) != 0) return fail(QStringLiteral("cannot give the folder to nobody"));
    }
    port_ = freePort();
    if (port_ == 0) return fail(QStringLiteral("no free loopback port"));
    const QString data = root_ + QStringLiteral("/data");
    if (!runAsServer(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), user(),
                                               QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                                               QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                                               QStringLiteral("--no-sync")}))
      return false;
    const QString opts = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                        "-c synchronous_commit=off -c full_page_writes=off")
                             .arg(port_)
                             .arg(root_);
    if (!runAsServer(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-o"), opts,
                                               QStringLiteral("-l"), root_ + QStringLiteral("/server.log"),
                                               QStringLiteral("-w"), QStringLiteral("start")}))
      return false;
    started_ = true;
    return true;
  }

  void stop() {
    if (started_)
      runAsServer(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), root_ + QStringLiteral("/data"), QStringLiteral("-m"),
                                            QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    started_ = false;
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
    root_.clear();
  }

  // A new empty database; its address for the program.
  QString createDatabase(const QString& name) {
    const QString conn = QStringLiteral("pgtest_admin_") + name;
    QString url;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
      db.setHostName(QStringLiteral("127.0.0.1"));
      db.setPort(port_);
      db.setUserName(user());
      db.setDatabaseName(QStringLiteral("postgres"));
      if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("CREATE DATABASE ") + name)) url = address(name);
        else error_ = q.lastError().text();
      } else {
        error_ = db.lastError().text();
      }
      db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return url;
  }

  QString address(const QString& name) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user()).arg(port_).arg(name);
  }
  static QString user() { return QStringLiteral("fleet"); }
  int port() const { return port_; }
  bool running() const { return started_; }
  const QString& error() const { return error_; }

 private:
  // A loopback port nobody listens on now (the system's choice).
  static int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port = ntohs(a.sin_port);
    ::close(s);
    return port;
  }

  static QString serverBin() {
    QVersionNumber best;
    QString bin;
    for (const QString& v : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString b = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
      const QVersionNumber n = QVersionNumber::fromString(v);
      if (QFileInfo::exists(b + QStringLiteral("/initdb")) && (bin.isEmpty() || n > best)) {
        best = n;
        bin = b;
      }
    }
    return bin;
  }

  bool runAsServer(const QString& program, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(root_);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = bin_ + QLatin1Char('/') + program;
    if (::geteuid() == 0) {
      QStringList a = {QStringLiteral("--reuid=%1").arg(uid_), QStringLiteral("--regid=%1").arg(gid_),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), exe};
      p.start(QStringLiteral("setpriv"), a + args);
    } else {
      p.start(exe, args);
    }
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      return fail(QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll())));
    return true;
  }

  bool fail(const QString& why) {
    error_ = why;
    return false;
  }

  QString bin_, root_, error_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int port_ = 0;
  bool started_ = false;
};

// The server of the test program (started by its global environment).
Cluster& cluster();

}  // namespace pgtest
