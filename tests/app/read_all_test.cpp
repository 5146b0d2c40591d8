// The read-all stage machine with simple step implementations: the stage
// order for each kind of unit, stage adjustment, progress, the finishing
// step, the single-purpose reads, a stage that gets no answer, and the
// one-time save offer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <map>

#include "app/read_all.h"
#include "scripted_prompt.h"
#include "support/test_support.h"

namespace {

class RecordingReadAllView : public ReadAllView {
 public:
  std::map<int, QString> status;
  QStringList statusLog, labels;
  QList<int> percents;
  bool wait = false, progressShown = false;
  void setStatus(int panel, const QString& text) override {
    status[panel] = text;
    if (panel == 1) statusLog << text;
  }
  void setProgressLabel(const QString& text) override { labels << text; }
  void setProgress(int percent) override {
    percents << percent;
    progressShown = true;
  }
  void hideProgress() override { progressShown = false; }
  void setWaitCursor(bool on) override { wait = on; }
};

// Steps that record what they were asked and queue a "reply" which the
// test hands back to the machine as the reply handler would.
struct Rig {
  TStore store;
  ScriptedPrompt prompt;
  RecordingReadAllView view;
  ReadAllController ra{store, prompt};
  QStringList log;
  std::deque<QString> pending;  // requests "sent", answered by run()
  bool ethernet = true;
  bool packOk = true;
  QStringList packed;
  // The archive root; the saves make the read-all folder in it, packing
  // writes the archive beside it.
  QTemporaryDir tmp;
  QString files() const { return tmp.path() + QStringLiteral("/Files/"); }
  QString folder() const { return files() + QStringLiteral("7_2026_03_05__14_07_09_zarnik-tx_70/"); }
  // Lets the queued message boxes show.
  void settle() { zltest::waitFor([this] { return ra.messagesPending() == 0; }); }

  Rig(bool tx, int ver) {
    store.LINKED = true;
    store.BTX = tx;
    store.BRX = !tx;
    store.VER_PO = ver;
    ra.setView(&view);
    ReadAllSteps& s = ra.steps;
    auto send = [this](const char* id) {
      return [this, id] {
        log << QLatin1String(id);
        pending.push_back(QLatin1String(id));
        return true;
      };
    };
    auto did = [this](const char* what) { return [this, what] { log << QLatin1String(what); }; };
    auto saved = [this](const char* what) {
      return [this, what] {
        log << QLatin1String(what);
        QDir().mkpath(folder());
      };
    };
    s.readParamTx = send("rdParamTx");
    s.readParamRx = send("rdParamRx");
    s.readParamLn = send("rdParamLn");
    s.readParamTcp = send("rdParamTcp");
    s.readOldJournal = send("rdEvent");
    s.readJournalV7 = [this](int j, bool all) {
      log << QStringLiteral("ev7:%1:%2").arg(j).arg(all ? "all" : "new");
      if (all) pending.push_back(QStringLiteral("ev7"));
      return true;
    };
    s.showJournalsV7 = did("showV7");
    s.restartJournalV7 = [this] {
      log << QStringLiteral("restartV7");
      pending.push_back(QStringLiteral("ev7"));
      return true;
    };
    s.holdReads = [this] {
      log << QStringLiteral("hold");
      pending.clear();  // what was queued for the stage goes
    };
    s.readPix = [this] {
      log << QStringLiteral("rdPix");
      pending.push_back(QStringLiteral("rdPix"));
      return true;
    };
    s.saveParams = saved("saveParams");
    s.saveOldJournal = saved("saveEvent");
    s.saveJournalsV7 = saved("saveEventV7");
    s.savePix = saved("savePix");
    s.folderPath = [this] { return folder(); };
    s.pack = [this](const QString& zip, const QString& folder) {
      packed << zip << folder;
      if (packOk) {
        QFile f(zip);
        if (!f.open(QIODevice::WriteOnly)) return false;
      }
      return packOk;
    };
    s.removeFolder = [this](const QString& f) {
      log << QStringLiteral("remove");
      return QDir(f).removeRecursively();
    };
    s.fillWindowsList = did("fillTree");
    s.ethernetMode = [this] { return ethernet; };
  }

  // Answers the pending requests in order, as the reply handlers do.
  void run() {
    while (!pending.empty()) answerOne();
  }
  void answerOne() {
    {
      const QString id = pending.front();
      pending.pop_front();
      if (id.startsWith(QLatin1String("rdParam")))
        ra.paramRead(id);
      else if (id == QLatin1String("rdEvent"))
        ra.oldJournalRead();
      else if (id == QLatin1String("ev7"))
        ra.journalV7Read();
      else if (id == QLatin1String("rdPix"))
        ra.pixRead();
    }
  }
};

}  // namespace

