/*
 * Reads the unit's sample pages one request at a time, gathers the samples in the store, shows
 * them, and saves or loads them as files. A read runs from aReadPix through readFrom to onPixPage,
 * which asks for the next page by changing the same descriptor until a page ends the run. The flag
 * reading_ and the job are held from the request until endRead, and resumeRead needs them still
 * held. Saving takes the binary samples and the ready text lines from the store, while loading
 * fills a separate list there. View and callbacks may be unset, so they are tested before use.
 */
#include "journal/pix_controller.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <memory>

#include "archive/unpacked_archive.h"
#include "link/link_mb.h"
#include "link/request.h"
#include "common/private_files.h"

namespace pixtext {

QString reading(int count) { return QString::asprintf("Чтение %d отсч. с измерениями из FRAM", count); }
QString read(int count) { return QString::asprintf("Прочитано %d отсч. с измерениями из FRAM", count); }

// A leading slash counts as one element, an empty one: "/home/u/a/b/c/" loses "", "home", "u", "a"
// and "b" and gives "c/". A path with no slash comes back unchanged.
QString shortDirName(const QString& dirName) {
  QString s = dirName;
  for (int i = 0; i < 5; ++i) {
    const int k = s.indexOf(QLatin1Char('/'));
    if (k < 0) break;
    s = s.mid(k + 1);
  }
  return s;
}

}  // namespace pixtext

namespace {

constexpr int kPixWaitTicks = 40;
constexpr int kPixResends = 2;

}  // namespace

// The store, prompt, link and descriptor are kept by reference, so they must outlive the
// controller.
PixController::PixController(TStore& store, Prompt& prompt, TLink_mb& link, TReq_mb& request, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), link_(link), req_(request), job_(store.jobs) {}

// Without a view the text is dropped, so the controller can work before setView is called.
void PixController::status(int panel, const QString& text) {
  if (view_) view_->setStatus(panel, text);
}

void PixController::mainStatus(int panel, const QString& text) {
  if (view_) view_->setMainStatus(panel, text);
}

// BTX wins when both flags are set; with neither the name is plain "izm".
QString PixController::baseName() const {
  return QStringLiteral("izm") + (store_.BTX ? QStringLiteral("_tx") : store_.BRX ? QStringLiteral("_rx") : QString());
}

// ---------------------------------------------------------------- reading

void PixController::aReadPix() {
  // The earlier samples are not cleared here but when the reply for START_PIX arrives, so a read
  // that gets no usable first reply leaves PIXLIST as it was.
  job_.take(QStringLiteral("Читать измерения"), [this] { cancelRead(); });
  readFrom(START_PIX);
  if (view_) view_->setProgress(0, PAGES_PIX - 1);
}

// Does nothing once the read has ended. The queued request is dropped first, then the job is given
// back. The model is not refilled, so samples gathered so far are in PIXLIST but not yet in the
// table.
void PixController::cancelRead() {
  if (!reading_) return;
  if (dropPageRequests) dropPageRequests();
  endRead();
  if (view_) view_->hideProgress();
  status(1, QStringLiteral("Чтение измерений прервано: прервано пользователем"));
}

// sessionStarted comes here even with no read under way, so releasing a job that is not held has
// to stay harmless.
void PixController::endRead() {
  reading_ = false;
  job_.release();
}

// Relies on onPixPage moving Beg_adress on before the next request, so that after a failure it
// still names the page to repeat.
bool PixController::resumeRead() {
  const int page = req_.Beg_adress;
  if (!reading_ || page < START_PIX || page > END_PIX) return false;
  TPixStore& ps = store_.PIX;
  // A page taken already (before a loss) is taken again: its samples go.
  const int before = countBefore_[page - START_PIX];
  // A mark of -1 means the page was not taken yet and the whole list stays. If the page began at
  // 300 samples and had added 40, the list is cut from 340 back to 300. The minimum keeps resize
  // from adding blank samples when the list has become shorter than the mark.
  const int keep = before >= 0 ? std::min<int>(before, int(ps.PIXLIST.size())) : int(ps.PIXLIST.size());
  ps.PIXLIST.resize(keep);
  ps.COUNT_PIX = keep;
  readFrom(page);
  return true;
}

