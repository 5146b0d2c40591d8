#include "app/load_all.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archive_zip.h"

const QString LoadAllController::kFilter =
    QStringLiteral("Файлы zip(*.zip)|*.zip|Файлы xml(*.xml)|*.xml|Файлы bin(*.bin)|*.bin");
const QString LoadAllController::kTitle = QStringLiteral("Загрузка zip файла");

LoadAllController::LoadAllController(TStore& store, Prompt& prompt, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt) {}

void LoadAllController::status(int panel, const QString& text) {
  if (view_) view_->setStatus(panel, text);
}

void LoadAllController::cursor(bool on) {
  if (view_) view_->setWaitCursor(on);
}

bool LoadAllController::aFileLoadAll() {
  // Every exit before the end clears the flag again, so later single loads
  // never take their files from a stale folder.
  struct FlagGuard {
    bool& flag;
    bool keep = false;
    ~FlagGuard() {
      if (!keep) flag = false;
    }
  } guard{store_.FLAG_LOAD_ALL};
  store_.FLAG_LOAD_ALL = true;

  const QString root = steps.filesDir ? steps.filesDir() : QString();
  if (root.isEmpty() || !archive::FORCEDIRS(root)) return false;

  QString dirName, fileName;
  bool fromDialog = false;
  const QString tree = steps.treeArchive ? steps.treeArchive() : QString();
  if (!tree.isNull()) {
    if (tree.isEmpty()) return false;
    fileName = tree;
    dirName = root;
  } else {
    const QString path = prompt_.openFile(kTitle, root, kFilter);
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    fileName = fi.fileName();
    dirName = fi.absolutePath() + QLatin1Char('/');
    fromDialog = true;
  }
  store_.ARCHIVE.SFILENAME = fileName;
  store_.ARCHIVE.SDIRNAME = dirName;
  cursor(true);

  const QString lower = fileName.toLower();
  if (fromDialog && lower.endsWith(QLatin1String(".xml"))) {
    store_.XML_NAME = dirName + fileName.chopped(4);
    cursor(false);
    if (steps.loadXml) steps.loadXml();
    return false;
  }
  if (fromDialog && lower.endsWith(QLatin1String(".bin"))) {
    cursor(false);
    if (steps.loadBin) steps.loadBin(dirName + fileName.chopped(4));
    return false;
  }

  QString error;
  if (!archive::UNPACKFILES(dirName + fileName, dirName, &error)) {
    status(0, QStringLiteral("ошибка распаковки"));
    cursor(false);
    if (!error.isEmpty()) prompt_.errorMessage(error);
    return false;
  }
  status(0, QStringLiteral("распакован ") + fileName);
  QString folder = dirName + fileName.chopped(4);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  store_.ARCHIVE.SDIRNAME = folder;

  if (view_) view_->setProgressLabel(QStringLiteral("0%"));
  if (steps.loadParams) steps.loadParams();
  if (store_.VER_PO >= 70) {
    if (steps.loadJournalsV7) steps.loadJournalsV7(folder);
    if (steps.loadPix) steps.loadPix();
  } else if (!fileName.contains(QLatin1String("Params_"))) {
    if (steps.loadOldJournal) steps.loadOldJournal(folder);
  }

  if (view_) {
    view_->setProgressLabel(QStringLiteral("100%"));
    view_->hideProgress();
  }
  store_.FLAG_LOAD_ALL = false;
  status(1, QStringLiteral("Загружены все файлы"));
  // The parameter load deletes a parameter archive's folder itself: a
  // folder already gone is no failure.
  if (QFileInfo::exists(folder) && !archive::DELETEDIRWITHFILES(folder))
    status(0, QStringLiteral("Ошибка удаления"));
  cursor(false);
  QString shown = dirName;
  while (shown.endsWith(QLatin1Char('/'))) shown.chop(1);
  prompt_.message(QStringLiteral("Окончена загрузка файла\r") + fileName + QStringLiteral("\rиз папки\r") + shown +
                  QStringLiteral("\rв окна ППО."));
  if (!store_.LINKED && steps.fillWindowsList) steps.fillWindowsList();
  if (store_.FLAG_MIN_VIEW && steps.leaveStartView) steps.leaveStartView();
  return true;
}
