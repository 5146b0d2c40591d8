// The main window: controls, captions, start defaults, settings, the password
// at start, the refresh of the marks and the measurement group.
#include "tests/ui/main_form_rig.h"

namespace {

using namespace mainformtest;

// Only make() runs here, so these are the values the constructor alone leaves. FormCreate changes
// some of them: lblProgress reads "Прогресс" here but is empty in FirstStartDefaults.
TEST_F(MainFormTest, ControlsCaptionsAndStatusBar) {
  make();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("ZarnikLinux - состояние"));
  struct G { const char* name; const char* title; };
  const G groups[] = {{"gbLamp", "Связь"}, {"gbTCP", "Параметры подключения"}, {"gbCOM", "Выбор порта подключения"},
                      {"cbSign", "Сигнализация"}, {"GroupBox1", "Экран ПРЦ"}, {"gbTree", "Список окон и файлов"},
                      {"GroupBox6", "Режим и время"}, {"GroupBox2", "Команды"}, {"gbIzm", "Измерения"}};
  for (const G& g : groups) {
    auto* box = w->findChild<QGroupBox*>(g.name);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(box, nullptr) << g.name;
    EXPECT_EQ(box->title(), QString::fromUtf8(g.title)) << g.name;
  }
  QStringList leds = {"led_ser", "led_link", "led_read", "led_write", "led_warn", "led_alarm", "led_kch", "led_rele_pa"};
  for (int i = 1; i <= 32; ++i) leds << QStringLiteral("led_pa%1").arg(i);
  for (const QString& n : leds) {
    auto* l = w->findChild<TZlpLed*>(n);
    ASSERT_NE(l, nullptr) << n.toStdString();
    EXPECT_EQ(l->ZlpLed(), GRAY_LED);
  }
  for (const char* n : {"lblStr1", "lblStr2", "lblDeviceHeader", "lblVerPo", "lblRegime", "lblDataTime", "lbl_U1",
                        "lbl_I1", "lbl_I2", "lblProgress"})
    EXPECT_NE(w->findChild<QLabel*>(n), nullptr) << n;
  EXPECT_EQ(w->edTcpPort->text(), "3000");
  EXPECT_FALSE(w->edTcpAddr->text().isEmpty());
  EXPECT_EQ(w->lbListLink->objectName(), "lbListLink");
  // isVisibleTo tells whether the widget would show if the window did. The window is not shown in
  // this test, so plain isVisible would be false for every child and prove nothing.
  EXPECT_FALSE(w->lbListLink->isVisibleTo(w.get()));
  EXPECT_EQ(w->lblProgress->text(), QStringLiteral("Прогресс"));

  // Labels of the command lamps, in four columns of eight.
  QStringList pa;
  // findChildren searches the whole subtree, so a count of 32 also means that no other QLabel sits
  // in this group.
  for (QLabel* l : w->GroupBox2->findChildren<QLabel*>()) pa << l->text();
  EXPECT_EQ(pa.size(), 32);
  EXPECT_TRUE(pa.contains(QStringLiteral("ПА32")));
  // The window is not shown, so the layout has to be run by hand before positions mean anything.
  w->GroupBox2->layout()->activate();
  // Indexes count from 0 and run down the columns: 0 to 7 fill the first and 8 to 15 the second.
  // So 8 and 9 share an x, while 7 lies to the left of 8.
  EXPECT_EQ(w->led_pa[8]->parentWidget()->x(), w->led_pa[9]->parentWidget()->x());
  EXPECT_LT(w->led_pa[7]->parentWidget()->x(), w->led_pa[8]->parentWidget()->x());

