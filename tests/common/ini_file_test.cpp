#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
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