// Starts or restarts the read at the given page. The reply route is chosen here, so dispatch has
// to be set before a read begins.
void PixController::readFrom(int page) {
  reading_ = true;
  SET_RD_REQ(req_, 1, READ_DATA_SERIAL_FRAM, uint16_t(page), SIZE_PIX_PAGE, QStringLiteral("rdPix"));
  req_.Count_in_waite = kPixWaitTicks;
  req_.Count_repeat = kPixResends;
  if (dispatch) {
    req_.OnData_Req = dispatch;
  } else {
    // Without the main dispatch the descriptor takes its replies itself.
    req_.OnData_Req = [this](bool& again) {
      const int n = link_.BACK_LENGHT();
      if (n > SIZE_PIX_PAGE) return;
      QByteArray b(n, '\0');
      // An empty reply is handed on as well, because onPixPage is what ends the read on it.
      if (n > 0) link_.BLOCKREADDATA(b.data(), n, 0);
      onPixPage(b, again);
    };
  }
  // Comes last, when address, waits and reply handler are all in place.
  req_.WRITE_REQUEST();
}

// Checks the reply, keeps its raw bytes, appends its samples, then either sets up the next page or
// finishes the read. The parameter again is set only when another page is wanted.
bool PixController::onPixPage(const QByteArray& data, bool& again) {
  TPixStore& ps = store_.PIX;
  const int n = int(data.size());
  // A reply that cannot be used stops the read; a read run for saving ends
  // with the reason instead of waiting for ever.
  auto stop = [&](const QString& text) {
    // The read is closed before onReadFailed runs, so the callback finds the controller idle.
    endRead();
    if (view_) view_->hideProgress();
    status(1, text);
    if ((store_.FLAG_SAVE_ALL || store_.FLAG_SAVE_PIX) && onReadFailed)
      onReadFailed(QStringLiteral("ответ на чтение измерений не годится (") + text + QLatin1Char(')'));
    return false;
  };
  if (n == 0) return stop(QStringLiteral("Нет данных измерений!"));
  const int page = link_.READ_REQ().BEG_ADRESS;
  if ((page >> 8) != 0) return stop(QStringLiteral("Неправильный адрес измерений!"));
  // This range check also guards the indexing of countBefore_ and the offset into BUF_PIX below.
  if (page < START_PIX || page > END_PIX) return stop(QStringLiteral("Неправильная страница измерений!"));
  // The first page begins a new list. Resetting the marks to -1 keeps resumeRead from cutting the
  // list by marks of an earlier read.
  if (page == START_PIX) {
    countBefore_.fill(-1);
    ps.COUNT_PIX = 0;
    ps.PIXLIST.clear();
    ps.PIXSTRLST.clear();
  }
  // Has to be noted before CONVERT_BUF_TO_LIST appends, or resumeRead would keep the samples of a
  // page about to be repeated.
  countBefore_[page - START_PIX] = int(ps.PIXLIST.size());
  const int at = (page - START_PIX) * SIZE_PIX_PAGE;
  if (ps.BUF_PIX.size() < PAGES_PIX * SIZE_PIX_PAGE) ps.BUF_PIX.resize(PAGES_PIX * SIZE_PIX_PAGE);
  // The copy is held to one page so that a longer reply cannot run into the next page's place or
  // past the buffer. A shorter one leaves the rest of its place unchanged.
  std::memcpy(ps.BUF_PIX.data() + at, data.constData(), size_t(std::min(n, SIZE_PIX_PAGE)));
  const int k = CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(data.constData()), n, ps.PIXLIST);

  // The read goes on after a full page with at least one valid sample, even if its run of samples
  // broke off early. A short page, one with no sample, or END_PIX ends it.
  if (page < END_PIX && n == SIZE_PIX_PAGE && k > 0) {
    ps.COUNT_PIX += k;
    status(1, pixtext::reading(ps.COUNT_PIX));
    const int next = page + 1;
    if (view_) view_->setProgress(next - START_PIX, 0);
    req_.Beg_adress = uint16_t(next);
    req_.Count_byte = SIZE_PIX_PAGE;
    again = true;
    return true;
  }
  endRead();
  // REFRESHPIX ignores an empty list, which is why this case fills the model and text lines
  // itself.
  if (ps.PIXLIST.isEmpty()) {
    // No samples: the list and the text lines say so, none of an earlier read stays.
    model_.setSamples(ps.PIXLIST);
    ps.PIXSTRLST = pix::pixTextLines(ps.PIXLIST);
  } else {
    REFRESHPIX(ps.PIXLIST);
  }
  if (view_) view_->hideProgress();
  // Counted from the list, as the last page's samples are not added to COUNT_PIX.
  status(1, pixtext::read(int(ps.PIXLIST.size())));
  // Called last: a save started from here needs PIXLIST and PIXSTRLST complete.
  if ((store_.FLAG_SAVE_ALL || store_.FLAG_SAVE_PIX) && onReadEnded) onReadEnded();
  return true;
}

