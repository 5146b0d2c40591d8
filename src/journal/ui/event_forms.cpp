/*
 * Builds the two event journal windows over a JournalController, which holds the choices and the
 * table models. In the version 7 window, clicks in the side panel go to the controller's setters,
 * and syncControls copies the controller's state back into the widgets. A text search asks the
 * controller for row numbers, which selectRows then marks in the table. The old window is a single
 * table over the controller's other model. Both take their menu and tool bar entries from the
 * shell by action name.
 */
#include "journal/ui/event_forms.h"

#include "common/mnemonic.h"
#include "common/russian_locale.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/shell.h"
#include "common/string_tables.h"

namespace {

// Sets group to a new button group owned by the box. A button's id is its index in items; the
// click handlers pass that number to the controller and syncControls finds the button by it, so
// the order of items is part of the contract.
QGroupBox* radioGroup(const QString& title, const QStringList& items, int columns, QButtonGroup*& group,
                      QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setSpacing(2);
  group = new QButtonGroup(box);
  // Rounded up, so that the choices fill one column downwards before the next begins. Four items
  // in two columns give (4 + 1) / 2 = 2 rows, and item 2 lands in row 0 of column 1.
  const int rows = (int(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    grid->addWidget(b, i % rows, i / rows);
  }
  return box;
}

// Adds nothing when there is no shell or the shell has no action of that name, so a form can be
// built without either. The same QAction object goes into menu and tool bar, so its text and
// enabled state agree in both.
void addNamed(QWidget* w, TShell* a, const char* name) {
  if (!a) return;
  if (QAction* act = a->action(QLatin1String(name))) w->addAction(act);
}

QTableView* makeTable(QWidget* parent, QAbstractItemModel* model, std::initializer_list<int> widths) {
  auto* t = new QTableView(parent);
  // The view does not own the model, so the model has to outlive the table. It is set before the
  // widths because the columns exist only once there is a model.
  t->setModel(model);
  t->setShowGrid(true);
  t->setSortingEnabled(false);
  t->setWordWrap(false);
  t->verticalHeader()->setVisible(false);
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  // The last column stretches to the table's edge, so the last number in widths does not act as a
  // fixed width.
  t->horizontalHeader()->setStretchLastSection(true);
  int c = 0;
  for (int w : widths) t->setColumnWidth(c++, w);
  return t;
}

}  // namespace

// ====================================================================== version 7

Tevent_form_v7::Tevent_form_v7(JournalController& ctl, TShell* actions, QWidget* parent)
    : TShellForm(QStringLiteral("Tevent_form_v7"), STR_WIN[WIN_EVENT_V7], parent), ctl_(ctl) {
  resize(1069, 574);

  // Menu and tool bar.
  QMenu* file = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Файл")));
  addNamed(file, actions, "aFileLoadPix");
  addNamed(file, actions, "aFileSavePix");
  addNamed(file, actions, "aCloseEvent_v7");
  QMenu* ev = menuBar()->addMenu(mnemonic::mark(QStringLiteral("События")));
  addNamed(ev, actions, "aReadEventAll_v7");
  addNamed(ev, actions, "aRefreshEvent_v7");
  addNamed(ev, actions, "aFileSaveEvent_v7");
  addNamed(ev, actions, "aFileLoadEvent_v7");
  // F5 reads this window's journals, as in the other windows.
  addNamed(this, actions, "aReadEvent_v7");
  QMenu* pix = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Измерения")));
  addNamed(pix, actions, "aReadPix");
  addNamed(pix, actions, "aReadPixAll");

  ToolBar1 = addToolBar(QStringLiteral("Панель инструментов"));  // the title shows in the window's context menu
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  addNamed(ToolBar1, actions, "aCloseEvent_v7");
  // Label and bar sit in a holder so that they can be shown and hidden.
  auto* holder = new QWidget(ToolBar1);
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(8, 0, 8, 0);
  lblProgress = new QLabel(QStringLiteral("Прогресс"), holder);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  ProgressBar1 = new QProgressBar(holder);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedWidth(200);
  hl->addWidget(lblProgress);
  hl->addWidget(ProgressBar1);
  lblProgress->hide();
  ProgressBar1->hide();
  holder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  ToolBar1->addWidget(holder);
  // Added after the holder, so these buttons follow the progress bar.
  for (const char* a : {"aFileLoadPix", "aFileSavePix", "aReadPix", "aReadPixAll"}) addNamed(ToolBar1, actions, a);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  setCentralWidget(PageControl1);
  tsEvents = new QWidget(PageControl1);
  tsPix = new QWidget(PageControl1);
  PageControl1->addTab(tsEvents, QStringLiteral("события вер.7"));
  PageControl1->addTab(tsPix, QStringLiteral("измерения"));

  ListEv = makeTable(tsEvents, &ctl_.model(), {100, 200, 60, 450});
  ListEv->setObjectName(QStringLiteral("ListEv"));
  ListEv->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListEv->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListEv->horizontalHeader()->setSectionsClickable(true);
  // The view's own sorting is off; a click on a header is passed to the model, which decides what
  // to do with the column.
  connect(ListEv->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int k) { ctl_.model().columnClick(k); });

