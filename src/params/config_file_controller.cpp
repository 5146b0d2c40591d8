/*
 * Carries out saving and loading of configuration files between the global store, the disk and the
 * windows. Each load picks a path, decodes into a working copy of the store's records, and writes
 * the store only when decoding succeeded; XML and BIN then meet in loaded for status texts, range
 * warnings and the report. A save takes the editor's values into the edit copies, settles the
 * target and writes those copies. Names left in the store's XML_NAME and BIN_NAME replace the file
 * dialog and are cleared once used.
 */
#include "params/config_file_controller.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "archive/archive_names.h"
#include "params/config_bin.h"
#include "params/config_limits.h"
#include "params/task_files.h"
#include "params/config_xml.h"
#include "common/private_files.h"

namespace configfile {

QString unauthorisedUser() { return QStringLiteral("Неавторизованный пользователь"); }

QString savedFromUnit() { return QStringLiteral("из аппарата посредством ППО."); }
QString savedFromFile() { return QStringLiteral("из файла посредством ППО."); }
QString savedEdited() { return QStringLiteral("из окна параметров ППО: изменения не записаны в аппарат."); }

namespace {
// Transmitter wins when both flags are set; with neither the text is empty.
QString kindText(bool btx, bool brx) {
  return btx ? QStringLiteral("Tx") : brx ? QStringLiteral("Rx") : QString();
}
}  // namespace

// The number is padded to two places, so version 5 is shown as " 5" and 55 as "55".
QString binVersionLabel(bool btx, bool brx, int verPo) {
  return QStringLiteral("ВЕРСИЯ ПО %1 %2").arg(kindText(btx, brx)).arg(verPo, 2, 10, QLatin1Char(' '));
}

QString binTitleLabel(bool btx, bool brx) { return QStringLiteral("ZOD \"Зарник\" ") + kindText(btx, brx); }

// The passport, context, Ethernet record and events have a single source here, so forSave makes no
// difference to them. Loads call this with false to get a base whose values survive where a BIN
// file has no block for them.
TConfigRecords configFromStore(const TStore& s, bool forSave) {
  TConfigRecords r;
  const TParamStore& p = s.params;
  r.CONTEXT = s.CONTEXT;
  r.PARAMCONFTX = forSave ? p.WRPARAMCONFTX : p.PARAMCONFTX;
  r.PARAMCONFTX_OLD = forSave ? p.WRPARAMCONFTX_OLD : p.PARAMCONFTX_OLD;
  r.PARAMCOMMTX = forSave ? p.WRPARAMCOMMTX : p.PARAMCOMMTX;
  r.PARAMCONFRX = forSave ? p.WRPARAMCONFRX : p.PARAMCONFRX;
  r.PARAMCONFRX_OLD = forSave ? p.WRPARAMCONFRX_OLD : p.PARAMCONFRX_OLD;
  r.PARAMCOMMRX = forSave ? p.WRPARAMCOMMRX : p.PARAMCOMMRX;
  r.PARAMLN = forSave ? p.WRPARAMLN : p.PARAMLN;
  r.PARAMTCP = p.PARAMTCP;
  r.INFO = s.PASSPORT.INFO;
  std::copy(std::begin(s.JOURNAL.EVENTSY), std::end(s.JOURNAL.EVENTSY), r.EVENTSY.begin());
  return r;
}

void configToStore(TStore& s, const TConfigRecords& r) {
  TParamStore& p = s.params;
  s.CONTEXT = r.CONTEXT;
  p.PARAMCONFTX = r.PARAMCONFTX;
  p.PARAMCONFTX_OLD = r.PARAMCONFTX_OLD;
  p.PARAMCOMMTX = r.PARAMCOMMTX;
  p.PARAMCONFRX = r.PARAMCONFRX;
  p.PARAMCONFRX_OLD = r.PARAMCONFRX_OLD;
  p.PARAMCOMMRX = r.PARAMCOMMRX;
  p.PARAMLN = r.PARAMLN;
  p.PARAMTCP = r.PARAMTCP;
  // The edit copies are started only after all read copies are in place; started earlier, they
  // would hold old values and sourceLine would report edits nobody made.
  p.startEditCopies();
  p.SOURCE = TParamSource::File;
  s.PASSPORT.INFO = r.INFO;
  std::copy(r.EVENTSY.begin(), r.EVENTSY.end(), std::begin(s.JOURNAL.EVENTSY));
}

}  // namespace configfile

