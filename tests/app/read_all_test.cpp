// The read-all stage machine with simple step implementations: the stage
// order for each kind of unit, stage adjustment, progress, the finishing
// step, the single-purpose reads, the start and the one-time save offer.
#include "tests/app/read_all_rig.h"

using namespace readalltest;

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
