// The parameter window with its controller and the main controller, without a
// unit: what a refresh shows, the change marks and page flags, the leave-page
// prompt, the refused writes and the status texts. The link is not running,
// so what would be sent stays in its queue.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_controller.h"
#include "app/param_link.h"
#include "params/ui/param_form.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    params = std::make_unique<ParamController>(store, prompt, paramPort(*ctl));
    params->developerView = [this] { return developer; };
    form = std::make_unique<Tparam_form>(*params, nullptr);
    params->setView(form.get());
    params->install();
  }
  void TearDown() override {
    params->setView(nullptr);
    form.reset();
    params.reset();
    ctl.reset();
  }

  void unit(bool tx, int ver, uint8_t regime = 0) {
    store.BTX = tx;
    store.BRX = !tx;
    store.VER_PO = ver;
    store.LINKED = true;
    store.CONTEXT.REGIME = regime;
  }
  QStringList queued() const {
    QStringList ids;
    const TLink_mb& l = ctl->link();
    for (int k = 0; k < l.NUM_REQ; ++k) ids << l.FREQ[(l.N_REQ + k) % MAX_REQ].ID;
    return ids;
  }
  template <typename W>
  W* w(const char* name) {
    return qobject_cast<W*>(form->control(QLatin1String(name)));
  }

  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  bool developer = false;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<ParamController> params;
  std::unique_ptr<Tparam_form> form;
};

QByteArray txBlock() {
  TPARAMCONFTX c;
  c.QUANTIN = 1;
  c.BASECF = 2;
  c.HIGHFREQ = 1;
  c.TELEMEH = 1;
  c.GPS_SNH = 3;
  TPARAMCOMMTX m;
  m.DELAY_PA = 50;
  paSetPut(m.PA_LONG, 17, true);
  QByteArray b(145, '\0');
  std::memcpy(b.data(), &c, sizeof c);
  std::memcpy(b.data() + 32, &m, sizeof m);
  return b;
}

TEST_F(Fixture, ReplyFillsThePagesAndMarksFollowEdits) {
  unit(true, 70);
  ctl->hooks.onParamRead(QStringLiteral("rdParamTx"), txBlock());
  EXPECT_EQ(form->statusText(1), QStringLiteral("Прочитаны из ПРЦ параметры Tx"));
  EXPECT_EQ(w<QComboBox>("cbTx_base_kch")->currentText(), QStringLiteral("КЧ2"));
  EXPECT_EQ(w<QComboBox>("cbGPSsnh_Tx")->count(), 4);
  EXPECT_EQ(w<QComboBox>("cbGPSsnh_Tx")->currentText(), QStringLiteral("38400бит/с"));
  EXPECT_EQ(w<QLineEdit>("edDelay_PA")->text(), QStringLiteral("50"));
  EXPECT_EQ(w<QListWidget>("clbPA_Long3")->item(0)->checkState(), Qt::Checked) << "ПА17 is bit 0 of byte 2";
  // QUANTIN 1: blocks 2..4 hidden (still taken).
  form->show();
  EXPECT_TRUE(w<QListWidget>("clbPA_Long2")->isHidden());
  EXPECT_FALSE(w<QListWidget>("clbPA_Long1")->isHidden());

  QComboBox* tel = w<QComboBox>("cbTx_telemeh");
  tel->setCurrentIndex(0);
  EXPECT_TRUE(form->controlMarked(QStringLiteral("cbTx_telemeh")));
  EXPECT_TRUE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);
  tel->setCurrentIndex(1);
  EXPECT_FALSE(form->controlMarked(QStringLiteral("cbTx_telemeh")));
  EXPECT_FALSE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);
  // An edit on the command page, then back: the mark goes as well.
  QLineEdit* dp = w<QLineEdit>("edDelay_PA");
  dp->selectAll();
  QTest::keyClicks(dp, QStringLiteral("60"));
  EXPECT_TRUE(form->controlMarked(QStringLiteral("edDelay_PA")));
  EXPECT_TRUE(store.params.FLAGS_EDIT[PAGE_TX_COMM]);
  dp->selectAll();
  QTest::keyClicks(dp, QStringLiteral("50"));
  EXPECT_FALSE(form->controlMarked(QStringLiteral("edDelay_PA")));
  // A new reply resets marks and flags.
  tel->setCurrentIndex(0);
  ctl->hooks.onParamRead(QStringLiteral("rdParamTx"), txBlock());
  EXPECT_FALSE(form->controlMarked(QStringLiteral("cbTx_telemeh")));
  EXPECT_FALSE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);
}

