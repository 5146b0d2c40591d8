/*
 * Runs one command against a list of units, with a thread, event loop, store and controller for
 * each. A job wires its hooks, opens the connection and waits for the unit's first context; after
 * that the stage name in its result is the state that step() advances, while hooks set flags that
 * step() reads. Each job ends through succeed() or fail(), which stop it and quit its thread. The
 * folder names already claimed are shared between the threads and guarded by a mutex.
 */
#include "cli/cli_unit.h"

#include <QAbstractEventDispatcher>
#include <cerrno>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <memory>

#include "app/app_settings.h"
#include "core/app_paths.h"
#include "app/context_display.h"
#include "app/journal_link.h"
#include "app/main_controller.h"
#include "app/param_link.h"
#include "params/param_controller.h"
#include "core/prompt.h"
#include "core/store.h"
#include "cli/cli_command.h"
#include "archive/archive_names.h"
#include "cli/cli_read_all.h"
#include "cli/cli_unit_view.h"
#include "common/struct_lengths.h"
#include "journal/journal_controller.h"
#include "journal/journal_files.h"
#include "link/link_settings.h"
#include "params/param_file_actions.h"

namespace cli {

namespace {

// Prints the fields as they are, without checking them; year 5, month 3, day 7 begins with
// 2005-03-07.
QString isoClock(const TCLOCK& c) {
  return QStringLiteral("20%1-%2-%3T%4:%5:%6")
      .arg(c.YEAR, 2, 10, QLatin1Char('0'))
      .arg(c.MONTH, 2, 10, QLatin1Char('0'))
      .arg(c.DAY, 2, 10, QLatin1Char('0'))
      .arg(c.HOUR, 2, 10, QLatin1Char('0'))
      .arg(c.MIN, 2, 10, QLatin1Char('0'))
      .arg(c.SEC, 2, 10, QLatin1Char('0'));
}

// Fields out of range give an invalid QDateTime, which a caller must test before taking a
// difference.
QDateTime clockTime(const TCLOCK& c) {
  return QDateTime(QDate(2000 + c.YEAR, c.MONTH, c.DAY), QTime(c.HOUR, c.MIN, c.SEC));
}

}  // namespace

// Archive folders are named by the moment, the unit kind and version: units
// of one kind served at once would share a folder within one second. Each
// save claims a moment whose folder (and its ZIP) no one has, here or on disk.
// Names that differ only in the moment look on from the last moment claimed
// for them, so many units of one kind do not each walk past all the others'
// seconds (under the lock) again.
QDateTime claimFolderMoment(const TStore& store, bool paramOnly) {
  // These statics are shared by the threads of all units, so they are touched only after the mutex
  // is taken.
  static QMutex mu;
  static QSet<QString> claimed;
  static QHash<QString, QDateTime> lastClaimed;
  archive::NameFacts f;
  f.linked = true;
  f.BTX = store.BTX;
  f.BRX = store.BRX;
  f.VER_PO = store.VER_PO;
  f.S_NUM = store.PASSPORT.S_NUM;
  // The key holds the facts passed to the folder name other than the moment. A new fact that
  // changes the name belongs here as well.
  const QString kind = QStringLiteral("%1 %2 %3 %4 ").arg(int(paramOnly)).arg(int(f.BTX)).arg(int(f.BRX)).arg(f.VER_PO) +
                       f.S_NUM;
  QDateTime t = QDateTime::currentDateTime();
  // Milliseconds are dropped so that moments compare and advance in whole seconds.
  t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
  QMutexLocker lock(&mu);
  const auto last = lastClaimed.constFind(kind);
  // With 12:00:05 as the last claim and 12:00:03 on the clock, the search begins at 12:00:06.
  if (last != lastClaimed.cend() && *last >= t) t = last->addSecs(1);
  for (;; t = t.addSecs(1)) {
    QDateTime moment;
    QString folder = AppPaths::filesDir() + archive::GET_FOLDER_NAME(f, paramOnly, moment, t);
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (claimed.contains(folder) || QFileInfo::exists(folder) || QFileInfo::exists(folder + QStringLiteral(".zip")))
      continue;
    // A claim lasts as long as the process, even when the save that asked for it fails, so a
    // second call does not give the same folder again.
    claimed.insert(folder);
    lastClaimed.insert(kind, t);
    return t;
  }
}

namespace {

// How often a unit looks at its time limits (and a read-all at its offer)
// when nothing else wakes it.
constexpr int kLimitTickMs = 100;

// One unit's command, run on the thread that constructs it.
class UnitJob : public QObject {
 public:
  // The options are kept by reference and must outlive the job; runUnits waits for the threads
  // before it returns.
  UnitJob(const CliOptions& o, int index, const ProgressHook& progress)
      : o_(o), index_(index), progress_(progress) {
    r.unit = o.units[size_t(index)];
  }