namespace {

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath() + QLatin1Char('/'); }

// The chosen name gets ".ext" when it has no extension.
QString withDefaultSuffix(const QString& path, const QString& ext) {
  // Any extension counts, not just the expected one: "unit" becomes "unit.xml", while "unit.7"
  // stays as typed.
  return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + ext : path;
}

}  // namespace

ConfigFileController::ConfigFileController(TStore& store, Prompt& prompt, const QString& filesDir, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), filesDir_(filesDir) {
  // Paths are built by plain concatenation with filesDir_, which needs the trailing slash.
  if (!filesDir_.endsWith(QLatin1Char('/'))) filesDir_ += QLatin1Char('/');
}

QDateTime ConfigFileController::now() const { return hooks.now ? hooks.now() : QDateTime::currentDateTime(); }

void ConfigFileController::chosenBecomesCurrent(const QString& path) {
  store_.ARCHIVE.SFILENAME = fileNameOf(path);
  store_.ARCHIVE.SDIRNAME = folderOf(path);
}

// Builds the name from the link state, unit kind, version and passport fields as they are at the
// call, so the passport must be filled in before this runs.
QString ConfigFileController::offlineName() {
  archive::NameFacts f;
  f.linked = store_.LINKED;
  f.BTX = store_.BTX;
  f.BRX = store_.BRX;
  f.VER_PO = store_.VER_PO;
  f.S_NUM = store_.PASSPORT.nameSerial(store_.LINKED);
  f.DEVNUM = passport::fieldText(store_.PASSPORT.INFO, IF_DEVNUM);
  return archive::GET_OFFLINE_NAME(f, store_.ARCHIVE.FOLDERDATETIME, now());
}

void ConfigFileController::status(int panel, const QString& text) {
  if (view_) view_->setMainStatus(panel, text);
}

// ---------------------------------------------------------------- save

QString ConfigFileController::chooseSaveTarget() {
  // A prepared name skips the dialog and is spent at once, so the next save asks again. The
  // store's ARCHIVE names are not changed on this path; only a dialog choice sets them.
  if (!store_.XML_NAME.isEmpty()) {
    const QString f = filesDir_ + archive::safeNamePart(store_.XML_NAME) + QStringLiteral(".xml");
    store_.XML_NAME.clear();
    return f;
  }
  const QString proposed = filesDir_ + offlineName() + QStringLiteral(".xml");
  const QString chosen =
      prompt_.saveFile(QStringLiteral("Сохранение XML файла"), proposed, QStringLiteral("Файлы параметров (*.xml)"));
  if (chosen.isEmpty()) return QString();
  const QString path = withDefaultSuffix(chosen, QStringLiteral("xml"));
  chosenBecomesCurrent(path);
  return path;
}

bool ConfigFileController::aFileSaveXml() {
  // 1. Without a unit, in the start view as in the full one, the passport
  // must name somebody, and a named user fills its mandatory fields first.
  if (!store_.LINKED) {
    // The passport is dealt with before the target because offlineName draws on its fields for the
    // proposed file name. The save goes on after the passport window closes, whatever was entered
    // there.
    if (store_.passportUser().trimmed().isEmpty()) {
      store_.setPassportUser(configfile::unauthorisedUser());
    } else if (hooks.passportEmpty ? hooks.passportEmpty()
                                   : passport::missingMandatory(store_.PASSPORT.INFO, store_.LINKED)) {
      if (hooks.openPassport) hooks.openPassport();
    }
  }
  // 2. The editor's values.
  if (hooks.takeEditorValues) hooks.takeEditorValues();
  // 3. Target.
  const QString path = chooseSaveTarget();
  // On cancel file_ and dir_ keep the previous file, but the passport changes and the editor's
  // values taken above stay in the store.
  if (path.isEmpty()) return false;
  file_ = fileNameOf(path);
  dir_ = folderOf(path);
  // 4. Write.
  QString error;
  if (!privatefiles::makeDirs(dir_)) {
    error = QStringLiteral("не удалось создать папку %1").arg(dir_);
  } else {
    // The edit copies are written, which is why the editor's values had to be taken first.
    const configxml::FileResult r = configxml::WRITEXMLCFG(path, configfile::configFromStore(store_, true));
    if (!r.ok) error = r.error;
  }
  // A folder that could not be made and a failed write share this report; the window list is not
  // rebuilt for either.
  if (!error.isEmpty()) {
    status(0, QStringLiteral("Ошибка сохранения файла : ") + file_);
    prompt_.message(QStringLiteral("Ошибка сохранения файла : ") + file_ + QStringLiteral("\r") + error);
    return false;
  }
  const QString shortDir = archive::GET_SHORT_DIRNAME(dir_);
  status(0, shortDir);
  status(1, savingAll_ ? QStringLiteral("Сохранены все файлы") : file_);
  prompt_.message(QStringLiteral("Окончена запись файла\r") + file_ + QStringLiteral("\rв папку\r") + shortDir +
                  QStringLiteral("\r") + sourceLine());
  if (view_) view_->fillWindowsList();
  return true;
}

