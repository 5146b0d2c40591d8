#include "params/param_file_actions.h"

#include <QFileInfo>

#include "archive/archive_choose.h"
#include "archive/archive_names.h"
#include "archive/archive_zip.h"
#include "archive/unpacked_archive.h"
#include "core/passport.h"

ParamFileController::ParamFileController(TStore& store, Prompt& prompt, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt) {}

ParamRecordSet ParamFileController::recordSet(bool editCopies) { return storeRecordSet(store_, editCopies); }

void ParamFileController::mainStatus(int panel, const QString& text) {
  if (hooks.mainStatus) hooks.mainStatus(panel, text);
}
void ParamFileController::paramStatus(int panel, const QString& text) {
  if (hooks.paramStatus) hooks.paramStatus(panel, text);
}
void ParamFileController::busy(bool on) {
  if (hooks.busyCursor) hooks.busyCursor(on);
}
QString ParamFileController::filesDir() const {
  QString d = hooks.filesDir ? hooks.filesDir() : QString();
  if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
  return d;
}
QDateTime ParamFileController::now() const { return hooks.now ? hooks.now() : QDateTime::currentDateTime(); }

namespace {

archive::NameFacts factsOf(const TStore& s) {
  archive::NameFacts f;
  // A read-all names its folder for its unit even when a context poll on a
  // bad line has just gone unanswered.
  f.linked = s.LINKED || s.FLAG_SAVE_ALL;
  f.BTX = s.BTX;
  f.BRX = s.BRX;
  f.VER_PO = s.VER_PO;
  f.S_NUM = s.PASSPORT.nameSerial(f.linked);
  f.DEVNUM = passport::fieldText(s.PASSPORT.INFO, IF_DEVNUM);
  return f;
}

// The folder path without its trailing "/" plus ".zip".
QString zipOf(const QString& folder) {
  QString z = folder;
  while (z.endsWith(QLatin1Char('/'))) z.chop(1);
  return z + QStringLiteral(".zip");
}

}  // namespace

bool ParamFileController::aFileSaveParam() {
  const bool saveAll = store_.FLAG_SAVE_ALL;
  leftOut_.clear();
  const QString folder = filesDir() + archive::GET_FOLDER_NAME(factsOf(store_), !saveAll,
                                                               store_.ARCHIVE.FOLDERDATETIME, now());
  store_.ARCHIVE.SDIRNAME = folder;
  QString names;
  QStringList bases;
  QString why;
  if (!archive::FORCEDIRS(folder, &why)) {
    // Nothing could be written: say so rather than stay silent.
    mainStatus(0, QStringLiteral("Ошибка сохранения файла : ") + names + QStringLiteral(" (") + why + QLatin1Char(')'));
    busy(false);
    return false;
  }

  const bool ethernet = hooks.ethernetChecked ? hooks.ethernetChecked() : store_.VER_PO >= 70;
  const bool fromEditor = !store_.LINKED && hooks.takeEditor;
  const ParamRecordSet records = recordSet(fromEditor);
  if (fromEditor) {
    if (store_.BTX) hooks.takeEditor(paramfiles::Kind::Tx);
    else if (store_.BRX) hooks.takeEditor(paramfiles::Kind::Rx);
    hooks.takeEditor(paramfiles::Kind::Ln);
    if (ethernet) hooks.takeEditor(paramfiles::Kind::Tcp);
  }

  for (const char* n : STR_FILENAME) {
    const QString base = QString::fromLatin1(n);
    if (!paramfiles::selected(base, store_.BTX, store_.BRX, store_.VER_PO)) continue;
    // From a unit only what it answered is written: over a serial line the
    // Ethernet board is not asked, and its zeroed record is no file of it.
    if (paramfiles::kindOf(base) == paramfiles::Kind::Tcp && !fromEditor && (store_.LINKED || saveAll) &&
        !store_.params.boardRecordRead) {
      leftOut_ << QStringLiteral("Плата ПКД не прочитана (по последовательной линии она не отвечает): "
                                 "файл Param_tcp.br не записан");
      continue;
    }
    names += paramfiles::listPiece(base);
    bases << base;
    if (!SAVEPARAM(folder, base, store_.VER_PO, records, &why)) {
      store_.ARCHIVE.SFILENAME = names;
      mainStatus(0, QStringLiteral("Ошибка сохранения файла : ") + names + QStringLiteral(" (") + why + QLatin1Char(')'));
      busy(false);
      return false;
    }
  }
  store_.ARCHIVE.SFILENAME = names;
  mainStatus(0, archive::GET_SHORT_DIRNAME(folder));
  // What the unit gave (or the editor held), as a sentence.
  const QString said =
      paramfiles::listSentence(store_.LINKED ? QStringLiteral("Прочитаны") : QStringLiteral("Сохранены"), bases);
  mainStatus(1, said);
  paramStatus(1, said);
  if (saveAll) return true;

  const QString zip = zipOf(folder);
  const archive::PackResult p = archive::packFolder(zip, folder);
  if (!p.ok) {
    mainStatus(1, QStringLiteral("Ошибка ZIP файла"));
    mainStatus(0, p.error);
    busy(false);
    return false;
  }
  if (p.entries > 0) mainStatus(1, QStringLiteral("создан ZIP файл"));
  if (!archive::DELETEDIRWITHFILES(folder)) mainStatus(0, QStringLiteral("Ошибка удаления"));
  busy(false);
  if (p.entries == 0) return false;
  const QFileInfo zi(zip);
  prompt_.message(QStringLiteral("Окончена запись файла\r") + zi.fileName() + QStringLiteral("\rв папку\r") +
                  zi.absolutePath() + QStringLiteral("\rиз аппарата посредством ППО."));
  if (hooks.fillWindowsList) hooks.fillWindowsList();
  return true;
}

