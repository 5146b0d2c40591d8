#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include "common/ini_file.h"

namespace {
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}
}  // namespace

TEST(IniFile, GarbageAndMissingValuesGiveDefaults) {
  QTemporaryDir dir;
  const QString p = dir.filePath("x.ini");
  writeFile(p, "garbage\n=novalue\nkey_outside=1\n[main_form\n[main_form]\nsinc_mode=yes\nnum=12x\n"
               "ext_view=1\n\xff\xfe junk\ns_user=Иван Петров\n");
  IniFile ini(p);
  EXPECT_FALSE(ini.readBool("main_form", "sinc_mode", false));  // unreadable value
  EXPECT_EQ(ini.readInteger("main_form", "num", 7), 7);
  EXPECT_TRUE(ini.readBool("main_form", "ext_view", false));
  EXPECT_EQ(ini.readString("main_form", "s_user", ""), QString("Иван Петров"));
  EXPECT_EQ(ini.readString("main_form", "missing", "def"), QString("def"));
  EXPECT_FALSE(ini.contains("", "key_outside"));
}

TEST(IniFile, RoundTripKeepsOrderAndWritesBooleansAsDigits) {
  QTemporaryDir dir;
  const QString p = dir.filePath("y.ini");
  IniFile ini;
  ini.writeBool("serial", "hardwarefl", true);
  ini.writeInteger("serial", "Baud", 9600);
  ini.writeString("tcpip", "ipaddr", "line1\nline2");
  ASSERT_TRUE(ini.save(p));
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("[serial]\nhardwarefl=1\nBaud=9600\n\n[tcpip]\nipaddr=line1 line2\n"));
  IniFile back(p);
  EXPECT_TRUE(back.readBool("serial", "hardwarefl", false));
  EXPECT_EQ(back.readInteger("SERIAL", "baud", 0), 9600);
}

TEST(IniFile, UnwritablePathReportsError) {
  IniFile ini;
  ini.writeBool("a", "b", true);
  EXPECT_FALSE(ini.save("/nonexistent-dir/zz/config.ini"));
  EXPECT_FALSE(ini.lastError().isEmpty());
}

// A FIFO, a device or a folder in place of a settings file is not opened for
// reading (a FIFO would wait for a writer) and is not written into.
TEST(IniFile, NonRegularFilesAreNeitherReadNorWritten) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo.ini");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = dir.filePath("folder.ini");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString& p : {fifo, folder, QStringLiteral("/dev/zero")}) {
    QElapsedTimer t;
    t.start();
    IniFile ini;
    EXPECT_FALSE(ini.load(p)) << p.toStdString();
    EXPECT_LT(t.elapsed(), 2000) << "returns at once: " << p.toStdString();
    EXPECT_FALSE(ini.lastError().isEmpty());
    ini.writeString("a", "b", "c");
    EXPECT_FALSE(ini.save(p)) << p.toStdString();
  }
  EXPECT_TRUE(QFileInfo(fifo).isSymLink() || !QFileInfo(fifo).isFile()) << "the FIFO stays a FIFO";
}

// The file is read whole: keys after a line longer than a mebibyte survive a
// read and rewrite.
TEST(IniFile, LongLineDoesNotHideLaterKeys) {
  QTemporaryDir dir;
  const QString p = dir.filePath("long.ini");
  writeFile(p, "[main_form]\ns_user=" + QByteArray(3 << 20, 'x') + "\ntcp_port=3001\n[other]\nkey=1\n");
  IniFile ini(p);
  EXPECT_EQ(ini.readString("main_form", "s_user", "").size(), 3 << 20);
  EXPECT_EQ(ini.readString("main_form", "tcp_port", "?"), QString("3001"));
  ASSERT_TRUE(ini.save(p));
  IniFile back(p);
  EXPECT_EQ(back.readString("main_form", "tcp_port", "?"), QString("3001"));
  EXPECT_EQ(back.readString("other", "key", "?"), QString("1"));
}

// Saving replaces the file by a rename (a new inode) and leaves no temporary
// file behind; a failed save leaves the old file whole.
TEST(IniFile, SaveReplacesTheFileWhole) {
  QTemporaryDir dir;
  const QString p = dir.filePath("config.ini");
  writeFile(p, "[main_form]\ntcp_port=3000\n");
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &before), 0);
  IniFile ini(p);
  ini.writeString("main_form", "tcp_port", "3002");
  ASSERT_TRUE(ini.save(p));
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "written beside and renamed over";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
  // The folder cannot take the temporary file (it is made a file's path): the old file stays.
  IniFile bad;
  bad.writeString("main_form", "tcp_port", "9");
  EXPECT_FALSE(bad.save(p + "/sub.ini"));
  EXPECT_EQ(IniFile(p).readString("main_form", "tcp_port", "?"), QString("3002"));
}