void ConfigFileController::saveAfterWrite() {
  // Setting XML_NAME makes chooseSaveTarget return without a dialog, so an acknowledged write is
  // saved without asking for a name.
  store_.XML_NAME = offlineName();
  // The values were just written to the unit (its read-back is still to come).
  afterWrite_ = true;
  // While afterWrite_ is set, sourceLine answers "from the unit" directly. Without it the read
  // copies, still holding the values from before the write, would differ from the edit copies and
  // the report would speak of unwritten edits.
  aFileSaveXml();
  afterWrite_ = false;
}

// Tells where the saved values come from by comparing read copies with edit copies. Only records
// that matter for the unit's kind and version count: a transmitter of version 51 is compared by
// PARAMCONFTX_OLD, one of version 52 by PARAMCONFTX. PARAMTCP takes no part, as configFromStore
// uses a single copy of it.
QString ConfigFileController::sourceLine() const {
  if (afterWrite_) return configfile::savedFromUnit();
  const TParamStore& p = store_.params;
  bool edited = !recordsEqual(p.PARAMLN, p.WRPARAMLN);
  // A unit of unknown kind: both kinds' records are the file's.
  const bool unknown = !store_.BTX && !store_.BRX;
  if (store_.BTX || unknown) {
    edited = edited || !recordsEqual(p.PARAMCOMMTX, p.WRPARAMCOMMTX) ||
             (store_.VER_PO >= 52 ? !recordsEqual(p.PARAMCONFTX, p.WRPARAMCONFTX)
                                  : !recordsEqual(p.PARAMCONFTX_OLD, p.WRPARAMCONFTX_OLD));
  }
  if (store_.BRX || unknown) {
    edited = edited || !recordsEqual(p.PARAMCOMMRX, p.WRPARAMCOMMRX) ||
             (store_.VER_PO >= 52 ? !recordsEqual(p.PARAMCONFRX, p.WRPARAMCONFRX)
                                  : !recordsEqual(p.PARAMCONFRX_OLD, p.WRPARAMCONFRX_OLD));
  }
  // An edit outweighs the origin: SOURCE is consulted only when the compared copies agree.
  if (edited) return configfile::savedEdited();
  return p.SOURCE == TParamSource::Unit ? configfile::savedFromUnit() : configfile::savedFromFile();
}

bool ConfigFileController::saveAllEnd() {
  // The flag changes only the status text in aFileSaveXml, and it is dropped again on failure as
  // well as success.
  savingAll_ = true;
  const bool ok = aFileSaveXml();
  savingAll_ = false;
  return ok;
}

// ---------------------------------------------------------------- loads

