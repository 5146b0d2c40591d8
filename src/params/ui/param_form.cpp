/*
 * Builds the parameter window from the field table and gives the parameter controller access to
 * its controls. The page builders turn field rows into widgets, and makeControl() registers each
 * under its control name; the view methods find them by that name, so the controller needs no
 * widget pointers. The user's edits go the other way, as controlEdited() and controlFinished()
 * calls. On a page change onPageChanged() reports the page left and the page entered, and
 * programSwitch_ tells the program's own switches from the user's.
 */
#include "params/ui/param_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "core/ui/window_keys.h"
#include "core/shell.h"
#include "core/ui/progress.h"
#include "core/ui/status_panel.h"
#include "common/string_tables.h"

using namespace params;

namespace {

// Indexed by page number, so the order must follow the PAGE_ constants.
const char* const kPageCaptions[PAGE_COUNT] = {"Систем. парам. Tx", "Парам. команд Tx", "Систем. парам. Rx",
                                               " Парам. команд Rx", " Парам. локальной сети", "Парам. ПКД"};

// Padded to two digits: 3 gives "ПА03", 12 gives "ПА12".
QString paName(int n) { return QStringLiteral("ПА%1").arg(n, 2, 10, QLatin1Char('0')); }

// The page is part of the key, so that one caption used on two pages names two different groups.
QString groupKey(int page, const QString& caption) { return QString::number(page) + QLatin1Char('|') + caption; }

const QString kRed = QStringLiteral("background-color: rgb(255, 0, 0);");
// A stored value outside the field's range (what is shown and written instead is in the tooltip).
const QString kOutOfRange = QStringLiteral("background-color: rgb(255, 200, 0);");
// An address of a task template (the editor's default), to be checked.
const QString kTemplate = QStringLiteral("background-color: rgb(255, 255, 160);");

}  // namespace

Tparam_form::Tparam_form(ParamController& controller, TShell* actions, QProgressBar* mainProgress,
                         QWidget* parent)
    : QMainWindow(parent), ctl_(controller), actions_(actions), mainProgress_(mainProgress) {
  setObjectName(QStringLiteral("Tparam_form"));
  setWindowTitle(QStringLiteral("Параметры"));
  resize(1050, 618);

  // Toolbar, left to right. Each page shows its own read and write pair,
  // all three pairs in the same place before "Вывести", so that no button
  // moves when the page changes; the progress bar comes last.
  auto* tb = addToolBar(QStringLiteral("Панель инструментов"));  // the title shows in the window's context menu
  tb->setObjectName(QStringLiteral("ToolBar1"));
  tb->setMovable(false);
  tb->setIconSize(QSize(20, 20));
  for (const char* a : {"aCloseParam", "|", "aFileLoadParam", "aReadParamAll", "|", "aFileLoadXml", "aFileSaveXml",
                        "aLoadBin", "|", "aReadParam", "aWriteParam", "aReadParamLn", "aWriteParamLn",
                        "aReadParamTcp", "aWriteParamTcp", "|", "aVivod"})
    addAction(tb, a);
  // The bar sits in a holder so that it can be hidden inside the toolbar.
  auto* holder = new QWidget(tb);
  holder->setFixedWidth(150);
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(2, 0, 2, 0);
  progress_ = new QProgressBar(holder);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  hl->addWidget(progress_);
  progress_->setVisible(false);
  tb->addWidget(holder);

  // Main menu.
  if (actions_) {
    struct Menu { const char* title; std::initializer_list<const char*> items; };
    const Menu menus[] = {
        {"Файл", {"aFileLoadParam", "aReadParamAll", "aFileLoadXml", "aLoadBin", "aCloseParam"}},
        {"Управление", {"aVivod"}},
        {"Параметры ПРЦ", {"aReadParam", "aWriteParam", "aReadParamLn", "aWriteParamLn", "aReadParamTcp", "aWriteParamTcp"}},
    };
    for (const Menu& m : menus) {
      QMenu* menu = menuBar()->addMenu(mnemonic::mark(QString::fromUtf8(m.title)));
      for (const char* a : m.items)
        if (QAction* act = actions_->action(QLatin1String(a))) menu->addAction(act);
    }
  }

  windowkeys::f10OpensMenu(*menuBar());
  windowkeys::followKeyPositions();

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Added in the order of the page numbers, so that a tab's index is its page constant;
  // currentPage(), setPageEnabled() and PAGE_VISIBLE() use one as the other.
  for (int p = 0; p < PAGE_COUNT; ++p) {
    QWidget* w = p == PAGE_TCP ? buildTcpPage()
                 : (p == PAGE_TX_COMM || p == PAGE_RX_COMM) ? buildCommandPage(p)
                                                            : buildConfigPage(p);
    PageControl1->addTab(w, QString::fromUtf8(kPageCaptions[p]));
  }
  setCentralWidget(PageControl1);
  // Connected after the tabs are in: the first addTab() makes its page current and would run
  // onPageChanged() while the window is half built. PAGE_VISIBLE() at the end sets the buttons for
  // the first page instead.
  connect(PageControl1, &QTabWidget::currentChanged, this, &Tparam_form::onPageChanged);

  for (int i = 0; i < 2; ++i) {
    panels_[i] = new StatusPanel(QString(), this);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setFixedWidth(500);
    statusBar()->addWidget(panels_[i]);
  }
  PAGE_VISIBLE();
}

