// The calibration dialogue without a window or a link: the value entry
// (key filter, exact rounding, range), the steps and their answers, and
// the rule that only one dialogue runs at a time.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/store.h"
#include "service/calibr_procedure.h"
#include "service/test_procedure.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Checks the rules for a typed calibration value and the dialogue that sends it. The entry tests
// call the calibr functions directly; the others drive a CalibrProcedure through aCalibr, aEnter
// and aShiftUp. These steps put a command id on a queue through a callback, and ANSWERCALIBR or
// onNoAnswer then plays the unit's side. What the procedure displays lands in a recording view,
// which also supplies the typed value. Order matters: once a command is queued, an answer or a
// timeout has to come before ENTER is accepted again.
TEST(CalibrEntry, KeyFilter) {
  // A row holds the text already in the field, the key pressed and the character let through. A
  // '.' comes back as ',', and a second separator is dropped. On an empty field or a lone minus
  // ',' is dropped while '.' still gives ','. A minus passes only as the first character, and
  // Return and Backspace pass unchanged.
  struct Case {
    const char* text;
    char16_t key;
    const char16_t* result;  // nullptr: dropped
  } cases[] = {
      {"", u'5', u"5"},     {"12", u'7', u"7"},    {"12", u'.', u","},  {"12", u',', u","},
      {"12,3", u',', nullptr}, {"12,3", u'.', nullptr}, {"", u',', nullptr},  {"", u'.', u","},
      {"-", u',', nullptr},  {"-", u'.', u","},    {"", u'-', u"-"},    {"1", u'-', nullptr},
      {"1", u'a', nullptr},  {"1", u' ', nullptr}, {"1", u'e', nullptr}, {"1", u'+', nullptr},
      {"1", u'\r', u"\r"},   {"1", u'\b', u"\b"},  {"", u'\x0663', nullptr},  // another script's digit
  };
  for (const Case& c : cases) {
    // The key is printed as a hex code because Return and Backspace would be unreadable in a
    // failure message.
    SCOPED_TRACE(QStringLiteral("%1 + U+%2").arg(QLatin1String(c.text)).arg(int(c.key), 4, 16).toStdString());
    const std::optional<QChar> r = calibr::ISFLOAT(QChar(c.key), QLatin1String(c.text));
    if (!c.result) {
      EXPECT_FALSE(r.has_value());
    } else {
      // Stops the test before the next line dereferences an empty optional, which would be
      // undefined behaviour.
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, QChar(c.result[0]));
    }
  }
}

