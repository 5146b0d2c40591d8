// zarnik-cli read-all and show against the simulated unit: the archive the
// command writes equals, entry by entry and byte by byte, the archive the
// window writes for an identical unit (the real main window offscreen with
// the controllers main.cpp builds); the passport file lands in it; a silent
// unit stops with exit code 1 naming the stage; a malformed passport file
// stops with exit code 2 before anything is sent.
#include "tests/cli/cli_read_all_rig.h"

using namespace clirall;

namespace {

struct ReadAllCase {
  const char* name;
  SimKind kind;
  const char* version;
  Wire wire;
  const char* suffix;  // kind and version of the archive name
  QStringList files;   // entries expected (time stamps as <stamp>)
};

void PrintTo(const ReadAllCase& c, std::ostream* os) { *os << c.name; }

class CliReadAll : public ::testing::TestWithParam<ReadAllCase> {};

// The window's read-all and the command's, of two identical units, give the
// same entries with the same bytes, apart from what records the moment of
// each save (see maskSaveMoments).
TEST_P(CliReadAll, ArchiveEqualsTheWindowsAndShowReadsItBack) {
  const ReadAllCase& c = GetParam();
  cli::PassportFields passport;
  QString why;
  ASSERT_TRUE(cli::parsePassportText(kPassportText, &passport, &why)) << why.toStdString();
  auto [forWindow, forCli] = twinUnits(simOptions(c.kind, c.version), c.wire);
  ASSERT_TRUE(forWindow->ok() && forCli->ok());
  ASSERT_EQ(storedJournals(forWindow->unit()), storedJournals(forCli->unit()));

  Window w(*forWindow, c.wire, passport);
  ASSERT_TRUE(w.readAllDone()) << w.form->statusText(1).toStdString();
  ASSERT_EQ(w.archives().size(), 1);
  EXPECT_EQ(w.prompt.asked, QStringList{readall::kOfferText});
  const std::map<QString, QByteArray> windowZip = zipEntries(w.files() + w.archives()[0]);

  QTemporaryDir tmp;
  QFile pf(tmp.filePath("passport.txt"));
  ASSERT_TRUE(pf.open(QIODevice::WriteOnly));
  pf.write(kPassportText);
  pf.close();
  const CliRun r = runCli(QStringList{"read-all", "--data-dir", tmp.filePath("data"), "--passport", pf.fileName()} +
                       forCli->args());
  ASSERT_FALSE(r.crashed);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // not a terminal: quiet
  const QString zip = QRegularExpression("archive:\\s+(\\S+)").match(r.out).captured(1);
  ASSERT_TRUE(QFile::exists(zip)) << r.out.toStdString();
  EXPECT_EQ(QFileInfo(zip).absolutePath(), QFileInfo(tmp.filePath("data/Files")).absoluteFilePath());
  EXPECT_TRUE(QFileInfo(zip).fileName().startsWith(QStringLiteral("4321_"))) << zip.toStdString();
  EXPECT_TRUE(zip.endsWith(QLatin1String(c.suffix) + QStringLiteral(".zip"))) << zip.toStdString();
  EXPECT_EQ(entriesBelow(tmp.filePath("data/Files")), QStringList{QFileInfo(zip).fileName()})
      << "the read-all folder is gone once packed";
  const std::map<QString, QByteArray> cliZip = zipEntries(zip);

  std::map<QString, QByteArray> a, b;
  for (const auto& [n, bytes] : windowZip) a[unstamped(n)] = bytes;
  for (const auto& [n, bytes] : cliZip) b[unstamped(n)] = bytes;
  QStringList names;
  for (const auto& e : b) names << e.first;
  QStringList want;
  for (const QString& f : c.files) want << QStringLiteral("4321_<stamp>") + QLatin1String(c.suffix) + QLatin1Char('/') + f;
  want.sort();
  EXPECT_EQ(names, want);
  QStringList windowNames;
  for (const auto& e : a) windowNames << e.first;
  EXPECT_EQ(windowNames, names);
  for (const auto& [name, bytes] : b) {
    const auto it = a.find(name);
    if (it == a.end()) continue;
    QByteArray x = it->second, y = bytes;
    maskSaveMoments(name, x);
    maskSaveMoments(name, y);
    EXPECT_EQ(firstDifference(x, y), -1) << name.toStdString() << "\nwindow: " << around(x, firstDifference(x, y))
                                         << "\ncli:    " << around(y, firstDifference(x, y));
  }

  // The passport of the archive: the file's fields, the number asked for,
  // and what the window adds from the unit.
  const auto info = std::find_if(b.begin(), b.end(), [](const auto& e) { return e.first.contains(QStringLiteral("/Info_")); });
  ASSERT_NE(info, b.end());
  TINFO in;
  ASSERT_TRUE(passport::fromBytes(in, info->second));
  EXPECT_EQ(passport::fieldText(in, IF_DEVNUM), QStringLiteral("4321"));
  EXPECT_EQ(passport::fieldText(in, IF_USER), QStringLiteral("Петров П.П."));
  EXPECT_EQ(passport::fieldText(in, IF_PLACEPS), QStringLiteral("ПС 500 кВ Северная"));
  EXPECT_EQ(passport::fieldText(in, IF_LINE), QStringLiteral("ВЛ 500 кВ Северная - Южная"));
  EXPECT_EQ(passport::fieldText(in, IF_VENDOR), QStringLiteral("ЗОЛОТНИКПРОМ"));
  EXPECT_EQ(passport::fieldText(in, IF_VERDATE), w.form->lblVerPo->text());

  // show: the counts the window read, the archive untouched, nothing left behind.
  const QByteArray hash = fileHash(zip);
  const QDateTime mtime = QFileInfo(zip).lastModified();
  QTemporaryDir showTmp;
  const QStringList env{QStringLiteral("TMPDIR=") + showTmp.path()};
  const CliRun s = runCli({"show", "--json", zip}, env);
  ASSERT_EQ(s.code, 0) << s.err.toStdString();
  QJsonParseError perr;
  const QJsonObject j = QJsonDocument::fromJson(s.out.toUtf8(), &perr).object();
  ASSERT_EQ(perr.error, QJsonParseError::NoError) << s.out.toStdString();
  EXPECT_EQ(j.value("kind").toString(), c.kind == SimKind::Tx ? "Tx" : "Rx");
  EXPECT_EQ(j.value("version").toInt(), w.store.VER_PO);
  EXPECT_EQ(j.value("firmware").toString(), monitor::versionText(w.store.CONTEXT));
  EXPECT_EQ(j.value("serial_number").toString(), "4321");
  const QJsonObject params = j.value("parameters").toObject();
  EXPECT_EQ(params.value("net_address").toInt(), w.store.params.PARAMLN.NETADDR);
  if (w.store.VER_PO >= 70) {
    const QJsonArray per = j.value("events_per_journal").toArray();
    ASSERT_EQ(per.size(), 3);
    int all = 0;
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(per[p].toInt(), int(w.store.JOURNAL.EVENTS[p].size())) << p;
      EXPECT_EQ(per[p].toInt(), int(forCli->unit().journal(p).size())) << p;
      all += per[p].toInt();
    }
    EXPECT_EQ(j.value("events").toInt(), all);
    EXPECT_EQ(j.value("measurements").toInt(), 200);
    EXPECT_EQ(j.value("measurements").toInt(), int(w.store.PIX.PIXLIST.size()));
    EXPECT_EQ(params.value("ip").toString(), QStringLiteral("%1.%2.%3.%4")
                                                 .arg(w.store.params.PARAMTCP.IPADDR[0])
                                                 .arg(w.store.params.PARAMTCP.IPADDR[1])
                                                 .arg(w.store.params.PARAMTCP.IPADDR[2])
                                                 .arg(w.store.params.PARAMTCP.IPADDR[3]));
  } else {
    EXPECT_EQ(j.value("events").toInt(), w.app->journal->oldModel().display().rowsShown);
    EXPECT_GT(j.value("events").toInt(), 0);
    EXPECT_EQ(j.value("measurements").toInt(), 0);
  }
  EXPECT_EQ(fileHash(zip), hash);
  EXPECT_EQ(QFileInfo(zip).lastModified(), mtime);
  EXPECT_EQ(entriesBelow(tmp.filePath("data/Files")), QStringList{QFileInfo(zip).fileName()}) << "nothing unpacked beside it";
  EXPECT_TRUE(entriesBelow(showTmp.path()).isEmpty()) << entriesBelow(showTmp.path()).join(' ').toStdString();

