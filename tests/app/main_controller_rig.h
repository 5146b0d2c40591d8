/*
 * Lets a test press the main controller's actions and then look at what it told the window. The
 * fake view is both input (check marks, address, port) and record (texts, lamps, contexts), and
 * its runConnect() calls back into the controller, so SetUp() joins the two before a test acts.
 * ControllerTest leaves the ports to the controller. HandlerTest puts a scripted transport under
 * the link and stops the polling timer, so requests move on as run() calls OPERATE_MODBUS(). The
 * simulated unit answers from inside the send callback unless the test clears the answer flag.
 */
#pragma once
// The main controller on a recording view: connection tests drive it against
// real sockets and pseudo-terminals, reply tests over a scripted line that a
// simulated unit answers, ticked by hand.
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

namespace mctltest {

// The window as the controller sees it, recording what it is told.
struct FakeView : MainView {
  MainController* ctl = nullptr;
  QHash<QString, bool> checks;
  QHash<QString, QPair<QString, QString>> looks;
  QHash<QString, QString> icons;
  QString addr = QStringLiteral("127.0.0.1"), port = QStringLiteral("1"), com;
  QString status[3];
  // Counts a repeat of the same text too, so a test can tell a skipped write from one that wrote
  // the old text again.
  int statusWrites[3] = {};
  QMap<QPair<QString, int>, QString> windowStatus;
  // -1 marks a lamp that has not been set yet, which 0 could not show because the controller sets
  // 0 itself.
  int lamps[4] = {-1, -1, -1, -1};
  int lampCalls = 0;
  DisplayTone tone = DisplayTone::Bright;
  int contexts = 0;
  monitor::ContextView last;
  int refreshVisCalls = 0, syncCalls = 0, connectCalls = 0;
  QList<bool> fills;
  bool logShown = false;
  QStringList logLines;

  bool actionChecked(const QString& a) const override { return checks.value(a); }
  void setActionChecked(const QString& a, bool on) override { checks[a] = on; }
  void setActionLook(const QString& a, const QString& c, const QString& h, const QString& icon) override {
    looks[a] = {c, h};
    // An empty icon name leaves the icon recorded earlier in place, while caption and hint are
    // replaced.
    if (!icon.isEmpty()) icons[a] = icon;
  }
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
  void hideExchangeLog() override { logShown = false; }

  int lamp(LinkLamp l) const { return lamps[int(l)]; }
  QString caption(const char* a) const { return looks.value(QLatin1String(a)).first; }
  QString hint(const char* a) const { return looks.value(QLatin1String(a)).second; }
};

// A TCP port on 127.0.0.1 with nobody listening.
inline uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // The socket was bound with port 0, so the kernel picked a free one; getsockname() reads it back
  // and needs n to hold the buffer size on entry.
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

inline SimOptions simOptions(SimKind kind, const char* version) {
  SimOptions o;
  o.kind = kind;
  o.version = QLatin1String(version);
  o.eventIntervalMs = 0;
  return o;
}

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
  // Runs before the derived fixture's members are destroyed, so the controller goes while the
  // transport its link points to still exists.
  void TearDown() override { ctl.reset(); }

  void selectTcp() {
    view.checks["aEthernet"] = true;
    ctl->connectLinkPart();
  }
  void selectSerial(bool async) {
    view.checks["aEthernet"] = false;
    view.checks["aLinkModeAsync"] = async;
    ctl->connectLinkPart();
  }
};

// The link ticked by hand over a scripted line; a SimUnit answers unless a test
// answers itself.
class HandlerTest : public ControllerTest {
 protected:
  linktest::ScriptTransport tr;
  SimUnit unit{simOptions(SimKind::Tx, "7.0")};
  bool answer = true;

  void SetUp() override {
    ControllerTest::SetUp();
    TLink_mb& l = ctl->link();
    l.ModeByteAddress = 2;
    l.ModeByteCount = 2;
    l.setTransport(&tr);
    ctl->bindLink();
    // Stopped after bindLink(), so that from here on the ticks come from the test alone.
    l.TIMER_POLLING.stop();
    l.OnEmptyReq = nullptr;  // no polling unless a test asks for it
    tr.onSend = [this](const QByteArray& f) {
      if (answer) tr.feed(unit.handleFrame(f));
    };
  }
  void run(int limit = 2000) {
    // The tick limit ends the loop even when handlers keep queueing new requests and NUM_REQ does
    // not reach 0.
    for (int i = 0; i < limit && ctl->link().NUM_REQ > 0; ++i) ctl->link().OPERATE_MODBUS();
  }
  void read(const char* id, uint16_t addr, uint16_t count, uint8_t func = 73) {
    SET_RD_REQ(ctl->Req_def, 1, func, addr, count, QLatin1String(id));
    ctl->Req_def.OnData_Req = [this](bool& a) { ctl->ONRDJKI(a); };
    ctl->Req_def.WRITE_REQUEST();
    run();
  }
  QStringList queuedIds() const {
    QStringList ids;
    const TLink_mb& l = ctl->link();
    // The queue is a ring: pending requests start at N_REQ and wrap at MAX_REQ. An entry reads
    // like "rdJKI:108", identifier and byte count.
    for (int i = 0; i < l.NUM_REQ; ++i) ids << l.FREQ[(l.N_REQ + i) % MAX_REQ].ID + ":" +
                                              QString::number(l.FREQ[(l.N_REQ + i) % MAX_REQ].COUNT_BYTE);
    return ids;
  }
};

}  // namespace mctltest
