#include "app/read_all.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "app/unit_session.h"

namespace readall {

const QString kOfferText = QStringLiteral("Сохранить параметры ПРЦ, события в ZIP файл");

TSTAGE_REQ adjustStage(TSTAGE_REQ stage, int verPo, bool ethernet) {
  if (stage == ST_PARAM_LN && verPo < 52 && verPo != 0) return ST_SAVE_PARAM;
  // Over Ethernet the journals are read as version-7 journals - but only a
  // unit that knows them (firmware 7.0 on, or a version not yet known):
  // older firmware refuses those requests and keeps its old journal.
  if (stage == ST_EV && ethernet && (verPo >= 70 || verPo == 0)) return ST_EV7_0;
  // The Ethernet board answers only over Ethernet: in serial mode the
  // parameters read so far are saved and the journals follow.
  if (stage == ST_PARAM_TCP && !ethernet) return ST_SAVE_PARAM;
  return stage;
}

QString stageText(TSTAGE_REQ stage) {
  switch (stage) {
    case ST_PARAM_TX: return QStringLiteral("Параметры Tx");
    case ST_PARAM_RX: return QStringLiteral("Параметры Rx");
    case ST_PARAM_LN: return QStringLiteral("Параметры локальной сети");
    case ST_EV: return QStringLiteral("Журнал событий");
    case ST_EV7_0: return QStringLiteral("ЖС срабатываний вер.7");
    case ST_EV7_1: return QStringLiteral("Оперативный ЖС вер.7");
    case ST_EV7_2: return QStringLiteral("Технологический ЖС вер.7");
    default: return QString();
  }
}

int stageProgress(TSTAGE_REQ stage) {
  switch (stage) {
    case ST_PARAM_TX:
    case ST_PARAM_RX: return 10;
    case ST_PARAM_LN: return 20;
    case ST_PARAM_TCP: return 30;
    case ST_EV:
    case ST_EV7_0: return 40;
    case ST_EV7_1: return 50;
    case ST_EV7_2: return 60;
    case ST_EV7_3: return 70;
    case ST_PIX: return 80;
    case ST_SAVE_PIX:
    case ST_SAVE_EVENT: return 100;
    default: return -1;
  }
}

QString stageName(TSTAGE_REQ stage) {
  const QString t = stageText(stage);
  if (!t.isEmpty()) return t;
  switch (stage) {
    case ST_PARAM_TCP: return QStringLiteral("Параметры ПКД");
    case ST_EV7_3: return QStringLiteral("Новые события вер.7");
    case ST_PIX: return QStringLiteral("Измерения");
    default: return QStringLiteral("Сохранение");
  }
}

QString noAnswerText(TSTAGE_REQ stage) {
  return QStringLiteral("Нет ответа от аппарата: чтение прервано на этапе \"") + stageName(stage) + QLatin1Char('"');
}

QString failedText(TSTAGE_REQ stage, const QString& reason) {
  // What to do next: a file that could not be written is a matter of the
  // disk, anything else of the line to the unit.
  const bool disk = stage == ST_SAVE_ALL || stage == ST_SAVE_PIX || stage == ST_SAVE_EVENT ||
                    reason.startsWith(QStringLiteral("папка"));
  return QStringLiteral("Чтение из аппарата прервано на этапе \"") + stageName(stage) + QStringLiteral("\": ") +
         reason + QStringLiteral(".\rАрхив не создан.\r") +
         (disk ? QStringLiteral("Проверьте место на диске и доступ к папке архивов, затем повторите чтение.")
               : QStringLiteral("Проверьте подключение к аппарату (кабель, порт, адрес) и повторите чтение."));
}

QString keptFolderText(const QString& folder, bool everything) {
  QString f = folder;
  while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
  return (everything ? QStringLiteral("Все прочитанные файлы сохранены в папке\r")
                     : QStringLiteral("Записанные файлы сохранены в папке\r")) +
         f;
}

QString failedSavesText(const QStringList& files) {
  return QStringLiteral("не записаны файлы: ") + files.join(QStringLiteral(", "));
}

QString refusedText(TSTAGE_REQ stage) {
  return QStringLiteral("Аппарат отклонил запрос: чтение прервано на этапе \"") + stageName(stage) + QLatin1Char('"');
}

// The requests a stage waits for. Only their failure or refusal ends the
// sequence: the idle polling keeps reading new journal blocks between and
// during the stages, and one of those going wrong says nothing about the stage.
bool stageWaitsFor(TSTAGE_REQ stage, const QString& id) {
  switch (stage) {
    case ST_PARAM_TX: return id == QLatin1String("rdParamTx");
    case ST_PARAM_RX: return id == QLatin1String("rdParamRx");
    case ST_PARAM_LN: return id == QLatin1String("rdParamLn");
    case ST_PARAM_TCP: return id == QLatin1String("rdParamTcp");
    case ST_EV: return id == QLatin1String("rdEvent");
    case ST_EV7_0:
    case ST_EV7_1:
    case ST_EV7_2: return id == QLatin1String("wrEventTail") || id == QLatin1String("rdEventBuf");
    case ST_PIX: return id == QLatin1String("rdPix");
    default: return false;
  }
}

}  // namespace readall

