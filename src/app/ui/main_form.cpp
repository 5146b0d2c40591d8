/*
 * Runs the main window from building its widgets to saving its settings on the way out. The
 * constructor builds and wires the widgets without connecting; FormCreate, called once the hooks
 * are installed, lists the ports, reads the settings, connects and starts the refresh timer.
 * Commands go through the action list, whose enables are recomputed from the store and the
 * window's own toggles. The timer doing this stops when no link is active, and input or an
 * executed action starts it again. The start panel copies the connection controls, and FormDestroy
 * writes the settings back once, provided start-up had finished.
 */
#include "app/ui/main_form.h"
#include "core/ui/status_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/access.h"
#include "core/app_paths.h"
#include "core/prompt.h"
#include "core/store.h"
#include "common/string_tables.h"

void TClickPanel::mouseReleaseEvent(QMouseEvent* e) {
  // A press that is dragged off the panel and released outside does not count, as with an ordinary
  // button.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QFrame::mouseReleaseEvent(e);
}

QString Tmain_form::startStatusText() { return QStringLiteral("Окно автономного режима"); }

Tmain_form::Tmain_form(TStore& store, Prompt& prompt, QWidget* parent)
    : QMainWindow(parent), store_(store), prompt_(prompt) {
  zlInitResources();
  setObjectName(QStringLiteral("Tmain_form"));
  setWindowTitle(STR_WIN[WIN_MAIN]);
  configPath_ = AppPaths::configIniPath();
  tcpAddr_ = kDesignTcpAddr;
  tcpPort_ = kDesignTcpPort;
  actions_ = new ActionList(this);
  // Shortcuts of the actions work in this window.
  addActions(actions_->all());

  buildMenusAndToolBar();
  buildStatusBar();
  buildCentral();
  buildStartPanel();

  // Commands of this window's own; the others are attached by name.
  actions_->setHandler(QStringLiteral("aExit"), [this] { PanelExitClick(); });
  actions_->setHandler(QStringLiteral("aAbout"), [this] { prompt_.about(ABOUT_TEXT()); });

  // While a link is active, the enables follow the store within a quarter of a second without each
  // change having to announce itself.
  refreshTimer_.setInterval(250);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    refreshActions();
    // With no connection nothing changes by itself: no more wake-ups.
    if (!hooks.linkActive || !hooks.linkActive()) refreshTimer_.stop();
  });
  connect(actions_, &ActionList::executed, this, [this] { wake(); });
  // Asked before an action runs. While a job is busy, an action that would start another is
  // refused and the reason goes to panel 1; the other actions pass.
  actions_->mayRun = [this](const QString& name) {
    if (!store_.jobs.busy() || !actions::startsJob(name)) return true;
    setStatusText(1, store_.jobs.busyText());
    return false;
  };
  store_.jobs.onChanged = [this] { jobChanged(); };
  // In this window Escape cancels the running job, whereas in the secondary windows it closes the
  // window.
  auto* cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelKey->setContext(Qt::WindowShortcut);
  connect(cancelKey, &QShortcut::activated, this, [this] { store_.jobs.cancel(); });
  // Installed on the application, so input to any window of the program can wake the refresh, not
  // just input to this one.
  qApp->installEventFilter(this);
  fitDisplayPanel();
  resize(1059, 570);
}

