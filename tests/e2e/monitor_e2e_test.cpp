// The real main window with its controller polling the simulated unit, over
// TCP on 127.0.0.1 and over a pseudo-terminal: what the window shows, what the
// version change sends, clock synchronisation, taking the unit out of
// service, and a unit that falls silent.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "common/mnemonic.h"
#include "app/main_controller.h"
#include "app/monitor_texts.h"
#include "app/request_catalog.h"
#include "common/crc16.h"
#include "common/ini_file.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "core/ui/shell_form.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "main_rig.h"
#include "tests/app/scripted_prompt.h"

namespace {

// PtyLink: the pseudo-terminal reached through a fixed name (a symbolic
// link), as a USB adapter keeps its name when it is plugged in again.
enum class Wire { Tcp, Pty, PtyLink };

// The program's main window, controller and two service windows against one unit.
class Monitor : public MainRig {
 public:
  Monitor(SimKind kind, const char* version, Wire wire, std::function<void(SimUnit&)> prepareUnit = {})
      : MainRig(unitOptions(kind, version), wire == Wire::Tcp, prepareUnit) {
    if (!started()) return;
    StartOptions o = wireOptions();
    if (wire == Wire::PtyLink) {
      link_ = dir.filePath("ttyZL0");
      QFile::link(server().slavePath(), link_);
      o.serialDevice = link_;
    }
    buildMain(o);
    test = std::make_unique<TShellForm>(QStringLiteral("Ttest_form"), QStringLiteral("Тест"));
    calibr = std::make_unique<TShellForm>(QStringLiteral("Tcalibr_form"), QStringLiteral("Калибровка"));
    start();
  }
  ~Monitor() override {
    form.reset();  // writes config.ini through the binding
  }

  // The fixed port name now leads to another pseudo-terminal.
  void relink(const QString& target) {
    QFile::remove(link_);
    QFile::link(target, link_);
  }
  QString linkName() const { return link_; }

  std::unique_ptr<TShellForm> test, calibr;

 private:
  QString link_;
};

const QColor kBright(0, 255, 0);
const QColor kDark(0, 128, 0);

// The window shows the unit's context: header, version, mode, clock, lamps.
void expectShowsContext(Monitor& m, const char* header) {
  const QByteArray reply = m.unit().hostRam(0, CONTEXT_REPLY_SIZE);
  TCONTEXT c;
  std::memcpy(&c, reply.constData() + CONTEXT_REPLY_CONTEXT, sizeof c);
  ASSERT_TRUE(m.moreContexts(2));
  Tmain_form& f = *m.form;
  EXPECT_EQ(f.lblDeviceHeader->text(), QString::fromUtf8(header));
  EXPECT_EQ(f.lblVerPo->text(), QStringLiteral("ВЕРСИЯ ПО ") + monitor::versionText(c));
  EXPECT_EQ(f.lblRegime->text(), QStringLiteral("Режим : Введён"));
  static const QRegularExpression clock(QStringLiteral("^\\d\\d : \\d\\d : \\d\\d      \\d{1,2} \\S+ 20\\d\\dг$"));
  EXPECT_TRUE(clock.match(f.lblDataTime->text()).hasMatch()) << f.lblDataTime->text().toStdString();
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(f.led_pa[i]->ZlpLed(), (c.LAMP[i / 8] >> (i % 8)) & 1 ? RED_LED : GRAY_LED) << "ПА" << i + 1;
  EXPECT_EQ(f.led_kch->ZlpLed(), c.SIGN & 0x01 ? GREEN_LED : GRAY_LED);
  EXPECT_EQ(f.led_alarm->ZlpLed(), c.SIGN & 0x80 ? GRAY_LED : RED_LED);
  EXPECT_EQ(f.led_ser->ZlpLed(), GREEN_LED);
  EXPECT_EQ(f.led_link->ZlpLed(), GREEN_LED);
  EXPECT_EQ(f.led_read->ZlpLed(), GREEN_LED);
  EXPECT_EQ(f.displayColor(), kBright);
  EXPECT_FALSE(f.lblStr1->text().isEmpty());
}

TEST(MonitorE2E, TransmitterSevenOverTcp) {
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.VER_PO == 70; }));
  expectShowsContext(m, "ZOD \"Зарник\" Tx");
  EXPECT_TRUE(m.store.BTX);
  EXPECT_TRUE(m.store.LINKED);
  // The version change read the structure lengths and the transmitter block.
  ASSERT_TRUE(zltest::waitFor([&] { return m.sentCount("rdParamTx") > 0; }));
  EXPECT_EQ(m.sentCount("rdLenStruct"), 1);
  EXPECT_TRUE(m.sentLine("rdLenStruct").contains(QStringLiteral("адрес обращения 02E0h,    кол-во байт 16,")));
  EXPECT_TRUE(m.sentLine("rdParamTx").contains(QStringLiteral("адрес обращения 0090h,    кол-во байт 145,")));
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.FLAG_CHECK_STRUCT; }));
  EXPECT_EQ(m.form->statusText(1), QStringLiteral("Контроль структур Tx = OK"));
  // Firmware 7.0 speaks Ethernet: the link stays on (reopens) TCP, same peer.
  EXPECT_TRUE(m.action("aEthernet")->isChecked());
  EXPECT_TRUE(m.form->gbTCP->isVisibleTo(m.form.get()));
  EXPECT_FALSE(m.form->gbCOM->isVisibleTo(m.form.get()));
  EXPECT_EQ(m.ctl->link().Mode_io, TLink_mb::ioTcp);
  EXPECT_EQ(m.form->edTcpAddr->text(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(m.moreContexts(5)) << "polling goes on after the switch";
  EXPECT_EQ(m.form->statusText(0), QStringLiteral("TCP : порт=%1, адрес=127.0.0.1").arg(m.server().port()));
  // With ZL_SCREENSHOT_DIR set, a picture of the live window (start view left).
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    m.form->leaveStartView();
    m.form->REFRESH_VIS(false);
    m.moreContexts(3);
    m.form->grab().save(shots + "/monitor_tx70.png");
  }
}