  // Status bar panels.
  const char* caps[] = {"Действия", "Результат", "Сообщения"};
  const int widths[] = {350, 395, 300};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->statusText(i), QString::fromUtf8(caps[i]));
    auto* p = w->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width(), widths[i]);
  }
  w->setStatusText(2, "x");
  EXPECT_EQ(w->statusText(2), "x");
  // Index 3 is one past the last panel and must give an empty text.
  EXPECT_EQ(w->statusText(3), QString());

  // Menus and tool bar.
  QStringList menus;
  for (QAction* m : w->menuBar()->actions()) menus << m->text();
  EXPECT_EQ(menus.join(','), QStringLiteral("&Файл,&Управление,&Настройки,&Вид,&Помощь"));
  // Separators carry no object name and are skipped, so this compares the order of the named
  // commands only.
  QStringList tools;
  for (QAction* t : w->ToolBar1->actions())
    if (!t->objectName().isEmpty()) tools << t->objectName();
  EXPECT_EQ(tools.join(','), "aExit,aLinkModeAsync,aSerLog,aViewId,aFileLoadXml,aFileSaveXml,aLoadBin");
  auto* exitButton = qobject_cast<QToolButton*>(w->ToolBar1->widgetForAction(a("aExit")));
  ASSERT_NE(exitButton, nullptr);
  EXPECT_EQ(exitButton->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(exitButton->toolTip(), QStringLiteral("Выйти"));

  // Display panel colour.
  EXPECT_EQ(w->displayColor(), QColor(0, 255, 0));
  w->setDisplayColor(QColor(0, 128, 0));
  EXPECT_EQ(w->Panel1->palette().color(QPalette::Window), QColor(0, 128, 0));
}

// No config.ini exists yet, so everything checked up to the reset is a built-in default.
TEST_F(MainFormTest, FirstStartDefaults) {
  create();
  EXPECT_EQ(w->size(), QSize(1059, 570));
  EXPECT_TRUE(store.FLAG_MIN_VIEW);
  EXPECT_EQ(w->statusText(1), QStringLiteral("Окно автономного режима"));
  EXPECT_TRUE(w->PanelHide->isVisibleTo(w.get()));
  EXPECT_EQ(w->PanelHide->x(), 8);
  EXPECT_FALSE(w->developerView());
  EXPECT_FALSE(w->ethernetMode());
  EXPECT_FALSE(a("aLinkModeAsync")->isChecked());
  // The caption offers the mode the command would switch to, not the current one: unchecked it
  // says "Асинхр.", and with sinc_mode=1 in the settings test it says "Синхр.". aEthernet works
  // the same way.
  EXPECT_EQ(mnemonic::plain(a("aLinkModeAsync")->text()), QStringLiteral("Вкл.Асинхр.COM"));
  EXPECT_EQ(a("aLinkModeAsync")->toolTip(), QStringLiteral("Вкл.Асинхронный COM"));
  // Unlike the two mode switches, this caption names the view now in force; it becomes
  // "Разработчик" once the password is accepted.
  EXPECT_EQ(mnemonic::plain(a("aExtend")->text()), QStringLiteral("Пользователь"));
  EXPECT_EQ(mnemonic::plain(a("aEthernet")->text()), QStringLiteral("Вкл.Ethernet"));
  EXPECT_TRUE(w->gbCOM->isVisibleTo(w.get()));
  EXPECT_FALSE(w->gbTCP->isVisibleTo(w.get()));
  EXPECT_EQ(w->edTcpPort->text(), "3000");
  EXPECT_TRUE(prompt.passwordNames.isEmpty());
  // No port: the list is blank, and only CONNECT's aLink (a no-op without a port) ran; the context read is queued.
  EXPECT_EQ(w->cbPort->count(), 0);
  EXPECT_EQ(w->cbPort->currentText(), QString());
  EXPECT_EQ(executed, QStringList({"aLink", "aRead"}));
  EXPECT_FALSE(w->ProgressBar1->isVisibleTo(w.get()));
  EXPECT_EQ(w->lblProgress->text(), QString());
  EXPECT_FALSE(w->gbIzm->isVisibleTo(w.get()));
  EXPECT_EQ(store.S_USER, QStringLiteral("неавторизованный пользователь"));

  w.reset();  // FormDestroy
  // Opened only after the window is gone, because the settings are written on its way out. All the
  // keys must be there although the start found no file.
  IniFile ini(iniPath());
  for (const char* k : {"sinc_mode", "ext_view", "ethernet", "tcp_addr", "tcp_port", "com_port", "s_user"})
    EXPECT_TRUE(ini.contains("main_form", k)) << k;
  EXPECT_EQ(ini.readString("main_form", "tcp_port", ""), "3000");
  EXPECT_EQ(ini.readString("main_form", "ethernet", ""), "0");
}