int ParamFileController::readAllStage() const {
  if (store_.BTX) return 1;
  if (store_.BRX) return 2;
  return 0;
}

void ParamFileController::aReadParamAll() {
  const bool wasMinimal = hooks.leaveMinimalView && store_.FLAG_MIN_VIEW ? hooks.leaveMinimalView() : false;
  // EMPTY_INFO: mandatory passport fields missing are said and the passport window opens to fill them.
  if (!wasMinimal && passport::missingMandatory(store_.PASSPORT.INFO, store_.LINKED)) {
    prompt_.message(QString::fromUtf8(passport::EMPTY_INFO_TEXT));
    if (hooks.viewPassport) hooks.viewPassport();
  }
  if (!store_.FLAG_SAVE_ALL) store_.FLAG_SAVE_PARAM = true;
  busy(true);
  if (store_.LINKED && hooks.readAllFromStage) {
    hooks.readAllFromStage(readAllStage());
    return;
  }
  aFileSaveParam();
  store_.FLAG_SAVE_PARAM = false;
}

bool ParamFileController::aFileLoadParam() {
  if (store_.FLAG_LOAD_ALL) {
    // The load-all unpacked the archive and deletes its folder itself.
    return loadFrom(store_.ARCHIVE.SDIRNAME, store_.ARCHIVE.loadArchive, nullptr);
  }
  const QString tree = hooks.treeArchive ? hooks.treeArchive() : QString();
  const QString zip = archive::chooseArchive(prompt_, filesDir(), tree);
  if (zip.isEmpty()) return false;  // cancelled
  if (QFileInfo(zip).fileName().contains(QLatin1String("Event_v2_"))) {
    prompt_.errorMessage(QStringLiteral("Файл не содержит параметров"));
    return false;
  }
  // Into a private folder of its own, never beside the archive.
  archive::UnpackedArchive unpacked(zip);
  if (!unpacked.ok()) {
    mainStatus(0, QStringLiteral("ошибка распаковки"));
    prompt_.errorMessage(unpacked.failureText());
    return false;
  }
  store_.ARCHIVE.SDIRNAME = unpacked.folder();
  const bool ok = loadFrom(unpacked.folder(), zip, &unpacked);
  if (ok && !unpacked.skipped().isEmpty()) prompt_.message(unpacked.skippedText());
  return ok;
}

