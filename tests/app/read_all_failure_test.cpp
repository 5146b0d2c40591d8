// The read-all when a stage fails: resends and retries, a refused stage, an
// unknown kind, the link going down, another unit, and a lost connection
// that waits for the same unit.
#include "tests/app/read_all_rig.h"

using namespace readalltest;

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

// What to check next follows the reason: an archive folder that could not be
// made is a matter of the disk, whatever the stage.
TEST(ReadAllFailure, AdviceFollowsTheReason) {
  const QString disk = QStringLiteral("Проверьте место на диске и доступ к папке архивов, затем повторите чтение.");
  const QString line = QStringLiteral("Проверьте подключение к аппарату (кабель, порт, адрес) и повторите чтение.");
  EXPECT_TRUE(readall::failedText(ST_EV, QStringLiteral("папка архива не создана (/x)")).endsWith(disk));
  EXPECT_TRUE(readall::failedText(ST_EV, QStringLiteral("нет ответа от аппарата")).endsWith(line));
  EXPECT_TRUE(readall::failedText(ST_SAVE_ALL, QStringLiteral("нет ответа от аппарата")).endsWith(disk));
}
