// The real program started with a connection on its command line, polling
// the simulated unit, with its exchange log written to a file; ended by SIGTERM.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"

namespace {

struct CliCase {
  const char* name;
  bool tcp;
  SimKind kind;
  const char* version;
};

class AppCli : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
  }
};

// True once the process has its SIGTERM handler installed (it is up).
bool catchesSigterm(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

int countLines(const QList<QByteArray>& lines, const QByteArray& part) {
  int n = 0;
  for (const QByteArray& l : lines) n += l.contains(part);
  return n;
}

TEST_P(AppCli, PollsTheUnitAndLogsTheExchange) {
  const CliCase& c = GetParam();
  SimOptions o;
  o.kind = c.kind;
  o.version = QLatin1String(c.version);
  o.eventIntervalMs = 0;
  SimUnit unit(o);
  SimServer server(unit);
  ASSERT_TRUE(c.tcp ? server.startTcp(0) : server.startPty()) << server.lastError().toStdString();

  QTemporaryDir tmp;
  const QString log = tmp.filePath("exchange.log");
  QStringList args{"--data-dir", tmp.filePath("data"), "--exchange-log", log};
  if (c.tcp)
    args << "--tcp" << QStringLiteral("127.0.0.1:%1").arg(server.port());
  else
    args << "--port" << server.slavePath();

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(zltest::appBin(), args);
  ASSERT_TRUE(p.waitForStarted(5000));
  // Up and polling: the first successful reply is in the file.
  const QByteArray ok = QStringLiteral("__________________  Успешный прием кадра _____________________").toUtf8();
  auto fileLines = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
  };
  ASSERT_TRUE(zltest::waitFor([&] { return countLines(fileLines(), ok) > 0; }, 10000));
  // Polling goes on by itself: fifteen more requests arrive (the rate is the
  // poll benchmark's business, not this test's).
  const int framesBefore = server.framesReceived();
  zltest::waitFor([&] { return server.framesReceived() - framesBefore >= 15; }, 15000);
  const int frames = server.framesReceived() - framesBefore;

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  // Back-to-back polling: well-formed requests every few ticks of 30 ms, all answered.
  EXPECT_GE(frames, 15) << "requests while polling";
  EXPECT_GE(server.repliesSent(), server.framesReceived() - 1);
  const QList<QByteArray> lines = fileLines();
  const int starts = countLines(lines, QStringLiteral("Начало передачи кадра: ").toUtf8());
  const int contexts = countLines(lines, QStringLiteral("Идент. № rdJKI,").toUtf8());
  // In Ethernet mode every idle moment asks for the context and then for the
  // next version-7 journal block.
  const int journalBlocks = countLines(lines, QStringLiteral("Идент. № rdEventBuf,").toUtf8());
  EXPECT_GE(countLines(lines, ok), 15);
  EXPECT_GE(starts, 15);
  EXPECT_GE(contexts + journalBlocks, 15);
  EXPECT_GE(contexts, c.tcp ? 7 : 15);
  if (c.tcp) {
    EXPECT_GE(journalBlocks, 5);
  }
  EXPECT_EQ(countLines(lines, QStringLiteral("Нет ответа").toUtf8()), 0);
  EXPECT_TRUE(QFile::exists(tmp.filePath("data/config.ini")));
  EXPECT_TRUE(QFile::exists(tmp.filePath("data/serial.ini")));
}

INSTANTIATE_TEST_SUITE_P(Wires, AppCli,
                         ::testing::Values(CliCase{"Tcp", true, SimKind::Tx, "7.0"},
                                           CliCase{"Pty", false, SimKind::Rx, "5.8"}),
                         [](const ::testing::TestParamInfo<CliCase>& i) { return std::string(i.param.name); });

// A trace left on keeps a bounded size: with --exchange-log-size the file
// is rotated and no more than five files are kept.
TEST(AppCliLog, ExchangeLogIsRotatedAtItsSize) {
  SimUnit unit(SimOptions{});
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp(0));
  QTemporaryDir tmp;
  const QString log = tmp.filePath("exchange.log");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(zltest::appBin(), {"--data-dir", tmp.filePath("data"), "--exchange-log", log, "--exchange-log-size", "4K",
                             "--tcp", QStringLiteral("127.0.0.1:%1").arg(server.port())});
  ASSERT_TRUE(p.waitForStarted(5000));
  ASSERT_TRUE(zltest::waitFor([&] { return QFile::exists(log + ".4"); }, 20000)) << "rotated four times";
  zltest::waitFor([] { return false; }, 500);
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(log + ".5"));
  for (const QString& f : {log, log + ".1", log + ".2", log + ".3", log + ".4"})
    EXPECT_LE(QFile(f).size(), 4096) << f.toStdString();
}

TEST(AppCliLog, UnopenableExchangeLogIsReportedAndTheProgramGoesOn) {
  QTemporaryDir tmp;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(zltest::appBin(),
          {"--data-dir", tmp.filePath("data"), "--exchange-log", tmp.filePath("no/such/dir/x.log")});
  ASSERT_TRUE(p.waitForStarted(5000));
  ASSERT_TRUE(zltest::waitFor([&] { return catchesSigterm(p.processId()); }, 10000));
  zltest::waitFor([] { return false; }, 300);
  EXPECT_EQ(p.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardError().contains("cannot open exchange log"));
}

}  // namespace