TEST(MonitorE2E, ReceiverFiveEightOverPseudoTerminal) {
  Monitor m(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(zltest::waitFor([&] { return m.store.VER_PO == 58; }));
  expectShowsContext(m, "ZOD \"Зарник\" Rx");
  EXPECT_TRUE(m.store.BRX);
  ASSERT_TRUE(zltest::waitFor([&] { return m.sentCount("rdParamRx") > 0; }));
  EXPECT_EQ(m.sentCount("rdLenStruct"), 1);
  EXPECT_TRUE(m.sentLine("rdParamRx").contains(QStringLiteral("кол-во байт 207,")));
  EXPECT_FALSE(m.store.FLAG_CHECK_STRUCT) << "no structure check below 6.3";
  // Firmware 5.8 stays on the serial line, reopened.
  EXPECT_FALSE(m.action("aEthernet")->isChecked());
  EXPECT_TRUE(m.form->gbCOM->isVisibleTo(m.form.get()));
  EXPECT_EQ(m.ctl->link().Mode_io, TLink_mb::ioNormal);
  EXPECT_TRUE(m.ctl->ports().SER.isOpen());
  EXPECT_EQ(m.form->cbPort->currentText(), m.server().slavePath());
  EXPECT_TRUE(m.moreContexts(5));
}

TEST(MonitorE2E, ClockSynchronisationReachesTheUnit) {
  const qint64 skew = 3LL * 86400 * 1000;  // the unit runs three days behind
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp, [&](SimUnit& u) {
    const QDateTime past = QDateTime::currentDateTime().addMSecs(-skew);
    QByteArray frame = QByteArray::fromHex("014303800008") + catalog::payloadWrClock(past);
    const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    u.handleFrame(frame);
  });
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(m.moreContexts(3));
  auto unitTime = [&] {
    const TCLOCK t = m.unit().clock();
    return QDateTime(QDate(2000 + t.YEAR, t.MONTH, t.DAY), QTime(t.HOUR, t.MIN, t.SEC));
  };
  EXPECT_GT(qAbs(unitTime().secsTo(QDateTime::currentDateTime())), 86400);
  m.form->actionList().execute(QStringLiteral("aWriteClock"));
  ASSERT_TRUE(zltest::waitFor([&] { return qAbs(unitTime().secsTo(QDateTime::currentDateTime())) <= 2; }));
  EXPECT_EQ(m.sentCount("wrClock"), 1);
  const QDate today = QDate::currentDate();
  ASSERT_TRUE(zltest::waitFor([&] {
    return m.form->lblDataTime->text().contains(QStringLiteral(" %1 ").arg(today.day()) +
                                                monitor::monthText(today.month()));
  })) << m.form->lblDataTime->text().toStdString();
}

