// The main window's controller: status texts, the connection toggles against
// real sockets and pseudo-terminals, and the reply handlers against the
// simulated unit (through a scripted line, ticked by hand).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHash>
#include <QMap>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/main_controller.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"
#include "tests/link/link_fixture.h"

namespace {

// The window as the controller sees it, recording what it is told.
struct FakeView : MainView {
  // Has to be set before the controller can ask for runConnect(), which calls back through it. Not
  // owned: the fixture holds the controller.
  MainController* ctl = nullptr;
  QHash<QString, bool> checks;
  QHash<QString, QPair<QString, QString>> looks;
  QHash<QString, QString> icons;
  QString addr = QStringLiteral("127.0.0.1"), port = QStringLiteral("1"), com;
  // The tests find the connection state in part 0, faults and command results in part 1, and the
  // progress of the line in part 2.
  QString status[3];
  int statusWrites[3] = {};
  // Keyed by window name and part, so the same part of two windows is kept apart, as with part 1
  // of Ttest_form and Tcalibr_form.
  QMap<QPair<QString, int>, QString> windowStatus;
  // Starts at -1, a value the tests do not expect from the controller, so a lamp still at -1
  // proves that no handler touched it. Indexed by the numeric value of LinkLamp.
  int lamps[4] = {-1, -1, -1, -1};
  int lampCalls = 0;
  // Starts bright, so that finding Dark later shows that the controller really changed it.
  DisplayTone tone = DisplayTone::Bright;
  int contexts = 0;
  monitor::ContextView last;
  int refreshVisCalls = 0, syncCalls = 0, connectCalls = 0;
  QList<bool> fills;
  bool logShown = false;
  QStringList logLines;

  // value() gives false for an action that was not recorded yet and, unlike operator[], does not
  // insert an entry, so it works in a const method.
  bool actionChecked(const QString& a) const override { return checks.value(a); }
  void setActionChecked(const QString& a, bool on) override { checks[a] = on; }
  void setActionLook(const QString& a, const QString& c, const QString& h, const QString& icon) override {
    looks[a] = {c, h};
    if (!icon.isEmpty()) icons[a] = icon;
  }
  // Returned exactly as the test typed it, blanks included; trimming is left to the controller and
  // is tested there.
  QString tcpAddrText() const override { return addr; }
  QString tcpPortText() const override { return port; }
  QString portText() const override { return com; }
  void setStatusText(int p, const QString& t) override {
    status[p] = t;
    ++statusWrites[p];
  }
  QString statusText(int p) const override { return status[p]; }
  void setWindowStatus(const QString& w, int p, const QString& t) override { windowStatus[{w, p}] = t; }
  void setLamp(LinkLamp l, int s) override {
    lamps[int(l)] = s;
    ++lampCalls;
  }
  void setDisplayTone(DisplayTone t) override { tone = t; }
  void applyContext(const monitor::ContextView& v) override {
    ++contexts;
    last = v;
  }
  monitor::WindowFacts windowFacts() const override { return {}; }
  void refreshVis() override { ++refreshVisCalls; }
  void syncStartPanel() override { ++syncCalls; }
  // Stands for the window's connect step and re-enters the controller: the mode is taken over
  // first, then the link is toggled. The counter lets a test see that the controller asked for
  // this by itself.
  void runConnect() override {
    ++connectCalls;
    ctl->connectLinkPart();
    ctl->aLinkExecute();
  }
  void fillWindowsList(bool f) override { fills << f; }
  void showExchangeLog(const QStringList& l) override {
    logShown = true;
    logLines = l;
  }
  // Leaves logLines as they were, so hiding shows up in logShown alone.
  void hideExchangeLog() override { logShown = false; }

  int lamp(LinkLamp l) const { return lamps[int(l)]; }
  QString caption(const char* a) const { return looks.value(QLatin1String(a)).first; }
  QString hint(const char* a) const { return looks.value(QLatin1String(a)).second; }
};

// A TCP port on 127.0.0.1 with nobody listening.
uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // sin_port stays 0 from the initialiser, which asks the kernel for a free port. listen() is not
  // called, so a connect to the number returned is refused.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // In and out parameter of getsockname(): it must hold the size of the buffer on entry.
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  // The kernel reports the port in network byte order; the callers need it in host order to print
  // it as a number.
  return ntohs(a.sin_port);
}

// The version text comes back through the context reply: for "7.0" the controller ends with VER_PO
// at 70.
SimOptions simOptions(SimKind kind, const char* version) {
  SimOptions o;
  o.kind = kind;
  o.version = QLatin1String(version);
  o.eventIntervalMs = 0;
  return o;
}

