#pragma once
// The read-all sequence: one command reads everything the unit holds -
// parameters, local network, Ethernet board, journals, measurements - into
// one folder of the archive and packs it. The same stage machine carries the
// single-purpose reads (parameters, old journal, version-7 journals,
// measurements, each read and saved). Reply handlers advance it through the
// completion calls; nothing waits in a loop.
//
// The work of each stage is done by the subsystems through ReadAllSteps;
// the screen is reached through ReadAllView, questions through Prompt.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/prompt.h"
#include "core/queued_prompt.h"
#include "core/store.h"

enum TSTAGE_REQ : int {
  ST_NONE = 0,
  ST_PARAM_TX = 1,
  ST_PARAM_RX = 2,
  ST_PARAM_LN = 3,
  ST_PARAM_TCP = 4,
  ST_EV = 5,
  ST_EV7_0 = 6,
  ST_EV7_1 = 7,
  ST_EV7_2 = 8,
  ST_EV7_3 = 9,
  ST_PIX = 10,
  ST_SAVE_PIX = 11,
  ST_SAVE_PARAM = 12,
  ST_SAVE_EVENT = 13,
  ST_SAVE_ALL = 14,
  ST_STOP = 15,
};

namespace readall {

// Stage adjustment made on entry to REQ_RD_ALL.
TSTAGE_REQ adjustStage(TSTAGE_REQ stage, int verPo, bool ethernet);
// Status text of a stage (empty for stages that show none).
QString stageText(TSTAGE_REQ stage);
// Progress of a stage in percent, -1 for stages that do not set it.
int stageProgress(TSTAGE_REQ stage);
// Name of a stage in messages.
QString stageName(TSTAGE_REQ stage);
// Status text when a stage's request stayed unanswered.
QString noAnswerText(TSTAGE_REQ stage);
// Status text when the unit refused a stage's request.
QString refusedText(TSTAGE_REQ stage);
// The stage waits for the reply to this request.
bool stageWaitsFor(TSTAGE_REQ stage, const QString& id);

// Text and caption of the save offer.
extern const QString kOfferText;

// The message of a read that ended before its archive was made: the stage
// it stopped at and why.
QString failedText(TSTAGE_REQ stage, const QString& reason);
// A reading stage that can be tried again when it fails.
bool stageRetriable(TSTAGE_REQ stage);
// Status text of a stage tried again (attempt n of the retries).
QString retryText(TSTAGE_REQ stage, int n, const QString& reason);
// The line of the closing box that tells how many retries were needed.
QString retriesLine(int retries);

}  // namespace readall

// What each stage does. Unset steps do nothing; a read step that is unset or
// returns false (nothing was sent) counts as done, and the sequence goes on.
struct ReadAllSteps {
  // aReadParamAll: leave the start view.
  std::function<void()> leaveStartView;
  // The parameter-file command that starts the reading ("Сохранить
  // параметры в файл"); unset: the controller's own aReadParamAll.
  std::function<void()> readParamAll;
  // Queue the reads; true when a request went out.
  std::function<bool()> readParamTx;   // "rdParamTx" (and the editor's first page)
  std::function<bool()> readParamRx;   // "rdParamRx" (and the editor's third page)
  std::function<bool()> readParamLn;   // "rdParamLn"
  std::function<bool()> readParamTcp;  // "rdParamTcp"
  std::function<bool()> readOldJournal;  // "rdEvent" from address 0
  // Journal window: journal n, source all (true) or new, selection sent.
  std::function<bool(int journal, bool all)> readJournalV7;
  // Journal window: the combined list of the three journals.
  std::function<void()> showJournalsV7;
  // Journal window: a journal stage failed, the three-journal read is left.
  std::function<void()> abandonJournalsV7;
  // Journal window: the journal of the running stage is read again from its
  // beginning (all its events asked for, its list emptied); false when it
  // cannot be.
  std::function<bool()> restartJournalV7;
  // The connection was lost in a stage: the stage's requests still queued
  // go, and the journal being read holds still until it is started again.
  std::function<void()> holdReads;
  // The measurements are read on from the page that failed (the samples of
  // the pages before it stay); false when nothing is sent.
  std::function<bool()> resumePix;
  std::function<bool()> readPix;       // aReadPix
  // Saves (each reports its own errors).
  std::function<void()> saveParams;    // aFileSaveParam
  std::function<void()> saveOldJournal;  // aFileSaveEvent
  std::function<void()> saveJournalsV7;  // aFileSaveEvent_v7
  std::function<void()> savePix;         // aFileSavePix
  // Archive.
  std::function<void(const QDateTime&)> setFolderTime;  // FOLDERDATETIME
  std::function<QString()> folderPath;  // the read-all folder, ending in "/"
  std::function<bool(const QString& zip, const QString& folder)> pack;
  // The archive just packed opens again and reads whole; else the reason.
  std::function<bool(const QString& zip, QString* why)> checkArchive;
  std::function<bool(const QString& folder)> removeFolder;
  std::function<void()> fillWindowsList;  // FILLWINDOWSLIST(false)
  // Link facts.
  std::function<bool()> ethernetMode;
  // Without a unit.
  std::function<bool()> passportEmpty;
  std::function<void()> openPassport;
  std::function<void()> saveXml;
  // Save offer.
  std::function<bool()> passportVendorBlank;
  std::function<void()> fillPassportFromContext;
  std::function<QString()> deviceNumber;
  std::function<bool()> startViewOn;
};

// The main window side of the sequence.
class ReadAllView {
 public:
  virtual ~ReadAllView() = default;
  virtual void setStatus(int panel, const QString& text) = 0;
  virtual void setProgressLabel(const QString& text) = 0;  // lblProgress
  virtual void setProgress(int percent) = 0;                // ProgressBar1 shown, 0..100
  virtual void hideProgress() = 0;
  virtual void setWaitCursor(bool on) = 0;
};

