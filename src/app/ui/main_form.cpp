#include "app/ui/main_form.h"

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
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/access.h"
#include "app/app_paths.h"
#include "app/prompt.h"
#include "app/store.h"
#include "common/string_tables.h"

namespace {

// Design values of the connection edits.
const QString kDesignTcpAddr = QStringLiteral("192.168.1.100");
const QString kDesignTcpPort = QStringLiteral("3000");

const QColor kDisplayBright(0, 255, 0);

QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geo) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(QLatin1String(name));
  g->setGeometry(geo);
  return g;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

TZlpLed* led(QWidget* parent, const QString& name) {
  auto* l = new TZlpLed(parent);
  l->setObjectName(name);
  return l;
}

// A lamp with its caption to the right. The 10x10 picture sits at the top
// left of the 16x16 lamp: shift the lamp so that the picture centres on the text.
QWidget* ledRow(QWidget* parent, TZlpLed* l, const QString& caption) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  l->setParent(w);
  auto* lv = new QVBoxLayout;
  lv->setContentsMargins(0, 3, 0, 0);
  lv->addWidget(l);
  h->addLayout(lv);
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
  lh->setContentsMargins(3, 0, 0, 0);
  lh->addWidget(l);
  v->addLayout(lh);
  v->setAlignment(lh, Qt::AlignHCenter);
  auto* c = new QLabel(caption, w);
  c->setAlignment(Qt::AlignHCenter);
  v->addWidget(c);
  return w;
}

}  // namespace

void TClickPanel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QFrame::mouseReleaseEvent(e);
}

QString Tmain_form::startStatusText() { return QStringLiteral("Окно автономого режима"); }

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

  refreshTimer_.setInterval(250);
  connect(&refreshTimer_, &QTimer::timeout, this, &Tmain_form::refreshActions);
  fitDisplayPanel();
  resize(1059, 570);
}

// The display panel takes its height from the font of its two lines (the
// fixed-pitch font differs between systems); the file tree starts below it.
void Tmain_form::fitDisplayPanel() {
  // Fonts may have changed since the layouts last looked.
  for (QLabel* l : {lblStr1, lblStr2}) l->updateGeometry();
  Panel1->layout()->invalidate();
  GroupBox1->layout()->invalidate();
  Panel1->layout()->activate();
  GroupBox1->layout()->activate();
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
    if (w == lbListLink) continue;
    const QRect g = w == gbTree ? QRect(gbTree->pos(), QSize(gbTree->width(), 120)) : w->geometry();
    right = std::max(right, g.right() + 1);
    bottom = std::max(bottom, g.bottom() + 1);
  }
  const int width = right + 8;
  const int height = bottom + 8 + menuBar()->sizeHint().height() + ToolBar1->sizeHint().height() +
                     statusBar()->sizeHint().height();
  setMinimumSize(width, height);
}

Tmain_form::~Tmain_form() { FormDestroy(); }

// ---------------------------------------------------------------- building

void Tmain_form::buildMenusAndToolBar() {
  for (MenuId m : actions::menus()) {
    QMenu* menu = menuBar()->addMenu(actions::menuTitle(m));
    for (const ActionDef* d : actions::menuRows(m)) menu->addAction(actions_->action(QLatin1String(d->name)));
  }

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setIconSize(QSize(24, 24));
  addToolBar(Qt::TopToolBarArea, ToolBar1);
  for (const ActionDef* d : actions::toolBarRows()) ToolBar1->addAction(actions_->action(QLatin1String(d->name)));
  ToolBar1->addSeparator();
  // Label and progress bar in one holder, so that each can be hidden alone.
  auto* holder = new QWidget(ToolBar1);
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(8, 0, 8, 0);
  h->setSpacing(8);
  lblProgress = label(holder, "lblProgress", QStringLiteral("Прогресс"));
  ProgressBar1 = new QProgressBar(holder);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedWidth(260);
  ProgressBar1->setTextVisible(true);
  h->addWidget(lblProgress);
  h->addWidget(ProgressBar1);
  h->addStretch(1);
  ToolBar1->addWidget(holder);
}

