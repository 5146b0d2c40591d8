#include "app/read_all_wiring.h"

#include <QFileInfo>

#include "core/app_paths.h"
#include "app/main_controller.h"
#include "params/param_controller.h"
#include "journal/journal_controller.h"
#include "params/param_file_actions.h"
#include "core/passport.h"
#include "service/passport_controller.h"
#include "app/catalog_request.h"
#include "app/request_catalog.h"
#include "archive/archive_check.h"
#include "archive/archive_choose.h"
#include "archive/archive_zip.h"

ReadAllWiring::ReadAllWiring(TStore& store, Prompt& prompt, MainController& main, QObject* parent)
    : QObject(parent),
      readAll(store, prompt),
      pix(store, prompt, main.link(), main.Req_rdPix),
      loadAll(store, prompt),
      store_(store),
      prompt_(prompt),
      main_(main) {
  filesDir = [] { return AppPaths::filesDir(); };
  serialNumber = [this] { return store_.PASSPORT.nameSerial(store_.LINKED || store_.FLAG_SAVE_ALL); };
  now = [] { return QDateTime::currentDateTime(); };

  // ---- the main controller's hooks
  MainControllerHooks& h = main_.hooks;
  h.onPixPage = [this](const QByteArray& page, bool& again) { return pix.onPixPage(page, again); };
  h.startSaveOffer = [this] { readAll.startSaveOffer(); };
  h.onRequestFailed = [this](const QString& id) {
    // A journal block, or the selection before it, lost while a journal is
    // read whole: the journal starts over by itself a few times first.
    const bool journalRead = id == QLatin1String("rdEventBuf") || id == QLatin1String("wrEventTail");
    if (journalRead && !readAll.waitingForUnit() && restartJournal && restartJournal()) {
      readAll.countRetry();
      return;
    }
    // The journal window's own read (no read-all waits for it) ends here;
    // so does a measurement read of its own.
    const bool taken = readAll.requestFailed(id);
    if (!taken && journalRead && !readAll.running() && journalFailed)
      journalFailed(QStringLiteral("блок журнала не получен"));
    if (!taken && id == QLatin1String("rdPix") && !readAll.running()) pix.readEnded(QStringLiteral("аппарат не ответил"));
  };
  h.onRequestRefused = [this](const QString& id) { readAll.requestRefused(id); };
  // A journal or measurement read whose connection ended. A read-all takes
  // its stage again when the same unit is back (or ends with the reason).
  h.onRequestEnded = [this, before = h.onRequestEnded](const QString& id, const QString& reason) {
    if (before) before(id, reason);
    if (readAll.running()) return;
    if (id == QLatin1String("rdEventBuf") || id == QLatin1String("wrEventTail")) {
      if (journalFailed) journalFailed(reason);
    } else if (id == QLatin1String("rdEvent")) {
      if (main_.hooks.onEventReadFailed) main_.hooks.onEventReadFailed();
    } else if (id == QLatin1String("rdPix")) {
      pix.readEnded(reason);
    }
  };
  // Until a parameter controller takes the replies, a read block only advances the sequence.
  if (!h.onParamRead) h.onParamRead = [this](const QString& id, const QByteArray&) { readAll.paramRead(id); };

  // ---- the unit session: the connection going or another unit ends a
  // running read; the measurement list shows the new (empty) session.
  connect(&main_, &MainController::linkDown, &readAll, &ReadAllController::linkDown);
  // A lost connection: the read waits for the same unit and tries its stage again.
  connect(&main_, &MainController::linkLost, &readAll, &ReadAllController::linkLost);
  connect(&main_, &MainController::sessionResumed, &readAll, &ReadAllController::sessionResumed);
  connect(&main_, &MainController::sessionStarted, this, [this] {
    readAll.sessionStarted();
    pix.sessionStarted();
  });

  // ---- measurements
  pix.dispatch = [this](bool& again) { main_.ONRDJKI(again); };
  pix.dropPageRequests = [this] {
    main_.dropQueued([](const TRequest_bus& r) { return r.ID == QLatin1String("rdPix"); });
  };
  pix.onReadEnded = [this] { readAll.pixRead(); };
  pix.onReadFailed = [this](const QString& why) { readAll.readFailed(ST_PIX, why); };
  PixArchive& a = pix.archive;
  a.filesDir = [this] { return filesDir(); };
  a.setFolderTime = [this](const QDateTime& t) { store_.ARCHIVE.FOLDERDATETIME = t; };
  a.folderName = [this] { return folderName(false); };
  a.contextStamp = [this] { return archive::GET_STR_CONTEXT_TIME(store_.CONTEXT.CLOCK, true); };
  a.pack = [](const QString& zip, const QString& folder) { return archive::ZIPFOLDERONLY(zip, folder); };
  a.removeFolder = [](const QString& folder) { return archive::DELETEDIRWITHFILES(folder); };
  a.chooseArchive = [this] { return archive::chooseArchive(prompt_, filesDir()); };
  a.fillWindowsList = [this] {
    if (main_.view()) main_.view()->fillWindowsList(false);
  };

  // ---- load-all
  pix.loadAllFolder = [this] { return store_.ARCHIVE.SDIRNAME; };
  LoadAllSteps& l = loadAll.steps;
  l.filesDir = [this] { return filesDir(); };
  l.loadPix = [this] { pix.aFileLoadPix(); };
  l.fillWindowsList = a.fillWindowsList;

  // ---- the stages
  ReadAllSteps& s = readAll.steps;
  s.readParamTx = [this] { return queueRead("rdParamTx"); };
  s.readParamRx = [this] { return queueRead("rdParamRx"); };
  s.readParamLn = [this] { return queueRead("rdParamLn"); };
  s.readParamTcp = [this] { return queueRead("rdParamTcp"); };
  s.readPix = [this] {
    pix.aReadPix();
    return true;
  };
  s.resumePix = [this] { return pix.resumeRead(); };
  s.savePix = [this] {
    if (!pix.aFileSavePix()) readAll.saveFailed(QStringLiteral("файлы измерений"));
  };
  s.holdReads = [this] {
    // What the stages ask; the context polling stays.
    static const QStringList stageIds = {"rdParamTx", "rdParamRx", "rdParamLn", "rdParamTcp",
                                         "rdEvent",   "rdEventBuf", "wrEventTail", "rdPix"};
    main_.dropQueued([](const TRequest_bus& r) { return stageIds.contains(r.ID); });
    if (holdJournal) holdJournal();
  };
  s.setFolderTime = [this](const QDateTime& t) { store_.ARCHIVE.FOLDERDATETIME = t; };
  s.folderPath = [this] { return readAllFolder(); };
  s.pack = a.pack;
  s.checkArchive = [](const QString& zip, QString* why) { return archive::checkArchive(zip, why); };
  s.removeFolder = a.removeFolder;
  s.fillWindowsList = a.fillWindowsList;
  s.ethernetMode = [this] { return main_.link().Mode_io == TLink_mb::ioTcp; };
}