TEST_F(MainFormTest, PortsAndRememberedPort) {
  // links counts the aLink runs during FormCreate: one from CONNECT, and two more when the
  // remembered port is found in the list and opened again. For ttyUSB0 that makes 1 + 2 = 3; for
  // the missing ttyACM3 it stays at 1.
  struct Case { const char* com_port; QStringList ports; QString selected; int links; };
  const Case cases[] = {
      {"ttyUSB0", {"ttyS0", "ttyUSB0", "ttyUSB1"}, "ttyUSB0", 1 + 2},
      {" ttyS0 ", {"ttyS0", "ttyUSB1"}, "ttyS0", 1 + 2},      // compared without blanks
      {"ttyACM3", {"ttyS0", "ttyUSB1"}, "ttyUSB1", 1},         // gone: the last entry stays, no reconnect
      {"", {"ttyS0"}, "ttyS0", 1},
  };
  for (const Case& c : cases) {
    // The fixture lives through the whole loop, so names recorded for the previous case would
    // spoil the counts.
    executed.clear();
    writeIni(QByteArray("[main_form]\ncom_port=") + c.com_port + "\n");
    create(c.ports);
    EXPECT_EQ(w->cbPort->currentText(), c.selected) << c.com_port;
    EXPECT_EQ(executed.count("aLink"), c.links) << c.com_port;
    EXPECT_EQ(executed.last(), "aRead");
    w.reset();
    // The port really selected is saved, not the text read at start: ttyACM3 is replaced by
    // ttyUSB1, and " ttyS0 " comes back without its blanks.
    EXPECT_EQ(IniFile(iniPath()).readString("main_form", "com_port", "?"), c.selected) << c.com_port;
  }
}

// Both port lists read the ports again when opened: an adapter plugged in
// after start appears, one pulled out goes, and the port chosen (or typed
// on the start panel) stays chosen, listed or not, without a change signal.
TEST_F(MainFormTest, PortListsReadThePortsWhenOpened) {
  QStringList present = {"ttyS0", "ttyUSB0"};
  make();
  // Replaces the hook from make(), which holds a fixed copy. This one refers to the local list, so
  // assigning to it later acts like plugging or unplugging an adapter.
  w->hooks.listPorts = [&] { return present; };
  w->FormCreate();
  w->show();
  struct Case {
    QStringList present;
    QStringList listed;
  };
  // The cases run in this order on one window, each starting from the list the last one left. In
  // the second, ttyUSB0 is gone but chosen, so it moves to the end; the third repeats the same
  // ports to show that the kept entry is neither dropped nor doubled.
  const Case cases[] = {
      {{"ttyS0", "ttyUSB0", "ttyUSB1"}, {"ttyS0", "ttyUSB0", "ttyUSB1"}},  // plugged in
      {{"ttyS0", "ttyUSB1"}, {"ttyS0", "ttyUSB1", "ttyUSB0"}},             // the chosen one pulled out: kept
      {{"ttyS0", "ttyUSB1"}, {"ttyS0", "ttyUSB1", "ttyUSB0"}},             // nothing new
  };
  ASSERT_EQ(w->cbPort->currentText(), "ttyUSB0");
  w->cbStartPort->setEditText(QStringLiteral("ttyXR7"));  // typed, not listed
  // Counting starts after the typed text is set, so only changes caused by opening the lists would
  // show.
  int changes = 0;
  QObject::connect(w->cbPort, &QComboBox::currentTextChanged, [&] { ++changes; });
  QObject::connect(w->cbStartPort, &QComboBox::currentTextChanged, [&] { ++changes; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present.join(",").toStdString());
    present = c.present;
    for (QComboBox* box : {w->cbPort, w->cbStartPort}) {
      box->showPopup();
      box->hidePopup();
    }
    QStringList listed;
    for (int i = 0; i < w->cbPort->count(); ++i) listed << w->cbPort->itemText(i);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(w->cbPort->currentText(), "ttyUSB0");
    EXPECT_EQ(w->cbStartPort->currentText(), "ttyXR7");
    // The typed name adds one entry to the ports present: 3 + 1 = 4 in the first case, 2 + 1 = 3
    // in the others. ttyUSB0 is not kept here, since this box has its own choice.
    EXPECT_EQ(w->cbStartPort->count(), c.present.size() + 1);
  }
  EXPECT_EQ(changes, 0);
}