  UnitResult r;

  // Order matters here: settings before the link is bound, the link bound before its handlers are
  // wrapped, and the command's hooks in place before the connection opens, so that no early reply
  // is missed.
  void start() {
    clock_.start();
    ctl_ = std::make_unique<MainController>(store_, prompt_, QString());
    view_ = std::make_unique<CliView>(*ctl_, r.unit);
    ctl_->setView(view_.get());

    // The serial line as serial.ini of the data folder has it, with the
    // speed and parity of the command line over it.
    LinkSettings s = loadSerialIni(AppPaths::serialIniPath());
    // Zero means the option was not given and the value of serial.ini stays. The result is
    // sanitized afterwards, so command-line values go through it too.
    if (o_.baud > 0) s.Baud = o_.baud;
    if (o_.parity) s.Parity = o_.parity;
    ctl_->ports().applySettings(sanitized(s));
    settings::applyExchange(ctl_->link(), settings::loadExchange(AppPaths::configIniPath()), o_.tickExchange);

    // Each unit has its own index in the list, from which its log name is made. If the log cannot
    // be set, the job ends before a connection is tried.
    const QString log = exchangeLogFor(o_.exchangeLog, o_.units, size_t(index_));
    if (!log.isEmpty()) {
      QString why;
      if (!ctl_->setExchangeLogFile(log, &why, o_.exchangeLogSize)) return fail(ExitUsage, why);
    }
    // No window shows the exchange: it is written down only into the file asked for.
    ctl_->link().keepLog = false;

    ctl_->bindLink();
    TLink_mb& link = ctl_->link();
    // The handler in place is kept and called from the new one; assigning without it would cut the
    // controller off from its own error handling.
    auto onErr = link.OnEvent_Err;
    link.OnEvent_Err = [this, onErr](bool& cancel) {
      // The request's name is read before the earlier handler runs, as that handler may change the
      // link's current request.
      const QString id = ctl_->link().READ_REQ().ID;
      if (onErr) onErr(cancel);
      // An empty string means that nothing failed, so a request without a name is stored as "?".
      // Errors after the end of the job are ignored.
      if (!done_) unanswered_ = id.isEmpty() ? QStringLiteral("?") : id;
    };
    auto onTicket = link.OnTicket;
    link.OnTicket = [this, onTicket](TLink_mb* l) {
      const QString id = l->READ_REQ().ID;
      if (onTicket) onTicket(l);
      // Of the acknowledged requests, just the clock write is of interest: it lets step() leave
      // the "clock write" stage.
      if (id == QLatin1String("wrClock")) clockAck_ = true;
    };
    // The hook that would start the save offer serves as the sign that the structure lengths are
    // in; the "structure" stage waits for this flag.
    ctl_->hooks.startSaveOffer = [this] { structRead_ = true; };
    // Hands a separate command the job's store, controller and result by way of one object, with
    // callbacks for stage, failure, success and description. It lives in the job because the
    // command keeps working with it after this call.
    run_ = std::make_unique<UnitRun>(UnitRun{
        o_, index_, r, store_, *ctl_, prompt_, prompt_.messages, prompt_.passwordAnswer,
        [this](const QString& s, int p) { setStage(s, p); }, [this](int c, const QString& w) { fail(c, w); },
        [this] { succeed(); }, [this] { describe(); }});
    // Null means that this class runs the command itself through the stages below.
    cmd_ = makeUnitCommand(*run_);
    if (cmd_ && !cmd_->install()) return;
    if (o_.command == Command::ParamsSave) {
      params_ = std::make_unique<ParamController>(store_, prompt_, paramPort(*ctl_));
      params_->install();
      auto onRead = ctl_->hooks.onParamRead;
      ctl_->hooks.onParamRead = [this, onRead](const QString& id, const QByteArray& data) {
        if (onRead) onRead(id, data);
        // Reads that arrive before the command has asked are not counted, so they cannot complete
        // the set early.
        if (paramsAsked_) paramsRead_.insert(id);
      };
    }
    if (o_.command == Command::JournalExport && !cmd_) {
      journal_ = std::make_unique<JournalController>(store_, prompt_);
      attachJournal(*ctl_, *journal_);
      // The hooks only record the outcome; step() acts on it later, outside the journal
      // controller's handler. Done without ok means the read failed.
      journal_->hooks.v7Saved = [this](const QString& dir, bool ok) {
        journalDone_ = true;
        journalOk_ = ok;
        journalDir_ = dir;
      };
      journal_->hooks.oldJournalRead = [this] { journalDone_ = journalOk_ = true; };
      journal_->hooks.oldJournalFailed = [this] {
        journalDone_ = true;
        return true;  // told in the command's own report
      };
    }
    if (o_.command == Command::ReadAll) startReadAllRun();

    setStage(QStringLiteral("connect"), 5);
    ctl_->connectLinkPart();
    ctl_->aLinkExecute();
    // TCP and serial lines are asked in different ways; for TCP the client object may not exist at
    // all.
    const bool open = r.unit.tcp ? (ctl_->ports().CLIENT && ctl_->ports().CLIENT->isOpen()) : ctl_->connectionOpen();
    if (!open) {
      // Each later test overrides the earlier text, so the last one that applies wins: status
      // panel, serial error, busy line, prompt messages. The fixed sentence fills in when all were
      // empty.
      QString why = view_->statusText(0);
      if (!r.unit.tcp && !ctl_->ports().SER.lastErrorText().isEmpty())
        why = r.unit.device + QStringLiteral(": ") + ctl_->ports().SER.lastErrorText();
      if (!r.unit.tcp && ctl_->ports().SER.lastError() == EBUSY)
        why = QStringLiteral("%1: the line is in use by another program (%2)")
                  .arg(r.unit.device, ctl_->ports().SER.lastErrorText());
      if (!prompt_.messages.isEmpty()) why = prompt_.messages.join(QStringLiteral("; "));
      if (why.isEmpty()) why = QStringLiteral("the connection could not be opened");
      return fail(ExitUnit, why);
    }
    setStage(QStringLiteral("context"), 20);
    // The first context goes out now, not on the first tick of the idle polling.
    if (ctl_->link().NUM_REQ == 0) ctl_->aRead();
    // The unit's state is looked at whenever its thread has handled what
    // came in (a reply, a tick of the link) and is about to sleep, so a stage
    // goes on at once; the ticker only watches the time limits, and many
    // units at once do not wake a hundred times a second each for nothing.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                     [this] { step(); });
    // The ticker covers a silent unit: without any event there would be no other wake-up, and the
    // time limit would not be noticed.
    ticker_.setInterval(kLimitTickMs);
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] { step(); });
    ticker_.start();
  }