TEST(MonitorE2E, OutOfServiceNeedsTheServiceCode) {
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(m.moreContexts(3));
  ASSERT_EQ(m.unit().regime(), 2);

  m.prompt.passwords.push_back({true, QStringLiteral("1111"), QString()});
  m.form->actionList().execute(QStringLiteral("aVivod"));
  EXPECT_EQ(m.prompt.messages, QStringList{QStringLiteral("Введён неправильный пароль\r")});
  ASSERT_TRUE(m.moreContexts(3));
  EXPECT_EQ(m.sentCount("wrVivod"), 0);
  EXPECT_EQ(m.unit().regime(), 2);

  m.prompt.passwords.push_back({true, QStringLiteral("9273"), QString()});
  m.form->actionList().execute(QStringLiteral("aVivod"));
  ASSERT_TRUE(zltest::waitFor([&] { return m.unit().regime() == 0; }));
  ASSERT_TRUE(zltest::waitFor([&] { return m.form->lblRegime->text() == QStringLiteral("Режим : Выведен"); }));
  EXPECT_EQ(m.test->statusText(1), QStringLiteral("Выведен"));
  EXPECT_EQ(m.calibr->statusText(1), QStringLiteral("Выведен"));
  EXPECT_EQ(m.form->led_write->ZlpLed(), GRAY_LED);
  EXPECT_EQ(m.prompt.messages.size(), 1);
}

// The unit refuses "wrVivod" (function code OR 0x80): the service windows and
// the main window say so, and the out-of-service state is not claimed.
TEST(MonitorE2E, RefusedOutOfServiceIsNotClaimed) {
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(m.moreContexts(3));
  ASSERT_EQ(m.unit().regime(), 2);
  int refusals = 0;
  m.unit().setRefusal([&](uint8_t, uint8_t func, int addr) {
    const bool r = func == FN_WRITE_DATA_HOST_RAM && addr == 906;
    refusals += r;
    return r;
  });
  const QString refused = QStringLiteral("Аппарат отклонил запрос: вывод из работы не выполнен");
  m.prompt.passwords.push_back({true, QStringLiteral("9273"), QString()});
  m.form->actionList().execute(QStringLiteral("aVivod"));
  ASSERT_TRUE(zltest::waitFor([&] { return m.test->statusText(1) == refused; }));
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(m.calibr->statusText(1), refused);
  EXPECT_EQ(m.form->statusText(1), refused);
  ASSERT_TRUE(m.moreContexts(2));
  EXPECT_EQ(m.unit().regime(), 2);
  EXPECT_NE(m.form->lblRegime->text(), QStringLiteral("Режим : Выведен"));
  EXPECT_EQ(m.form->led_write->ZlpLed(), GRAY_LED);
}

TEST(MonitorE2E, SilentUnitAndItsReturn) {
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(m.started());
  ASSERT_TRUE(m.moreContexts(3));
  SimFaults silent;
  silent.silence.rate = 1.0;
  m.server().setFaults(silent);
  ASSERT_TRUE(zltest::waitFor([&] { return m.form->led_link->ZlpLed() == RED_LED; }, 8000));
  EXPECT_EQ(m.form->displayColor(), kDark);
  EXPECT_FALSE(m.store.LINKED);
  EXPECT_FALSE(m.action("aWriteClock")->isVisible()) << "REFRESH_VIS after the failure";
  EXPECT_TRUE(m.form->PanelHide->isVisibleTo(m.form.get())) << "the start view is still on";

  m.server().setFaults(SimFaults{});
  ASSERT_TRUE(zltest::waitFor([&] { return m.form->led_link->ZlpLed() == GREEN_LED; }, 8000));
  ASSERT_TRUE(m.moreContexts(2));
  EXPECT_EQ(m.form->displayColor(), kBright);
  EXPECT_TRUE(m.store.LINKED);
}

