// The test dialogue without a window or a link: a recording view and the
// list of queued requests. Answer bytes per phase, the keys, the kind
// groups, and what must not start a test.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/store.h"
#include "service/test_procedure.h"

namespace {

// The fields split in two: txIndex and rxIndex are inputs a test sets before the procedure asks
// for the selected kind, the rest records what the procedure told the view last. Both groups start
// enabled, so a value that is still true can also mean that setKindGroupsEnabled was not called.
struct RecordingTestView : TestView {
  int shown = 0;
  QString kindText, resultText;
  bool keysVisible = false;
  bool txEnabled = true, rxEnabled = true;
  int txIndex = 0, rxIndex = 0;

  void showTestWindow() override { ++shown; }
  void setKindText(const QString& t) override { kindText = t; }
  void setResultText(const QString& t) override { resultText = t; }
  void setKeysVisible(bool v) override { keysVisible = v; }
  void setKindGroupsEnabled(bool tx, bool rx) override {
    txEnabled = tx;
    rxEnabled = rx;
  }
  int txKindIndex() const override { return txIndex; }
  int rxKindIndex() const override { return rxIndex; }
};

// A linked transmitter with no calibration running. proc is declared last because its callbacks
// capture this and reach queued, payloads and calibrRunning; members are built in declaration
// order and destroyed in reverse, so those outlive proc.
struct TestFixture : ::testing::Test {
  TStore store;
  RecordingTestView view;
  QStringList queued;
  // What "wrTest" would carry at each queueing.
  QList<QPair<int, int>> payloads;
  bool calibrRunning = false;
  // Kind and action are sampled at the moment of queueing, since both can change before a test
  // gets to look at them. The callback reads proc itself, so it may only run once proc is
  // constructed.
  TestProcedure proc{store, [this](const QString& id) {
                       queued << id;
                       if (id == QLatin1String("wrTest")) payloads << qMakePair(int(proc.commandKind()), int(proc.commandAction()));
                     },
                     [this] { return calibrRunning; }};

