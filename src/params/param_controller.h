#pragma once
// Command logic of the parameter window: read replies into the records and
// onto the pages, the editor's values into the edit copies and the write
// blocks, the change marks of the pages and the leave-page prompt, and the
// parameter read and write actions. No widgets: the window is reached
// through ParamView (implemented by the window, and by a recording view in
// tests). Every page routine works from the field table (params/param_fields).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/job_runner.h"
#include "core/prompt.h"
#include "core/store.h"
#include "params/param_codec.h"
#include "params/param_fields.h"

class ParamController;

// What the controller needs from the link and the main window.
struct TParamPort {
  // Byte count the request catalogue gives request id now; nullopt when it
  // must not be sent.
  std::function<std::optional<int>(const QString& id)> requestCount;
  // Queues request id (a read or a write, as the catalogue says) on its
  // descriptor with that count; false when it must not be sent.
  std::function<bool(const QString& id)> queue;
  std::function<void(int panel, const QString& text)> mainStatus;
  // Takes the unit out of service (before a parameter write of a unit in service).
  std::function<void()> aVivod;
  // Fills the main controller's parameter hooks with the controller (nullptr: clears them).
  std::function<void(ParamController*)> attach;
  // Number of the link session now: a question answered after it changed
  // (the unit went, another came) was asked of a unit no longer there.
  std::function<int()> session;
};

// What the controller needs from the parameter window.
class ParamView {
 public:
  virtual ~ParamView() = default;
  // Controls by name (field table names, numbered for families).
  virtual params::ControlValue controlValue(const QString& control) const = 0;
  virtual void setControlValue(const QString& control, const params::ControlValue& v) = 0;
  virtual int listItemCount(const QString& control) const = 0;
  virtual void setListItems(const QString& control, const QStringList& items) = 0;
  virtual void setControlMarked(const QString& control, bool red) = 0;
  // A control showing a stored value outside its field's range: the note
  // tells what is shown and written instead (empty: the value is in range).
  virtual void setControlOutOfRange(const QString& control, const QString& note) = 0;
  // A control showing an address a task template holds (the editor's
  // default, not a unit's own): the note says so (empty: a real value).
  virtual void setControlTemplate(const QString& control, const QString& note) = 0;
  virtual void setControlEnabled(const QString& control, bool on) = 0;
  virtual void setGroupEnabled(int page, const QString& caption, bool on) = 0;
  // Block n (1..4) of a command page: its check lists and sub-groups.
  virtual void setBlockVisible(int page, int block, bool on) = 0;
  virtual void setPageEnabled(int page, bool on) = 0;
  virtual int currentPage() const = 0;
  virtual void setCurrentPage(int page) = 0;
  // Status bar of the window, panels 0 and 1.
  virtual void setStatusText(int panel, const QString& text) = 0;
  // Both progress bars (the window's and the main window's).
  virtual void setProgress(int position, int max) = 0;
  virtual void hideProgress() = 0;
};

class ParamController : public QObject {
 public:
  ParamController(TStore& store, Prompt& prompt, TParamPort port, QObject* parent = nullptr);
  ~ParamController() override;

  // A view set later than the records (a window built when first opened)
  // gets the page enables and status texts said before it existed; fill it
  // from the records with refillParamEditor().
  void setView(ParamView* view);
  ParamView* view() const { return view_; }
  // Developer view of the main window (enable rules of the pages).
  std::function<bool()> developerView;

  // ---- hooks for work done elsewhere (each optional)
  // A parameter block was read while a parameter save / save-all runs.
  std::function<void(params::ParamBlock block)> onReadStageDone;
  // An acknowledged write: the XML configuration file under the offline name.
  std::function<void()> saveXmlAfterWrite;
  // An acknowledged Tx/Rx write: the passport's configuration date.
  std::function<void(const QString& confDate)> setConfDate;

