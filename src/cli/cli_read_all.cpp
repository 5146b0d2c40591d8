#include "cli/cli_read_all.h"

#include <QSemaphore>
#include <QThread>
#include <algorithm>

#include "core/app_paths.h"
#include "app/app_settings.h"
#include "app/journal_link.h"
#include "app/main_controller.h"
#include "app/param_link.h"
#include "params/param_controller.h"
#include "app/read_all_wiring.h"
#include "journal/journal_controller.h"
#include "params/param_file_actions.h"
#include "core/passport.h"
#include "service/passport_controller.h"

namespace cli {

namespace {

// The window asks for the serial number with this text (INFO_FROM_CONTEXT).
const QString kSerialLabel = QStringLiteral("Введите серийный номер");
// The offer is made one second after the structure lengths; a unit whose
// reply never starts it gets the offer from here after this long.
constexpr int kOfferWaitMs = 4000;

// Packing an archive and checking it are the CPU's work: no more units do it
// at once than there are cores, while the exchange of the others goes on.
QSemaphoreReleaser cpuTurn() {
  static QSemaphore cores(std::max(1, QThread::idealThreadCount()));
  cores.acquire();
  return QSemaphoreReleaser(cores);
}

}  // namespace

QString readAllHelp() {
  return QStringLiteral(
             "Usage: zarnik-cli read-all UNITS (--serial N | --passport FILE)... [--json] [options]\n"
             "Runs the window's \"Сохранить всё\" for each unit: transmitter or receiver block,\n"
             "local network, Ethernet board, the journals and the measurements, as the unit's\n"
             "firmware has them, saved and packed into the window's read-all archive\n"
             "S_NUM_<stamp>_zarnik-tx_VER.zip in Files/ of the data folder; prints its path.\n"
             "Units served at once never share an archive name (a later second is taken).\n"
             "  --passport FILE      the passport fields and the serial number (DEVNUM); given\n"
             "                       once it serves every unit, or once per unit in their order\n"
             "  --serial N           the unit's serial number (names the archive); once per unit\n"
             "                       in their order, over the passport's DEVNUM. Without it or\n"
             "                       DEVNUM nothing is read (exit 2)\n"
             "  --json               one JSON object (with several units: {\"units\": [...]})\n") +
         passportFormatHelp() + QStringLiteral("\n");
}

ReadAllRun::ReadAllRun(TStore& store, Prompt& prompt, MainController& main, Setup setup)
    : store_(store), main_(main), setup_(std::move(setup)) {
  // As the window builds them: the parameter controller first (it takes the
  // replies), the files, the journals, the passport, then the wiring.
  params_ = std::make_unique<ParamController>(store, prompt, paramPort(main));
  params_->install();
  files_ = std::make_unique<ParamFileController>(store, prompt);
  ParamFileHooks& fh = files_->hooks;
  fh.filesDir = [] { return AppPaths::filesDir(); };
  const bool eth = setup_.ethernet;
  fh.ethernetChecked = [eth] { return eth; };
  fh.mainStatus = [this](int panel, const QString& text) {
    if (panel == 0 && text.startsWith(QStringLiteral("Ошибка"))) warnings_ << text;
  };
  journal_ = std::make_unique<JournalController>(store, prompt);
  attachJournal(main, *journal_);
  passport_ = std::make_unique<PassportController>(store, prompt, [] { return AppPaths::filesDir(); });
  wiring_ = std::make_unique<ReadAllWiring>(store, prompt, main);
  wiring_->attachParams(*params_);
  wiring_->attachParamFiles(*files_);
  wiring_->attachJournal(*journal_);
  wiring_->attachPassport(*passport_, setup_.labels);
  wiring_->readAll.setView(this);

  ReadAllSteps& s = wiring_->readAll.steps;
  auto setTime = s.setFolderTime;
  s.setFolderTime = [this, setTime](const QDateTime& t) {
    if (setTime) setTime(setup_.claimMoment ? setup_.claimMoment() : t);
  };
  auto pack = s.pack;
  s.pack = [this, pack](const QString& zip, const QString& folder) {
    const QSemaphoreReleaser turn = cpuTurn();
    const bool ok = pack && pack(zip, folder);
    if (ok) archive_ = zip;
    return ok;
  };
  auto check = s.checkArchive;
  if (check) {
    s.checkArchive = [check](const QString& zip, QString* why) {
      const QSemaphoreReleaser turn = cpuTurn();
      return check(zip, why);
    };
  }
  connect(&wiring_->readAll, &ReadAllController::finished, this, [this](bool packed) {
    if (!started_) return;
    (packed ? done_ : failed_) = true;
    // What the archive leaves out and why (the Ethernet board over a serial line).
    for (const QString& n : wiring_->readAll.notes())
      if (!warnings_.contains(n)) warnings_ << n;
    if (onEnded) onEnded();
  });
  // The accepted offer runs the read-all when the link's queue runs empty.
  main_.hooks.readAll = [this] { startReadAll(); };
  // Nobody is asked here: the offer is made as soon as the structure
  // lengths are in, not after the window's one-second timer.
  main_.hooks.startSaveOffer = [this] {
    if (!store_.FLAG_CANCELED_SAVE_ALL) wiring_->readAll.Timer2Timer();
  };

  // The passport as the engineer would have filled it; the serial number
  // waits for its question.
  for (auto it = setup_.passport.cbegin(); it != setup_.passport.cend(); ++it)
    if (it.key() != IF_DEVNUM) passport::setFieldText(store_.PASSPORT.INFO, InfoField(it.key()), it.value());
  // The user signed in: the passport's, or the one config.ini of the data
  // folder remembers, as the window starts with it.
  store_.S_USER = setup_.passport.contains(IF_USER)
                      ? setup_.passport.value(IF_USER)
                      : settings::load(AppPaths::configIniPath(), settings::defaults({}, {}, {})).main.s_user;
}

ReadAllRun::~ReadAllRun() {
  main_.hooks.readAll = nullptr;
  wiring_->readAll.setView(nullptr);
  wiring_.reset();
  detachJournal(main_, *journal_);
}

bool ReadAllRun::answerQuestion(const QString& text) { return text == readall::kOfferText; }

TextAnswer ReadAllRun::answerInput(const QString& label, const QString& defaultText) {
  if (label == kSerialLabel && setup_.passport.contains(IF_DEVNUM)) return {true, setup_.passport.value(IF_DEVNUM)};
  return {false, defaultText};
}

void ReadAllRun::begin() {
  begun_ = true;
  sinceBegin_.start();
}

void ReadAllRun::startReadAll() {
  if (started_) return;
  // A passport that has its maker already was not asked for the number.
  if (passport::fieldText(store_.PASSPORT.INFO, IF_DEVNUM).trimmed().isEmpty() &&
      setup_.passport.contains(IF_DEVNUM)) {
    store_.PASSPORT.S_NUM = setup_.passport.value(IF_DEVNUM).trimmed();
    passport::setFieldText(store_.PASSPORT.INFO, IF_DEVNUM, store_.PASSPORT.S_NUM);
  }
  if (passport::fieldText(store_.PASSPORT.INFO, IF_DEVNUM).trimmed().isEmpty())
    warnings_ << QStringLiteral("no serial number given (--serial or DEVNUM in --passport): the archive name starts with \"_\"");
  started_ = true;
  wiring_->readAll.aReadAll();
  if (!store_.FLAG_SAVE_ALL && !done_ && !failed_) {
    failed_ = true;  // refused at once
    if (onEnded) onEnded();
  }
}

void ReadAllRun::poll() {
  if (!begun_ || done_ || failed_) return;
  ReadAllController& ra = wiring_->readAll;
  if (!started_) {
    if (!store_.FLAG_CANCELED_SAVE_ALL && !ra.Timer2.isActive() && sinceBegin_.elapsed() > kOfferWaitMs)
      ra.Timer2Timer();  // the offer, made here
    else if (store_.FLAG_CANCELED_SAVE_ALL && !store_.FLAG_NEED_SAVE_ALL && sinceBegin_.elapsed() > 2 * kOfferWaitMs)
      startReadAll();  // the offer found no unit linked: run it as the command would
    return;
  }
  if (ra.STAGE_REQ != ST_NONE) lastStage_ = ra.STAGE_REQ;
}

void ReadAllRun::setProgress(int) {
  const ReadAllController& ra = wiring_->readAll;
  if (started_ && ra.STAGE_REQ != ST_NONE) lastStage_ = ra.STAGE_REQ;
  if (onStage) onStage();
}

bool ReadAllRun::running() const { return started_ && !done_ && !failed_; }

QString ReadAllRun::stage() const {
  if (!started_) return QStringLiteral("save offer");
  return lastStage_ == ST_NONE ? QStringLiteral("start") : readall::stageName(lastStage_);
}

int ReadAllRun::percent() const { return wiring_->readAll.CNT_PROGRESS; }

int ReadAllRun::retries() const { return wiring_->readAll.retries(); }

QString ReadAllRun::failure() const {
  if (!status_[1].isEmpty()) return status_[1];
  return QStringLiteral("the read-all stopped at \"%1\"").arg(stage());
}

QString ReadAllRun::serialNumber() const { return passport::fieldText(store_.PASSPORT.INFO, IF_DEVNUM); }

void ReadAllRun::setStatus(int panel, const QString& text) {
  if (panel >= 0 && panel < 3) status_[panel] = text;
}

}  // namespace cli
