// The read-all stage machine with simple step implementations: the stage
// order for each kind of unit, stage adjustment, progress, the finishing
// step, the single-purpose reads, the start and the one-time save offer.
#include "tests/app/read_all_rig.h"

#include "archive/archive_check.h"
#include "archive/archive_zip.h"

using namespace readalltest;

// Calls adjustStage directly, with no controller or rig: a requested stage, the firmware version
// and the Ethernet state go in, and the stage to run comes out. A stage the unit can't serve is
// replaced by a later one; the others come back unchanged.
TEST(ReadAllStages, Adjustment) {
  struct Case {
    TSTAGE_REQ in;
    int ver;
    bool eth;
    TSTAGE_REQ out;
  };
  // The rows sit on both sides of each limit. Version 51 has its local-network read replaced by
  // the parameter save while 52 keeps it; over Ethernet, 69 stays on the old journal while 70
  // moves to ST_EV7_0.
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

// Compares the whole step log, so a step that is missing, extra or out of order fails the row. The
// requests and the saves write to the same log, which also pins each save behind the reads it
// belongs to.
TEST(ReadAllStages, WholeSequencePerUnit) {
  struct Case {
    const char* name;
    bool tx;
    int ver;
    bool eth;
    QStringList steps;
  };
  // The rig queues a reply for the "all" journal reads but none for "ev7:0:new", so the machine
  // has to reach showV7 after that call without waiting for an answer.
  const QStringList v7 = {"rdParamTx", "rdParamLn", "rdParamTcp", "saveParams", "ev7:0:all", "ev7:1:all",
                          "ev7:2:all", "ev7:0:new", "showV7",     "saveEventV7", "rdPix",     "savePix",
                          "remove",    "fillTree"};
  // Version 50 is below 52, so rdParamLn drops out of its row. The Rx 6.3 row has no rdParamTcp
  // although Ethernet is on, and rdPix appears just in the two 7.0 rows.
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
    // aReadAll has sent the first request and nothing has answered it yet, so the wait cursor must
    // already be on.
    EXPECT_TRUE(r.view.wait) << c.name;
    // Each answer makes the machine run on to its next request, which joins the queue; the loop
    // ends when a step leaves nothing pending. A machine that stalls therefore shows up as a short
    // log, not as a hang.
    r.run();
    EXPECT_EQ(r.log, c.steps) << c.name;
    EXPECT_EQ(r.ra.STAGE_REQ, ST_NONE) << c.name;
    EXPECT_FALSE(r.store.FLAG_SAVE_ALL || r.store.FLAG_SAVE_PARAM || r.store.FLAG_SAVE_EVENT ||
                 r.store.FLAG_SAVE_EVENT_V7 || r.store.FLAG_SAVE_PIX)
        << c.name;
    EXPECT_FALSE(r.view.wait) << c.name;
    // Every pack call adds two entries, archive and folder, so a size of 2 means the folder was
    // packed exactly once.
    ASSERT_EQ(r.packed.size(), 2) << c.name;
    // The archive takes the folder's name without the trailing slash, plus .zip, and lies beside
    // the folder. The rig's folder name is fixed, so it reads tx_70 for the Rx and 5.x rows too.
    EXPECT_EQ(r.packed[0], r.files() + QStringLiteral("7_2026_03_05__14_07_09_zarnik-tx_70.zip"));
    EXPECT_EQ(r.view.labels.last(), QStringLiteral("100%")) << c.name;
    EXPECT_EQ(r.view.percents.last(), 100) << c.name;
    EXPECT_EQ(r.view.status[1], QStringLiteral("создан ZIP файл")) << c.name;
    EXPECT_TRUE(r.prompt.messages.isEmpty()) << "the box is not shown from inside a reply handler";
    // The closing box is queued until control is back in the event loop; before settle() the
    // message list is still empty.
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
  // Eleven values, each with a matching label below. The bar goes from 80 straight to 100, and 100
  // is reported twice, so both entries belong in the list.
  EXPECT_EQ(r.view.percents, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 100, 100}));
  EXPECT_EQ(r.view.labels, (QStringList{"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "100%", "100%"}));
  // The rig logs panel 1 alone. The saves and showV7 put no text there: eight reading stages and
  // two closing texts make up the ten entries.
  EXPECT_EQ(r.view.statusLog.mid(0, 5),
            (QStringList{"Параметры Tx", "Параметры локальной сети", "Параметры ПКД", "ЖС срабатываний вер.7",
                         "Оперативный ЖС вер.7"}));
  EXPECT_EQ(r.view.statusLog.mid(5), (QStringList{"Технологический ЖС вер.7", "Новые события вер.7", "Измерения",
                                                  "Окончена запись всех файлов", "создан ZIP файл"}));
}

// A read-all whose archive cannot be made (packing fails, or what was
// written does not open again) ends visibly: a box naming the step, the
// reason and the folder kept with every file read, the label and bar reset,
// and no archive that does not open.
TEST(ReadAllStages, ArchiveThatCannotBeMadeEndsVisiblyAndKeepsTheFolder) {
  struct Case {
    const char* name;
    bool packOk;
    bool reopens;
  };
  // In the first case the check would pass and in the second the packing does, so each row has a
  // single cause of failure.
  for (const Case c : {Case{"packing fails", false, true}, Case{"the archive does not open again", true, false}}) {
    Rig r(true, 50);
    r.packOk = c.packOk;
    r.ra.steps.checkArchive = [&](const QString&, QString* why) {
      *why = QStringLiteral("архив пуст");
      return c.reopens;
    };
    // Starts as true so that the later EXPECT_FALSE also fails when finished is never emitted.
    bool packedSignal = true;
    QObject::connect(&r.ra, &ReadAllController::finished, [&](bool p) { packedSignal = p; });
    r.ra.aReadAll();
    r.run();
    EXPECT_FALSE(packedSignal) << c.name;
    EXPECT_EQ(r.view.status[1], QStringLiteral("Ошибка ZIP файла")) << c.name;
    EXPECT_TRUE(QFileInfo(r.folder()).isDir()) << c.name << ": what was read stays";
    EXPECT_FALSE(r.log.contains(QStringLiteral("remove"))) << c.name;
    // In the second case the rig's pack did create a file under this name, so its absence shows
    // that the controller deleted the archive it could not open.
    EXPECT_FALSE(QFileInfo::exists(r.packed.value(0))) << c.name << ": no archive that does not open";
    EXPECT_FALSE(r.store.FLAG_SAVE_ALL);
    EXPECT_FALSE(r.view.wait);
    EXPECT_FALSE(r.view.progressShown);
    EXPECT_EQ(r.view.labels.last(), QString());
    r.settle();
    ASSERT_EQ(r.prompt.errors.size(), 1) << c.name;
    const QString box = r.prompt.errors[0];
    EXPECT_TRUE(box.startsWith(QStringLiteral("Чтение из аппарата прервано на этапе \"Сохранение\": Ошибка ZIP файла")))
        << box.toStdString();
    QString folder = r.folder();
    // The box names the folder without its trailing slash, so the slash is cut before comparing.
    folder.chop(1);
    EXPECT_TRUE(box.endsWith(QStringLiteral("\rВсе прочитанные файлы сохранены в папке\r") + folder))
        << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("Окончена запись")));
  }
}