TEST(CalibrEntry, ExactRoundingAndRange) {
  // The value is in hundredths, valid from 1 to 9999. A tie goes to the even neighbour: 0,125 is
  // 12.5 hundredths and gives 12, 0,135 gives 14, and 0,1251 is past the tie and gives 13. The
  // range is judged after rounding, so 99,994 passes as 9999 and 99,995 fails as 10000.
  struct Case {
    const char* text;
    int value;
    bool valid;
  } cases[] = {
      {"12,346", 1235, true},  {"0,125", 12, true},    {"0,135", 14, true},   {"0,115", 12, true},
      {"0,1251", 13, true},    {"0,1250000", 12, true}, {"0,00", 0, false},   {"100", 10000, false},
      {"99,99", 9999, true},   {"99,994", 9999, true},  {"99,995", 10000, false}, {"0,005", 0, false},
      {"0,0051", 1, true},     {"0,01", 1, true},       {"20,0", 2000, true},  {"0,50", 50, true},
      {"12,", 1200, true},     {",5", 50, true},        {"12.5", 1250, true},  {"007,5", 750, true},
      {"-1,00", -100, false},  {"-0,00", 0, false},     {"", 0, false},        {"-", 0, false},
      {",", 0, false},         {"abc", 0, false},       {"1,2,3", 0, false},   {" 5,5 ", 550, true},
      {"123456789012345678901234567890", 1000000, false},
      // Values binary floating point gets wrong: 1,005 is 1,00499999... as a double.
      {"1,005", 100, true},    {"1,015", 102, true},    {"2,675", 268, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const calibr::CalibrValue v = calibr::READCALIBR(QString::fromUtf8(c.text));
    EXPECT_EQ(v.valid, c.valid);
    // A zero in an invalid row means the value is not checked. Other invalid rows still pin it,
    // such as 10000 for "100" or the cap of 1000000 for the thirty-digit number.
    if (c.valid || c.value != 0) {
      EXPECT_EQ(v.value, c.value);
    }
  }
}

TEST(CalibrEntry, TheLocaleSeparatorIsAccepted) {
  // The second argument names one more accepted separator: with U+066B passed in, the text reads
  // as 1,5 and gives 150 hundredths. A character that is neither this nor a usual separator makes
  // the text invalid.
  EXPECT_EQ(calibr::READCALIBR(QStringLiteral("1\u066B5"), QChar(0x066B)).value, 150);
  EXPECT_FALSE(calibr::READCALIBR(QStringLiteral("1;5"), QChar(',')).valid);
}

// Keeps the last value given to each setter. The enable flags start true and the step controls
// start hidden, so a test that finds the opposite knows the procedure made the call.
struct RecordingCalibrView : CalibrView {
  int shown = 0;
  QString status, value = QStringLiteral("0,50"), range;
  QStringList memo;
  bool controls = false, enter = true, shiftUp = true, valueEnabled = true;

  void showCalibrWindow() override { ++shown; }
  void setStatusText(const QString& t) override { status = t; }
  void setStepControlsVisible(bool v) override { controls = v; }
  void setEnterEnabled(bool e) override { enter = e; }
  void setShiftUpEnabled(bool e) override { shiftUp = e; }
  void setValueEnabled(bool e) override { valueEnabled = e; }
  QString valueText() const override { return value; }
  // Shares its string with valueText(), so a test types by assigning value, and a fill by the
  // procedure overwrites what was typed.
  void setValueText(const QString& t) override { value = t; }
  void setRangeText(const QString& t) override { range = t; }
  void setInstructions(const QStringList& l) override { memo = l; }
};

// The procedure is declared last: its callback writes to the lists above it, so they must be built
// before it and destroyed after it.
struct CalibrFixture : ::testing::Test {
  TStore store;
  ScriptedPrompt prompt;
  RecordingCalibrView view;
  QStringList queued;
  QList<QPair<int, int>> payloads;  // value, action of each "wrCalibr"
  // Value and action are read from the procedure at the moment the id is queued, so payloads shows
  // what the command carries at that point. Other ids are recorded by name only.
  CalibrProcedure proc{store, prompt, [this](const QString& id) {
                         queued << id;
                         if (id == QLatin1String("wrCalibr"))
                           payloads << qMakePair(int(proc.commandValue()), int(proc.commandAction()));
                       }};

  void SetUp() override {
    store.LINKED = true;
    store.BRX = true;
    proc.setView(&view);
  }
  // Plays the opening exchange and then empties both lists, so a test sees only what it queues
  // itself. Answer 8 keeps the calibration going and enables ENTER.
  void started() {
    proc.aCalibr();
    proc.ANSWERCALIBR(8);
    queued.clear();
    payloads.clear();
  }
};

TEST_F(CalibrFixture, StartSendsValueZeroActionZeroAndWaitsForTheUnit) {
  proc.aCalibr();
  EXPECT_EQ(queued, QStringList{"wrCalibr"});
  EXPECT_EQ(payloads, (QList<QPair<int, int>>{{0, 0}}));
  // The phase is already CALIBR_ENTER while the first answer is outstanding, so it does not show
  // whether ENTER will be taken; the enabled state of the key does.
  EXPECT_EQ(proc.CALIBR_PHASE(), CALIBR_ENTER);
  EXPECT_TRUE(view.controls);
  EXPECT_FALSE(view.enter);
  EXPECT_EQ(view.status, QStringLiteral("Нажмите Продолжить калибровку(ENTER), либо Окончить калибровку(SHIFT+UP)"));
  proc.aEnter();  // ENTER before the unit answered: nothing
  EXPECT_EQ(queued.size(), 1);
  proc.ANSWERCALIBR(8);
  EXPECT_TRUE(view.enter);
}

TEST_F(CalibrFixture, EnterSendsTheRoundedValueOrRefusesWithTheRangeMessage) {
  struct Case {
    const char* text;
    int sent;  // -1: refused
  } cases[] = {{"12,346", 1235}, {"0,00", -1}, {"100", -1}, {"99,99", 9999}, {"0,125", 12}, {"abc", -1}};
  started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The lists are emptied for each row, since the checks below compare their whole contents.
    queued.clear();
    payloads.clear();
    prompt.messages.clear();
    view.value = QString::fromUtf8(c.text);
    proc.aEnter();
    EXPECT_EQ(proc.CALIBR_PHASE(), CALIBR_ENTER);
    if (c.sent < 0) {
      EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Число должно быть в диапазоне 0,01..99,99!")});
      EXPECT_TRUE(queued.isEmpty());
      EXPECT_TRUE(view.enter) << "ENTER may be pressed again";
    } else {
      EXPECT_TRUE(prompt.messages.isEmpty());
      EXPECT_EQ(queued, QStringList{"wrCalibr"});
      EXPECT_EQ(payloads, (QList<QPair<int, int>>{{c.sent, KEY_ENTER}}));
      EXPECT_EQ(proc.VALUECALIBRRAM(), c.sent);
      EXPECT_FALSE(view.enter) << "the next ENTER waits for the answer";
      // Without this answer the procedure would still be waiting, and ENTER in the next row would
      // be ignored.
      proc.ANSWERCALIBR(8);
    }
  }
}