  // Mnemonics of the choices, clear of the menus' and of "Найти"; the
  // shortest captions choose first, having the fewest letters.
  QHash<QString, QString> marked;
  {
    // Letters already in use: first the one for the search button, then those of the menus built
    // above. The menus must therefore exist before this point.
    QString taken = QStringLiteral("Н");
    for (QAction* m : menuBar()->actions()) taken += mnemonic::letter(m->text());
    QStringList captions = {QStringLiteral("Срабатываний"), QStringLiteral("Оперативный"),
                            QStringLiteral("Технологический"), QStringLiteral("Новые"), QStringLiteral("Все "),
                            QStringLiteral("Нет"), QStringLiteral("Равно"), QStringLiteral("Позже"),
                            QStringLiteral("Раньше"), QStringLiteral("Общий журнал"), QStringLiteral("Достоверные даты")};
    // Stable, so captions of equal length such as "Новые" and "Равно" choose in the order written
    // above.
    std::stable_sort(captions.begin(), captions.end(),
                     [](const QString& a, const QString& b) { return a.size() < b.size(); });
    for (const QString& c : captions) marked.insert(c, mnemonic::markFree(c, taken));
  }
  // The lookup needs the exact caption, including the trailing space of "Все ". A caption absent
  // from the list above would come back as an empty string and leave its control without text.
  auto m = [&](const char* c) { return marked.value(QString::fromUtf8(c)); };
  rgEvPage = radioGroup(QStringLiteral("Вид журнала событий"), {m("Срабатываний"), m("Оперативный"), m("Технологический")},
                        1, evPageGroup, tsEvents);
  rgBufEv = radioGroup(QStringLiteral("Вывод событий"), {m("Новые"), m("Все ")}, 2, bufEvGroup, tsEvents);
  rgSort = radioGroup(QStringLiteral("Сортировка"), {m("Нет"), m("Равно"), m("Позже"), m("Раньше")}, 2, sortGroup,
                      tsEvents);
  chkAnyEv = new QCheckBox(m("Общий журнал"), tsEvents);
  chkAnyEv->setToolTip(QStringLiteral("Общий журнал"));
  chkGoodDate = new QCheckBox(m("Достоверные даты"), tsEvents);
  lblDate = new QLabel(QStringLiteral("Дата :"), tsEvents);
  DateTimePicker1 = new QDateEdit(ctl_.date, tsEvents);
  DateTimePicker1->setLocale(russianLocale());  // month and day names in the calendar
  DateTimePicker1->setCalendarPopup(true);
  DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  auto* findBox = new QGroupBox(QStringLiteral("Поиск текста"), tsEvents);
  auto* findLay = new QHBoxLayout(findBox);
  findLay->setContentsMargins(6, 4, 6, 4);
  edFindText = new QLineEdit(findBox);
  btnFindText = new QPushButton(mnemonic::mark(QStringLiteral("Найти")), findBox);
  findLay->addWidget(edFindText, 1);
  findLay->addWidget(btnFindText);

  auto* side = new QVBoxLayout;
  side->addWidget(rgEvPage);
  side->addWidget(rgBufEv);
  side->addWidget(chkAnyEv);
  side->addWidget(rgSort);
  side->addWidget(chkGoodDate);
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(lblDate);
  dateRow->addWidget(DateTimePicker1, 1);
  side->addLayout(dateRow);
  side->addWidget(findBox);
  side->addStretch(1);
  auto* sideW = new QWidget(tsEvents);
  // Installing the layout on sideW also makes it the parent of the controls, which were created as
  // children of tsEvents.
  sideW->setLayout(side);
  sideW->setFixedWidth(260);
  auto* lay = new QHBoxLayout(tsEvents);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addWidget(ListEv, 1);
  lay->addWidget(sideW);

  // idClicked and clicked fire for the user's clicks but not for setChecked, so syncControls can
  // set these buttons and boxes without calling the controller back.
  connect(evPageGroup, &QButtonGroup::idClicked, this, [this](int i) { ctl_.setEvPage(i); });
  connect(bufEvGroup, &QButtonGroup::idClicked, this, [this](int i) { ctl_.setBufEv(i); });
  connect(sortGroup, &QButtonGroup::idClicked, this, [this](int i) { ctl_.setSort(i); });
  connect(chkAnyEv, &QCheckBox::clicked, this, [this](bool on) { ctl_.setAnyEv(on); });
  connect(chkGoodDate, &QCheckBox::clicked, this, [this](bool on) { ctl_.setGoodDate(on); });
  connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // dateChanged also fires when the program sets the date, so this one signal needs the flag
    // that syncControls raises.
    if (!syncing_) ctl_.setDate(d);
  });
  // Shared by the button and the Enter key. A search that finds nothing still clears the previous
  // selection.
  auto find = [this] { selectRows(ctl_.btnFindTextClick(edFindText->text())); };
  connect(btnFindText, &QPushButton::clicked, this, find);
  connect(edFindText, &QLineEdit::returnPressed, this, find);
  setStatusText(0, startStatus(0));
  setStatusText(1, startStatus(1));
  // Comes last because it touches the groups, check boxes and date editor made above.
  syncControls();
}