namespace {

constexpr int kOfferMs = 1000;
// A lost connection is waited for this long (the reconnect tries every few seconds).
constexpr int kResumeWaitMs = 60000;

}  // namespace

ReadAllController::ReadAllController(TStore& store, Prompt& prompt, QObject* parent)
    : QObject(parent),
      store_(store),
      prompt_(prompt),
      ownBoxes_(dynamic_cast<QueuedPrompt*>(&prompt) ? nullptr : std::make_unique<QueuedPrompt>(prompt)),
      boxes_(ownBoxes_ ? *ownBoxes_ : dynamic_cast<QueuedPrompt&>(prompt)) {
  Timer2.setSingleShot(true);
  Timer2.setInterval(kOfferMs);
  connect(&Timer2, &QTimer::timeout, this, &ReadAllController::Timer2Timer);
  resumeTimer_.setSingleShot(true);
  resumeTimer_.setInterval(kResumeWaitMs);
  connect(&resumeTimer_, &QTimer::timeout, this, [this] {
    if (awaitingSession_) stageFailed(ST_NONE, withRetries(lostReason_));
  });
}

bool ReadAllController::running() const {
  return STAGE_REQ != ST_NONE || store_.FLAG_SAVE_ALL || store_.FLAG_SAVE_PARAM || store_.FLAG_SAVE_EVENT ||
         store_.FLAG_SAVE_EVENT_V7 || store_.FLAG_SAVE_PIX;
}

void ReadAllController::status(int panel, const QString& text) {
  if (view_) view_->setStatus(panel, text);
}

void ReadAllController::progress(int percent) {
  CNT_PROGRESS = percent;
  if (!view_) return;
  if (store_.FLAG_SAVE_ALL) {
    view_->setProgressLabel(QString::number(percent) + QLatin1Char('%'));
    view_->setProgress(percent);
  } else if (STAGE_REQ == ST_PARAM_TX || STAGE_REQ == ST_PARAM_RX) {
    view_->setProgressLabel(QString());
  }
}

// ---------------------------------------------------------------- commands

bool ReadAllController::takeJob(const QString& name) {
  if (jobOwned_ || running()) return true;  // a stage of the sequence that runs
  if (!store_.jobs.begin(name, [this] { cancel(); })) {
    status(1, store_.jobs.busyText());
    return false;
  }
  jobOwned_ = true;
  return true;
}

void ReadAllController::releaseJob() {
  if (!jobOwned_ || running()) return;
  jobOwned_ = false;
  store_.jobs.end();
}

void ReadAllController::cancel() {
  if (!running()) return;
  // What the stages queued goes (the request in flight ends with it).
  call(steps.holdReads);
  stageFailed(ST_NONE, QStringLiteral("прервано пользователем"));
}

