// The parameter window against the simulated unit, over TCP on 127.0.0.1 and
// over a pseudo-terminal: a field changed in the real window, the page left
// and the write accepted changes the unit's memory at exactly that field's
// bytes; a unit in work mode is taken out of service first; the read-back
// follows the write.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

#include "main_rig.h"
#include "app/ui/param_window.h"

namespace {

enum class Wire { Tcp, Pty };

class Editor : public MainRig {
 public:
  // lazy: the window is made when first opened, as the program makes it.
  Editor(SimKind kind, const char* version, Wire wire, bool lazy = false)
      : MainRig(unitOptions(kind, version), wire == Wire::Tcp) {
    if (!started()) return;
    buildMain(wireOptions());
    params = installParamWindow(*form, *ctl, store, prompt, lazy);
    // As the program wires it: a new unit session refills the editor.
    QObject::connect(ctl.get(), &MainController::sessionStarted, params->controller.get(),
                     [c = params->controller.get()] { c->sessionStarted(); });
    start();
  }
  ~Editor() override {
    form.reset();
    binding.reset();
    params.reset();
  }

  Tparam_form& window() { return *params->form; }

  // Connects, opens the window and waits until the blocks are read.
  bool ready(int ver) {
    if (!zltest::waitFor([&] { return store.VER_PO == ver && store.LINKED; }, 8000)) return false;
    form->actionList().execute(QStringLiteral("aViewParam"));
    const QString text = store.BTX ? QStringLiteral("Прочитаны из ПРЦ параметры Tx")
                                   : QStringLiteral("Прочитаны из ПРЦ параметры Rx");
    if (!zltest::waitFor([&] { return window().statusText(1) == text; }, 8000)) return false;
    const int ln = unit().profile().localNetCount();
    if (ln > 0) {
      const QByteArray want = unit().hostRam(RAM_LOCAL_NET, ln);
      if (!zltest::waitFor([&] { return std::memcmp(&store.params.PARAMLN, want.constData(), size_t(ln)) == 0; }))
        return false;
    }
    // Let the queue settle (the read of the window's opening may come twice).
    QTest::qWait(150);
    return true;
  }

  std::unique_ptr<ParamWindow> params;
};

// Changes a control as the user would; returns false when it cannot.
bool changeControl(Tparam_form& w, const QString& name) {
  QWidget* c = w.control(name);
  if (auto* s = qobject_cast<QSpinBox*>(c)) {
    s->setValue(s->value() == s->maximum() ? s->minimum() : s->value() + 1);
    return true;
  }
  if (auto* b = qobject_cast<QComboBox*>(c)) {
    b->setCurrentIndex(b->currentIndex() == 0 ? 1 : 0);
    return true;
  }
  if (auto* l = qobject_cast<QListWidget*>(c)) {
    QListWidgetItem* it = l->item(0);
    it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return true;
  }
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    // A value inside every clamp and different from the one shown.
    const QString next = name.startsWith(QLatin1String("leDelayRele"))
                             ? (e->text() == QLocale().toString(0.5, 'f', 3) ? QLocale().toString(0.25, 'f', 3)
                                                                          : QLocale().toString(0.5, 'f', 3))
                             : (e->text() == QLatin1String("7") ? QStringLiteral("8") : QStringLiteral("7"));
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, next);
    return e->text() == next;
  }
  return false;
}

std::vector<int> differingBytes(const QByteArray& a, const QByteArray& b) {
  std::vector<int> out;
  for (int i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) out.push_back(i);
  return out;
}

struct WriteCase {
  SimKind kind;
  const char* version;
  int ver;
  Wire wire;
  const char* control;
  int page;
  std::vector<int> bytes;  // offsets in the transfer block that must change
};

class ParamWriteE2E : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ParamWriteE2E, OneEditedFieldChangesExactlyItsBytes) {
  const WriteCase& c = GetParam();
  Editor e(c.kind, c.version, c.wire);
  ASSERT_TRUE(e.started());
  // The per-command tables of the transmitter are the developer's to edit.
  e.form->action("aExtend")->setChecked(c.page == 1);
  ASSERT_TRUE(e.ready(c.ver));
  const int count = e.unit().profile().paramBlockCount();
  const QByteArray before = e.unit().hostRam(RAM_PARAM_BLOCK, count);
  const QByteArray lnBefore = e.unit().hostRam(RAM_LOCAL_NET, 13);
  const bool working = e.unit().regime() != 0;

