#include "archive/archive_choose.h"

namespace archive {

const QString kZipFilter = QStringLiteral("Файлы zip (*.zip)");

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
  return prompt.openFile(QStringLiteral("Загрузка zip файла"), root, kZipFilter);
}

}  // namespace archive