TEST_F(Fixture, ShortReplySaysSoAndZeroesTheRest) {
  unit(true, 70);
  store.params.PARAMCOMMTX.DELAY_PA = 77;
  ctl->hooks.onParamRead(QStringLiteral("rdParamTx"), txBlock().left(20));
  EXPECT_EQ(form->statusText(0), ParamController::shortReplyText(20, 145));
  EXPECT_EQ(store.params.PARAMCOMMTX.DELAY_PA, 0);
  // 0 is below the field's range: the edit shows the 30 it is written as, marked.
  EXPECT_EQ(w<QLineEdit>("edDelay_PA")->text(), QStringLiteral("30"));
  EXPECT_EQ(form->outOfRangeNote(QStringLiteral("edDelay_PA")),
            QStringLiteral("Значение 0 вне пределов 30..100: показано и будет записано 30"));
}

TEST_F(Fixture, LeavePagePrompt) {
  unit(true, 70, 2);
  ctl->hooks.onParamRead(QStringLiteral("rdParamTx"), txBlock());
  QTabWidget* pages = form->pages();
  pages->setCurrentIndex(PAGE_TX_CONF);

  // Link down: no prompt, the page keeps its marks.
  store.LINKED = false;
  w<QComboBox>("cbTx_telemeh")->setCurrentIndex(0);
  pages->setCurrentIndex(PAGE_TX_COMM);
  EXPECT_TRUE(prompt.asked.isEmpty());
  EXPECT_TRUE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);
  EXPECT_TRUE(form->controlMarked(QStringLiteral("cbTx_telemeh")));
  EXPECT_TRUE(queued().isEmpty());

  // Link up, Cancel: no write, but the block is read again.
  store.LINKED = true;
  pages->setCurrentIndex(PAGE_TX_CONF);
  pages->setCurrentIndex(PAGE_LN);
  ASSERT_EQ(prompt.asked.size(), 1);
  EXPECT_EQ(queued(), QStringList{QStringLiteral("rdParamTx")});
  EXPECT_FALSE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);

  // Work mode, OK: out of service first, then the write, then the read.
  ctl->link().CLEARREQ();
  ctl->hooks.onParamRead(QStringLiteral("rdParamLn"), QByteArray(13, '\1'));
  pages->setCurrentIndex(PAGE_TX_COMM);
  QLineEdit* dp = w<QLineEdit>("edDelay_PA");
  dp->selectAll();
  QTest::keyClicks(dp, QStringLiteral("77"));
  prompt.questions.push_back(true);
  prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("user")});
  pages->setCurrentIndex(PAGE_TX_CONF);
  EXPECT_EQ(queued(), (QStringList{QStringLiteral("wrVivod"), QStringLiteral("wrParamTx"), QStringLiteral("rdParamTx")}));
  // The write block carries the edit.
  const QByteArray block = ctl->hooks.paramPayload(QStringLiteral("wrParamTx"), 145);
  ASSERT_EQ(block.size(), 145);
  EXPECT_EQ(uint8_t(block[33]), 77);
  EXPECT_EQ(uint8_t(block[15]), 1) << "COM232 is always written as 1";
}