void Tparam_form::addAction(QWidget* bar, const char* name) {
  // bar must be a QToolBar, since the cast is not checked.
  auto* tb = static_cast<QToolBar*>(bar);
  if (QLatin1String(name) == QLatin1String("|")) {
    tb->addSeparator();
    return;
  }
  // Without a shell the toolbar holds just its separators and the progress bar; a name the shell
  // does not know is skipped.
  if (!actions_) return;
  if (QAction* a = actions_->action(QLatin1String(name))) tb->addAction(a);
}

QGroupBox* Tparam_form::makeGroup(int page, const QString& caption) {
  auto* g = new QGroupBox(caption);
  // A second group with the same page and caption would replace this one in the map, and
  // setGroupEnabled() would no longer reach the first.
  groups_.insert(groupKey(page, caption), g);
  return g;
}

// Makes the widget for element i of a row. It has no parent yet; the layout it is put into gives
// it one. The initial state is set before the change signal is connected, so that building the
// window does not count as editing.
QWidget* Tparam_form::makeControl(const FieldRow& r, int i, int page) {
  const QString name = controlName(r, i);
  QWidget* w = nullptr;
  switch (r.kind) {
    case FieldKind::Spin: {
      auto* s = new QSpinBox;
      // Can move the value by itself, from 0 to 1 when lo is 1, so it comes before the connection.
      s->setRange(r.lo, r.hi);
      s->setFixedWidth(70);
      connect(s, &QSpinBox::valueChanged, this, [this, page] { ctl_.controlEdited(page); });
      w = s;
      break;
    }
    case FieldKind::List:
    case FieldKind::ListByText:
    case FieldKind::BaseCf:
    case FieldKind::ChannelMode:
    case FieldKind::Retrans:
    case FieldKind::Gps: {
      auto* c = new QComboBox;
      c->addItems(rowItems(r, 70));
      // Filling an empty combo box selects its first item; -1 clears that, so the list shows
      // nothing until a value is set.
      c->setCurrentIndex(-1);
      // Lists taken by their text accept typing.
      if (r.kind == FieldKind::ListByText) {
        c->setEditable(true);
        // Typed text need not change the index, so an editable list reports through its text as
        // well; picking an item can then call controlEdited() twice.
        connect(c, &QComboBox::editTextChanged, this, [this, page] { ctl_.controlEdited(page); });
      }
      c->setMinimumWidth(150);
      connect(c, &QComboBox::currentIndexChanged, this, [this, page] { ctl_.controlEdited(page); });
      w = c;
      break;
    }
    case FieldKind::CheckList: {
      auto* l = new QListWidget;
      for (int k = 0; k < 8; ++k) {
        // Item k of list i is command 8 * i + k + 1: item 3 of list 2 is "ПА20".
        auto* it = new QListWidgetItem(paName(8 * i + k + 1), l);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Qt draws the check box only once a check state is set; the flag alone is not enough.
        it->setCheckState(Qt::Unchecked);
      }
      // Room for eight rows with the scroll bars off: 8 * 18 + 6 = 150 pixels high.
      l->setFixedSize(72, 8 * 18 + 6);
      l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      connect(l, &QListWidget::itemChanged, this, [this, page] { ctl_.controlEdited(page); });
      w = l;
      break;
    }
    case FieldKind::Number:
    case FieldKind::Decimal100:
    case FieldKind::HexByte:
    case FieldKind::DecByte: {
      auto* e = new QLineEdit;
      e->setFixedWidth(r.count > 1 ? 48 : 60);
      if (page <= PAGE_LN) {
        // textEdited comes from the user's typing and not from setText(), so filling the field
        // does not report an edit. Line edits of pages after PAGE_LN are not connected at all.
        connect(e, &QLineEdit::textEdited, this, [this, page] { ctl_.controlEdited(page); });
        // Reports the single control by name, when Enter is pressed or the focus leaves the field;
        // the edit signal above names only the page.
        connect(e, &QLineEdit::editingFinished, this, [this, name] { ctl_.controlFinished(name); });
      }
      w = e;
      break;
    }
  }
  w->setObjectName(name);
  controls_.insert(name, w);
  return w;
}