void Tmain_form::buildStatusBar() {
  auto* sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("StatusBar1"));
  sb->setSizeGripEnabled(false);
  const char* captions[3] = {"Действия", "Результат", "Сообщения"};
  const int widths[3] = {350, 395, 300};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(QString::fromUtf8(captions[i]), sb);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    panels_[i]->setFixedWidth(widths[i]);
    panels_[i]->setTextFormat(Qt::PlainText);
    sb->addWidget(panels_[i]);
  }
  setStatusBar(sb);
}

void Tmain_form::bindButton(QAbstractButton* b, QAction* a, bool followVisible) {
  auto sync = [b, a, followVisible] {
    if (!b->text().isEmpty() || !a->icon().isNull()) {
      if (!qobject_cast<QToolButton*>(b) || static_cast<QToolButton*>(b)->toolButtonStyle() != Qt::ToolButtonIconOnly)
        b->setText(a->text());
    }
    b->setToolTip(a->toolTip());
    b->setEnabled(a->isEnabled());
    b->setCheckable(a->isCheckable());
    b->setChecked(a->isChecked());
    if (followVisible) b->setVisible(a->isVisible());
  };
  b->setIcon(a->icon());
  sync();
  connect(a, &QAction::changed, b, sync);
  connect(b, &QAbstractButton::clicked, a, [a] { a->trigger(); });
}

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
    cbPort = new QComboBox(gbCOM);
    cbPort->setObjectName(QStringLiteral("cbPort"));
    cbPort->setEditable(false);
    cbPort->setMinimumWidth(150);
    h->addWidget(cbPort, 1, Qt::AlignVCenter);
  }
  gbTCP->setVisible(false);  // serial mode until the settings say otherwise
  btnLink = new QPushButton(c);
  btnLink->setObjectName(QStringLiteral("btnLink"));
  btnLink->setGeometry(140, 178, 108, 28);
  bindButton(btnLink, actions_->action(QStringLiteral("aLink")), false);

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
    QFont big = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    big.setPointSize(17);
    big.setBold(true);
    lblStr1 = label(Panel1, "lblStr1", QString());
    lblStr2 = label(Panel1, "lblStr2", QString());
    for (QLabel* l : {lblStr1, lblStr2}) {
      l->setFont(big);
      l->setAlignment(Qt::AlignCenter);
      l->setTextFormat(Qt::PlainText);
      pv->addWidget(l);
    }
    v->addWidget(Panel1);
    setDisplayColor(kDisplayBright);
  }

  gbTree = group(c, "gbTree", QStringLiteral("Список окон и файлов"), QRect(256, 118, 420, 360));
  {
    auto* v = new QVBoxLayout(gbTree);
    v->setContentsMargins(6, 4, 6, 6);
    TreeView1 = new QTreeView(gbTree);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTree = new QMenu(TreeView1);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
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
    bindButton(knSync, actions_->action(QStringLiteral("aWriteClock")), true);
    g->addWidget(lblDeviceHeader, 0, 0, 1, 2);
    g->addWidget(lblVerPo, 1, 0, 1, 2);
    g->addWidget(lblRegime, 2, 0, 1, 2);
    g->addWidget(lblDataTime, 3, 0);
    g->addWidget(knSync, 3, 1, Qt::AlignRight);
    g->setColumnStretch(0, 1);
  }

  GroupBox2 = group(c, "GroupBox2", QStringLiteral("Команды"), QRect(684, 130, 367, 196));
  {
    auto* g = new QGridLayout(GroupBox2);
    g->setContentsMargins(10, 2, 10, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    for (int i = 0; i < 32; ++i) {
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
  gbIzm->setVisible(false);

  // ---- exchange log, hidden until switched on
  lbListLink = new QListWidget(c);
  lbListLink->setObjectName(QStringLiteral("lbListLink"));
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

void Tmain_form::buildStartPanel() {
  PanelHide = new QFrame(this);
  PanelHide->setObjectName(QStringLiteral("PanelHide"));
  PanelHide->setAutoFillBackground(true);
  QPalette pal = PanelHide->palette();
  pal.setColor(QPalette::Window, Qt::white);
  PanelHide->setPalette(pal);

  QFont capFont = font();
  capFont.setPointSize(capFont.pointSize() + 7);
  capFont.setBold(true);
  QFont lineFont = font();
  lineFont.setPointSize(lineFont.pointSize() + 3);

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
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(l);
  };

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
    cbStartMode->addItems({QStringLiteral("Последовательный порт"), QStringLiteral("Ethernet (TCP)")});
    cbStartPort = new QComboBox(gbStartLink);
    cbStartPort->setObjectName(QStringLiteral("cbStartPort"));
    cbStartPort->setEditable(true);  // a device the scan does not list can be typed in
    cbStartPort->setMinimumWidth(170);
    edStartAddr = new QLineEdit(gbStartLink);
    edStartAddr->setObjectName(QStringLiteral("edStartAddr"));
    edStartPort = new QLineEdit(gbStartLink);
    edStartPort->setObjectName(QStringLiteral("edStartPort"));
    edStartPort->setMaximumWidth(70);
    btnStartLink = new QPushButton(QStringLiteral("Подключить"), gbStartLink);
    btnStartLink->setObjectName(QStringLiteral("btnStartLink"));
    btnStartLink->setDefault(true);
    sg->addWidget(label(gbStartLink, nullptr, QStringLiteral("Связь")), 0, 0);
    sg->addWidget(cbStartMode, 0, 1, 1, 3);
    sg->addWidget(label(gbStartLink, "lblStartPort", QStringLiteral("Порт")), 1, 0);
    sg->addWidget(cbStartPort, 1, 1, 1, 3);
    sg->addWidget(label(gbStartLink, "lblStartAddr", QStringLiteral("Адрес")), 2, 0);
    sg->addWidget(edStartAddr, 2, 1);
    sg->addWidget(label(gbStartLink, "lblStartTcpPort", QStringLiteral("Порт")), 2, 2);
    sg->addWidget(edStartPort, 2, 3);
    sg->addWidget(btnStartLink, 3, 1, 1, 3, Qt::AlignRight);
    sg->setColumnStretch(1, 1);
  }
  connect(cbStartMode, &QComboBox::currentIndexChanged, this, [this](int i) { showStartLinkMode(i == 1); });
  connect(btnStartLink, &QPushButton::clicked, this, &Tmain_form::StartLinkClick);
  connect(edStartAddr, &QLineEdit::returnPressed, this, &Tmain_form::StartLinkClick);
  connect(edStartPort, &QLineEdit::returnPressed, this, &Tmain_form::StartLinkClick);
  showStartLinkMode(false);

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
  PanelExit->setMinimumSize(300, 56);

  connect(PanelBr, &TClickPanel::clicked, this, &Tmain_form::PanelBrClick);
  connect(PanelXml, &TClickPanel::clicked, this, &Tmain_form::PanelXmlClick);
  connect(PanelExit, &TClickPanel::clicked, this, &Tmain_form::PanelExitClick);
  PanelHide->raise();
}

// ---------------------------------------------------------------- start and end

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
  created_ = true;
  refreshTimer_.start();
}