  void SetUp() override {
    store.LINKED = true;
    store.BTX = true;
    proc.setView(&view);
  }
  // Brings the dialogue into a running test and forgets the first write, so that later checks see
  // only what their own step queued. A failed ASSERT here leaves start() but not the calling test.
  void start() {
    proc.aTest();
    ASSERT_EQ(proc.TEST_PHASE(), TEST_RIGHT);
    queued.clear();
    payloads.clear();
  }
};

// The code is the index plus 1 for a transmitter and plus 17 for a receiver: index 1 gives 2 or
// 18. Index 5 is outside the table and gives code 0 with an empty status, yet the write is still
// queued and the test runs.
TEST_F(TestFixture, StartTakesTheKindOfTheUnitKindsGroup) {
  struct Case {
    bool tx;
    int index;
    uint8_t code;
    const char* status;
  } cases[] = {
      {true, 0, 1, "тест выходных реле"},      {true, 1, 2, "тест выходных сигналов"},
      {true, 2, 3, "искуственная манипуляция"}, {false, 0, 17, "тест выходных реле"},
      {false, 1, 18, "тест входного сигнала"},  {true, 5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case gets its own store, view and procedure, because a test left running by one case
    // would block the start of the next.
    TStore s;
    s.LINKED = true;
    s.BTX = c.tx;
    s.BRX = !c.tx;
    RecordingTestView v;
    (c.tx ? v.txIndex : v.rxIndex) = c.index;
    QStringList q;
    TestProcedure p(s, [&](const QString& id) { q << id; });
    p.setView(&v);
    p.aTest();
    EXPECT_EQ(p.TESTERDATARAM(), c.code);
    EXPECT_EQ(p.TIPVOZDTESTERRAM(), 0);
    EXPECT_EQ(v.kindText, QString::fromUtf8(c.status));
    EXPECT_EQ(v.txEnabled, c.tx);
    EXPECT_EQ(v.rxEnabled, !c.tx);
    EXPECT_TRUE(v.keysVisible);
    EXPECT_EQ(q, QStringList{"wrTest"});
    EXPECT_EQ(p.TEST_PHASE(), TEST_RIGHT);
  }
}

// A start without a unit kind must leave the phase at TEST_END; otherwise the second aTest would
// count as a start during a running test and be refused.
TEST_F(TestFixture, WithoutAUnitKindNothingIsSentAndTheTestCanStartLater) {
  store.BTX = store.BRX = false;
  proc.aTest();
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_FALSE(view.txEnabled);
  EXPECT_FALSE(view.rxEnabled);
  EXPECT_FALSE(view.keysVisible);
  EXPECT_EQ(proc.TEST_PHASE(), TEST_END);
  store.BRX = true;
  proc.aTest();
  EXPECT_EQ(queued, QStringList{"wrTest"});
  EXPECT_EQ(proc.TESTERDATARAM(), 17);
}

// The payload pairs kind 1, from index 0 of the transmitter group, with the pressed key. aRight
// comes last on purpose of the check: start() already leaves TEST_RIGHT, so only after aUp does
// that phase show a real change.
TEST_F(TestFixture, KeysSetActionPhaseAndTextAndSendOneWrite) {
  struct Case {
    const char* action;
    uint8_t key;
    TTEST_PHASE phase;
    const char* text;
  } cases[] = {
      {"aLeft", KEY_LEFT, TEST_LEFT, "нажатие кнопки \"LEFT\""},
      {"aUp", KEY_UP, TEST_UP, "нажатие кнопки \"UP\""},
      {"aRight", KEY_RIGHT, TEST_RIGHT, "нажатие кнопки \"RIGHT\""},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    queued.clear();
    payloads.clear();
    proc.keyAction(QLatin1String(c.action));
    EXPECT_EQ(proc.TIPVOZDTESTERRAM(), c.key);
    EXPECT_EQ(proc.TEST_PHASE(), c.phase);
    EXPECT_EQ(view.resultText, QString::fromUtf8(c.text));
    EXPECT_EQ(queued, QStringList{"wrTest"});
    EXPECT_EQ(payloads, (QList<QPair<int, int>>{{1, c.key}}));
  }
}

// The answer byte after each kind of step: 8 goes on, 0 ends with the
// success text, anything else ends with the bad-answer text.
TEST_F(TestFixture, AnswerBytesPerPhase) {
  // "start" is no action name but stands for answering directly after aTest. It shares the phase
  // TEST_RIGHT with "aRight", though no key has been pressed yet.
  const char* steps[] = {"start", "aLeft", "aUp", "aRight"};
  struct Answer {
    uint8_t byte;
    bool goesOn;
    const char* text;
  } answers[] = {
      {8, true, nullptr},
      {0, false, "Тест аппарата успешно завершён"},
      {1, false, "Неверный код ответа теста!"},
      {2, false, "Неверный код ответа теста!"},
      {3, false, "Неверный код ответа теста!"},
      {255, false, "Неверный код ответа теста!"},
  };
  for (const char* step : steps) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(step)).arg(a.byte).toStdString());
      TStore s;
      s.LINKED = true;
      s.BTX = true;
      RecordingTestView v;
      TestProcedure p(s, [](const QString&) {});
      p.setView(&v);
      p.aTest();
      if (QLatin1String(step) != QLatin1String("start")) p.keyAction(QLatin1String(step));
      // Phase and text are taken just before the answer, since byte 8 must leave both exactly as
      // the step set them, whichever step it was.
      const TTEST_PHASE before = p.TEST_PHASE();
      const QString textBefore = v.resultText;
      p.ANSWERTEST(a.byte);
      // The byte is kept whatever it means, also when it ends the test.
      EXPECT_EQ(p.ANSWERTESTERRAM(), a.byte);
      if (a.goesOn) {
        EXPECT_EQ(p.TEST_PHASE(), before);
        EXPECT_TRUE(v.keysVisible);
        EXPECT_EQ(v.resultText, textBefore);
      } else {
        EXPECT_EQ(p.TEST_PHASE(), TEST_END);
        EXPECT_FALSE(v.keysVisible);
        EXPECT_EQ(v.resultText, QString::fromUtf8(a.text));
      }
    }
  }
}

// Two separate guards are covered: the calibration callback refuses the start from outside, the
// running phase refuses it from inside. In both cases nothing is queued.
TEST_F(TestFixture, NothingStartsWhileACalibrationOrATestRuns) {
  calibrRunning = true;
  proc.aTest();
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_EQ(proc.TEST_PHASE(), TEST_END);
  EXPECT_FALSE(view.keysVisible);

  calibrRunning = false;
  start();
  proc.aRight();
  queued.clear();
  proc.aTest();  // a second start during the test
  EXPECT_TRUE(queued.isEmpty());
  // The refused start must not touch the last key either, as a later change of kind sends it
  // again.
  EXPECT_EQ(proc.TIPVOZDTESTERRAM(), KEY_RIGHT);
  // After the end a new test starts.
  proc.ANSWERTEST(0);
  // queued was emptied before the refused start and the answer adds nothing, so exactly one entry
  // proves that the new test began.
  proc.aTest();
  EXPECT_EQ(queued, QStringList{"wrTest"});
}