  // ---- entries for the main controller's hooks
  void onParamRead(const QString& id, const QByteArray& data);
  QByteArray paramPayload(const QString& id, int count);
  void onParamWritten(const QString& id);
  // The unit refused the write: the window says so, keeps its edits and
  // marks, and the read-back queued with a page's write is not shown.
  // The unit refused a parameter write / left it unanswered: the result
  // panel says which block was not written, and a box after the handler
  // says what to do.
  void onParamWriteRefused(const QString& id);
  void onParamWriteFailed(const QString& id);
  // A parameter request whose connection ended before its answer: a write
  // says it was not done and its edits stay marked for a new write.
  void onParamRequestEnded(const QString& id, const QString& reason);
  static QString writeFailedBox(params::ParamBlock block, bool refused);
  void onParamReadFailed(const QString& id);
  // Refills every page from the records in memory (no link needed).
  void refillParamEditor();
  // Records were loaded from a file (.br, XML, BIN): edit copies start from
  // them and every page is refilled.
  void recordsLoaded();
  // A new unit session: no edits or pending read-backs of the last unit
  // carry over; the editor shows the cleared records until the new unit's arrive.
  void sessionStarted();
  void setParamKindPages(bool txEnabled, bool rxEnabled);
  void setPkdPageEnabled(bool enabled);
  // Fills the main controller's parameter hooks with this controller.
  void install();

  // ---- actions
  void aReadParam();
  void aReadParamLn();
  void aReadParamTcp();
  // Every write is followed by the read-back of its block, so that the
  // window then shows what the unit holds (a refused write keeps the edits).
  // True when the write was queued.
  bool aWriteParam();
  bool aWriteParamLn();
  bool aWriteParamTcp();
  // Asked before the board record of a task template is first written.
  static const QString kTemplateBoardQuestion;
  // The tooltip of an address a template holds.
  static const QString kTemplateFieldNote;

  // ---- pages (REFRESH_PARAM / READ_PARAM / COMPEDIT / DEFCOLOR)
  void refreshTx();
  void refreshRx();
  void refreshLn();
  void refreshTcp();
  void takeTx();
  void takeRx();
  void takeLn();
  void takeTcp();
  // Compares page index `page` (0..4); true when nothing differs.
  bool COMPEDIT(int page);
  void DEFCOLOR(int page);

  // ---- window events
  // A control of a page was changed by the user.
  void controlEdited(int page);
  // The user finished typing into an edit: a number outside its clamps shows
  // the value it is taken as.
  void controlFinished(const QString& control);
  // The page control is about to leave `oldPage` / has changed to the current
  // page. Only a change the user made asks the leave-page question; the
  // program's own switches (a refresh, a page disabled) never do.
  void pageChanging(int oldPage);
  void pageChanged(bool byUser = true);

  // A status text of the window (panel 0 or 1), kept for a window made later.
  void showStatus(int panel, const QString& text) { setStatus(panel, text); }

  // Texts.
  static QString shortReplyText(int received, int expected);

 private:
  static QString notWrittenText(params::ParamBlock block);
  void keepEdits(const QString& id, params::ParamBlock block);
  params::FieldFacts facts(bool rx) const;
  void showRows(int page, bool rx);
  void takeRows(int page, bool rx);
  void showOldLnRows(bool rx);
  void takeOldLnRows(bool rx);
  void applyEnables(int page, bool rx);
  void applyLnGroups();
  void refillGps(const QString& control);
  bool queueWrite(const char* id);
  // A write of a block and its read-back.
  bool writeAndReadBack(const char* wr);
  void showRow(const params::FieldRow& r, const params::FieldFacts& f);
  // The note of a row whose value is a template's address; empty otherwise.
  QString templateNote(const params::FieldRow& r) const;
  bool queueRead(const char* id);
  void setStatus(int panel, const QString& text);

  TStore& store_;
  Prompt& prompt_;
  TParamPort port_;
  ParamView* view_ = nullptr;
  // What the view was told, kept for a view that comes later.
  std::optional<std::pair<bool, bool>> kindPages_;
  std::optional<bool> pkdPage_;
  QString status_[2];
  bool refreshing_ = false;
  // The write queued together with its read-back.
  QString readBackOf_;
  // The read-back of a refused write: its reply is not taken into the window.
  QString dropRead_;
  // A write with its read-back is the job "Запись параметров" until the
  // read-back's outcome (or the session's end).
  OwnJob writeJob_;
  QString jobReadBack_;
  void endWriteJob(const QString& id);
};