void Tmain_form::OPEN_INI() {
  settings_ = settings::load(configPath_, settings::defaults(edTcpAddr->text(), edTcpPort->text(), cbPort->currentText()));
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
  if (settings_.main.ext_view && store_.SERVICE_CODE_PROBLEM.isEmpty()) {
    PasswordAnswer a = prompt_.password(accessctl::passwordDialogName(store_.passportUser()));
    store_.setPassportUser(a.userName);
    const accessctl::ExtendDecision d = accessctl::decideStartView(true, a, store_.DEF_PAROLE);
    if (!d.message.isEmpty()) prompt_.message(d.message);
    developer = d.developerView;
  }
  action(QStringLiteral("aExtend"))->setChecked(developer);
  REFRESH_VIS(developer);

  action(QStringLiteral("aEthernet"))->setChecked(settings_.main.ethernet);
  CONNECT();

  tcpAddr_ = settings_.main.tcp_addr;
  tcpPort_ = settings_.main.tcp_port;
  if (hooks.setLinkTcp) hooks.setLinkTcp(settings_.main.tcp_addr, settings_.main.tcp_port);
  const QPair<QString, QString> tcp = hooks.linkTcp ? hooks.linkTcp() : qMakePair(tcpAddr_, tcpPort_);
  edTcpAddr->setText(tcp.first);
  edTcpPort->setText(tcp.second);

  store_.SDEVICE = settings_.main.com_port;
  store_.S_USER = settings_.main.s_user;
  if (hooks.setLinkPort && !store_.SDEVICE.trimmed().isEmpty()) hooks.setLinkPort(store_.SDEVICE);
}

