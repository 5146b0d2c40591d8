// The reply router and the monitor: replies handed to their subsystems,
// refusals, unanswered requests, the context and version change, the clock
// write, out of service and the developer view.
#include "tests/app/main_controller_rig.h"

namespace {

using namespace mctltest;


TEST_F(HandlerTest, StructureLengthReply) {
  int offers = 0;
  ctl->hooks.startSaveOffer = [&] { ++offers; };
  store.BTX = true;
  store.VER_PO = 70;

  read("rdLenStruct", 736, 15);  // not 16 bytes: nothing
  EXPECT_EQ(offers, 0);
  EXPECT_FALSE(store.FLAG_CHECK_STRUCT);
  EXPECT_EQ(store.LEN_STRS[1], 0);
  EXPECT_TRUE(view.status[1].isEmpty());

  struct Case { bool tx, rx; int ver; uint8_t txCfg, txCmd; const char* text; bool check; bool copied; };
  const Case cases[] = {
      {true, false, 70, 28, 114, "Контроль структур Tx = OK", true, true},
      {true, false, 70, 29, 113, "Контроль структур Tx = Ошибка", false, true},
      {false, true, 70, 28, 114, "Контроль структур Rx = OK", true, true},
      {false, false, 63, 28, 114, "Неопределено : чтение структур Rx или Тх", false, true},
      {true, false, 62, 28, 114, "", false, false},  // below 6.3: only the save offer
  };
  QByteArray lens(16, '\0');
  answer = false;
  tr.onSend = [&](const QByteArray& f) { tr.feed(linktest::replyFrame(1, uint8_t(f[1]), lens)); };
  for (const Case& c : cases) {
    store.BTX = c.tx;
    store.BRX = c.rx;
    store.VER_PO = c.ver;
    store.FLAG_CHECK_STRUCT = false;
    std::memset(store.LEN_STRS, 0, sizeof store.LEN_STRS);
    view.status[1].clear();
    const int before = offers;
    lens.fill('\0');
    lens[0] = char(c.txCfg);
    lens[1] = char(c.txCmd);
    lens[2] = 14;
    lens[8] = 24;
    lens[9] = char(176);
    lens[10] = 14;
    ctl->aLenStruct();
    run();
    EXPECT_EQ(view.status[1], QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(store.FLAG_CHECK_STRUCT, c.check) << c.text;
    EXPECT_EQ(store.LEN_STRS[1], c.copied ? c.txCmd : 0) << c.text;
    EXPECT_EQ(offers, before + 1) << c.text;
  }
  store.FLAG_CANCELED_SAVE_ALL = true;  // the offer is made once
  ctl->aLenStruct();
  run();
  EXPECT_EQ(offers, int(std::size(cases)));
}

// A refusal (function code OR 0x80) carries an exception code, never the
// answer byte, the context or the structure lengths asked for: nothing is
// decoded, the refusal is passed on by its identifier.
TEST_F(HandlerTest, RefusedRepliesAreNotDecoded) {
  struct Case { const char* id; uint16_t count; int dataBytes; };
  const Case cases[] = {
      {"rdTest", 1, 1}, {"rdCalibr", 1, 1}, {"rdJKI", 108, 1}, {"rdJKI", 108, 108}, {"rdLenStruct", 16, 16},
  };
  int answers = 0, offers = 0;
  QStringList refused;
  ctl->hooks.onTestAnswer = [&](uint8_t) { ++answers; };
  ctl->hooks.onCalibrAnswer = [&](uint8_t) { ++answers; };
  ctl->hooks.startSaveOffer = [&] { ++offers; };
  ctl->hooks.onRequestRefused = [&](const QString& id) { refused << id; };
  store.BTX = true;
  store.VER_PO = 70;
  answer = false;
  QByteArray data;
  tr.onSend = [&](const QByteArray& f) { tr.feed(linktest::replyFrame(1, uint8_t(uint8_t(f[1]) | 0x80), data)); };
  for (const Case& c : cases) {
    refused.clear();
    data = QByteArray(c.dataBytes, '\0');
    data[0] = 2;  // an exception code
    if (c.dataBytes == 16) {  // lengths a decoder would take as sound
      data[0] = 28;
      data[1] = char(114);
      data[2] = 14;
    }
    const qint64 contexts = ctl->contextsReceived();
    read(c.id, 0, c.count);
    EXPECT_EQ(refused, QStringList{QLatin1String(c.id)}) << c.id;
    EXPECT_EQ(answers, 0) << c.id;
    EXPECT_EQ(store.TEST_ANSWER, 0) << c.id;
    EXPECT_EQ(store.CALIBR_ANSWER, 0) << c.id;
    EXPECT_EQ(ctl->contextsReceived(), contexts) << c.id;
    EXPECT_EQ(offers, 0) << c.id;
    EXPECT_EQ(store.LEN_STRS[0], 0) << c.id;
    EXPECT_FALSE(store.FLAG_CHECK_STRUCT) << c.id;
  }
  ctl->hooks = {};
}

TEST_F(HandlerTest, UnansweredOldJournalPagesAreRetriedFourTimes) {
  answer = false;
  int ended = 0;
  ctl->hooks.onEventReadFailed = [&] { ++ended; };
  store.LINKED = true;
  SET_RD_REQ(ctl->Req_rdEEPROM, 1, 74, 3 * 128, 128, QStringLiteral("rdEvent"));
  ctl->Req_rdEEPROM.Count_in_waite = 1;
  ctl->Req_rdEEPROM.Count_repeat = 0;
  ctl->Req_rdEEPROM.OnData_Req = [this](bool& a) { ctl->ONRDJKI(a); };
  ctl->Req_rdEEPROM.WRITE_REQUEST();
  run();
  EXPECT_EQ(tr.sent.size(), 5u);
  for (const QByteArray& f : tr.sent) EXPECT_EQ(f.mid(2, 2), QByteArray::fromHex("0180")) << "the same page";
  EXPECT_EQ(store.CNT_ERR_EV, 5);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(store.LINKED);
  EXPECT_EQ(view.lamp(LinkLamp::Link), 1);
  EXPECT_EQ(view.tone, DisplayTone::Dark);
  EXPECT_EQ(view.syncCalls, 5);
  EXPECT_EQ(view.refreshVisCalls, 5);

  // A page that comes resets the count.
  answer = true;
  int pages = 0;
  ctl->hooks.onEventPage = [&](const QByteArray& p, bool&) { pages += p.size() == 128; };
  read("rdEvent", 0, 128, 74);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(store.CNT_ERR_EV, 0);
  EXPECT_TRUE(store.LINKED);
}

TEST_F(HandlerTest, ContextReplyAndVersionChange) {
  view.port = QString::number(closedPort());  // the Ethernet switch finds nobody: fine here
  ctl->aRead();
  ctl->link().OPERATE_MODBUS();  // no_operate -> begin: sent
  for (int i = 0; i < 5 && view.contexts == 0; ++i) ctl->link().OPERATE_MODBUS();
  ASSERT_EQ(view.contexts, 1);
  EXPECT_TRUE(view.last.contextShown);
  EXPECT_EQ(view.last.lblDeviceHeader.value_or(QString()), QStringLiteral("ZOD \"Зарник\" Tx"));
  EXPECT_EQ(store.VER_PO, 70);
  EXPECT_TRUE(store.LINKED);
  EXPECT_EQ(view.lamp(LinkLamp::Link), 2);
  EXPECT_EQ(view.lamp(LinkLamp::Read), 2);
  EXPECT_EQ(ctl->contextsReceived(), 1);
  // Structure lengths and transmitter parameters queued behind the context;
  // the link went to Ethernet mode.
  EXPECT_EQ(queuedIds(), (QStringList{"rdJKI:108", "rdLenStruct:16", "rdParamTx:145"}));
  EXPECT_TRUE(view.checks["aEthernet"]);
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioTcp);
  EXPECT_EQ(view.connectCalls, 1);

  // The queue running dry polls again.
  run();
  ctl->link().OnEmptyReq = [this](TLink_mb*) { ctl->EMPTYREQ(); };
  ctl->link().OPERATE_MODBUS();
  EXPECT_EQ(queuedIds(), QStringList{"rdJKI:108"});
}

TEST_F(HandlerTest, OversizedReplyIsIgnored) {
  answer = false;
  tr.onSend = [&](const QByteArray& f) { tr.feed(linktest::replyFrame(1, uint8_t(f[1]), QByteArray(1025, '\x01'))); };
  read("rdJKI", 0, 108);
  EXPECT_EQ(view.contexts, 0);
  EXPECT_FALSE(store.LINKED);
  EXPECT_EQ(view.lamp(LinkLamp::Read), -1);
}

TEST_F(HandlerTest, ClockWriteCarriesTheTimeOfSending) {
  ctl->setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 456)); });
  answer = false;
  ctl->aWriteClock();
  ctl->link().OPERATE_MODBUS();  // sent
  ASSERT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(tr.sent[0].left(6), QByteArray::fromHex("01430380" "0008"));
  EXPECT_EQ(tr.sent[0].mid(6, 8), QByteArray::fromHex("0503 1A0E 0709 0000"));
  EXPECT_EQ(view.lamp(LinkLamp::Write), 3);
  tr.feed(unit.handleFrame(tr.sent[0]));
  run();
  EXPECT_EQ(view.lamp(LinkLamp::Write), 0) << "acknowledged";
}