Tparam_form::~Tparam_form() {
  // The base class deletes the child widgets after this class's members are gone. A signal sent
  // meanwhile, such as the tab widget's currentChanged, would reach a window already half
  // destroyed, so every child is disconnected from it first.
  const QList<QObject*> children = findChildren<QObject*>();
  for (QObject* c : children) c->disconnect(this);
}

QWidget* Tparam_form::buildConfigPage(int page) {
  auto* pageWidget = new QWidget;
  auto* cols = new QHBoxLayout(pageWidget);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  cols->addLayout(left, 1);
  cols->addLayout(right, 1);
  int groupNo = 0;
  for (const GroupRow& g : groupTable()) {
    if (g.page != page) continue;
    const QString caption = QString::fromUtf8(g.caption);
    QGroupBox* box = makeGroup(page, caption);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setVerticalSpacing(3);
    for (const FieldRow* r : pageRows(page)) {
      // A field joins its group by the text of the caption, so both tables must spell it alike; a
      // field that matches no group of the page gets no control.
      if (QString::fromUtf8(r->group) != caption) continue;
      auto* label = new QLabel(QString::fromUtf8(r->caption));
      QWidget* c = makeControl(*r, 0, page);
      label->setBuddy(c);
      labels_.insert(controlName(*r, 0), label);
      form->addRow(label, c);
    }
    // The first group fills the left column; on the network page the last one joins it.
    const bool toLeft = groupNo == 0 || (page == PAGE_LN && groupNo == 2);
    (toLeft ? left : right)->addWidget(box);
    // Counts only the groups of this page, as the others were skipped above; the choice of column
    // depends on it. On the network page groups 0 and 2 go left and group 1 goes right.
    ++groupNo;
  }
  // The stretch takes the spare height, so the groups stay at the top of their column.
  left->addStretch(1);
  right->addStretch(1);
  return pageWidget;
}

// The shape of a row decides its place: a single element goes among the scalars, a check list
// becomes four lists of eight commands, and any other row a table of four blocks of eight edits,
// which needs 32 elements.
QWidget* Tparam_form::buildCommandPage(int page) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(page == PAGE_TX_COMM ? QStringLiteral("ScrollBoxTx") : QStringLiteral("ScrollBoxRx"));
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);

  // Scalar edits, then the command sets side by side, then the per-command tables.
  auto* scalars = new QFormLayout;
  scalars->setVerticalSpacing(3);
  auto* sets = new QHBoxLayout;
  auto* tables = new QGridLayout;
  int tableNo = 0;
  for (const FieldRow* r : pageRows(page)) {
    if (r->count == 1) {
      auto* label = new QLabel(QString::fromUtf8(r->caption));
      QWidget* c = makeControl(*r, 0, page);
      labels_.insert(controlName(*r, 0), label);
      scalars->addRow(label, c);
    } else if (r->kind == FieldKind::CheckList) {
      QGroupBox* box = makeGroup(page, QString::fromUtf8(r->group));
      auto* h = new QHBoxLayout(box);
      for (int b = 0; b < 4; ++b) {
        QWidget* c = makeControl(*r, b, page);
        h->addWidget(c);
        // Collects by block whatever shows the same eight commands, so that one setBlockVisible()
        // call reaches every set and table of the page.
        blocks_[page][b].push_back(c);
      }
      sets->addWidget(box);
    } else {
      QGroupBox* box = makeGroup(page, QString::fromUtf8(r->group));
      auto* h = new QHBoxLayout(box);
      h->setSpacing(4);
      for (int b = 0; b < 4; ++b) {
        auto* sub = new QGroupBox;
        // Block names count from 1 while b counts from 0.
        sub->setObjectName(QString::fromUtf8(r->control) + QStringLiteral("_") + QString::number(b + 1));
        auto* f = new QFormLayout(sub);
        f->setVerticalSpacing(2);
        f->setContentsMargins(4, 4, 4, 4);
        for (int k = 0; k < 8; ++k) {
          const int i = 8 * b + k;
          auto* label = new QLabel(paName(i + 1));
          QWidget* c = makeControl(*r, i, page);
          labels_.insert(controlName(*r, i), label);
          f->addRow(label, c);
        }
        h->addWidget(sub);
        blocks_[page][b].push_back(sub);
      }
      // Two tables to a line: table 3 goes to row 1, column 1.
      tables->addWidget(box, tableNo / 2, tableNo % 2);
      ++tableNo;
    }
  }
  v->addLayout(scalars);
  sets->addStretch(1);
  v->addLayout(sets);
  v->addLayout(tables);
  v->addStretch(1);
  scroll->setWidget(inner);
  return scroll;
}

