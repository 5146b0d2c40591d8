// The test and calibration windows of the real program against the
// simulated unit, over TCP on 127.0.0.1 and over a pseudo-terminal: whole
// dialogues, a test refused in service, an unknown calibration answer, an
// unanswered step, and the exact bytes the unit received.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

#include "main_rig.h"
#include "service/ui/calibr_form.h"
#include "app/ui/service_windows.h"
#include "service/ui/test_form.h"

namespace {

enum class Wire { Tcp, Pty };

class Service : public MainRig {
 public:
  Service(SimKind kind, const char* version, Wire wire) : MainRig(unitOptions(kind, version), wire == Wire::Tcp) {
    if (!started()) return;
    buildMain(wireOptions());
    service = std::make_unique<ServiceWindows>(*form, *ctl, prompt);
    start();
  }
  ~Service() override {
    form.reset();
    service.reset();
  }

  Ttest_form& testForm() { return service->testForm(); }
  Tcalibr_form& calibrForm() { return service->calibrForm(); }

  // Takes the unit out of service with the service code and waits until the
  // program shows it.
  bool takeOut() {
    if (!linked()) return false;
    prompt.passwords.push_back({true, QStringLiteral("9273"), QString()});
    run("aVivod");
    return zltest::waitFor([&] { return store.REGIME() == 0 && unit().regime() == 0; }, 8000);
  }
  // The unit answers and the link has settled on the transport its
  // firmware speaks (the version change reopens the connection).
  bool linked() {
    if (!zltest::waitFor([&] { return store.LINKED && store.VER_PO > 0; }, 8000)) return false;
    const qint64 n = ctl->contextsReceived();
    return zltest::waitFor([&] { return ctl->contextsReceived() >= n + 5; }, 8000);
  }
  // The data of the unit's received writes to one address.
  QList<QByteArray> writesTo(int addr) const {
    QList<QByteArray> r;
    for (const SimRamWrite& w : unit().ramWrites())
      if (w.addr == addr) r << w.data;
    return r;
  }

  std::unique_ptr<ServiceWindows> service;
};

QByteArray bytes(std::initializer_list<int> b) {
  QByteArray r;
  for (int v : b) r.append(char(v));
  return r;
}

// Presses a key of a running dialogue and waits for the unit's answer to it.
bool press(Service& s, const char* action, int* answers, const std::function<int()>& answersNow) {
  const int before = *answers;
  s.run(action);
  const bool ok = zltest::waitFor([&] { return answersNow() > before; }, 8000);
  *answers = answersNow();
  return ok;
}

struct WireCase {
  Wire wire;
  SimKind kind;
  const char* version;
};

// With ZL_SCREENSHOT_DIR set, a picture of a window during a live dialogue.
void shot(QWidget& w, const WireCase& c, const char* what) {
  const QString dir = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  w.grab().save(QStringLiteral("%1/%2_%3.png").arg(dir, QLatin1String(what),
                                                   c.kind == SimKind::Tx ? QStringLiteral("tx") : QStringLiteral("rx")));
}

class ServiceE2E : public ::testing::TestWithParam<WireCase> {};

// A whole test: start, RIGHT, LEFT, UP; the unit answers 8, 8, 8, 0 and the
// window ends with the success text; every write carries kind and key.
TEST_P(ServiceE2E, WholeTestRun) {
  const WireCase c = GetParam();
  Service s(c.kind, c.version, c.wire);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.takeOut());
  EXPECT_EQ(s.testForm().statusText(1), QStringLiteral("Выведен"));
  EXPECT_EQ(s.calibrForm().statusText(), QStringLiteral("Выведен"));

  s.run("aViewTest");
  EXPECT_TRUE(s.testForm().isVisible());
  const bool tx = c.kind == SimKind::Tx;
  EXPECT_EQ(s.testForm().rgTipTestTx->isEnabled(), tx);
  EXPECT_EQ(s.testForm().rgTipTestRx->isEnabled(), !tx);

  int answers = 0;
  QList<uint8_t> seen;
  s.ctl->hooks.onTestAnswer = [&, inner = s.ctl->hooks.onTestAnswer](uint8_t a) {
    seen << a;
    inner(a);
  };
  const auto count = [&] { return int(seen.size()); };
  ASSERT_TRUE(press(s, "aTest", &answers, count));
  EXPECT_TRUE(s.action("aLeft")->isVisible());
  EXPECT_EQ(s.testForm().statusText(0), QStringLiteral("тест выходных реле"));
  ASSERT_TRUE(press(s, "aRight", &answers, count));
  EXPECT_EQ(s.testForm().statusText(1), QStringLiteral("нажатие кнопки \"RIGHT\""));
  shot(s.testForm(), c, "test");
  ASSERT_TRUE(press(s, "aLeft", &answers, count));
  EXPECT_TRUE(s.action("aUp")->isVisible()) << "answer 8 keeps the keys";
  ASSERT_TRUE(press(s, "aUp", &answers, count));
  EXPECT_EQ(seen, (QList<uint8_t>{8, 8, 8, 0}));
  EXPECT_EQ(s.testForm().statusText(1), QStringLiteral("Тест аппарата успешно завершён"));
  EXPECT_FALSE(s.action("aUp")->isVisible());
  EXPECT_FALSE(s.action("aLeft")->isVisible());
  EXPECT_FALSE(s.action("aRight")->isVisible());
  EXPECT_EQ(s.service->test().TEST_PHASE(), TEST_END);