  // The text form says the same.
  const CliRun t = runCli({"show", zip});
  ASSERT_EQ(t.code, 0);
  EXPECT_TRUE(t.out.contains(QStringLiteral("serial:       4321\n")));
  EXPECT_TRUE(t.out.contains(QStringLiteral("events:       %1").arg(j.value("events").toInt())));
  EXPECT_TRUE(t.out.contains(QStringLiteral("measurements: %1\n").arg(j.value("measurements").toInt())));
}

INSTANTIATE_TEST_SUITE_P(
    Units, CliReadAll,
    ::testing::Values(
        ReadAllCase{"Tx70Tcp", SimKind::Tx, "7.0", Wire::Tcp, "_zarnik-tx_70",
                    {"Info_tx.br", "Param_ln.br", "Param_tcp.br", "Param_tx.br", "Zarnik_context.br", "events_v7_tx.br",
                     "events_v7_tx_<stamp>.csv", "izm_tx.br", "izm_tx_<stamp>.csv"}},
        ReadAllCase{"Rx58Pty", SimKind::Rx, "5.8", Wire::Pty, "_zarnik-rx_58",
                    {"Info_rx.br", "Param_ln.br", "Param_rx.br", "Zarnik_context.br", "events_rx.br",
                     "events_rx_<stamp>.csv"}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace {

// Stands between the program and a simulated unit on TCP (its own thread,
// plain sockets) and passes the frames on until the program sends a request
// with the given function code (and begin address, when not -1); from then
// on the unit is silent.
class CutRelay {
 public:
  CutRelay(uint16_t unitPort, int function, int address) : function_(function), address_(address) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, unitPort] { run(unitPort); });
  }
  ~CutRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  bool ok() const { return port_ != 0; }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  std::atomic<bool> cut{false};

 private:
  // One connection at a time, as the unit serves them: a new one (the
  // program reconnects when the firmware chooses its line) replaces the old.
  void run(uint16_t unitPort) {
    int client = -1, unit = -1;
    auto drop = [&] {
      if (client >= 0) ::close(client);
      if (unit >= 0) ::close(unit);
      client = unit = -1;
    };
    char buf[4096];
    while (!stop_) {
      pollfd f[3] = {{listen_, POLLIN, 0}, {client, POLLIN, 0}, {unit, POLLIN, 0}};
      if (::poll(f, 3, 50) <= 0) continue;
      if (f[0].revents) {
        drop();
        client = ::accept(listen_, nullptr, nullptr);
        unit = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(unitPort);
        if (client < 0 || unit < 0 || ::connect(unit, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) drop();
        continue;
      }
      if (client >= 0 && f[1].revents) {
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0) {
          drop();
          continue;
        }
        if (n >= 4 && uint8_t(buf[1]) == function_ &&
            (address_ < 0 || ((uint8_t(buf[2]) << 8) | uint8_t(buf[3])) == address_))
          cut = true;
        if (!cut && ::write(unit, buf, size_t(n)) != n) drop();
      }
      if (unit >= 0 && f[2].revents) {
        const ssize_t n = ::read(unit, buf, sizeof buf);
        if (n <= 0) {
          drop();
          continue;
        }
        if (!cut && ::write(client, buf, size_t(n)) != n) drop();
      }
    }
    drop();
  }

  int function_, address_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct SilentCase {
  const char* name;
  SimKind kind;
  const char* version;
  int function;  // -1: silent from the start
  int address;
  const char* stage;    // the stage the message names
  const char* request;  // the request left without an answer
};

TEST(CliReadAllFailures, SilentUnitEndsWithExitOneNamingTheStage) {
  const SilentCase cases[] = {
      {"silent from the start", SimKind::Rx, "5.8", -1, -1, "context", "rdJKI"},
      {"Tx 7.0 at the local network", SimKind::Tx, "7.0", 73, 592, "Параметры локальной сети", "rdParamLn"},
      {"Tx 7.0 at the Ethernet board", SimKind::Tx, "7.0", 74, 0, "Параметры ПКД", "rdParamTcp"},
      {"Tx 7.0 at the measurements", SimKind::Tx, "7.0", 89, -1, "Измерения", "rdPix"},
  };
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimFaults faults;
    if (c.function < 0) faults.silence.rate = 1.0;
    Unit u(simOptions(c.kind, c.version), c.function < 0 ? Wire::Pty : Wire::Tcp);
    ASSERT_TRUE(u.ok());
    u.server().setFaults(faults);
    std::unique_ptr<CutRelay> relay;
    QStringList unit = u.args();
    if (c.function >= 0) {
      relay = std::make_unique<CutRelay>(u.server().port(), c.function, c.address);
      ASSERT_TRUE(relay->ok());
      unit = QStringList{"--tcp", relay->address()};
    }
    QTemporaryDir tmp;
    // The stage guard is far away: the link's own retries end the run.
    const CliRun r = runCli(QStringList{"read-all", "--serial", "1", "--timeout", "600", "--data-dir", tmp.path()} + unit);
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    if (relay) {
      EXPECT_TRUE(relay->cut);
    }
    if (c.function < 0) {
      EXPECT_TRUE(r.err.contains(QStringLiteral("context failed: the unit did not answer (request rdJKI)")))
          << r.err.toStdString();
    } else {
      EXPECT_TRUE(r.err.contains(QStringLiteral("read-all: %1 failed: ").arg(QString::fromUtf8(c.stage))))
          << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(QStringLiteral("Нет ответа от аппарата: чтение прервано на этапе \"%1\"")
                                     .arg(QString::fromUtf8(c.stage))))
          << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(QStringLiteral("(request %1)").arg(QLatin1String(c.request)))) << r.err.toStdString();
    }
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_LT(r.ms, 40000);
    EXPECT_TRUE(QDir(tmp.filePath("Files")).entryList({"*.zip"}, QDir::Files).isEmpty()) << "no archive of a broken read";
    EXPECT_TRUE(QDir(tmp.filePath("Files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "no half-read folder either";
  }
}

// A unit on a serial line falls silent while its old journal is read: the
// page is retried as the window retries it, then the run stops naming the
// stage. (The exchange log tells when the journal's first page went out.)
TEST(CliReadAllFailures, SerialUnitSilentInTheOldJournal) {
  Unit u(simOptions(SimKind::Rx, "5.8"), Wire::Pty);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString log = tmp.filePath("exchange.log");
  bool silenced = false;
  QElapsedTimer every;
  every.start();
  const CliRun r = runCli(QStringList{"read-all", "--serial", "1", "--timeout", "600", "--data-dir", tmp.path(), "--exchange-log", log} +
                              u.args(),
                          {}, [&] {
                            if (silenced || every.elapsed() < 3) return;
                            every.restart();
                            QFile f(log);
                            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Идент. № rdEvent,")) {
                              SimFaults s;
                              s.silence.rate = 1.0;
                              u.server().setFaults(s);
                              silenced = true;
                            }
                          });
  ASSERT_TRUE(silenced);
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("read-all: Журнал событий failed: Нет ответа от аппарата: "
                                            "чтение прервано на этапе \"Журнал событий\" (request rdEvent)")))
      << r.err.toStdString();
  EXPECT_LT(r.ms, 60000);
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_GE(f.readAll().count("Идент. № rdEvent,"), 4) << "the page is retried";
  EXPECT_TRUE(QDir(tmp.filePath("Files")).entryList({"*.zip"}, QDir::Files).isEmpty());
}