// The file mixes known keys with a key and a section the program does not use. The known ones must
// reach the window and the store, and all must still be in the file after the window is gone.
TEST_F(MainFormTest, SettingsAppliedAndWrittenBack) {
  writeIni("[main_form]\nsinc_mode=1\nethernet=1\ntcp_addr=10.1.2.3\ntcp_port=502\ns_user=Петров\nlater_key=7\n"
           "[access]\nservice_code=4321\n[my_notes]\nunit=ПС Северная\n");
  create();
  EXPECT_TRUE(a("aLinkModeAsync")->isChecked());
  EXPECT_EQ(mnemonic::plain(a("aLinkModeAsync")->text()), QStringLiteral("Вкл.Синхр.COM"));
  EXPECT_EQ(a("aLinkModeAsync")->toolTip(), QStringLiteral("Вкл.Синхронный COM"));
  EXPECT_TRUE(w->ethernetMode());
  EXPECT_TRUE(w->gbTCP->isVisibleTo(w.get()));
  EXPECT_FALSE(w->gbCOM->isVisibleTo(w.get()));
  EXPECT_EQ(mnemonic::plain(a("aEthernet")->text()), QStringLiteral("Вкл.СОМ-USB"));
  EXPECT_EQ(a("aEthernet")->toolTip(), QStringLiteral("Включить СОМ-USB"));
  EXPECT_EQ(w->edTcpAddr->text(), "10.1.2.3");
  EXPECT_EQ(w->edTcpPort->text(), "502");
  EXPECT_EQ(store.S_USER, QStringLiteral("Петров"));
  EXPECT_EQ(store.DEF_PAROLE, 4321);
  // An action keeps its own visible flag, so isVisible works here without showing the window,
  // unlike for widgets.
  EXPECT_FALSE(a("aLinkModeAsync")->isVisible());  // not offered in Ethernet mode
  w.reset();
  IniFile ini(iniPath());
  EXPECT_TRUE(ini.readBool("main_form", "sinc_mode", false));
  EXPECT_TRUE(ini.readBool("main_form", "ethernet", false));
  EXPECT_EQ(ini.readString("main_form", "tcp_addr", ""), "10.1.2.3");
  EXPECT_EQ(ini.readString("main_form", "s_user", ""), QStringLiteral("Петров"));
  EXPECT_EQ(ini.readString("access", "service_code", ""), "4321");
  // What the program does not know survives the start and the quit.
  EXPECT_EQ(ini.readString("my_notes", "unit", ""), QStringLiteral("ПС Северная"));
  EXPECT_EQ(ini.readString("main_form", "later_key", ""), "7");
}

TEST_F(MainFormTest, LinkHooksTakeTheTcpAddress) {
  writeIni("[main_form]\ntcp_addr= 10.0.0.9 \ntcp_port=3001\n");
  // FormCreate already uses the link, so the hooks below must be set between make() and
  // FormCreate; create() would be too late.
  make();
  QString linkAddr, linkPort;
  // The two TCP hooks play a link that holds its own address and port: one stores them, the other
  // hands them back.
  w->hooks.setLinkTcp = [&](const QString& ad, const QString& p) { linkAddr = ad.trimmed(); linkPort = p; };
  w->hooks.linkTcp = [&] { return qMakePair(linkAddr, linkPort); };
  bool socket = true;
  w->hooks.linkTcpSocketExists = [&] { return socket; };
  int started = 0, bound = 0, connects = 0;
  w->hooks.startLink = [&] { ++started; };
  w->hooks.bindLink = [&] { ++bound; };
  w->hooks.onConnectRequested = [&] { ++connects; };
  w->FormCreate();
  EXPECT_EQ(w->edTcpAddr->text(), "10.0.0.9");
  // The link is started, bound and asked to connect once each, although aLink runs three times.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(executed, QStringList({"aLink", "aLink", "aLink", "aRead"}));  // CONNECT, then reopen twice
  linkAddr = "10.0.0.10";
  w.reset();
  EXPECT_EQ(IniFile(iniPath()).readString("main_form", "tcp_addr", ""), "10.0.0.10");
}

