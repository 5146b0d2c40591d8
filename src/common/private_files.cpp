#include "common/private_files.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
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

namespace {
int removeOne(const char* path, const struct stat*, int flag, struct FTW*) {
  return flag == FTW_DP ? ::rmdir(path) : ::unlink(path);
}
}  // namespace

int removeStaleRunFolders(const QString& tmpDir, qint64 maxAgeSecs) {
  const QStringList patterns{QStringLiteral("zarniklinux-load-*"), QStringLiteral("zarnik-cli-*")};
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  int removed = 0;
  for (const QFileInfo& fi : QDir(tmpDir).entryInfoList(patterns, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QByteArray path = QFile::encodeName(fi.filePath());
    struct stat st;
    // Only a real folder of this user: never one reached through a link.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (now - qint64(st.st_mtime) <= maxAgeSecs) continue;
    // On the bytes of the names, links removed and never followed.
    if (::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0) ++removed;
  }
  return removed;
}

OwnerOnlyUmask::OwnerOnlyUmask() : saved_(::umask(S_IRWXG | S_IRWXO)) {}

OwnerOnlyUmask::~OwnerOnlyUmask() { ::umask(mode_t(saved_)); }

}  // namespace privatefiles
