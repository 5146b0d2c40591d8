// The connection session: status texts, the connection toggles against real
// sockets and pseudo-terminals, the Ethernet switch and the exchange log.
#include "tests/app/main_controller_rig.h"

namespace {

using namespace mctltest;


// ------------------------------------------------------------------ texts

TEST(ControllerTexts, StatusHookTexts) {
  using namespace mainctl;
  struct Case { int reason; const char* value; const char* tcp; const char* serial; };
  // The same reason number means different things to the two hooks: 4 is a bound socket for TCP
  // but a count of bytes read for the serial port. An empty expected text means that the hook has
  // nothing to say for that reason or value.
  const Case cases[] = {
      {0, "", "Поиск адреса и порта", "Порт закрыт"},
      {1, "", "Адрес и порт найдены", "Подключение"},
      {2, "", "Сокет создан", "Есть данные для чтения"},
      {3, "", "Сокет закрыт", "Можно передавать"},
      {4, "17", "Сокет привязан к адресу и порту", "Чтение  17 байт"},
      {5, "", "Соединение установлено", ""},
      {6, "", "Есть данные для чтения", "Ожидание"},
      {7, "", "Можно передавать", ""},
      {8, "", "Сокет ожидает подключений", ""},
      {9, "", "Принято подключение", ""},
      {10, "108", "Чтение 108 байт", ""},
      {10, "", "", ""},
      {11, "8", "", ""},
      {12, "1000", "Ожидание, мс : 1000", ""},
      {13, "x", "Ошибка связи", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tcpStatusText(c.reason, QString::fromUtf8(c.value)), QString::fromUtf8(c.tcp)) << c.reason;
    EXPECT_EQ(serialStatusText(c.reason, QString::fromUtf8(c.value)), QString::fromUtf8(c.serial)) << c.reason;
  }
  // The count fills a field of exactly three characters: "7" is padded with spaces on the left and
  // "1234" is cut to "123".
  EXPECT_EQ(bytesReadText("1234"), QStringLiteral("Чтение 123 байт"));
  EXPECT_EQ(bytesReadText("7"), QStringLiteral("Чтение   7 байт"));

  struct Len { int n; const char* text; };
  // Here the count is padded with zeros and three digits are only the minimum, so 1234 stays
  // whole, unlike in bytesReadText.
  for (const Len& l : {Len{17, "Чтение : 017 байт"}, Len{0, "Чтение : 000 байт"}, Len{255, "Чтение : 255 байт"},
                       Len{1234, "Чтение : 1234 байт"}})
    EXPECT_EQ(readingProcessText(l.n), QString::fromUtf8(l.text));

  // The thread letter is printed as its character code: 'R' gives 82 and 'S' gives 83.
  EXPECT_EQ(portFaultText('R', "read", 5, false), QStringLiteral("IdThread : 82, FuncName : read, SysErrCode : 5"));
  EXPECT_EQ(portFaultText('S', "ioctl", 25, true),
            QStringLiteral("IdThread : 83, FuncName : ioctl, SysErrCode : 25, OnlyWarning"));
  EXPECT_EQ(libraryErrorText("Connection refused", 111),
            QStringLiteral("Ошибка порта или сокета: соединение отвергнуто (устройство не принимает подключения на этом порту) (Connection refused)"));
}

TEST_F(ControllerTest, StatusHooksFollowTheMode) {
  selectTcp();
  ctl->ONSTATUS_TCP(5, QString());
  ctl->ONSTATUS_TCP(5, QString());  // same text: not written again
  EXPECT_EQ(view.status[2], QStringLiteral("Соединение установлено"));
  EXPECT_EQ(view.statusWrites[2], 1);
  ctl->ONSTATUS_(1, QString());  // the serial hook is silent in TCP mode
  EXPECT_EQ(view.status[2], QStringLiteral("Соединение установлено"));

  selectSerial(false);
  ctl->ONSTATUS_TCP(5, QString());  // outside TCP mode its text is empty
  EXPECT_EQ(view.status[2], QString());
  ctl->ONSTATUS_(4, QStringLiteral("17"));
  ctl->ONSTATUS_(4, QStringLiteral("17"));  // written every time
  EXPECT_EQ(view.status[2], QStringLiteral("Чтение  17 байт"));
  // Four writes in all: one for the TCP text, one for the empty text outside TCP mode, and two for
  // the repeated serial reason. Only the TCP hook in its own mode was seen to skip a repeated
  // text.
  EXPECT_EQ(view.statusWrites[2], 4);
  ctl->READINGPROCESS(17, QByteArray(17, 'x'));
  EXPECT_EQ(view.status[2], QStringLiteral("Чтение : 017 байт"));
  // A port fault goes to panel 1, so the reading progress in panel 2 is not overwritten.
  ctl->COM_PORTSYSTEMFAULT(nullptr, 'W', QStringLiteral("write"), 5, false);
  EXPECT_EQ(view.status[1], QStringLiteral("IdThread : 87, FuncName : write, SysErrCode : 5"));
}

// ------------------------------------------------------------------ connection toggles

TEST_F(ControllerTest, TcpConnectAndDisconnect) {
  SimUnit unit(simOptions(SimKind::Tx, "7.0"));
  SimServer server(unit);
  // Port 0 lets the system pick a free port, which is read back below, so the test does not depend
  // on a fixed number being free.
  ASSERT_TRUE(server.startTcp(0));
  view.port = QString::number(server.port());
  view.addr = QStringLiteral(" 127.0.0.1 ");  // trimmed before use
  selectTcp();

  // One action serves both ways: it connects when nothing is open and disconnects otherwise. The
  // caption names what the next press will do, so it reads "Отключить" while the connection is
  // open.
  ctl->aLinkExecute();
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_EQ(view.status[0], QStringLiteral("TCP : порт=%1, адрес=127.0.0.1").arg(server.port()));
  EXPECT_EQ(view.caption("aLink"), QStringLiteral("Отключить"));
  EXPECT_EQ(view.hint("aLink"), QStringLiteral("TCP порт открыт"));
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2);
  EXPECT_TRUE(view.checks["aLink"]);
  EXPECT_TRUE(ctl->link().work());
  EXPECT_EQ(ctl->link().ModeByteAddress, 2);
  EXPECT_EQ(ctl->link().ModeByteCount, 2);
  EXPECT_EQ(ctl->link().Time_polling(), 30);
  EXPECT_EQ(ctl->link().TcpAddr, QStringLiteral("127.0.0.1"));