TEST_F(TestFixture, KeysWithoutATestSendNothing) {
  for (const char* k : {"aLeft", "aUp", "aRight"}) proc.keyAction(QLatin1String(k));
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_EQ(proc.TEST_PHASE(), TEST_END);
}

// The kind comes from the index passed to the click, not from the view, whose txIndex stays 0
// here: index 1 gives kind 2, sent together with KEY_RIGHT.
TEST_F(TestFixture, AnotherKindDuringATestGoesOutWithTheLastKey) {
  start();
  proc.aRight();
  queued.clear();
  payloads.clear();
  proc.rgTipTestTxClick(1);
  EXPECT_EQ(queued, QStringList{"wrTest"});
  EXPECT_EQ(payloads, (QList<QPair<int, int>>{{2, KEY_RIGHT}}));
  // An index outside the table sends kind 0.
  proc.rgTipTestTxClick(7);
  // payloads still holds the write of the first click, so only its last entry belongs to index 7.
  EXPECT_EQ(payloads.last(), qMakePair(0, int(KEY_RIGHT)));
  // The receiver group does not speak for a transmitter.
  queued.clear();
  // Had the receiver click counted, index 1 would have made the kind 18; it stays at the 0 left by
  // index 7.
  proc.rgTipTestRxClick(1);
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_EQ(proc.TESTERDATARAM(), 0);
}

// Index 2 is stored as kind 3 although the phase is TEST_END; only the write is withheld.
TEST_F(TestFixture, AKindChosenWithoutATestIsOnlyRemembered) {
  proc.rgTipTestTxClick(2);
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_EQ(proc.TESTERDATARAM(), 3);
}

// A missing answer differs from a wrong one: a bad byte ends the test and hides the keys, while
// here the operator can repeat the same step.
TEST_F(TestFixture, AnUnansweredStepLeavesThePhaseAndTheKeys) {
  start();
  proc.aLeft();
  proc.onNoAnswer();
  EXPECT_EQ(proc.TEST_PHASE(), TEST_LEFT);
  EXPECT_TRUE(view.keysVisible);
  EXPECT_EQ(view.resultText, testproc::textNoAnswer());
  queued.clear();
  // The repeat queues a fresh write and replaces the no-answer text with the key's own text.
  proc.aLeft();  // pressed again
  EXPECT_EQ(queued, QStringList{"wrTest"});
  EXPECT_EQ(view.resultText, QStringLiteral("нажатие кнопки \"LEFT\""));
}

// The request to take the unit out appears for regimes 1 and 2 of a linked unit, not for regime 0
// and not without a link. A linked unit of neither kind disables both groups.
TEST_F(TestFixture, ViewTellsToTakeTheUnitOutAndEnablesItsKindsGroup) {
  struct Case {
    bool linked, tx, rx;
    uint8_t regime;
    bool takeOut, txOn, rxOn;
  } cases[] = {
      {true, true, false, 2, true, true, false},
      {true, false, true, 1, true, false, true},
      {true, true, false, 0, false, true, false},
      {true, false, false, 0, false, false, false},
      {false, true, false, 2, false, true, true},  // not linked: groups as they were
  };
  for (const Case& c : cases) {
    TStore s;
    s.LINKED = c.linked;
    s.BTX = c.tx;
    s.BRX = c.rx;
    s.CONTEXT.REGIME = c.regime;
    RecordingTestView v;
    TestProcedure p(s, [](const QString&) {});
    p.setView(&v);
    p.aViewTest();
    EXPECT_EQ(v.shown, 1);
    // Comparing two booleans checks both directions: the text must be there when takeOut is set
    // and absent when it is not.
    EXPECT_EQ(v.resultText == QStringLiteral("Выведите аппарат из работы!"), c.takeOut);
    EXPECT_EQ(v.txEnabled, c.txOn);
    EXPECT_EQ(v.rxEnabled, c.rxOn);
  }
}

// Both requests are queued without a running test, in the order of the calls.
TEST_F(TestFixture, DirectReadAndWrite) {
  proc.aReadTest();
  proc.aWriteTest();
  EXPECT_EQ(queued, (QStringList{"rdTest", "wrTest"}));
}

}  // namespace