void ConfigFileController::loaded(const QString& file, const QString& dir) {
  // Ends the busy state that loadXmlPath or loadBinPath switched on; their refusal branches end it
  // themselves.
  if (view_) view_->setBusy(false);
  status(0, QStringLiteral("файл из : ") + archive::GET_SHORT_DIRNAME(dir));
  status(1, file);
  if (view_) {
    view_->setParamStatus(1, file);
    // Values outside their fields' ranges are never written silently: the
    // editor marks them and shows what it would write; the window says so.
    const configlimits::Unit u{store_.BTX, store_.BRX, store_.VER_PO, -1, -1};
    // The check uses the store's kind and version, so both must already describe the loaded file
    // when this runs. It looks at the read copies, which hold the values as loaded.
    const auto issues = configlimits::outOfRange(configfile::configFromStore(store_, false), u);
    QString panel0 = issues.empty() ? QString()
                                    : QStringLiteral("Значения вне пределов (отмечены в окне): ") +
                                          configlimits::summary(issues);
    // The file's own warning comes first: warning "A" and range text "B" give "A; B".
    if (!loadWarning_.isEmpty()) panel0 = panel0.isEmpty() ? loadWarning_ : loadWarning_ + QStringLiteral("; ") + panel0;
    // An empty text is sent too, so a warning from an earlier load does not stay in the panel.
    view_->setParamStatus(0, panel0);
  }
  prompt_.message(QStringLiteral("Окончена загрузка файла\r") + file + QStringLiteral("\rиз папки\r") + dir +
                  QStringLiteral("\rв окна ППО."));
  if (view_) {
    view_->fillWindowsList();
    if (store_.FLAG_MIN_VIEW) view_->leaveStartView();
  }
}

bool ConfigFileController::loadXmlFromTree(const QString& nodeText) {
  if (nodeText.isEmpty()) return false;
  // aFileLoadXml looks at treeFile_ before XML_NAME and the dialog, and clears it when used.
  treeFile_ = nodeText;
  return aFileLoadXml();
}

bool ConfigFileController::aFileLoadXml() {
  // The flag drops before a file is chosen, so a cancelled or refused load leaves it false.
  store_.FLAG_LOAD_XML = false;
  QString path;
  if (!treeFile_.isEmpty()) {
    path = filesDir_ + treeFile_;
    treeFile_.clear();
  } else if (!store_.XML_NAME.isEmpty()) {
    // The name may be a user name (offline dialog closed): it never leaves the archive root.
    path = filesDir_ + archive::safeNamePart(store_.XML_NAME) + QStringLiteral(".xml");
    // A version of the offline dialog has its task file, made from the defaults on first use.
    const int task = taskfiles::offlineIndex(store_.XML_NAME);
    QString why;
    // A task file that could not be made is only noted in the status bar; the existence check
    // below decides whether the load goes on.
    if (task >= 0 && !taskfiles::ensure(filesDir_, task, &why))
      status(0, QStringLiteral("Ошибка сохранения файла : ") + fileNameOf(path) + QStringLiteral(" ") + why);
    // The name is used once, found or not, so that a later load asks again.
    store_.XML_NAME.clear();
    if (!QFileInfo(path).isFile()) {
      prompt_.message(QStringLiteral("файл ") + fileNameOf(path) + QStringLiteral(" отсутствует!"));
      return false;
    }
  } else {
    path = prompt_.openFile(QStringLiteral("Загрузка xml файла"), filesDir_,
                            QStringLiteral("Файлы конфигураций (*.xml)"));
    if (path.isEmpty()) return false;
    path = withDefaultSuffix(path, QStringLiteral("xml"));
    chosenBecomesCurrent(path);
  }
  return loadXmlPath(path);
}

bool ConfigFileController::loadXmlFile(const QString& path) {
  store_.FLAG_LOAD_XML = false;
  // The automatic name that named this file has served: a later save asks for its target.
  store_.XML_NAME.clear();
  return loadXmlPath(path);
}