QWidget* Tparam_form::buildTcpPage() {
  auto* pageWidget = new QWidget;
  auto* v = new QVBoxLayout(pageWidget);
  QGroupBox* box = makeGroup(PAGE_TCP, QStringLiteral("Параметры ПКД"));
  auto* grid = new QGridLayout(box);
  int row = 0;
  for (const FieldRow* r : pageRows(PAGE_TCP)) {
    // This label is not put into labels_, so setControlEnabled() greys the fields of this page but
    // not their caption.
    grid->addWidget(new QLabel(QString::fromUtf8(r->caption)), row, 0);
    for (int i = 0; i < r->count; ++i) grid->addWidget(makeControl(*r, i, PAGE_TCP), row, i + 1);
    ++row;
  }
  // The stretched column takes the spare width, so the narrow fields stay together on the left.
  grid->setColumnStretch(8, 1);
  v->addWidget(box);
  v->addStretch(1);
  return pageWidget;
}

// ---------------------------------------------------------------- ParamView

ControlValue Tparam_form::controlValue(const QString& control) const {
  // Only the members that suit the widget are filled; an unknown name passes every cast as null
  // and gives the default value.
  ControlValue v;
  QWidget* w = controls_.value(control);
  if (auto* s = qobject_cast<QSpinBox*>(w)) {
    v.value = s->value();
    v.text = s->text();
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    v.index = c->currentIndex();
    v.text = c->currentText();
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    // Item k is bit k: items 0 and 3 checked give 1 + 8 = 9. The limit of 8 keeps the shift within
    // the byte.
    for (int k = 0; k < l->count() && k < 8; ++k)
      if (l->item(k)->checkState() == Qt::Checked) v.bits |= uint8_t(1u << k);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    v.text = e->text();
  }
  return v;
}

// A changed value in a spin box, combo box or check list sends the same signal as the user's edit,
// so controlEdited() runs from inside this call; line edits stay silent.
void Tparam_form::setControlValue(const QString& control, const ControlValue& v) {
  QWidget* w = controls_.value(control);
  if (auto* s = qobject_cast<QSpinBox*>(w)) {
    s->setValue(v.value);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(v.index);
    // Setting an index that is already current leaves the edit line alone, so text typed over the
    // item would remain; the line is therefore rewritten, and emptied for -1.
    if (c->isEditable()) c->setEditText(v.index >= 0 ? c->itemText(v.index) : QString());
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    for (int k = 0; k < l->count() && k < 8; ++k)
      l->item(k)->setCheckState((v.bits >> k) & 1 ? Qt::Checked : Qt::Unchecked);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(v.text);
  }
}

int Tparam_form::listItemCount(const QString& control) const {
  auto* c = qobject_cast<QComboBox*>(controls_.value(control));
  return c ? c->count() : 0;
}

void Tparam_form::setListItems(const QString& control, const QStringList& items) {
  auto* c = qobject_cast<QComboBox*>(controls_.value(control));
  if (!c) return;
  // The earlier choice is lost with the items, so a caller that needs it must set the value again
  // afterwards.
  c->clear();
  c->addItems(items);
  c->setCurrentIndex(0);
}

void Tparam_form::setControlMarked(const QString& control, bool red) {
  // A control never marked counts as not red. Leaving early on an unchanged mark spares Qt a
  // needless restyling of the widget.
  if (!controls_.contains(control) || marked_.value(control) == red) return;
  marked_.insert(control, red);
  applyMarkStyle(control);
}

void Tparam_form::setControlOutOfRange(const QString& control, const QString& note) {
  setNote(outOfRange_, control, note);
}

void Tparam_form::setControlTemplate(const QString& control, const QString& note) { setNote(template_, control, note); }