// Only the user's page switches ask: the program's own (a refresh, a page
// disabled) never do, and a local-network read-back leaves the tab the user chose.
TEST_F(Fixture, ProgramPageSwitchesNeverAskAndTheChosenTabStays) {
  unit(true, 70);
  ctl->hooks.onParamRead(QStringLiteral("rdParamTx"), txBlock());
  ctl->hooks.onParamRead(QStringLiteral("rdParamLn"), QByteArray(13, '\1'));
  QTabWidget* pages = form->pages();
  pages->setCurrentIndex(PAGE_LN);
  w<QComboBox>("cbLN_Chet")->setCurrentIndex(0);
  ASSERT_TRUE(store.params.FLAGS_EDIT[PAGE_LN]);
  prompt.questions.push_back(true);
  pages->setCurrentIndex(PAGE_TCP);  // the user's click on "Парам. ПКД"
  ASSERT_EQ(prompt.asked.size(), 1);
  EXPECT_EQ(queued(), (QStringList{QStringLiteral("wrParamLn"), QStringLiteral("rdParamLn")}));
  ctl->hooks.onParamWritten(QStringLiteral("wrParamLn"));
  ctl->hooks.onParamRead(QStringLiteral("rdParamLn"), QByteArray(13, '\1'));
  EXPECT_EQ(pages->currentIndex(), PAGE_TCP) << "the tab the user chose stays chosen";

  // An edited page the program switches away from: no question, the edits stay.
  pages->setCurrentIndex(PAGE_TX_CONF);
  w<QComboBox>("cbTx_telemeh")->setCurrentIndex(0);
  ASSERT_TRUE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);
  params->setParamKindPages(false, true);  // Qt moves off the disabled page
  EXPECT_NE(pages->currentIndex(), PAGE_TX_CONF);
  EXPECT_EQ(prompt.asked.size(), 1);
  EXPECT_TRUE(store.params.FLAGS_EDIT[PAGE_TX_CONF]);
  // A receiver's read refreshes onto its own first page, asking nothing.
  unit(false, 70);
  pages->setCurrentIndex(PAGE_TX_COMM);
  params->setParamKindPages(false, true);
  ctl->hooks.onParamRead(QStringLiteral("rdParamLn"), QByteArray(13, '\1'));
  EXPECT_EQ(pages->currentIndex(), PAGE_RX_CONF);
  EXPECT_EQ(prompt.asked.size(), 1);
}

// Firmware version 0 (unreadable): the local-network page shows and takes its
// 13 bytes as the newest layout, which are what is read and written.
TEST_F(Fixture, LocalNetworkPageAtVersionZeroIsTheNewestLayout) {
  unit(true, 0);
  TPARAMLNET l;
  l.NETADDR = 9;
  l.LN_TDK_1 = 2;
  l.CNTCAUSE = 2;
  l.CNTADDRDL = 2;
  ctl->hooks.onParamRead(QStringLiteral("rdParamLn"), QByteArray(reinterpret_cast<const char*>(&l), sizeof l));
  EXPECT_EQ(w<QSpinBox>("spnNetAddr")->value(), 9);
  EXPECT_EQ(w<QComboBox>("cbLN_TDK_1")->currentIndex(), 2);
  EXPECT_EQ(w<QSpinBox>("spnCntAddrDL")->value(), 2);
  EXPECT_TRUE(w<QSpinBox>("spnCntAddrDL")->isEnabledTo(form.get())) << "the 6.4 group is offered";
  w<QSpinBox>("spnCntAddrDL")->setValue(1);
  EXPECT_TRUE(store.params.FLAGS_EDIT[PAGE_LN]);
  const QByteArray block = ctl->hooks.paramPayload(QStringLiteral("wrParamLn"), 13);
  ASSERT_EQ(block.size(), 13);
  EXPECT_EQ(uint8_t(block[0]), 9);
  EXPECT_EQ(uint8_t(block[5]), 2);
  EXPECT_EQ(uint8_t(block[7]), 2);
  EXPECT_EQ(uint8_t(block[12]), 1);
}

TEST_F(Fixture, EthernetPageIsNeverTracked) {
  unit(true, 70);
  form->pages()->setCurrentIndex(PAGE_TCP);
  QLineEdit* mac = w<QLineEdit>("edMac1");
  QTest::keyClicks(mac, QStringLiteral("$0a"));
  form->pages()->setCurrentIndex(PAGE_TX_CONF);
  EXPECT_TRUE(prompt.asked.isEmpty());
  EXPECT_FALSE(store.params.FLAGS_EDIT[PAGE_TCP]);
}