 private:
  void setStage(const QString& stage, int percent) {
    r.stage = stage;
    // Entering a stage restarts its time, so timeoutMs limits one stage and not the whole command.
    stageStart_ = clock_.elapsed();
    if (progress_) progress_(index_, stage, percent);
  }

  // Called from the event dispatcher and the ticker, often with nothing new, so each branch must
  // be cheap and return when its condition is not met yet.
  void step() {
    if (done_) return;
    // A read-all shares the wait for the context with the other commands and then follows its own
    // rules, because its sequence retries requests itself.
    if (readAll_ && r.stage != QLatin1String("context")) return stepReadAll();
    // Tested before the time limit, so the message can name the request that got no answer.
    if (!unanswered_.isEmpty())
      return fail(ExitUnit, QStringLiteral("the unit did not answer (request %1)").arg(unanswered_));
    if (clock_.elapsed() - stageStart_ > o_.timeoutMs)
      return fail(ExitUnit, QStringLiteral("no answer within %1 s").arg(o_.timeoutMs / 1000));

    // Both are needed: a context must have arrived, and the store must hold a version, since the
    // branches below choose by it.
    const bool haveContext = ctl_->contextsReceived() > 0 && store_.VER_PO != 0;
    if (cmd_) {
      // begin() is called while the stage is still "context", so it has to set another stage;
      // otherwise the next wake-up would call it again.
      if (r.stage != QLatin1String("context")) cmd_->step();
      else if (haveContext) cmd_->begin();
      return;
    }
    if (r.stage == QLatin1String("context")) {
      if (!haveContext) return;
      if (o_.command == Command::Info) {
        setStage(QStringLiteral("structure"), 60);
      } else if (o_.command == Command::JournalExport) {
        startJournal();
      } else if (o_.command == Command::ParamsSave) {
        startParams();
      } else if (readAll_) {
        setStage(QStringLiteral("save offer"), 20);
        readAll_->begin();
      } else {
        // This is the fallback of the chain: a new command that makeUnitCommand does not take
        // needs its own branch above, or it would write the unit's clock.
        setStage(QStringLiteral("clock write"), 50);
        ctl_->aWriteClock();
      }
    } else if (r.stage == QLatin1String("structure")) {
      if (!structRead_) return;
      finishInfo();
    } else if (r.stage == QLatin1String("clock write")) {
      if (!clockAck_) return;
      // The count of contexts at the acknowledgement marks the old ones; the next stage waits for
      // a higher count, so the clock reported was received after the write.
      contextsAtAck_ = ctl_->contextsReceived();
      pcAtAck_ = QDateTime::currentDateTime();
      setStage(QStringLiteral("clock read"), 80);
    } else if (r.stage == QLatin1String("parameters")) {
      // Replies may come in any order; the stage ends when each wanted request is in the set.
      for (const QString& id : paramsWanted_)
        if (!paramsRead_.contains(id)) return;
      finishParams();
    } else if (r.stage == QLatin1String("journal")) {
      // Stages 0, 1 and 2 report 30, 50 and 70 percent as "journal 1 of 3" to "journal 3 of 3".
      // Comparing with the last stage seen keeps the time limit from being restarted on each
      // wake-up.
      if (store_.VER_PO >= 70 && journal_->stageV7() >= 0 && journal_->stageV7() != lastJournalStage_) {
        lastJournalStage_ = journal_->stageV7();
        stageStart_ = clock_.elapsed();  // each journal has its own time
        if (progress_) progress_(index_, QStringLiteral("journal %1 of 3").arg(lastJournalStage_ + 1), 30 + 20 * lastJournalStage_);
      }
      if (!journalDone_) return;
      if (!journalOk_) return fail(ExitUnit, QStringLiteral("the journal could not be read"));
      finishJournal();
    } else if (r.stage == QLatin1String("clock read")) {
      if (ctl_->contextsReceived() <= contextsAtAck_) return;
      finishClock();
    }
  }