// Joins a controller to the fake view and opens nothing. A test sets the view's fields, picks the
// mode with selectTcp() or selectSerial(), and then presses an action; the controller reads the
// address and port at the press, so they may be changed between two presses.
class ControllerTest : public ::testing::Test {
 protected:
  TStore store;
  ScriptedPrompt prompt;
  FakeView view;
  std::unique_ptr<MainController> ctl;

  void SetUp() override {
    ctl = std::make_unique<MainController>(store, prompt, QString());
    view.ctl = ctl.get();
    ctl->setView(&view);
    ctl->setPollingPeriod(30);  // the program's own period
  }
  // Destroys the controller before the members of a derived fixture go. HandlerTest's transport is
  // such a member, and the link holds a pointer to it.
  void TearDown() override { ctl.reset(); }

  // Changing the check alone is not enough: connectLinkPart() makes the controller take over the
  // mode that the checks now show.
  void selectTcp() {
    view.checks["aEthernet"] = true;
    ctl->connectLinkPart();
  }
  // Clears the Ethernet check as well, because a test may come here from TCP mode.
  void selectSerial(bool async) {
    view.checks["aEthernet"] = false;
    view.checks["aLinkModeAsync"] = async;
    ctl->connectLinkPart();
  }
};

// ------------------------------------------------------------------ texts

TEST(ControllerTexts, StatusHookTexts) {
  using namespace mainctl;
  // One reason number has two meanings, depending on the mode: 2 is a created socket for TCP but
  // data ready to read for the serial port. An empty expected text means that the mode has nothing
  // to say for that reason.
  struct Case { int reason; const char* value; const char* tcp; const char* serial; };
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
  // The count takes three places: "1234" is cut to its first three characters, and "7" is padded
  // on the left with two blanks.
  EXPECT_EQ(bytesReadText("1234"), QStringLiteral("Чтение 123 байт"));
  EXPECT_EQ(bytesReadText("7"), QStringLiteral("Чтение   7 байт"));

  struct Len { int n; const char* text; };
  // Here the count is a number padded with zeros to three digits, and a longer one is kept whole:
  // 17 gives 017, 1234 stays 1234.
  for (const Len& l : {Len{17, "Чтение : 017 байт"}, Len{0, "Чтение : 000 байт"}, Len{255, "Чтение : 255 байт"},
                       Len{1234, "Чтение : 1234 байт"}})
    EXPECT_EQ(readingProcessText(l.n), QString::fromUtf8(l.text));

  // The thread letter is printed as its character code: R is 82 and S is 83. The last argument
  // adds the OnlyWarning ending.
  EXPECT_EQ(portFaultText('R', "read", 5, false), QStringLiteral("IdThread : 82, FuncName : read, SysErrCode : 5"));
  EXPECT_EQ(portFaultText('S', "ioctl", 25, true),
            QStringLiteral("IdThread : 83, FuncName : ioctl, SysErrCode : 25, OnlyWarning"));
  EXPECT_EQ(libraryErrorText("Connection refused", 111),
            QStringLiteral("Ошибка порта или сокета: соединение отвергнуто (устройство не принимает подключения на этом порту) (Connection refused)"));
}

// Both status hooks write part 2, so each has to respect the current mode. The write counter is
// what separates the TCP hook, which skips an unchanged text, from the serial hook, which does
// not.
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
  // One write for the connected text, one for the empty text of the TCP hook after the mode
  // change, and two for the repeated serial text make 4.
  EXPECT_EQ(view.statusWrites[2], 4);
  ctl->READINGPROCESS(17, QByteArray(17, 'x'));
  EXPECT_EQ(view.status[2], QStringLiteral("Чтение : 017 байт"));
  ctl->COM_PORTSYSTEMFAULT(nullptr, 'W', QStringLiteral("write"), 5, false);
  EXPECT_EQ(view.status[1], QStringLiteral("IdThread : 87, FuncName : write, SysErrCode : 5"));
}

// ------------------------------------------------------------------ connection toggles