// The display panel takes its height from the font of its two lines (the
// fixed-pitch font differs between systems); the file tree starts below it.
void Tmain_form::fitDisplayPanel() {
  // Fonts may have changed since the layouts last looked.
  for (QLabel* l : {lblStr1, lblStr2}) l->updateGeometry();
  // The cached sizes are dropped and the inner layout is activated before the outer one, because
  // the group's size hint below depends on the panel inside it.
  Panel1->layout()->invalidate();
  GroupBox1->layout()->invalidate();
  Panel1->layout()->activate();
  GroupBox1->layout()->activate();
  // At least 100 high. A hint of 84 gives 100 and a hint of 130 gives 130; with the group at y 4
  // the tree then starts at 4 + 130 + 6 = 140.
  const int need = std::max(100, GroupBox1->minimumSizeHint().height());
  if (GroupBox1->height() != need) GroupBox1->resize(GroupBox1->width(), need);
  const int treeTop = GroupBox1->y() + need + 6;
  if (gbTree->y() != treeTop) gbTree->setGeometry(gbTree->x(), treeTop, gbTree->width(), gbTree->height());
  updateMinimumSize();
  if (centralWidget()->height() > 0) FormResize();
}

// Below this size a group would be cut: the window does not shrink further.
void Tmain_form::updateMinimumSize() {
  const QWidget* c = centralWidget();
  int right = 0, bottom = 0;
  for (const QWidget* w : c->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The exchange log can be stretched over the whole client area. Counting it would fix the
    // window at its current size.
    if (w == lbListLink) continue;
    // The tree grows with the window, so it is counted with a height of 120. Its real height would
    // raise the minimum at each enlargement and the window could not be made smaller again.
    const QRect g = w == gbTree ? QRect(gbTree->pos(), QSize(gbTree->width(), 120)) : w->geometry();
    // QRect::right() is the last column inside the rectangle: x 10 and width 100 give 109, so one
    // is added to get the edge at 110.
    right = std::max(right, g.right() + 1);
    bottom = std::max(bottom, g.bottom() + 1);
  }
  const int width = right + 8;
  const int height = bottom + 8 + menuBar()->sizeHint().height() + ToolBar1->sizeHint().height() +
                     statusBar()->sizeHint().height();
  setMinimumSize(width, height);
}

Tmain_form::~Tmain_form() {
  // The filter and the job callback are removed first, since both lead back into this object. The
  // settings are saved after that, while the child widgets they are read from still exist.
  qApp->removeEventFilter(this);
  store_.jobs.onChanged = nullptr;
  FormDestroy();
}

// The order of the steps matters: the port list must be filled before OPEN_INI, which reads the
// current port as a default, and the link must be bound before OPEN_INI makes the first
// connection. The hooks have to be installed before this is called.
void Tmain_form::FormCreate() {
  // 1. start view, status text, size
  store_.FLAG_MIN_VIEW = true;
  setStatusText(1, startStatusText());
  resize(1059, 570);

  // 2. start panel below the tool bar
  placeStartPanel();
  syncStartPanel();

  // 3. serial ports present
  const QStringList ports = hooks.listPorts ? hooks.listPorts() : QStringList();
  cbPort->clear();
  cbPort->addItems(ports);
  // The last port is preselected, and -1 leaves the box without a selection when there are none. A
  // remembered port that is still present replaces this choice in step 6.
  cbPort->setCurrentIndex(ports.isEmpty() ? -1 : int(ports.size()) - 1);

  // 4. the link's callbacks and polling period
  if (hooks.bindLink) hooks.bindLink();

  // 5. settings
  OPEN_INI();

  // 6. the remembered port, when it is still present
  const QString dev = store_.SDEVICE.trimmed();
  if (!dev.isEmpty()) {
    for (int i = 0; i < cbPort->count(); ++i) {
      if (cbPort->itemText(i).trimmed() == dev) {
        cbPort->setCurrentIndex(i);
        // aLink is a toggle, so two presses bring it back to its state with the connection remade
        // on the port just selected.
        actions_->execute(QStringLiteral("aLink"));
        actions_->execute(QStringLiteral("aLink"));
        break;
      }
    }
  }

  // 7. link on; a TCP connection opened before the stored address was read is reopened
  if (hooks.startLink) hooks.startLink();
  if (hooks.linkTcpSocketExists && hooks.linkTcpSocketExists()) {
    actions_->execute(QStringLiteral("aLink"));
    actions_->execute(QStringLiteral("aLink"));
  } else if (hooks.linkTcpFailed && hooks.linkTcpFailed()) {
    actions_->execute(QStringLiteral("aLink"));  // no client is kept: one press connects
  }

  // 8. first context read
  actions_->execute(QStringLiteral("aRead"));

  // 9. progress hidden, views
  ProgressBar1->setVisible(false);
  lblProgress->clear();
  REFRESH_VIS(developerView());

  syncStartLink();
  // Until this point wake() and FormDestroy() do nothing, so a window that never finished starting
  // does not overwrite the settings file.
  created_ = true;
  refreshTimer_.start();
}