void ReadAllController::aReadAll() {
  if (Timer2.isActive() || store_.FLAG_SAVE_ALL) return;
  if (store_.LINKED && !takeJob(QStringLiteral("Сохранить всё"))) return;
  store_.FLAG_SAVE_ALL = true;
  retries_ = 0;
  stageRetries_ = 0;
  failedSaves_.clear();
  notes_.clear();
  if (store_.LINKED) {
    // The archive carries this unit's serial number: asked for once per
    // session (the accepted offer asked already).
    const int serial = sessionSerial_;
    if (steps.passportVendorBlank && steps.passportVendorBlank()) call(steps.fillPassportFromContext);
    // Another unit came on the line while the serial number was asked: the
    // read ended then (and said why); nothing starts for the new unit.
    if (serial != sessionSerial_ || !store_.FLAG_SAVE_ALL) return;
    // One read, one archive: nothing an earlier read left in the lists.
    session::clearReadLists(store_);
    if (steps.setFolderTime) steps.setFolderTime(QDateTime::currentDateTime());
    folder_ = steps.folderPath ? steps.folderPath() : QString();
    folderPreexisted_ = !folder_.isEmpty() && QFileInfo::exists(folder_);
    if (view_) {
      view_->setProgressLabel(QStringLiteral("0%"));
      view_->setProgress(0);
    }
    if (steps.readParamAll)
      steps.readParamAll();
    else
      aReadParamAll();
    return;
  }
  store_.FLAG_SAVE_ALL = false;
  const bool empty = steps.passportEmpty ? steps.passportEmpty() : true;
  if (empty)
    call(steps.openPassport);
  else
    call(steps.saveXml);
}

void ReadAllController::aReadParamAll() {
  if (!takeJob(QStringLiteral("Сохранить параметры в файл"))) return;
  if (!store_.FLAG_SAVE_ALL) store_.FLAG_SAVE_PARAM = true;
  call(steps.leaveStartView);
  if (view_) view_->setWaitCursor(true);
  setStage(store_.BTX ? ST_PARAM_TX : store_.BRX ? ST_PARAM_RX : ST_NONE);
  if (STAGE_REQ == ST_NONE) {
    // Without a known unit kind nothing can be read: the sequence ends here
    // instead of holding the flags for ever.
    status(1, QStringLiteral("Неопределено : чтение параметров Rx или Тх"));
    endSequence();
    return;
  }
  REQ_RD_ALL();
}

void ReadAllController::readFromStage(int stage) {
  if (!takeJob(QStringLiteral("Сохранить параметры в файл"))) return;
  if (!store_.FLAG_SAVE_ALL) store_.FLAG_SAVE_PARAM = true;
  if (view_) view_->setWaitCursor(true);
  setStage(TSTAGE_REQ(stage));
  if (STAGE_REQ != ST_PARAM_TX && STAGE_REQ != ST_PARAM_RX) {
    status(1, QStringLiteral("Неопределено : чтение параметров Rx или Тх"));
    endSequence();
    return;
  }
  REQ_RD_ALL();
}

void ReadAllController::aReadEventAll() {
  if (!takeJob(QStringLiteral("Сохранить файл событий"))) return;
  store_.FLAG_SAVE_EVENT = true;
  if (view_) view_->setWaitCursor(true);
  setStage(ST_EV);
  REQ_RD_ALL();
}

void ReadAllController::aReadEventAll_v7() {
  if (!takeJob(QStringLiteral("Сохранить все события вер.7"))) return;
  store_.FLAG_SAVE_EVENT_V7 = true;
  if (view_) view_->setWaitCursor(true);
  setStage(ST_EV7_0);
  REQ_RD_ALL();
}

void ReadAllController::aReadPixAll() {
  if (!takeJob(QStringLiteral("Читать измерения и сохранить"))) return;
  if (!store_.FLAG_SAVE_ALL) store_.FLAG_SAVE_PIX = true;
  if (view_) view_->setWaitCursor(true);
  setStage(ST_PIX);
  REQ_RD_ALL();
}

// ---------------------------------------------------------------- the stage machine