  ctl->aLinkExecute();
  // The client is gone after a disconnect, not merely closed, so code has to test CLIENT before
  // calling isOpen, as the check above does.
  EXPECT_FALSE(ctl->ports().CLIENT);
  EXPECT_EQ(view.status[0], QStringLiteral("Отключён TCP клиент"));
  EXPECT_EQ(view.caption("aLink"), QStringLiteral("Подключить"));
  EXPECT_EQ(view.hint("aLink"), QStringLiteral("Tcp порт закрыт"));
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 0);
  EXPECT_FALSE(view.checks["aLink"]);
  EXPECT_FALSE(ctl->link().work());
}

// A failed connect keeps no client: the next press connects at once. The
// failure is told in Russian with the system's text after it, and the
// exchange log starts afresh as with a successful connect.
TEST_F(ControllerTest, FailedTcpConnectThenOnePressConnects) {
  SimUnit unit(simOptions(SimKind::Tx, "7.0"));
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp(0));
  const QString refused = QString::number(closedPort());
  view.port = refused;
  selectTcp();
  // A marker line: the attempt has to clear it from LIST_LINK before writing its own failure line,
  // or the reason would be wiped out along with the old session.
  ctl->link().WRITE_STR(QStringLiteral("line of the previous session"));

  ctl->aLinkExecute();  // refused
  EXPECT_FALSE(ctl->ports().CLIENT);
  EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off);
  // The state goes back to Off, the same as if nothing had been tried; the separate flag remembers
  // that the last TCP attempt failed, and the next success clears it.
  EXPECT_TRUE(ctl->linkTcpFailed());
  EXPECT_TRUE(view.status[0].startsWith(QStringLiteral("Не удалось подключиться к 127.0.0.1:") + refused +
                                        QStringLiteral(": соединение отвергнуто")))
      << view.status[0].toStdString();
  // strerror answers in the encoding of the locale, hence fromLocal8Bit. The check on the end of
  // the text keeps the system's wording last, in brackets.
  EXPECT_TRUE(view.status[0].endsWith(QStringLiteral("(") + QString::fromLocal8Bit(std::strerror(ECONNREFUSED)) + ")"))
      << view.status[0].toStdString();
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 0);
  EXPECT_FALSE(view.checks["aLink"]);
  EXPECT_FALSE(ctl->link().work());
  EXPECT_FALSE(ctl->link().LIST_LINK.join('\n').contains("previous session"));
  EXPECT_TRUE(ctl->link().LIST_LINK.join('\n').contains(QStringLiteral("Не удалось подключиться"))) << "the log tells why";

  // The edits are read again at each press, so a corrected port takes effect without any other
  // step.
  view.port = QString::number(server.port());
  ctl->aLinkExecute();  // one press connects
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_EQ(ctl->linkState(), MainController::LinkState::Open);
  EXPECT_FALSE(ctl->linkTcpFailed());
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2);
  EXPECT_TRUE(view.checks["aLink"]);
}