  // Starts the result's text anew, so it must run before a command appends its own lines.
  void describe() {
    const TCONTEXT& c = store_.CONTEXT;
    const QString kind = store_.BTX ? QStringLiteral("Tx") : store_.BRX ? QStringLiteral("Rx") : QStringLiteral("?");
    r.json.insert(QStringLiteral("unit"), r.unit.label);
    r.json.insert(QStringLiteral("kind"), kind);
    r.json.insert(QStringLiteral("firmware"), monitor::versionText(c));
    r.json.insert(QStringLiteral("version"), int(store_.VER_PO));
    r.json.insert(QStringLiteral("mode"), int(c.REGIME));
    r.json.insert(QStringLiteral("mode_text"), view_->regime);
    r.json.insert(QStringLiteral("clock"), isoClock(c.CLOCK));
    r.json.insert(QStringLiteral("run_time_min"), qint64(c.NARAB.get()));
    r.text = QStringLiteral("unit:       %1\n").arg(r.unit.label) +
             QStringLiteral("kind:       %1\n").arg(kind) +
             QStringLiteral("firmware:   %1 (%2)\n").arg(monitor::versionText(c)).arg(store_.VER_PO) +
             QStringLiteral("mode:       %1 %2\n").arg(c.REGIME).arg(view_->regime) +
             QStringLiteral("clock:      %1\n").arg(isoClock(c.CLOCK)) +
             QStringLiteral("run time:   %1 min\n").arg(c.NARAB.get());
  }

