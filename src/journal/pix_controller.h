#pragma once
// Measurements: reading the unit's FRAM sample pages ("rdPix"), the
// measurement list, saving the samples with their text export and loading
// them back. No widgets: the journal window's measurement tab is reached
// through PixView, archive work through the routines of PixArchive.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

#include "core/prompt.h"
#include "core/job_runner.h"
#include "core/store.h"
#include "journal/pix_model.h"

class TLink_mb;
class TReq_mb;

// The window side of the measurement tab.
class PixView {
 public:
  virtual ~PixView() = default;
  // Status panels of the journal window.
  virtual void setStatus(int panel, const QString& text) = 0;
  // The window's progress bar (SETPROGRESS / HIDEPROGRESS).
  virtual void setProgress(int position, int max) = 0;
  virtual void hideProgress() = 0;
  // Brings the measurement tab to the front (the model was refilled).
  virtual void showPixTab() = 0;
  // Status panels of the main window.
  virtual void setMainStatus(int panel, const QString& text) = 0;
};

// Archive routines the measurement files use. Unset ones do nothing and fail.
struct PixArchive {
  std::function<QString()> filesDir;                 // archive root, ending in "/"
  std::function<void(const QDateTime&)> setFolderTime;  // FOLDERDATETIME
  std::function<QString()> folderName;               // folder of a save, ending in "/"
  std::function<QString()> contextStamp;             // unit-clock stamp of the text export
  std::function<bool(const QString& zip, const QString& folder)> pack;
  std::function<bool(const QString& folder)> removeFolder;
  // Asks for an archive to load: its path, empty when cancelled. The load
  // unpacks it into a private folder of its own.
  std::function<QString()> chooseArchive;
  std::function<void()> fillWindowsList;
};

// Texts of the measurement tab.
namespace pixtext {
QString reading(int count);  // "Чтение %d отсч. с измерениями из FRAM"
QString read(int count);     // "Прочитано %d отсч. с измерениями из FRAM"
// GET_SHORT_DIRNAME: up to five leading path elements dropped.
QString shortDirName(const QString& dirName);
}  // namespace pixtext

class PixController : public QObject {
  Q_OBJECT
 public:
  PixController(TStore& store, Prompt& prompt, TLink_mb& link, TReq_mb& request, QObject* parent = nullptr);

  void setView(PixView* view) { view_ = view; }
  PixArchive archive;
  // The page read ended normally while a read-all or a read-and-save runs.
  std::function<void()> onReadEnded;
  // A read run for saving stopped on a reply it cannot use (empty, wrong
  // address or page): the reason, for the sequence to end with.
  std::function<void(const QString& reason)> onReadFailed;
  // The main window's reply dispatch, which hands "rdPix" replies to
  // onPixPage and keeps the lamps; unset, the descriptor reads its replies itself.
  std::function<void(bool& again)> dispatch;
  // During load-all: the unpacked folder the files come from.
  std::function<QString()> loadAllFolder;

  PixModel& model() { return model_; }
  Prompt& prompt() { return prompt_; }
  TPixStore& pixStore() { return store_.PIX; }

  // aReadPix: the first page request. A read of its own (no sequence around
  // it) is the job "Читать измерения" until it ends.
  void aReadPix();
  // "Прервать" of a read of its own: the queued page goes, the samples read
  // so far stay, the status says so.
  void cancelRead();
  // Drops the page request still queued (set by whoever owns the link's queue).
  std::function<void()> dropPageRequests;
  // The read goes on from the page whose request failed: the samples of the
  // pages before it stay, those taken from it on (if any) go. False when
  // no read was under way (nothing is sent).
  bool resumeRead();
  // Reply of "rdPix" (the dispatch hook): false when the reply was rejected.
  bool onPixPage(const QByteArray& data, bool& again);
  // Draws a sample list on the measurement tab.
  void REFRESHPIX(const QVector<TPIX>& list);
  // A new unit session: the list shows no samples.
  void sessionStarted();
  // The connection of a running read ended: the read stops with the reason.
  void readEnded(const QString& reason);
  // Saves PIXLIST; true when both files were written.
  bool aFileSavePix();
  // Loads a sample file (from the load-all folder or a chosen archive).
  bool aFileLoadPix();
  // Search of the find box; the matching rows go to *rows.
  int find(const QString& text, QList<int>* rows = nullptr);

  // Names of the sample file and the base of its text export.
  QString baseName() const;
  QString lastSavedFolder() const { return lastFolder_; }

 private:
  void status(int panel, const QString& text);
  void mainStatus(int panel, const QString& text);
  void readFrom(int page);
  // The read is over, whatever way: its own job is given back.
  void endRead();

  TStore& store_;
  Prompt& prompt_;
  TLink_mb& link_;
  TReq_mb& req_;
  PixView* view_ = nullptr;
  PixModel model_;
  QString lastFolder_;
  // Samples in the list before each page of the sample area was taken.
  QVector<int> countBefore_ = QVector<int>(PAGES_PIX, 0);
  bool reading_ = false;  // a page read was sent and has not ended
  OwnJob job_;
};