ReadAllWiring::~ReadAllWiring() {
  MainControllerHooks& h = main_.hooks;
  h.onPixPage = nullptr;
  h.startSaveOffer = nullptr;
  h.onRequestFailed = nullptr;
  h.onRequestRefused = nullptr;
  h.onRequestEnded = nullptr;
}

void ReadAllWiring::attachParams(ParamController& params) {
  // A new session: the editor shows the cleared records until the unit's own arrive.
  connect(&main_, &MainController::sessionStarted, &params, [&params] { params.sessionStarted(); });
  params.onReadStageDone = [this](params::ParamBlock b) {
    switch (b) {
      case params::ParamBlock::Tx:
      case params::ParamBlock::Rx: readAll.paramBlockRead(); break;
      case params::ParamBlock::Ln: readAll.localNetRead(); break;
      case params::ParamBlock::Tcp: readAll.tcpRead(); break;
    }
  };
}

archive::NameFacts ReadAllWiring::nameFacts() const {
  archive::NameFacts f;
  // A read-all names its folder for its unit even when a context poll on a
  // bad line has just gone unanswered.
  f.linked = store_.LINKED || store_.FLAG_SAVE_ALL;
  f.BTX = store_.BTX;
  f.BRX = store_.BRX;
  f.VER_PO = store_.VER_PO;
  f.S_NUM = serialNumber ? serialNumber() : QString();
  return f;
}

QString ReadAllWiring::folderName(bool paramOnly) {
  return archive::GET_FOLDER_NAME(nameFacts(), paramOnly, store_.ARCHIVE.FOLDERDATETIME, now());
}

QString ReadAllWiring::singleSaveFolderName() {
  if (!store_.FLAG_SAVE_ALL) store_.ARCHIVE.FOLDERDATETIME = now();
  return folderName(false);
}