TEST_F(ControllerTest, TcpConnectAndDisconnect) {
  SimUnit unit(simOptions(SimKind::Tx, "7.0"));
  SimServer server(unit);
  // Port 0 lets the system choose a free port, so runs side by side do not collide; server.port()
  // then tells which one it was.
  ASSERT_TRUE(server.startTcp(0));
  view.port = QString::number(server.port());
  view.addr = QStringLiteral(" 127.0.0.1 ");  // trimmed before use
  selectTcp();

  ctl->aLinkExecute();
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_EQ(view.status[0], QStringLiteral("TCP : порт=%1, адрес=127.0.0.1").arg(server.port()));
  EXPECT_EQ(view.caption("aLink"), QStringLiteral("Отключить"));
  EXPECT_EQ(view.hint("aLink"), QStringLiteral("TCP порт открыт"));
  // The tests see 2 on this lamp while a port is open and 0 after it is closed.
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2);
  EXPECT_TRUE(view.checks["aLink"]);
  EXPECT_TRUE(ctl->link().work());
  // Connecting over TCP sets two address bytes and two count bytes, the frame layout that the TCP
  // unit is spoken to with.
  EXPECT_EQ(ctl->link().ModeByteAddress, 2);
  EXPECT_EQ(ctl->link().ModeByteCount, 2);
  EXPECT_EQ(ctl->link().Time_polling(), 30);
  EXPECT_EQ(ctl->link().TcpAddr, QStringLiteral("127.0.0.1"));

  // The same action toggles: with a client open it disconnects, and the client object is gone
  // afterwards rather than merely closed.
  ctl->aLinkExecute();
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
  // Taken while the server already holds its own port, so the kernel cannot hand out the same
  // number and the first press is sure to meet a refusal.
  const QString refused = QString::number(closedPort());
  view.port = refused;
  selectTcp();
  // A marker from before the connect. Its absence later proves that the log was cleared, and the
  // failure text found in the same log proves that the clearing came before the failure was
  // written.
  ctl->link().WRITE_STR(QStringLiteral("line of the previous session"));

  ctl->aLinkExecute();  // refused
  EXPECT_FALSE(ctl->ports().CLIENT);
  EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off);
  EXPECT_TRUE(ctl->linkTcpFailed());
  EXPECT_TRUE(view.status[0].startsWith(QStringLiteral("Не удалось подключиться к 127.0.0.1:") + refused +
                                        QStringLiteral(": соединение отвергнуто")))
      << view.status[0].toStdString();
  // The expected ending is asked from the system itself, so the check holds whatever wording or
  // language strerror() uses.
  EXPECT_TRUE(view.status[0].endsWith(QStringLiteral("(") + QString::fromLocal8Bit(std::strerror(ECONNREFUSED)) + ")"))
      << view.status[0].toStdString();
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 0);
  EXPECT_FALSE(view.checks["aLink"]);
  EXPECT_FALSE(ctl->link().work());
  EXPECT_FALSE(ctl->link().LIST_LINK.join('\n').contains("previous session"));
  EXPECT_TRUE(ctl->link().LIST_LINK.join('\n').contains(QStringLiteral("Не удалось подключиться"))) << "the log tells why";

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
  // A failed connect leaves the state Off, so each round's press is again a connect and not a
  // disconnect; no reset is needed between the cases.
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
  // Adds 1 for a log line that both reports a transmission and names wrClock. A line that merely
  // mentions the clock request does not count.
  ctl->link().onLogLine = [&](const QString& l) {
    clockSent += l.contains(QStringLiteral("Передача:")) && l.contains(QStringLiteral("Идент. № wrClock,"));
  };
  ctl->aRead();
  ctl->aLinkExecute();
  // One context could come from the aRead() above; three show that polling keeps asking, so the
  // session is really running before it is cut.
  ASSERT_TRUE(zltest::waitFor([&] { return view.contexts >= 3; }));
  EXPECT_EQ(view.lamp(LinkLamp::Link), 2);
  EXPECT_EQ(view.lamp(LinkLamp::Read), 2);
  EXPECT_TRUE(store.LINKED);
  // A clock write queued but not yet sent when the user disconnects.
  ctl->link().SET_LINK(false);
  // The link has just been switched off while the port is still open, so the command is accepted
  // but stays in the queue. That is the state in which the disconnect has to drop it.
  ctl->aWriteClock();

  ctl->aLinkExecute();  // Отключить
  EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off);
  for (LinkLamp l : {LinkLamp::Ser, LinkLamp::Link, LinkLamp::Read, LinkLamp::Write})
    EXPECT_EQ(view.lamp(l), 0) << int(l);
  EXPECT_EQ(view.tone, DisplayTone::Dark);
  EXPECT_FALSE(store.LINKED);
  // Looks at the pending slots alone: they begin at N_REQ and wrap at MAX_REQ, so with NUM_REQ at
  // 2 and N_REQ on the last slot the second one is slot 0.
  for (int i = 0; i < ctl->link().NUM_REQ; ++i)
    EXPECT_NE(ctl->link().FREQ[(ctl->link().N_REQ + i) % MAX_REQ].ID, QStringLiteral("wrClock")) << "dropped";

  // The queue need not be empty after a disconnect; what counts is that the two refused commands
  // below leave its length unchanged.
  const int queued = ctl->link().NUM_REQ;
  // A correct code lies ready, so the refusal of aVivod() cannot be put down to a missing or wrong
  // password. It stays unused, as the check on passwordNames shows.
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
  // Three further contexts mean that the queue has moved on several times, so a clock write left
  // in it would have been sent and counted by now.
  ASSERT_TRUE(zltest::waitFor([&] { return view.contexts >= contexts + 3; }));
  EXPECT_EQ(clockSent, 0);
  // The callback refers to the local clockSent, which ends with this body, while the controller
  // lives on until TearDown().
  ctl->link().onLogLine = nullptr;
}

