#include "app/load_all.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archive_zip.h"
#include "archive/unpacked_archive.h"

const QString LoadAllController::kFilter =
    QStringLiteral("Файлы zip (*.zip);;Файлы xml (*.xml);;Файлы bin (*.bin)");
const QString LoadAllController::kTitle = QStringLiteral("Загрузка zip файла");

LoadAllController::LoadAllController(TStore& store, Prompt& prompt, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt) {}

void LoadAllController::status(int panel, const QString& text) {
  if (view_) view_->setStatus(panel, text);
}

void LoadAllController::cursor(bool on) {
  if (view_) view_->setWaitCursor(on);
}

bool LoadAllController::aFileLoadAll() { return load(QString()); }

bool LoadAllController::loadFile(const QString& path) {
  const QFileInfo fi(path);
  const QString suffix = fi.suffix().toLower();
  if (!fi.isFile()) {
    prompt_.errorMessage(QStringLiteral("Файл ") + path + QStringLiteral(" не загружен: ") +
                         (fi.exists() ? QStringLiteral("это не файл") : QStringLiteral("файл не найден")));
    return false;
  }
  if (suffix != QLatin1String("zip") && suffix != QLatin1String("xml") && suffix != QLatin1String("bin")) {
    prompt_.errorMessage(QStringLiteral("Файл ") + path +
                         QStringLiteral(" не загружен: программа загружает только файлы .zip, .xml и .bin"));
    return false;
  }
  return load(fi.absoluteFilePath());
}

bool LoadAllController::load(const QString& chosen) {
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
  store_.ARCHIVE.refused.clear();
  store_.ARCHIVE.absent.clear();

  const QString root = steps.filesDir ? steps.filesDir() : QString();
  if (root.isEmpty() || !archive::FORCEDIRS(root)) return false;

  QString dirName, fileName;
  bool fromDialog = false;
  const QString tree = chosen.isNull() && steps.treeArchive ? steps.treeArchive() : QString();
  if (!tree.isNull()) {
    if (tree.isEmpty()) return false;
    fileName = tree;
    dirName = root;
  } else {
    const QString path = chosen.isNull() ? prompt_.openFile(kTitle, root, kFilter) : chosen;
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

  // Unpacked into a private folder: nothing beside the archive is written,
  // and only that folder is deleted again. A refused archive loads nothing,
  // so nothing already shown changes.
  const QString zipPath = dirName + fileName;
  archive::UnpackedArchive unpacked(zipPath);
  if (!unpacked.ok()) {
    status(0, QStringLiteral("ошибка распаковки"));
    cursor(false);
    prompt_.errorMessage(unpacked.failureText() +
                         QStringLiteral("\rНичего не загружено. Проверьте файл архива или выберите другой."));
    return false;
  }
  status(0, QStringLiteral("распакован ") + fileName);
  const QString folder = unpacked.folder();
  store_.ARCHIVE.SDIRNAME = folder;
  store_.ARCHIVE.loadArchive = zipPath;

  if (view_) view_->setProgressLabel(QStringLiteral("0%"));
  if (steps.loadParams) steps.loadParams();
  // The version comes from the stored context: a 7.x archive loads its
  // version-7 journals and measurements whatever the link's mode.
  if (store_.VER_PO >= 70) {
    if (steps.loadJournalsV7) steps.loadJournalsV7(folder);
    if (steps.loadPix) steps.loadPix();
  } else if (!fileName.contains(QLatin1String("Params_"))) {
    if (steps.loadOldJournal) steps.loadOldJournal(folder);
  }

  // The windows offer the journals of the archive's firmware from now on.
  store_.ARCHIVE.loadedJournals = store_.VER_PO >= 70 ? TLoadedJournals::V7 : TLoadedJournals::Old;

  if (view_) {
    view_->setProgressLabel(QStringLiteral("100%"));
    view_->hideProgress();
  }
  store_.FLAG_LOAD_ALL = false;
  // A load that left files out does not end as one that took them all.
  const int refusedCount = int(store_.ARCHIVE.refused.size());
  status(1, refusedCount == 0 ? QStringLiteral("Загружены все файлы")
                              : QStringLiteral("Загружены не все файлы: не загружено %1").arg(refusedCount));
  if (!unpacked.remove()) status(0, QStringLiteral("Ошибка удаления"));
  cursor(false);
  QString shown = dirName;
  while (shown.endsWith(QLatin1Char('/'))) shown.chop(1);
  // What was sound is loaded; what was refused is named with its reason.
  QString refused;
  if (!store_.ARCHIVE.refused.isEmpty())
    refused = QStringLiteral("\rНе загружены файлы:\r") + store_.ARCHIVE.refusedLines().join(QStringLiteral("\r"));
  if (!store_.ARCHIVE.absent.isEmpty())
    refused += QStringLiteral("\rВ архиве нет файлов:\r") + store_.ARCHIVE.absent.join(QStringLiteral("\r"));
  const QString box = QStringLiteral("Окончена загрузка файла\r") + fileName + QStringLiteral("\rиз папки\r") + shown +
                      QStringLiteral("\rв окна ППО.") + refused;
  if (store_.ARCHIVE.refused.isEmpty()) prompt_.message(box);
  else prompt_.errorMessage(box);
  if (!unpacked.skipped().isEmpty()) prompt_.message(unpacked.skippedText());
  if (!store_.LINKED && steps.fillWindowsList) steps.fillWindowsList();
  if (store_.FLAG_MIN_VIEW) {
    if (steps.leaveStartView) steps.leaveStartView();
  } else if (steps.refreshVis) {
    steps.refreshVis();
  }
  return true;
}