TEST_F(CalibrFixture, AnswerBytesEndTheCalibration) {
  // Byte 0 ends the calibration with one of two messages, depending on whether ENTER or SHIFT+UP
  // was the last key. Bytes 1, 2 and 3 end it as a wrong code. A null status means the answer must
  // leave the text alone.
  struct Case {
    bool shiftUp;
    uint8_t answer;
    TCALIBR_PHASE phase;
    bool controls;
    const char* status;
  } cases[] = {
      {false, 8, CALIBR_ENTER, true, nullptr},
      {false, 0, CALIBR_END, false, "Калибровка аппарата успешно завершена"},
      {true, 0, CALIBR_END, false, "Выход без сохранения из режима калибровки"},
      {false, 3, CALIBR_END, false, "Неверный код ответа калибровки!"},
      {false, 1, CALIBR_END, false, "Неверный код ответа калибровки!"},
      {false, 2, CALIBR_END, false, "Неверный код ответа калибровки!"},
      {true, 3, CALIBR_END, false, "Неверный код ответа калибровки!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shiftUp << " / " << int(c.answer));
    // A fresh store, view and procedure per row, because six of the seven rows end the dialogue.
    TStore s;
    ScriptedPrompt pr;
    RecordingCalibrView v;
    CalibrProcedure p(s, pr, [](const QString&) {});
    p.setView(&v);
    p.aCalibr();
    p.ANSWERCALIBR(8);
    v.status = QStringLiteral("before");
    if (c.shiftUp) p.aShiftUp();
    else p.aEnter();
    // Taken after the key press, so that the comparison below sees only what the answer itself
    // changes.
    const QString before = v.status;
    p.ANSWERCALIBR(c.answer);
    EXPECT_EQ(p.CALIBR_PHASE(), c.phase);
    EXPECT_EQ(v.controls, c.controls);
    EXPECT_EQ(v.status, c.status ? QString::fromUtf8(c.status) : before);
    EXPECT_EQ(p.FLAG_ESC(), c.shiftUp);
  }
}

TEST_F(CalibrFixture, ShiftUpSendsActionThirtyFourWithValueZero) {
  started();
  // A valid entry is typed on purpose: the payload must still carry 0, because leaving with
  // SHIFT+UP sends no value. The phase becomes CALIBR_END at the key press, before any answer.
  view.value = QStringLiteral("5,5");
  proc.aShiftUp();
  EXPECT_EQ(payloads, (QList<QPair<int, int>>{{0, KEY_SH_UP}}));
  EXPECT_EQ(proc.CALIBR_PHASE(), CALIBR_END);
  EXPECT_TRUE(proc.FLAG_ESC());
}

TEST_F(CalibrFixture, OnlyOneDialogueAtATime) {
  // The test procedure learns about the calibration only through this last callback. Both write to
  // the same list, so one empty list proves that neither queued anything.
  TestProcedure test(store, [this](const QString& id) { queued << id; }, [this] { return proc.running(); });
  store.BTX = true;
  started();
  proc.aCalibr();  // during the calibration
  test.aTest();
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_EQ(proc.CALIBR_PHASE(), CALIBR_ENTER);
  EXPECT_EQ(test.TEST_PHASE(), TEST_END);
  // Once it has ended both start again.
  proc.aShiftUp();
  proc.ANSWERCALIBR(0);
  queued.clear();
  test.aTest();
  EXPECT_EQ(queued, QStringList{"wrTest"});
}

TEST_F(CalibrFixture, UnansweredStepLeavesThePhaseAndEnterCanBePressedAgain) {
  proc.aCalibr();
  // A timeout ends the wait without ending the dialogue: the phase stays, ENTER is enabled again,
  // and the next press sends without another aCalibr.
  proc.onNoAnswer();
  EXPECT_EQ(proc.CALIBR_PHASE(), CALIBR_ENTER);
  EXPECT_TRUE(view.enter);
  EXPECT_EQ(view.status, calibr::textNoAnswer());
  queued.clear();
  view.value = QStringLiteral("1,5");
  proc.aEnter();
  EXPECT_EQ(queued, QStringList{"wrCalibr"});
}

TEST_F(CalibrFixture, KeysWithoutACalibrationSendNothing) {
  // CALIBR_END is also the state before the first start, so both keys are ignored here.
  proc.aEnter();
  proc.aShiftUp();
  EXPECT_TRUE(queued.isEmpty());
  EXPECT_EQ(proc.CALIBR_PHASE(), CALIBR_END);
}

TEST_F(CalibrFixture, ViewFillsEntryAndInstructionsForTheUnitKind) {
  // The unit kind picks the starting value, the range text and the instructions. With neither kind
  // set the entry keeps its "7", while the range and the old instructions are emptied.
  struct Case {
    bool tx, rx;
    uint8_t regime;
    const char* value;
    const char* range;
    int lines;
  } cases[] = {
      {true, false, 0, "20,0", "(0,1-99,9)", 4},
      {false, true, 2, "0,50", "(0,01-9,99)", 3},
      {false, false, 1, "7", "", 0},
  };
  for (const Case& c : cases) {
    TStore s;
    s.LINKED = true;
    s.BTX = c.tx;
    s.BRX = c.rx;
    s.CONTEXT.REGIME = c.regime;
    ScriptedPrompt pr;
    RecordingCalibrView v;
    v.value = QStringLiteral("7");
    v.memo = QStringList{QStringLiteral("old")};
    CalibrProcedure p(s, pr, [](const QString&) {});
    p.setView(&v);
    p.aViewCalibr();
    EXPECT_EQ(v.shown, 1);
    EXPECT_EQ(v.value, QString::fromUtf8(c.value));
    EXPECT_EQ(v.range, QString::fromUtf8(c.range));
    EXPECT_EQ(v.memo.size(), c.lines);
    // Compares two conditions, so the warning must appear for a nonzero regime and must be absent
    // for zero. The last row shows that it does not depend on the unit kind.
    EXPECT_EQ(v.status == QStringLiteral("Выведите аппарат из работы!"), c.regime != 0);
  }
  EXPECT_EQ(calibr::STR_CALIBR_TX().first(), QStringLiteral("1) Включите на ЛФ внутреннюю нагрузку. Нажмите -> (Enter)"));
  EXPECT_EQ(calibr::STR_CALIBR_RX().last(),
            QStringLiteral("3) Для выхода с сохранением нажмите -> (Enter). Для выхода без сохранения нажмите -> "
                           "(Shift+Up)."));
}

TEST_F(CalibrFixture, AValueTypedDuringACalibrationIsKeptWhenTheWindowIsOpenedAgain) {
  started();
  view.value = QStringLiteral("3,3");
  // With no calibration running, opening the window for this kind of unit would put "0,50" in the
  // entry. During one the typed text stays, and the three instruction lines are still filled in.
  proc.aViewCalibr();
  EXPECT_EQ(view.value, QStringLiteral("3,3"));
  EXPECT_EQ(view.memo.size(), 3);
}

}  // namespace