// Serial open errors name the device and the reason in Russian, in both modes.
TEST_F(ControllerTest, SerialOpenErrorsNameTheDevice) {
  QTemporaryDir dir;
  // An ordinary file exists and can be opened, so it gets past the "not found" error and fails at
  // the next step, where a serial device is required.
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
    // Cleared in each round, because the number of message boxes is compared per case: none in
    // synchronous mode, one in asynchronous mode.
    prompt.messages.clear();
    selectSerial(c.async);
    view.com = c.device;
    ctl->aLinkExecute();
    EXPECT_EQ(ctl->linkState(), MainController::LinkState::Off);
    EXPECT_TRUE(view.status[0].startsWith(QStringLiteral("Не удалось открыть порт ") + c.device + ": " +
                                          QString::fromUtf8(c.reason)))
        << view.status[0].toStdString();
    EXPECT_EQ(prompt.messages.size(), c.async ? 1 : 0) << "the asynchronous port also reports in a message box";
    // Guards the index below: EXPECT_EQ on the size does not stop the test when the list is empty.
    if (c.async && !prompt.messages.isEmpty()) {
      EXPECT_EQ(prompt.messages[0], view.status[0]);
    }
  }
}

// Pressing connect with no port chosen must change nothing, in either serial mode: no text, no
// caption, no lamp, no message.
TEST_F(ControllerTest, EmptyPortChoiceIsANoOp) {
  for (bool async : {false, true}) {
    selectSerial(async);
    view.com.clear();
    view.status[0] = QStringLiteral("before");
    // Cleared after the mode has been selected, so an entry found later can come from the press
    // alone. The lamp counter is read here for the same reason.
    view.looks.clear();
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

// Walks one pseudo-terminal through the synchronous port, then through the mode switch to the
// asynchronous one and back. Mode_io has to follow the port in use, since it tells the link how
// its bytes travel.
TEST_F(ControllerTest, SerialPortsOpenAndClose) {
  SimUnit unit(simOptions(SimKind::Rx, "5.8"));
  SimServer server(unit);
  ASSERT_TRUE(server.startPty());
  view.com = server.slavePath();

  selectSerial(false);
  ctl->aLinkExecute();
  ASSERT_TRUE(ctl->ports().SER.isOpen());
  EXPECT_EQ(view.status[0], QStringLiteral("подключён порт ") + server.slavePath());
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
  // The caption names what the next press would do, so in asynchronous mode it offers the
  // synchronous port.
  EXPECT_EQ(view.caption("aLinkModeAsync"), QStringLiteral("Вкл.Синхр.COM"));
  EXPECT_EQ(view.hint("aLinkModeAsync"), QStringLiteral("Вкл.Синхронный COM"));
  EXPECT_FALSE(ctl->ports().SER.isOpen());
  ASSERT_TRUE(ctl->ports().COM.isActive());
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioEvents);
  // The asynchronous port is shown with its settings, whereas the synchronous one above is shown
  // by its device path.
  EXPECT_EQ(view.status[0], QStringLiteral("подключён порт ") + ctl->ports().COM.INFOPORTSETTINGS());
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 2);
  EXPECT_TRUE(view.checks["aLink"]);

  // Back: the asynchronous port closes. (The synchronous reopen of the same
  // pseudo-terminal is not checked here: a pty keeps the line flags the
  // asynchronous port left, which the synchronous open refuses.)
  ctl->aLinkModeAsyncExecute();
  EXPECT_FALSE(ctl->ports().COM.isActive());
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioNormal);
  EXPECT_EQ(view.caption("aLinkModeAsync"), QStringLiteral("Вкл.Асинхр.COM"));
  EXPECT_EQ(view.hint("aLinkModeAsync"), QStringLiteral("Вкл.Асинхронный COM"));
}

// The failure has to leave the same state as a port that was not opened: lamp 0, action unchecked
// and the link not working.
TEST_F(ControllerTest, AsynchronousOpenErrorIsReported) {
  selectSerial(true);
  view.com = QStringLiteral("/dev/zl-no-such-port");
  ctl->aLinkExecute();
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_FALSE(prompt.messages[0].isEmpty());
  EXPECT_EQ(view.lamp(LinkLamp::Ser), 0);
  EXPECT_FALSE(view.checks["aLink"]);
  EXPECT_FALSE(ctl->link().work());
}

