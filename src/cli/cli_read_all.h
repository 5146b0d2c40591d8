#pragma once
// read-all of zarnik-cli: the window's read-all sequence (ReadAllWiring with
// the parameter, parameter-file, journal and passport controllers, wired as
// the window wires them) run for one unit. The window's save offer comes and
// is accepted; the serial-number box and the passport are answered from the
// passport file; the archive is packed into Files/ as the window packs it.
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/prompt.h"
#include "app/read_all.h"
#include "core/store.h"
#include "cli/cli_passport.h"

class JournalController;
class MainController;
class ParamController;
class ParamFileController;
class PassportController;
class ReadAllWiring;

namespace cli {

// The usage text of the command (without the common options).
QString readAllHelp();

class ReadAllRun : public QObject, public ReadAllView {
 public:
  struct Setup {
    PassportFields passport;
    bool ethernet = false;  // the unit is served over TCP (the window's Ethernet option)
    // The main window's version and device-header labels.
    std::function<QPair<QString, QString>()> labels;
    // The moment that names the archive folder: one no other unit has.
    std::function<QDateTime()> claimMoment;
  };

  ReadAllRun(TStore& store, Prompt& prompt, MainController& main, Setup setup);
  ~ReadAllRun() override;

  // Answers of the prompt that never asks.
  bool answerQuestion(const QString& text);
  TextAnswer answerInput(const QString& label, const QString& defaultText);

  // The unit's context is in: wait for the save offer (made by the window's
  // one-second timer after the structure lengths, or here when it does not
  // come).
  void begin();
  // Called on every tick.
  void poll();

  bool running() const;   // the sequence has started and not ended
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  QString failure() const;  // what stopped it, naming the stage
  QString stage() const;    // stage name for the progress line
  int percent() const;
  QString archive() const { return archive_; }
  // Stages tried again (and journals started over) on the way.
  int retries() const;
  // The passport in force (for the summary).
  QString serialNumber() const;
  QStringList warnings() const { return warnings_; }

  // ReadAllView
  void setStatus(int panel, const QString& text) override;
  void setProgressLabel(const QString&) override {}
  // Each stage sets its percentage: the progress line follows at once (a
  // stage may be over before the next look at it).
  void setProgress(int) override;
  std::function<void()> onStage;
  // The sequence ended, packed or not (called from the sequence's own handler).
  std::function<void()> onEnded;
  void hideProgress() override {}
  void setWaitCursor(bool) override {}

 private:
  void startReadAll();

  TStore& store_;
  MainController& main_;
  Setup setup_;
  std::unique_ptr<ParamController> params_;
  std::unique_ptr<ParamFileController> files_;
  std::unique_ptr<JournalController> journal_;
  std::unique_ptr<PassportController> passport_;
  std::unique_ptr<ReadAllWiring> wiring_;
  QElapsedTimer sinceBegin_;
  bool begun_ = false, started_ = false, done_ = false, failed_ = false;
  TSTAGE_REQ lastStage_ = ST_NONE;
  QString status_[3];
  QString archive_;
  QStringList warnings_;
};

}  // namespace cli