// Addresses that cannot work are told in Russian, never only in the
// resolver's English.
TEST_F(ControllerTest, UnusableTcpAddressesAreToldInRussian) {
  struct Case { const char* addr; const char* port; const char* reason; };
  const Case cases[] = {
      {"127.0.0.1", "notaport", "неверный номер порта"},
      {"", "3000", "адрес или порт не найден"},
  };
  selectTcp();
  // Each failure leaves the state at Off, so the press for the next case is again a connect and
  // not a disconnect.
  for (const Case& c : cases) {
    view.addr = QLatin1String(c.addr);
    view.port = QLatin1String(c.port);
    ctl->aLinkExecute();
    EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off) << c.port;
    EXPECT_TRUE(view.status[0].startsWith(QStringLiteral("Не удалось подключиться к "))) << view.status[0].toStdString();
    EXPECT_TRUE(view.status[0].contains(QString::fromUtf8(c.reason))) << view.status[0].toStdString();
  }
}

// After "Отключить" nothing looks connected, and commands that need the
// unit are refused instead of waiting in the queue for a later connect.
TEST_F(ControllerTest, AfterDisconnectNothingLooksConnected) {
  SimUnit unit(simOptions(SimKind::Tx, "7.0"));
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp(0));
  view.port = QString::number(server.port());
  selectTcp();
  ctl->bindLink();
  int clockSent = 0;
  // Counts clock writes that are logged as sent. A request that merely sits in the queue does not
  // raise the count.
  ctl->link().onLogLine = [&](const QString& l) {
    clockSent += l.contains(QStringLiteral("Передача:")) && l.contains(QStringLiteral("Идент. № wrClock,"));
  };
  ctl->aRead();
  ctl->aLinkExecute();
  // Waits for real answers from the unit, so that the lamps and LINKED are on and their reset by
  // the disconnect can be seen.
  ASSERT_TRUE(zltest::waitFor([&] { return view.contexts >= 3; }));
  EXPECT_EQ(view.lamp(LinkLamp::Link), 2);
  EXPECT_EQ(view.lamp(LinkLamp::Read), 2);
  EXPECT_TRUE(store.LINKED);
  // A clock write queued but not yet sent when the user disconnects.
  ctl->link().SET_LINK(false);
  ctl->aWriteClock();

  ctl->aLinkExecute();  // Отключить
  EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off);
  for (LinkLamp l : {LinkLamp::Ser, LinkLamp::Link, LinkLamp::Read, LinkLamp::Write})
    EXPECT_EQ(view.lamp(l), 0) << int(l);
  EXPECT_EQ(view.tone, DisplayTone::Dark);
  EXPECT_FALSE(store.LINKED);
  // The queue is a ring: it starts at N_REQ, holds NUM_REQ requests and wraps at MAX_REQ. With
  // N_REQ at MAX_REQ - 1, the second request is found at index 0.
  for (int i = 0; i < ctl->link().NUM_REQ; ++i)
    EXPECT_NE(ctl->link().FREQ[(ctl->link().N_REQ + i) % MAX_REQ].ID, QStringLiteral("wrClock")) << "dropped";

  const int queued = ctl->link().NUM_REQ;
  // A valid password is made ready, so a refusal below comes from the missing connection and not
  // from the password. The connection has to be checked before anything is asked.
  prompt.passwords.push_back({true, QStringLiteral("9273"), QString()});
  ctl->aWriteClock();
  EXPECT_EQ(view.status[1], QStringLiteral("Нет подключения к устройству: часы не синхронизированы"));
  ctl->aVivod();
  EXPECT_EQ(view.status[1], QStringLiteral("Нет подключения к устройству: команда \"Вывести\" не отправлена"));
  EXPECT_EQ(ctl->link().NUM_REQ, queued);
  EXPECT_EQ(prompt.passwordNames.size(), 0) << "no password asked for a command that cannot go out";

  // Connected again: polling goes on, and neither the refused nor the
  // dropped clock write reaches the unit.
  const int contexts = view.contexts;
  ctl->aLinkExecute();
  // Three more contexts give a leftover request time to go out before the count is checked;
  // looking right after the connect would prove little.
  ASSERT_TRUE(zltest::waitFor([&] { return view.contexts >= contexts + 3; }));
  EXPECT_EQ(clockSent, 0);
  // The callback refers to clockSent, a local of this test, while ctl belongs to the fixture and
  // lives longer, so it is detached before the test ends.
  ctl->link().onLogLine = nullptr;
}