// Follows the switch through its three starting points: nothing open, TCP open, serial open. Both
// endpoints exist throughout, each with its own unit, so a port that stays closed was left closed
// by the controller and not by a failed open.
TEST_F(ControllerTest, EthernetSwitch) {
  SimUnit tcpUnit(simOptions(SimKind::Tx, "7.0"));
  SimServer tcp(tcpUnit);
  ASSERT_TRUE(tcp.startTcp(0));
  SimUnit ptyUnit(simOptions(SimKind::Rx, "5.8"));
  SimServer pty(ptyUnit);
  ASSERT_TRUE(pty.startPty());
  view.port = QString::number(tcp.port());
  view.com = pty.slavePath();
  bool pkd = false;
  // Records the last value alone: the page is expected to be enabled with Ethernet and disabled
  // with the serial port.
  ctl->hooks.setPkdPageEnabled = [&](bool on) { pkd = on; };

  // Nothing open: the switch opens TCP only, the serial port stays closed.
  selectSerial(false);
  ctl->aEthernetExecute();
  EXPECT_TRUE(view.checks["aEthernet"]);
  EXPECT_FALSE(ctl->ports().SER.isOpen());
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioTcp);
  // The whole list is compared, so this also proves that the window list was refilled once and not
  // several times.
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

// Showing the log pauses the exchange and hiding it resumes it, but the timer may run again just
// when a port is open. work() and the timer are therefore checked separately: after startLink()
// with nothing open, work() is true and the timer is idle.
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
  EXPECT_FALSE(ctl->link().TIMER_POLLING.isActive()) << "nothing is open: no ticks";
  ctl->aLinkExecute();
  ASSERT_TRUE(ctl->ports().CLIENT && ctl->ports().CLIENT->isOpen());
  EXPECT_TRUE(ctl->link().TIMER_POLLING.isActive());

  // Makes sure the log has a line, so that comparing the shown lines with LIST_LINK is not a
  // comparison of two empty lists.
  ctl->link().WRITE_STR(QStringLiteral("line"));
  ctl->aSerLogExecute();
  EXPECT_TRUE(view.checks["aSerLog"]);
  EXPECT_FALSE(ctl->link().work());
  EXPECT_FALSE(ctl->link().TIMER_POLLING.isActive());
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
  // The second press hides the log again. work() returns to true, yet no port is open, so the
  // timer must stay idle.
  ctl->aSerLogExecute();
  EXPECT_TRUE(ctl->link().work());
  EXPECT_FALSE(ctl->link().TIMER_POLLING.isActive());
}

TEST_F(ControllerTest, ExchangeLogFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("exchange.log");
  ASSERT_TRUE(ctl->setExchangeLogFile(path));
  ctl->link().WRITE_STR(QStringLiteral("Начало передачи кадра: x"));
  // A second handle on the same file, while the controller still has it open: the line can be read
  // here because it was written through and not kept in a buffer.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Начало передачи кадра: x\n")) << "flushed per line";
  QString err;
  // The directory does not exist, so the file cannot be created; the call returns false and puts a
  // reason into err.
  EXPECT_FALSE(ctl->setExchangeLogFile(dir.filePath("no/such/dir/x.log"), &err));
  EXPECT_FALSE(err.isEmpty());
}

// ------------------------------------------------------------------ reply handlers

// The link ticked by hand over a scripted line; a SimUnit answers unless a test
// answers itself.
class HandlerTest : public ControllerTest {
 protected:
  // Keeps the frames sent in tr.sent and takes replies through feed(). The link points to it, so
  // it has to outlive the controller.
  linktest::ScriptTransport tr;
  SimUnit unit{simOptions(SimKind::Tx, "7.0")};
  // Read at the moment of each send, so a test can silence the unit or bring it back in the middle
  // of a run.
  bool answer = true;