void Tmain_form::OPEN_INI() {
  // The current contents of the controls serve as defaults, so a missing entry keeps what the
  // window was built with.
  settings_ = settings::load(configPath_, settings::defaults(edTcpAddr->text(), edTcpPort->text(), cbPort->currentText()));
  // Two snapshots are taken around the command-line adjustment: the settings as read and as
  // adjusted. CLOSE_INI compares them to tell a choice for this run from a stored one.
  settingsRead_ = settings_;
  if (hooks.adjustSettings) hooks.adjustSettings(settings_);
  settingsAdjusted_ = settings_;
  store_.DEF_PAROLE = settings_.DEF_PAROLE;
  store_.SERVICE_CODE_PROBLEM = settings::serviceCodeProblem(configPath_, settings_);
  if (!store_.SERVICE_CODE_PROBLEM.isEmpty()) prompt_.message(store_.SERVICE_CODE_PROBLEM);

  QAction* aAsync = action(QStringLiteral("aLinkModeAsync"));
  aAsync->setChecked(settings_.main.sinc_mode);
  setLinkModeAsyncLook(settings_.main.sinc_mode);

  bool developer = false;
  // The extended view is restored only after a password answer, and not at all while there is a
  // problem with the service code; the window then starts in the ordinary view.
  if (settings_.main.ext_view && store_.SERVICE_CODE_PROBLEM.isEmpty()) {
    PasswordAnswer a = prompt_.password(accessctl::passwordDialogName(store_.passportUser()));
    store_.setPassportUser(a.userName);
    const accessctl::ExtendDecision d = accessctl::decideStartView(true, a, store_.DEF_PAROLE);
    if (!d.message.isEmpty()) prompt_.message(d.message);
    developer = d.developerView;
  }
  action(QStringLiteral("aExtend"))->setChecked(developer);
  REFRESH_VIS(developer);

  // The mark must be set before CONNECT, which reads the transport from it. The stored address
  // reaches the link only afterwards, which is why FormCreate reopens a TCP connection made here.
  action(QStringLiteral("aEthernet"))->setChecked(settings_.main.ethernet);
  CONNECT();

  tcpAddr_ = settings_.main.tcp_addr;
  tcpPort_ = settings_.main.tcp_port;
  if (hooks.setLinkTcp) hooks.setLinkTcp(settings_.main.tcp_addr, settings_.main.tcp_port);
  // The fields are filled from what the link reports, so they show the address it will really use.
  // Without the hook they take the stored one.
  const QPair<QString, QString> tcp = hooks.linkTcp ? hooks.linkTcp() : qMakePair(tcpAddr_, tcpPort_);
  edTcpAddr->setText(tcp.first);
  edTcpPort->setText(tcp.second);

  store_.SDEVICE = settings_.main.com_port;
  store_.S_USER = settings_.main.s_user;
  if (hooks.setLinkPort && !store_.SDEVICE.trimmed().isEmpty()) hooks.setLinkPort(store_.SDEVICE);
}