  Tparam_form& w = e.window();
  w.pages()->setCurrentIndex(c.page);
  ASSERT_TRUE(changeControl(w, QLatin1String(c.control))) << c.control;
  EXPECT_TRUE(w.controlMarked(QLatin1String(c.control)));
  EXPECT_TRUE(e.store.params.FLAGS_EDIT[c.page]);

  const int mark = e.sent.size();
  e.prompt.questions.push_back(true);
  if (working) e.prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("user")});
  w.pages()->setCurrentIndex(c.page == 0 ? 1 : 0);  // leave the page
  ASSERT_EQ(e.prompt.asked.size(), 1);
  EXPECT_EQ(e.prompt.asked[0], QStringLiteral("Параметры в окне изменены. Сохранить параметры в блок ПРЦ?"));

  const QString wr = c.kind == SimKind::Tx ? QStringLiteral("wrParamTx") : QStringLiteral("wrParamRx");
  const QString rd = c.kind == SimKind::Tx ? QStringLiteral("rdParamTx") : QStringLiteral("rdParamRx");
  const QString written = c.kind == SimKind::Tx ? QStringLiteral("Записаны в ПРЦ параметры Tx")
                                                : QStringLiteral("Записаны в ПРЦ параметры Rx");
  ASSERT_TRUE(zltest::waitFor([&] { return e.sentIndex(wr, mark) >= 0; }, 8000));
  ASSERT_TRUE(zltest::waitFor([&] { return e.sentIndex(rd, e.sentIndex(wr, mark) + 1) > 0; }, 8000));
  ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1).startsWith(QStringLiteral("Прочитаны")); }, 8000));
  EXPECT_TRUE(e.sent[e.sentIndex(wr, mark)].contains(QStringLiteral("кол-во байт %1,").arg(count)));
  if (working) {
    const int vivod = e.sentIndex(QStringLiteral("wrVivod"), mark);
    ASSERT_GE(vivod, 0) << "a unit in work mode is taken out of service first";
    EXPECT_LT(vivod, e.sentIndex(wr, mark));
    EXPECT_EQ(e.unit().regime(), 0);
  } else {
    EXPECT_EQ(e.sentIndex(QStringLiteral("wrVivod"), mark), -1);
  }
  (void)written;

  const QByteArray after = e.unit().hostRam(RAM_PARAM_BLOCK, count);
  EXPECT_EQ(differingBytes(before, after), c.bytes) << c.control;
  EXPECT_EQ(e.unit().hostRam(RAM_LOCAL_NET, 13), lnBefore);
  // The read-back shows the unit's state again: no marks, page clean.
  EXPECT_FALSE(w.controlMarked(QLatin1String(c.control)));
  EXPECT_FALSE(e.store.params.FLAGS_EDIT[c.page]);
}

const WriteCase kWriteCases[] = {
    {SimKind::Tx, "5.1", 51, Wire::Pty, "cbTx_tip_PA", 0, {17}},
    {SimKind::Tx, "5.8", 58, Wire::Pty, "edDelay_PA", 1, {33}},
    {SimKind::Tx, "6.2", 62, Wire::Pty, "leTzkpa5", 1, {32 + 80 + 4}},
    {SimKind::Tx, "6.3", 63, Wire::Pty, "cbTx_telemeh", 0, {8}},
    {SimKind::Tx, "7.0", 70, Wire::Tcp, "spnTx_avtoreg", 0, {27}},
    {SimKind::Rx, "5.0", 50, Wire::Pty, "spnRx_time_out", 2, {0}},
    {SimKind::Rx, "5.8", 58, Wire::Pty, "leDelayRele3", 3, {32 + 111 + 2}},
    {SimKind::Rx, "7.0", 70, Wire::Tcp, "clbCkEn2", 3, {32 + 7 + 1}},
};