TEST(CliReadAllFailures, MalformedPassportEndsWithExitTwoAndNothingSent) {
  Unit u(simOptions(SimKind::Tx, "7.0"), Wire::Tcp);
  Unit v(simOptions(SimKind::Tx, "7.0"), Wire::Tcp);
  ASSERT_TRUE(u.ok() && v.ok());
  QTemporaryDir tmp;
  auto file = [&](const char* name, const QByteArray& text) {
    QFile f(tmp.filePath(QLatin1String(name)));
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    return f.fileName();
  };
  const QString good = file("good.txt", "DEVNUM=1\n");
  const struct {
    QByteArray text;  // empty: use args as they are
    QStringList extra;
    const char* says;
  } cases[] = {
      {"DEVNUM 1234\n", {}, "line 1: expected KEY = value"},
      {"# fine\nSERIAL=1234\n", {}, "line 2: unknown passport field \"SERIAL\""},
      {"DEVNUM=1\ndevnum=2\n", {}, "line 2: DEVNUM given twice"},
      {"= 1234\n", {}, "line 1: no key before \"=\""},
      {"USER=" + QByteArray(255, 'x') + "\n", {}, "line 1: USER is longer than 254 bytes"},
      {"USER=\xff\xfe\n", {}, "not UTF-8"},
      {"DEVNUM=1\n[passport]\n", {}, "line 2: expected KEY = value"},
      {QByteArray(70 * 1024, 'a'), {}, "not a passport file"},
      {{}, {"--passport", tmp.filePath("missing.txt")}, "cannot read"},
      {{}, {"--passport", tmp.path()}, "cannot read"},
      {{}, {"--passport"}, "--passport needs a file"},
      {{}, {"--passport", good, "--passport", good, "--passport", good}, "3 passport files for 2 units"},
      // No serial number: the archives of different units could not be told apart.
      {{}, {}, "no serial number for "},
      {"USER=Иванов И.И.\n", {}, "give --serial N or DEVNUM in the --passport file (nothing was read)"},
      {{}, {"--serial", "1"}, "1 serial numbers for 2 units"},
  };
  int n = 0;
  for (const auto& c : cases) {
    QStringList args{"read-all", "--data-dir", tmp.filePath("data")};
    args += u.args() + v.args();
    if (!c.text.isEmpty()) args += QStringList{"--passport", file(qPrintable(QStringLiteral("p%1.txt").arg(++n)), c.text)};
    args += c.extra;
    const CliRun r = runCli(args);
    EXPECT_EQ(r.code, 2) << c.says << " " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  EXPECT_EQ(u.frames(), 0);
  EXPECT_EQ(v.frames(), 0);
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("data/Files")));
}