  void finishInfo() {
    describe();
    // Lengths are shown from version 63 and for a known kind; the kind also decides which half of
    // the record is used.
    if (store_.VER_PO >= 63 && (store_.BTX || store_.BRX)) {
      TLENGTHSTRUCTS l;
      // Copied out as bytes, so the fields are read from a properly aligned structure.
      std::memcpy(&l, store_.LEN_STRS, sizeof l);
      const int cfg = store_.BTX ? l.TXLENGTHCONFIG : l.RXLENGTHCONFIG;
      const int cmd = store_.BTX ? l.TXLENGTHCOMMAND : l.RXLENGTHCOMMAND;
      const int ln = store_.BTX ? l.TXLENGTHLOCNET : l.RXLENGTHLOCNET;
      QJsonObject s{{QStringLiteral("config"), cfg}, {QStringLiteral("command"), cmd},
                    {QStringLiteral("local_net"), ln}, {QStringLiteral("ok"), store_.FLAG_CHECK_STRUCT}};
      r.json.insert(QStringLiteral("structures"), s);
      r.text += QStringLiteral("structures: config %1, command %2, local net %3: %4\n")
                    .arg(cfg)
                    .arg(cmd)
                    .arg(ln)
                    .arg(store_.FLAG_CHECK_STRUCT ? QStringLiteral("OK") : QStringLiteral("MISMATCH"));
    } else {
      // The key is written as null instead of being left out, so a reader of the JSON finds it for
      // old firmware too.
      r.json.insert(QStringLiteral("structures"), QJsonValue::Null);
      r.text += QStringLiteral("structures: not checked by this firmware\n");
    }
    r.message = QStringLiteral("%1 %2, mode %3").arg(r.json.value(QStringLiteral("kind")).toString(),
                                                      monitor::versionText(store_.CONTEXT))
                    .arg(store_.CONTEXT.REGIME);
    succeed();
  }

  void finishClock() {
    describe();
    const QDateTime unit = clockTime(store_.CONTEXT.CLOCK);
    // Positive when the unit is ahead: 12:00:00 on the PC and 12:00:02 on the unit give 2. The PC
    // time was taken at the acknowledgement and the unit's came with a later context, so the wait
    // between them is part of the difference.
    const qint64 diff = unit.isValid() ? pcAtAck_.secsTo(unit) : 0;
    r.json.insert(QStringLiteral("pc_clock"), pcAtAck_.toString(Qt::ISODate));
    r.json.insert(QStringLiteral("difference_s"), diff);
    r.text += QStringLiteral("clock set from the PC (%1); the unit now differs by %2 s\n")
                  .arg(pcAtAck_.toString(Qt::ISODate))
                  .arg(diff);
    r.message = QStringLiteral("clock %1").arg(isoClock(store_.CONTEXT.CLOCK));
    succeed();
  }

  void startParams() {
    // The stage is set before the kind is checked, so a refusal appears under "parameters" in the
    // summary.
    setStage(QStringLiteral("parameters"), 40);
    if (!store_.BTX && !store_.BRX) return fail(ExitUnit, QStringLiteral("the unit is neither a transmitter nor a receiver"));
    // Set before the requests go out; replies are recorded only from here on.
    paramsAsked_ = true;
    // The wanted list must match the requests made below: a name without a request would hold the
    // stage until its time runs out.
    paramsWanted_ = {store_.BTX ? QStringLiteral("rdParamTx") : QStringLiteral("rdParamRx"), QStringLiteral("rdParamLn")};
    params_->aReadParam();
    params_->aReadParamLn();
    // The Ethernet board answers version-7 units over Ethernet, as the window asks it.
    if (store_.VER_PO >= 70 && r.unit.tcp) {
      paramsWanted_ << QStringLiteral("rdParamTcp");
      params_->aReadParamTcp();
    }
  }

