/*
 * Sits between the main window and its controller and passes calls both ways. The constructor
 * fills the window's hooks and action handlers with calls into the controller and then registers
 * itself as the controller's view, so it must exist before the window's FormCreate runs. In the
 * other direction, view calls write to the widgets, often after comparing with what is already
 * shown, and status, action mark and lamp calls also wake the window's refresh of its actions.
 * Texts for other windows are remembered by object name until the next session starts and are
 * replayed when such a window is made.
 */
#include "app/ui/main_binding.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>

#include "app/ui/main_form.h"
#include "core/ui/shell_form.h"
#include "rs232/rs232_names.h"

namespace {

const QColor kBright(0, 255, 0);
const QColor kDark(0, 128, 0);

// An empty optional means "leave the label as it is", while an empty string clears it. Comparing
// first avoids a repaint when the text has not changed.
void setText(QLabel* l, const std::optional<QString>& text) {
  if (text && l->text() != *text) l->setText(*text);
}

// isHidden tells the widget's own setting, whereas isVisible is also false when a parent is
// hidden. With a hidden parent, a label that is already on gives isHidden false against *on true,
// so nothing is set again.
void setVisible(QWidget* w, const std::optional<bool>& on) {
  if (on && w->isHidden() == *on) w->setVisible(*on);
}

void setLed(TZlpLed* led, int state) { led->SetLed(static_cast<TLED_SOST>(state)); }

}  // namespace

MainBinding::MainBinding(Tmain_form& form, MainController& controller, const StartOptions& options, QObject* parent)
    : QObject(parent), form_(&form), ctl_(controller), options_(options) {
  // What was said to windows not made yet belongs to the unit it was said of.
  connect(&ctl_, &MainController::sessionStarted, this, [this] { windowStatus_.clear(); });
  // Public and replaceable after construction: listPorts looks at it on each call, and an empty
  // function gives an empty scan.
  portScan = [] { return RS232PORTLIST(true); };

  Tmain_form::Hooks& h = form.hooks;
  h.listPorts = [this] { return listPorts(); };
  h.bindLink = [this] { ctl_.bindLink(); };
  h.adjustSettings = [this](AppSettings& s) { applyOptions(s); };
  h.onConnectRequested = [this] { ctl_.connectLinkPart(); };
  h.setLinkTcp = [this](const QString& a, const QString& p) { ctl_.setLinkTcp(a, p); };
  h.linkTcp = [this] { return ctl_.linkTcp(); };
  h.startLink = [this] { ctl_.startLink(); };
  // A lost link counts as active because it is still being reopened. The window's refresh timer
  // asks this hook and would otherwise stop during the outage.
  h.linkActive = [this] {
    return ctl_.connectionOpen() || ctl_.linkState() == MainController::LinkState::Lost;
  };
  h.linkTcpSocketExists = [this] { return ctl_.linkTcpSocketExists(); };
  h.linkTcpFailed = [this] { return ctl_.linkTcpFailed(); };
  h.setLinkPort = [this](const QString& port) { ctl_.setLinkPortName(port); };

  ActionList& a = form.actionList();
  a.setHandler(QStringLiteral("aLink"), [this] { ctl_.aLinkExecute(); });
  a.setHandler(QStringLiteral("aEthernet"), [this] { ctl_.aEthernetExecute(); });
  a.setHandler(QStringLiteral("aLinkModeAsync"), [this] { ctl_.aLinkModeAsyncExecute(); });
  a.setHandler(QStringLiteral("aSerLog"), [this] { ctl_.aSerLogExecute(); });
  a.setHandler(QStringLiteral("aRead"), [this] { ctl_.aRead(); });
  a.setHandler(QStringLiteral("aLenStruct"), [this] { ctl_.aLenStruct(); });
  a.setHandler(QStringLiteral("aReadParam"), [this] { ctl_.aReadParam(); });
  a.setHandler(QStringLiteral("aReadParamLn"), [this] { ctl_.aReadParamLn(); });
  a.setHandler(QStringLiteral("aWriteClock"), [this] { ctl_.aWriteClock(); });
  a.setHandler(QStringLiteral("aVivod"), [this] { ctl_.aVivod(); });
  a.setHandler(QStringLiteral("aExtend"), [this] { ctl_.aExtend(); });

  // The accepted save offer runs the read-all command, whoever attaches it.
  ctl_.hooks.readAll = [this] {
    // The controller can outlast the window, so the guarded pointer is tested at the moment the
    // offer is accepted.
    if (form_) form_->actionList().execute(QStringLiteral("aReadAll"));
  };
  // Done last, so that the hooks and handlers are ready when the controller makes its first view
  // call.
  ctl_.setView(this);
}