class ReadAllController : public QObject {
  Q_OBJECT
 public:
  ReadAllController(TStore& store, Prompt& prompt, QObject* parent = nullptr);

  ReadAllSteps steps;
  void setView(ReadAllView* view) { view_ = view; }

  TSTAGE_REQ STAGE_REQ = ST_NONE;
  int CNT_PROGRESS = 0;
  QTimer Timer2;  // the one-second save offer

  // ---- commands
  void aReadAll();
  void aReadParamAll();
  void aReadEventAll();
  void aReadEventAll_v7();
  void aReadPixAll();
  // Runs the sequence from a stage (the parameter-file command hands over here).
  void readFromStage(int stage);
  // Acts on the current stage.
  void REQ_RD_ALL();

  // ---- completions, called by the reply handlers
  void paramBlockRead();   // "rdParamTx" / "rdParamRx"
  void localNetRead();     // "rdParamLn"
  void tcpRead();          // "rdParamTcp"
  void paramRead(const QString& id);  // any of the four, by identifier
  void oldJournalRead();
  void journalV7Read();    // the journal of the current stage is read whole
  void journalsV7Saved();
  void pixRead();
  // A request stayed unanswered (after the link's resends); when it is the
  // request the current stage waits for, the sequence ends (true).
  bool requestFailed(const QString& id);
  // The unit refused the request the current stage waits for: the sequence
  // ends as with an unanswered one; true when it did.
  bool requestRefused(const QString& id);
  // The stage could not go on (a reply that cannot be used, a folder or file
  // that cannot be written): the sequence ends with the reason.
  void stageFailed(TSTAGE_REQ stage, const QString& reason);
  // The connection was switched off: a running sequence ends at once,
  // nothing is packed.
  void linkDown(const QString& reason);
  // The connection was lost and comes back by itself: a running sequence
  // waits for the session to hold (then its stage is tried again) or ends
  // when its retries are used up, another unit answers or the wait is too long.
  void linkLost(const QString& reason);
  // The same unit answers again after a reconnect.
  void sessionResumed();
  // A new unit session began: a running sequence ends.
  void sessionStarted();
  // The engineer cancels the running sequence: it stops after the request
  // in flight, keeps nothing half-made and says so.
  void cancel();
  // A reading stage could not go on (no answer after the link's resends, or
  // a reply that cannot be used): it is tried again unless its retries are
  // used up, then the sequence ends with the reason.
  void readFailed(TSTAGE_REQ stage, const QString& reason);
  // A journal started over by itself after a lost block (counted in the summary).
  void countRetry() { ++retries_; }

  // A failed stage is tried again at most this often.
  static constexpr int kStageRetries = 3;
  // Retries needed by the running (or last) read.
  int retries() const { return retries_; }
  // How long a lost connection is waited for (the reconnect runs meanwhile).
  void setResumeWait(int ms) { resumeTimer_.setInterval(ms); }
  // The sequence waits for the unit to be back.
  bool waitingForUnit() const { return awaitingSession_; }

  // ---- save offer
  void startSaveOffer();
  void Timer2Timer();

  bool running() const;
  // Messages queued for the engineer and not shown yet (the boxes are shown
  // from the event loop, never from a reply handler).
  int messagesPending() const { return boxes_.pending(); }

 signals:
  // The sequence ended: packed (true) or stopped (false).
  void finished(bool packed);

 private:
  void setStage(TSTAGE_REQ s) {
    if (s != STAGE_REQ) stageRetries_ = 0;
    STAGE_REQ = s;
    releaseJob();
  }
  // A sequence started by a command owns the job runner until it ends;
  // false (nothing starts) while another job runs.
  bool takeJob(const QString& name);
  void releaseJob();
  // Tries the stage again when retries are left (true).
  bool retryStage(TSTAGE_REQ at, const QString& reason);
  void rerunStage(TSTAGE_REQ at);
  // The reason of a giving-up, with the retries spent on the stage.
  QString withRetries(const QString& reason) const;
  void progress(int percent);
  void status(int panel, const QString& text);
  void endSavingStage();
  void finishReadAll();
  void endSequence();
  // Ends the sequence with a message naming the stage and the reason; the
  // folder of a read-all goes unless it was there before.
  void fail(TSTAGE_REQ at, const QString& reason);
  void notify(const QString& text, bool error = false);
  void askSaveOffer();
  // The read-all folder was written as far as this stage: false (and the
  // sequence ended) when it is missing.
  bool folderWritten(TSTAGE_REQ at);
  // Ends the sequence when `id` is the running stage's own request.
  bool stageRequestEnded(const QString& id, QString (*text)(TSTAGE_REQ), const QString& reason);
  bool call(const std::function<bool()>& f) { return f && f(); }
  void call(const std::function<void()>& f) {
    if (f) f();
  }

  TStore& store_;
  Prompt& prompt_;
  // The program's one queue of boxes when the prompt is that queue, else a
  // queue of the controller's own in front of the prompt.
  std::unique_ptr<QueuedPrompt> ownBoxes_;
  QueuedPrompt& boxes_;
  ReadAllView* view_ = nullptr;
  QString folder_;
  bool folderPreexisted_ = false;
  bool jobOwned_ = false;
  int sessionSerial_ = 0;  // new unit sessions seen: an offer of an older one is not asked
  int stageRetries_ = 0;  // of the running stage
  int retries_ = 0;       // of the whole read
  bool awaitingSession_ = false;
  QString lostReason_;
  QTimer resumeTimer_;
};