  void finishParams() {
    describe();
    ParamFileController files(store_, prompt_);
    files.hooks.filesDir = [] { return AppPaths::filesDir(); };
    files.hooks.ethernetChecked = [this] { return r.unit.tcp; };
    QString status;
    // Keeps the last text of panel 0, which becomes the reason if the archive is not written.
    files.hooks.mainStatus = [&status](int panel, const QString& t) {
      if (panel == 0) status = t;
    };
    const QDateTime moment = claimFolderMoment(store_, true);
    // The same moment is returned on each call, so a save that lasts over a second boundary still
    // uses the claimed folder name.
    files.hooks.now = [moment] { return moment; };
    if (!files.aFileSaveParam()) return fail(ExitUnit, QStringLiteral("the archive was not written: %1").arg(status));
    // The folder name may end in a slash, which has to go first: Files/a/ becomes Files/a.zip.
    QString zip = store_.ARCHIVE.SDIRNAME;
    while (zip.endsWith(QLatin1Char('/'))) zip.chop(1);
    zip += QStringLiteral(".zip");
    r.json.insert(QStringLiteral("archive"), zip);
    r.json.insert(QStringLiteral("files"), store_.ARCHIVE.SFILENAME);
    r.text += QStringLiteral("archive:    %1\n").arg(zip);
    r.message = zip;
    succeed();
  }

  void startJournal() {
    setStage(QStringLiteral("journal"), 30);
    if (store_.VER_PO >= 70) {
      // The read of all three journals drives its own block reads, over
      // either line.
      const QDateTime moment = claimFolderMoment(store_, false);
      // Fixed for the whole read and used again for the exported text, so both copies carry one
      // time stamp.
      journal_->now = [moment] { return moment; };
      journal_->aReadEventAll_v7();
    } else {
      journal_->aReadEventAll();
    }
  }

  void finishJournal() {
    describe();
    // The name is derived from the unit's index, so that units served at once can have files of
    // their own.
    const QString file = fileForUnit(o_.file, index_);
    const QFileInfo fi(file);
    const QString dir = fi.absolutePath() + QLatin1Char('/');
    bool ok = false;
    int events = 0;
    if (store_.VER_PO >= 70) {
      for (const auto& l : store_.JOURNAL.EVENTS) events += int(l.size());
      // Stamped with the moment of the window's own copy in the archive folder.
      ok = WRITETEXTEVENTS_V7(dir, fi.fileName(), store_.JOURNAL, store_.VER_PO, journalExportCaption(),
                              journal_->now());
    } else {
      // The old journal is counted by the rows of its model, as it has no three event lists to add
      // up.
      events = journal_->oldModel().rowCount();
      ok = WRITETEXTEVENTS(dir, fi.fileName(), store_.JOURNAL, store_.VER_PO, journalExportCaption(), store_.BTX,
                           store_.BRX);
    }
    // A file that cannot be written counts as a usage failure, unlike the unit failures reported
    // elsewhere in this class.
    if (!ok) return fail(ExitUsage, QStringLiteral("cannot write %1").arg(file));
    r.json.insert(QStringLiteral("events"), events);
    r.json.insert(QStringLiteral("file"), file);
    if (!journalDir_.isEmpty()) r.json.insert(QStringLiteral("archive_folder"), journalDir_);
    r.text += QStringLiteral("events:     %1\nwritten:    %2\n").arg(events).arg(file);
    if (!journalDir_.isEmpty()) r.text += QStringLiteral("journal files kept in %1\n").arg(journalDir_);
    r.message = QStringLiteral("%1 events -> %2").arg(events).arg(file);
    succeed();
  }