// A save that fails inside a read-all: the read goes on to its end, then
// the failure box names the file and the folder kept; no archive is made
// and "Окончена запись файла" is never said.
TEST(ReadAllStages, FailedSaveEndsWithTheFailureBoxAndKeepsTheFolder) {
  struct Case {
    const char* name;
    int ver;
    std::function<void(Rig&)> breakSave;
    const char* named;
  };
  // Builds a function that, given a rig, replaces one of its save steps with a version that
  // reports a failure. The rig doesn't exist yet when the table is written, hence the two levels
  // of lambda.
  auto failing = [](const char* step, const char* what) {
    return [step, what](Rig& r) {
      std::function<void()>* f = nullptr;
      ReadAllSteps& s = r.ra.steps;
      const QString st = QLatin1String(step);
      if (st == QLatin1String("params")) f = &s.saveParams;
      else if (st == QLatin1String("event")) f = &s.saveOldJournal;
      else if (st == QLatin1String("ev7")) f = &s.saveJournalsV7;
      else f = &s.savePix;
      // The original step is copied before *f is overwritten; calling through f inside the new
      // step would make it call itself without end.
      const std::function<void()> good = *f;
      *f = [&r, good, what] {
        // Without the folder the read-all would end at this save for another reason, as
        // FolderThatCannotBeMadeEndsTheReadAll shows.
        good();  // the folder is there, the file is not
        r.ra.saveFailed(QLatin1String(what));
      };
    };
  };
  // The version selects a sequence that contains the broken save: 50 reads the old journal, 70 the
  // version-7 journals and the measurements.
  const Case cases[] = {
      {"parameters", 50, failing("params", "файлы параметров (tx)"), "файлы параметров (tx)"},
      {"old journal", 50, failing("event", "журнал событий"), "журнал событий"},
      {"journals v7", 70, failing("ev7", "журналы вер.7"), "журналы вер.7"},
      {"measurements", 70, failing("pix", "файлы измерений"), "файлы измерений"},
  };
  for (const Case& c : cases) {
    Rig r(true, c.ver);
    c.breakSave(r);
    bool packedSignal = true;
    QObject::connect(&r.ra, &ReadAllController::finished, [&](bool p) { packedSignal = p; });
    r.ra.aReadAll();
    r.run();
    EXPECT_FALSE(r.ra.running()) << c.name;
    EXPECT_FALSE(packedSignal) << c.name;
    EXPECT_TRUE(r.packed.isEmpty()) << c.name << ": no archive with a file missing";
    EXPECT_TRUE(QFileInfo(r.folder()).isDir()) << c.name;
    // savePix is the last save of the 7.0 sequence and saveEvent of the 5.0 one, so finding it
    // after an earlier save failed shows that the later stages still ran.
    EXPECT_TRUE(r.log.contains(c.ver >= 70 ? QStringLiteral("savePix") : QStringLiteral("saveEvent")))
        << c.name << ": the read went on to its end";
    r.settle();
    EXPECT_TRUE(r.prompt.messages.isEmpty()) << c.name;
    ASSERT_EQ(r.prompt.errors.size(), 1) << c.name;
    const QString box = r.prompt.errors[0];
    EXPECT_TRUE(box.contains(QStringLiteral("не записаны файлы: ") + QLatin1String(c.named))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("Записанные файлы сохранены в папке\r"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("Окончена запись"))) << c.name;
  }
  // The next read-all starts clean.
  Rig r(true, 70);
  failing("params", "файлы параметров")(r);
  r.ra.aReadAll();
  r.run();
  // The second read-all gets a working save, and the folder kept by the first is deleted so that
  // it again begins with none on disk.
  r.ra.steps.saveParams = [&r] { QDir().mkpath(r.folder()); };
  QDir(r.folder()).removeRecursively();
  r.ra.aReadAll();
  r.run();
  // The first run packed nothing, so both entries come from the one pack call of the second.
  EXPECT_EQ(r.packed.size(), 2);
}