bool Tmain_form::CLOSE_INI() {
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
    if (given != read && now == given) now = read;
  };
  keep(s.main.ethernet, settingsAdjusted_.main.ethernet, settingsRead_.main.ethernet);
  keep(s.main.tcp_addr, settingsAdjusted_.main.tcp_addr, settingsRead_.main.tcp_addr);
  keep(s.main.tcp_port, settingsAdjusted_.main.tcp_port, settingsRead_.main.tcp_port);
  keep(s.main.com_port, settingsAdjusted_.main.com_port, settingsRead_.main.com_port);
  QString err;
  if (settings::store(configPath_, s, &err)) return true;
  const QByteArray line = QStringLiteral("cannot write %1: %2\n").arg(configPath_, err).toLocal8Bit();
  std::fputs(line.constData(), stderr);
  std::fflush(stderr);
  // The settings would otherwise be lost without a word.
  prompt_.message(settings::notSavedText(configPath_, err));
  return false;
}

void Tmain_form::FormDestroy() {
  if (destroyed_ || !created_) return;
  destroyed_ = true;
  refreshTimer_.stop();
  store_.SDEVICE = cbPort->currentText();
  CLOSE_INI();
}

void Tmain_form::closeEvent(QCloseEvent* e) {
  // Closing the main window ends the program (once: quitting closes windows again).
  e->accept();
  if (closing_) return;
  closing_ = true;
  if (hooks.quitApplication) hooks.quitApplication();
  else QCoreApplication::quit();
}

// ---------------------------------------------------------------- views

bool Tmain_form::developerView() const { return action(QStringLiteral("aExtend"))->isChecked(); }
bool Tmain_form::ethernetMode() const { return action(QStringLiteral("aEthernet"))->isChecked(); }

ActionState Tmain_form::actionState() const {
  ActionState s = ActionState::fromStore(store_);
  s.ethernet = ethernetMode();
  s.developer = developerView();
  s.oldJournalRows = hooks.oldJournalRows ? hooks.oldJournalRows() : 0;
  s.v7Events = hooks.v7EventsPresent && hooks.v7EventsPresent();
  return s;
}

void Tmain_form::refreshActions() { actions_->refresh(actionState()); }

void Tmain_form::REFRESH_VIS(bool ext) {
  const actions::RefreshVisResult r = actions_->applyRefreshVis(actionState(), ext);
  gbIzm->setVisible(r.gbIzmVisible);
  refreshActions();
}

void Tmain_form::CONNECT() {
  const bool eth = ethernetMode();
  gbTCP->setVisible(eth);
  gbCOM->setVisible(!eth);
  QAction* a = action(QStringLiteral("aEthernet"));
  if (eth) {
    a->setToolTip(QStringLiteral("Включить СОМ-USB"));
    a->setText(QStringLiteral("Вкл.СОМ-USB"));
  } else {
    a->setToolTip(QStringLiteral("Включить Ethernet"));
    a->setText(QStringLiteral("Вкл.Ethernet"));
  }
  a->setStatusTip(a->toolTip());
  if (hooks.onConnectRequested) hooks.onConnectRequested();
  actions_->execute(QStringLiteral("aLink"));
  if (created_) syncStartLink();  // the start panel shows the mode in force
}