// Serial open errors name the device and the reason in Russian, in both modes.
TEST_F(ControllerTest, SerialOpenErrorsNameTheDevice) {
  QTemporaryDir dir;
  // An ordinary file exists and can be opened, so this case gets past "not found" and fails
  // because the file is not a terminal.
  QFile plain(dir.filePath("not-a-tty"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  struct Case { QString device; bool async; const char* reason; };
  const Case cases[] = {
      {QStringLiteral("/dev/zl-no-such-port"), false, "устройство не найдено"},
      {plain.fileName(), false, "это не последовательный порт"},
      {QStringLiteral("/dev/zl-no-such-port"), true, "устройство не найдено"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since the number of messages is compared below.
    prompt.messages.clear();
    selectSerial(c.async);
    view.com = c.device;
    ctl->aLinkExecute();
    EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off);
    EXPECT_TRUE(view.status[0].startsWith(QStringLiteral("Не удалось открыть порт ") + c.device + ": " +
                                          QString::fromUtf8(c.reason)))
        << view.status[0].toStdString();
    EXPECT_EQ(prompt.messages.size(), c.async ? 1 : 0) << "the asynchronous port also reports in a message box";
    if (c.async && !prompt.messages.isEmpty()) {
      // The box and the status panel must carry the same text.
      EXPECT_EQ(prompt.messages[0], view.status[0]);
    }
  }
}

TEST_F(ControllerTest, EmptyPortChoiceIsANoOp) {
  for (bool async : {false, true}) {
    selectSerial(async);
    view.com.clear();
    // A marker text: if the action wrote anything here, even an empty string, the marker would be
    // gone.
    view.status[0] = QStringLiteral("before");
    view.looks.clear();
    // Calls are counted because a lamp set again to the value it already has would not show in its
    // state.
    const int lampCalls = view.lampCalls;
    ctl->aLinkExecute();
    EXPECT_EQ(view.status[0], QStringLiteral("before")) << async;
    EXPECT_TRUE(view.looks.isEmpty()) << async;
    EXPECT_EQ(view.lampCalls, lampCalls) << async;
    EXPECT_FALSE(ctl->ports().SER.isOpen());
    EXPECT_FALSE(ctl->ports().COM.isActive());
    EXPECT_TRUE(prompt.messages.isEmpty());
  }
}

TEST_F(ControllerTest, SerialPortsOpenAndClose) {
  SimUnit unit(simOptions(SimKind::Rx, "5.8"));
  SimServer server(unit);
  // A pseudo-terminal stands in for the serial line: the simulated unit works on one end and the
  // controller opens the other by its path.
  ASSERT_TRUE(server.startPty());
  view.com = server.slavePath();

  selectSerial(false);
  ctl->aLinkExecute();
  ASSERT_TRUE(ctl->ports().SER.isOpen());
  EXPECT_EQ(view.status[0], QStringLiteral("открыт порт ") + server.slavePath());
  EXPECT_EQ(view.caption("aLink"), QStringLiteral("Отключить"));
  EXPECT_EQ(view.hint("aLink"), QStringLiteral("порт открыт"));
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2);
  EXPECT_TRUE(ctl->link().work());
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioNormal);
  ctl->aLinkExecute();
  EXPECT_FALSE(ctl->ports().SER.isOpen());
  EXPECT_EQ(view.status[0], QStringLiteral("порт отключён"));
  EXPECT_EQ(view.caption("aLink"), QStringLiteral("Подключить"));
  EXPECT_EQ(view.hint("aLink"), QStringLiteral("порт закрыт"));
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 0);
  EXPECT_FALSE(ctl->link().work());

  // Asynchronous through its switch: the synchronous port is not opened on the way.
  ctl->aLinkModeAsyncExecute();
  EXPECT_TRUE(view.checks["aLinkModeAsync"]);
  // Like the connection caption, this one names the mode that the next press switches to, not the
  // current one.
  EXPECT_EQ(view.caption("aLinkModeAsync"), QStringLiteral("Вкл.Синхр.COM"));
  EXPECT_EQ(view.hint("aLinkModeAsync"), QStringLiteral("Вкл.Синхронный COM"));
  EXPECT_FALSE(ctl->ports().SER.isOpen());
  ASSERT_TRUE(ctl->ports().COM.isActive());
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioEvents);
  // The asynchronous port reports its full settings string here, where the synchronous one shows
  // the device path.
  EXPECT_EQ(view.status[0], QStringLiteral("открыт порт ") + ctl->ports().COM.INFOPORTSETTINGS());
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2);
  // The mode switch has opened the port by itself, so the connection action must show as checked
  // although it was not pressed in this mode.
  EXPECT_TRUE(view.checks["aLink"]);

  // Back: the asynchronous port closes. (The synchronous reopen of the same
  // pseudo-terminal is not checked here: a pty keeps the line flags the
  // asynchronous port left, which the synchronous open refuses.)
  ctl->aLinkModeAsyncExecute();
  EXPECT_FALSE(ctl->ports().COM.isActive());
  // Mode_io has to change together with the port, since it tells the link which way of exchange to
  // use.
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioNormal);
  EXPECT_EQ(view.caption("aLinkModeAsync"), QStringLiteral("Вкл.Асинхр.COM"));
  EXPECT_EQ(view.hint("aLinkModeAsync"), QStringLiteral("Вкл.Асинхронный COM"));
}