TEST(CliPassport, FileFormatAcceptsCommentsCaseAndAByteOrderMark) {
  cli::PassportFields p;
  QString why;
  ASSERT_TRUE(cli::parsePassportText("\xEF\xBB\xBF[Passport]\n; maker's copy\n# unit 7\n\n  devnum =  0042 \r\n"
                                     "PlaceVL=ВЛ = 220 кВ\nPHONE=\n",
                                     &p, &why))
      << why.toStdString();
  EXPECT_EQ(p.size(), 3);
  EXPECT_EQ(p.value(IF_DEVNUM), QStringLiteral("0042"));
  EXPECT_EQ(p.value(IF_PLACEVL), QStringLiteral("ВЛ = 220 кВ"));  // the first "=" divides
  EXPECT_TRUE(p.contains(IF_PHONE) && p.value(IF_PHONE).isEmpty());
  ASSERT_TRUE(cli::parsePassportText("USER=" + QByteArray(127, 'x') + "\xd0\x96\n", &p, &why));  // 254 bytes
  EXPECT_TRUE(cli::parsePassportText("", &p, &why));
  EXPECT_TRUE(p.isEmpty());
}

// Units of one kind with one passport, served at once into one Files/
// folder: an archive each, named apart; a silent one fails alone in the
// summary table.
TEST(CliReadAllUnits, UnitsAtOnceIntoOneFolderNeverShareAName) {
  SimFaults silent;
  silent.silence.rate = 1.0;
  Unit a(simOptions(SimKind::Tx, "7.0"), Wire::Tcp), b(simOptions(SimKind::Tx, "7.0"), Wire::Tcp),
      c(simOptions(SimKind::Tx, "7.0"), Wire::Tcp), d(simOptions(SimKind::Rx, "5.8"), Wire::Pty),
      e(simOptions(SimKind::Tx, "7.0"), Wire::Tcp);
  e.server().setFaults(silent);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok() && d.ok() && e.ok());
  QTemporaryDir tmp;
  QFile pf(tmp.filePath("passport.txt"));
  ASSERT_TRUE(pf.open(QIODevice::WriteOnly));
  pf.write("DEVNUM=77\n");
  pf.close();
  const CliRun r = runCli(QStringList{"read-all", "--data-dir", tmp.path(), "--passport", pf.fileName()} + a.args() +
                          b.args() + c.args() + d.args() + e.args());
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  QSet<QString> zips;
  for (const QRegularExpressionMatch& m : QRegularExpression("archive:\\s+(\\S+)").globalMatch(r.out)) zips.insert(m.captured(1));
  EXPECT_EQ(zips.size(), 4) << r.out.toStdString();
  const QStringList files = QDir(tmp.filePath("Files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  EXPECT_EQ(files.size(), 4) << files.join(' ').toStdString();
  for (const QString& f : files) EXPECT_TRUE(f.startsWith("77_") && f.endsWith(".zip")) << f.toStdString();
  const QStringList lines = r.out.split('\n');
  const int head = lines.indexOf(QRegularExpression("^UNIT +RESULT +TIME +DETAIL$"));
  ASSERT_GE(head, 0) << r.out.toStdString();
  ASSERT_GE(lines.size(), head + 6);
  const Unit* order[] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i) {
    const QString row = lines[head + 1 + i];
    EXPECT_TRUE(row.startsWith(order[i]->address()) && row.contains(" ok ") && row.contains(".zip")) << row.toStdString();
  }
  EXPECT_TRUE(lines[head + 5].startsWith(e.address()) && lines[head + 5].contains("FAILED") &&
              lines[head + 5].contains("rdJKI"))
      << lines[head + 5].toStdString();
}

