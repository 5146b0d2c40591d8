// Building the main window: menus, tool bar, status bar, the central groups
// and the start panel.
#include "app/ui/main_form.h"
#include "app/ui/port_combo.h"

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
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/access.h"
#include "app/ui/keyboard.h"
#include "core/ui/status_panel.h"
#include "core/app_paths.h"
#include "core/prompt.h"
#include "core/store.h"
#include "common/mnemonic.h"
#include "common/string_tables.h"

namespace {

// Pure green, given to the display panel while it is being built, so the panel has a colour before
// other code calls setDisplayColor().
const QColor kDisplayBright(0, 255, 0);

// The box is owned by its parent and placed by a fixed rectangle in the parent's coordinates,
// because the central widget has no layout to place it. The object name matches the member's name,
// so findChild() can reach the box.
QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geo) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(QLatin1String(name));
  g->setGeometry(geo);
  return g;
}

// Pass a null name for a plain caption that no code looks up; the label then has no object name.
// The name is read as Latin-1, the text is an ordinary QString.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

// The parent given here is provisional: ledRow() and ledColumn() move the lamp into their own
// holder. The returned pointer stays valid through that move.
TZlpLed* led(QWidget* parent, const QString& name) {
  auto* l = new TZlpLed(parent);
  l->setObjectName(name);
  return l;
}

// A lamp with its caption to the right. The 10x10 picture sits at the top
// left of the 16x16 lamp: shift the lamp so that the picture centres on the text.
QWidget* ledRow(QWidget* parent, TZlpLed* l, const QString& caption) {
  // The holder w owns both the lamp and its caption, so hiding or deleting it takes the pair
  // together. The caller puts w, not the lamp, into the group's layout.
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  // The inner layout belongs to no widget yet when the lamp is added to it, so the lamp is given
  // its new parent by hand.
  l->setParent(w);
  auto* lv = new QVBoxLayout;
  lv->setContentsMargins(0, 3, 0, 0);
  lv->addWidget(l);
  h->addLayout(lv);
  // Stretch 1 hands all spare width to the caption, which keeps the lamp at the left edge and the
  // lamps of a grid column in one vertical line.
  h->addWidget(new QLabel(caption, w), 1);
  return w;
}

// A lamp with its caption below.
QWidget* ledColumn(QWidget* parent, TZlpLed* l, const QString& caption) {
  auto* w = new QWidget(parent);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  l->setParent(w);
  auto* lh = new QHBoxLayout;
  // The same correction as in ledRow(), turned sideways. The picture's centre is 5 pixels from the
  // lamp's left edge and the lamp's own centre is 8, so 3 pixels of margin on the left push the
  // picture towards the middle of the caption.
  lh->setContentsMargins(3, 0, 0, 0);
  lh->addWidget(l);
  v->addLayout(lh);
  // Without the alignment the inner layout would take the full width of the column; with it, it
  // keeps its own width and is centred over the caption.
  v->setAlignment(lh, Qt::AlignHCenter);
  auto* c = new QLabel(caption, w);
  c->setAlignment(Qt::AlignHCenter);
  v->addWidget(c);
  return w;
}

}  // namespace

// ---------------------------------------------------------------- building