// The unit closes the TCP connection (a restart): the window shows the
// connection as lost at once, says so in Russian in the status bar and the
// exchange log, and connects again by itself when the unit is back.
TEST(MonitorE2E, DroppedTcpConnectionComesBackByItself) {
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(m.started());
  m.ctl->setReconnectInterval(300);
  QStringList log;
  m.ctl->link().onLogLine = [&](const QString& l) { log << l; };
  ASSERT_TRUE(m.moreContexts(3));
  const int connections = m.server().connectionsAccepted();

  SimFaults drop;
  drop.drop.count = 1;
  m.server().setFaults(drop);
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
  Tmain_form& f = *m.form;
  EXPECT_TRUE(f.statusText(0).startsWith(QStringLiteral("Связь с устройством потеряна (TCP 127.0.0.1:%1): "
                                                        "устройство закрыло соединение")
                                             .arg(m.server().port())))
      << f.statusText(0).toStdString();
  EXPECT_FALSE(f.statusText(0).contains(QStringLiteral("TCP : порт=")));
  EXPECT_EQ(f.led_ser->ZlpLed(), RED_LED);
  EXPECT_EQ(f.led_link->ZlpLed(), RED_LED);
  EXPECT_EQ(f.led_read->ZlpLed(), GRAY_LED);
  EXPECT_EQ(f.displayColor(), kDark);
  EXPECT_NE(mnemonic::plain(m.action("aLink")->text()), QStringLiteral("Отключить"));
  EXPECT_EQ(f.btnLink->text(), m.action("aLink")->text());
  EXPECT_FALSE(m.store.LINKED);
  EXPECT_TRUE(log.join('\n').contains(QStringLiteral("Связь с устройством потеряна"))) << "the exchange log says so";

  // Back by itself: a new connection, polling again, the window as connected.
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Open; }, 8000));
  EXPECT_TRUE(zltest::waitFor([&] { return m.server().connectionsAccepted() > connections; }));
  ASSERT_TRUE(m.moreContexts(3));
  EXPECT_EQ(f.statusText(0), QStringLiteral("TCP : порт=%1, адрес=127.0.0.1").arg(m.server().port()));
  EXPECT_EQ(f.statusText(1).left(21), QStringLiteral("Связь восстановлена ("));
  EXPECT_EQ(f.led_ser->ZlpLed(), GREEN_LED);
  EXPECT_EQ(f.led_link->ZlpLed(), GREEN_LED);
  EXPECT_EQ(f.displayColor(), kBright);
  EXPECT_EQ(mnemonic::plain(m.action("aLink")->text()), QStringLiteral("Отключить"));
  EXPECT_TRUE(m.store.LINKED);
  EXPECT_TRUE(log.join('\n').contains(QStringLiteral("Связь восстановлена")));
  // Lost again: the recovery told before goes, the loss stands alone.
  m.server().setFaults(drop);
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
  EXPECT_TRUE(f.statusText(0).startsWith(QStringLiteral("Связь с устройством потеряна"))) << f.statusText(0).toStdString();
  EXPECT_FALSE(f.statusText(1).contains(QStringLiteral("Связь восстановлена"))) << f.statusText(1).toStdString();
  m.ctl->link().onLogLine = nullptr;
}