bool Tmain_form::CLOSE_INI() {
  // Starts from the loaded settings, so values this window does not edit are written back as they
  // were.
  AppSettings s = settings_;
  s.main.sinc_mode = action(QStringLiteral("aLinkModeAsync"))->isChecked();
  s.main.ext_view = developerView();
  s.main.ethernet = ethernetMode();
  const QPair<QString, QString> tcp = hooks.linkTcp ? hooks.linkTcp() : qMakePair(tcpAddr_, tcpPort_);
  s.main.tcp_addr = tcp.first;
  s.main.tcp_port = tcp.second;
  s.main.com_port = store_.SDEVICE;
  s.main.s_user = store_.S_USER;
  // A choice given on the command line holds for that run only: where the
  // window still has it, the file keeps what it had. What the user changed
  // in the window is saved.
  auto keep = [](auto& now, const auto& given, const auto& read) {
    // With COM3 in the file and COM7 on the command line, a window still at COM7 saves COM3. If
    // the user has moved to COM5, now differs from given and COM5 is saved. When given equals read
    // there was no override and the window's value stands.
    if (given != read && now == given) now = read;
  };
  keep(s.main.ethernet, settingsAdjusted_.main.ethernet, settingsRead_.main.ethernet);
  keep(s.main.tcp_addr, settingsAdjusted_.main.tcp_addr, settingsRead_.main.tcp_addr);
  keep(s.main.tcp_port, settingsAdjusted_.main.tcp_port, settingsRead_.main.tcp_port);
  keep(s.main.com_port, settingsAdjusted_.main.com_port, settingsRead_.main.com_port);
  QString err;
  // A failed write goes to stderr and to a message, and false is returned; the program does not
  // stop for it.
  if (settings::store(configPath_, s, &err)) return true;
  const QByteArray line = QStringLiteral("cannot write %1: %2\n").arg(configPath_, err).toLocal8Bit();
  std::fputs(line.constData(), stderr);
  std::fflush(stderr);
  // The settings would otherwise be lost without a word.
  prompt_.message(settings::notSavedText(configPath_, err));
  return false;
}

void Tmain_form::FormDestroy() {
  // Runs once at most, and not before FormCreate has finished. The flag is set before saving, so a
  // job change or a wake arriving meanwhile is ignored.
  if (destroyed_ || !created_) return;
  destroyed_ = true;
  refreshTimer_.stop();
  // CLOSE_INI takes the port from the store, so the current selection has to be copied there
  // first.
  store_.SDEVICE = cbPort->currentText();
  CLOSE_INI();
}

void Tmain_form::closeEvent(QCloseEvent* e) {
  // Closing the main window ends the program (once: quitting closes windows again).
  e->accept();
  if (closing_) return;
  // Set before quitting: the quit closes the windows again and comes back here, where the flag
  // ends the recursion.
  closing_ = true;
  if (hooks.quitApplication) hooks.quitApplication();
  else QCoreApplication::quit();
}

// ---------------------------------------------------------------- views

bool Tmain_form::developerView() const { return action(QStringLiteral("aExtend"))->isChecked(); }
bool Tmain_form::journalsV7() const {
  return actions::journalsV7(store_.LINKED, store_.ARCHIVE.loadedJournals, store_.VER_PO, ethernetMode());
}

bool Tmain_form::ethernetMode() const { return action(QStringLiteral("aEthernet"))->isChecked(); }

// Combines the store's data with what the window alone knows. A missing hook counts as no old
// journal rows and no version-7 events.
ActionState Tmain_form::actionState() const {
  ActionState s = ActionState::fromStore(store_);
  s.ethernet = ethernetMode();
  s.developer = developerView();
  s.oldJournalRows = hooks.oldJournalRows ? hooks.oldJournalRows() : 0;
  s.v7Events = hooks.v7EventsPresent && hooks.v7EventsPresent();
  return s;
}

void Tmain_form::refreshActions() { actions_->refresh(actionState()); }

void Tmain_form::jobChanged() {
  // A job can still report while the window is going down, and its button and actions must not be
  // touched then.
  if (destroyed_) return;
  btnCancelJob->setVisible(store_.jobs.cancellable());
  refreshActions();
}