void Tmain_form::buildMenusAndToolBar() {
  // Menus and their rows come from the tables behind actions::menus() and actions::menuRows(), so
  // a new command is added there. Each row is the QAction held by actions_, the same object the
  // tool bar and the bound buttons use, so enabling or marking it once shows everywhere. actions_
  // must therefore exist before this method runs.
  for (MenuId m : actions::menus()) {
    QMenu* menu = menuBar()->addMenu(keyboard::menuTitle(actions::menuTitle(m)));
    for (const ActionDef* d : actions::menuRows(m)) menu->addAction(actions_->action(QLatin1String(d->name)));
    if (m == MenuId::Help) {
      // The keys of the program, listed.
      QAction* keys = menu->addAction(QStringLiteral("&Клавиши"));
      // This action is created by the Help menu and owned by it. It does not come from actions_,
      // so the rules that refresh the listed actions have no entry for it here.
      keys->setObjectName(QStringLiteral("aKeys"));
      keys->setShortcut(QKeySequence(Qt::Key_F1));
      connect(keys, &QAction::triggered, this, [this] {
        // The list is put together at the moment of the command, so it shows the shortcuts as they
        // are then.
        prompt_.message(keyboard::shortcutList().join(QLatin1Char('\r')), QStringLiteral("Клавиши"));
      });
    }
  }
  keyboard::assignShortcuts(*actions_);
  // F10, and Alt+F whatever the keyboard layout, open the first menu.
  for (const QKeySequence& k : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_F)}) {
    // One QShortcut per key, owned by the window. The first menu is looked up when the key is
    // pressed, not now, and an empty menu bar is passed over because first() needs a non-empty
    // list.
    auto* s = new QShortcut(k, this);
    connect(s, &QShortcut::activated, this, [this] {
      const QList<QAction*> menus = menuBar()->actions();
      if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });
  }

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // The bar can be neither dragged nor floated, so it stays at the top of the window.
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setIconSize(QSize(24, 24));
  addToolBar(Qt::TopToolBarArea, ToolBar1);
  for (const ActionDef* d : actions::toolBarRows()) ToolBar1->addAction(actions_->action(QLatin1String(d->name)));
  ToolBar1->addSeparator();
  // Label and progress bar in one holder, so that each can be hidden alone.
  auto* holder = new QWidget(ToolBar1);
  // A widget added straight to a QToolBar is shown and hidden through the QAction that addWidget()
  // returns, not by its own setVisible(). Inside this holder the label, the bar and the button
  // obey setVisible() as usual.
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(8, 0, 8, 0);
  h->setSpacing(8);
  lblProgress = label(holder, "lblProgress", QStringLiteral("Прогресс"));
  ProgressBar1 = new QProgressBar(holder);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  // A fixed width keeps the bar from changing size when the label or the cancel button beside it
  // appears or goes.
  ProgressBar1->setFixedWidth(260);
  ProgressBar1->setTextVisible(true);
  // "Прервать" beside the progress of a job that can be cancelled (Escape does the same).
  btnCancelJob = new QPushButton(QStringLiteral("Прерва&ть"), holder);
  btnCancelJob->setObjectName(QStringLiteral("btnCancelJob"));
  btnCancelJob->setToolTip(QStringLiteral("Прервать выполняемую работу"));
  btnCancelJob->setVisible(false);
  // The click passes the request to the store's job object and changes nothing on the button;
  // showing and hiding it is left to the code that follows the job's state. store_ is a reference,
  // so the store has to outlive the window.
  connect(btnCancelJob, &QPushButton::clicked, this, [this] { store_.jobs.cancel(); });
  h->addWidget(lblProgress);
  h->addWidget(ProgressBar1);
  h->addWidget(btnCancelJob);
  // The stretch at the end takes the free width, so the controls stay packed to the left whichever
  // of them are hidden.
  h->addStretch(1);
  ToolBar1->addWidget(holder);
}

// The position in these arrays is the panel number used by setStatusText() and statusText(), so
// captions and widths must keep the same order. The fixed widths add up to 350 + 395 + 300 = 1045
// pixels, not counting the gaps, and long texts do not shift the neighbouring panel.
void Tmain_form::buildStatusBar() {
  auto* sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("StatusBar1"));
  sb->setSizeGripEnabled(false);
  const char* captions[3] = {"Действия", "Результат", "Сообщения"};
  const int widths[3] = {350, 395, 300};
  for (int i = 0; i < 3; ++i) {
    // The captions are plain char literals with Cyrillic letters, two bytes each in UTF-8. They
    // need fromUtf8(); the QLatin1String used for object names would turn every letter into two
    // wrong characters.
    panels_[i] = new StatusPanel(QString::fromUtf8(captions[i]), sb);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setFixedWidth(widths[i]);
    sb->addWidget(panels_[i]);
  }
  setStatusBar(sb);
}