void Tmain_form::setLinkModeAsyncLook(bool checked) {
  QAction* a = action(QStringLiteral("aLinkModeAsync"));
  a->setText(actions::linkModeAsyncCaption(checked));
  a->setToolTip(actions::linkModeAsyncHint(checked));
  a->setStatusTip(a->toolTip());
  a->setIcon(ActionList::iconFor(checked ? QStringLiteral("sync") : QStringLiteral("async")));
}

void Tmain_form::syncStartPanel() {
  PanelHide->setVisible(store_.FLAG_MIN_VIEW);
  if (store_.FLAG_MIN_VIEW) PanelHide->raise();
}

void Tmain_form::leaveStartView() {
  store_.FLAG_MIN_VIEW = false;
  if (hooks.fillWindowsList) hooks.fillWindowsList(false);
  PanelHide->setVisible(false);
}

void Tmain_form::PanelBrClick() {
  if (!store_.LINKED) {
    actions_->execute(QStringLiteral("aFileLoadAll"));
    if (!store_.FLAG_LOAD_PARAM) return;
  }
  if (store_.FLAG_MIN_VIEW) leaveStartView();
  REFRESH_VIS(developerView());
}

void Tmain_form::PanelXmlClick() {
  if (!store_.LINKED) {
    if (store_.FLAG_MIN_VIEW) {
      const TextAnswer a = prompt_.offline(accessctl::passwordDialogName(store_.passportUser()));
      store_.XML_NAME = a.text;
    }
    actions_->execute(QStringLiteral("aFileLoadXml"));
    if (!store_.FLAG_LOAD_XML) return;
  }
  if (store_.FLAG_MIN_VIEW) leaveStartView();
  REFRESH_VIS(developerView());
}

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
  cbStartPort->clear();
  for (int i = 0; i < cbPort->count(); ++i) cbStartPort->addItem(cbPort->itemText(i));
  cbStartPort->setCurrentText(cbPort->currentText());
  edStartAddr->setText(edTcpAddr->text());
  edStartPort->setText(edTcpPort->text());
}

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
      cbPort->addItem(port);
      i = cbPort->count() - 1;
    }
    cbPort->setCurrentIndex(i);
  }
  if (eth != ethernetMode()) {
    // The switch closes what is open and connects through the new choice.
    actions_->execute(QStringLiteral("aEthernet"));
  } else {
    if (action(QStringLiteral("aLink"))->isChecked()) actions_->execute(QStringLiteral("aLink"));
    actions_->execute(QStringLiteral("aLink"));
  }
  REFRESH_VIS(developerView());
  syncStartLink();
}

void Tmain_form::PanelExitClick() {
  if (hooks.quitApplication) hooks.quitApplication();
  else QCoreApplication::quit();
}

// ---------------------------------------------------------------- geometry

void Tmain_form::placeStartPanel() {
  const int top = menuBar()->height() + ToolBar1->height() + 10;
  const int bottom = height() - statusBar()->sizeHint().height();
  PanelHide->setGeometry(8, top, width() - 16, qMax(0, bottom - top));
}

void Tmain_form::FormResize() {
  QWidget* c = centralWidget();
  if (action(QStringLiteral("aSerLog"))->isChecked()) {
    // The log takes the client area (width - 20, height - tool bar - status bar - 20).
    lbListLink->setGeometry(10, 10, c->width() - 20, c->height() - 20);
    lbListLink->raise();
  } else {
    lbListLink->resize(80, 25);
  }
  // The file tree reaches down to the status bar.
  gbTree->resize(gbTree->width(), qMax(60, c->height() - gbTree->y() - 4));
  placeStartPanel();
}

void Tmain_form::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  FormResize();
}

// ---------------------------------------------------------------- status and display

void Tmain_form::setStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < 3) panels_[panel]->setText(text);
}

QString Tmain_form::statusText(int panel) const {
  return panel >= 0 && panel < 3 ? panels_[panel]->text() : QString();
}

void Tmain_form::setDisplayColor(const QColor& c) {
  displayColor_ = c;
  QPalette p = Panel1->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::WindowText, Qt::black);
  Panel1->setPalette(p);
}