void Tmain_form::wake() {
  // A running timer already keeps the enables fresh, so a call costs almost nothing then. With the
  // timer stopped the refresh is done at once, not after the first interval.
  if (!created_ || destroyed_ || refreshTimer_.isActive()) return;
  refreshActions();
  refreshTimer_.start();
}

// Watches only: the event is passed on to the base class and never consumed here. The refresh is
// synchronous, so it is complete before the input reaches its widget.
bool Tmain_form::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Enter:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
      // Before the input is handled: a shortcut or a click finds the
      // actions' enables up to date.
      if (!refreshTimer_.isActive()) wake();
      break;
    default: break;
  }
  return QMainWindow::eventFilter(watched, e);
}

// Visibility is settled first, from the state and the requested view, and the enables are computed
// after it. The measurement group follows the same result.
void Tmain_form::REFRESH_VIS(bool ext) {
  const actions::RefreshVisResult r = actions_->applyRefreshVis(actionState(), ext);
  gbIzm->setVisible(r.gbIzmVisible);
  refreshActions();
}

void Tmain_form::showLinkMode() {
  const bool eth = ethernetMode();
  gbTCP->setVisible(eth);
  gbCOM->setVisible(!eth);
  QAction* a = action(QStringLiteral("aEthernet"));
  // The caption and hint name the mode a click would switch to, not the one in force: in Ethernet
  // mode the action offers COM-USB.
  if (eth) {
    a->setToolTip(QStringLiteral("Включить СОМ-USB"));
    ActionList::setCaption(a, QStringLiteral("Вкл.СОМ-USB"));
  } else {
    a->setToolTip(QStringLiteral("Включить Ethernet"));
    ActionList::setCaption(a, QStringLiteral("Вкл.Ethernet"));
  }
  a->setStatusTip(a->toolTip());
  syncLinkControls();
}

void Tmain_form::CONNECT() {
  showLinkMode();
  if (hooks.onConnectRequested) hooks.onConnectRequested();
  // Skipped while LinkModeChange is switching the mode, so that the new transport is set up but
  // not opened.
  if (!modeOnly_) actions_->execute(QStringLiteral("aLink"));
  if (created_) syncStartLink();  // the start panel shows the mode in force
}

void Tmain_form::syncLinkControls() {
  // Can be reached without the mode box, and then there is nothing to bring into line.
  if (!cbLinkMode) return;
  const bool eth = ethernetMode();
  if (cbLinkMode->currentIndex() != (eth ? 1 : 0)) {
    // Keeps this correction from being taken for a choice made by the user.
    const QSignalBlocker quiet(cbLinkMode);
    cbLinkMode->setCurrentIndex(eth ? 1 : 0);
  }
  // Port, address and mode are taken when the connection is made: they are
  // chosen while it is off (a lost connection that is being reopened counts
  // as on).
  const bool off = !action(QStringLiteral("aLink"))->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cbLinkMode), static_cast<QWidget*>(cbPort),
                     static_cast<QWidget*>(edTcpAddr), static_cast<QWidget*>(edTcpPort)})
    w->setEnabled(off);
}

void Tmain_form::LinkModeChange(int index) {
  const bool eth = index == 1;
  // Choosing the mode already in force ends here, with no status text and no switch.
  if (eth == ethernetMode()) return;
  if (action(QStringLiteral("aLink"))->isChecked()) {
    setStatusText(0, QStringLiteral("Для смены порта отключите связь"));
    // The box already shows the refused choice; this puts it back to the mode in force.
    syncLinkControls();
    return;
  }
  // The Ethernet switch itself (nothing is open to close), set up without
  // opening the new transport: the user sets its port or address first.
  modeOnly_ = true;
  actions_->execute(QStringLiteral("aEthernet"));
  // Must be cleared straight after the action has run, or later calls of CONNECT would no longer
  // open the connection.
  modeOnly_ = false;
  REFRESH_VIS(developerView());
  setStatusText(0, eth ? QStringLiteral("Выбрана связь через Ethernet") : QStringLiteral("Выбрана связь через СОМ-порт"));
}