// A write goes out only with its whole data block: with no block supplied
// (or a short one) nothing is sent, and the answer read of a test or
// calibration command is not queued either.
TEST_F(HandlerTest, WriteWithoutItsDataIsNotSent) {
  struct Case { const char* id; uint16_t addr; uint16_t count; QByteArray supplied; bool sent; };
  const Case cases[] = {
      {"wrParamTx", 144, 145, QByteArray(), false},
      {"wrParamTx", 144, 145, QByteArray(100, '\x11'), false},
      {"wrParamTx", 144, 145, QByteArray(145, '\x11'), true},
      {"wrTest", 864, 2, QByteArray(), false},
      {"wrEventTail", 0, 1, QByteArray(), false},
      {"wrSomethingElse", 0, 4, QByteArray(), false},
  };
  for (const Case& c : cases) {
    ctl->hooks.paramPayload = [&c](const QString&, int) { return c.supplied; };
    ctl->hooks.testCommand = [&c] { return c.supplied; };
    ctl->hooks.eventTailPayload = [&c](uint16_t) { return c.supplied; };
    tr.sent.clear();
    answer = false;
    SET_WR_REQ(ctl->Req_def, 1, 67, c.addr, c.count, QLatin1String(c.id));
    ctl->Req_def.OnData_Req = [this](bool& s) { ctl->ONWRPARAM(s); };
    ctl->Req_def.WRITE_REQUEST();
    ctl->link().OPERATE_MODBUS();
    EXPECT_EQ(!tr.sent.empty(), c.sent) << c.id << " " << c.supplied.size();
    if (c.sent) {
      EXPECT_EQ(tr.sent[0].mid(6, c.count), c.supplied) << c.id;
      tr.feed(unit.handleFrame(tr.sent[0]));
    }
    run();
    for (const QString& id : queuedIds()) EXPECT_FALSE(id.startsWith("rdTest")) << c.id;
  }
  ctl->hooks = {};
}

