// The journal controller's files: the version-7 and old journals saved into
// a folder of the archive and loaded from a file, a folder or a ZIP archive.
#include <QDir>
#include <QFileInfo>

#include "archive/archive_choose.h"
#include "archive/archive_names.h"
#include "archive/unpacked_archive.h"
#include "common/private_files.h"
#include "journal/journal_controller.h"
#include "journal/journal_files.h"

namespace {

// The journal file of a folder for the unit kind in force; with the kind
// unknown (no unit, nothing loaded yet), the transmitter or receiver file
// that the folder holds, else the name last used.
QString fileOfKind(const QString& dir, const QString& base, bool btx, bool brx, const QString& last) {
  // With both flags set the transmitter name wins, as it does in the base names used for saving.
  // The disk is looked at only when both flags are clear. The name is joined straight onto dir, so
  // dir must end with "/".
  const QString tx = base + QStringLiteral("_tx.br"), rx = base + QStringLiteral("_rx.br");
  if (btx) return tx;
  if (brx) return rx;
  if (QFileInfo::exists(dir + tx)) return tx;
  if (QFileInfo::exists(dir + rx)) return rx;
  // With neither file in the folder the caller's last name is returned unchecked; whether it
  // exists is found out by the load itself.
  return last;
}

// The backslashes are printed as separators: 5 March 2026 reads 2026\03\05. An invalid date-time,
// such as the one a stored NaN gives, becomes an empty text.
QString dateTimeText(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy\\MM\\dd  hh:mm:ss")); }

}  // namespace

// ====================================================================== files

bool JournalController::v7EventsPresent() const {
  // One journal with events is enough, whichever of the pages holds it. The lists looked at are
  // those of EVENTS, not the ones a file was loaded into.
  for (const auto& l : store_.JOURNAL.EVENTS)
    if (!l.empty()) return true;
  return false;
}

// The stamp is taken from the clock in CONTEXT, not from now(), so the time in a CSV name can
// differ from the save date written inside that CSV.
QString JournalController::contextStamp() const {
  return archive::GET_STR_CONTEXT_TIME(store_.CONTEXT.CLOCK, true);
}

QString JournalController::saveFolder() {
  TArchiveState& a = store_.ARCHIVE;
  const QDateTime t = now();
  // While FLAG_SAVE_ALL is set, a valid FOLDERDATETIME is kept, so journals saved minutes apart
  // within one read-all carry the same folder time. A save outside a read-all stamps the time anew
  // on each call.
  if (!store_.FLAG_SAVE_ALL || !a.FOLDERDATETIME.isValid()) a.FOLDERDATETIME = t;
  archive::NameFacts f;
  // A read-all names its folder for its unit even when a context poll on a
  // bad line has just gone unanswered.
  f.linked = store_.LINKED || store_.FLAG_SAVE_ALL;
  f.BTX = store_.BTX;
  f.BRX = store_.BRX;
  f.VER_PO = store_.VER_PO;
  // The serial is chosen according to f.linked, so that field has to be filled before this line.
  f.S_NUM = store_.PASSPORT.nameSerial(f.linked);
  const QString root = port.filesDir ? port.filesDir() : QString();
  return root + archive::GET_FOLDER_NAME(f, false, a.FOLDERDATETIME, t);
}

// Writes the binary file first and the CSV only after it succeeded, so true means that both were
// written. When only the CSV fails, the .br file is already in the folder but the save counts as
// failed. SDIRNAME and SFILENAME are set before writing and keep their values on failure. The file
// name is appended directly, so dir must end with "/".
bool JournalController::saveV7ToFolder(const QString& dir) {
  store_.ARCHIVE.SDIRNAME = dir;
  const QString base = eventsV7BaseName(store_.BTX, store_.BRX);
  store_.ARCHIVE.SFILENAME = base + QStringLiteral(".br");
  bool ok = privatefiles::makeDirs(dir) && WRITEEVENTSTOFILE_V7(store_.JOURNAL, dir + store_.ARCHIVE.SFILENAME, store_.VER_PO, now());
  // For a transmitter the name is events_v7_tx_, then the clock stamp, then .csv. The .br file
  // takes the records in EVENTS, while the CSV takes the text rows held in EVSTRLST.
  if (ok)
    ok = WRITETEXTEVENTS_V7(dir, base + QStringLiteral("_") + contextStamp() + QStringLiteral(".csv"), store_.JOURNAL,
                            store_.VER_PO, journalExportCaption(), now());
  if (ok) {
    const QString shortDir = archive::GET_SHORT_DIRNAME(dir);
    setStatus(JournalWindow::V7, 0, QStringLiteral("Сохранён : ") + shortDir);
    setStatus(JournalWindow::V7, 1, store_.ARCHIVE.SFILENAME);
    mainStatus(0, shortDir);
    mainStatus(1, store_.ARCHIVE.SFILENAME);
  } else {
    const QString t = QStringLiteral("Ошибка сохранения файла : ") + base;
    setStatus(JournalWindow::V7, 0, t);
    mainStatus(0, t);
  }
  return ok;
}

void JournalController::aFileSaveEvent_v7() {
  const QString dir = saveFolder();
  if (!privatefiles::makeDirs(dir)) return;
  // The hook runs after the status panels are set, and it is told of a failed write as well as of
  // a successful one.
  const bool ok = saveV7ToFolder(dir);
  if (hooks.v7Saved) hooks.v7Saved(dir, ok);
}

// Keeps the order of saveV7ToFolder: binary file, then CSV. The tail and the unit kind are stored
// beside the ring because loadOldFile takes both back from the file.
bool JournalController::saveOldToFolder(const QString& dir) {
  store_.ARCHIVE.SDIRNAME = dir;
  const QString base = eventsOldBaseName(store_.BTX, store_.BRX);
  store_.ARCHIVE.SFILENAME = base + QStringLiteral(".br");
  bool ok = privatefiles::makeDirs(dir) && WRITEEVENTSTOFILE(store_.JOURNAL, dir + store_.ARCHIVE.SFILENAME, store_.VER_PO,
                                                    store_.CONTEXT.EV_EE_TAILRAM, store_.BTX, store_.BRX, now());
  if (ok)
    ok = WRITETEXTEVENTS(dir, base + QStringLiteral("_") + contextStamp() + QStringLiteral(".csv"), store_.JOURNAL,
                         store_.VER_PO, journalExportCaption(), store_.BTX, store_.BRX, now());
  if (ok) {
    const QString shortDir = archive::GET_SHORT_DIRNAME(dir);
    mainStatus(0, shortDir);
    // During a read-all the main window reports all files as saved; the journal window still names
    // this one file.
    mainStatus(1, store_.FLAG_SAVE_ALL ? QStringLiteral("Сохранены все файлы") : store_.ARCHIVE.SFILENAME);
    setStatus(JournalWindow::Old, 0, QStringLiteral("Сохранён : ") + shortDir);
    setStatus(JournalWindow::Old, 1, store_.ARCHIVE.SFILENAME);
  } else {
    const QString t = QStringLiteral("Ошибка сохранения файла : ") + base;
    mainStatus(0, t);
    setStatus(JournalWindow::Old, 0, t);
  }
  return ok;
}

bool JournalController::aFileSaveEvent() {
  const QString dir = saveFolder();
  if (!privatefiles::makeDirs(dir)) return false;
  return saveOldToFolder(dir);
}

// Parses the file into the store's separate file lists, then switches the window to them. The name
// is stored before reading because the failure texts below use it. After a failure the window
// settings and loadedJournals stay as they were.
bool JournalController::loadV7File(const QString& path) {
  store_.ARCHIVE.SFILENAME = QFileInfo(path).fileName();
  int32_t ver = 0;
  QDateTime dt;
  QString why;
  const TJournalLoad r = READEVENTSFROMFILE_V7(store_.JOURNAL, path, ver, dt, &why);
  // A missing file is told in a box at once, a refused one is handed to the archive state with its
  // reason. Both then go through the common error branch.
  if (r == TJournalLoad::Missing) prompt_.message(QStringLiteral("файл отсутствует!"));
  if (r == TJournalLoad::Refused) store_.ARCHIVE.refuse(store_.ARCHIVE.SFILENAME, why);
  if (r != TJournalLoad::Ok) {
    const QString t = QStringLiteral("Ошибка загрузки файла : ") + store_.ARCHIVE.SFILENAME;
    mainStatus(0, t);
    setStatus(JournalWindow::V7, 0, t);
    return false;
  }
  store_.ARCHIVE.loadedJournals = TLoadedJournals::V7;
  // The window is set to the combined list of all events before the redraw, so that the controls
  // and the rows drawn agree.
  chkAnyEv = true;
  setBufEv(1);
  sync();
  // The argument is true outright, not taken from LINKED as in redraw(), so the file's events are
  // drawn even while a unit is linked.
  REFRESHEVENTSLIST(true);
  if (port.refreshVis) port.refreshVis();
  // The version is kept in tenths: 74 is shown as 7.4.
  const QString v = QString::asprintf("%0.1f", ver / 10.0);
  if (port.verPoLabel) port.verPoLabel(QStringLiteral("вер.ПО ПРЦ ") + v);
  mainStatus(0, QStringLiteral("файл от : ") + dateTimeText(dt) + QStringLiteral(", вер.") + v);
  mainStatus(1, store_.ARCHIVE.SFILENAME);
  setStatus(JournalWindow::V7, 0,
            QStringLiteral("файл событий вер.7 от : ") + dateTimeText(dt) + QStringLiteral(", вер.ПО ПРЦ ") + v);
  setStatus(JournalWindow::V7, 1, store_.ARCHIVE.SFILENAME);
  return true;
}

bool JournalController::loadV7FromFolder(const QString& dir) {
  store_.ARCHIVE.SDIRNAME = dir;
  // The old SFILENAME is passed as the fallback and read before the result replaces it.
  store_.ARCHIVE.SFILENAME = fileOfKind(dir, QStringLiteral("events_v7"), store_.BTX, store_.BRX, store_.ARCHIVE.SFILENAME);
  return loadV7File(dir + store_.ARCHIVE.SFILENAME);
}

void JournalController::aFileLoadEvent_v7() {
  // During a load-all the folder is already known from SDIRNAME, so no file question is asked.
  if (store_.FLAG_LOAD_ALL) {
    loadV7FromFolder(store_.ARCHIVE.SDIRNAME);
    return;
  }
  const QString root = port.filesDir ? port.filesDir() : QString();
  const QString path = prompt_.openFile(QStringLiteral("Загрузка файла событий"), root,
                                        QStringLiteral("Файлы событий (*.br)"));
  if (path.isEmpty()) return;
  loadV7File(path);
}

bool JournalController::loadOldFile(const QString& path) {
  store_.ARCHIVE.SFILENAME = QFileInfo(path).fileName();
  int32_t ver = 0;
  QDateTime dt;
  QString why;
  // The tail and the kind flags are passed by reference from the live store: a loaded file
  // replaces the ring, its tail and the BTX/BRX flags. Later file names then follow the kind of
  // the loaded file.
  const TJournalLoad r = READEVENTSFROMFILE(store_.JOURNAL, path, ver, dt, store_.CONTEXT.EV_EE_TAILRAM, store_.BTX,
                                            store_.BRX, &why);
  if (r == TJournalLoad::Missing) prompt_.message(QStringLiteral("файл событий отсутствует!"));
  if (r == TJournalLoad::Refused) store_.ARCHIVE.refuse(store_.ARCHIVE.SFILENAME, why);
  if (r != TJournalLoad::Ok) {
    mainStatus(0, QStringLiteral("Ошибка файла : ") + store_.ARCHIVE.SFILENAME);
    setStatus(JournalWindow::Old, 0, QStringLiteral("Ошибка загрузки файла : ") + store_.ARCHIVE.SFILENAME);
    return false;
  }
  store_.ARCHIVE.loadedJournals = TLoadedJournals::Old;
  // The redraw comes after the read because the ring, its tail and the kind have just changed.
  REFRESHEVENTS();
  if (port.refreshVis) port.refreshVis();
  if (port.verPoLabel) port.verPoLabel(QStringLiteral("вер.ПО ПРЦ ") + QString::asprintf("%0.1f", ver / 10.0));
  // Whole division and remainder give the same digits as the label above: 74 becomes 7 and 4.
  const QString t = QStringLiteral("файл от : ") + dateTimeText(dt) + QStringLiteral(", вер.") +
                    QString::asprintf("%d.%d", ver / 10, ver % 10);
  mainStatus(0, t);
  setStatus(JournalWindow::Old, 0, t);
  mainStatus(1, store_.ARCHIVE.SFILENAME);
  setStatus(JournalWindow::Old, 1, store_.ARCHIVE.SFILENAME);
  return true;
}

bool JournalController::loadOldFromFolder(const QString& dir) {
  store_.ARCHIVE.SDIRNAME = dir;
  store_.ARCHIVE.SFILENAME = fileOfKind(dir, QStringLiteral("events"), store_.BTX, store_.BRX, store_.ARCHIVE.SFILENAME);
  return loadOldFile(dir + store_.ARCHIVE.SFILENAME);
}

void JournalController::aFileLoadEvent() {
  if (store_.FLAG_LOAD_ALL) {  // the load-all command unpacked the archive and deletes the folder
    loadOldFromFolder(store_.ARCHIVE.SDIRNAME);
    return;
  }
  // The name is looked at before anything is unpacked.
  const QString zip = archive::chooseArchive(prompt_, port.filesDir ? port.filesDir() : QString());
  if (zip.isEmpty()) return;  // cancelled
  if (QFileInfo(zip).fileName().contains(QStringLiteral("Params_"))) return;
  // Into a private folder of its own, never beside the archive; it goes
  // when the load ends, loaded or not.
  archive::UnpackedArchive unpacked(zip);
  if (!unpacked.ok()) {
    mainStatus(0, QStringLiteral("ошибка распаковки"));
    prompt_.message(unpacked.failureText());
    return;
  }
  // An early return needs no clean-up here, since the folder goes with the unpacked object.
  if (!loadOldFromFolder(unpacked.folder())) return;
  // Removed explicitly, although the object would do it at its end, so that a failed deletion can
  // be shown. The load still counts as done.
  if (!unpacked.remove()) mainStatus(0, QStringLiteral("Ошибка удаления"));
  prompt_.message(QStringLiteral("Окончена загрузка файла\r") + QFileInfo(zip).fileName() +
                  QStringLiteral("\rиз папки\r") + QFileInfo(zip).absolutePath() + QStringLiteral("\rв окна ППО."));
  if (!unpacked.skipped().isEmpty()) prompt_.message(unpacked.skippedText());
  // The windows list is refilled from here only while no unit is linked.
  if (!store_.LINKED && port.fillWindowsList) port.fillWindowsList(false);
}