void Tmain_form::setLinkModeAsyncLook(bool checked) {
  QAction* a = action(QStringLiteral("aLinkModeAsync"));
  ActionList::setCaption(a, actions::linkModeAsyncCaption(checked));
  a->setToolTip(actions::linkModeAsyncHint(checked));
  a->setStatusTip(a->toolTip());
  a->setIcon(ActionList::iconFor(checked ? QStringLiteral("sync") : QStringLiteral("async")));
}

void Tmain_form::syncStartPanel() {
  PanelHide->setVisible(store_.FLAG_MIN_VIEW);
  if (store_.FLAG_MIN_VIEW) PanelHide->raise();
}

void Tmain_form::leaveStartView() {
  // Cleared before the list is filled and the views are refreshed, so both work with the start
  // view already left.
  store_.FLAG_MIN_VIEW = false;
  if (hooks.fillWindowsList) hooks.fillWindowsList(false);
  PanelHide->setVisible(false);
  // The start view's own status text goes with it; the measurement group
  // shows at once for a linked unit.
  if (statusText(1) == startStatusText()) setStatusText(1, QString());
  REFRESH_VIS(developerView());
}

void Tmain_form::PanelBrClick() {
  if (!store_.LINKED) {
    actions_->execute(QStringLiteral("aFileLoadAll"));
    // A cancelled or failed load leaves the start view as it was. With a linked unit no file is
    // needed and the window goes straight on.
    if (!store_.FLAG_LOAD_PARAM) return;
  }
  if (store_.FLAG_MIN_VIEW) leaveStartView();
  REFRESH_VIS(developerView());
}

void Tmain_form::PanelXmlClick() {
  if (!store_.LINKED) {
    // The name is asked for in the start view alone and stored before the load runs. Later uses of
    // the command keep the name already in the store.
    if (store_.FLAG_MIN_VIEW) {
      const TextAnswer a = prompt_.offline(accessctl::passwordDialogName(store_.passportUser()));
      store_.XML_NAME = a.text;
    }
    actions_->execute(QStringLiteral("aFileLoadXml"));
    if (!store_.FLAG_LOAD_XML) return;
  }
  if (store_.FLAG_MIN_VIEW) leaveStartView();
  REFRESH_VIS(developerView());
  // The task opens in the parameter editor.
  if (!store_.LINKED) actions_->execute(QStringLiteral("aViewParam"));
}

// The labels are looked up by object name inside the start group, and one that is not found is
// skipped.
void Tmain_form::showStartLinkMode(bool ethernet) {
  for (QWidget* w : {static_cast<QWidget*>(cbStartPort), gbStartLink->findChild<QWidget*>(QStringLiteral("lblStartPort"))})
    if (w) w->setVisible(!ethernet);
  for (QWidget* w : {static_cast<QWidget*>(edStartAddr), static_cast<QWidget*>(edStartPort),
                     gbStartLink->findChild<QWidget*>(QStringLiteral("lblStartAddr")),
                     gbStartLink->findChild<QWidget*>(QStringLiteral("lblStartTcpPort"))})
    if (w) w->setVisible(ethernet);
}

void Tmain_form::syncStartLink() {
  const bool eth = ethernetMode();
  cbStartMode->setCurrentIndex(eth ? 1 : 0);
  showStartLinkMode(eth);
  // The port list is copied afresh each time, so ports added to the main box since the last call
  // appear here too.
  cbStartPort->clear();
  for (int i = 0; i < cbPort->count(); ++i) cbStartPort->addItem(cbPort->itemText(i));
  cbStartPort->setCurrentText(cbPort->currentText());
  edStartAddr->setText(edTcpAddr->text());
  edStartPort->setText(edTcpPort->text());
}

