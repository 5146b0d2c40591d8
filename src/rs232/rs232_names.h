#pragma once
// Serial port names and discovery: short names (ttyUSB0) and device paths
// (/dev/ttyUSB0), the test whether a usable serial device is behind a name,
// the scan of the kernel's tty list and of /dev, and the natural order in
// which port lists are shown (ttyS2 before ttyS10).
#include <QString>
#include <QStringList>

// The real roots; the scans take them as arguments so that a test can point
// them at a prepared tree.
inline const QString RS232SYSTTYROOT = QStringLiteral("/sys/class/tty/");
inline const QString RS232DEVROOT = QStringLiteral("/dev/");

// "/dev/" + name, unless the name already begins with "/dev/".
QString RS232LONGNAME(const QString& PORTNAME);
// The name without a leading "/dev/".
QString RS232SHORTNAME(const QString& PORTNAME);

// Whether a usable serial device is behind the name (short name or path):
// it opens and is a terminal, or it is held by someone else (EBUSY).
bool RS232PORTEXISTS(const QString& PORTNAME);
// The same test for a full path as given (no "/dev/" prefixing).
bool rs232DeviceExists(const QString& path);

// Natural order of two names: the prefix (up to and including the last
// non-digit) is compared byte by byte, then the trailing number numerically.
// A name without trailing digits counts as number -1, so "ttyX" sorts before
// "ttyX0"; a name made only of digits is its own prefix with number 0.
// Returns a negative number, 0 or a positive number.
int compareAlphabetAndNumber(const QString& a, const QString& b);
// The same for two entries of a list.
int COMPAREALPHABETANDNUMBER(const QStringList& LIST, int INDEX1, int INDEX2);
// Sorts a list in natural order (stable).
void rs232SortNames(QStringList& names);

// Short names of the serial devices known to the kernel (entries of sysRoot
// that have "device/driver/"), with CHECKEXIST only those that pass the port
// test on devRoot + name, in natural order. This is the content of the main
// window's port list:
//   const QStringList ports = RS232PORTLIST(true);
//   cbPort->clear(); cbPort->addItems(ports);  // count = ports.size()
QStringList RS232PORTLIST(bool CHECKEXIST, const QString& sysRoot = RS232SYSTTYROOT,
                          const QString& devRoot = RS232DEVROOT);
// RS232PORTLIST as comma-separated text.
QString RS232NAMESLISTSYSTEM(bool CHECKEXIST, const QString& sysRoot = RS232SYSTTYROOT,
                             const QString& devRoot = RS232DEVROOT);
// Short names of devRoot's ttyS*, ttyUSB*, ttyACM* files that pass the port
// test, in natural order, as comma-separated text.
QString RS232NAMESLISTFORCE(const QString& devRoot = RS232DEVROOT);
// The same as a list.
QStringList rs232ForcedList(const QString& devRoot = RS232DEVROOT);