// Ties a button to an action in both directions: the action's changes are copied to the button by
// sync, and a click on the button triggers the action. Pass followVisible as false when the window
// itself decides whether the button is seen; sync then leaves visibility alone.
void Tmain_form::bindButton(QAbstractButton* b, QAction* a, bool followVisible) {
  auto sync = [b, a, followVisible] {
    // Text is copied when the button already has some or the action has an icon, so an empty
    // button bound to an action without an icon stays empty.
    if (!b->text().isEmpty() || !a->icon().isNull()) {
      // An icon-only tool button gets no text. For a push button qobject_cast gives null and the
      // test ends there, so the static_cast is reached for real tool buttons alone.
      if (!qobject_cast<QToolButton*>(b) || static_cast<QToolButton*>(b)->toolButtonStyle() != Qt::ToolButtonIconOnly)
        b->setText(a->text());
    }
    b->setToolTip(a->toolTip());
    b->setEnabled(a->isEnabled());
    // Checkable must come before checked, since setChecked() does nothing on a button that is not
    // checkable. On a click such a button flips itself first, then the action flips too: both go
    // from off to on, and sync finds them equal. setChecked() does not emit clicked, so the two
    // connections cannot chase each other.
    b->setCheckable(a->isCheckable());
    b->setChecked(a->isChecked());
    if (followVisible) b->setVisible(a->isVisible());
  };
  // The icon is copied once, here, and is not part of sync. An action whose icon is set after the
  // binding does not pass it on.
  b->setIcon(a->icon());
  // The first copy is made by hand because changed is emitted for later changes only.
  sync();
  // The button is the context object of this connection and the action that of the next one, so
  // each connection ends when its context is destroyed and the captured pointer to it is not used
  // afterwards.
  connect(a, &QAction::changed, b, sync);
  connect(b, &QAbstractButton::clicked, a, [a] { a->trigger(); });
}