std::string caseName(const ::testing::TestParamInfo<WriteCase>& i) {
  std::string v = i.param.version;
  v.erase(std::remove(v.begin(), v.end(), '.'), v.end());
  return std::string(i.param.kind == SimKind::Tx ? "Tx" : "Rx") + v + (i.param.wire == Wire::Tcp ? "Tcp" : "Pty");
}

INSTANTIATE_TEST_SUITE_P(Versions, ParamWriteE2E, ::testing::ValuesIn(kWriteCases), caseName);

// The unit refuses the parameter write (its function code OR 0x80): the
// window says so, never "Записаны", keeps the edited value and its mark, and
// the read-back queued with the write does not overwrite the edit. The unit's
// memory is unchanged. Once the unit accepts, the same edit is written.
TEST(ParamWriteRefusedE2E, RefusedWriteIsNotReportedAsWritten) {
  struct Case {
    SimKind kind;
    const char* version;
    int ver;
    Wire wire;
    const char* control;
    int page;
    int addr;  // unit address of the refused write
    const char* refused;
  };
  const Case cases[] = {
      {SimKind::Tx, "7.0", 70, Wire::Tcp, "spnTx_avtoreg", 0, RAM_PARAM_BLOCK,
       "Аппарат отклонил запрос: параметры Tx не записаны в ПРЦ"},
      {SimKind::Rx, "5.8", 58, Wire::Pty, "leDelayRele3", 3, RAM_PARAM_BLOCK,
       "Аппарат отклонил запрос: параметры Rx не записаны в ПРЦ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Editor e(c.kind, c.version, c.wire);
    ASSERT_TRUE(e.started());
    e.form->action("aExtend")->setChecked(c.page == 1);
    ASSERT_TRUE(e.ready(c.ver));
    const int count = e.unit().profile().paramBlockCount();
    const QByteArray before = e.unit().hostRam(RAM_PARAM_BLOCK, count);
    const bool working = e.unit().regime() != 0;
    int refusals = 0;
    e.unit().setRefusal([&](uint8_t, uint8_t func, int addr) {
      const bool r = func == FN_WRITE_DATA_HOST_RAM && addr == c.addr;
      refusals += r;
      return r;
    });

    Tparam_form& w = e.window();
    w.pages()->setCurrentIndex(c.page);
    ASSERT_TRUE(changeControl(w, QLatin1String(c.control)));
    const QByteArray edited = [&] {
      e.params->controller->COMPEDIT(c.page);
      return c.kind == SimKind::Tx ? QByteArray(reinterpret_cast<const char*>(&e.store.params.WRPARAMCONFTX),
                                                sizeof e.store.params.WRPARAMCONFTX)
                                   : QByteArray(reinterpret_cast<const char*>(&e.store.params.WRPARAMCONFRX),
                                                sizeof e.store.params.WRPARAMCONFRX);
    }();
    const int mark = e.sent.size();
    e.prompt.questions.push_back(true);
    if (working) e.prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("user")});
    w.pages()->setCurrentIndex(c.page == 0 ? 1 : 0);

    const QString wr = c.kind == SimKind::Tx ? QStringLiteral("wrParamTx") : QStringLiteral("wrParamRx");
    const QString rd = c.kind == SimKind::Tx ? QStringLiteral("rdParamTx") : QStringLiteral("rdParamRx");
    ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1) == QString::fromUtf8(c.refused); }, 8000))
        << w.statusText(1).toStdString();
    EXPECT_EQ(refusals, 1);
    // And a box that says what to do, the same for either line.
    const params::ParamBlock block = c.kind == SimKind::Tx ? params::ParamBlock::Tx : params::ParamBlock::Rx;
    EXPECT_TRUE(zltest::waitFor([&] { return e.prompt.errors.contains(ParamController::writeFailedBox(block, true)); }))
        << e.prompt.errors.join(QLatin1Char('|')).toStdString();
    // The read-back goes out and is answered, but changes nothing in the window.
    ASSERT_TRUE(zltest::waitFor([&] { return e.sentIndex(rd, e.sentIndex(wr, mark) + 1) > 0; }, 8000));
    QTest::qWait(300);
    EXPECT_EQ(w.statusText(1), QString::fromUtf8(c.refused));
    EXPECT_FALSE(w.statusText(1).startsWith(QStringLiteral("Записаны")));
    EXPECT_EQ(e.unit().hostRam(RAM_PARAM_BLOCK, count), before) << "the unit's memory is unchanged";
    EXPECT_TRUE(w.controlMarked(QLatin1String(c.control))) << "the edit keeps its mark";
    EXPECT_TRUE(e.store.params.FLAGS_EDIT[c.page]);
    e.params->controller->COMPEDIT(c.page);
    const QByteArray still = c.kind == SimKind::Tx
                                 ? QByteArray(reinterpret_cast<const char*>(&e.store.params.WRPARAMCONFTX),
                                              sizeof e.store.params.WRPARAMCONFTX)
                                 : QByteArray(reinterpret_cast<const char*>(&e.store.params.WRPARAMCONFRX),
                                              sizeof e.store.params.WRPARAMCONFRX);
    EXPECT_EQ(still, edited) << "the window keeps the edited value";

    // The unit accepts now: the kept edit is written and read back.
    e.unit().setRefusal(nullptr);
    const int again = e.sent.size();
    e.prompt.questions.push_back(true);
    w.pages()->setCurrentIndex(c.page);
    w.pages()->setCurrentIndex(c.page == 0 ? 1 : 0);
    ASSERT_TRUE(zltest::waitFor([&] { return e.sentIndex(rd, e.sentIndex(wr, again) + 1) > 0; }, 8000));
    ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1).startsWith(QStringLiteral("Прочитаны")); }, 8000));
    EXPECT_NE(e.unit().hostRam(RAM_PARAM_BLOCK, count), before);
    EXPECT_FALSE(w.controlMarked(QLatin1String(c.control)));
  }
}