MainBinding::~MainBinding() {
  // Another view may have been set in the meantime, and that one must stay. The readAll hook is
  // cleared in either case because it captures this object.
  if (ctl_.view() == this) ctl_.setView(nullptr);
  ctl_.hooks.readAll = nullptr;
}

// ---------------------------------------------------------------- start-up

QStringList MainBinding::listPorts() const {
  QStringList ports = portScan ? portScan() : QStringList();
  const QString dev = options_.serialDevice.trimmed();
  // The named device goes to the end, and FormCreate selects the last port. With A and B found by
  // the scan and C named, the list is A, B, C and C starts as the current one.
  if (!dev.isEmpty() && !ports.contains(dev)) ports << dev;
  return ports;
}

// Called from OPEN_INI between loading the settings and the first connection, so the choices made
// here override the stored ones in time.
void MainBinding::applyOptions(AppSettings& s) {
  if (!form_) return;
  // A transport named on the command line is the one the engineer wired:
  // the firmware does not switch it (as zarnik-cli keeps it).
  ctl_.setKeepTransport(options_.tcpSet || !options_.serialDevice.trimmed().isEmpty());
  // If both a TCP address and a serial device are given, TCP wins and the device is left out of
  // the settings, though it still appears in the port list.
  if (options_.tcpSet) {
    s.main.ethernet = true;
    s.main.tcp_addr = options_.tcpHost;
    s.main.tcp_port = QString::number(options_.tcpPort);
    // The first connection (made before the stored address is taken in) goes there too.
    form_->edTcpAddr->setText(s.main.tcp_addr);
    form_->edTcpPort->setText(s.main.tcp_port);
  } else if (!options_.serialDevice.trimmed().isEmpty()) {
    const QString dev = options_.serialDevice.trimmed();
    s.main.ethernet = false;
    s.main.com_port = dev;
    const int i = form_->cbPort->findText(dev);
    // The box was filled from listPorts, which includes this device. If it is not found, the
    // selection stays and the settings alone carry the name.
    if (i >= 0) form_->cbPort->setCurrentIndex(i);
  }
}

// ---------------------------------------------------------------- actions

bool MainBinding::actionChecked(const QString& action) const {
  QAction* a = form_ ? form_->action(action) : nullptr;
  return a && a->isChecked();
}

void MainBinding::setActionChecked(const QString& action, bool on) {
  QAction* a = form_ ? form_->action(action) : nullptr;
  // An unchanged mark does not wake the window, so repeated calls with the same state cost
  // nothing.
  if (a && a->isChecked() != on) {
    a->setChecked(on);
    form_->wake();
  }
}

void MainBinding::setActionLook(const QString& action, const QString& caption, const QString& hint,
                                const QString& iconKey) {
  QAction* a = form_ ? form_->action(action) : nullptr;
  if (!a) return;
  ActionList::setCaption(a, caption);
  a->setToolTip(hint);
  a->setStatusTip(hint);
  // An empty key keeps the present icon, which lets a caller change the caption and hint alone.
  if (!iconKey.isEmpty()) a->setIcon(ActionList::iconFor(iconKey));
}

// ---------------------------------------------------------------- controls and status

QString MainBinding::tcpAddrText() const { return form_ ? form_->edTcpAddr->text() : QString(); }
QString MainBinding::tcpPortText() const { return form_ ? form_->edTcpPort->text() : QString(); }
QString MainBinding::portText() const { return form_ ? form_->cbPort->currentText() : QString(); }

void MainBinding::setStatusText(int panel, const QString& text) {
  if (form_ && form_->statusText(panel) != text) {
    form_->setStatusText(panel, text);
    form_->wake();  // the controller did something: the actions follow
  }
}

// Replays to a new window what was said before it existed. The window must already be a top-level
// widget carrying its object name, because that is how it is found.
void MainBinding::windowMade(const QString& window) {
  const auto said = windowStatus_.constFind(window);
  if (said == windowStatus_.constEnd()) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != window) continue;
    if (auto* shell = qobject_cast<TShellForm*>(w))
      for (auto it = said->constBegin(); it != said->constEnd(); ++it) shell->setStatusText(it.key(), it.value());
  }
}

QString MainBinding::statusText(int panel) const { return form_ ? form_->statusText(panel) : QString(); }

void MainBinding::setWindowStatus(const QString& window, int panel, const QString& text) {
  // Stored even when the window is open: windowStatus() answers from here, and a window destroyed
  // and made again gets its last texts back.
  windowStatus_[window][panel] = text;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != window) continue;
    if (auto* shell = qobject_cast<TShellForm*>(w)) shell->setStatusText(panel, text);
  }
}