// Places the groups by design coordinates in three columns: x from 8 to 248, 256 to 676 and 684 to
// 1051, with 8 pixels between them. A group's inside does use a layout. The actions must already
// exist, because buttons are bound to them on the way.
void Tmain_form::buildCentral() {
  auto* c = new QWidget(this);
  c->setObjectName(QStringLiteral("centralWidget"));
  setCentralWidget(c);

  // ---- column 1: link lamps, connection, signals, load buttons
  gbLamp = group(c, "gbLamp", QStringLiteral("Связь"), QRect(8, 12, 240, 70));
  {
    auto* h = new QHBoxLayout(gbLamp);
    h->setContentsMargins(8, 4, 8, 6);
    led_ser = led(gbLamp, "led_ser");
    led_link = led(gbLamp, "led_link");
    led_read = led(gbLamp, "led_read");
    led_write = led(gbLamp, "led_write");
    h->addWidget(ledColumn(gbLamp, led_ser, QStringLiteral("Порт")));
    h->addWidget(ledColumn(gbLamp, led_link, QStringLiteral("Связь")));
    h->addWidget(ledColumn(gbLamp, led_read, QStringLiteral("Чтение")));
    h->addWidget(ledColumn(gbLamp, led_write, QStringLiteral("Запись")));
  }

  // gbTCP and gbCOM have the same rectangle, so one of the two may be visible at a time.
  gbTCP = group(c, "gbTCP", QStringLiteral("Параметры подключения"), QRect(8, 88, 240, 84));
  {
    auto* g = new QGridLayout(gbTCP);
    g->setContentsMargins(8, 4, 8, 6);
    g->setVerticalSpacing(4);
    edTcpAddr = new QLineEdit(kDesignTcpAddr, gbTCP);
    edTcpAddr->setObjectName(QStringLiteral("edTcpAddr"));
    edTcpPort = new QLineEdit(kDesignTcpPort, gbTCP);
    edTcpPort->setObjectName(QStringLiteral("edTcpPort"));
    edTcpPort->setMaximumWidth(70);
    g->addWidget(label(gbTCP, nullptr, QStringLiteral("Адрес")), 0, 0);
    g->addWidget(edTcpAddr, 0, 1);
    g->addWidget(label(gbTCP, nullptr, QStringLiteral("Порт")), 1, 0);
    g->addWidget(edTcpPort, 1, 1, Qt::AlignLeft);
  }
  gbCOM = group(c, "gbCOM", QStringLiteral("Выбор порта подключения"), QRect(8, 88, 240, 84));
  {
    auto* h = new QHBoxLayout(gbCOM);
    h->setContentsMargins(8, 4, 8, 6);
    auto* ports = new PortComboBox(gbCOM);
    // The hook is looked up at each scan, not copied, so it may be set after the window is built.
    // While it is unset the list of ports is empty.
    ports->scan = [this] { return hooks.listPorts ? hooks.listPorts() : QStringList(); };
    cbPort = ports;
    cbPort->setObjectName(QStringLiteral("cbPort"));
    // Here a port is picked from the list; the start panel's cbStartPort also takes a typed name.
    cbPort->setEditable(false);
    cbPort->setMinimumWidth(150);
    h->addWidget(cbPort, 1, Qt::AlignVCenter);
  }
  gbTCP->setVisible(false);  // serial mode until the settings say otherwise
  btnLink = new QPushButton(c);
  btnLink->setObjectName(QStringLiteral("btnLink"));
  // Shares its line with cbLinkMode: the combo ends at 8 + 126 = 134, the button starts at 140 and
  // ends at 248, the right edge of the column.
  btnLink->setGeometry(140, 178, 108, 28);
  bindButton(btnLink, actions_->action(QStringLiteral("aLink")), false);
  // Serial port or Ethernet, chosen while the connection is off.
  cbLinkMode = new QComboBox(c);
  cbLinkMode->setObjectName(QStringLiteral("cbLinkMode"));
  cbLinkMode->addItems({QStringLiteral("СОМ-порт"), QStringLiteral("Ethernet")});
  cbLinkMode->setGeometry(8, 178, 126, 28);
  cbLinkMode->setToolTip(QStringLiteral("Связь через СОМ-порт или Ethernet; выбирается при отключённой связи"));
  // activated is emitted for a choice made by the user, not for an index set from code. Showing
  // the current mode in the combo therefore does not start a mode change; currentIndexChanged
  // would.
  connect(cbLinkMode, &QComboBox::activated, this, &Tmain_form::LinkModeChange);
  // Both marks affect these controls: whether the connection is on and which kind it is. Listening
  // to the actions covers changes made from a menu, the tool bar or code alike.
  for (const char* name : {"aLink", "aEthernet"})
    connect(actions_->action(QString::fromLatin1(name)), &QAction::toggled, this, [this] { syncLinkControls(); });

  cbSign = group(c, "cbSign", QStringLiteral("Сигнализация"), QRect(8, 212, 240, 78));
  {
    auto* g = new QGridLayout(cbSign);
    g->setContentsMargins(8, 4, 8, 6);
    g->setVerticalSpacing(4);
    led_warn = led(cbSign, "led_warn");
    led_alarm = led(cbSign, "led_alarm");
    led_kch = led(cbSign, "led_kch");
    led_rele_pa = led(cbSign, "led_rele_pa");
    g->addWidget(ledRow(cbSign, led_warn, QStringLiteral("Предупр")), 0, 0);
    g->addWidget(ledRow(cbSign, led_alarm, QStringLiteral("Неиспр 2")), 0, 1);
    g->addWidget(ledRow(cbSign, led_kch, QStringLiteral("КЧ")), 1, 0);
    g->addWidget(ledRow(cbSign, led_rele_pa, QStringLiteral("Реле ПА")), 1, 1);
  }

  btnReadAll = new QToolButton(c);
  btnReadAll->setObjectName(QStringLiteral("btnReadAll"));
  btnReadAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnReadAll->setAutoRaise(false);
  btnReadAll->setGeometry(8, 300, 240, 30);
  bindButton(btnReadAll, actions_->action(QStringLiteral("aReadAll")), false);
  // This holds because the button was bound with followVisible false; with true, the next change
  // of the action could bring it back. btnLoadAll takes the same rectangle, so the two must not be
  // shown together.
  btnReadAll->setVisible(false);  // kept hidden
  btnLoadAll = new QToolButton(c);
  btnLoadAll->setObjectName(QStringLiteral("btnLoadAll"));
  btnLoadAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnLoadAll->setGeometry(8, 300, 240, 30);
  bindButton(btnLoadAll, actions_->action(QStringLiteral("aFileLoadAll")), true);

  // ---- column 2: the unit's display, the file tree
  GroupBox1 = group(c, "GroupBox1", QStringLiteral("Экран ПРЦ"), QRect(256, 12, 420, 100));
  {
    auto* v = new QVBoxLayout(GroupBox1);
    v->setContentsMargins(8, 4, 8, 8);
    Panel1 = new QFrame(GroupBox1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    auto* pv = new QVBoxLayout(Panel1);
    pv->setContentsMargins(10, 2, 10, 2);
    pv->setSpacing(0);
    // A fixed-width font gives every character the same width, so the characters of both lines
    // stand under one another as on a character display.
    QFont big = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    big.setPointSize(17);
    big.setBold(true);
    lblStr1 = label(Panel1, "lblStr1", QString());
    lblStr2 = label(Panel1, "lblStr2", QString());
    for (QLabel* l : {lblStr1, lblStr2}) {
      l->setFont(big);
      l->setAlignment(Qt::AlignCenter);
      // Plain text keeps Qt from treating a line that looks like markup as rich text.
      l->setTextFormat(Qt::PlainText);
      pv->addWidget(l);
    }
    v->addWidget(Panel1);
    // Called after the panel and its two labels have been created, not earlier.
    setDisplayColor(kDisplayBright);
  }

  gbTree = group(c, "gbTree", QStringLiteral("Список окон и файлов"), QRect(256, 118, 420, 360));
  {
    auto* v = new QVBoxLayout(gbTree);
    v->setContentsMargins(6, 4, 6, 6);
    TreeView1 = new QTreeView(gbTree);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // With this policy the view emits customContextMenuRequested instead of handling the menu
    // itself. pmTree starts empty and is filled by whoever takes it through archiveTreeMenu().
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTree = new QMenu(TreeView1);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
      // An empty menu is not opened. For a scroll area the position comes in viewport coordinates,
      // so it is mapped through the viewport; mapping through TreeView1 could misplace the menu by
      // the frame.
      if (!pmTree->actions().isEmpty()) pmTree->popup(TreeView1->viewport()->mapToGlobal(p));
    });
    v->addWidget(TreeView1);
  }

  // ---- column 3: mode and clock, command lamps, measurements
  GroupBox6 = group(c, "GroupBox6", QStringLiteral("Режим и время"), QRect(684, 12, 367, 112));
  {
    auto* g = new QGridLayout(GroupBox6);
    g->setContentsMargins(8, 2, 8, 6);
    g->setVerticalSpacing(2);
    lblDeviceHeader = label(GroupBox6, "lblDeviceHeader", QStringLiteral("ZOD \"Зарник\""));
    QFont bold = lblDeviceHeader->font();
    bold.setBold(true);
    lblDeviceHeader->setFont(bold);
    lblVerPo = label(GroupBox6, "lblVerPo", QString());
    lblRegime = label(GroupBox6, "lblRegime", QString());
    lblDataTime = label(GroupBox6, "lblDataTime", QString());
    lblDataTime->setFont(bold);
    for (QLabel* l : {lblDeviceHeader, lblVerPo, lblRegime, lblDataTime}) l->setTextFormat(Qt::PlainText);
    knSync = new QToolButton(GroupBox6);
    knSync->setObjectName(QStringLiteral("knSync"));
    knSync->setToolButtonStyle(Qt::ToolButtonIconOnly);
    knSync->setFixedSize(22, 22);
    // Bound with followVisible true, so the button comes and goes with aWriteClock and the date
    // label beside it stays.
    bindButton(knSync, actions_->action(QStringLiteral("aWriteClock")), true);
    g->addWidget(lblDeviceHeader, 0, 0, 1, 2);
    g->addWidget(lblVerPo, 1, 0, 1, 2);
    g->addWidget(lblRegime, 2, 0, 1, 2);
    g->addWidget(lblDataTime, 3, 0);
    g->addWidget(knSync, 3, 1, Qt::AlignRight);
    // Column 0 takes the spare width, which holds knSync at the right edge whatever the length of
    // the date text.
    g->setColumnStretch(0, 1);
  }

  GroupBox2 = group(c, "GroupBox2", QStringLiteral("Команды"), QRect(684, 130, 367, 196));
  {
    auto* g = new QGridLayout(GroupBox2);
    g->setContentsMargins(10, 2, 10, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    for (int i = 0; i < 32; ++i) {
      // The array counts from 0, names and captions from 1. The grid fills downwards, eight to a
      // column: i = 10 is led_pa11, captioned ПА11, at row 10 % 8 = 2 and column 10 / 8 = 1. Code
      // that lights a lamp by its number has to subtract one.
      led_pa[i] = led(GroupBox2, QStringLiteral("led_pa%1").arg(i + 1));
      g->addWidget(ledRow(GroupBox2, led_pa[i], QStringLiteral("ПА%1").arg(i + 1)), i % 8, i / 8);
    }
  }

  gbIzm = group(c, "gbIzm", QStringLiteral("Измерения"), QRect(684, 332, 367, 82));
  {
    auto* v = new QVBoxLayout(gbIzm);
    v->setContentsMargins(10, 2, 10, 6);
    v->setSpacing(1);
    lbl_U1 = label(gbIzm, "lbl_U1", QString());
    lbl_I1 = label(gbIzm, "lbl_I1", QString());
    lbl_I2 = label(gbIzm, "lbl_I2", QString());
    for (QLabel* l : {lbl_U1, lbl_I1, lbl_I2}) {
      l->setTextFormat(Qt::PlainText);
      v->addWidget(l);
    }
  }
  // The group keeps its place in column 3 but stays out of sight until other code shows it.
  gbIzm->setVisible(false);

  // ---- exchange log, hidden until switched on
  lbListLink = new QListWidget(c);
  lbListLink->setObjectName(QStringLiteral("lbListLink"));
  // A small starting rectangle that lies over a corner of gbLamp; this does not show while the
  // list is hidden. Being created last, the list stands above the groups once it is made visible.
  lbListLink->setGeometry(10, 10, 80, 25);
  // Long header lines are read whole: scrolled sideways, never cut with "…".
  lbListLink->setUniformItemSizes(false);
  lbListLink->setTextElideMode(Qt::ElideNone);
  lbListLink->setWordWrap(false);
  lbListLink->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lbListLink->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  lbListLink->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lbListLink->setVisible(false);
}