TEST_F(ControllerTest, AsynchronousOpenErrorIsReported) {
  selectSerial(true);
  view.com = QStringLiteral("/dev/zl-no-such-port");
  ctl->aLinkExecute();
  // Stops the test if no message came, because the next line reads the first element.
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_FALSE(prompt.messages[0].isEmpty());
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 0);
  EXPECT_FALSE(view.checks["aLink"]);
  EXPECT_FALSE(ctl->link().work());
}

TEST_F(ControllerTest, EthernetSwitch) {
  // Two units, one on TCP and one on a pseudo-terminal, so each side of the switch has something
  // real to open.
  SimUnit tcpUnit(simOptions(SimKind::Tx, "7.0"));
  SimServer tcp(tcpUnit);
  ASSERT_TRUE(tcp.startTcp(0));
  SimUnit ptyUnit(simOptions(SimKind::Rx, "5.8"));
  SimServer pty(ptyUnit);
  ASSERT_TRUE(pty.startPty());
  view.port = QString::number(tcp.port());
  view.com = pty.slavePath();
  // Starts as false, so the first true proves that the hook was called. The page follows the
  // Ethernet mode: enabled over TCP and disabled again on the way back to serial.
  bool pkd = false;
  ctl->hooks.setPkdPageEnabled = [&](bool on) { pkd = on; };

  // Nothing open: the switch opens TCP only, the serial port stays closed.
  selectSerial(false);
  ctl->aEthernetExecute();
  EXPECT_TRUE(view.checks["aEthernet"]);
  EXPECT_FALSE(ctl->ports().SER.isOpen());
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioTcp);
  EXPECT_EQ(view.fills, QList<bool>{false});
  EXPECT_TRUE(pkd);

  // TCP open: back to serial closes TCP and opens the port.
  ctl->aEthernetExecute();
  EXPECT_FALSE(view.checks["aEthernet"]);
  EXPECT_FALSE(ctl->ports().CLIENT);
  EXPECT_TRUE(ctl->ports().SER.isOpen());
  EXPECT_FALSE(pkd);

  // Serial open: the switch closes it and opens TCP to the edits' endpoint.
  ctl->aEthernetExecute();
  EXPECT_FALSE(ctl->ports().SER.isOpen());
  EXPECT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
}