// The unit leaves the parameter write unanswered: the window names the block
// not written (never "Записаны"), keeps the edit, and an error box says what
// to do; the link goes on polling.
TEST(ParamWriteRefusedE2E, UnansweredWriteEndsWithABox) {
  Editor e(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(e.started());
  e.unit().setRegime(0);  // out of service: the write goes at once
  ASSERT_TRUE(e.ready(70));
  SimFaults silentWrites;
  silentWrites.onlyFunction = FN_WRITE_DATA_HOST_RAM;
  silentWrites.silence.rate = 1.0;

  Tparam_form& w = e.window();
  w.pages()->setCurrentIndex(0);
  ASSERT_TRUE(changeControl(w, QStringLiteral("spnTx_avtoreg")));
  e.prompt.questions.push_back(true);
  e.server().setFaults(silentWrites);
  w.pages()->setCurrentIndex(1);
  const QString status = QStringLiteral("Нет ответа от аппарата: параметры Tx не записаны в ПРЦ");
  ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1) == status; }, 15000)) << w.statusText(1).toStdString();
  EXPECT_TRUE(zltest::waitFor(
      [&] { return e.prompt.errors.contains(ParamController::writeFailedBox(params::ParamBlock::Tx, false)); }))
      << e.prompt.errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(w.controlMarked(QStringLiteral("spnTx_avtoreg")));
  e.server().setFaults(SimFaults{});
  EXPECT_TRUE(e.moreContexts(5, 15000));
  EXPECT_FALSE(w.statusText(1).startsWith(QStringLiteral("Записаны")));
}

// The read-back after a refused write goes unanswered: the user's next read
// of the block is shown, not swallowed in its place.
TEST(ParamWriteRefusedE2E, UnansweredReadBackDoesNotSwallowTheNextRead) {
  Editor e(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(e.started());
  ASSERT_TRUE(e.ready(70));
  e.unit().setRefusal([](uint8_t, uint8_t func, int addr) {
    return func == FN_WRITE_DATA_HOST_RAM && addr == RAM_PARAM_BLOCK;
  });
  SimFaults silentReads;
  silentReads.onlyFunction = FN_READ_DATA_HOST_RAM;
  silentReads.silence.rate = 1.0;

  Tparam_form& w = e.window();
  w.pages()->setCurrentIndex(0);
  ASSERT_TRUE(changeControl(w, QStringLiteral("spnTx_avtoreg")));
  e.prompt.questions.push_back(true);
  if (e.unit().regime() != 0) e.prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("user")});
  e.server().setFaults(silentReads);
  w.pages()->setCurrentIndex(1);
  const QString refused = QStringLiteral("Аппарат отклонил запрос: параметры Tx не записаны в ПРЦ");
  ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1) == refused; }, 8000)) << w.statusText(1).toStdString();
  // The read-back (and the polling) go unanswered until the link gives up.
  ASSERT_TRUE(zltest::waitFor([&] { return !e.store.LINKED; }, 15000));

  e.server().setFaults(SimFaults{});
  e.unit().setRefusal(nullptr);
  ASSERT_TRUE(zltest::waitFor([&] { return e.store.LINKED; }, 15000));
  QTest::qWait(300);
  e.form->actionList().execute(QStringLiteral("aReadParam"));
  EXPECT_TRUE(zltest::waitFor(
      [&] { return w.statusText(1) == QStringLiteral("Прочитаны из ПРЦ параметры Tx"); }, 8000))
      << w.statusText(1).toStdString();
}