// On a terminal the progress lines name the stages with their percentages.
TEST(CliReadAllProgress, StagesAndPercentagesOnATerminal) {
  Unit u(simOptions(SimKind::Tx, "7.0"), Wire::Tcp);
  ASSERT_TRUE(u.ok());
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  QTemporaryDir tmp;
  QProcess p;
  p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
  p.start(cliProgram(), QStringList{"read-all", "--serial", "1", "--data-dir", tmp.path()} + u.args());
  QByteArray seen;
  char buf[4096];
  ASSERT_TRUE(zltest::waitFor(
      [&] {
        for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) seen.append(buf, int(n));
        return p.state() == QProcess::NotRunning;
      },
      60000));
  ::close(slave);
  QElapsedTimer drain;
  drain.start();
  while (drain.elapsed() < 2000) {  // what is still on its way, up to the end of the terminal
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) seen.append(buf, int(n));
    else if (n < 0 && errno == EAGAIN) QThread::msleep(10);
    else break;
  }
  ::close(master);
  EXPECT_EQ(p.exitCode(), 0);
  const QString text = QString::fromUtf8(seen);
  for (const char* stage : {"connect 5%", "context 20%", "save offer 20%", "read-all: Параметры Tx 28%",
                            "read-all: ЖС срабатываний вер.7 52%", "read-all: Измерения 84%", "done 100%"})
    EXPECT_TRUE(text.contains(QStringLiteral("[%1] %2").arg(u.address(), QString::fromUtf8(stage)))) << text.toStdString();
  EXPECT_TRUE(p.readAllStandardOutput().contains("archive:"));
}

}  // namespace