  void SetUp() override {
    ControllerTest::SetUp();
    TLink_mb& l = ctl->link();
    // Two address bytes and two count bytes fix the layout the tests index into: 1 unit byte, 1
    // function byte, 2 address, 2 count, so the data of a write starts at offset 6.
    l.ModeByteAddress = 2;
    l.ModeByteCount = 2;
    l.setTransport(&tr);
    ctl->bindLink();
    // Comes after bindLink(), so that nothing ticks the link behind the test's back and each step
    // can be checked on its own.
    l.TIMER_POLLING.stop();
    l.OnEmptyReq = nullptr;  // no polling unless a test asks for it
    // The reply is fed while the link is still sending, so it is waiting when the next tick looks
    // for it.
    tr.onSend = [this](const QByteArray& f) {
      if (answer) tr.feed(unit.handleFrame(f));
    };
  }
  // Ticks until the queue is dry. Replies may queue further requests, which are served too; the
  // limit keeps a queue that refills itself from looping without end.
  void run(int limit = 2000) {
    for (int i = 0; i < limit && ctl->link().NUM_REQ > 0; ++i) ctl->link().OPERATE_MODBUS();
  }
  // Sends one read through the reply handler that the tests share for reads; the identifier tells
  // ONRDJKI() how to treat the data. It returns after the queue has been worked off, so the
  // effects can be checked at once.
  void read(const char* id, uint16_t addr, uint16_t count, uint8_t func = 73) {
    SET_RD_REQ(ctl->Req_def, 1, func, addr, count, QLatin1String(id));
    ctl->Req_def.OnData_Req = [this](bool& a) { ctl->ONRDJKI(a); };
    ctl->Req_def.WRITE_REQUEST();
    run();
  }
  // Lists the pending requests in the order they will be served, as identifier and byte count, for
  // example "rdLenStruct:16".
  QStringList queuedIds() const {
    QStringList ids;
    const TLink_mb& l = ctl->link();
    for (int i = 0; i < l.NUM_REQ; ++i) ids << l.FREQ[(l.N_REQ + i) % MAX_REQ].ID + ":" +
                                              QString::number(l.FREQ[(l.N_REQ + i) % MAX_REQ].COUNT_BYTE);
    return ids;
  }
};

// Takes the reply through its length check, the choice between Tx and Rx, and the version limit.
// The save offer is counted apart, as it comes with a sound reply even for a version that gets no
// check.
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
  // The send callback refers to this array, so each round changes the reply by rewriting it before
  // the request goes out.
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
    // The first two bytes come from the case, the rest are the same in each round. Between the
    // first two cases just 28 becomes 29 and 114 becomes 113, and that turns OK into an error.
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
    // The lengths are stored even when the check fails: the second case leaves 113 here while
    // FLAG_CHECK_STRUCT stays false. Below 6.3 nothing is stored and the 0 from memset() remains.
    EXPECT_EQ(store.LEN_STRS[1], c.copied ? c.txCmd : 0) << c.text;
    EXPECT_EQ(offers, before + 1) << c.text;
  }
  store.FLAG_CANCELED_SAVE_ALL = true;  // the offer is made once
  ctl->aLenStruct();
  run();
  // Five cases gave five offers; the short reply before them and this last one, after a cancelled
  // offer, gave none.
  EXPECT_EQ(offers, int(std::size(cases)));
}

// A refusal (function code OR 0x80) carries an exception code, never the
// answer byte, the context or the structure lengths asked for: nothing is
// decoded, the refusal is passed on by its identifier.
TEST_F(HandlerTest, RefusedRepliesAreNotDecoded) {
  struct Case { const char* id; uint16_t count; int dataBytes; };
  // rdJKI appears with 1 and with 108 data bytes, the second being the length of a real context.
  // The handler must therefore go by the function code and not by the size.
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
  // For function 73 (0x49) the reply carries 0xC9. The inner cast keeps a byte above 0x7F from
  // being sign-extended before the OR.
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
    // Comparing with a list of one also catches a refusal that is passed on twice.
    EXPECT_EQ(refused, QStringList{QLatin1String(c.id)}) << c.id;
    EXPECT_EQ(answers, 0) << c.id;
    EXPECT_EQ(store.TEST_ANSWER, 0) << c.id;
    EXPECT_EQ(store.CALIBR_ANSWER, 0) << c.id;
    EXPECT_EQ(ctl->contextsReceived(), contexts) << c.id;
    EXPECT_EQ(offers, 0) << c.id;
    EXPECT_EQ(store.LEN_STRS[0], 0) << c.id;
    EXPECT_FALSE(store.FLAG_CHECK_STRUCT) << c.id;
  }
  // The hooks refer to locals of this body, and the controller outlives them until TearDown().
  ctl->hooks = {};
}