// While the unit is away, "Остановить" ends the reconnection: nothing looks
// connected and nothing is tried any more.
TEST(MonitorE2E, LostConnectionStoppedByTheUser) {
  Monitor m(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(m.started());
  m.ctl->setReconnectInterval(200);
  ASSERT_TRUE(m.moreContexts(3));
  m.server().stop();  // the unit goes away for good
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
  zltest::waitFor([] { return false; }, 500);  // a few refused attempts
  EXPECT_TRUE(m.form->statusText(0).contains(QStringLiteral("повторное подключение"))) << m.form->statusText(0).toStdString();
  m.form->btnLink->click();
  EXPECT_EQ(m.ctl->linkState(), MainController::LinkState::Off);
  EXPECT_EQ(m.form->statusText(0), QStringLiteral("Отключён TCP клиент"));
  EXPECT_EQ(mnemonic::plain(m.action("aLink")->text()), QStringLiteral("Подключить"));
  EXPECT_EQ(m.form->led_ser->ZlpLed(), GRAY_LED);
  EXPECT_EQ(m.form->led_link->ZlpLed(), GRAY_LED);
  EXPECT_EQ(m.form->led_read->ZlpLed(), GRAY_LED);
  EXPECT_EQ(m.form->displayColor(), kDark);
  zltest::waitFor([] { return false; }, 500);
  EXPECT_EQ(m.ctl->linkState(), MainController::LinkState::Off);
  EXPECT_FALSE(m.ctl->ports().CLIENT);
}

// The serial device disappears (the other end of the pseudo-terminal closes,
// as when a USB adapter is pulled) and comes back under the same name.
TEST(MonitorE2E, PseudoTerminalClosesAndComesBack) {
  Monitor m(SimKind::Rx, "5.8", Wire::PtyLink);
  ASSERT_TRUE(m.started());
  m.ctl->setReconnectInterval(200);
  ASSERT_TRUE(m.moreContexts(3));
  ASSERT_TRUE(m.ctl->ports().SER.isOpen());

  m.server().stop();
  // The name goes with the device (the freed pseudo-terminal number may be
  // taken by another program at once).
  QFile::remove(m.linkName());
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
  EXPECT_TRUE(m.form->statusText(0).startsWith(QStringLiteral("Связь с устройством потеряна (") + m.linkName() + "): "))
      << m.form->statusText(0).toStdString();
  EXPECT_EQ(m.form->led_ser->ZlpLed(), RED_LED);
  EXPECT_FALSE(m.ctl->ports().SER.isOpen()) << "the dead line is closed";
  zltest::waitFor([] { return false; }, 500);  // away for a while: attempts fail
  EXPECT_EQ(m.ctl->linkState(), MainController::LinkState::Lost);

  SimServer again(m.unit());
  ASSERT_TRUE(again.startPty());
  m.relink(again.slavePath());
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Open; }, 8000));
  ASSERT_TRUE(m.moreContexts(3));
  EXPECT_EQ(m.form->statusText(0), QStringLiteral("открыт порт ") + m.linkName());
  EXPECT_EQ(m.form->led_ser->ZlpLed(), GREEN_LED);
  EXPECT_TRUE(m.store.LINKED);
  m.ctl->aLinkExecute();  // off before the second unit goes
  again.stop();
}