void ReadAllWiring::attachParamFiles(ParamFileController& files) {
  files.hooks.readAllFromStage = [this](int stage) { readAll.readFromStage(stage); };
  readAll.steps.readParamAll = [&files] { files.aReadParamAll(); };
  // The parameter command shows a wait cursor for the whole sequence; it
  // goes when the sequence ends, however it ends.
  connect(&readAll, &ReadAllController::finished, &files, [&files] {
    if (files.hooks.busyCursor) files.hooks.busyCursor(false);
  });
  readAll.steps.saveParams = [this, &files] {
    const bool saved = files.aFileSaveParam();
    for (const QString& line : files.leftOut()) readAll.addNote(line);
    if (saved) return;
    QString names = store_.ARCHIVE.SFILENAME.trimmed();
    while (names.endsWith(QLatin1Char(','))) names.chop(1);
    readAll.saveFailed(QStringLiteral("файлы параметров") +
                       (names.isEmpty() ? QString() : QStringLiteral(" (") + names + QLatin1Char(')')));
  };
  loadAll.steps.loadParams = [&files] { files.aFileLoadParam(); };
}

void ReadAllWiring::attachJournal(JournalController& j) {
  restartJournal = [&j] { return j.restartJournalAfterLostBlock(); };
  journalFailed = [&j](const QString& reason) { j.journalsV7Failed(reason); };
  holdJournal = [&j] { j.holdSequenceV7(); };
  readAll.steps.restartJournalV7 = [&j] { return j.restartJournal(); };
  connect(&main_, &MainController::sessionStarted, &j, [&j] { j.sessionStarted(); });
  j.port.filesDir = [this] { return filesDir(); };
  // The journal controller runs the three journals itself and saves them
  // at the end; the sequence follows it journal by journal.
  ReadAllSteps& s = readAll.steps;
  s.readJournalV7 = [&j](int journal, bool all) {
    if (all && journal == 0) j.aReadEventAll_v7();
    return true;
  };
  s.saveJournalsV7 = nullptr;
  s.abandonJournalsV7 = [&j] { j.abandonSequenceV7(); };
  j.hooks.v7JournalRead = [this](int) { readAll.journalV7Read(); };
  s.readOldJournal = [&j] {
    j.aReadEventAll();
    return true;
  };
  s.saveOldJournal = [this, &j] {
    if (!j.aFileSaveEvent()) readAll.saveFailed(QStringLiteral("журнал событий (") + store_.ARCHIVE.SFILENAME + QLatin1Char(')'));
  };
  // The version-7 journals save themselves at the end of their read.
  auto v7Saved = j.hooks.v7Saved;
  j.hooks.v7Saved = [this, v7Saved](const QString& dir, bool ok) {
    if (!ok) readAll.saveFailed(QStringLiteral("журналы вер.7 (") + store_.ARCHIVE.SFILENAME + QLatin1Char(')'));
    if (v7Saved) v7Saved(dir, ok);
  };
  j.hooks.oldJournalRead = [this, &j] {
    if (readAll.STAGE_REQ == ST_EV) {
      readAll.oldJournalRead();
    } else {  // the old journal's own read-and-save
      j.aFileSaveEvent();
      store_.FLAG_SAVE_EVENT = false;
    }
  };
  loadAll.steps.loadJournalsV7 = [&j](const QString& folder) { j.loadV7FromFolder(folder); };
  loadAll.steps.loadOldJournal = [&j](const QString& folder) { j.loadOldFromFolder(folder); };
  j.hooks.oldJournalFailed = [this] { return readAll.requestFailed(QStringLiteral("rdEvent")); };
  // The journal window's progress label ends with the sequence.
  connect(&readAll, &ReadAllController::finished, &j, [&j](bool packed) { j.readAllEnded(packed); });
}

QString ReadAllWiring::readAllFolder() { return filesDir() + folderName(false); }

bool ReadAllWiring::queueRead(const char* id) {
  const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id));
  const std::optional<int> n = e ? catalog::requestCount(*e, store_) : std::nullopt;
  if (!n) return false;
  TReq_mb& d = e->descriptor == catalog::Descriptor::Req_rdEEPROM ? main_.Req_rdEEPROM : main_.Req_def;
  catalog::prepare(d, *e, QLatin1String(id), e->address, uint16_t(*n), [this](bool& again) { main_.ONRDJKI(again); });
  d.WRITE_REQUEST();
  return true;
}

void ReadAllWiring::attachPassport(PassportController& passport, std::function<QPair<QString, QString>()> labels) {
  ReadAllSteps& s = readAll.steps;
  s.passportEmpty = [&passport] { return passport.EMPTY_INFO(); };
  s.passportVendorBlank = [this] {
    return passport::fieldText(store_.PASSPORT.INFO, IF_VENDOR).trimmed().isEmpty();
  };
  s.fillPassportFromContext = [&passport, labels] {
    const QPair<QString, QString> l = labels ? labels() : QPair<QString, QString>();
    passport.INFO_FROM_CONTEXT(l.first, l.second);
  };
  s.deviceNumber = [this] { return passport::fieldText(store_.PASSPORT.INFO, IF_DEVNUM); };
}
