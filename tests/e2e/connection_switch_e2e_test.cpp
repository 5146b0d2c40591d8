// The connection group of the main window, used as a user without the
// service code would: the start view left, the user view (no developer
// menu), the link switched from the serial port to Ethernet, the address of
// a unit typed in, connected; switched off, back to the serial port and
// connected to a unit on a pseudo-terminal. The choice is not open to
// change while connected.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_controller.h"
#include "app/ui/action_list.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "common/ini_file.h"
#include "core/store.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

SimOptions unitOptions(SimKind kind, const char* version) {
  SimOptions o;
  o.kind = kind;
  o.version = QLatin1String(version);
  o.eventIntervalMs = 0;
  return o;
}

void typeInto(QLineEdit* e, const QString& text) {
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

}  // namespace

TEST(ConnectionSwitchE2E, SerialToEthernetAndBackWithoutTheServiceCode) {
  // An Ethernet unit (firmware 7.0) on TCP and a serial one (5.8) on a pseudo-terminal.
  SimUnit tcpUnit(unitOptions(SimKind::Tx, "7.0"));
  SimServer tcpServer(tcpUnit);
  ASSERT_TRUE(tcpServer.startTcp(0));
  SimUnit ptyUnit(unitOptions(SimKind::Rx, "5.8"));
  SimServer ptyServer(ptyUnit);
  ASSERT_TRUE(ptyServer.startPty());

  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  auto app = std::make_unique<AppAssembly>(store, prompt, dir.filePath("serial.ini"));
  app->controller->setPollingPeriod(30);
  app->buildWindows(StartOptions{}, [&] { return dir.path() + QStringLiteral("/Files/"); });
  Tmain_form& w = *app->mainForm;
  w.setConfigPath(dir.filePath("config.ini"));
  w.hooks.quitApplication = [] {};
  // The port scan finds the pseudo-terminal; no port is remembered, so
  // nothing connects by itself.
  const QString pty = ptyServer.slavePath();
  app->binding->portScan = [pty] { return QStringList{pty}; };
  w.FormCreate();
  w.show();

  ASSERT_TRUE(store.FLAG_MIN_VIEW);
  ASSERT_FALSE(w.developerView());
  ASSERT_FALSE(w.action(QStringLiteral("aEthernet"))->isVisible());  // the developer's switch is out of reach
  w.leaveStartView();  // as the start panels do
  ASSERT_TRUE(w.cbLinkMode->isVisible());
  EXPECT_EQ(w.cbLinkMode->currentIndex(), 0);
  EXPECT_TRUE(w.gbCOM->isVisible());
  // The port found is opened at start: while it is, mode and port stay as they are.
  ASSERT_TRUE(w.action(QStringLiteral("aLink"))->isChecked());
  EXPECT_FALSE(w.cbLinkMode->isEnabled());
  EXPECT_FALSE(w.cbPort->isEnabled());
  // Switched off, the choice is open.
  QTest::mouseClick(w.btnLink, Qt::LeftButton);
  ASSERT_FALSE(w.action(QStringLiteral("aLink"))->isChecked());
  ASSERT_TRUE(w.cbLinkMode->isEnabled());
  EXPECT_TRUE(w.cbPort->isEnabled());

  // Ethernet chosen: the address fields show, nothing connects yet.
  w.cbLinkMode->setFocus();
  QTest::keyClick(w.cbLinkMode, Qt::Key_Down);
  EXPECT_TRUE(w.ethernetMode());
  EXPECT_TRUE(w.gbTCP->isVisible());
  EXPECT_FALSE(w.gbCOM->isVisible());
  EXPECT_FALSE(w.action(QStringLiteral("aLink"))->isChecked());
  EXPECT_EQ(app->controller->linkState(), MainController::LinkState::Off);
  EXPECT_EQ(app->controller->link().Mode_io, TLink_mb::ioTcp);
  EXPECT_EQ(tcpServer.connectionsAccepted(), 0);

  typeInto(w.edTcpAddr, QStringLiteral("127.0.0.1"));
  typeInto(w.edTcpPort, QString::number(tcpServer.port()));
  QTest::mouseClick(w.btnLink, Qt::LeftButton);
  ASSERT_TRUE(zltest::waitFor([&] { return tcpServer.contextReadsReceived() >= 5 && store.LINKED; }, 20000));
  EXPECT_EQ(store.VER_PO, 70);
  // Connected: mode, port and address are not to be changed now.
  EXPECT_FALSE(w.cbLinkMode->isEnabled());
  EXPECT_FALSE(w.edTcpAddr->isEnabled());
  EXPECT_FALSE(w.edTcpPort->isEnabled());

  // Switched off: the choice is open again; back to the serial port.
  QTest::mouseClick(w.btnLink, Qt::LeftButton);
  ASSERT_EQ(app->controller->linkState(), MainController::LinkState::Off);
  EXPECT_TRUE(w.cbLinkMode->isEnabled());
  EXPECT_TRUE(w.edTcpAddr->isEnabled());
  const int tcpReads = tcpServer.contextReadsReceived();
  w.cbLinkMode->setFocus();
  QTest::keyClick(w.cbLinkMode, Qt::Key_Up);
  EXPECT_FALSE(w.ethernetMode());
  EXPECT_TRUE(w.gbCOM->isVisible());
  EXPECT_TRUE(w.cbPort->isEnabled());
  EXPECT_EQ(w.cbPort->currentText(), pty);
  EXPECT_EQ(app->controller->linkState(), MainController::LinkState::Off);
  QTest::mouseClick(w.btnLink, Qt::LeftButton);
  ASSERT_TRUE(zltest::waitFor([&] { return ptyServer.contextReadsReceived() >= 5 && store.LINKED && store.VER_PO == 58; },
                              20000));
  EXPECT_FALSE(w.cbPort->isEnabled());
  EXPECT_LE(tcpServer.contextReadsReceived(), tcpReads + 1);  // the TCP unit is no longer asked

  // The choice is kept as the program keeps it: serial mode, and the
  // address and port used last for Ethernet.
  ASSERT_TRUE(w.CLOSE_INI());
  IniFile ini(dir.filePath("config.ini"));
  EXPECT_FALSE(ini.readBool(QStringLiteral("main_form"), QStringLiteral("ethernet"), true));
  EXPECT_EQ(ini.readString(QStringLiteral("main_form"), QStringLiteral("tcp_addr"), QString()), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(ini.readString(QStringLiteral("main_form"), QStringLiteral("tcp_port"), QString()),
            QString::number(tcpServer.port()));
  app.reset();
  tcpServer.stop();
  ptyServer.stop();
}
