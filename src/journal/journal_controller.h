#pragma once
// Command logic of the event journals: block reading of the version-7
// journals with the three-journal sequence, page reading of the old ring,
// the redraws of both journal windows, the journal files and exports.
//
// No widgets here. The main window's link and panels are reached through
// TJournalPort (filled by attachJournal in app/journal_link), the journal
// windows through JournalView, modal questions through Prompt.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "core/prompt.h"
#include "core/job_runner.h"
#include "core/store.h"
#include "journal/event_model.h"
#include "journal/event_old.h"

// The two journal windows.
enum class JournalWindow { V7, Old };

// What the controller needs from the main window and its link.
struct TJournalPort {
  std::function<void(uint16_t addr)> queueEventBuf;    // "rdEventBuf" at addr (1024 bytes)
  std::function<void(uint16_t addr)> queueEventTail;   // "wrEventTail" at addr
  std::function<void(uint16_t addr)> queueEventPage;   // "rdEvent" at addr (128 bytes)
  std::function<void(int panel, const QString&)> mainStatus;
  std::function<void(int state)> readLamp;             // TLED_SOST of led_read
  std::function<void()> linkAlive;                     // led_link green, LINKED
  std::function<void(int pos, int max)> mainProgress;  // SETPROGRESS on the main bar
  std::function<void()> hideMainProgress;
  std::function<void(const QString&)> mainProgressLabel;
  std::function<void()> refreshVis;
  std::function<void(const QString&)> verPoLabel;      // lblVerPo
  std::function<void(bool)> fillWindowsList;
  std::function<QString()> filesDir;                   // archive root, ends with "/"
  std::function<void()> dropEventPages;                // the queued "rdEvent" goes
  std::function<void()> dropEventBlocks;               // the queued "rdEventBuf" and "wrEventTail" go
};

// What the controller shows in the journal windows.
class JournalView {
 public:
  virtual ~JournalView() = default;
  virtual void setStatus(JournalWindow w, int panel, const QString& text) = 0;
  virtual void setProgress(JournalWindow w, int pos, int max) = 0;
  virtual void hideProgress(JournalWindow w) = 0;
  virtual void setProgressLabel(const QString& text) = 0;  // lblProgress of the version-7 window
  virtual void showEventsTab() = 0;
  // The controls follow the controller's state (rgEvPage, rgBufEv, chkAnyEv, ...).
  virtual void syncControls() = 0;
};

class JournalController : public QObject {
  Q_OBJECT
 public:
  JournalController(TStore& store, Prompt& prompt, QObject* parent = nullptr);

  TJournalPort port;
  void setView(JournalView* v) { view_ = v; }

  // Work of the read-all sequence and the archive, each optional.
  struct Hooks {
    // A version-7 journal (page 0..2) was read to its end during the
    // three-journal sequence; the stage that follows has been run.
    std::function<void(int page)> v7JournalRead;
    // The version-7 files were written into folder (ok) or not.
    std::function<void(const QString& folder, bool ok)> v7Saved;
    // The old ring was read completely while a save of it was asked for
    // (FLAG_SAVE_ALL or FLAG_SAVE_EVENT). Unset: the journal saves itself.
    std::function<void()> oldJournalRead;
    // The old ring could not be read while a save of it was asked for;
    // true when the one that asked tells the user (no box of the journal's own).
    std::function<bool()> oldJournalFailed;
  } hooks;

  // ---- version-7 window state (the controls show it)
  int rgEvPage = 0;         // 0..2
  int rgBufEv = 0;          // 0 new, 1 all
  bool chkAnyEv = false;    // combined journal
  int rgSort = 0;           // 0..3
  bool chkGoodDate = false;
  QDate date = QDate::currentDate();
  bool rgEvPageEnabled = true;
  int CNT_PROGRESS = 0;
  TEventListModel& model() { return model_; }
  TOldEventModel& oldModel() { return oldModel_; }