void ReadAllController::REQ_RD_ALL() {
  const bool eth = steps.ethernetMode ? steps.ethernetMode() : false;
  setStage(readall::adjustStage(STAGE_REQ, store_.VER_PO, eth));
  const TSTAGE_REQ s = STAGE_REQ;
  auto show = [&] {
    QString t = readall::stageText(s);
    // During a read-all every reading stage names itself, so the engineer
    // always sees what runs.
    if (t.isEmpty() && store_.FLAG_SAVE_ALL && (s == ST_PARAM_TCP || s == ST_EV7_3 || s == ST_PIX))
      t = readall::stageName(s);
    if (!t.isEmpty()) status(1, t);
    const int p = readall::stageProgress(s);
    if (p >= 0) progress(p);
  };
  switch (s) {
    case ST_NONE:
    case ST_SAVE_ALL:
    case ST_STOP: return;
    // A read that cannot go out (no such part in this program, or no byte
    // count for this unit) is passed over, so the sequence never stalls.
    case ST_PARAM_TX:
      if (!store_.BTX) return;
      show();
      if (!call(steps.readParamTx)) paramBlockRead();
      return;
    case ST_PARAM_RX:
      if (!store_.BRX) return;
      show();
      if (!call(steps.readParamRx)) paramBlockRead();
      return;
    case ST_PARAM_LN:
      if (!(store_.VER_PO >= 52 || store_.VER_PO == 0)) return;
      show();
      if (!call(steps.readParamLn)) localNetRead();
      return;
    case ST_PARAM_TCP:
      if (store_.VER_PO < 70) return;
      show();
      if (!call(steps.readParamTcp)) tcpRead();
      return;
    case ST_EV:
      show();
      if (!call(steps.readOldJournal)) oldJournalRead();
      return;
    case ST_EV7_0:
    case ST_EV7_1:
    case ST_EV7_2:
      show();
      if (!steps.readJournalV7 || !steps.readJournalV7(int(s - ST_EV7_0), true)) journalV7Read();
      return;
    case ST_EV7_3: {
      show();
      if (steps.readJournalV7) steps.readJournalV7(0, false);  // nothing to wait for: saved at once
      call(steps.showJournalsV7);
      const bool save = store_.FLAG_SAVE_EVENT_V7 || store_.FLAG_SAVE_ALL;
      store_.FLAG_SAVE_EVENT_V7 = false;
      if (save) call(steps.saveJournalsV7);
      if (store_.FLAG_SAVE_ALL && !folderWritten(ST_EV7_3)) return;
      if (!store_.FLAG_SAVE_ALL) {
        setStage(ST_NONE);
        if (view_) view_->setWaitCursor(false);
        return;
      }
      journalsV7Saved();
      return;
    }
    case ST_PIX:
      show();
      if (!call(steps.readPix)) pixRead();
      return;
    case ST_SAVE_PIX:
      call(steps.savePix);
      store_.FLAG_SAVE_PIX = false;
      if (store_.FLAG_SAVE_ALL && !folderWritten(ST_PIX)) return;
      setStage(ST_NONE);
      show();
      endSavingStage();
      return;
    case ST_SAVE_PARAM:
      call(steps.saveParams);
      store_.FLAG_SAVE_PARAM = false;
      if (store_.FLAG_SAVE_ALL && !folderWritten(ST_SAVE_PARAM)) return;
      if (!store_.FLAG_SAVE_ALL) {
        setStage(ST_NONE);
        if (view_) view_->setWaitCursor(false);
        return;
      }
      if (store_.VER_PO >= 70)
        aReadEventAll_v7();
      else
        aReadEventAll();
      return;
    case ST_SAVE_EVENT:
      call(steps.saveOldJournal);
      store_.FLAG_SAVE_EVENT = false;
      if (store_.FLAG_SAVE_ALL && !folderWritten(ST_EV)) return;
      setStage(ST_NONE);
      show();
      endSavingStage();
      return;
  }
}

// The last saving stage of a sequence: the read-all is finished, a
// single-purpose read just ends.
void ReadAllController::endSavingStage() {
  if (store_.FLAG_SAVE_ALL)
    finishReadAll();
  else if (view_)
    view_->setWaitCursor(false);
}