TEST_F(HandlerTest, UnansweredOldJournalPagesAreRetriedFourTimes) {
  answer = false;
  int ended = 0;
  ctl->hooks.onEventReadFailed = [&] { ++ended; };
  // Set beforehand, so that false at the end shows that the failures took the link down.
  store.LINKED = true;
  SET_RD_REQ(ctl->Req_rdEEPROM, 1, 74, 3 * 128, 128, QStringLiteral("rdEvent"));
  ctl->Req_rdEEPROM.Count_in_waite = 1;
  // Without repeats by the link itself, a missing reply goes straight to the handler, so the
  // frames counted below are the handler's own retries: 1 first try and 4 repeats make 5.
  ctl->Req_rdEEPROM.Count_repeat = 0;
  ctl->Req_rdEEPROM.OnData_Req = [this](bool& a) { ctl->ONRDJKI(a); };
  ctl->Req_rdEEPROM.WRITE_REQUEST();
  run();
  EXPECT_EQ(tr.sent.size(), 5u);
  for (const QByteArray& f : tr.sent) EXPECT_EQ(f.mid(2, 2), QByteArray::fromHex("0180")) << "the same page";
  EXPECT_EQ(store.CNT_ERR_EV, 5);
  // The end of the journal read is reported once, after the last retry, although the error counter
  // reached 5.
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(store.LINKED);
  EXPECT_EQ(view.lamp(LinkLamp::Link), 1);
  EXPECT_EQ(view.tone, DisplayTone::Dark);
  EXPECT_EQ(view.syncCalls, 5);
  EXPECT_EQ(view.refreshVisCalls, 5);

  // A page that comes resets the count.
  answer = true;
  int pages = 0;
  // Adds 1 for a full page of 128 bytes; a page of another size would leave the count at 0.
  ctl->hooks.onEventPage = [&](const QByteArray& p, bool&) { pages += p.size() == 128; };
  read("rdEvent", 0, 128, 74);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(store.CNT_ERR_EV, 0);
  EXPECT_TRUE(store.LINKED);
}

// Shows what one context sets off: lamps and version are updated, follow-up reads join the queue,
// and the controller goes over to Ethernet by itself through the view's runConnect().
TEST_F(HandlerTest, ContextReplyAndVersionChange) {
  view.port = QString::number(closedPort());  // the Ethernet switch finds nobody: fine here
  ctl->aRead();
  ctl->link().OPERATE_MODBUS();  // no_operate -> begin: sent
  // Stops at the first context, so that the requests queued by its handler are still waiting when
  // the queue is listed. run() would have served them.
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
  // The test did not set this check; the controller did when it handled the reply.
  EXPECT_TRUE(view.checks["aEthernet"]);
  EXPECT_EQ(ctl->link().Mode_io, TLink_mb::ioTcp);
  EXPECT_EQ(view.connectCalls, 1);

  // The queue running dry polls again.
  run();
  // Connected after the queue has run dry, so the next tick finds it empty and EMPTYREQ() queues
  // one new context read.
  ctl->link().OnEmptyReq = [this](TLink_mb*) { ctl->EMPTYREQ(); };
  ctl->link().OPERATE_MODBUS();
  EXPECT_EQ(queuedIds(), QStringList{"rdJKI:108"});
}

// A reply with 1025 data bytes to a request for 108 is dropped before it has an effect: no context
// reaches the view, and the read lamp still holds its starting -1.
TEST_F(HandlerTest, OversizedReplyIsIgnored) {
  answer = false;
  tr.onSend = [&](const QByteArray& f) { tr.feed(linktest::replyFrame(1, uint8_t(f[1]), QByteArray(1025, '\x01'))); };
  read("rdJKI", 0, 108);
  EXPECT_EQ(view.contexts, 0);
  EXPECT_FALSE(store.LINKED);
  EXPECT_EQ(view.lamp(LinkLamp::Read), -1);
}

TEST_F(HandlerTest, ClockWriteCarriesTheTimeOfSending) {
  // A fixed clock makes the bytes of the frame predictable; the milliseconds are there to show
  // that they do not appear in it.
  ctl->setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 456)); });
  answer = false;
  ctl->aWriteClock();
  ctl->link().OPERATE_MODBUS();  // sent
  ASSERT_EQ(tr.sent.size(), 1u);
  // Unit 1, function 0x43 (67), address 0x0380 (896) and a count of 8 bytes.
  EXPECT_EQ(tr.sent[0].left(6), QByteArray::fromHex("01430380" "0008"));
  // Day 05, month 03, year 1A (26), hour 0E (14), minute 07, second 09, then two zero bytes.
  EXPECT_EQ(tr.sent[0].mid(6, 8), QByteArray::fromHex("0503 1A0E 0709 0000"));
  EXPECT_EQ(view.lamp(LinkLamp::Write), 3);
  // The reply was held back until now, so that the lamp could be seen at 3 between sending and
  // acknowledgement.
  tr.feed(unit.handleFrame(tr.sent[0]));
  run();
  EXPECT_EQ(view.lamp(LinkLamp::Write), 0) << "acknowledged";
}