  void startReadAllRun() {
    ReadAllRun::Setup s;
    s.passport = o_.passportOf(size_t(index_));
    s.ethernet = r.unit.tcp;
    // A function and not a value: the view's labels are filled while the unit is served, after
    // this setup is made.
    s.labels = [this] { return qMakePair(view_->verPo, view_->header); };
    s.claimMoment = [this] { return claimFolderMoment(store_, false); };
    readAll_ = std::make_unique<ReadAllRun>(store_, prompt_, *ctl_, s);
    readAll_->onStage = [this] { showReadAllStage(); };
    // Stepped from the event loop, out of the sequence's handler.
    readAll_->onEnded = [this] { QTimer::singleShot(0, this, [this] { step(); }); };
    // Questions raised during the sequence are answered by the run itself, so readAll_ must exist
    // before the first one comes.
    prompt_.answer = [this](const QString& t) { return readAll_->answerQuestion(t); };
    prompt_.input = [this](const QString& l, const QString& d) { return readAll_->answerInput(l, d); };
  }

  // The sequence ends the run: the unit's own requests retry as the window
  // retries them, and a stage left without an answer stops it.
  void stepReadAll() {
    // Polled first, so that the tests below see the state after this wake-up.
    readAll_->poll();
    if (readAll_->failed()) {
      QString why = readAll_->failure();
      if (!unanswered_.isEmpty()) why += QStringLiteral(" (request %1)").arg(unanswered_);
      return fail(ExitUnit, why);
    }
    // Outside the running sequence, as in the wait for the save offer, an unanswered request ends
    // the job at once.
    if (!readAll_->running() && !unanswered_.isEmpty())
      return fail(ExitUnit, QStringLiteral("the unit did not answer (request %1)").arg(unanswered_));
    // While the sequence runs, a request without an answer is left to its retries. Forgetting it
    // here keeps an old name out of a later failure's text.
    unanswered_.clear();
    // A stage tried again has its time afresh.
    if (readAll_->retries() != retriesSeen_) {
      // The counter is compared with the last one seen, so one retry restarts the time once.
      retriesSeen_ = readAll_->retries();
      stageStart_ = clock_.elapsed();
    }
    if (clock_.elapsed() - stageStart_ > o_.timeoutMs)
      return fail(ExitUnit, QStringLiteral("no answer within %1 s").arg(o_.timeoutMs / 1000));
    if (readAll_->done()) {
      describe();
      const QString zip = readAll_->archive();
      r.json.insert(QStringLiteral("archive"), zip);
      r.json.insert(QStringLiteral("serial_number"), readAll_->serialNumber());
      r.json.insert(QStringLiteral("retries"), readAll_->retries());
      r.text += QStringLiteral("serial:     %1\narchive:    %2\nretries:    %3\n")
                    .arg(readAll_->serialNumber(), zip)
                    .arg(readAll_->retries());
      for (const QString& w : readAll_->warnings()) r.text += QStringLiteral("warning:    %1\n").arg(w);
      if (!readAll_->warnings().isEmpty()) r.json.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(readAll_->warnings()));
      r.message = zip;
      return succeed();
    }
    showReadAllStage();
  }

  // The window's stages and its percentage, over the last 80% of the run.
  void showReadAllStage() {
    if (done_ || !readAll_ || !readAll_->running() || r.stage == QLatin1String("context")) return;
    const QString stage = QStringLiteral("read-all: ") + readAll_->stage();
    // Half of the sequence shows as 20 + 50 * 80 / 100 = 60 percent. An unchanged stage name is
    // not set again, since that would restart its time limit.
    if (stage != r.stage) setStage(stage, 20 + readAll_->percent() * 80 / 100);
  }

  void succeed() {
    setStage(QStringLiteral("done"), 100);
    r.exitCode = ExitOk;
    stop();
  }

  // The stage is left as it was, so the summary can say where the unit failed.
  void fail(int code, const QString& why) {
    r.exitCode = code;
    r.message = why;
    stop();
  }

  void stop() {
    // Set at once, so that wake-ups before the delayed cleanup do nothing.
    done_ = true;
    ticker_.stop();
    r.elapsedMs = clock_.elapsed();
    // Leave the link's handler before the controller goes.
    QTimer::singleShot(0, this, [this] {
      if (ctl_) {
        // The link is switched off before the port closes, and the view is taken from the
        // controller while both still exist. Quitting comes last, as it ends the event loop and
        // with it the job.
        ctl_->link().SET_LINK(false);
        if (ctl_->connectionOpen()) ctl_->ports().CLOSE_COM();
        ctl_->setView(nullptr);
        if (journal_) detachJournal(*ctl_, *journal_);
        if (cmd_) cmd_->detach();
      }
      QThread::currentThread()->quit();
    });
  }

  const CliOptions& o_;
  int index_;
  ProgressHook progress_;
  // Members are destroyed in reverse order, so the store and the prompt outlast the controllers,
  // and run_ outlasts the command built on it.
  TStore store_;
  SilentPrompt prompt_;
  std::unique_ptr<MainController> ctl_;
  std::unique_ptr<CliView> view_;
  std::unique_ptr<JournalController> journal_;
  std::unique_ptr<ParamController> params_;
  std::unique_ptr<UnitRun> run_;
  std::unique_ptr<UnitCommand> cmd_;
  std::unique_ptr<ReadAllRun> readAll_;
  bool paramsAsked_ = false;
  QStringList paramsWanted_;
  QSet<QString> paramsRead_;
  bool journalDone_ = false, journalOk_ = false;
  int lastJournalStage_ = -1;
  QString journalDir_;
  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 stageStart_ = 0;
  int retriesSeen_ = 0;
  bool done_ = false;
  bool structRead_ = false;
  bool clockAck_ = false;
  qint64 contextsAtAck_ = 0;
  QDateTime pcAtAck_;
  QString unanswered_;
};