// A local-network write sends the bytes its firmware knows and changes only the edited one.
TEST(ParamLnE2E, WriteLengthsByVersion) {
  // From 6.3 on the unit reports its structure lengths; the simulated 6.3 keeps
  // the whole 13-byte record and says so. Without lengths in force 6.3 sends 12.
  struct Case { const char* version; int ver; bool lengths; int bytes; };
  const Case cases[] = {{"5.5", 55, false, 5}, {"5.8", 58, false, 9},  {"6.2", 62, false, 10},
                        {"6.3", 63, false, 12}, {"6.3", 63, true, 13}, {"7.0", 70, true, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Firmware below 7.0 speaks over the serial line.
    Editor e(SimKind::Tx, c.version, c.ver >= 70 ? Wire::Tcp : Wire::Pty);
    ASSERT_TRUE(e.started());
    ASSERT_TRUE(e.ready(c.ver));
    if (c.lengths) {
      ASSERT_TRUE(zltest::waitFor([&] { return e.store.FLAG_CHECK_STRUCT; }));
    } else {
      e.store.FLAG_CHECK_STRUCT = false;
    }
    const QByteArray before = e.unit().hostRam(RAM_LOCAL_NET, 13);
    Tparam_form& w = e.window();
    w.pages()->setCurrentIndex(PAGE_LN);
    ASSERT_TRUE(changeControl(w, QStringLiteral("spnNetAddr")));
    const int mark = e.sent.size();
    e.prompt.questions.push_back(true);
    if (e.unit().regime() != 0) e.prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("user")});
    ASSERT_TRUE(e.store.params.FLAGS_EDIT[PAGE_LN]);
    w.pages()->setCurrentIndex(PAGE_TX_CONF);
    ASSERT_EQ(e.prompt.asked.size(), 1);
    ASSERT_TRUE(zltest::waitFor([&] { return e.sentIndex(QStringLiteral("wrParamLn"), mark) >= 0; }, 8000));
    ASSERT_TRUE(zltest::waitFor(
        [&] { return e.sentIndex(QStringLiteral("rdParamLn"), e.sentIndex(QStringLiteral("wrParamLn"), mark) + 1) > 0; },
        8000));
    const QString line = e.sent[e.sentIndex(QStringLiteral("wrParamLn"), mark)];
    EXPECT_TRUE(line.contains(QStringLiteral("кол-во байт %1,").arg(c.bytes))) << line.toStdString();
    ASSERT_TRUE(zltest::waitFor([&] { return e.unit().hostRam(RAM_LOCAL_NET, 13) != before; }));
    EXPECT_EQ(differingBytes(before, e.unit().hostRam(RAM_LOCAL_NET, 13)), std::vector<int>{0});
    EXPECT_EQ(e.sentIndex(QStringLiteral("wrParamTx"), mark), -1);
  }
}