TEST_F(MainFormTest, PasswordAtStart) {
  struct Case {
    const char* what;
    std::optional<PasswordAnswer> answer;  // nullopt: cancelled
    bool developer;
    bool wrongMessage;
  };
  const Case cases[] = {
      {"right", PasswordAnswer{true, "9273", "Оператор"}, true, false},
      {"wrong", PasswordAnswer{true, "1234", "Оператор"}, false, true},
      {"empty", PasswordAnswer{true, "", "Оператор"}, false, true},
      {"cancelled: told as a wrong password", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    // ext_view=1 asks for the developer view at start, and that is what brings up the password
    // question.
    writeIni("[main_form]\next_view=1\n");
    // Each new window gets these same two objects. Without the reset, answers, messages and the
    // user name of one case would carry over into the next.
    prompt = ScriptedPrompt{};
    store = TStore{};
    // A cancelled case queues nothing, so the prompt has no answer to give.
    if (c.answer) prompt.passwords.push_back(*c.answer);
    create();
    ASSERT_EQ(prompt.passwordNames.size(), 1) << c.what;
    EXPECT_EQ(prompt.passwordNames[0], QStringLiteral("Неавторизованный пользователь")) << c.what;
    EXPECT_EQ(w->developerView(), c.developer) << c.what;
    EXPECT_EQ(mnemonic::plain(a("aExtend")->text()), c.developer ? QStringLiteral("Разработчик") : QStringLiteral("Пользователь"))
        << c.what;
    EXPECT_EQ(a("aEthernet")->isVisible(), c.developer) << c.what;
    EXPECT_EQ(a("aSerLog")->isVisible(), c.developer) << c.what;
    EXPECT_EQ(prompt.messages.contains(QStringLiteral("Введён неправильный пароль\r")), c.wrongMessage) << c.what;
    // The user name is taken over even when the password is wrong; only a cancelled dialog leaves
    // the default name.
    EXPECT_EQ(store.passportUser(), c.answer ? QStringLiteral("Оператор") : QStringLiteral("Неавторизованный пользователь"))
        << c.what;
    w.reset();
    // The fallback is the opposite of the expected value, so a missing key fails the check. A
    // refused password turns the 1 in the file into 0.
    EXPECT_EQ(IniFile(iniPath()).readBool("main_form", "ext_view", !c.developer), c.developer) << c.what;
  }
}

// An invalid service code is reported at start and never replaced by the
// factory code: no password is asked, the developer view stays closed.
TEST_F(MainFormTest, InvalidServiceCodeIsReportedAtStart) {
  // The code accepted in the settings test has four digits. Here 12345 has one too many, 927 one
  // too few, and abcd is made of letters.
  for (const char* code : {"12345", "abcd", "", "927"}) {
    writeIni(QByteArray("[main_form]\next_view=1\n[access]\nservice_code=") + code + "\n");
    prompt = ScriptedPrompt{};
    store = TStore{};
    // This answer opens the developer view in PasswordAtStart. It is queued so that a question
    // asked by mistake would succeed and be noticed.
    prompt.passwords.push_back(PasswordAnswer{true, "9273", "Оператор"});
    create();
    EXPECT_TRUE(prompt.passwordNames.isEmpty()) << code;
    EXPECT_FALSE(w->developerView()) << code;
    ASSERT_EQ(prompt.messages.size(), 1) << code;
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("Неверный код обслуживания в "))) << code;
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("«") + QLatin1String(code) + QStringLiteral("»"))) << code;
    EXPECT_EQ(store.SERVICE_CODE_PROBLEM, prompt.messages[0]) << code;
    w.reset();
    EXPECT_EQ(IniFile(iniPath()).readString("access", "service_code", "<none>"), QLatin1String(code))
        << "the file keeps what the user wrote";
  }
}