// The archive's name is taken by a folder: the real packing fails, the
// read-all's folder stays with every byte written, and what stood under the
// name is untouched.
TEST(ReadAllStages, ArchiveNameTakenByAFolderKeepsEverythingRead) {
  Rig r(true, 70);
  r.ra.steps.pack = [&r](const QString& zip, const QString& folder) {
    r.packed << zip << folder;
    return archive::ZIPFOLDERONLY(zip, folder);
  };
  r.ra.steps.checkArchive = [](const QString& zip, QString* why) { return archive::checkArchive(zip, why); };
  // The length is given because the data holds a zero byte, at which a plain conversion would stop
  // after two bytes. Ten bytes are written out and the literal's closing zero makes 11.
  const QByteArray tx("\x01\x02\x00\xff param", 11);
  r.ra.steps.saveParams = [&] {
    QDir().mkpath(r.folder());
    QFile f(r.folder() + QStringLiteral("Param_tx.br"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tx);
  };
  QString zip = r.folder();
  zip.chop(1);
  zip += QStringLiteral(".zip");
  // A directory now stands where the archive would go, so the real packing can't create its file
  // there. The entry inside it later proves that it was not emptied or replaced.
  ASSERT_TRUE(QDir().mkpath(zip));
  QFile other(zip + QStringLiteral("/other"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("other");
  other.close();
  r.ra.aReadAll();
  r.run();
  // Confirms that the controller chose the blocked name; with any other name the checks below
  // would say nothing about the collision.
  ASSERT_EQ(r.packed.value(0), zip);
  EXPECT_FALSE(r.ra.running());
  QFile kept(r.folder() + QStringLiteral("Param_tx.br"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), tx);
  EXPECT_TRUE(QFileInfo(zip).isDir());
  QFile o(zip + QStringLiteral("/other"));
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  EXPECT_EQ(o.readAll(), QByteArray("other"));
  r.settle();
  ASSERT_EQ(r.prompt.errors.size(), 1);
  // A packing failure says that all files read were kept. After a failed save the box uses another
  // sentence, "Записанные файлы", because one file is missing.
  EXPECT_TRUE(r.prompt.errors[0].contains(QStringLiteral("Все прочитанные файлы сохранены в папке\r") +
                                          r.folder().chopped(1)))
      << r.prompt.errors[0].toStdString();
  EXPECT_TRUE(r.prompt.messages.isEmpty());
}

// Only a folder this read-all made is removed: one that was there before
// (written by an earlier save of the same moment) stays, packed or not.
TEST(ReadAllStages, FolderThatWasThereBeforeIsNeverRemoved) {
  for (const bool packOk : {true, false}) {
    Rig r(true, 70);
    r.packOk = packOk;
    // With the check passing, the packed case takes the successful path, where "remove" is
    // normally logged. Its absence then comes from the folder having existed before the start.
    r.ra.steps.checkArchive = [](const QString&, QString*) { return true; };
    ASSERT_TRUE(QDir().mkpath(r.folder()));
    QFile mine(r.folder() + QStringLiteral("mine.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("kept");
    mine.close();
    r.ra.aReadAll();
    r.run();
    EXPECT_FALSE(r.log.contains(QStringLiteral("remove"))) << packOk;
    EXPECT_TRUE(QFileInfo::exists(r.folder() + QStringLiteral("mine.txt"))) << packOk;
  }
}

// The folder of the read-all cannot be made (a serial number no file system
// takes, a full or read-only disk): the read-all ends at that save.
TEST(ReadAllStages, FolderThatCannotBeMadeEndsTheReadAll) {
  Rig r(true, 70);
  // The step neither makes the folder nor calls saveFailed, so the controller has to notice the
  // missing folder by itself.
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
  // The single reads end with their own save: no archive, no "remove", no "fillTree". The old
  // journal row gets rdEvent even at version 70, because the link is in serial mode.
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
  // A false return means that no reply will come, so the machine must take the next stage at once
  // or the sequence would stop here.
  r.ra.steps.readParamLn = [&] {
    r.log << QStringLiteral("noLn");
    return false;  // no byte count for this unit
  };
  r.ra.steps.readJournalV7 = nullptr;  // no journal window in this program
  r.ra.aReadAll();
  r.run();
  // An empty journal step skips the four journal reads, yet showV7 and saveEventV7 still run after
  // them.
  EXPECT_EQ(r.log, (QStringList{"rdParamTx", "noLn", "rdParamTcp", "saveParams", "showV7", "saveEventV7", "rdPix",
                                "savePix", "remove", "fillTree"}));
  EXPECT_FALSE(r.ra.running());
}

// Calls all four reply entry points with no sequence started. Had one of them advanced the
// machine, a step would have left an entry in the log.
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
  // run() is not called, so the first request stays unanswered and the sequence is still open when
  // the second start comes.
  r.ra.aReadAll();
  EXPECT_EQ(r.log, QStringList{"rdParamTx"});
  r.ra.aReadAll();  // a second one while the first runs
  EXPECT_EQ(r.log, QStringList{"rdParamTx"});

  Rig o(true, 70);
  // Starting the offer leaves Timer2 running, and until it has fired a read-all is refused without
  // sending a request.
  o.ra.startSaveOffer();
  o.ra.aReadAll();
  EXPECT_TRUE(o.log.isEmpty());
  o.ra.Timer2.stop();
}

// With no unit linked, aReadAll reads nothing and takes one of two ways out: an empty passport
// opens the passport, a filled one is saved as XML. The exact list also rules out both happening.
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
    // Shortens the delay for the test; it has to be set before startSaveOffer starts the timer.
    r.ra.Timer2.setInterval(20);
    r.ra.startSaveOffer();
    ASSERT_TRUE(r.ra.Timer2.isActive());
    ASSERT_TRUE(zltest::waitFor([&] { return !r.prompt.asked.isEmpty(); }, 3000));
    EXPECT_EQ(r.prompt.asked, QStringList{readall::kOfferText});
    // Set after either answer, despite its name: it marks the offer as made. The answer itself
    // goes into FLAG_NEED_SAVE_ALL, and the passport is filled and the start view left in both
    // cases.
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
  // No reply is handed back, so the lists must be emptied, and the passport filled exactly once,
  // by the start itself.
  r.ra.aReadAll();
  EXPECT_EQ(filled, 1);
  EXPECT_TRUE(r.store.JOURNAL.EVENTS[1].empty());
  EXPECT_TRUE(r.store.PIX.PIXLIST.isEmpty());
  EXPECT_TRUE(r.store.PIX.PIXSTRLST.isEmpty());
}