  const int kind = tx ? 1 : 17;
  EXPECT_EQ(s.writesTo(864), (QList<QByteArray>{bytes({kind, 0}), bytes({kind, 4}), bytes({kind, 1}),
                                                bytes({kind, 2})}));
}

// Taken into service again by the unit's own panel, the unit refuses the
// start of a test (answer 1): the window ends the test.
TEST_P(ServiceE2E, TestRefusedInService) {
  const WireCase c = GetParam();
  Service s(c.kind, c.version, c.wire);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.linked());
  ASSERT_EQ(s.unit().regime(), 2);
  s.run("aViewTest");
  EXPECT_EQ(s.testForm().statusText(1), QStringLiteral("Выведите аппарат из работы!"));
  // The command is disabled in service; run anyway, as a unit that went back
  // into service between two context reads would meet it.
  s.run("aTest");
  ASSERT_TRUE(zltest::waitFor([&] { return s.service->test().TEST_PHASE() == TEST_END; }, 8000));
  EXPECT_EQ(s.service->test().ANSWERTESTERRAM(), 1);
  EXPECT_EQ(s.testForm().statusText(1), QStringLiteral("Неверный код ответа теста!"));
  EXPECT_FALSE(s.action("aRight")->isVisible());
  EXPECT_EQ(s.writesTo(864), (QList<QByteArray>{bytes({c.kind == SimKind::Tx ? 1 : 17, 0})}));
}

// A calibration with values: start, ENTER per step; the unit answers 8 ...
// and 0 at the end, and received the value in hundredths with key 8.
TEST_P(ServiceE2E, CalibrationRunWithValues) {
  const WireCase c = GetParam();
  Service s(c.kind, c.version, c.wire);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.takeOut());
  s.run("aViewCalibr");
  Tcalibr_form& f = s.calibrForm();
  const bool tx = c.kind == SimKind::Tx;
  EXPECT_EQ(f.edCalibrValue->text(), tx ? QStringLiteral("20,0") : QStringLiteral("0,50"));
  EXPECT_EQ(f.Memo1->toPlainText().split('\n').size(), tx ? 4 : 3);

  QList<uint8_t> seen;
  s.ctl->hooks.onCalibrAnswer = [&, inner = s.ctl->hooks.onCalibrAnswer](uint8_t a) {
    seen << a;
    inner(a);
  };
  int answers = 0;
  const auto count = [&] { return int(seen.size()); };
  // aTest during the calibration does nothing; aCalibr neither.
  ASSERT_TRUE(press(s, "aCalibr", &answers, count));
  EXPECT_TRUE(s.action("aEnter")->isEnabled());
  s.run("aTest");
  s.run("aCalibr");
  // Steps: transmitter - load, two levels, save; receiver - two levels, save.
  const QStringList values = tx ? QStringList{"20,0", "12,346", "0,125", "1"} : QStringList{"1,5", "6,125", "2"};
  for (const QString& v : values) {
    f.edCalibrValue->setText(v);
    ASSERT_TRUE(press(s, "aEnter", &answers, count)) << v.toStdString();
    if (v == values[1]) shot(f, c, "calibr");
  }
  QList<uint8_t> expected(values.size(), 8);
  expected.last() = 0;
  expected.prepend(8);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(f.statusText(), QStringLiteral("Калибровка аппарата успешно завершена"));
  EXPECT_FALSE(s.action("aEnter")->isVisible());
  EXPECT_FALSE(f.valueShown());

  QList<QByteArray> sent{bytes({0, 0, 0})};
  const QList<int> hundredths = tx ? QList<int>{2000, 1235, 12, 100} : QList<int>{150, 612, 200};
  for (int h : hundredths) sent << bytes({h & 0xFF, h >> 8, 8});
  EXPECT_EQ(s.writesTo(848), sent);
  EXPECT_TRUE(s.writesTo(864).isEmpty()) << "no test was started during the calibration";
}

// The unit leaves its calibration (put back into service): the next ENTER
// gets an answer the dialogue does not know, which ends the calibration.
TEST_P(ServiceE2E, UnknownCalibrationAnswerEndsIt) {
  const WireCase c = GetParam();
  Service s(c.kind, c.version, c.wire);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.takeOut());
  s.run("aViewCalibr");
  s.run("aCalibr");
  ASSERT_TRUE(zltest::waitFor([&] { return s.action("aEnter")->isEnabled(); }, 8000));
  s.unit().setRegime(2);
  s.run("aEnter");
  ASSERT_TRUE(zltest::waitFor([&] { return s.service->calibr().CALIBR_PHASE() == CALIBR_END; }, 8000));
  EXPECT_EQ(s.service->calibr().ANSWERCALIBRRAM(), 2);
  EXPECT_EQ(s.calibrForm().statusText(), QStringLiteral("Неверный код ответа калибровки!"));
  EXPECT_FALSE(s.action("aShiftUp")->isVisible());
  // The text stays while the polling goes on.
  const qint64 n = s.ctl->contextsReceived();
  ASSERT_TRUE(zltest::waitFor([&] { return s.ctl->contextsReceived() > n + 3; }));
  EXPECT_EQ(s.calibrForm().statusText(), QStringLiteral("Неверный код ответа калибровки!"));
}