// The board record of a task template (the editor's defaults) is written
// only when the engineer confirms, and asked for once.
TEST_F(Fixture, TemplateBoardRecordIsWrittenOnlyWhenConfirmed) {
  unit(true, 70);
  store.params.boardFromTemplate = true;
  prompt.questions.push_back(false);
  EXPECT_FALSE(params->aWriteParamTcp());
  EXPECT_TRUE(queued().isEmpty());
  ASSERT_EQ(prompt.asked.size(), 1);
  EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("Параметры ПКД взяты из шаблона")));
  prompt.questions.push_back(true);
  EXPECT_TRUE(params->aWriteParamTcp());
  EXPECT_EQ(queued(), (QStringList{QStringLiteral("wrParamTcp"), QStringLiteral("rdParamTcp")}));
  ctl->link().CLEARREQ();
  EXPECT_TRUE(params->aWriteParamTcp());
  EXPECT_EQ(prompt.asked.size(), 2) << "asked once";
  // A record the board answered is its own: nothing is asked.
  store.params.boardFromTemplate = false;
  EXPECT_TRUE(params->aWriteParamTcp());
  EXPECT_EQ(prompt.asked.size(), 2);
}

// The addresses of a task template are the editor's defaults: the MAC and
// IP fields say so (their colour and tooltip) until the board answers with
// its own; no other field is marked.
TEST_F(Fixture, TemplateAddressesAreMarkedUntilTheBoardAnswers) {
  unit(true, 70);
  store.params.boardFromTemplate = true;
  params->refillParamEditor();
  QStringList flagged;
  for (const char* base : {"edMac", "edTcp", "edMask", "edGate"})
    for (int i = 1; i <= 6; ++i) {
      const QString name = QLatin1String(base) + QString::number(i);
      QWidget* c = form->control(name);
      if (!c || form->templateNote(name).isEmpty()) continue;
      flagged << name;
      EXPECT_EQ(c->toolTip(), form->templateNote(name));
      EXPECT_TRUE(c->styleSheet().contains(QStringLiteral("background-color"))) << name.toStdString();
    }
  EXPECT_EQ(flagged, (QStringList{"edMac1", "edMac2", "edMac3", "edMac4", "edMac5", "edMac6", "edTcp1", "edTcp2",
                                  "edTcp3", "edTcp4"}));
  EXPECT_TRUE(form->templateNote(QStringLiteral("edMac1")).startsWith(QStringLiteral("Шаблон: значение по умолчанию")));
  EXPECT_TRUE(form->templateNote(QStringLiteral("cbTx_telemeh")).isEmpty());

  // The board's own record: nothing is marked any more.
  QByteArray board(18, '\0');
  board[0] = char(0x02);
  ctl->hooks.onParamRead(QStringLiteral("rdParamTcp"), board);
  EXPECT_FALSE(store.params.boardFromTemplate);
  EXPECT_TRUE(form->templateNote(QStringLiteral("edMac1")).isEmpty());
  EXPECT_TRUE(form->control(QStringLiteral("edTcp1"))->toolTip().isEmpty());
  EXPECT_TRUE(form->control(QStringLiteral("edTcp1"))->styleSheet().isEmpty());
}

TEST_F(Fixture, WritesThatCannotBeSent) {
  // Firmware outside the known table: a transmitter write is refused.
  unit(true, 77);
  params->aWriteParam();
  EXPECT_TRUE(queued().isEmpty());
  EXPECT_TRUE(form->statusText(1).contains(QStringLiteral("77")));
  // With structure lengths in force the unit's own count is used.
  store.FLAG_CHECK_STRUCT = true;
  store.LEN_STRS[1] = 114;
  params->aWriteParam();
  EXPECT_EQ(queued(), (QStringList{QStringLiteral("wrParamTx"), QStringLiteral("rdParamTx")})) << "with its read-back";
  // Local network below 5.2: nothing.
  ctl->link().CLEARREQ();
  store.FLAG_CHECK_STRUCT = false;
  unit(true, 45);
  params->aWriteParamLn();
  params->aReadParamLn();
  EXPECT_TRUE(queued().isEmpty());
}