namespace {

// Every event of the three journals the unit keeps.
int storedEvents(SimUnit& u) {
  int n = 0;
  for (int page = 0; page < 3; ++page) n += u.journal(page).size();
  return n;
}

}  // namespace

// zarnik-cli read-all takes every event exactly once, whether the unit keeps
// its journal selection per journal or one for all three, and on a serial
// line at 9600 bit/s (where the read-all drives the journal block reads
// itself). Right after, "journal export --new" finds nothing new (every
// journal was set back to new events) and "--all" finds every event.
TEST(CliReadAllUnits, EveryJournalWholeOnEveryUnitAndLine) {
  struct Case {
    const char* name;
    SimJournalSelection sel;
    Wire wire;
    int baud;
  };
  const Case cases[] = {
      {"per journal, TCP", SimJournalSelection::PerJournal, Wire::Tcp, 0},
      {"shared, TCP", SimJournalSelection::Shared, Wire::Tcp, 0},
      {"per journal, 9600 bit/s serial line", SimJournalSelection::PerJournal, Wire::Pty, 9600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions o = simOptions(SimKind::Tx, "7.0", 40);
    o.journalSelection = c.sel;
    o.historyEvents = c.baud ? 60 : 300;
    Unit u(o, c.wire);
    ASSERT_TRUE(u.ok());
    SimPacing pacing;
    pacing.baud = c.baud;
    u.server().setPacing(pacing);
    QTemporaryDir tmp;
    const CliRun r = runCli(QStringList{"read-all", "--serial", "1", "--json", "--timeout", "300", "--data-dir", tmp.path()} + u.args());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString zip = QJsonDocument::fromJson(r.out.toUtf8()).object().value("archive").toString();
    ASSERT_TRUE(QFile::exists(zip)) << r.out.toStdString();
    const CliRun s = runCli({"show", "--json", zip});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(s.out.toUtf8()).object();
    EXPECT_EQ(j.value("events").toInt(), storedEvents(u.unit())) << s.out.toStdString();
    EXPECT_EQ(j.value("measurements").toInt(), 40);
    if (c.wire != Wire::Tcp) continue;  // the journal commands read version-7 journals over Ethernet
    auto events = [](const CliRun& run) {
      return QRegularExpression(QStringLiteral("events:\\s+(\\d+)")).match(run.out).captured(1).toInt();
    };
    const CliRun fresh =
        runCli(QStringList{"journal", "export", "--new", tmp.filePath("new.csv"), "--data-dir", tmp.path()} + u.args());
    ASSERT_EQ(fresh.code, 0) << fresh.err.toStdString();
    EXPECT_EQ(events(fresh), 0) << fresh.out.toStdString();
    const CliRun all =
        runCli(QStringList{"journal", "export", "--all", tmp.filePath("all.csv"), "--data-dir", tmp.path()} + u.args());
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_EQ(events(all), storedEvents(u.unit())) << all.out.toStdString();
  }
}

// The connection drops in the middle of a read-all (the measurements are being
// read) and the same unit is back at once: zarnik-cli reconnects, finds the
// session holding (same kind, firmware and parameter block), reads the
// measurements on from the page that was lost and makes the archive; the
// summary tells the retry.
TEST(CliReadAllFailures, ConnectionDroppedMidReadAllIsRetriedWithTheSameUnit) {
  Unit u(simOptions(SimKind::Tx, "7.0", 3000), Wire::Tcp);
  ASSERT_TRUE(u.ok());
  // The unit drops the connection instead of answering the fifth page of
  // measurements: decided as that request arrives, however fast the read runs.
  std::atomic<int> pages{0};
  std::atomic<bool> dropped{false};
  u.unit().setRefusal([&](uint8_t, uint8_t func, int) {
    if (func == FN_READ_DATA_SERIAL_FRAM && ++pages == 5) {
      SimFaults f;
      f.drop.count = 1;
      u.server().setFaults(f);
      dropped = true;
    }
    return false;  // refuses nothing
  });
  QTemporaryDir tmp;
  const CliRun r = runCli(QStringList{"read-all", "--serial", "1", "--timeout", "120", "--data-dir", tmp.path()} + u.args());
  ASSERT_TRUE(dropped);
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("retries: +[1-9]")))) << r.out.toStdString();
  const QStringList zips = QDir(tmp.filePath("Files")).entryList({"*.zip"}, QDir::Files);
  ASSERT_EQ(zips.size(), 1);
  EXPECT_EQ(zltest::txArchiveMismatch(tmp.filePath("Files/") + zips[0], u.unit(), 3000), QString());
  EXPECT_TRUE(QDir(tmp.filePath("Files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  u.unit().setRefusal(nullptr);
}

namespace {

// A serial number holding DEL and C1 controls: read-all --json and show
// --json both parse, every value back as the unit's passport holds it, and
// the archive path printed is the file on disk (the controls mapped in its
// name as all controls are).
TEST(CliReadAllJson, ControlCharactersInThePassportStillGiveJsonThatParses) {
  Unit u(simOptions(SimKind::Tx, "7.0", 3), Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString serial = QStringLiteral("12") + QChar(0x7f) + QStringLiteral("34") + QChar(0x85) + QStringLiteral("56");
  const CliRun r = runCli(QStringList{"read-all", "--serial", serial, "--json", "--data-dir", tmp.path()} + u.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QJsonParseError err;
  const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8(), &err).object();
  ASSERT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString() << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QChar(0x7f)) || r.out.contains(QChar(0x85))) << "written as \\u escapes";
  const QString zip = j.value("archive").toString();
  ASSERT_TRUE(QFile::exists(zip)) << r.out.toStdString();
  EXPECT_TRUE(QFileInfo(zip).fileName().startsWith(QStringLiteral("12_34_56_"))) << zip.toStdString();
  const CliRun s = runCli({"show", "--json", zip});
  ASSERT_EQ(s.code, 0) << s.err.toStdString();
  const QJsonObject shown = QJsonDocument::fromJson(s.out.toUtf8(), &err).object();
  ASSERT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString() << s.out.toStdString();
  EXPECT_EQ(shown.value("serial_number").toString(), serial);
}

}  // namespace