// A write goes out only with its whole data block: with no block supplied
// (or a short one) nothing is sent, and the answer read of a test or
// calibration command is not queued either.
TEST_F(HandlerTest, WriteWithoutItsDataIsNotSent) {
  struct Case { const char* id; uint16_t addr; uint16_t count; QByteArray supplied; bool sent; };
  // The first three cases ask for 145 bytes and are given 0, 100 and 145; just the full block may
  // go out. The last identifier has no data hook of its own here.
  const Case cases[] = {
      {"wrParamTx", 144, 145, QByteArray(), false},
      {"wrParamTx", 144, 145, QByteArray(100, '\x11'), false},
      {"wrParamTx", 144, 145, QByteArray(145, '\x11'), true},
      {"wrTest", 864, 2, QByteArray(), false},
      {"wrEventTail", 0, 1, QByteArray(), false},
      {"wrSomethingElse", 0, 4, QByteArray(), false},
  };
  for (const Case& c : cases) {
    // The three hooks hand out the same block, so a case does not depend on which of them its
    // identifier leads to.
    ctl->hooks.paramPayload = [&c](const QString&, int) { return c.supplied; };
    ctl->hooks.testCommand = [&c] { return c.supplied; };
    ctl->hooks.eventTailPayload = [&c](uint16_t) { return c.supplied; };
    tr.sent.clear();
    answer = false;
    SET_WR_REQ(ctl->Req_def, 1, 67, c.addr, c.count, QLatin1String(c.id));
    ctl->Req_def.OnData_Req = [this](bool& s) { ctl->ONWRPARAM(s); };
    ctl->Req_def.WRITE_REQUEST();
    // One tick is enough: the data is asked for at sending time, and there the request is either
    // filled and sent or given up.
    ctl->link().OPERATE_MODBUS();
    EXPECT_EQ(!tr.sent.empty(), c.sent) << c.id << " " << c.supplied.size();
    if (c.sent) {
      // The block must arrive unchanged, starting after the six header bytes.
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
  // The code would be accepted if it were asked for. The empty passwordNames below shows that the
  // refusal comes before the dialog.
  prompt.passwords.push_back({true, QStringLiteral("9273"), QStringLiteral("Иванов")});
  ctl->aVivod();
  run();
  EXPECT_TRUE(tr.sent.empty());
  EXPECT_TRUE(prompt.passwordNames.isEmpty());
  EXPECT_EQ(prompt.messages, QStringList{store.SERVICE_CODE_PROBLEM});
  store.SERVICE_CODE_PROBLEM.clear();
  prompt.messages.clear();
}

// Goes through a wrong code, a cancelled dialog with the right code, and the right code confirmed.
// Just the last may send, and the unit's regime then goes from 2 to 0.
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
    // A cancelled dialog shows nothing; a wrong code is told.
    EXPECT_EQ(prompt.messages, c.accepted && !c.sent ? QStringList{QStringLiteral("Введён неправильный пароль\r")}
                                                     : QStringList());
  }
  EXPECT_EQ(prompt.passwordNames.first(), QStringLiteral("Неавторизованный пользователь"));
  EXPECT_EQ(prompt.passwordNames.last(), QStringLiteral("Иванов")) << "the name of the dialog becomes the passport user";
  EXPECT_EQ(store.passportUser(), QStringLiteral("Иванов"));
  // The list is cleared at the start of each round, so the one frame left here belongs to the
  // confirmed code.
  ASSERT_EQ(tr.sent.size(), 1u);
  // Address 0x038A (906) and a count of 2 bytes: the code itself is the data of the write.
  EXPECT_EQ(tr.sent[0].mid(2, 4), QByteArray::fromHex("038A0002"));
  EXPECT_EQ(tr.sent[0].mid(6, 2), QByteArray::fromHex("3924"));  // 9273, low byte first
  EXPECT_EQ(unit.regime(), 0);
  EXPECT_EQ((view.windowStatus[{QStringLiteral("Ttest_form"), 1}]), QStringLiteral("Выведен"));
  EXPECT_EQ((view.windowStatus[{QStringLiteral("Tcalibr_form"), 1}]), QStringLiteral("Выведен"));
  // The code never reaches the exchange log or a status text.
  for (const QString& line : ctl->link().LIST_LINK) EXPECT_FALSE(line.contains("39h  24h")) << line.toStdString();
  // Together with the loop above this covers both forms of the code: the two bytes as the log
  // prints them, and the decimal text.
  for (const QString& s : view.status) EXPECT_FALSE(s.contains("9273"));
}

// Entering the extended view takes the service code, leaving it does not. What follows depends on
// the link: without a unit the editor is refilled from memory, with one the parameters are queued
// for reading.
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
  // Remembered before going back, because an unchanged number is the proof that no password was
  // asked.
  const int asked = int(prompt.passwordNames.size());
  store.LINKED = true;
  store.BTX = true;
  store.VER_PO = 70;
  ctl->aExtend();  // back to the user view without a password; linked: parameters re-read
  EXPECT_FALSE(view.checks["aExtend"]);
  EXPECT_EQ(int(prompt.passwordNames.size()), asked);
  // No tick has run since the action, so both reads are still in the queue in the order they were
  // placed.
  EXPECT_EQ(queuedIds(), (QStringList{"rdParamTx:145", "rdParamLn:13"}));
}

}  // namespace
