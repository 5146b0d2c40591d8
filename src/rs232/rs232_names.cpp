#include "rs232/rs232_names.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace {

const QString kDevPrefix = QStringLiteral("/dev/");

QString withSlash(const QString& dir) {
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// A name split for the natural order. hasNumber false stands for the number -1;
// digits holds the trailing number without leading zeros ("" is zero).
struct SplitName {
  std::string prefix;
  bool hasNumber = false;
  std::string digits;
};

SplitName splitName(const QString& name) {
  const std::string s = name.toStdString();
  size_t end = s.size();
  while (end > 0 && s[end - 1] >= '0' && s[end - 1] <= '9') --end;
  SplitName r;
  if (end == s.size()) {  // no trailing digits
    r.prefix = s;
  } else if (end == 0) {  // only digits: the digit string is the prefix, the number 0
    r.prefix = s;
    r.hasNumber = true;
  } else {
    r.prefix = s.substr(0, end);
    r.hasNumber = true;
    size_t first = end;
    while (first < s.size() && s[first] == '0') ++first;
    r.digits = s.substr(first);
  }
  return r;
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

QString RS232LONGNAME(const QString& PORTNAME) {
  return PORTNAME.startsWith(kDevPrefix) ? PORTNAME : kDevPrefix + PORTNAME;
}

QString RS232SHORTNAME(const QString& PORTNAME) {
  return PORTNAME.startsWith(kDevPrefix) ? PORTNAME.mid(kDevPrefix.size()) : PORTNAME;
}

bool rs232DeviceExists(const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  const int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == EBUSY;  // held exclusively by someone else
  const bool tty = ::isatty(fd) == 1;
  ::close(fd);
  return tty;
}

bool RS232PORTEXISTS(const QString& PORTNAME) { return rs232DeviceExists(RS232LONGNAME(PORTNAME)); }

int compareAlphabetAndNumber(const QString& a, const QString& b) {
  const SplitName x = splitName(a);
  const SplitName y = splitName(b);
  // std::string compares its chars as unsigned bytes.
  if (const int c = x.prefix.compare(y.prefix); c != 0) return sign(c);
  if (x.hasNumber != y.hasNumber) return x.hasNumber ? 1 : -1;
  if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size() ? -1 : 1;
  return sign(x.digits.compare(y.digits));
}

int COMPAREALPHABETANDNUMBER(const QStringList& LIST, int INDEX1, int INDEX2) {
  return compareAlphabetAndNumber(LIST.at(INDEX1), LIST.at(INDEX2));
}

void rs232SortNames(QStringList& names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return compareAlphabetAndNumber(a, b) < 0;
  });
}

QStringList RS232PORTLIST(bool CHECKEXIST, const QString& sysRoot, const QString& devRoot) {
  const QString root = withSlash(sysRoot);
  const QString dev = withSlash(devRoot);
  // Entries of /sys/class/tty are symbolic links to directories; only ttys
  // backed by a real driver count (no virtual consoles, no pseudo-terminals).
  // Read with readdir and stat: the folder holds dozens of consoles, and the
  // list is made while the window opens.
  QStringList names;
  const QByteArray rootPath = QFile::encodeName(root);
  if (DIR* d = ::opendir(rootPath.constData())) {
    while (const dirent* e = ::readdir(d)) {
      const QByteArray name(e->d_name);
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::stat((rootPath + name + "/device/driver").constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const QString port = QFile::decodeName(name);
      if (CHECKEXIST && !rs232DeviceExists(dev + port)) continue;
      names.append(port);
    }
    ::closedir(d);
  }
  rs232SortNames(names);
  return names;
}

QString RS232NAMESLISTSYSTEM(bool CHECKEXIST, const QString& sysRoot, const QString& devRoot) {
  return RS232PORTLIST(CHECKEXIST, sysRoot, devRoot).join(QLatin1Char(','));
}

QStringList rs232ForcedList(const QString& devRoot) {
  const QString dev = withSlash(devRoot);
  const QStringList entries =
      QDir(dev).entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                          QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  QStringList names;
  for (const QString& e : entries)
    if (rs232DeviceExists(dev + e)) names.append(e);
  rs232SortNames(names);
  return names;
}

QString RS232NAMESLISTFORCE(const QString& devRoot) {
  return rs232ForcedList(devRoot).join(QLatin1Char(','));
}