// With an invalid service code in config.ini no code takes the unit out of
// service, the factory code included: the problem is told and nothing is asked or sent.
TEST_F(HandlerTest, InvalidServiceCodeRefusesOutOfService) {
  unit.setRegime(2);
  store.SERVICE_CODE_PROBLEM = QStringLiteral("Неверный код обслуживания в config.ini");
  prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("Иванов")});
  ctl->aVivod();
  run();
  EXPECT_TRUE(tr.sent.empty());
  EXPECT_TRUE(prompt.passwordNames.isEmpty());
  EXPECT_EQ(prompt.messages, QStringList{store.SERVICE_CODE_PROBLEM});
  store.SERVICE_CODE_PROBLEM.clear();
  prompt.messages.clear();
}

TEST_F(HandlerTest, OutOfServiceNeedsTheServiceCode) {
  struct Case { bool accepted; const char* text; bool sent; };
  const Case cases[] = {{true, "1234", false}, {false, "9273", false}, {true, "9273", true}};
  unit.setRegime(2);
  for (const Case& c : cases) {
    tr.sent.clear();
    prompt.messages.clear();
    prompt.passwords.push_back({c.accepted, QLatin1String(c.text), QStringLiteral("Иванов")});
    ctl->aVivod();
    run();
    EXPECT_EQ(!tr.sent.empty(), c.sent) << c.text;
    // A wrong code, or none (the dialog cancelled), is told.
    EXPECT_EQ(prompt.messages, !c.sent ? QStringList{QStringLiteral("Введён неправильный пароль\r")} : QStringList());
  }
  EXPECT_EQ(prompt.passwordNames.first(), QStringLiteral("Неавторизованный пользователь"));
  EXPECT_EQ(prompt.passwordNames.last(), QStringLiteral("Иванов")) << "the name of the dialog becomes the passport user";
  EXPECT_EQ(store.passportUser(), QStringLiteral("Иванов"));
  ASSERT_EQ(tr.sent.size(), 1u);
  EXPECT_EQ(tr.sent[0].mid(2, 4), QByteArray::fromHex("038A0002"));
  EXPECT_EQ(tr.sent[0].mid(6, 2), QByteArray::fromHex("3924"));  // 9273, low byte first
  EXPECT_EQ(unit.regime(), 0);
  EXPECT_EQ((view.windowStatus[{QStringLiteral("Ttest_form"), 1}]), QStringLiteral("Выведен"));
  EXPECT_EQ((view.windowStatus[{QStringLiteral("Tcalibr_form"), 1}]), QStringLiteral("Выведен"));
  // The code never reaches the exchange log or a status text.
  for (const QString& line : ctl->link().LIST_LINK) EXPECT_FALSE(line.contains("39h  24h")) << line.toStdString();
  for (const QString& s : view.status) EXPECT_FALSE(s.contains("9273"));
}

TEST_F(HandlerTest, ExtendView) {
  int refills = 0;
  ctl->hooks.refillParamEditor = [&] { ++refills; };
  prompt.passwords.push_back({true, "0000", "u"});
  ctl->aExtend();  // wrong code
  EXPECT_FALSE(view.checks["aExtend"]);
  EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Введён неправильный пароль\r")});
  prompt.passwords.push_back({true, "9273", "u"});
  ctl->aExtend();  // granted; no unit: the editor is refilled from memory
  EXPECT_TRUE(view.checks["aExtend"]);
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(view.refreshVisCalls, 1);
  const int asked = int(prompt.passwordNames.size());
  store.LINKED = true;
  store.BTX = true;
  store.VER_PO = 70;
  ctl->aExtend();  // back to the user view without a password; linked: parameters re-read
  EXPECT_FALSE(view.checks["aExtend"]);
  EXPECT_EQ(int(prompt.passwordNames.size()), asked);
  EXPECT_EQ(queuedIds(), (QStringList{"rdParamTx:145", "rdParamLn:13"}));
}

}  // namespace