class UnitThread : public QThread {
 public:
  UnitThread(const CliOptions& o, int index, const ProgressHook& p) : o_(o), index_(index), progress_(p) {}
  UnitResult result;

 protected:
  void run() override {
    // The job is made inside run(), so it and its timer belong to this thread. Its start is posted
    // and therefore runs within the event loop; the result is copied once that loop has ended.
    UnitJob job(o_, index_, progress_);
    QTimer::singleShot(0, &job, [&job] { job.start(); });
    exec();
    result = job.r;
  }

 private:
  const CliOptions& o_;
  int index_;
  ProgressHook progress_;
};

}  // namespace

std::vector<UnitResult> runUnits(const CliOptions& options, const ProgressHook& progress) {
  // The data folder is decided once, before the units' threads ask for it.
  AppPaths::dataDir();
  std::vector<std::unique_ptr<UnitThread>> threads;
  // Units run side by side, so the progress hook is called from their threads and must cope with
  // simultaneous calls.
  for (int i = 0; i < int(options.units.size()); ++i) {
    threads.push_back(std::make_unique<UnitThread>(options, i, progress));
    threads.back()->start();
  }
  std::vector<UnitResult> out;
  for (auto& t : threads) {
    // Waiting in the order of the list gives the results in that order, whichever unit ends first,
    // and makes each result complete before it is read.
    t->wait();
    out.push_back(t->result);
  }
  return out;
}

QString summaryTable(const std::vector<UnitResult>& results) {
  // Four is the width of the heading UNIT; a longer label widens the column for each row.
  int w = 4;
  for (const UnitResult& r : results) w = std::max(w, int(r.unit.label.size()));
  QString t = QStringLiteral("%1  %2  %3  %4\n")
                  .arg(QStringLiteral("UNIT"), -w)
                  .arg(QStringLiteral("RESULT"), -6)
                  .arg(QStringLiteral("TIME"), 7)
                  .arg(QStringLiteral("DETAIL"));
  for (const UnitResult& r : results) {
    const QString res = r.exitCode == ExitOk ? QStringLiteral("ok") : QStringLiteral("FAILED");
    const QString detail = r.exitCode == ExitOk ? r.message : r.stage + QStringLiteral(": ") + r.message;
    // Negative widths align to the left, positive ones to the right; 12340 ms is shown as 12.3s.
    // Longer text is not cut.
    t += QStringLiteral("%1  %2  %3  %4\n")
             .arg(r.unit.label, -w)
             .arg(res, -6)
             .arg(QString::number(r.elapsedMs / 1000.0, 'f', 1) + QStringLiteral("s"), 7)
             .arg(detail);
  }
  return t;
}

}  // namespace cli