// Unlike a rejected reply, this reports to onReadFailed only under FLAG_SAVE_PIX; FLAG_SAVE_ALL
// alone brings no callback from here.
void PixController::readEnded(const QString& reason) {
  if (!reading_) return;
  endRead();
  if (view_) view_->hideProgress();
  status(1, QStringLiteral("Чтение измерений прервано: ") + reason);
  if (store_.FLAG_SAVE_PIX && onReadFailed) onReadFailed(reason);
}

// Only the table is emptied; the samples in the store are left alone.
void PixController::sessionStarted() {
  endRead();
  model_.setSamples(QVector<TPIX>());
  if (view_) view_->hideProgress();
}

// Table and text lines are made from the same list, so they agree row for row. An empty list
// changes nothing.
void PixController::REFRESHPIX(const QVector<TPIX>& list) {
  if (list.isEmpty()) return;
  model_.setSamples(list);
  store_.PIX.PIXSTRLST = pix::pixTextLines(list);
  if (view_) view_->showPixTab();
}

// The columns are tried in the order given and the first with a match ends the search. If "12"
// occurs in three voltages and in some dates, just the three voltage rows are returned.
int PixController::find(const QString& text, QList<int>* rows) {
  QList<int> hits;
  for (int column : {PixModel::ColU, PixModel::ColI, PixModel::ColUprm, PixModel::ColDate, PixModel::ColTime}) {
    hits = model_.findRows(text, column);
    if (!hits.isEmpty()) break;
  }
  if (rows) *rows = hits;
  if (hits.isEmpty())
    status(1, QStringLiteral("Нет найдено совпадений текста : ") + text);
  else
    status(1, QStringLiteral("Найдено ") + QString::number(hits.size()) + QStringLiteral(" совпадений текста : ") + text);
  return int(hits.size());
}

// ---------------------------------------------------------------- saving

