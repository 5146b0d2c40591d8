/*
 * Checks where the program keeps its files and how its command line is read. The folder tests give
 * resolveDataDir an explicit folder, the program's folder and a fallback, and look at the returned
 * path and at the disk. The paths built from the chosen folder are tested through setDataDir,
 * whose choice outlives the call. The option test runs argument lists through parseStartOptions,
 * first for the outcome and then for the parsed fields.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/app_options.h"
#include "core/app_paths.h"

namespace {

TEST(AppPaths, ExplicitFolderWinsAndIsCreated) {
  QTemporaryDir tmp;
  const QString want = tmp.filePath("a/b/data");
  // The program folder is writable here, so the explicit path wins by rank and not because the
  // others fail. Its parents a and a/b do not exist yet and have to be created too.
  EXPECT_EQ(AppPaths::resolveDataDir(want, tmp.path(), tmp.filePath("fallback")), QDir::cleanPath(want));
  EXPECT_TRUE(QFileInfo(want).isDir());
}

TEST(AppPaths, ProgramFolderWhenWritableElseFallbackCreated) {
  QTemporaryDir tmp;
  EXPECT_EQ(AppPaths::resolveDataDir(QString(), tmp.path(), tmp.filePath("fallback")), QDir::cleanPath(tmp.path()));
  // A program folder that cannot be written into (here: it does not exist).
  const QString fb = tmp.filePath("fallback/ZarnikLinux");
  EXPECT_EQ(AppPaths::resolveDataDir(QString(), tmp.filePath("missing"), fb), QDir::cleanPath(fb));
  EXPECT_TRUE(QFileInfo(fb).isDir());
}

// An installed program never writes beside itself, even when it could
// (root may write into /usr/bin): its files go to the per-user folder.
TEST(AppPaths, InstalledProgramUsesThePerUserFolder) {
  QTemporaryDir tmp;
  const QString fb = tmp.filePath("home/.local/share/ZarnikLinux");
  // The last path equals /usr/bin only once its dots are resolved; a plain text comparison would
  // miss it.
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin", "/sbin", "/usr/bin/../bin"}) {
    EXPECT_TRUE(AppPaths::isSystemDir(dir)) << dir;
    EXPECT_EQ(AppPaths::resolveDataDir(QString(), dir, fb), QDir::cleanPath(fb)) << dir;
  }
  // Near misses: /usr2/bin and /binaries share only leading letters with a system folder, and
  // /tmp/usr/bin has the name in the middle, so whole path components must match from the root.
  for (const char* dir : {"/usr2/bin", "/tmp/usr/bin", "/binaries", "", "/opt/zarnik"})
    EXPECT_FALSE(AppPaths::isSystemDir(dir)) << dir;
  // The explicit folder still wins.
  EXPECT_EQ(AppPaths::resolveDataDir(tmp.filePath("dd"), "/usr/bin", fb), QDir::cleanPath(tmp.filePath("dd")));
}

TEST(AppPaths, FilesLiveInTheDataFolder) {
  QTemporaryDir tmp;
  // The chosen folder is kept between calls, so a choice made by an earlier test is dropped first.
  AppPaths::resetForTests();
  ASSERT_TRUE(AppPaths::setDataDir(tmp.filePath("dd")));
  const QString d = QDir::cleanPath(tmp.filePath("dd"));
  EXPECT_EQ(AppPaths::dataDir(), d);
  EXPECT_EQ(AppPaths::configIniPath(), d + "/config.ini");
  EXPECT_EQ(AppPaths::serialIniPath(), d + "/serial.ini");
  // Unlike dataDir, this path ends in a slash.
  EXPECT_EQ(AppPaths::filesDir(), d + "/Files/");
  AppPaths::resetForTests();
}

TEST(StartOptions, Parse) {
  struct Case {
    QStringList args;
    bool run;
    int exitCode;
  };
  // Exit code 0 without a run is the help request; 2 marks a usage error. Port 70000 must be
  // refused and not cut to 16 bits, where it would become 4464. An IPv6 address needs brackets,
  // since in ::1:502 the port cannot be told from the address.
  const Case cases[] = {
      {{"zl"}, true, 0},
      {{"zl", "--data-dir", "/tmp/x", "--tcp", "127.0.0.1:3000", "--exchange-log", "/tmp/l"}, true, 0},
      {{"zl", "--port", "/dev/ttyUSB0"}, true, 0},
      {{"zl", "--tcp", "[::1]:502"}, true, 0},
      {{"zl", "--help"}, false, 0},
      {{"zl", "--tcp", "host"}, false, 2},
      {{"zl", "--tcp", "host:0"}, false, 2},
      {{"zl", "--tcp", "host:70000"}, false, 2},
      {{"zl", "--tcp", "::1:502"}, false, 2},
      {{"zl", "--tcp", "h:1", "--port", "ttyS0"}, false, 2},
      {{"zl", "--bogus"}, false, 2},
      {{"zl", "archive.zip"}, true, 0},
      {{"zl", "a.zip", "b.zip"}, false, 2},
  };
  for (const Case& c : cases) {
    const StartOptionsResult r = parseStartOptions(c.args);
    EXPECT_EQ(r.action == StartOptionsResult::Action::Run, c.run) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
  }
  const StartOptionsResult r =
      parseStartOptions({"zl", "--data-dir", "/tmp/x", "--tcp", "127.0.0.1:3000", "--exchange-log", "/tmp/l"});
  EXPECT_EQ(r.options.dataDir, "/tmp/x");
  EXPECT_TRUE(r.options.tcpSet);
  EXPECT_EQ(r.options.tcpHost, "127.0.0.1");
  EXPECT_EQ(r.options.tcpPort, 3000);
  EXPECT_EQ(r.options.exchangeLogFile, "/tmp/l");
  // The values /tmp/x and /tmp/l belong to their options and must not be taken for a file to open.
  EXPECT_TRUE(r.options.openFile.isEmpty());
  EXPECT_FALSE(r.options.tickExchange) << "the fast exchange is the default";
  EXPECT_TRUE(parseStartOptions({"zl", "--tick-exchange"}).options.tickExchange);
  // A file to open: taken against the current folder.
  EXPECT_EQ(parseStartOptions({"zl", "Files/a.zip"}).options.openFile, QDir::current().absoluteFilePath("Files/a.zip"));
  EXPECT_EQ(parseStartOptions({"zl", "--data-dir", "/tmp/x", "/srv/b.xml"}).options.openFile, "/srv/b.xml");
  const StartOptionsResult v6 = parseStartOptions({"zl", "--tcp", "[::1]:502"});
  EXPECT_EQ(v6.options.tcpHost, "::1");
  const StartOptionsResult help = parseStartOptions({"zl", "--help"});
  for (const char* opt : {"--data-dir", "--tcp", "--port", "--exchange-log", "--tick-exchange"})
    EXPECT_TRUE(help.output.contains(opt)) << opt;
}

}  // namespace