// A key whose write and read get no answer: the phase stays, the window
// says so, and the same key works once the unit answers again.
TEST_P(ServiceE2E, UnansweredKeyCanBePressedAgain) {
  const WireCase c = GetParam();
  Service s(c.kind, c.version, c.wire);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.takeOut());
  s.run("aViewTest");
  s.run("aTest");
  ASSERT_TRUE(zltest::waitFor([&] { return s.writesTo(864).size() == 1 && s.store.TEST_ANSWER == 8; }, 8000));
  SimFaults silent;
  silent.silence.rate = 1.0;
  s.server().setFaults(silent);
  s.run("aRight");
  ASSERT_TRUE(zltest::waitFor(
      [&] { return s.testForm().statusText(1) == QStringLiteral("Аппарат не ответил. Повторите нажатие кнопки"); },
      8000));
  EXPECT_EQ(s.service->test().TEST_PHASE(), TEST_RIGHT);
  EXPECT_TRUE(s.action("aUp")->isVisible());
  s.server().setFaults(SimFaults{});
  ASSERT_TRUE(zltest::waitFor([&] { return s.store.LINKED; }, 8000));
  s.run("aUp");
  ASSERT_TRUE(zltest::waitFor([&] { return s.service->test().TEST_PHASE() == TEST_END; }, 8000));
  EXPECT_EQ(s.testForm().statusText(1), QStringLiteral("Тест аппарата успешно завершён"));
}

// Keys pressed while the link is switched off are refused on the spot: the
// window says the press did not reach the unit, and nothing of it is sent
// when the link is switched on again (counted at the unit).
TEST_P(ServiceE2E, KeysWhileTheLinkIsOffNeverReachTheUnit) {
  const WireCase c = GetParam();
  Service s(c.kind, c.version, c.wire);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.takeOut());
  s.run("aViewTest");
  s.run("aTest");
  ASSERT_TRUE(zltest::waitFor([&] { return s.writesTo(864).size() == 1 && s.store.TEST_ANSWER == 8; }, 8000));
  s.run("aLink");  // "Отключить"
  ASSERT_EQ(s.ctl->linkState(), MainController::LinkState::Off);
  for (const char* key : {"aRight", "aLeft"}) {
    SCOPED_TRACE(key);
    s.run(key);
    ASSERT_TRUE(zltest::waitFor([&] {
      return s.testForm().statusText(1) == QStringLiteral("Нажатие не передано аппарату: связь отключена");
    }, 8000)) << s.testForm().statusText(1).toStdString();
  }
  s.run("aLink");  // "Подключить"
  ASSERT_TRUE(s.linked());
  EXPECT_EQ(s.writesTo(864).size(), 1) << "only the test's start reached the unit";
}

// Neither window exists until it is first needed; its command makes it once,
// hands it to onBuilt once and shows it, and closing leaves it for the next
// opening.
TEST(ServiceWindowsLate, MadeWhenFirstOpenedAndOnlyOnce) {
  Service s(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(s.started());
  QList<QWidget*> built;
  s.service->onBuilt = [&](QWidget& w) { built << &w; };
  ASSERT_TRUE(s.linked());
  EXPECT_FALSE(s.service->testFormMade());
  EXPECT_FALSE(s.service->calibrFormMade());
  s.run("aCloseTest");  // closing a window never made makes nothing
  EXPECT_FALSE(s.service->testFormMade());

  s.run("aViewTest");
  ASSERT_TRUE(s.service->testFormMade());
  EXPECT_FALSE(s.service->calibrFormMade());
  EXPECT_TRUE(s.testForm().isVisible());
  s.run("aCloseTest");
  EXPECT_FALSE(s.testForm().isVisible());
  s.run("aViewTest");
  EXPECT_TRUE(s.testForm().isVisible());

  s.run("aViewCalibr");
  ASSERT_TRUE(s.service->calibrFormMade());
  EXPECT_TRUE(s.calibrForm().isVisible());
  EXPECT_EQ(built, (QList<QWidget*>{&s.testForm(), &s.calibrForm()}));
}

INSTANTIATE_TEST_SUITE_P(Wires, ServiceE2E,
                         ::testing::Values(WireCase{Wire::Tcp, SimKind::Tx, "7.0"},
                                           WireCase{Wire::Pty, SimKind::Rx, "5.8"}),
                         [](const ::testing::TestParamInfo<WireCase>& i) {
                           return i.param.wire == Wire::Tcp ? std::string("TcpTx70") : std::string("PtyRx58");
                         });

}  // namespace