// The write carries the values of the moment it was asked for: a control
// changed again after the leave-page question was answered, before the write
// has gone out, is not what reaches the unit.
TEST(ParamLnE2E, TheWriteCarriesTheValuesOfWhenItWasAsked) {
  Editor e(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(e.started());
  ASSERT_TRUE(e.ready(70));
  const QByteArray before = e.unit().hostRam(RAM_LOCAL_NET, 13);
  Tparam_form& w = e.window();
  w.pages()->setCurrentIndex(PAGE_LN);
  auto* spin = qobject_cast<QSpinBox*>(w.control(QStringLiteral("spnNetAddr")));
  ASSERT_NE(spin, nullptr);
  ASSERT_TRUE(changeControl(w, QStringLiteral("spnNetAddr")));
  const int asked = spin->value();
  const int mark = e.sent.size();
  e.prompt.questions.push_back(true);
  if (e.unit().regime() != 0) e.prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("user")});
  w.pages()->setCurrentIndex(PAGE_TX_CONF);  // asked: the write is queued
  ASSERT_EQ(e.sentIndex(QStringLiteral("wrParamLn"), mark), -1) << "not gone out yet";
  spin->setValue(asked == spin->maximum() ? spin->minimum() : asked + 1);

  ASSERT_TRUE(zltest::waitFor([&] { return e.unit().hostRam(RAM_LOCAL_NET, 13) != before; }, 8000));
  const QByteArray after = e.unit().hostRam(RAM_LOCAL_NET, 13);
  EXPECT_EQ(differingBytes(before, after), std::vector<int>{0});
  EXPECT_EQ(uint8_t(after[0]), uint8_t(asked));
}

// The Ethernet board's record at station 250: read, one address byte changed, written.
TEST(ParamTcpE2E, EthernetRecordAtStation250) {
  Editor e(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(e.started());
  ASSERT_TRUE(e.ready(70));
  ASSERT_TRUE(e.form->action(QStringLiteral("aEthernet"))->isChecked());
  // Opening the window in Ethernet mode read the board's record too.
  const TPARAMTCP unitRec = e.unit().paramTcp();
  ASSERT_TRUE(zltest::waitFor([&] { return recordsEqual(e.store.params.PARAMTCP, unitRec); }));
  EXPECT_GE(e.sentCount(QStringLiteral("rdParamTcp")), 1);
  Tparam_form& w = e.window();
  EXPECT_EQ(qobject_cast<QLineEdit*>(w.control(QStringLiteral("edMac1")))->text(),
            QStringLiteral("$%1").arg(unitRec.MACADDR[0], 2, 16, QLatin1Char('0')).toUpper());
  w.pages()->setCurrentIndex(PAGE_TCP);
  auto* ip4 = qobject_cast<QLineEdit*>(w.control(QStringLiteral("edTcp4")));
  ip4->selectAll();
  QTest::keyClicks(ip4, QString::number((unitRec.IPADDR[3] + 1) & 0xFF));
  ASSERT_EQ(ip4->text(), QString::number((unitRec.IPADDR[3] + 1) & 0xFF)) << ip4->isEnabled();
  const int mark = e.sent.size();
  e.form->actionList().execute(QStringLiteral("aWriteParamTcp"));
  ASSERT_TRUE(zltest::waitFor([&] { return w.statusText(1) == QStringLiteral("Записаны в ПКД параметры ПКД"); }));
  EXPECT_TRUE(e.prompt.asked.isEmpty()) << "the Ethernet page never prompts";
  EXPECT_TRUE(e.sent[e.sentIndex(QStringLiteral("wrParamTcp"), mark)].contains(QStringLiteral("кол-во байт 18,")));
  const TPARAMTCP now = e.unit().paramTcp();
  const QByteArray a(reinterpret_cast<const char*>(&unitRec), 18), b(reinterpret_cast<const char*>(&now), 18);
  EXPECT_EQ(differingBytes(a, b), std::vector<int>{9});
  EXPECT_EQ(now.IPADDR[3], uint8_t(unitRec.IPADDR[3] + 1));
}

}  // namespace