bool PixController::aFileSavePix() {
  // With FLAG_SAVE_ALL the files join the common folder and the work ends there; otherwise the
  // folder is also packed, removed and announced. Once both files are written the result is true,
  // even if packing fails.
  const bool readAll = store_.FLAG_SAVE_ALL;
  const QString root = archive.filesDir ? archive.filesDir() : QString();
  // Set before folderName is asked. A read-all keeps the folder time already in force, so its
  // files share one folder.
  if (!readAll && archive.setFolderTime) archive.setFolderTime(QDateTime::currentDateTime());
  const QString name = archive.folderName ? archive.folderName() : QString();
  if (root.isEmpty() || name.isEmpty()) return false;
  const QString folder = root + (readAll ? QString() : QStringLiteral("Izm_")) + name;
  if (!privatefiles::makeDirs(folder)) return false;
  lastFolder_ = folder;

  const QString base = baseName();
  const QString binName = base + QStringLiteral(".br");
  bool ok = WRITEPIXSTOFILE(folder, binName, store_.VER_PO, store_.PIX.PIXLIST);
  if (ok) {
    const QString stamp = archive.contextStamp ? archive.contextStamp() : QString();
    ok = WRITETEXTPIX(folder, base + QLatin1Char('_') + stamp + QStringLiteral(".csv"), store_.VER_PO,
                      pix::kExportCaption, store_.BRX, store_.BTX, store_.PIX.PIXSTRLST);
  }
  if (!ok) {
    const QString text = QStringLiteral("Ошибка сохранения файла : ") + base;
    status(0, text);
    mainStatus(0, text);
    return false;
  }
  const QString shortName = pixtext::shortDirName(folder);
  status(0, QStringLiteral("Сохранён : ") + shortName);
  status(1, binName);
  mainStatus(0, shortName);
  if (readAll) {
    mainStatus(1, QStringLiteral("Сохранены все файлы"));
    return true;
  }
  mainStatus(1, binName);
  // Without the trailing slash "/x/Izm_N/" gives "/x/Izm_N.zip" beside the folder; with it the
  // archive would land inside the folder being packed.
  QString dir = folder;
  while (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  const QString zip = dir + QStringLiteral(".zip");
  // An unset pack counts as a failure. Returning here keeps the folder, which then holds the only
  // copy of the files.
  if (!archive.pack || !archive.pack(zip, folder)) {
    mainStatus(1, QStringLiteral("Ошибка ZIP файла"));
    return true;
  }
  mainStatus(1, QStringLiteral("создан ZIP файл"));
  const bool removed = archive.removeFolder ? archive.removeFolder(folder) : QDir(folder).removeRecursively();
  if (!removed) mainStatus(0, QStringLiteral("Ошибка удаления"));
  const QFileInfo zi(zip);
  prompt_.message(QStringLiteral("Окончена запись файла\r") + zi.fileName() + QStringLiteral("\rв папку\r") +
                  zi.absolutePath() + QStringLiteral("\rиз аппарата посредством ППО."));
  if (archive.fillWindowsList) archive.fillWindowsList();
  return true;
}

// ---------------------------------------------------------------- loading

bool PixController::aFileLoadPix() {
  // Takes the samples either from the folder of a running load-all or from an archive the user
  // picks, which is unpacked first. Only in the second case is there a private copy to remove.
  const bool loadAll = store_.FLAG_LOAD_ALL;
  QString folder;
  QString archivePath;
  std::unique_ptr<::archive::UnpackedArchive> unpacked;
  if (loadAll) {
    folder = loadAllFolder ? loadAllFolder() : QString();
    archivePath = store_.ARCHIVE.loadArchive;
  } else {
    archivePath = archive.chooseArchive ? archive.chooseArchive() : QString();
    if (archivePath.isEmpty()) return false;  // cancelled
    // The name is looked at before anything is unpacked.
    const QString archiveName = QFileInfo(archivePath).fileName();
    if (archiveName.contains(QStringLiteral("Params_")) || archiveName.contains(QStringLiteral("Event_"))) {
      prompt_.message(QStringLiteral("Файл не содержит измерений"));
      return false;
    }
    // Into a private folder of its own, never beside the archive; it goes
    // when the load ends, loaded or not.
    unpacked = std::make_unique<::archive::UnpackedArchive>(archivePath);
    if (!unpacked->ok()) {
      mainStatus(0, QStringLiteral("ошибка распаковки"));
      prompt_.message(unpacked->failureText());
      return false;
    }
    folder = unpacked->folder();
  }
  const QString fileName = store_.BRX && !store_.BTX ? QStringLiteral("izm_rx.br") : QStringLiteral("izm_tx.br");
  // Read into a local list, so a refused file leaves PIXLISTREAD as it was.
  QVector<TPIX> loaded;
  QString why;
  const bool ok = !folder.isEmpty() && READPIXSFROMFILE(folder, fileName, loaded, &why);
  // A load-all names a damaged file at its end; an archive without samples has none to name.
  if (!ok && !folder.isEmpty() && QFileInfo::exists(folder + fileName)) store_.ARCHIVE.refuse(fileName, why);
  if (ok) {
    store_.PIX.PIXLISTREAD = loaded;
    // The measurements are on the version-7 journal window.
    store_.ARCHIVE.loadedJournals = TLoadedJournals::V7;
    REFRESHPIX(store_.PIX.PIXLISTREAD);
    // The folder is named as the archive's, not as its private copy.
    const QString shown = archivePath.isEmpty() ? folder : ::archive::shownFolder(archivePath);
    status(0, QStringLiteral("файл измерений загружен из: ") + pixtext::shortDirName(shown));
    status(1, fileName);
  } else {
    status(0, QStringLiteral("Ошибка загрузки файла : ") + fileName);
  }
  if (unpacked) {
    // Removed explicitly, rather than left to the destructor, so that a failure can be shown. It
    // does not change the result of the load.
    if (!unpacked->remove()) mainStatus(0, QStringLiteral("Ошибка удаления"));
    if (ok) {
      const QFileInfo ai(archivePath);
      prompt_.message(QStringLiteral("Окончена загрузка файла\r") + ai.fileName() + QStringLiteral("\rиз папки\r") +
                      ai.absolutePath() + QStringLiteral("\rв окна ППО."));
      if (!unpacked->skipped().isEmpty()) prompt_.message(unpacked->skippedText());
    }
  }
  return ok;
}