bool ParamFileController::loadFrom(const QString& folder, const QString& archivePath,
                                   archive::UnpackedArchive* unpacked) {
  // Without a named archive the folder stands for it, as a saved folder does.
  const QString zip = archivePath.isEmpty() ? zipOf(folder) : archivePath;
  const QFileInfo zi(zip);
  QString names;
  QStringList bases;
  QStringList absent;
  if (!store_.FLAG_LOAD_ALL) store_.ARCHIVE.absent.clear();
  // What an archive holds is a unit's own, never a template's.
  store_.params.boardFromTemplate = false;
  int counter = 0;
  bool failed = false;
  for (const char* n : STR_FILENAME) {
    const QString base = QString::fromLatin1(n);
    ++counter;
    if (hooks.progressLabel) hooks.progressLabel(store_.FLAG_LOAD_ALL ? QString::number(counter) + u'%' : QString());
    if (!paramfiles::selected(base, store_.BTX, store_.BRX, store_.VER_PO)) continue;
    names += paramfiles::listPiece(base);
    bases << base;
    // The records are read with the version in force, which the context file sets first.
    QString why;
    // The Ethernet board's file is missing from an archive of a unit read
    // over a serial line: the rest loads, the board's page is left empty.
    if (paramfiles::kindOf(base) == paramfiles::Kind::Tcp &&
        !QFileInfo::exists(folder + base + QStringLiteral(".br"))) {
      store_.params.PARAMTCP = TPARAMTCP{};
      absent << base + QStringLiteral(".br: параметры ПКД не прочитаны из аппарата");
      store_.ARCHIVE.absent << absent.last();
      continue;
    }
    if (!LOADPARAM(folder, base, store_.VER_PO, recordSet(), &why)) {
      store_.ARCHIVE.refuse(base + QStringLiteral(".br"), why);
      mainStatus(0, QStringLiteral("Ошибка загрузки файла : ") + base);
      // A load-all goes on with the files that are sound and names the
      // refused ones at its end.
      failed = true;
      if (store_.FLAG_LOAD_ALL) continue;
      store_.ARCHIVE.SFILENAME = names;
      return false;
    }
    if (hooks.showLoaded) hooks.showLoaded(paramfiles::kindOf(base));
  }
  if (failed) {
    store_.ARCHIVE.SFILENAME = names;
    return false;
  }
  store_.ARCHIVE.SFILENAME = names;
  store_.FLAG_LOAD_PARAM = true;
  store_.params.SOURCE = TParamSource::File;
  store_.UNIT_DATA = true;  // what a later connection clears
  // The folder is named as the archive's, not as its private copy.
  const QString shortName = archive::GET_SHORT_DIRNAME(archive::shownFolder(zip));
  mainStatus(0, shortName);
  paramStatus(0, shortName);
  const QString said = paramfiles::listSentence(QStringLiteral("Загружены"), bases);
  mainStatus(1, said);
  paramStatus(1, said);
  if (!store_.FLAG_LOAD_ALL || zi.fileName().contains(QLatin1String("Params_"))) {
    if (unpacked && !unpacked->remove()) mainStatus(0, QStringLiteral("Ошибка удаления"));
    QString box = QStringLiteral("Окончена загрузка файла\r") + zi.fileName() + QStringLiteral("\rиз папки\r") +
                  zi.absolutePath() + QStringLiteral("\rв окна ППО.");
    if (!absent.isEmpty()) box += QStringLiteral("\rВ архиве нет файлов:\r") + absent.join(QLatin1Char('\r'));
    prompt_.message(box);
    if (!store_.LINKED && hooks.fillWindowsList) hooks.fillWindowsList();
  }
  return true;
}
