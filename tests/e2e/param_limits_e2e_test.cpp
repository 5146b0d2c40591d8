// What is written is what the user saw, against the simulated unit (Tx 7.0
// over TCP): a unit holding a byte its list has no item for keeps it through
// a write of another field, a spin's value beyond its range is written as the
// bound the window showed, and a toolbar write of a typed value beyond its
// clamps is followed by the read-back that shows what the unit holds.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "main_rig.h"
#include "app/ui/param_window.h"

namespace {

constexpr int kQuantIn = 0, kTelemeh = 8, kNet485 = 14, kDelayOnPa = 32;

class Unit70 : public MainRig {
 public:
  explicit Unit70(const std::function<void(SimUnit&)>& prepare)
      : MainRig(unitOptions(SimKind::Tx, "7.0"), true, prepare) {
    if (!started()) return;
    buildMain(wireOptions());
    params = installParamWindow(*form, *ctl, store, prompt);
    start();
  }
  ~Unit70() override {
    form.reset();
    binding.reset();
    params.reset();
  }
  Tparam_form& window() { return *params->form; }
  uint8_t unitByte(int offset) { return uint8_t(unit().hostRam(RAM_PARAM_BLOCK + offset, 1)[0]); }

  // Connected, the window open and the transmitter block read.
  bool ready() {
    if (!zltest::waitFor([&] { return store.VER_PO == 70 && store.LINKED; }, 8000)) return false;
    run("aViewParam");
    if (!zltest::waitFor([&] { return window().statusText(1) == QStringLiteral("Прочитаны из ПРЦ параметры Tx"); }, 8000))
      return false;
    // The reads of the window's opening end with the board's; a reply to one
    // still queued would replace an edit made meanwhile.
    if (!zltest::waitFor([&] { return sentIndex(QStringLiteral("rdParamTcp")) >= 0; }, 8000)) return false;
    return moreContexts(2);
  }
  // Waits for a write of the transmitter block and the read that follows it.
  bool writtenAndReadBack(int from) {
    if (!zltest::waitFor([&] { return sentIndex(QStringLiteral("wrParamTx"), from) >= 0; }, 8000)) return false;
    const int wr = sentIndex(QStringLiteral("wrParamTx"), from);
    if (!zltest::waitFor([&] { return sentIndex(QStringLiteral("rdParamTx"), wr + 1) > 0; }, 8000)) return false;
    return zltest::waitFor([&] { return window().statusText(1) == QStringLiteral("Прочитаны из ПРЦ параметры Tx"); },
                           8000);
  }

  std::unique_ptr<ParamWindow> params;
};

}  // namespace

TEST(ParamLimitsE2E, ByteWithoutAListItemStaysAndASpinIsWrittenAsShown) {
  Unit70 e([](SimUnit& u) {
    u.setRegime(0);
    u.setHostRam(RAM_PARAM_BLOCK + kNet485, QByteArray(1, '\3'));    // no item: 0..2
    u.setHostRam(RAM_PARAM_BLOCK + kQuantIn, QByteArray(1, '\7'));   // spin 0..4
  });
  ASSERT_TRUE(e.started());
  e.form->action("aExtend")->setChecked(true);  // the developer edits these fields
  ASSERT_TRUE(e.ready());
  Tparam_form& w = e.window();
  auto* net = qobject_cast<QComboBox*>(w.control(QStringLiteral("cbTx_net485")));
  auto* quant = qobject_cast<QSpinBox*>(w.control(QStringLiteral("spnQuantIn")));
  // Shown: no item for 3, the bound for 7; both marked with what they write.
  EXPECT_EQ(net->currentIndex(), -1);
  EXPECT_EQ(w.outOfRangeNote(QStringLiteral("cbTx_net485")),
            QStringLiteral("Значение 3 не входит в список: оно сохраняется, пока не выбран пункт списка"));
  EXPECT_EQ(quant->value(), 4);
  EXPECT_EQ(w.outOfRangeNote(QStringLiteral("spnQuantIn")),
            QStringLiteral("Значение 7 вне пределов 0..4: показано и будет записано 4"));
  EXPECT_FALSE(e.store.params.FLAGS_EDIT[PAGE_TX_CONF]) << "a refresh is no edit";

  // Another field of the page edited, the page left, the write accepted.
  const uint8_t telemeh = e.unitByte(kTelemeh);
  w.pages()->setCurrentIndex(PAGE_TX_CONF);
  auto* tel = qobject_cast<QComboBox*>(w.control(QStringLiteral("cbTx_telemeh")));
  tel->setCurrentIndex(telemeh == 0 ? 1 : 0);
  const int mark = e.sent.size();
  e.prompt.questions.push_back(true);
  w.pages()->setCurrentIndex(PAGE_TX_COMM);
  ASSERT_EQ(e.prompt.asked.size(), 1);
  ASSERT_TRUE(e.writtenAndReadBack(mark));

  EXPECT_EQ(e.unitByte(kTelemeh), telemeh == 0 ? 1 : 0);
  EXPECT_EQ(e.unitByte(kNet485), 3) << "never 255: the byte the list could not show stays";
  EXPECT_EQ(e.unitByte(kQuantIn), 4) << "the value the window showed";
  // After the read-back the window shows what the unit holds.
  EXPECT_EQ(net->currentIndex(), -1);
  EXPECT_FALSE(w.outOfRangeNote(QStringLiteral("cbTx_net485")).isEmpty());
  EXPECT_EQ(quant->value(), 4);
  EXPECT_TRUE(w.outOfRangeNote(QStringLiteral("spnQuantIn")).isEmpty());
}

TEST(ParamLimitsE2E, ToolbarWriteOfAValueBeyondItsClampsShowsTheWrittenValue) {
  Unit70 e([](SimUnit& u) { u.setRegime(0); });
  ASSERT_TRUE(e.started());
  ASSERT_TRUE(e.ready());
  Tparam_form& w = e.window();
  w.pages()->setCurrentIndex(PAGE_TX_COMM);
  auto* ed = qobject_cast<QLineEdit*>(w.control(QStringLiteral("edDelay_OnPA")));
  ed->setFocus();
  ed->selectAll();
  QTest::keyClicks(ed, QStringLiteral("300"));
  EXPECT_TRUE(w.controlMarked(QStringLiteral("edDelay_OnPA")));
  const int mark = e.sent.size();
  ASSERT_TRUE(e.action("aWriteParam")->isEnabled());
  e.action("aWriteParam")->trigger();  // the toolbar button
  ASSERT_TRUE(e.writtenAndReadBack(mark));
  EXPECT_EQ(e.unitByte(kDelayOnPa), 10) << "300 is taken as 44, above 10: 10 is written";
  EXPECT_EQ(ed->text(), QStringLiteral("10"));
  EXPECT_FALSE(w.controlMarked(QStringLiteral("edDelay_OnPA")));
  EXPECT_FALSE(e.store.params.FLAGS_EDIT[PAGE_TX_COMM]);
}
