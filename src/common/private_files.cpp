#include "common/private_files.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace privatefiles {

bool makeDirs(const QString& dir) {
  const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  // The levels that are missing, outermost first.
  QStringList missing;
  for (QString p = clean; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
    missing.prepend(p);
    if (p == QFileInfo(p).path()) break;
  }
  for (const QString& p : missing) {
    const QByteArray enc = QFile::encodeName(p);
    // Made 0700 from the start: there is no moment in which it is open to others.
    if (::mkdir(enc.constData(), 0700) != 0 && !QFileInfo(p).isDir()) return false;
  }
  return QFileInfo(clean).isDir();
}

bool restrictNewFile(const QString& path, bool existedBefore) {
  if (existedBefore) return true;
  return ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

}  // namespace privatefiles