// The choices are first copied into the main window's own controls, because the connection is made
// from those. An empty port ends the method before anything is closed.
void Tmain_form::StartLinkClick() {
  const bool eth = cbStartMode->currentIndex() == 1;
  if (eth) {
    edTcpAddr->setText(edStartAddr->text().trimmed());
    edTcpPort->setText(edStartPort->text().trimmed());
  } else {
    const QString port = cbStartPort->currentText().trimmed();
    if (port.isEmpty()) {
      setStatusText(0, QStringLiteral("Не выбран порт подключения"));
      return;
    }
    int i = cbPort->findText(port);
    if (i < 0) {
      // A port not in the list is added and selected; with three ports present it gets index 3.
      cbPort->addItem(port);
      i = cbPort->count() - 1;
    }
    cbPort->setCurrentIndex(i);
  }
  if (eth != ethernetMode()) {
    // The switch closes what is open and connects through the new choice.
    actions_->execute(QStringLiteral("aEthernet"));
  } else {
    // If the link is on, this press turns it off, so the next one always makes a new connection
    // with the values just copied.
    if (action(QStringLiteral("aLink"))->isChecked()) actions_->execute(QStringLiteral("aLink"));
    actions_->execute(QStringLiteral("aLink"));
  }
  REFRESH_VIS(developerView());
  // Copies the result back, so the panel shows the mode actually in force even if the switch did
  // not take place.
  syncStartLink();
}

void Tmain_form::PanelExitClick() {
  if (hooks.quitApplication) hooks.quitApplication();
  else QCoreApplication::quit();
}

// ---------------------------------------------------------------- geometry

void Tmain_form::placeStartPanel() {
  // The panel lies over the whole window, not inside the central widget, so the bars are counted
  // here. With a menu of 22, a tool bar of 36 and a status bar of 22 in a height of 570, it runs
  // from 68 to 548 and is 480 high.
  const int top = menuBar()->height() + ToolBar1->height() + 10;
  const int bottom = height() - statusBar()->sizeHint().height();
  PanelHide->setGeometry(8, top, width() - 16, qMax(0, bottom - top));
}

void Tmain_form::FormResize() {
  QWidget* c = centralWidget();
  if (action(QStringLiteral("aSerLog"))->isChecked()) {
    // The log takes the client area (width - 20, height - tool bar - status bar - 20).
    lbListLink->setGeometry(10, 10, c->width() - 20, c->height() - 20);
    // Raised again after each resize so that the groups beneath do not cover the log.
    lbListLink->raise();
  } else {
    lbListLink->resize(80, 25);
  }
  // The file tree reaches down to the status bar.
  gbTree->resize(gbTree->width(), qMax(60, c->height() - gbTree->y() - 4));
  placeStartPanel();
}

void Tmain_form::resizeEvent(QResizeEvent* e) {
  // The base class lays out the central widget first; FormResize measures that widget and would
  // otherwise use its old size.
  QMainWindow::resizeEvent(e);
  FormResize();
}

// ---------------------------------------------------------------- status and display

void Tmain_form::setStatusText(int panel, const QString& text) {
  // Panels 0 to 2 exist. A text for any other index is dropped, and statusText answers such an
  // index with an empty string.
  if (panel >= 0 && panel < 3) panels_[panel]->setFullText(text);
}

QString Tmain_form::statusText(int panel) const {
  return panel >= 0 && panel < 3 ? panels_[panel]->fullText() : QString();
}

void Tmain_form::setDisplayColor(const QColor& c) {
  // Remembered so that a caller can compare before setting. The text is set to black along with
  // the background, whichever tone is chosen.
  displayColor_ = c;
  QPalette p = Panel1->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::WindowText, Qt::black);
  Panel1->setPalette(p);
}