TEST_F(MainFormTest, RefreshVisWinsOverThePeriodicRefresh) {
  create();
  // Called by hand: no event loop runs between these steps, so the timer cannot refresh in the
  // middle of them.
  w->refreshActions();
  EXPECT_FALSE(a("aWriteClock")->isVisible());
  EXPECT_FALSE(a("aRead")->isEnabled());
  EXPECT_FALSE(w->knSync->isVisibleTo(w.get()));
  EXPECT_TRUE(w->btnLoadAll->isVisibleTo(w.get()));

  store.LINKED = true;
  store.VER_PO = 70;
  w->refreshActions();
  // Enable rules and table-owned visibility follow at once ...
  EXPECT_TRUE(a("aRead")->isEnabled());
  EXPECT_TRUE(a("aReadParamTcp")->isEnabled());
  EXPECT_FALSE(a("aViewEvent")->isVisible());
  // ... what REFRESH_VIS owns waits for REFRESH_VIS.
  EXPECT_FALSE(a("aWriteClock")->isVisible());
  EXPECT_TRUE(a("aFileLoadAll")->isVisible());
  // The argument selects the developer view: true offers commands such as aSerLog, false leaves
  // them out.
  w->REFRESH_VIS(false);
  EXPECT_TRUE(a("aWriteClock")->isVisible());
  EXPECT_TRUE(a("aReadAll")->isVisible());
  EXPECT_TRUE(a("aViewTest")->isVisible());
  EXPECT_FALSE(a("aFileLoadAll")->isVisible());
  EXPECT_FALSE(a("aLoadBin")->isVisible());
  EXPECT_TRUE(w->knSync->isVisibleTo(w.get()));
  EXPECT_FALSE(w->btnLoadAll->isVisibleTo(w.get()));
  EXPECT_FALSE(w->btnReadAll->isVisibleTo(w.get()));  // that button stays hidden
  EXPECT_FALSE(w->gbIzm->isVisibleTo(w.get()));       // still the start view

  // Unit lost: the periodic refresh does not bring the load commands back by itself.
  store.LINKED = false;
  w->refreshActions();
  // One change of LINKED shows both owners: aRead is disabled at once, while aWriteClock stays
  // visible until REFRESH_VIS runs two lines below.
  EXPECT_TRUE(a("aWriteClock")->isVisible());
  EXPECT_FALSE(a("aRead")->isEnabled());
  w->REFRESH_VIS(false);
  EXPECT_FALSE(a("aWriteClock")->isVisible());

  // A key hidden at start is left to its window.
  a("aLeft")->setVisible(true);
  w->refreshActions();
  w->REFRESH_VIS(true);
  EXPECT_TRUE(a("aLeft")->isVisible());

  // The 250 ms timer refreshes by itself.
  store.LINKED = true;
  // Nothing calls a refresh after LINKED is set, so only the timer can enable aRead. The limit of
  // 2000 ms leaves room for about eight ticks.
  EXPECT_TRUE(zltest::waitFor([&] { return a("aRead")->isEnabled(); }, 2000));
}

// The group needs both a known version and the start view left. With 58 it stays hidden in the
// start view and appears once FLAG_MIN_VIEW is false; with 0 it goes again.
TEST_F(MainFormTest, MeasurementGroupFollowsVersionAndView) {
  create();
  store.VER_PO = 58;
  w->REFRESH_VIS(false);
  EXPECT_FALSE(w->gbIzm->isVisibleTo(w.get()));
  store.FLAG_MIN_VIEW = false;
  w->REFRESH_VIS(false);
  EXPECT_TRUE(w->gbIzm->isVisibleTo(w.get()));
  store.VER_PO = 0;
  w->REFRESH_VIS(false);
  EXPECT_FALSE(w->gbIzm->isVisibleTo(w.get()));
}

TEST_F(MainFormTest, CheckMarksBelongToTheCommands) {
  create();
  int runs = 0;
  // Qt flips a checkable action before its handler runs. If that flip were kept, this handler
  // would undo it and the mark would end where it began, so the check after trigger() proves that
  // the handler alone decides.
  w->actionList().setHandler("aSerLog", [&] {
    ++runs;
    a("aSerLog")->setChecked(!a("aSerLog")->isChecked());
  });
  w->actionList().setHandler("aExtend", [&] { ++runs; });  // e.g. wrong password: no change
  a("aSerLog")->trigger();
  EXPECT_TRUE(a("aSerLog")->isChecked());
  a("aExtend")->trigger();
  EXPECT_FALSE(a("aExtend")->isChecked());
  EXPECT_EQ(runs, 2);
  // Buttons showing a mark follow the command's decision.
  w->REFRESH_VIS(true);  // the log switch is offered in the developer view
  w->show();
  auto* logButton = qobject_cast<QToolButton*>(w->ToolBar1->widgetForAction(a("aSerLog")));
  ASSERT_NE(logButton, nullptr);
  // The button goes through the same action, so the mark set by the first trigger is now taken
  // off, and the button must agree with it.
  logButton->click();  // handler inverts: off again
  EXPECT_FALSE(a("aSerLog")->isChecked());
  EXPECT_FALSE(logButton->isChecked());
  w->actionList().setHandler("aLink", [&] { ++runs; });  // e.g. no port: stays off
  w->btnLink->click();
  EXPECT_FALSE(a("aLink")->isChecked());
  EXPECT_FALSE(w->btnLink->isChecked());
  // Two runs from the triggers above and one from each button click: 2 + 1 + 1 = 4.
  EXPECT_EQ(runs, 4);
  // Commands not built yet do nothing.
  store.LINKED = true;
  w->refreshActions();
  // The name is reported through executed even though the command has no work to do.
  a("aReadParam")->trigger();
  EXPECT_EQ(executed.last(), "aReadParam");
}

}  // namespace
