#pragma once
// The start every end-to-end fixture shares: a simulated unit served over
// TCP or a pseudo-terminal, and the program's main window, link controller
// (polling at the program's own 30 ms, the frames it sends recorded) and binding pointed at it.
// A fixture derives from it: buildMain() with the start options, then its
// own windows, then start(). Its destructor lets the main window go first
// (form.reset()) and then its own parts; the binding, the controller and
// the unit's server go last, here.
#include <QAction>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/app_options.h"
#include "app/main_controller.h"
#include "core/store.h"
#include "app/ui/action_list.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

class MainRig {
 public:
  // A unit of this kind and firmware that makes no events by itself.
  static SimOptions unitOptions(SimKind kind, const char* version) {
    SimOptions o;
    o.kind = kind;
    o.version = QLatin1String(version);
    o.eventIntervalMs = 0;
    return o;
  }

  // prepare: changes to the unit before it serves.
  MainRig(const SimOptions& unit, bool tcp, const std::function<void(SimUnit&)>& prepare = {})
      : unit_(unit), server_(unit_) {
    if (prepare) prepare(unit_);
    started_ = tcp ? server_.startTcp(0) : server_.startPty();
    tcp_ = tcp;
  }
  virtual ~MainRig() {
    form.reset();
    binding.reset();
    ctl.reset();
    server_.stop();
  }
  MainRig(const MainRig&) = delete;
  MainRig& operator=(const MainRig&) = delete;

  // The program pointed at the unit's TCP port or its pseudo-terminal.
  StartOptions wireOptions() const {
    StartOptions o;
    if (tcp_) {
      o.tcpSet = true;
      o.tcpHost = QStringLiteral("127.0.0.1");
      o.tcpPort = server_.port();
    } else {
      o.serialDevice = server_.slavePath();
    }
    return o;
  }
  // The controller, the main window (config.ini in the rig's folder) and
  // their binding (no port scan).
  void buildMain(const StartOptions& o) {
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    ctl->setPollingPeriod(30);  // the program's own period
    ctl->link().onLogLine = [this](const QString& l) {
      if (l.contains(QStringLiteral("Передача:"))) sent << l;
    };
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dir.filePath("config.ini"));
    binding = std::make_unique<MainBinding>(*form, *ctl, o);
    binding->portScan = [] { return QStringList(); };
  }
  void start() {
    form->FormCreate();
    form->show();
  }

  bool started() const { return started_; }
  SimUnit& unit() const { return unit_; }
  SimServer& server() { return server_; }
  void run(const char* action) { form->actionList().execute(QLatin1String(action)); }
  QAction* action(const char* name) { return form->action(QLatin1String(name)); }
  // Waits for n more context replies.
  bool moreContexts(int n, int ms = 5000) {
    const qint64 target = ctl->contextsReceived() + n;
    return zltest::waitFor([&] { return ctl->contextsReceived() >= target; }, ms);
  }
  // The frames sent with a request identifier: where, how many, the first.
  int sentIndex(const QString& id, int from = 0) const {
    for (int i = from; i < sent.size(); ++i)
      if (sent[i].contains(QStringLiteral("Идент. № ") + id + QLatin1Char(','))) return i;
    return -1;
  }
  int sentCount(const QString& id) const {
    int n = 0;
    for (int i = sentIndex(id); i >= 0; i = sentIndex(id, i + 1)) ++n;
    return n;
  }
  QString sentLine(const QString& id) const { return sent.value(sentIndex(id)); }

  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<MainBinding> binding;
  QStringList sent;

 private:
  mutable SimUnit unit_;
  SimServer server_;
  bool started_ = false;
  bool tcp_ = true;
};