// Any panel number other than 0 gives the second text.
QString Tevent_form_v7::startStatus(int panel) {
  return panel == 0 ? QStringLiteral("Действие") : QStringLiteral("Результат");
}

// Copies one way, from the controller to the widgets; call it after the controller's state has
// changed by other means than these controls.
void Tevent_form_v7::syncControls() {
  syncing_ = true;
  // button() returns null for an id outside the group, in which case the current choice stays as
  // it is.
  if (QAbstractButton* b = evPageGroup->button(ctl_.rgEvPage)) b->setChecked(true);
  if (QAbstractButton* b = bufEvGroup->button(ctl_.rgBufEv)) b->setChecked(true);
  if (QAbstractButton* b = sortGroup->button(ctl_.rgSort)) b->setChecked(true);
  rgEvPage->setEnabled(ctl_.rgEvPageEnabled);
  // The journal choice is hidden while the common journal is on.
  rgEvPage->setVisible(!ctl_.chkAnyEv);
  chkAnyEv->setChecked(ctl_.chkAnyEv);
  chkGoodDate->setChecked(ctl_.chkGoodDate);
  // The date controls depend on the sort choice: with 0, "Нет", the valid-dates box can be used
  // and the date is hidden. With 1 to 3, "Равно", "Позже" and "Раньше", the box is disabled and
  // the date is shown.
  chkGoodDate->setEnabled(ctl_.rgSort == 0);
  DateTimePicker1->setVisible(ctl_.rgSort > 0);
  lblDate->setVisible(ctl_.rgSort > 0);
  if (DateTimePicker1->date() != ctl_.date) DateTimePicker1->setDate(ctl_.date);
  syncing_ = false;
}

// Selects whole rows, joining neighbours into one range. Rows 3, 4, 5, 9 become the ranges 3 to 5
// and 9 to 9. Only ascending neighbours in the list are joined; other orders just give more
// ranges.
void Tevent_form_v7::selectRows(const std::vector<int>& rows) {
  QItemSelectionModel* sel = ListEv->selectionModel();
  QItemSelection s;
  const int lastCol = ctl_.model().columnCount() - 1;
  for (size_t i = 0; i < rows.size();) {
    size_t k = i;
    while (k + 1 < rows.size() && rows[k + 1] == rows[k] + 1) ++k;
    s.select(ctl_.model().index(rows[i], 0), ctl_.model().index(rows[k], lastCol));
    i = k + 1;
  }
  // Done even for an empty list, so that old matches do not stay marked.
  sel->clearSelection();
  sel->select(s, QItemSelectionModel::Select);
  // The test is needed because front() on an empty vector is undefined. The view moves to the
  // first row in the list.
  if (!rows.empty()) ListEv->scrollTo(ctl_.model().index(rows.front(), 0));
}

// ====================================================================== old

Tevent_form::Tevent_form(JournalController& ctl, TShell* actions, QWidget* parent)
    : TShellForm(QStringLiteral("Tevent_form"), STR_WIN[WIN_EVENT], parent), ctl_(ctl) {
  resize(925, 400);
  QMenu* file = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Файл")));
  addNamed(file, actions, "aFileLoadEvent");
  addNamed(file, actions, "aCloseEvent");
  QMenu* ev = menuBar()->addMenu(mnemonic::mark(QStringLiteral("События")));
  addNamed(ev, actions, "aReadEvent");
  // Ctrl+S saves this window's journal, as in the other windows.
  addNamed(this, actions, "aFileSaveEvent");
  QToolBar* tb = addToolBar(QStringLiteral("Панель инструментов"));  // the title shows in the window's context menu
  tb->setObjectName(QStringLiteral("ToolBar1"));
  tb->setMovable(false);
  for (const char* a : {"aCloseEvent", "aFileLoadEvent", "aReadEvent"}) addNamed(tb, actions, a);
  auto* holder = new QWidget(tb);
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(8, 0, 8, 0);
  ProgressBar1 = new QProgressBar(holder);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedWidth(152);
  hl->addWidget(ProgressBar1);
  // Hidden from the start; the holder stays in the tool bar.
  ProgressBar1->hide();
  holder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  tb->addWidget(holder);

  // Shows oldModel(), not the model behind the version 7 table, and connects no header clicks, so
  // this list keeps the order its model gives.
  sTabl = makeTable(this, &ctl_.oldModel(), {65, 135, 140, 561});
  sTabl->setObjectName(QStringLiteral("sTabl"));
  setCentralWidget(sTabl);
}