namespace {

// With ZL_SHOTS=dir: a picture of every page at 1059×570 with a unit's records.
TEST(ParamShotsE2E, PagesAt1059x570) {
  const QString dir = qEnvironmentVariable("ZL_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "set ZL_SHOTS to a folder for the pictures";
  for (SimKind kind : {SimKind::Tx, SimKind::Rx}) {
    Editor e(kind, "7.0", Wire::Tcp);
    ASSERT_TRUE(e.started());
    ASSERT_TRUE(e.ready(70));
    Tparam_form& w = e.window();
    w.resize(1059, 570);
    const int pages[2][3] = {{PAGE_TX_CONF, PAGE_TX_COMM, PAGE_LN}, {PAGE_RX_CONF, PAGE_RX_COMM, PAGE_TCP}};
    for (int p : pages[kind == SimKind::Tx ? 0 : 1]) {
      w.pages()->setCurrentIndex(p);
      QTest::qWait(100);
      w.grab().save(dir + QStringLiteral("/param_page%1.png").arg(p));
      // The scrolled command pages whole, blocks 1..4 shown.
      if (auto* scroll = qobject_cast<QScrollArea*>(w.pages()->currentWidget())) {
        for (int b = 1; b <= 4; ++b) w.setBlockVisible(p, b, true);
        QTest::qWait(50);
        scroll->widget()->grab().save(dir + QStringLiteral("/param_page%1_whole.png").arg(p));
      }
    }
  }
}

// Made when first opened, the window shows what is in memory then: made
// again after the unit's blocks were read, it shows every field as the window
// that took the replies did, and the status of the last read.
TEST(ParamLazyE2E, WindowMadeLaterFillsItselfFromTheRecords) {
  Editor e(SimKind::Tx, "7.0", Wire::Tcp, /*lazy=*/true);
  ASSERT_TRUE(e.started());
  ASSERT_EQ(e.params->form, nullptr) << "not made before it is opened";
  ASSERT_TRUE(e.ready(70));  // "Параметры" makes the window, which reads the unit
  std::map<QString, params::ControlValue> shown;
  for (const params::FieldRow& r : params::fieldTable())
    for (int i = 0; i < r.count; ++i) {
      const QString name = params::controlName(r, i);
      shown[name] = e.window().controlValue(name);
    }
  const QString status = e.window().statusText(1);
  ASSERT_FALSE(status.isEmpty());

  e.params->controller->setView(nullptr);
  e.params->form.reset();
  Tparam_form& again = e.params->ensureForm();
  EXPECT_EQ(again.statusText(1), status);
  for (const auto& [name, value] : shown) EXPECT_TRUE(again.controlValue(name) == value) << name.toStdString();
}


// The unit is swapped under a parameter write: unit A leaves the page's write
// queued (or in flight) when it is killed, and unit B — another transmitter
// 7.0 with other parameters — starts on the same port. The reconnect reaches
// B as a new session: B receives no write and no out-of-service command
// (counted at B), the window says the write was not done, and B's own
// values are shown. The same when the connection drops while the leave-page
// question is open: the question closes as cancelled and B gets nothing.
TEST(ParamSwapE2E, AWriteForOneUnitNeverReachesTheNext) {
  enum class When { Queued, InFlight, QuestionOpen };
  struct Case {
    const char* name;
    When when;
  };
  const Case cases[] = {
      {"the write queued", When::Queued},
      {"the write in flight", When::InFlight},
      {"the leave-page question open", When::QuestionOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e(SimKind::Tx, "7.0", Wire::Tcp);
    ASSERT_TRUE(e.started());
    e.ctl->setReconnectInterval(200);
    e.unit().setRegime(0);  // out of service: the write goes at once
    ASSERT_TRUE(e.ready(70));
    const int session = e.ctl->sessionNumber();

    // Unit B: in service, its own parameters.
    SimOptions ob = MainRig::unitOptions(SimKind::Tx, "7.0");
    SimUnit b(ob);
    QByteArray block = b.hostRam(RAM_PARAM_BLOCK, 145);
    block[27] = char(uint8_t(block[27]) ^ 0x01);
    b.setHostRam(RAM_PARAM_BLOCK, block);
    ASSERT_NE(b.regime(), 0);
    const int bWritesBefore = b.ramWrites().size();

    Tparam_form& w = e.window();
    w.pages()->setCurrentIndex(0);
    ASSERT_TRUE(changeControl(w, QStringLiteral("spnTx_avtoreg")));
    const uint16_t port = e.server().port();
    if (c.when == When::QuestionOpen) {
      // The question is answered "yes" only after the unit has changed.
      e.prompt.onQuestion = [&](const QString&) {
        e.server().stop();
        EXPECT_TRUE(zltest::waitFor(
            [&] { return e.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
        return true;
      };
      w.pages()->setCurrentIndex(1);
      e.prompt.onQuestion = nullptr;
    } else {
      if (c.when == When::InFlight) {
        SimFaults silentWrites;
        silentWrites.onlyFunction = FN_WRITE_DATA_HOST_RAM;
        silentWrites.silence.rate = 1.0;
        e.server().setFaults(silentWrites);
      }
      const int mark = e.sent.size();
      e.prompt.questions.push_back(true);
      w.pages()->setCurrentIndex(1);  // leave the page: the write is queued
      if (c.when == When::InFlight) {
        ASSERT_TRUE(zltest::waitFor([&] { return e.sentIndex(QStringLiteral("wrParamTx"), mark) >= 0; }, 8000));
      }
      e.server().stop();  // unit A is gone
    }
    SimServer sb(b);
    ASSERT_TRUE(sb.startTcp(port));
    ASSERT_TRUE(zltest::waitFor([&] { return e.ctl->sessionNumber() > session && e.store.LINKED; }, 15000))
        << "B answers as a new session";
    EXPECT_TRUE(e.moreContexts(10, 15000));
    EXPECT_EQ(b.ramWrites().size(), bWritesBefore) << "B received no write of any kind";
    EXPECT_NE(b.regime(), 0) << "B stays in service";
    EXPECT_EQ(b.hostRam(RAM_PARAM_BLOCK, 145), block) << "B's parameters are its own";
    // The new session shows B's own values: an edit of A kept marked would
    // invite writing A's values into B.
    EXPECT_TRUE(zltest::waitFor([&] {
      return QByteArray(reinterpret_cast<const char*>(&e.store.params.PARAMCONFTX), 28) == block.left(28);
    }, 10000));
    EXPECT_FALSE(w.statusText(1).startsWith(QStringLiteral("Записаны")));
    if (c.when != When::QuestionOpen) {
      EXPECT_TRUE(zltest::waitFor([&] {
        return e.prompt.errors.join(QLatin1Char('|')).contains(QStringLiteral("Запись параметров не выполнена"));
      })) << e.prompt.errors.join(QLatin1Char('|')).toStdString();
    }
    e.form.reset();
    e.params.reset();
    sb.stop();
  }
}

// The same unit comes back after its connection dropped with a write
// queued: the session goes on, the write is never sent on the new
// connection (counted at the unit), the window says it was not done, and the
// edit stays marked for a new write.
TEST(ParamSwapE2E, AWriteCutByALostConnectionIsNotSentAgainToTheSameUnit) {
  Editor e(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(e.started());
  e.ctl->setReconnectInterval(200);
  e.unit().setRegime(0);
  ASSERT_TRUE(e.ready(70));
  const int session = e.ctl->sessionNumber();
  const int writesBefore = e.unit().ramWrites().size();

  Tparam_form& w = e.window();
  w.pages()->setCurrentIndex(0);
  ASSERT_TRUE(changeControl(w, QStringLiteral("spnTx_avtoreg")));
  const int mark = e.sent.size();
  e.prompt.questions.push_back(true);
  w.pages()->setCurrentIndex(1);  // the write is queued
  const uint16_t port = e.server().port();
  e.server().stop();  // before it goes out
  ASSERT_TRUE(zltest::waitFor([&] { return e.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
  ASSERT_TRUE(e.server().startTcp(port));
  ASSERT_TRUE(zltest::waitFor([&] { return e.store.LINKED && !e.ctl->sessionCheckPending(); }, 15000));
  EXPECT_TRUE(e.moreContexts(10, 15000));
  EXPECT_EQ(e.ctl->sessionNumber(), session) << "the same unit: the session goes on";
  EXPECT_EQ(e.unit().ramWrites().size(), writesBefore) << "the unit received no write";
  (void)mark;
  EXPECT_TRUE(w.controlMarked(QStringLiteral("spnTx_avtoreg"))) << "the edit stays marked for a new write";
  EXPECT_TRUE(zltest::waitFor([&] {
    return e.prompt.errors.join(QLatin1Char('|')).contains(QStringLiteral("Запись параметров не выполнена: связь прервана"));
  })) << e.prompt.errors.join(QLatin1Char('|')).toStdString();
}

}  // namespace