TEST(ReadAllStages, Adjustment) {
  struct Case {
    TSTAGE_REQ in;
    int ver;
    bool eth;
    TSTAGE_REQ out;
  };
  const Case cases[] = {
      {ST_PARAM_LN, 51, false, ST_SAVE_PARAM}, {ST_PARAM_LN, 52, false, ST_PARAM_LN},
      {ST_PARAM_LN, 0, false, ST_PARAM_LN},    {ST_EV, 70, true, ST_EV7_0},
      {ST_EV, 58, false, ST_EV},               {ST_PARAM_TCP, 70, false, ST_SAVE_PARAM},
      // Older firmware over Ethernet keeps its old journal (it refuses the
      // version-7 requests); an unknown version is read as the newest.
      {ST_EV, 58, true, ST_EV},                {ST_EV, 69, true, ST_EV},
      {ST_EV, 0, true, ST_EV7_0},
      {ST_PARAM_TCP, 70, true, ST_PARAM_TCP},  {ST_PIX, 70, false, ST_PIX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readall::adjustStage(c.in, c.ver, c.eth), c.out) << c.in << " " << c.ver << " " << c.eth;
}

TEST(ReadAllStages, WholeSequencePerUnit) {
  struct Case {
    const char* name;
    bool tx;
    int ver;
    bool eth;
    QStringList steps;
  };
  const QStringList v7 = {"rdParamTx", "rdParamLn", "rdParamTcp", "saveParams", "ev7:0:all", "ev7:1:all",
                          "ev7:2:all", "ev7:0:new", "showV7",     "saveEventV7", "rdPix",     "savePix",
                          "remove",    "fillTree"};
  const Case cases[] = {
      {"Tx 7.0 over Ethernet", true, 70, true, v7},
      {"Tx 5.0: no local network, old journal", true, 50, false,
       {"rdParamTx", "saveParams", "rdEvent", "saveEvent", "remove", "fillTree"}},
      {"Rx 5.8 over a serial line", false, 58, false,
       {"rdParamRx", "rdParamLn", "saveParams", "rdEvent", "saveEvent", "remove", "fillTree"}},
      {"Rx 6.3 over Ethernet: its old journal", false, 63, true,
       {"rdParamRx", "rdParamLn", "saveParams", "rdEvent", "saveEvent", "remove", "fillTree"}},
      {"Tx 7.0 left in serial mode: the board is skipped, journals follow", true, 70, false,
       {"rdParamTx", "rdParamLn", "saveParams", "ev7:0:all", "ev7:1:all", "ev7:2:all", "ev7:0:new", "showV7",
        "saveEventV7", "rdPix", "savePix", "remove", "fillTree"}},
  };
  for (const Case& c : cases) {
    Rig r(c.tx, c.ver);
    r.ethernet = c.eth;
    r.ra.aReadAll();
    EXPECT_TRUE(r.view.wait) << c.name;
    r.run();
    EXPECT_EQ(r.log, c.steps) << c.name;
    EXPECT_EQ(r.ra.STAGE_REQ, ST_NONE) << c.name;
    EXPECT_FALSE(r.store.FLAG_SAVE_ALL || r.store.FLAG_SAVE_PARAM || r.store.FLAG_SAVE_EVENT ||
                 r.store.FLAG_SAVE_EVENT_V7 || r.store.FLAG_SAVE_PIX)
        << c.name;
    EXPECT_FALSE(r.view.wait) << c.name;
    ASSERT_EQ(r.packed.size(), 2) << c.name;
    EXPECT_EQ(r.packed[0], r.files() + QStringLiteral("7_2026_03_05__14_07_09_zarnik-tx_70.zip"));
    EXPECT_EQ(r.view.labels.last(), QStringLiteral("100%")) << c.name;
    EXPECT_EQ(r.view.percents.last(), 100) << c.name;
    EXPECT_EQ(r.view.status[1], QStringLiteral("создан ZIP файл")) << c.name;
    EXPECT_TRUE(r.prompt.messages.isEmpty()) << "the box is not shown from inside a reply handler";
    r.settle();
    ASSERT_EQ(r.prompt.messages.size(), 1) << c.name;
    EXPECT_EQ(r.prompt.messages[0], QStringLiteral("Окончена запись файла\r7_2026_03_05__14_07_09_zarnik-tx_70.zip\rв папку\r") +
                                        QDir(r.files()).absolutePath() + QStringLiteral("\rиз аппарата посредством ППО."));
  }
}

TEST(ReadAllStages, ProgressAndStageTextsOfTx70) {
  Rig r(true, 70);
  r.ra.aReadAll();
  r.run();
  EXPECT_EQ(r.view.percents, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 100, 100}));
  EXPECT_EQ(r.view.labels, (QStringList{"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "100%", "100%"}));
  EXPECT_EQ(r.view.statusLog.mid(0, 5),
            (QStringList{"Параметры Tx", "Параметры локальной сети", "Параметры ПКД", "ЖС срабатываний вер.7",
                         "Оперативный ЖС вер.7"}));
  EXPECT_EQ(r.view.statusLog.mid(5), (QStringList{"Технологический ЖС вер.7", "Новые события вер.7", "Измерения",
                                                  "Окончена запись всех файлов", "создан ZIP файл"}));
}

// A read-all whose archive cannot be made (packing fails, or what was
// written does not open again) ends visibly: a box naming the step and the
// reason, the label and bar reset, and the half-made folder gone.
TEST(ReadAllStages, ArchiveThatCannotBeMadeEndsVisiblyAndLeavesNothing) {
  struct Case {
    const char* name;
    bool packOk;
    bool reopens;
  };
  for (const Case c : {Case{"packing fails", false, true}, Case{"the archive does not open again", true, false}}) {
    Rig r(true, 50);
    r.packOk = c.packOk;
    r.ra.steps.checkArchive = [&](const QString&, QString* why) {
      *why = QStringLiteral("архив пуст");
      return c.reopens;
    };
    bool packedSignal = true;
    QObject::connect(&r.ra, &ReadAllController::finished, [&](bool p) { packedSignal = p; });
    r.ra.aReadAll();
    r.run();
    EXPECT_FALSE(packedSignal) << c.name;
    EXPECT_EQ(r.view.status[1], QStringLiteral("Ошибка ZIP файла")) << c.name;
    EXPECT_FALSE(QFileInfo::exists(r.folder())) << c.name;
    EXPECT_FALSE(QFileInfo::exists(r.packed.value(0))) << c.name << ": no archive that does not open";
    EXPECT_FALSE(r.store.FLAG_SAVE_ALL);
    EXPECT_FALSE(r.view.wait);
    EXPECT_FALSE(r.view.progressShown);
    EXPECT_EQ(r.view.labels.last(), QString());
    r.settle();
    ASSERT_EQ(r.prompt.errors.size(), 1) << c.name;
    EXPECT_TRUE(r.prompt.errors[0].startsWith(QStringLiteral("Чтение из аппарата прервано на этапе \"Сохранение\": Ошибка ZIP файла")))
        << r.prompt.errors[0].toStdString();
    EXPECT_FALSE(r.prompt.errors[0].contains(QStringLiteral("Окончена запись")));
  }
}

// The folder of the read-all cannot be made (a serial number no file system
// takes, a full or read-only disk): the read-all ends at that save.
TEST(ReadAllStages, FolderThatCannotBeMadeEndsTheReadAll) {
  Rig r(true, 70);
  r.ra.steps.saveParams = [&] { r.log << QStringLiteral("saveParams"); };  // writes nothing
  r.ra.aReadAll();
  r.run();
  EXPECT_FALSE(r.ra.running());
  EXPECT_TRUE(r.packed.isEmpty());
  EXPECT_FALSE(r.log.contains(QStringLiteral("ev7:0:all"))) << "nothing more is read";
  r.settle();
  ASSERT_EQ(r.prompt.errors.size(), 1);
  EXPECT_TRUE(r.prompt.errors[0].contains(QStringLiteral("папка архива не создана")));
}

TEST(ReadAllStages, SinglePurposeReads) {
  struct Case {
    const char* name;
    void (ReadAllController::*entry)();
    bool eth;
    QStringList steps;
  };
  const Case cases[] = {
      {"parameters", &ReadAllController::aReadParamAll, true, {"rdParamTx", "rdParamLn", "rdParamTcp", "saveParams"}},
      {"old journal", &ReadAllController::aReadEventAll, false, {"rdEvent", "saveEvent"}},
      {"version-7 journals", &ReadAllController::aReadEventAll_v7, true,
       {"ev7:0:all", "ev7:1:all", "ev7:2:all", "ev7:0:new", "showV7", "saveEventV7"}},
      {"measurements", &ReadAllController::aReadPixAll, true, {"rdPix", "savePix"}},
  };
  for (const Case& c : cases) {
    Rig r(true, 70);
    r.ethernet = c.eth;  // the old journal is read in serial mode
    (r.ra.*c.entry)();
    r.run();
    EXPECT_EQ(r.log, c.steps) << c.name;
    EXPECT_EQ(r.ra.STAGE_REQ, ST_NONE) << c.name;
    EXPECT_TRUE(r.packed.isEmpty()) << c.name;
    EXPECT_FALSE(r.ra.running()) << c.name;
    EXPECT_FALSE(r.view.wait) << c.name;
  }
}

TEST(ReadAllStages, ReadsThatCannotGoOutArePassedOver) {
  Rig r(true, 70);
  r.ra.steps.readParamLn = [&] {
    r.log << QStringLiteral("noLn");
    return false;  // no byte count for this unit
  };
  r.ra.steps.readJournalV7 = nullptr;  // no journal window in this program
  r.ra.aReadAll();
  r.run();
  EXPECT_EQ(r.log, (QStringList{"rdParamTx", "noLn", "rdParamTcp", "saveParams", "showV7", "saveEventV7", "rdPix",
                                "savePix", "remove", "fillTree"}));
  EXPECT_FALSE(r.ra.running());
}

TEST(ReadAllStages, RepliesOutsideASequenceDoNotAdvance) {
  Rig r(true, 70);
  r.ra.paramRead(QStringLiteral("rdParamTx"));
  r.ra.journalV7Read();
  r.ra.pixRead();
  r.ra.oldJournalRead();
  EXPECT_TRUE(r.log.isEmpty());
  EXPECT_EQ(r.ra.STAGE_REQ, ST_NONE);
}

// A stage whose request stays unanswered (after the link's resends) is
// asked again up to three times - a journal from its beginning - and only
// then does the sequence end, naming the stage and the retries.
TEST(ReadAllFailure, UnansweredStageIsTriedThreeTimesThenEnds) {
  for (const char* failing : {"rdParamTx", "rdParamLn", "rdParamTcp", "ev7", "rdPix"}) {
    Rig r(true, 70);
    r.ra.aReadAll();
    while (!r.pending.empty() && r.pending.front() != QLatin1String(failing)) r.answerOne();
    ASSERT_FALSE(r.pending.empty()) << failing;
    const TSTAGE_REQ at = r.ra.STAGE_REQ;
    r.pending.clear();
    // rdJKI failing between stages is not the sequence's concern.
    EXPECT_FALSE(r.ra.requestFailed(QStringLiteral("rdJKI")));
    const bool journal = QLatin1String(failing) == QLatin1String("ev7");
    const QString id = journal ? QStringLiteral("rdEventBuf") : QLatin1String(failing);
    const bool saved = r.log.contains(QStringLiteral("saveParams"));
    for (int n = 1; n <= ReadAllController::kStageRetries; ++n) {
      r.log.clear();
      EXPECT_TRUE(r.ra.requestFailed(id)) << failing << " " << n;
      EXPECT_TRUE(r.ra.running()) << failing << " " << n;
      EXPECT_EQ(r.ra.STAGE_REQ, at);
      EXPECT_EQ(r.view.status[1], readall::retryText(at, n, QStringLiteral("нет ответа от аппарата"))) << failing;
      // The stage's read went out again: a journal started over.
      ASSERT_EQ(r.pending.size(), 1u) << failing << " " << n;
      EXPECT_EQ(r.pending.front(), QLatin1String(failing));
      if (journal) {
        EXPECT_TRUE(r.log.contains(QStringLiteral("restartV7")));
      }
      r.pending.clear();
    }
    EXPECT_TRUE(r.ra.requestFailed(id)) << failing;
    EXPECT_EQ(r.view.status[1], readall::noAnswerText(at)) << failing;
    EXPECT_EQ(r.ra.STAGE_REQ, ST_NONE);
    EXPECT_FALSE(r.ra.running()) << failing;
    EXPECT_FALSE(r.view.wait);
    EXPECT_TRUE(r.packed.isEmpty()) << failing;  // nothing packed
    // The folder the saves so far made is gone; the box names the stage.
    EXPECT_FALSE(QFileInfo::exists(r.folder())) << failing;
    EXPECT_EQ(r.log.contains(QStringLiteral("remove")), saved) << failing;
    r.settle();
    ASSERT_EQ(r.prompt.errors.size(), 1) << failing;
    EXPECT_EQ(r.prompt.errors[0], readall::failedText(at, QStringLiteral("нет ответа от аппарата (повторов: 3)")));
    // The unit is back: the next read-all runs through, with no retries to tell.
    r.log.clear();
    r.ra.aReadAll();
    r.run();
    EXPECT_EQ(r.packed.size(), 2) << failing;
    EXPECT_EQ(r.ra.retries(), 0);
    r.settle();
    EXPECT_FALSE(r.prompt.messages.last().contains(QStringLiteral("Повторов"))) << failing;
  }
}

// The old journal asks each page again up to five times itself: a page
// that fails all of them ends the read at once, without stage retries.
TEST(ReadAllFailure, OldJournalThatStopsAnsweringEndsAtOnce) {
  Rig r(false, 58);
  r.ethernet = false;
  r.ra.aReadAll();
  while (!r.pending.empty() && r.pending.front() != QLatin1String("rdEvent")) r.answerOne();
  ASSERT_FALSE(r.pending.empty());
  r.pending.clear();
  EXPECT_TRUE(r.ra.requestFailed(QStringLiteral("rdEvent")));
  EXPECT_FALSE(r.ra.running());
  EXPECT_TRUE(r.pending.empty());
  r.settle();
  ASSERT_EQ(r.prompt.errors.size(), 1);
  EXPECT_EQ(r.prompt.errors[0], readall::failedText(ST_EV, QStringLiteral("нет ответа от аппарата")));
}

// Retries are counted per stage: each stage may fail up to three times and
// the read still makes its archive; the closing box tells the retries.
TEST(ReadAllFailure, RetriedStagesStillMakeTheArchiveAndTheBoxCountsThem) {
  Rig r(true, 70);
  r.ra.aReadAll();
  int failures = 0;
  std::map<QString, int> failed;
  while (!r.pending.empty()) {
    const QString id = r.pending.front();
    if (id == QLatin1String("rdParamTx") || id == QLatin1String("ev7") || id == QLatin1String("rdPix")) {
      // Three failures of each of these stages, then the answer.
      if (failed[id]++ < ReadAllController::kStageRetries) {
        r.pending.pop_front();
        ASSERT_TRUE(r.ra.requestFailed(id == QLatin1String("ev7") ? QStringLiteral("rdEventBuf") : id));
        ++failures;
        continue;
      }
    }
    r.answerOne();
  }
  EXPECT_EQ(failures, 9);
  ASSERT_EQ(r.packed.size(), 2);
  EXPECT_EQ(r.ra.retries(), 9);
  r.settle();
  ASSERT_FALSE(r.prompt.messages.isEmpty());
  EXPECT_TRUE(r.prompt.messages.last().startsWith(QStringLiteral("Окончена запись файла\r")));
  EXPECT_TRUE(r.prompt.messages.last().endsWith(QStringLiteral("\r") + readall::retriesLine(9)))
      << r.prompt.messages.last().toStdString();
}

// The idle polling reads new journal blocks between and during the stages;
// one of those going unanswered, or a request of another stage, must not end
// the stage that runs.
TEST(ReadAllFailure, OnlyTheRunningStagesOwnRequestEndsTheSequence) {
  struct Case {
    const char* stageRequest;  // the stage runs while this request is pending
    QStringList harmless;      // failures that leave it running
    QString fatal;             // the failure that ends it
  };
  const Case cases[] = {
      {"rdParamTx", {"rdEventBuf", "wrEventTail", "rdJKI", "rdPix", "rdParamLn"}, "rdParamTx"},
      {"rdParamLn", {"rdEventBuf", "rdParamTx", "rdParamTcp"}, "rdParamLn"},
      {"rdParamTcp", {"rdEventBuf", "rdParamLn"}, "rdParamTcp"},
      {"ev7", {"rdPix", "rdParamTx", "rdJKI"}, "rdEventBuf"},
      {"rdPix", {"rdEventBuf", "wrEventTail", "rdParamTcp"}, "rdPix"},
  };
  for (const Case& c : cases) {
    Rig r(true, 70);
    r.ra.aReadAll();
    while (!r.pending.empty() && r.pending.front() != QLatin1String(c.stageRequest)) r.answerOne();
    ASSERT_FALSE(r.pending.empty()) << c.stageRequest;
    const TSTAGE_REQ at = r.ra.STAGE_REQ;
    for (const QString& id : c.harmless) {
      EXPECT_FALSE(r.ra.requestFailed(id)) << c.stageRequest << " / " << id.toStdString();
      EXPECT_EQ(r.ra.STAGE_REQ, at) << id.toStdString();
      EXPECT_TRUE(r.store.FLAG_SAVE_ALL) << id.toStdString();
    }
    // The stage goes on to the archive.
    {
      Rig ok(true, 70);
      ok.ra.aReadAll();
      while (!ok.pending.empty() && ok.pending.front() != QLatin1String(c.stageRequest)) ok.answerOne();
      for (const QString& id : c.harmless) ok.ra.requestFailed(id);
      ok.run();
      EXPECT_EQ(ok.packed.size(), 2) << c.stageRequest;
    }
    int abandoned = 0;
    r.ra.steps.abandonJournalsV7 = [&] { ++abandoned; };
    for (int n = 0; n < ReadAllController::kStageRetries; ++n) {
      EXPECT_TRUE(r.ra.requestFailed(c.fatal)) << c.stageRequest;
      EXPECT_TRUE(r.ra.running()) << "tried again";
    }
    EXPECT_EQ(abandoned, 0);
    EXPECT_TRUE(r.ra.requestFailed(c.fatal)) << c.stageRequest;
    EXPECT_EQ(r.view.status[1], readall::noAnswerText(at));
    EXPECT_FALSE(r.ra.running());
    // Only a failed journal stage makes the journal window leave its sequence.
    EXPECT_EQ(abandoned, at >= ST_EV7_0 && at <= ST_EV7_2 ? 1 : 0) << c.stageRequest;
  }
}

// A refusal (function byte with bit 7 set) of the request a stage waits for
// ends the sequence as an unanswered one does; a refusal of anything else
// leaves it running.
TEST(ReadAllFailure, RefusedStageEndsTheSequenceAndANewOneRuns) {
  struct Case {
    bool tx;
    int ver;
    bool eth;
    const char* stage;    // the pending step the unit refuses
    const char* refused;  // the request identifier of its refusal
    const char* name;     // the stage named in the message
    QStringList others;   // refusals the stage does not wait for
  };
  const Case cases[] = {
      {true, 70, true, "rdParamTx", "rdParamTx", "Параметры Tx", {"rdParamLn", "rdJKI", "rdEventBuf"}},
      {false, 58, false, "rdParamRx", "rdParamRx", "Параметры Rx", {"rdParamTx"}},
      {true, 70, true, "rdParamLn", "rdParamLn", "Параметры локальной сети", {"rdParamTx"}},
      {true, 70, true, "rdParamTcp", "rdParamTcp", "Параметры ПКД", {"rdParamLn"}},
      {true, 70, true, "ev7", "wrEventTail", "ЖС срабатываний вер.7", {"rdEvent", "rdPix"}},
      {true, 70, true, "ev7", "rdEventBuf", "ЖС срабатываний вер.7", {"rdParamTcp"}},
      {false, 63, true, "rdEvent", "rdEvent", "Журнал событий", {"rdEventBuf", "wrEventTail"}},
      {true, 70, true, "rdPix", "rdPix", "Измерения", {"rdEventBuf", "rdEvent"}},
  };
  for (const Case& c : cases) {
    const QString what = QLatin1String(c.refused) + QLatin1Char(' ') + QString::number(c.ver);
    Rig r(c.tx, c.ver);
    r.ethernet = c.eth;
    r.ra.aReadAll();
    while (!r.pending.empty() && r.pending.front() != QLatin1String(c.stage)) r.answerOne();
    ASSERT_FALSE(r.pending.empty()) << what.toStdString();
    r.pending.clear();
    for (const QString& o : c.others) EXPECT_FALSE(r.ra.requestRefused(o)) << what.toStdString() << " " << o.toStdString();
    EXPECT_TRUE(r.ra.running());
    EXPECT_TRUE(r.ra.requestRefused(QLatin1String(c.refused))) << what.toStdString();
    EXPECT_EQ(r.view.status[1], QStringLiteral("Аппарат отклонил запрос: чтение прервано на этапе \"") +
                                    QString::fromUtf8(c.name) + QLatin1Char('"'))
        << what.toStdString();
    EXPECT_EQ(r.ra.STAGE_REQ, ST_NONE);
    EXPECT_FALSE(r.ra.running()) << what.toStdString();
    EXPECT_FALSE(r.view.wait);
    EXPECT_FALSE(r.view.progressShown);
    EXPECT_TRUE(r.packed.isEmpty()) << what.toStdString();
    EXPECT_FALSE(QFileInfo::exists(r.folder())) << what.toStdString();
    EXPECT_FALSE(r.ra.requestRefused(QLatin1String(c.refused))) << "nothing left to end";
    r.ra.aReadAll();
    r.run();
    EXPECT_EQ(r.packed.size(), 2) << what.toStdString();
  }
}

TEST(ReadAllFailure, UnknownKindDoesNotHoldTheFlags) {
  Rig r(true, 70);
  r.store.BTX = r.store.BRX = false;
  r.ra.aReadAll();
  EXPECT_FALSE(r.ra.running());
  EXPECT_TRUE(r.log.isEmpty());
  EXPECT_EQ(r.view.status[1], QStringLiteral("Неопределено : чтение параметров Rx или Тх"));
}

TEST(ReadAllStart, RefusedWhileRunningOrOfferPending) {
  Rig r(true, 70);
  r.ra.aReadAll();
  EXPECT_EQ(r.log, QStringList{"rdParamTx"});
  r.ra.aReadAll();  // a second one while the first runs
  EXPECT_EQ(r.log, QStringList{"rdParamTx"});

  Rig o(true, 70);
  o.ra.startSaveOffer();
  o.ra.aReadAll();
  EXPECT_TRUE(o.log.isEmpty());
  o.ra.Timer2.stop();
}

TEST(ReadAllStart, WithoutAUnit) {
  for (bool empty : {true, false}) {
    Rig r(true, 70);
    r.store.LINKED = false;
    QStringList did;
    r.ra.steps.passportEmpty = [&] { return empty; };
    r.ra.steps.openPassport = [&] { did << QStringLiteral("passport"); };
    r.ra.steps.saveXml = [&] { did << QStringLiteral("xml"); };
    r.ra.aReadAll();
    EXPECT_EQ(did, QStringList{empty ? "passport" : "xml"});
    EXPECT_FALSE(r.store.FLAG_SAVE_ALL);
  }
}

TEST(ReadAllOffer, MadeOnceAndFollowsTheAnswer) {
  for (bool accept : {true, false}) {
    Rig r(true, 70);
    r.prompt.questions.push_back(accept);
    bool filled = false, left = false;
    r.ra.steps.passportVendorBlank = [] { return true; };
    r.ra.steps.fillPassportFromContext = [&] { filled = true; };
    r.ra.steps.deviceNumber = [] { return QStringLiteral("1234"); };
    r.ra.steps.startViewOn = [] { return true; };
    r.ra.steps.leaveStartView = [&] { left = true; };
    r.ra.Timer2.setInterval(20);
    r.ra.startSaveOffer();
    ASSERT_TRUE(r.ra.Timer2.isActive());
    ASSERT_TRUE(zltest::waitFor([&] { return !r.prompt.asked.isEmpty(); }, 3000));
    EXPECT_EQ(r.prompt.asked, QStringList{readall::kOfferText});
    EXPECT_TRUE(r.store.FLAG_CANCELED_SAVE_ALL);
    EXPECT_EQ(r.store.FLAG_NEED_SAVE_ALL, accept);
    EXPECT_TRUE(filled);
    EXPECT_TRUE(left);
    // Never again in this run.
    r.ra.startSaveOffer();
    EXPECT_FALSE(r.ra.Timer2.isActive());
  }
}

// The connection switched off, or another unit on the line, ends a running read at
// once: a box names the stage and the reason, nothing is packed, the folder
// made so far goes, and replies that come after (a reconnect) resume nothing.
TEST(ReadAllFailure, LinkDownOrAnotherUnitEndsTheReadAtOnce) {
  struct Case {
    const char* name;
    const char* at;  // the pending step when it happens
    bool newUnit;
  };
  const Case cases[] = {
      {"link lost in the parameters", "rdParamLn", false},
      {"link lost in the journals", "ev7", false},
      {"another unit in the measurements", "rdPix", true},
  };
  for (const Case& c : cases) {
    Rig r(true, 70);
    r.ra.aReadAll();
    while (!r.pending.empty() && r.pending.front() != QLatin1String(c.at)) r.answerOne();
    ASSERT_FALSE(r.pending.empty()) << c.name;
    const TSTAGE_REQ at = r.ra.STAGE_REQ;
    const bool folderMade = QFileInfo::exists(r.folder());
    if (c.newUnit)
      r.ra.sessionStarted();
    else
      r.ra.linkDown(QStringLiteral("связь потеряна"));
    EXPECT_FALSE(r.ra.running()) << c.name;
    EXPECT_FALSE(r.store.FLAG_SAVE_ALL) << c.name;
    // What the link delivers after the reconnect changes nothing.
    r.run();
    EXPECT_TRUE(r.packed.isEmpty()) << c.name;
    EXPECT_FALSE(QFileInfo::exists(r.folder())) << c.name;
    EXPECT_EQ(r.log.contains(QStringLiteral("remove")), folderMade) << c.name;
    r.settle();
    ASSERT_EQ(r.prompt.errors.size(), 1) << c.name;
    EXPECT_EQ(r.prompt.errors[0],
              readall::failedText(at, c.newUnit ? QStringLiteral("на линии другой аппарат") : QStringLiteral("связь потеряна")))
        << c.name;
    // Outside a read nothing happens.
    r.ra.linkDown(QStringLiteral("связь потеряна"));
    r.settle();
    EXPECT_EQ(r.prompt.errors.size(), 1) << c.name;
  }
}

// A lost connection (the program reconnects by itself) holds the stage:
// what was queued for it goes, replies that still come change nothing, and
// once the same unit answers again the stage runs once more - a journal from
// its beginning. Another unit, a wait too long or a fourth loss in one stage
// end the read.
TEST(ReadAllFailure, LostConnectionWaitsForTheSameUnitAndTriesTheStageAgain) {
  enum class Then { SameUnit, OtherUnit, NeverBack, LostAgain };
  struct Case {
    const char* at;  // the pending step when the connection goes
    Then then;
  };
  const Case cases[] = {
      {"rdParamTx", Then::SameUnit}, {"rdParamTcp", Then::SameUnit}, {"ev7", Then::SameUnit},
      {"rdPix", Then::SameUnit},     {"ev7", Then::OtherUnit},       {"rdParamLn", Then::NeverBack},
      {"rdPix", Then::LostAgain},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.at) + " " + std::to_string(int(c.then));
    Rig r(true, 70);
    r.ra.setResumeWait(100);
    r.ra.aReadAll();
    while (!r.pending.empty() && r.pending.front() != QLatin1String(c.at)) r.answerOne();
    ASSERT_FALSE(r.pending.empty()) << what;
    const TSTAGE_REQ at = r.ra.STAGE_REQ;
    const QString lost = QStringLiteral("связь потеряна");
    r.ra.linkLost(lost);
    EXPECT_TRUE(r.ra.running()) << what;
    EXPECT_TRUE(r.ra.waitingForUnit()) << what;
    EXPECT_TRUE(r.log.contains(QStringLiteral("hold"))) << what;
    EXPECT_EQ(r.view.status[1], readall::retryText(at, 1, lost + QStringLiteral("; ожидается тот же аппарат")));
    // A reply of the old connection, as the handlers would hand it on.
    r.pending.push_back(QLatin1String(c.at));
    r.answerOne();
    EXPECT_EQ(r.ra.STAGE_REQ, at) << what << ": nothing advances while the unit is away";
    EXPECT_FALSE(r.ra.requestFailed(QLatin1String(c.at == QLatin1String("ev7") ? "rdEventBuf" : c.at)));
    r.log.clear();
    switch (c.then) {
      case Then::SameUnit: {
        r.ra.sessionResumed();
        EXPECT_FALSE(r.ra.waitingForUnit());
        ASSERT_EQ(r.pending.size(), 1u) << what;
        EXPECT_EQ(r.pending.front(), QLatin1String(c.at)) << what << ": the stage runs again";
        if (at == ST_EV7_0) {
          EXPECT_TRUE(r.log.contains(QStringLiteral("restartV7")));
        }
        r.run();
        EXPECT_EQ(r.packed.size(), 2) << what;
        EXPECT_EQ(r.ra.retries(), 1);
        r.settle();
        EXPECT_TRUE(r.prompt.messages.last().endsWith(readall::retriesLine(1))) << what;
        break;
      }
      case Then::OtherUnit:
      case Then::NeverBack: {
        if (c.then == Then::OtherUnit)
          r.ra.sessionStarted();
        else
          ASSERT_TRUE(zltest::waitFor([&] { return !r.ra.running(); }, 5000)) << what;
        EXPECT_FALSE(r.ra.running()) << what;
        EXPECT_FALSE(r.ra.waitingForUnit());
        EXPECT_TRUE(r.packed.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(r.folder())) << what;
        r.settle();
        ASSERT_EQ(r.prompt.errors.size(), 1) << what;
        EXPECT_EQ(r.prompt.errors[0],
                  readall::failedText(at, c.then == Then::OtherUnit ? QStringLiteral("на линии другой аппарат")
                                                                     : lost + QStringLiteral(" (повторов: 1)")))
            << what;
        // The unit coming back later resumes nothing.
        r.ra.sessionResumed();
        EXPECT_TRUE(r.pending.empty());
        EXPECT_FALSE(r.ra.running());
        break;
      }
      case Then::LostAgain: {
        for (int n = 2; n <= ReadAllController::kStageRetries + 1; ++n) {
          r.ra.sessionResumed();
          ASSERT_EQ(r.pending.size(), 1u) << what << n;
          r.ra.linkLost(lost);
        }
        EXPECT_FALSE(r.ra.running()) << what;
        r.settle();
        ASSERT_EQ(r.prompt.errors.size(), 1) << what;
        EXPECT_EQ(r.prompt.errors[0], readall::failedText(at, lost + QStringLiteral(" (повторов: 3)")));
        break;
      }
    }
  }
}

// A read-all starts from empty lists and, with the unit's passport not yet
// filled in this session, asks for the serial number first.
TEST(ReadAllStart, StartsFromEmptyListsWithThePassportFilled) {
  Rig r(true, 70);
  r.store.JOURNAL.EVENTS[1].resize(5);
  r.store.PIX.PIXLIST.resize(7);
  r.store.PIX.PIXSTRLST << QStringLiteral("old line");
  int filled = 0;
  r.ra.steps.passportVendorBlank = [] { return true; };
  r.ra.steps.fillPassportFromContext = [&] { ++filled; };
  r.ra.aReadAll();
  EXPECT_EQ(filled, 1);
  EXPECT_TRUE(r.store.JOURNAL.EVENTS[1].empty());
  EXPECT_TRUE(r.store.PIX.PIXLIST.isEmpty());
  EXPECT_TRUE(r.store.PIX.PIXSTRLST.isEmpty());
}