// Started with no unit at the remembered address: the failure is told in
// Russian, and the start panel connects to the address the user types.
TEST(MonitorE2E, StartWithoutUnitThenConnectFromTheStartPanel) {
  SimUnit unit(SimOptions{});
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp(0));
  QTemporaryDir dir;
  {
    QFile f(dir.filePath("config.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[main_form]\nethernet=1\ntcp_addr=127.0.0.1\ntcp_port=1\ncom_port=/dev/ttyUSB3\n");
    QFile g(dir.filePath("serial.ini"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("[serial]\nportname=ttyS9\n");
  }
  TStore store;
  ScriptedPrompt prompt;
  MainController ctl(store, prompt, dir.filePath("serial.ini"));
  ctl.setPollingPeriod(30);  // the program's own period
  auto form = std::make_unique<Tmain_form>(store, prompt);
  form->setConfigPath(dir.filePath("config.ini"));
  auto binding = std::make_unique<MainBinding>(*form, ctl);
  binding->portScan = [] { return QStringList(); };
  form->FormCreate();
  form->show();
  EXPECT_EQ(ctl.linkState(), MainController::LinkState::Off);
  EXPECT_EQ(ctl.link().PortName, QStringLiteral("ttyUSB3")) << "the window's port name wins over serial.ini's";
  EXPECT_TRUE(form->statusText(0).startsWith(QStringLiteral("Не удалось подключиться к 127.0.0.1:1: ")))
      << form->statusText(0).toStdString();
  EXPECT_TRUE(form->PanelHide->isVisibleTo(form.get()));
  EXPECT_EQ(form->cbStartMode->currentIndex(), 1);
  EXPECT_EQ(form->edStartPort->text(), QStringLiteral("1"));

  form->edStartPort->setText(QString::number(server.port()));
  form->btnStartLink->click();
  ASSERT_TRUE(zltest::waitFor([&] { return store.LINKED && ctl.contextsReceived() >= 2; }));
  EXPECT_EQ(form->statusText(0), QStringLiteral("TCP : порт=%1, адрес=127.0.0.1").arg(server.port()));
  EXPECT_EQ(form->led_ser->ZlpLed(), GREEN_LED);
  form.reset();
  binding.reset();
  EXPECT_EQ(IniFile(dir.filePath("config.ini")).readString("main_form", "tcp_port", "?"), QString::number(server.port()))
      << "a choice made in the window is saved";
}

// The asynchronous serial port: its reader stops on the hung-up line and the
// connection shows as lost, with the device named. (The asynchronous port
// takes devices under /dev only, so the return under the same name is shown
// with the synchronous port above.)
TEST(MonitorE2E, AsynchronousPortLossIsShown) {
  Monitor m(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(m.started());
  m.ctl->setReconnectInterval(200);
  ASSERT_TRUE(m.moreContexts(2));
  m.ctl->aLinkModeAsyncExecute();
  ASSERT_TRUE(m.ctl->ports().COM.isActive()) << m.form->statusText(0).toStdString();
  ASSERT_TRUE(m.moreContexts(3));
  const QString dev = m.server().slavePath();

  m.server().stop();
  ASSERT_TRUE(zltest::waitFor([&] { return m.ctl->linkState() == MainController::LinkState::Lost; }, 8000));
  EXPECT_TRUE(m.form->statusText(0).startsWith(QStringLiteral("Связь с устройством потеряна (") + dev + "): "))
      << m.form->statusText(0).toStdString();
  EXPECT_FALSE(m.ctl->ports().COM.isActive());
  EXPECT_EQ(m.form->led_ser->ZlpLed(), RED_LED);
  zltest::waitFor([] { return false; }, 500);  // attempts fail: the device is gone
  EXPECT_TRUE(m.prompt.messages.isEmpty()) << "failed attempts ask nothing";
  m.form->btnLink->click();
  EXPECT_EQ(m.ctl->linkState(), MainController::LinkState::Off);
  EXPECT_EQ(m.form->statusText(0), QStringLiteral("порт отключён"));
}

// A dialog shown while the settings are read runs the event loop: the link,
// whose polling period was set just before, already polls the empty queue.
// The first context read of the start must not come on top of that one.
TEST(MonitorE2E, StartWithoutUnitQueuesOneContextRead) {
  struct SlowPrompt : ScriptedPrompt {
    PasswordAnswer password(const QString& userName) override {
      zltest::waitFor([] { return false; }, 300);  // the user types
      return ScriptedPrompt::password(userName);
    }
  };
  QTemporaryDir dir;
  {
    QFile f(dir.filePath("config.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[main_form]\next_view=1\n");
  }
  TStore store;
  SlowPrompt prompt;
  prompt.passwords.push_back({true, QStringLiteral("9273"), QString()});
  MainController ctl(store, prompt, dir.filePath("serial.ini"));
  ctl.setPollingPeriod(30);  // the program's own period
  auto form = std::make_unique<Tmain_form>(store, prompt);
  form->setConfigPath(dir.filePath("config.ini"));
  auto binding = std::make_unique<MainBinding>(*form, ctl);
  binding->portScan = [] { return QStringList(); };
  form->FormCreate();
  EXPECT_TRUE(form->developerView());
  auto contextReads = [&] {
    const TLink_mb& l = ctl.link();
    int n = 0;
    for (int i = 0; i < l.NUM_REQ; ++i) n += l.FREQ[(l.N_REQ + i) % MAX_REQ].ID == QLatin1String("rdJKI");
    return n;
  };
  EXPECT_EQ(contextReads(), 1);
  for (int i = 0; i < 30; ++i) {
    zltest::waitFor([] { return false; }, 10);
    EXPECT_LE(contextReads(), 1);
  }
  form.reset();  // writes config.ini through the binding
  binding.reset();
}

}  // namespace