bool ConfigFileController::loadXmlPath(const QString& path) {
  file_ = fileNameOf(path);
  dir_ = folderOf(path);
  if (view_) view_->setBusy(true);

  // r is a working copy. On refusal it is discarded, which is what lets the message say that the
  // parameters in memory are unchanged.
  TConfigRecords r = configfile::configFromStore(store_, false);
  // Both callers clear FLAG_LOAD_XML before coming here, and the last argument is its negation.
  const configxml::FileResult res = configxml::READXMLCFG(path, r, !store_.FLAG_LOAD_XML);
  if (!res.ok) {
    store_.ARCHIVE.refuse(file_, res.error);
    if (view_) view_->setBusy(false);
    status(0, QStringLiteral("Ошибка загрузки файла : ") + file_);
    prompt_.message(QStringLiteral("Ошибка загрузки файла : ") + file_ + QStringLiteral("\r") + res.error +
                    QStringLiteral("\rПараметры в памяти не изменены."));
    return false;
  }
  configfile::configToStore(store_, r);
  store_.params.boardFromTemplate = res.isTemplate;
  store_.FLAG_LOAD_XML = true;
  if (view_) {
    // The context goes to the view after configToStore has stored it and before loaded runs,
    // because the view derives the version and kind from it and the range check in loaded relies
    // on them.
    view_->showLoadedContext();
    view_->refreshEditor();
  }
  loadWarning_ = res.warning;
  if (res.isTemplate)
    loadWarning_ = QString::fromUtf8(configxml::kTemplateText) + (res.warning.isEmpty() ? QString() : QStringLiteral("; ") + res.warning);
  loaded(file_, dir_);
  // loaded also serves BIN files, so a warning left here would turn up in the report of the next
  // one.
  loadWarning_.clear();
  return true;
}

bool ConfigFileController::aLoadBin() {
  store_.FLAG_LOAD_BIN = false;
  QString path;
  // With a unit linked the dialog opens even if BIN_NAME is set, and the name is then kept.
  // Without a link the name is used once and cleared before the file is looked for.
  if (store_.LINKED || store_.BIN_NAME.isEmpty()) {
    path = prompt_.openFile(QStringLiteral("Загрузка BIN файла"), filesDir_,
                            QStringLiteral("Файлы конфигураций (*.bin)"));
    if (path.isEmpty()) return false;
    path = withDefaultSuffix(path, QStringLiteral("bin"));
    chosenBecomesCurrent(path);
  } else {
    path = filesDir_ + archive::safeNamePart(store_.BIN_NAME) + QStringLiteral(".bin");
    store_.BIN_NAME.clear();
    if (!QFileInfo(path).isFile()) {
      prompt_.message(QStringLiteral("файл ") + fileNameOf(path) + QStringLiteral(" отсутствует!"));
      return false;
    }
  }
  return loadBinPath(path);
}

bool ConfigFileController::loadBinFile(const QString& path) {
  store_.FLAG_LOAD_BIN = false;
  return loadBinPath(path);
}

bool ConfigFileController::loadBinPath(const QString& path) {
  file_ = fileNameOf(path);
  dir_ = folderOf(path);
  if (view_) view_->setBusy(true);

  TConfigRecords r = configfile::configFromStore(store_, false);
  // The unit in force goes along because a file without its own version can only be decoded by it;
  // r supplies values for blocks the file does not have.
  const configbin::BinResult res = configbin::LOADPARAMBIN(path, {store_.VER_PO, store_.BTX, store_.BRX}, r);
  if (!res.ok) {
    store_.ARCHIVE.refuse(file_, res.error);
    if (view_) view_->setBusy(false);
    status(0, QStringLiteral("Ошибка загрузки файла : ") + file_);
    prompt_.message(QStringLiteral("Ошибка загрузки файла : ") + file_ + QStringLiteral("\r") + res.error +
                    QStringLiteral("\rПараметры в памяти не изменены."));
    return false;
  }
  // Version and kind come from the result here, not from the context as with XML, and must be set
  // before loaded checks the ranges.
  store_.VER_PO = res.unit.VER_PO;
  store_.BTX = res.unit.BTX;
  store_.BRX = res.unit.BRX;
  configfile::configToStore(store_, r);
  store_.params.boardFromTemplate = false;
  // A BIN load raises both flags, while an XML load raises FLAG_LOAD_XML alone.
  store_.FLAG_LOAD_XML = true;
  store_.FLAG_LOAD_BIN = true;
  // The file's event buffer is shown by the old journal window.
  store_.ARCHIVE.loadedJournals = TLoadedJournals::Old;
  if (view_) {
    // Labels and pages are set for the file's kind before the editor groups are refreshed. Version
    // 69 gets no Ethernet page, version 70 does.
    view_->showBinUnit(configfile::binVersionLabel(store_.BTX, store_.BRX, store_.VER_PO),
                       configfile::binTitleLabel(store_.BTX, store_.BRX), store_.BTX, store_.BRX,
                       store_.VER_PO >= 70);
    view_->refreshEditor();
  }
  loaded(file_, dir_);
  return true;
}
