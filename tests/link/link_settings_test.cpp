// serial.ini: defaults, full round trip and unusable values.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "common/ini_file.h"
#include "link/link_settings.h"

namespace {

// Drives loadSerialIni and saveSerialIni through real files in a temporary folder and checks the
// LinkSettings that come back. A missing file, a folder or an unusable value must end in the
// defaults listed in this helper, so those tests compare the whole structure with it. The round
// trip also reads the saved file through IniFile, so a key written under another name fails even
// if the loader would find it.
void expectDefaults(const LinkSettings& s) {
  EXPECT_EQ(s.Baud, 9600);
  EXPECT_EQ(s.Databits, 8);
  EXPECT_EQ(s.Stopbits, 2);
  EXPECT_EQ(s.Parity, 'E');
  EXPECT_FALSE(s.Hardwarefl);
  EXPECT_FALSE(s.Softwarefl);
  EXPECT_EQ(s.TcpAddr, QString("127.0.0.1"));
  EXPECT_EQ(s.TcpPort, QString("7778"));
  EXPECT_EQ(s.PortName, QString("ttyUSB0"));
  EXPECT_EQ(s.Time_polling, 50);
}

// Opening with WriteOnly truncates, so a loop can reuse one path and nothing of the previous case
// remains. QFile closes in its destructor, which writes the data out before the caller loads the
// file.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

TEST(SerialIni, MissingFileGivesDefaults) {
  QTemporaryDir dir;
  expectDefaults(loadSerialIni(dir.filePath("serial.ini")));
  expectDefaults(loadSerialIni(dir.path()));  // a folder, not a file
}

TEST(SerialIni, RoundTripWritesEveryKey) {
  QTemporaryDir dir;
  const QString p = dir.filePath("serial.ini");
  // The file starts with a key that has no field in LinkSettings. Saving must update the file
  // around it, not rebuild it from the structure alone.
  writeFile(p, "[serial]\nextra=keep me\n");
  LinkSettings s;
  // Each value differs from its default, so a field that is not saved or not read back shows up
  // below as the default. Stopbits 0 is a valid setting and must not be taken for a missing one.
  s.Baud = 57600;
  s.Databits = 7;
  s.Stopbits = 0;
  s.Parity = 'O';
  s.Hardwarefl = true;
  s.Softwarefl = true;
  s.TcpAddr = "192.168.1.10";
  s.TcpPort = "3000";
  s.PortName = "ttyS1";
  s.Time_polling = 30;
  ASSERT_TRUE(saveSerialIni(p, s));

  IniFile ini(p);
  const char* serialKeys[] = {"portname", "Baud", "databits", "stopbits", "parity", "hardwarefl", "softwarefl"};
  for (const char* k : serialKeys) EXPECT_TRUE(ini.contains("serial", k)) << k;
  EXPECT_TRUE(ini.contains("tcpip", "ipaddr"));
  EXPECT_TRUE(ini.contains("tcpip", "ipport"));
  EXPECT_TRUE(ini.contains("timer", "timepolling"));
  EXPECT_EQ(ini.readString("serial", "parity", ""), QString("O"));
  EXPECT_EQ(ini.readString("serial", "hardwarefl", ""), QString("1"));
  EXPECT_EQ(ini.readString("serial", "extra", ""), QString("keep me"));

  const LinkSettings back = loadSerialIni(p);
  EXPECT_EQ(back.Baud, 57600);
  EXPECT_EQ(back.Databits, 7);
  EXPECT_EQ(back.Stopbits, 0);
  EXPECT_EQ(back.Parity, 'O');
  EXPECT_TRUE(back.Hardwarefl);
  EXPECT_TRUE(back.Softwarefl);
  EXPECT_EQ(back.TcpAddr, QString("192.168.1.10"));
  EXPECT_EQ(back.TcpPort, QString("3000"));
  EXPECT_EQ(back.PortName, QString("ttyS1"));
  EXPECT_EQ(back.Time_polling, 30);

  // Defaults written and read back stay defaults.
  ASSERT_TRUE(saveSerialIni(dir.filePath("d.ini"), LinkSettings{}));
  expectDefaults(loadSerialIni(dir.filePath("d.ini")));
}

TEST(SerialIni, UnusableValuesGiveDefaults) {
  // QByteArray, not const char*: a case may hold a NUL byte.
  struct Case { QByteArray text; };
  // A port of 70000 is above the largest one, 65535, and 99999999999 does not fit in 32 bits. In
  // the last case the section header has no closing bracket, so the usable Baud=19200 under it
  // must not be taken; the length 30 keeps the text after the NUL.
  const Case cases[] = {
      {"[serial]\nBaud=fast\n"},          {"[serial]\nBaud=12345\n"},
      {"[serial]\nBaud=-9600\n"},         {"[serial]\ndatabits=9\n"},
      {"[serial]\ndatabits=4\n"},         {"[serial]\nstopbits=3\n"},
      {"[serial]\nstopbits=x\n"},         {"[serial]\nparity=\n"},
      {"[serial]\nparity=xyz\n"},         {"[serial]\nparity=Чёт\n"},
      {"[serial]\nhardwarefl=maybe\n"},   {"[serial]\nportname=\n"},
      {"[tcpip]\nipport=abc\n"},          {"[tcpip]\nipport=70000\n"},
      {"[tcpip]\nipaddr=\n"},             {"[timer]\ntimepolling=0\n"},
      {"[timer]\ntimepolling=-5\n"},      {"[timer]\ntimepolling=99999999999\n"},
      {QByteArray("\xff\xfe\x00garbage\n[serial\nBaud=19200\n", 30)},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString p = dir.filePath("serial.ini");
    writeFile(p, c.text);
    expectDefaults(loadSerialIni(p));
  }
}

TEST(SerialIni, ParityTakesTheFirstLetter) {
  struct Case { const char* value; char parity; };
  // The value is cut to its first letter and put in upper case: "space" gives 'S' and "n" gives
  // 'N'. makeLineSettings refuses a lower-case letter, so the conversion has to happen on loading.
  const Case cases[] = {{"N", 'N'}, {"n", 'N'}, {"Odd", 'O'}, {"M", 'M'}, {"space", 'S'}, {"E", 'E'}};
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const QString p = dir.filePath("serial.ini");
    writeFile(p, QByteArray("[serial]\nparity=") + c.value + "\n");
    EXPECT_EQ(loadSerialIni(p).Parity, c.parity);
  }
}

}  // namespace