void ReadAllController::finishReadAll() {
  QString folder = steps.folderPath ? steps.folderPath() : QString();
  if (!folder_.isEmpty() && folder != folder_) folder = folder_;  // the folder the run wrote
  folder_ = folder;
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  const QString zip = folder + QStringLiteral(".zip");
  // A file that could not be written leaves the read unfinished: no archive
  // that looks whole, the folder stays with what was written.
  if (!failedSaves_.isEmpty()) {
    fail(ST_SAVE_ALL, readall::failedSavesText(failedSaves_));
    return;
  }
  const bool zipPreexisted = QFileInfo::exists(zip);
  QString why;
  bool packed = !folder.isEmpty() && steps.pack && steps.pack(zip, folder + QLatin1Char('/'));
  if (!packed) {
    why = QStringLiteral("ZIP файл не записан");
    // What stands under the name is an older archive (packing replaces it
    // only when the new one is whole) or something else: it stays.
    if (!zipPreexisted && QFileInfo(zip).isFile()) QFile::remove(zip);
  } else {
    // Success is told only of an archive that is there and opens again whole.
    if (steps.checkArchive && !steps.checkArchive(zip, &why)) packed = false;
    if (!steps.checkArchive && !QFileInfo::exists(zip)) {
      packed = false;
      why = QStringLiteral("ZIP файл не найден");
    }
    // The broken archive is the one just written: only it goes.
    if (!packed && QFileInfo(zip).isFile()) QFile::remove(zip);
  }
  if (!packed) {
    fail(ST_SAVE_ALL, QStringLiteral("Ошибка ZIP файла: ") + why);
    status(1, QStringLiteral("Ошибка ZIP файла"));
    return;
  }
  store_.FLAG_SAVE_ALL = false;
  CNT_PROGRESS = 100;
  if (view_) {
    view_->setProgress(100);
    view_->setProgressLabel(QStringLiteral("100%"));
  }
  status(1, QStringLiteral("Окончена запись всех файлов"));
  if (view_) view_->setWaitCursor(false);
  status(1, QStringLiteral("создан ZIP файл"));
  // A folder that was there before the read-all is not this read's to remove.
  if (!folderPreexisted_) {
    const bool removed = steps.removeFolder && steps.removeFolder(folder + QLatin1Char('/'));
    if (!removed) status(0, QStringLiteral("Ошибка удаления"));
  }
  const QFileInfo zi(zip);
  QString box = QStringLiteral("Окончена запись файла\r") + zi.fileName() + QStringLiteral("\rв папку\r") +
                zi.absolutePath() + QStringLiteral("\rиз аппарата посредством ППО.");
  for (const QString& n : notes_) box += QLatin1Char('\r') + n;
  // A read that needed retries says how many.
  if (retries_ > 0) box += QLatin1Char('\r') + readall::retriesLine(retries_);
  notify(box);
  call(steps.fillWindowsList);
  releaseJob();
  emit finished(true);
}

void ReadAllController::notify(const QString& text, bool error) {
  // Shown from the event loop: a box opened inside a reply handler would
  // hold the link still for as long as it stays open.
  if (error) boxes_.errorMessage(text);
  else boxes_.message(text);
}

bool ReadAllController::folderWritten(TSTAGE_REQ at) {
  QString folder = folder_.isEmpty() && steps.folderPath ? steps.folderPath() : folder_;
  if (!folder.isEmpty() && !QFileInfo(folder).isDir() && steps.folderPath) {
    // The serial number typed into the passport during the read names the
    // folder the saves went to: that folder is the read's own from now on.
    const QString named = steps.folderPath();
    if (!named.isEmpty() && named != folder && QFileInfo(named).isDir()) {
      folder_ = folder = named;
      folderPreexisted_ = false;
    }
  }
  if (folder.isEmpty() || QFileInfo(folder).isDir()) return true;
  fail(at, QStringLiteral("папка архива не создана (") + folder + QLatin1Char(')'));
  return false;
}

