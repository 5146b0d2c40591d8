// The real program, started as a user would, ended by a signal.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>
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
  // SIGHUP (a closed terminal, a dropped remote session) ends the program as SIGTERM does.
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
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

int modeOf(const QString& path) {
  struct stat st;
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The settings hold the service code, the archive passports and unit data:
// what a first start creates is for its user alone; what the user made
// before keeps its mode.
TEST_F(AppExeTest, FirstStartMakesItsFilesPrivate) {
  const QString fresh = tmp.filePath(QStringLiteral("fresh/data"));  // parents made by the program too
  const ProgramRun r = runAndSignal({"--data-dir", fresh}, SIGTERM);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(modeOf(fresh), 0700);
  EXPECT_EQ(modeOf(tmp.filePath(QStringLiteral("fresh"))), 0700);
  EXPECT_EQ(modeOf(fresh + "/config.ini"), 0600);
  EXPECT_EQ(modeOf(fresh + "/serial.ini"), 0600);

  const QString kept = tmp.filePath(QStringLiteral("kept"));
  ASSERT_TRUE(QDir().mkpath(kept));
  ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0755), 0);
  for (const char* name : {"config.ini", "serial.ini"}) {
    QFile f(kept + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), 0644), 0);
  }
  const ProgramRun k = runAndSignal({"--data-dir", kept}, SIGTERM);
  ASSERT_EQ(k.exitCode, 0) << k.err.toStdString();
  EXPECT_EQ(modeOf(kept), 0755);
  EXPECT_EQ(modeOf(kept + "/config.ini"), 0644);
  EXPECT_EQ(modeOf(kept + "/serial.ini"), 0644);
  EXPECT_TRUE(IniFile(kept + "/config.ini").contains("main_form", "tcp_port")) << "written, mode kept";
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

// A FIFO (or any file that is not a regular one) as config.ini or serial.ini
// is not opened for reading: start-up completes and SIGTERM ends the program.
TEST_F(AppExeTest, FifoSettingsFilesDoNotBlockTheStart) {
  for (const char* name : {"config.ini", "serial.ini"}) {
    const QString dd = tmp.filePath(QStringLiteral("fifo-") + QLatin1String(name));
    QDir().mkpath(dd);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dd + "/" + name).constData(), 0600), 0);
    QElapsedTimer t;
    t.start();
    const ProgramRun r = runAndSignal({"--data-dir", dd}, SIGTERM);
    EXPECT_EQ(r.status, QProcess::NormalExit) << name;
    EXPECT_EQ(r.exitCode, 0) << name << r.err.toStdString();
    EXPECT_LT(t.elapsed(), 15000) << name;
    EXPECT_FALSE(QFileInfo(dd + "/" + name).isFile()) << "the FIFO is left as it was";
  }
}

// --tcp and --port hold for the run only: config.ini keeps its connection.
TEST_F(AppExeTest, CommandLineOverridesAreNotSaved) {
  const QByteArray stored = "[main_form]\nethernet=0\ntcp_addr=10.1.2.3\ntcp_port=3001\ncom_port=ttyS3\n";
  struct Case { const char* what; QStringList args; };
  const Case cases[] = {
      {"tcp", {"--tcp", "127.0.0.1:1"}},
      {"port", {"--port", "/dev/zl-no-such-port"}},
  };
  for (const Case& c : cases) {
    const QString dd = tmp.filePath(QStringLiteral("ovr-") + QLatin1String(c.what));
    QDir().mkpath(dd);
    {
      QFile f(dd + "/config.ini");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(stored);
    }
    const ProgramRun r = runAndSignal(QStringList{"--data-dir", dd} + c.args, SIGTERM);
    EXPECT_EQ(r.exitCode, 0) << c.what << r.err.toStdString();
    IniFile f(dd + "/config.ini");
    EXPECT_EQ(f.readString("main_form", "ethernet", "?"), "0") << c.what;
    EXPECT_EQ(f.readString("main_form", "tcp_addr", "?"), "10.1.2.3") << c.what;
    EXPECT_EQ(f.readString("main_form", "tcp_port", "?"), "3001") << c.what;
    // (Without --port the remembered port follows the port list as always:
    // a port no longer present gives way to the one the list shows.)
    if (QLatin1String(c.what) == QLatin1String("port")) {
      EXPECT_EQ(f.readString("main_form", "com_port", "?"), "ttyS3") << c.what;
    }
  }
}

// A data folder that cannot be created is told in Russian; the program still
// starts and ends cleanly.
TEST_F(AppExeTest, UnusableDataFolderIsReported) {
  const QString file = tmp.filePath("plain-file");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString dd = file + "/data";  // under a regular file: cannot be made
  const ProgramRun r = runAndSignal({"--data-dir", dd}, SIGTERM);
  EXPECT_EQ(r.status, QProcess::NormalExit);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(QStringLiteral("Не удалось создать папку данных ") + dd))
      << r.err.toStdString();
}

// A file named on the command line that cannot be loaded (missing, or of
// another kind) is told in a message box; the program starts all the same
// and ends cleanly.
TEST_F(AppExeTest, FileOnTheCommandLineThatCannotBeLoaded) {
  const QString notes = tmp.filePath("notes.txt");
  {
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text");
  }
  for (const QString& file : {tmp.filePath("gone.zip"), notes}) {
    const QString dd = tmp.filePath("open-" + QFileInfo(file).fileName());
    const ProgramRun r = runAndSignal({"--data-dir", dd, file}, SIGTERM);
    EXPECT_EQ(r.status, QProcess::NormalExit) << file.toStdString();
    EXPECT_EQ(r.exitCode, 0) << file.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dd + "/config.ini")) << file.toStdString();
  }
}

TEST_F(AppExeTest, HelpListsTheOptions) {
  QProcess p;
  p.start(appBin(), {"--help"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray out = p.readAllStandardOutput();
  for (const char* o : {"--data-dir", "--tcp", "--port", "--exchange-log", "--exchange-log-size", "--help"}) EXPECT_TRUE(out.contains(o)) << o;
}

}  // namespace

namespace {

// The start marked (ZL_STARTUP_MARK): the program prints when its window is
// first on screen and quits; the dynamic loader tells every library it loads.
TEST_F(AppExeTest, StartShowsTheWindowWithoutTheChartLibrary) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ZL_STARTUP_MARK", "1");
  env.insert("LD_DEBUG", "files");
  p.setProcessEnvironment(env);
  p.start(appBin(), {"--data-dir", tmp.path()});
  ASSERT_TRUE(p.waitForStarted(5000));
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().startsWith("shown ")) << "the window was shown and the moment printed";
  const QByteArray loads = p.readAllStandardError();
  EXPECT_TRUE(loads.contains("libQt6Widgets")) << "the loader's report is there";
  EXPECT_FALSE(loads.contains("libQt6Charts")) << "the chart library waits for the measurement plot";
  EXPECT_FALSE(loads.contains("libzl_pixplot"));
}

}  // namespace