// The panel is a child of the window, not of the central widget, so no layout places it and its
// geometry has to be set from code. Everything on it is laid out by its own grid, built at the
// end.
void Tmain_form::buildStartPanel() {
  PanelHide = new QFrame(this);
  PanelHide->setObjectName(QStringLiteral("PanelHide"));
  // Without this a child frame does not paint its background and the groups beneath would show
  // through. The Window colour set below is the one it paints with.
  PanelHide->setAutoFillBackground(true);
  QPalette pal = PanelHide->palette();
  pal.setColor(QPalette::Window, Qt::white);
  PanelHide->setPalette(pal);

  QFont capFont = font();
  // Sizes are counted from the window's font: 9 points give 16 for the captions and 12 for the
  // lines. This relies on a font sized in points, as pointSize() is -1 for one sized in pixels.
  capFont.setPointSize(capFont.pointSize() + 7);
  capFont.setBold(true);
  QFont lineFont = font();
  lineFont.setPointSize(lineFont.pointSize() + 3);

  // Gives the three clickable panels one look. The text colour is set to black along with the
  // background, so the labels, which inherit this palette, stay readable on the light colours
  // under a dark desktop theme.
  auto makePanel = [&](TClickPanel* p, const char* name, const QColor& color) {
    p->setObjectName(QLatin1String(name));
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setLineWidth(2);
    p->setAutoFillBackground(true);
    p->setCursor(Qt::PointingHandCursor);
    QPalette pp = p->palette();
    pp.setColor(QPalette::Window, color);
    pp.setColor(QPalette::WindowText, Qt::black);
    p->setPalette(pp);
  };
  auto addLine = [&](QBoxLayout* v, QWidget* parent, const QString& text, const QFont& f, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    // The label lets mouse events pass, so a click on the words lands on the panel under them and
    // is handled by TClickPanel::mouseReleaseEvent().
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(l);
  };

  // A plain QFrame, unlike the panels below: it is a notice and does not react to a click.
  PanelNoLink = new QFrame(PanelHide);
  PanelNoLink->setObjectName(QStringLiteral("PanelNoLink"));
  {
    auto* v = new QVBoxLayout(PanelNoLink);
    addLine(v, PanelNoLink, QStringLiteral("НЕТ подключения к устройству"), capFont, "lblNoLink");
  }

  PanelBr = new TClickPanel(PanelHide);
  makePanel(PanelBr, "PanelBr", QColor(0xA6, 0xCA, 0xF0));  // sky blue
  {
    auto* v = new QVBoxLayout(PanelBr);
    v->setContentsMargins(12, 12, 12, 12);
    // Equal stretches above and below the lines keep them in the middle as the panel grows.
    v->addStretch(1);
    addLine(v, PanelBr, QStringLiteral("Начать работу программы в автономном"), lineFont);
    addLine(v, PanelBr, QStringLiteral(" режиме чтобы"), lineFont);
    addLine(v, PanelBr, QStringLiteral("открыть для просмотра"), capFont, "lblBrCaption");
    addLine(v, PanelBr, QStringLiteral("архивную информацию об устройстве"), lineFont);
    v->addStretch(1);
  }
  PanelXml = new TClickPanel(PanelHide);
  makePanel(PanelXml, "PanelXml", QColor(0xC0, 0xDC, 0xC0));  // pale green
  {
    auto* v = new QVBoxLayout(PanelXml);
    v->setContentsMargins(12, 12, 12, 12);
    v->addStretch(1);
    addLine(v, PanelXml, QStringLiteral("Начать работу программы в автономном"), lineFont);
    addLine(v, PanelXml, QStringLiteral(" режиме чтобы"), lineFont);
    addLine(v, PanelXml, QStringLiteral("создать файл с заданием"), capFont, "lblXmlCaption");
    addLine(v, PanelXml, QStringLiteral("программных уставок устройства"), lineFont);
    v->addStretch(1);
  }
  PanelExit = new TClickPanel(PanelHide);
  makePanel(PanelExit, "PanelExit", QColor(0xC0, 0xC0, 0xC0));  // silver
  {
    auto* v = new QVBoxLayout(PanelExit);
    addLine(v, PanelExit, QStringLiteral("Назад/Выход"), capFont);
  }

  // The way in without a unit found: choose a port or an address and connect.
  gbStartLink = new QGroupBox(QStringLiteral("Параметры подключения"), PanelHide);
  gbStartLink->setObjectName(QStringLiteral("gbStartLink"));
  {
    auto* sg = new QGridLayout(gbStartLink);
    sg->setContentsMargins(10, 6, 10, 8);
    sg->setHorizontalSpacing(8);
    sg->setVerticalSpacing(6);
    cbStartMode = new QComboBox(gbStartLink);
    cbStartMode->setObjectName(QStringLiteral("cbStartMode"));
    // The order matters: index 1 must be Ethernet, because the handler connected below tests i ==
    // 1.
    cbStartMode->addItems({QStringLiteral("Последовательный порт"), QStringLiteral("Ethernet (TCP)")});
    auto* startPorts = new PortComboBox(gbStartLink);
    startPorts->scan = [this] { return hooks.listPorts ? hooks.listPorts() : QStringList(); };
    cbStartPort = startPorts;
    cbStartPort->setObjectName(QStringLiteral("cbStartPort"));
    cbStartPort->setEditable(true);  // a device the scan does not list can be typed in
    cbStartPort->setMinimumWidth(170);
    edStartAddr = new QLineEdit(gbStartLink);
    edStartAddr->setObjectName(QStringLiteral("edStartAddr"));
    edStartPort = new QLineEdit(gbStartLink);
    edStartPort->setObjectName(QStringLiteral("edStartPort"));
    edStartPort->setMaximumWidth(70);
    // Alt+Д: Alt+П opens the menu "Помощь".
    btnStartLink = new QPushButton(mnemonic::mark(QStringLiteral("Подключить"), QStringLiteral("Д")), gbStartLink);
    btnStartLink->setObjectName(QStringLiteral("btnStartLink"));
    btnStartLink->setDefault(true);
    sg->addWidget(label(gbStartLink, nullptr, QStringLiteral("Связь")), 0, 0);
    sg->addWidget(cbStartMode, 0, 1, 1, 3);
    // The captions that belong to one kind of connection have object names, so they can be found
    // and switched together with their fields although no member points to them.
    sg->addWidget(label(gbStartLink, "lblStartPort", QStringLiteral("Порт")), 1, 0);
    sg->addWidget(cbStartPort, 1, 1, 1, 3);
    sg->addWidget(label(gbStartLink, "lblStartAddr", QStringLiteral("Адрес")), 2, 0);
    sg->addWidget(edStartAddr, 2, 1);
    sg->addWidget(label(gbStartLink, "lblStartTcpPort", QStringLiteral("Порт")), 2, 2);
    sg->addWidget(edStartPort, 2, 3);
    sg->addWidget(btnStartLink, 3, 1, 1, 3, Qt::AlignRight);
    sg->setColumnStretch(1, 1);
  }
  // currentIndexChanged also fires when code sets the index, so the fields follow the combo
  // whether the user or the window changed it. It changes what is shown and does not touch the
  // connection, unlike the handler of cbLinkMode.
  connect(cbStartMode, &QComboBox::currentIndexChanged, this, [this](int i) { showStartLinkMode(i == 1); });
  connect(btnStartLink, &QPushButton::clicked, this, &Tmain_form::StartLinkClick);
  // Enter in either edit connects just as the button does. Qt lets Enter press the default button
  // in dialogs only, and this is a main window, so the edits need their own connections.
  connect(edStartAddr, &QLineEdit::returnPressed, this, &Tmain_form::StartLinkClick);
  connect(edStartPort, &QLineEdit::returnPressed, this, &Tmain_form::StartLinkClick);
  // addItems() set the index to 0 before the signal was connected, so the fields are brought into
  // serial mode by hand.
  showStartLinkMode(false);

  // Notice and connection group share the top row, the two work panels the middle one, and the
  // exit panel is centred across both columns below. Row 1 alone has a stretch, so extra height
  // goes to the work panels.
  auto* g = new QGridLayout(PanelHide);
  g->setContentsMargins(24, 12, 24, 20);
  g->setHorizontalSpacing(24);
  g->setVerticalSpacing(16);
  g->addWidget(PanelNoLink, 0, 0);
  g->addWidget(gbStartLink, 0, 1);
  g->addWidget(PanelBr, 1, 0);
  g->addWidget(PanelXml, 1, 1);
  g->addWidget(PanelExit, 2, 0, 1, 2, Qt::AlignHCenter);
  g->setRowStretch(1, 1);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(0, 1);
  g->setColumnMinimumWidth(1, 1);
  // Being centred, the panel is not stretched to the row and would shrink to its text; the minimum
  // keeps it a comfortable target.
  PanelExit->setMinimumSize(300, 56);

  connect(PanelBr, &TClickPanel::clicked, this, &Tmain_form::PanelBrClick);
  connect(PanelXml, &TClickPanel::clicked, this, &Tmain_form::PanelXmlClick);
  connect(PanelExit, &TClickPanel::clicked, this, &Tmain_form::PanelExitClick);
  // Lifts the panel above the window's children that exist by now, so it covers them when shown. A
  // child created later would lie on top of it and need another raise().
  PanelHide->raise();
}

// ---------------------------------------------------------------- start and end