void ReadAllController::fail(TSTAGE_REQ at, const QString& reason) {
  const bool readAll = store_.FLAG_SAVE_ALL;
  const QString folder = folder_;
  endSequence();
  if (view_) view_->setProgressLabel(QString());
  CNT_PROGRESS = 0;
  // A read that stopped on the way leaves nothing half-made: the folder this
  // read-all made goes. One that read everything and could not be saved or
  // packed keeps its folder: it holds what was read.
  const bool keep = readAll && at == ST_SAVE_ALL && !folder.isEmpty() && QFileInfo(folder).isDir();
  if (readAll && !keep && !folder.isEmpty() && !folderPreexisted_ && QFileInfo(folder).isDir()) {
    if (steps.removeFolder) steps.removeFolder(folder);
    call(steps.fillWindowsList);
  }
  if (keep) call(steps.fillWindowsList);
  folder_.clear();
  QString text = readall::failedText(at, reason);
  if (keep) text += QLatin1Char('\r') + readall::keptFolderText(folder, failedSaves_.isEmpty());
  // The result panel: the first line (the whole text is in its tool tip
  // and in the exchange log); the box: all of it, as an error.
  status(1, text.section(QLatin1Char('\r'), 0, 0));
  notify(text, true);
}

void ReadAllController::saveFailed(const QString& what) {
  if (!store_.FLAG_SAVE_ALL || what.isEmpty() || failedSaves_.contains(what)) return;
  failedSaves_ << what;
}

void ReadAllController::addNote(const QString& line) {
  if (store_.FLAG_SAVE_ALL && !line.isEmpty() && !notes_.contains(line)) notes_ << line;
}

void ReadAllController::stageFailed(TSTAGE_REQ stage, const QString& reason) {
  if (!running()) return;
  const TSTAGE_REQ at = stage == ST_NONE ? STAGE_REQ : stage;
  if (at >= ST_EV7_0 && at <= ST_EV7_2) call(steps.abandonJournalsV7);
  fail(at, reason);
}

void ReadAllController::linkDown(const QString& reason) {
  // The offer to save everything, made a second after a unit answers, is for
  // the unit on the line: switched off before it comes, it is dropped.
  Timer2.stop();
  stageFailed(ST_NONE, reason);
}

void ReadAllController::sessionStarted() {
  awaitingSession_ = false;
  resumeTimer_.stop();
  // An offer made for the last unit is never taken for this one.
  ++sessionSerial_;
  Timer2.stop();
  store_.FLAG_NEED_SAVE_ALL = false;
  if (running()) fail(STAGE_REQ, QStringLiteral("на линии другой аппарат"));
}


void ReadAllController::endSequence() {
  awaitingSession_ = false;
  resumeTimer_.stop();
  stageRetries_ = 0;
  store_.FLAG_SAVE_ALL = false;
  store_.FLAG_SAVE_PARAM = false;
  store_.FLAG_SAVE_EVENT = false;
  store_.FLAG_SAVE_EVENT_V7 = false;
  store_.FLAG_SAVE_PIX = false;
  setStage(ST_NONE);
  releaseJob();
  if (view_) {
    view_->setWaitCursor(false);
    view_->hideProgress();
  }
  emit finished(false);
}

// ---------------------------------------------------------------- completions

void ReadAllController::paramBlockRead() {
  if (awaitingSession_) return;  // the stage runs again once the unit is back
  if (!(store_.FLAG_SAVE_PARAM || store_.FLAG_SAVE_ALL)) return;
  if (STAGE_REQ != ST_PARAM_TX && STAGE_REQ != ST_PARAM_RX) return;
  setStage(ST_PARAM_LN);
  REQ_RD_ALL();
}

void ReadAllController::localNetRead() {
  if (awaitingSession_) return;  // the stage runs again once the unit is back
  if (!(store_.FLAG_SAVE_PARAM || store_.FLAG_SAVE_ALL) || STAGE_REQ != ST_PARAM_LN) return;
  setStage(store_.VER_PO < 70 ? ST_SAVE_PARAM : ST_PARAM_TCP);
  REQ_RD_ALL();
}

void ReadAllController::tcpRead() {
  if (awaitingSession_) return;  // the stage runs again once the unit is back
  if (!(store_.FLAG_SAVE_PARAM || store_.FLAG_SAVE_ALL) || STAGE_REQ != ST_PARAM_TCP) return;
  setStage(ST_SAVE_PARAM);
  REQ_RD_ALL();
}

