// The real program, started as a user would, ended by a signal.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "support/test_support.h"

namespace {

// The program under test.
QString appBin() {
  const QString bin = zltest::appBin();
  return QFileInfo::exists(bin) ? QFileInfo(bin).canonicalFilePath() : QString();
}

// True once the process has a handler installed for signo (it is up).
bool catches(qint64 pid, int signo) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signo - 1)) & 1;
  return false;
}

struct ProgramRun {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QByteArray err;
};

ProgramRun runAndSignal(const QStringList& args, int signo) {
  ProgramRun r;
  const QString bin = appBin();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(bin, args);
  if (!p.waitForStarted(5000)) return r;
  if (!zltest::waitFor([&] { return catches(p.processId(), signo); }, 10000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  zltest::waitFor([] { return false; }, 200);  // let it reach its event loop
  ::kill(static_cast<pid_t>(p.processId()), signo);
  if (!p.waitForFinished(10000)) p.kill();
  r.exitCode = p.exitCode();
  r.status = p.exitStatus();
  r.err = p.readAllStandardError();
  return r;
}

class AppExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (appBin().isEmpty()) GTEST_SKIP() << "program not found: set ZL_APP_BIN";
  }
  QTemporaryDir tmp;
};

TEST_F(AppExeTest, SigtermWritesDefaultSettings) {
  for (int signo : {SIGTERM, SIGINT}) {
    const QString dd = tmp.filePath(QStringLiteral("data%1").arg(signo));  // created by the program
    const ProgramRun r = runAndSignal({"--data-dir", dd}, signo);
    EXPECT_EQ(r.status, QProcess::NormalExit) << signo;
    EXPECT_EQ(r.exitCode, 0) << signo << r.err.toStdString();
    const QString ini = dd + "/config.ini";
    ASSERT_TRUE(QFile::exists(ini)) << signo;
    IniFile f(ini);
    EXPECT_EQ(f.readString("main_form", "sinc_mode", "?"), "0");
    EXPECT_EQ(f.readString("main_form", "ext_view", "?"), "0");
    EXPECT_EQ(f.readString("main_form", "ethernet", "?"), "0");
    EXPECT_FALSE(f.readString("main_form", "tcp_addr", "").isEmpty());
    EXPECT_EQ(f.readString("main_form", "tcp_port", "?"), "3000");
    EXPECT_TRUE(f.contains("main_form", "com_port"));
    EXPECT_EQ(f.readString("main_form", "s_user", "?"), QStringLiteral("неавторизованный пользователь"));
    EXPECT_FALSE(f.contains("access", "service_code"));
  }
}

TEST_F(AppExeTest, SignalDuringThePasswordDialogAtStart) {
  const QString dd = tmp.filePath("pw");
  QDir().mkpath(dd);
  {
    QFile f(dd + "/config.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[main_form]\next_view=1\nethernet=0\n");
  }
  const ProgramRun r = runAndSignal({"--data-dir", dd}, SIGTERM);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(IniFile(dd + "/config.ini").readString("main_form", "ext_view", "?"), "0");  // no password given
}

TEST_F(AppExeTest, UnwritableSettingsReportedExitStillClean) {
  const QString dd = tmp.filePath("ro");
  ASSERT_TRUE(QDir().mkpath(dd + "/config.ini"));  // a folder where the file should go
  const ProgramRun r = runAndSignal({"--data-dir", dd}, SIGTERM);
  EXPECT_EQ(r.status, QProcess::NormalExit);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains("cannot write " + (dd + "/config.ini").toLocal8Bit() + ": ")) << r.err.toStdString();
}

TEST_F(AppExeTest, HelpListsTheOptions) {
  QProcess p;
  p.start(appBin(), {"--help"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray out = p.readAllStandardOutput();
  for (const char* o : {"--data-dir", "--tcp", "--port", "--exchange-log", "--help"}) EXPECT_TRUE(out.contains(o)) << o;
}

}  // namespace
