// Port names, natural order and discovery over prepared sysfs and /dev trees.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pty_pair.h"
#include "rs232/rs232_names.h"
#include "rs232/rs232_port.h"

namespace {

TEST(Rs232Names, LongAndShortNames) {
  struct Case {
    const char* in;
    const char* longName;
    const char* shortName;
  } cases[] = {
      {"ttyUSB0", "/dev/ttyUSB0", "ttyUSB0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "ttyUSB0"},
      {"/dev/pts/3", "/dev/pts/3", "pts/3"},
      {"pts/3", "/dev/pts/3", "pts/3"},
      {"", "/dev/", ""},
      {"/devttyS0", "/dev//devttyS0", "/devttyS0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RS232LONGNAME(c.in), c.longName) << c.in;
    EXPECT_EQ(RS232SHORTNAME(c.in), c.shortName) << c.in;
  }
}

int sgn(int v) { return (v > 0) - (v < 0); }

TEST(Rs232Names, NaturalOrderPairs) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"ttyS9", "ttyS10", -1},
      {"ttyS2", "ttyS10", -1},
      {"ttyS31", "ttyUSB0", -1},
      {"ttyACM0", "ttyS0", -1},
      {"ttyUSB1", "ttyUSB0", 1},
      {"ttyS1", "ttyS1", 0},
      {"ttyS01", "ttyS1", 0},          // numbers compare by value
      {"ttyS", "ttyS0", -1},           // no trailing digits: before every number
      {"ttyS", "ttyS", 0},
      {"ttyS", "ttyR5", 1},            // prefixes decide first
      {"ttyS99999999999999999999", "ttyS100", 1},  // no overflow on long digit runs
      {"123", "45", -1},               // only digits: the digits are the prefix
      {"7", "7", 0},
      {"a1b2", "a1b10", -1},           // only the trailing run counts as the number
      {"a2b1", "a10b1", 1},            // ... earlier digits compare as bytes
      {"", "ttyS0", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgn(compareAlphabetAndNumber(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sgn(compareAlphabetAndNumber(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
  const QStringList list = {"ttyS10", "ttyS9"};
  EXPECT_GT(COMPAREALPHABETANDNUMBER(list, 0, 1), 0);
  EXPECT_LT(COMPAREALPHABETANDNUMBER(list, 1, 0), 0);
  EXPECT_EQ(COMPAREALPHABETANDNUMBER(list, 1, 1), 0);
}

TEST(Rs232Names, SortsNaturally) {
  QStringList names = {"ttyUSB1", "ttyS10", "ttyS2", "ttyUSB0", "ttyS", "ttyS31",
                       "ttyS0",   "ttyACM0", "ttyS1", "ttyS9"};
  rs232SortNames(names);
  EXPECT_EQ(names.join(','), "ttyACM0,ttyS,ttyS0,ttyS1,ttyS2,ttyS9,ttyS10,ttyS31,ttyUSB0,ttyUSB1");
}

// A prepared /sys/class/tty and /dev: real directories and symbolic links,
// device files standing in as links to pseudo-terminal slaves.
class Rs232Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(pty1.ok() && pty2.ok() && pty3.ok());
    root = tmp.path();
    sys = root + "/sys/class/tty/";
    dev = root + "/dev/";
    QDir().mkpath(sys);
    QDir().mkpath(dev);
  }
  void mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(root + "/" + rel)) << rel.toStdString(); }
  void link(const QString& target, const QString& rel) {
    ASSERT_TRUE(QFile::link(target, root + "/" + rel)) << rel.toStdString();
  }
  void file(const QString& rel) {
    QFile f(root + "/" + rel);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }

  QTemporaryDir tmp;
  PtyPair pty1, pty2, pty3;
  QString root, sys, dev;
};

TEST_F(Rs232Discovery, SystemScanKeepsDriverBackedTtys) {
  // Real directories with device/driver.
  mkdir("sys/class/tty/ttyS0/device/driver");
  mkdir("sys/class/tty/ttyS2/device/driver");
  // sysfs style: the class entry, the device and the driver are links.
  mkdir("sys/devices/platform/serial8250/tty/ttyS10");
  mkdir("sys/bus/platform/drivers/serial8250");
  link(root + "/sys/devices/platform/serial8250", "sys/devices/platform/serial8250/tty/ttyS10/device");
  link(root + "/sys/bus/platform/drivers/serial8250", "sys/devices/platform/serial8250/driver");
  link(root + "/sys/devices/platform/serial8250/tty/ttyS10", "sys/class/tty/ttyS10");
  mkdir("sys/devices/usb/ttyUSB0/device/driver");
  link(root + "/sys/devices/usb/ttyUSB0", "sys/class/tty/ttyUSB0");
  // Left out: no device, device without driver, a driver that is not a
  // directory, a plain file, a dangling link.
  mkdir("sys/class/tty/tty1");
  mkdir("sys/class/tty/ptmx/device");
  mkdir("sys/class/tty/ttyS5/device");
  file("sys/class/tty/ttyS5/device/driver");
  file("sys/class/tty/ttyS7");
  link(root + "/nowhere", "sys/class/tty/ttyS8");

  EXPECT_EQ(RS232NAMESLISTSYSTEM(false, sys, dev), "ttyS0,ttyS2,ttyS10,ttyUSB0");
  EXPECT_EQ(RS232PORTLIST(false, sys, dev),
            QStringList({"ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));

  // With the port test: ttyS0 is a terminal, ttyS2 a terminal held by an open
  // port (busy still counts), ttyS10 a regular file, ttyUSB0 has no device file.
  link(pty1.name(), "dev/ttyS0");
  link(pty2.name(), "dev/ttyS2");
  file("dev/ttyS10");
  TRS232Port holder;
  holder.SETTINGS.Device = pty2.name();
  ASSERT_NO_THROW(holder.OPEN());
  EXPECT_EQ(RS232NAMESLISTSYSTEM(true, sys, dev), "ttyS0,ttyS2");
  EXPECT_EQ(RS232PORTLIST(true, sys, dev).size(), 2);
  holder.CLOSE();
}

TEST_F(Rs232Discovery, EmptyOrMissingTreesGiveEmptyLists) {
  EXPECT_EQ(RS232NAMESLISTSYSTEM(true, sys, dev), "");
  EXPECT_TRUE(RS232PORTLIST(false, root + "/absent/", dev).isEmpty());
  EXPECT_EQ(RS232NAMESLISTFORCE(root + "/absent/"), "");
}

TEST_F(Rs232Discovery, ForcedScanTestsMaskedDeviceFiles) {
  link(pty1.name(), "dev/ttyS1");
  link(pty2.name(), "dev/ttyUSB3");
  link(pty3.name(), "dev/ttyACM0");
  link(pty3.name(), "dev/ttyXYZ0");  // outside the mask
  file("dev/ttyS0");                 // not a terminal
  mkdir("dev/ttyUSB9");              // a directory
  EXPECT_EQ(RS232NAMESLISTFORCE(dev), "ttyACM0,ttyS1,ttyUSB3");
  EXPECT_EQ(RS232NAMESLISTFORCE(dev.chopped(1)), "ttyACM0,ttyS1,ttyUSB3");  // without the slash
}

TEST_F(Rs232Discovery, PortTest) {
  file("dev/plain");
  mkdir("dev/dir");
  EXPECT_TRUE(RS232PORTEXISTS(pty1.name()));
  EXPECT_TRUE(RS232PORTEXISTS(RS232SHORTNAME(pty1.name())));
  EXPECT_FALSE(RS232PORTEXISTS("ttyDoesNotExist77"));
  EXPECT_TRUE(rs232DeviceExists(pty1.name()));
  EXPECT_FALSE(rs232DeviceExists(dev + "plain"));
  EXPECT_FALSE(rs232DeviceExists(dev + "dir"));
  EXPECT_FALSE(rs232DeviceExists(dev + "missing"));
}

TEST(Rs232NamesSystem, RealScanRunsAndIsSorted) {
  // Whatever this machine has: the result is a sorted list of names.
  QStringList names = RS232PORTLIST(false);
  QStringList sorted = names;
  rs232SortNames(sorted);
  EXPECT_EQ(names, sorted);
  EXPECT_EQ(RS232NAMESLISTSYSTEM(false), names.join(','));
}

}  // namespace