void MainBinding::setLamp(LinkLamp lamp, int state) {
  if (!form_) return;
  // Wakes on each lamp call, changed or not: lamp traffic means the link is working and the
  // enables of the commands may be out of date.
  form_->wake();
  switch (lamp) {
    case LinkLamp::Ser: setLed(form_->led_ser, state); break;
    case LinkLamp::Link: setLed(form_->led_link, state); break;
    case LinkLamp::Read: setLed(form_->led_read, state); break;
    case LinkLamp::Write: setLed(form_->led_write, state); break;
  }
}

void MainBinding::setDisplayTone(DisplayTone tone) {
  if (!form_) return;
  const QColor& c = tone == DisplayTone::Bright ? kBright : kDark;
  // Setting the colour replaces the panel's palette, so it is skipped when the tone is already in
  // force.
  if (form_->displayColor() != c) form_->setDisplayColor(c);
}

// ---------------------------------------------------------------- context

void MainBinding::applyContext(const monitor::ContextView& v) {
  if (!form_) return;
  Tmain_form& f = *form_;
  setText(f.lblStr1, v.lblStr1);
  setText(f.lblStr2, v.lblStr2);
  // The two display lines are updated in any case. Without a shown context the remaining labels
  // and lamps keep their last state instead of being blanked.
  if (!v.contextShown) return;

  setText(f.lblDataTime, v.lblDataTime);
  setText(f.lblVerPo, v.lblVerPo);
  setText(f.lblRegime, v.lblRegime);
  setText(f.lblDeviceHeader, v.lblDeviceHeader);
  setText(f.lbl_U1, v.lbl_U1);
  setText(f.lbl_I1, v.lbl_I1);
  setText(f.lbl_I2, v.lbl_I2);
  setVisible(f.lbl_U1, v.lbl_U1Visible);
  setVisible(f.lbl_I1, v.lbl_I1Visible);
  setVisible(f.lbl_I2, v.lbl_I2Visible);

  // Relies on both arrays having at least 32 entries; lamp i always takes element i.
  for (int i = 0; i < 32; ++i) setLed(f.led_pa[i], v.ledPa[size_t(i)]);
  setLed(f.led_kch, v.led_kch);
  setLed(f.led_rele_pa, v.led_rele_pa);
  setLed(f.led_warn, v.led_warn);
  setLed(f.led_alarm, v.led_alarm);
}

monitor::WindowFacts MainBinding::windowFacts() const {
  monitor::WindowFacts w;
  // With the window gone the default facts are returned.
  if (!form_) return w;
  QAction* viewTest = form_->action(QStringLiteral("aViewTest"));
  w.viewTestHidden = viewTest && !viewTest->isVisible();
  // Without a tree model yet there is nothing to refill.
  const QAbstractItemModel* m = form_->TreeView1->model();
  if (m && m->rowCount() > 0) {
    // Starts at the first row, descends into child rows and stops at the first exact match, since
    // one hit is enough to answer the question.
    const QModelIndexList hits = m->match(m->index(0, 0), Qt::DisplayRole, QStringLiteral("Тест"), 1,
                                          Qt::MatchExactly | Qt::MatchRecursive);
    w.treeHasTestNode = !hits.isEmpty();
  }
  return w;
}

// ---------------------------------------------------------------- views

void MainBinding::refreshVis() {
  if (form_) form_->REFRESH_VIS(form_->developerView());
}

void MainBinding::syncStartPanel() {
  if (form_) form_->syncStartPanel();
}

void MainBinding::runConnect() {
  if (form_) form_->CONNECT();
}

void MainBinding::fillWindowsList(bool flag) {
  // Two conditions: the window may be gone, and the hook is optional because another part installs
  // it.
  if (form_ && form_->hooks.fillWindowsList) form_->hooks.fillWindowsList(flag);
}

void MainBinding::showExchangeLog(const QStringList& lines) {
  if (!form_) return;
  QListWidget* l = form_->lbListLink;
  l->clear();
  l->addItems(lines);
  const QWidget* c = form_->centralWidget();
  // Covers the central area with a margin of 10 on each side: 1000 by 500 gives a list of 980 by
  // 480. FormResize repeats this geometry while the aSerLog action is checked.
  l->setGeometry(10, 10, c->width() - 20, c->height() - 20);
  l->setVisible(true);
  l->raise();
  // The end of the list is brought into view, so the lines added last are seen first.
  l->scrollToBottom();
  form_->action(QStringLiteral("aSerLog"))->setIcon(ActionList::iconFor(QStringLiteral("serLogOn")));
}

void MainBinding::hideExchangeLog() {
  if (!form_) return;
  QListWidget* l = form_->lbListLink;
  // The same small size FormResize gives the list while the log is off, so the two do not
  // contradict each other.
  l->resize(80, 25);
  l->setVisible(false);
  form_->action(QStringLiteral("aSerLog"))->setIcon(ActionList::iconFor(QStringLiteral("serLog")));
}
