#include "archive/unpacked_archive.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "archive/archive_zip.h"

namespace archive {

namespace {

// The records folder below the private folder (see the header).
QString recordsFolder(const QString& root, const QString& zipPath) {
  QString name = QFileInfo(zipPath).fileName();
  if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) name.chop(4);
  if (!name.isEmpty() && QFileInfo(root + QLatin1Char('/') + name).isDir()) return root + QLatin1Char('/') + name + QLatin1Char('/');
  const QFileInfoList top =
      QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (top.size() == 1 && top[0].isDir() && !top[0].isSymLink()) return top[0].filePath() + QLatin1Char('/');
  return root + QLatin1Char('/');
}

// Only the record files (".br") are read from an archive: nothing else is
// unpacked, and together they stay within one entry's limit (a real
// archive holds a few megabytes of them).
bool isRecordFile(const QByteArray& raw) { return raw.toLower().endsWith(".br"); }

// The records folder among the stored names of the record files, as
// recordsFolder() finds it after unpacking them: the folder named after the
// archive, else the only folder at the top, else the top.
QByteArray recordsPrefix(const QList<QByteArray>& files, const QString& zipPath) {
  QString name = QFileInfo(zipPath).fileName();
  if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) name.chop(4);
  QByteArray only;
  bool one = true;
  for (const QByteArray& f : files) {
    const qsizetype slash = f.indexOf('/');
    const QByteArray top = slash > 0 ? f.left(slash) : QByteArray();
    if (!name.isEmpty() && !top.isEmpty() && storedNameText(top) == name) return top + '/';
    if (top.isEmpty() || (!only.isEmpty() && top != only)) one = false;
    only = top;
  }
  return one && !only.isEmpty() ? only + '/' : QByteArray();
}

}  // namespace

ArchiveRecords::ArchiveRecords(const QString& zipPath) : zip_(zipPath, isRecordFile, kMaxEntrySize, kMaxEntrySize) {
  if (zip_.ok()) prefix_ = recordsPrefix(zip_.files(), zipPath);
}

bool ArchiveRecords::read(const QString& fileName, QByteArray* data, QString* why) {
  return zip_.read(prefix_ + fileName.toUtf8(), data, why);
}

UnpackedArchive::UnpackedArchive(const QString& zipPath) : archive_(zipPath) {
  if (!QFileInfo(zipPath).isFile()) {
    reason_ = QFileInfo::exists(zipPath) ? QStringLiteral("это не файл") : QStringLiteral("файл не найден");
    return;
  }
  // QTemporaryDir makes the folder with mode 0700 under a fresh random name.
  dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zarniklinux-load-XXXXXX"));
  if (!dir_->isValid()) {
    reason_ = QStringLiteral("не удалось создать временную папку в %1: %2").arg(QDir::tempPath(), dir_->errorString());
    dir_.reset();
    return;
  }
  // Removed by remove(), which works on the bytes of the names (an unpacked
  // foreign archive may leave names that are not UTF-8).
  dir_->setAutoRemove(false);
  private_ = dir_->path();
  const UnpackResult r = unpackArchive(zipPath, private_, kMaxEntrySize, isRecordFile, kMaxEntrySize);
  skipped_ = r.skipped;
  if (!r.ok) {
    reason_ = r.missing ? QStringLiteral("файл не найден") : r.error;
    remove();
    return;
  }
  folder_ = recordsFolder(private_, zipPath);
  ok_ = true;
}

UnpackedArchive::~UnpackedArchive() { remove(); }

bool UnpackedArchive::remove() {
  if (private_.isEmpty() || !QFileInfo::exists(private_)) return true;
  if (!DELETEDIRWITHFILES(private_)) return false;
  return true;
}

QString UnpackedArchive::failureText() const {
  return QStringLiteral("Ошибка распаковки файла в окна ППО.\rАрхив ") + archive_ + QStringLiteral(" не распакован: ") +
         reason_;
}

QString UnpackedArchive::skippedText() const {
  if (skipped_.isEmpty()) return QString();
  return QStringLiteral("В архиве ") + archive_ +
         QStringLiteral(" пропущены записи, которые легли бы вне папки распаковки "
                        "(абсолютный путь, «..» или символьная ссылка):\r") +
         skipped_.join(QStringLiteral("\r"));
}

QString shownFolder(const QString& zipPath) {
  QString f = zipPath;
  if (f.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) f.chop(4);
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f;
}

}  // namespace archive