TEST_F(ControllerTest, ExchangeLogStopsAndResumesPolling) {
  SimUnit unit(simOptions(SimKind::Tx, "7.0"));
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp(0));
  view.port = QString::number(server.port());
  view.addr = QStringLiteral("127.0.0.1");
  selectTcp();
  ctl->bindLink();
  ctl->startLink();
  EXPECT_TRUE(ctl->link().work());
  // work() and the timer are separate: startLink permits polling, but the ticks begin only once a
  // connection is open.
  EXPECT_FALSE(ctl->link().TIMER_POLLING.isActive()) << "nothing is open: no ticks";
  ctl->aLinkExecute();
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_TRUE(ctl->link().TIMER_POLLING.isActive());

  ctl->link().WRITE_STR(QStringLiteral("line"));
  // The first press shows the log and pauses polling without closing the connection; the second
  // hides it and polling goes on over the same client.
  ctl->aSerLogExecute();
  EXPECT_TRUE(view.checks["aSerLog"]);
  EXPECT_FALSE(ctl->link().work());
  EXPECT_FALSE(ctl->link().TIMER_POLLING.isActive());
  // The link lamp shows 1 while the log holds the exchange and goes back to 0 afterwards.
  EXPECT_EQ(view.lamp(LinkLamp::Link), 1);
  EXPECT_TRUE(view.logShown);
  EXPECT_EQ(view.logLines, ctl->link().LIST_LINK);
  ctl->aSerLogExecute();
  EXPECT_FALSE(view.checks["aSerLog"]);
  EXPECT_TRUE(ctl->link().work());
  EXPECT_TRUE(ctl->link().TIMER_POLLING.isActive());
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2) << "the port lamp is not the log's";
  EXPECT_EQ(view.lamp(LinkLamp::Link), 0);
  EXPECT_FALSE(view.logShown);

  // Disconnected, the log shown and hidden again leaves the ticks off.
  ctl->aLinkExecute();
  ASSERT_FALSE(ctl->ports().CLIENT);
  ctl->aSerLogExecute();
  // Hiding the log must look at whether something is open before it restarts the timer. work()
  // comes back to true as after startLink, but the ticks wait for a connect.
  ctl->aSerLogExecute();
  EXPECT_TRUE(ctl->link().work());
  EXPECT_FALSE(ctl->link().TIMER_POLLING.isActive());
}

TEST_F(ControllerTest, ExchangeLogFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("exchange.log");
  ASSERT_TRUE(ctl->setExchangeLogFile(path));
  ctl->link().WRITE_STR(QStringLiteral("Начало передачи кадра: x"));
  // The file is read while the controller still has it as its log, so the line is found only if it
  // was written out at once and not kept in a buffer until closing.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Начало передачи кадра: x\n")) << "flushed per line";
  QString err;
  // The log's folder is not created on demand: a path in a missing one fails, and the reason comes
  // back through err.
  EXPECT_FALSE(ctl->setExchangeLogFile(dir.filePath("no/such/dir/x.log"), &err));
  EXPECT_FALSE(err.isEmpty());
}

}  // namespace