TEST_F(Fixture, OldLayoutUsesTheLocalNetworkPageForAddressAndParity) {
  unit(true, 45);
  TPARAMCONFTX_OLD c;
  c.NETADDR = 7;
  c.LN_CHET = 1;
  c.QUANTIN = 4;
  QByteArray b(112, '\0');
  std::memcpy(b.data(), &c, sizeof c);
  ctl->hooks.onParamRead(QStringLiteral("rdParamTx"), b);
  EXPECT_EQ(w<QSpinBox>("spnNetAddr")->value(), 7);
  EXPECT_EQ(w<QComboBox>("cbLN_Chet")->currentIndex(), 1);
  EXPECT_EQ(w<QComboBox>("cbGPSsnh_Tx")->count(), 2);
  w<QSpinBox>("spnNetAddr")->setValue(9);
  const QByteArray block = ctl->hooks.paramPayload(QStringLiteral("wrParamTx"), 112);
  EXPECT_EQ(uint8_t(block[16]), 9);
  EXPECT_EQ(uint8_t(block[21]), 1);
  EXPECT_EQ(uint8_t(block[24]), 0) << "configuration padded to 32 bytes";
}

TEST_F(Fixture, RecordsLoadedFromAFileRefillEveryPage) {
  unit(false, 70);
  store.LINKED = false;
  store.params.PARAMCONFRX.TIMERST = 5;
  store.params.PARAMCOMMRX.TIMEOFFRELE[0] = 150;
  store.params.PARAMLN.NETADDR = 12;
  store.params.PARAMTCP.IPADDR[0] = 10;
  params->recordsLoaded();
  EXPECT_EQ(w<QSpinBox>("spnRx_time_out")->value(), 5);
  EXPECT_EQ(w<QLineEdit>("leDelayRele1")->text(), QLocale().toString(1.5, 'f', 3));
  EXPECT_EQ(w<QSpinBox>("spnNetAddr")->value(), 12);
  EXPECT_EQ(w<QLineEdit>("edTcp1")->text(), QStringLiteral("10"));
  EXPECT_TRUE(recordsEqual(store.params.WRPARAMCONFRX, store.params.PARAMCONFRX));
  // The measurement labels of the main window follow the records.
  store.params.PARAMCONFRX.HIGHFREQ = 1;
  EXPECT_TRUE(ctl->hooks.channelFacts().rx.hf);
}

}  // namespace

// A write the unit refused or left unanswered ends with a result line that
// names the block not written and an error box saying what to do; the box
// comes after the reply handler has returned (never inside it).
TEST_F(Fixture, FailedWritesEndWithAQueuedBox) {
  struct Case {
    const char* id;
    bool refused;
    const char* status;
    params::ParamBlock block;
  };
  const Case cases[] = {
      {"wrParamTx", true, "Аппарат отклонил запрос: параметры Tx не записаны в ПРЦ", params::ParamBlock::Tx},
      {"wrParamRx", false, "Нет ответа от аппарата: параметры Rx не записаны в ПРЦ", params::ParamBlock::Rx},
      {"wrParamLn", false, "Нет ответа от аппарата: параметры локальной сети не записаны в ПРЦ", params::ParamBlock::Ln},
      {"wrParamTcp", true, "Аппарат отклонил запрос: параметры ПКД не записаны в ПКД", params::ParamBlock::Tcp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    prompt.errors.clear();
    const QString id = QLatin1String(c.id);
    // As the reply dispatcher calls them.
    if (c.refused) ctl->hooks.onParamWriteRefused(id);
    else ctl->hooks.onNoAnswer(id);
    EXPECT_EQ(form->statusText(1), QString::fromUtf8(c.status));
    EXPECT_TRUE(prompt.errors.isEmpty()) << "shown inside the handler";
    ASSERT_TRUE(zltest::waitFor([&] { return !prompt.errors.isEmpty(); }));
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_EQ(prompt.errors[0], ParamController::writeFailedBox(c.block, c.refused));
    EXPECT_TRUE(prompt.messages.isEmpty());
  }
  EXPECT_EQ(ParamController::writeFailedBox(params::ParamBlock::Tx, false),
            QStringLiteral("Параметры Tx не записаны в ПРЦ: аппарат не ответил.\rИзменения остались в окне параметров. "
                           "Проверьте подключение к аппарату, прочитайте параметры из ПРЦ и запишите их снова."));
  // Reads left unanswered are not writes.
  prompt.errors.clear();
  ctl->hooks.onNoAnswer(QStringLiteral("rdParamTx"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompt.errors.isEmpty());
}
