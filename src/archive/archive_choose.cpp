#include "archive/archive_choose.h"

#include <QFileInfo>

#include "archive/archive_zip.h"

namespace archive {

QString chooseArchive(Prompt& prompt, const QString& filesDir, const QString& treeNodeText) {
  QString root = filesDir;
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  if (!treeNodeText.isNull()) {
    // Only a name inside the archive root is taken from the tree.
    if (treeNodeText.isEmpty() || treeNodeText.contains(QLatin1Char('/')) || treeNodeText == QLatin1String("..") ||
        treeNodeText == QLatin1String("."))
      return QString();
    return root + treeNodeText;
  }
  return prompt.openFile(QStringLiteral("Загрузка zip файла"), root, QStringLiteral("Файлы zip(*.zip)"));
}

UnpackedFolder unpackBeside(const QString& zipPath) {
  UnpackedFolder r;
  const QFileInfo fi(zipPath);
  const QString dir = fi.absolutePath() + QLatin1Char('/');
  const UnpackResult u = unpackArchive(zipPath, dir);
  if (!u.ok) {
    r.error = u.missing ? QStringLiteral("нет файла ") + zipPath : u.error;
    return r;
  }
  QString name = fi.fileName();
  name.chop(4);  // ".zip"
  r.folder = dir + name;
  if (!r.folder.endsWith(QLatin1Char('/'))) r.folder += QLatin1Char('/');
  return r;
}

QString GET_UNPACK_ZIP_FOLDER(Prompt& prompt, const QString& filesDir, const QString& treeNodeText, QString* error) {
  const QString zip = chooseArchive(prompt, filesDir, treeNodeText);
  if (zip.isEmpty()) return QString();
  const UnpackedFolder u = unpackBeside(zip);
  if (error) *error = u.error;
  return u.folder;
}

}  // namespace archive