  // ---- version-7 reading
  void aReadEvent_v7();
  // The link's queue ran empty: over Ethernet the journal is polled block by
  // block; on a serial line only while the three-journal read runs (its
  // block reads are driven from here on either line).
  void idleRead(bool ethernet);
  // A block of the journal being read whole got no valid reply: the journal
  // is asked for all its events again and read from its start (a unit may
  // have moved on to the next block, so no block is asked twice). False when
  // the journal has been started over too often: the read fails.
  bool restartJournalAfterLostBlock();
  static constexpr int kJournalRestarts = 3;
  // The journal being read whole starts over (the read-all tries its stage
  // again): asked for all its events, its list emptied, a fresh count of
  // restarts; false when no three-journal read is under way.
  bool restartJournal();
  // The three-journal read cannot go on (its blocks are lost): it ends, the
  // status says why and a box after the handler says what to do.
  void journalsV7Failed(const QString& reason);
  // The connection was lost in the middle of a journal: what arrives until
  // it is started over is not taken (a read under way may be anywhere in
  // the unit's stream).
  void holdSequenceV7();
  // The three-journal read is under way (stages 0..2).
  bool readingJournalsV7() const { return stage_ >= 0 && stage_ < 3; }
  // Reply of "rdEventBuf" read from begAddress; returns the next begin address.
  uint16_t ONRDEVENT(const QByteArray& data, uint16_t begAddress, bool& repeat);
  void aWriteTailEvent();
  // "wrEventTail" for one journal page with its own selection (0 new, 1 all).
  void writeTail(int page, int source);
  // The data byte of "wrEventTail" sent to addr (page × 256).
  QByteArray eventTailPayload(uint16_t addr) const;
  // The unit acknowledged "wrEventTail": outside a sequence the read shown
  // so far has ended, and the journal window's and the main window's
  // progress bars go.
  void onEventTailWritten();
  // Control changes, from a click or from code (same effect).
  void setEvPage(int i);
  void setBufEv(int i);
  void setAnyEv(bool on);
  void setSort(int i);
  void setGoodDate(bool on);
  void setDate(const QDate& d);
  // The three-journal sequence; run on its own it is the job "Сохранить все
  // события вер.7" until it ends.
  void aReadEventAll_v7();
  // "Прервать" of the three-journal sequence run on its own: its queued
  // blocks go, each journal is set back to new events, the status says so.
  void cancelSequenceV7();
  void runStageV7(int stage);  // 0..3 (ST_EV7_0 .. ST_EV7_3)
  // The read-all ended: packed into its archive (the label reads "100%",
  // as the main window's) or stopped (the label reads as outside a read).
  void readAllEnded(bool packed);
  int stageV7() const { return stage_; }
  // The read-all that ran the sequence ended on a failure: the journals go
  // back to new events, shown combined, and nothing is saved. Without this
  // the source stayed "all events", and the next read replaced a journal's
  // list with only the events that came after.
  void abandonSequenceV7();
  // A new unit session: the lists are empty, the windows show so, a
  // three-journal read under way is left.
  void sessionStarted();
  // Redraw of the version-7 window; from file when no unit is linked.
  void REFRESHEVENTSLIST(bool fromFile);
  void redraw() { REFRESHEVENTSLIST(!store_.LINKED); }
  // Find: rows selected.
  std::vector<int> btnFindTextClick(const QString& text);

  // ---- old journal
  // A read of its own (no sequence around it) is the job "Читать события из ПРЦ".
  void aReadEvent();
  void aReadEventAll();
  // "Прервать" of an old-journal read of its own: the queued page goes, the status says so.
  void cancelOldRead();
  void startOldRead() { aReadEvent(); }
  // Reply of "rdEvent" read from begAddress; returns the next begin address.
  uint16_t onOldPage(const QByteArray& page, uint16_t begAddress, bool& again);
  void onOldReadFailed();
  void REFRESHEVENTS();

  // ---- files
  void aFileSaveEvent_v7();
  bool aFileSaveEvent();  // false when the files could not be written
  void aFileLoadEvent_v7();
  void aFileLoadEvent();
  // The file routines with an explicit folder (ends with "/").
  bool saveV7ToFolder(const QString& dir);
  bool saveOldToFolder(const QString& dir);
  bool loadV7File(const QString& path);
  bool loadOldFile(const QString& path);
  bool loadV7FromFolder(const QString& dir);
  bool loadOldFromFolder(const QString& dir);
  // aFileSaveEvent_v7 is enabled.
  bool v7EventsPresent() const;

  // Time source (tests).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  void setStatus(JournalWindow w, int panel, const QString& t);
  void mainStatus(int panel, const QString& t);
  void setCntProgress(int v);
  void sync();
  void startAllRead(int page);
  // The journal of the running stage is asked for all its events again and read from its start.
  void startOver();
  QString saveFolder();
  QString contextStamp() const;

  TStore& store_;
  Prompt& prompt_;
  JournalView* view_ = nullptr;
  TEventListModel model_;
  TOldEventModel oldModel_;
  int stage_ = -1;
  OwnJob oldJob_;
  OwnJob v7Job_;
  int lastLamp_ = -1;
  int restarts_ = 0;  // of the journal being read whole
  bool held_ = false;  // the journal waits to be started over
  // The source (0 new, 1 all) last chosen for each journal.
  int tailSource_[MAX_PAGE_EV] = {};
  // The last value a stage gave CNT_PROGRESS: the blocks of a journal count
  // up from it, at most to just below the next stage's value.
  int stageProgress_ = 0;
  // Reads queued so far, and their number when the current stage began: a
  // reply counts for a stage only when its read was sent after the stage began.
  qint64 readSeq_ = 0;
  qint64 stageReadMark_ = 0;
};