void ReadAllController::paramRead(const QString& id) {
  if (id == QLatin1String("rdParamTx") || id == QLatin1String("rdParamRx"))
    paramBlockRead();
  else if (id == QLatin1String("rdParamLn"))
    localNetRead();
  else if (id == QLatin1String("rdParamTcp"))
    tcpRead();
}

void ReadAllController::oldJournalRead() {
  if (awaitingSession_) return;  // the stage runs again once the unit is back
  if (!(store_.FLAG_SAVE_EVENT || store_.FLAG_SAVE_ALL) || STAGE_REQ != ST_EV) return;
  setStage(ST_SAVE_EVENT);
  REQ_RD_ALL();
}

void ReadAllController::journalV7Read() {
  if (awaitingSession_) return;  // the stage runs again once the unit is back
  if (!(store_.FLAG_SAVE_EVENT_V7 || store_.FLAG_SAVE_ALL)) return;
  if (STAGE_REQ < ST_EV7_0 || STAGE_REQ > ST_EV7_2) return;
  setStage(TSTAGE_REQ(STAGE_REQ + 1));
  REQ_RD_ALL();
}

void ReadAllController::journalsV7Saved() {
  if (!store_.FLAG_SAVE_ALL) return;
  setStage(ST_PIX);
  REQ_RD_ALL();
}

void ReadAllController::pixRead() {
  if (awaitingSession_) return;  // the stage runs again once the unit is back
  if (!(store_.FLAG_SAVE_PIX || store_.FLAG_SAVE_ALL) || STAGE_REQ != ST_PIX) return;
  setStage(ST_SAVE_PIX);
  REQ_RD_ALL();
}

bool ReadAllController::requestFailed(const QString& id) {
  if (awaitingSession_ || !readall::stageWaitsFor(STAGE_REQ, id)) return false;
  if (retryStage(STAGE_REQ, QStringLiteral("нет ответа от аппарата"))) return true;
  return stageRequestEnded(id, &readall::noAnswerText, withRetries(QStringLiteral("нет ответа от аппарата")));
}

bool ReadAllController::requestRefused(const QString& id) {
  return stageRequestEnded(id, &readall::refusedText, QStringLiteral("аппарат отклонил запрос"));
}

bool ReadAllController::stageRequestEnded(const QString& id, QString (*text)(TSTAGE_REQ), const QString& reason) {
  if (!readall::stageWaitsFor(STAGE_REQ, id)) return false;
  const TSTAGE_REQ at = STAGE_REQ;
  stageFailed(at, reason);
  // The result panel keeps its short form.
  status(1, text(at));
  return true;
}

// ---------------------------------------------------------------- save offer

void ReadAllController::startSaveOffer() {
  if (store_.FLAG_CANCELED_SAVE_ALL || Timer2.isActive()) return;
  Timer2.start();
}

void ReadAllController::Timer2Timer() {
  Timer2.stop();
  store_.FLAG_CANCELED_SAVE_ALL = true;
  if (!store_.LINKED) return;
  // Asked from the event loop, not from the timer's slot: the link goes on
  // polling while the question is open.
  boxes_.post([self = QPointer<ReadAllController>(this), serial = sessionSerial_] {
    if (self && self->sessionSerial_ == serial) self->askSaveOffer();
  });
}

void ReadAllController::askSaveOffer() {
  if (!store_.LINKED) return;
  if (steps.passportVendorBlank && steps.passportVendorBlank()) call(steps.fillPassportFromContext);
  const QString caption = steps.deviceNumber ? steps.deviceNumber() : QString();
  const int serial = sessionSerial_;
  const bool accepted = prompt_.question(readall::kOfferText, caption);
  // Answered after another unit came on the line: the answer was for the last one.
  store_.FLAG_NEED_SAVE_ALL = accepted && serial == sessionSerial_;
  if (steps.startViewOn && steps.startViewOn()) call(steps.leaveStartView);
}