// One kind of note of a control (empty: none); the tooltip shows the range
// note, which says more, over the template's.
void Tparam_form::setNote(QHash<QString, QString>& notes, const QString& control, const QString& note) {
  QWidget* w = controls_.value(control);
  if (!w || notes.value(control) == note) return;
  if (note.isEmpty()) notes.remove(control);
  else notes.insert(control, note);
  // Read after the map has changed: once the range note is cleared, the template's note shows
  // again if there is one.
  w->setToolTip(outOfRange_.contains(control) ? outOfRange_.value(control) : template_.value(control));
  applyMarkStyle(control);
}

// Red (differs from the unit) over amber (stored value outside the range)
// over pale yellow (a template's address).
void Tparam_form::applyMarkStyle(const QString& control) {
  QWidget* w = controls_.value(control);
  if (!w) return;
  // The three marks are stored apart and only the strongest is painted, so taking red off a
  // control that is also out of range brings the amber back.
  w->setStyleSheet(marked_.value(control)             ? kRed
                   : outOfRange_.contains(control)    ? kOutOfRange
                   : template_.contains(control)      ? kTemplate
                                                      : QString());
}

bool Tparam_form::controlMarked(const QString& name) const { return marked_.value(name); }

void Tparam_form::setControlEnabled(const QString& control, bool on) {
  if (QWidget* w = controls_.value(control)) w->setEnabled(on);
  // Not every control has a label here: check lists and the fields of the PAGE_TCP page are
  // registered without one.
  if (QLabel* l = labels_.value(control)) l->setEnabled(on);
}

void Tparam_form::setGroupEnabled(int page, const QString& caption, bool on) {
  if (QGroupBox* g = groups_.value(groupKey(page, caption))) g->setEnabled(on);
}

void Tparam_form::setBlockVisible(int page, int block, bool on) {
  // Blocks count from 1 for the caller and from 0 in blocks_; a page without command blocks has
  // empty lists, and nothing happens.
  if (page < 0 || page >= PAGE_COUNT || block < 1 || block > 4) return;
  for (QWidget* w : blocks_[page][block - 1]) w->setVisible(on);
}

void Tparam_form::setPageEnabled(int page, bool on) {
  if (page < 0 || page >= PageControl1->count()) return;
  // Disabling the current page moves to another one: the program's switch.
  const bool was = programSwitch_;
  programSwitch_ = true;
  PageControl1->setTabEnabled(page, on);
  // The former value is put back instead of false, so that a switch made inside another one does
  // not end the outer one's mark early.
  programSwitch_ = was;
}

int Tparam_form::currentPage() const { return PageControl1->currentIndex(); }

void Tparam_form::setCurrentPage(int page) {
  if (page < 0 || page >= PageControl1->count()) return;
  const bool was = programSwitch_;
  // currentChanged is sent from within setCurrentIndex(), so the flag has to be up around the
  // call.
  programSwitch_ = true;
  PageControl1->setCurrentIndex(page);
  programSwitch_ = was;
}

void Tparam_form::setStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < 2) panels_[panel]->setFullText(text);
}

QString Tparam_form::statusText(int panel) const { return panel >= 0 && panel < 2 ? panels_[panel]->fullText() : QString(); }

void Tparam_form::setProgress(int position, int max) {
  SETPROGRESS(progress_, position, max);
  if (mainProgress_) SETPROGRESS(mainProgress_, position, max);
}

void Tparam_form::hideProgress() {
  HIDEPROGRESS(progress_);
  if (mainProgress_) HIDEPROGRESS(mainProgress_);
}

// ---------------------------------------------------------------- pages

void Tparam_form::PAGE_VISIBLE() {
  if (!actions_) return;
  const int p = PageControl1->currentIndex();
  auto show = [&](const char* name, bool on) {
    // Hides the action itself, so its menu entry goes together with the toolbar button.
    if (QAction* a = actions_->action(QLatin1String(name))) a->setVisible(on);
  };
  // The Tx and Rx pages share one pair of actions; the network page and the PAGE_TCP page have
  // their own.
  show("aReadParam", p <= PAGE_RX_COMM);
  show("aWriteParam", p <= PAGE_RX_COMM);
  show("aReadParamLn", p == PAGE_LN);
  show("aWriteParamLn", p == PAGE_LN);
  show("aReadParamTcp", p == PAGE_TCP);
  show("aWriteParamTcp", p == PAGE_TCP);
}

void Tparam_form::onPageChanged(int index) {
  // The tab widget already shows the new page, so the one being left is known only from lastPage_
  // and must be reported before that is overwritten.
  ctl_.pageChanging(lastPage_);
  lastPage_ = index;
  PAGE_VISIBLE();
  // True only for the user's own switch: programSwitch_ is still set while the signal of a
  // programmed one is handled.
  ctl_.pageChanged(!programSwitch_);
}
