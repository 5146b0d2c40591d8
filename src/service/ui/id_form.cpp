/*
 * Shows the passport as a modal dialog of labelled, editable combo boxes and serves the controller
 * as its PassportView. EXECUTE has the controller fill the fields, puts the cursor where input is
 * needed, runs the dialog and has the fields copied back only if it was accepted. The histories
 * are updated when a field loses focus and again, with saving, when the dialog ends. The combos
 * and labels are indexed by InfoField and must exist before the controller is given the view. The
 * shell's commands are tied to the window and the controller by installPassportWindow.
 */
#include "service/ui/id_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "core/shell.h"
#include "core/ui/window_keys.h"
#include "common/string_tables.h"

namespace {

// Window order: the user, the place (mandatory without a unit), then the device.
constexpr InfoField kUserRows[] = {IF_USER, IF_PHONE, IF_MAIL, IF_PLACEPS, IF_PLACEVL, IF_PLACEOW};
// The same list decides which fields setDeviceFieldsEnabled switches, so a field added here also
// follows the link.
constexpr InfoField kDeviceRows[] = {IF_DEVNUM, IF_DEVDATE, IF_VENDOR, IF_COMPLECT, IF_FUNC,
                                     IF_LINE, IF_PLACEDATE, IF_VERDATE, IF_CONFDATE};

// Makes a new label on each call, since a widget can stand in only one place; the parent owns it.
QLabel* redStar(QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("*"), parent);
  l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  return l;
}

}  // namespace

Tid_form::Tid_form(PassportController& controller, QWidget* parent) : QDialog(parent), ctl_(controller) {
  setObjectName(QStringLiteral("Tid_form"));
  setWindowTitle(STR_WIN[WIN_ID]);
  setModal(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  menu_ = new QMenuBar(this);
  // A QDialog has no menu bar of its own; given to the layout, it stays above the contents.
  outer->setMenuBar(menu_);
  windowkeys::f10OpensMenu(*menu_);
  windowkeys::followKeyPositions();
  toolBar_ = new QToolBar(this);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  outer->addWidget(toolBar_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrollBox1"));
  scroll->setWidgetResizable(true);
  auto* box = new QWidget(scroll);
  auto* grid = new QGridLayout(box);
  grid->setColumnStretch(2, 1);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);

  int row = 0;
  // Adds one row: label in column 0, star in column 1, combo in column 2, the only column that
  // stretches.
  auto addRow = [&](InfoField f) {
    const InfoFieldDef& d = passport::fields()[f];
    labels_[f] = new QLabel(QString::fromUtf8(d.label), box);
    combos_[f] = new QComboBox(box);
    // The object name is "cb" plus the history name without its first six characters, so a history
    // name of ten characters contributes its last four.
    combos_[f]->setObjectName(QStringLiteral("cb") + QString::fromLatin1(d.history).mid(6));
    combos_[f]->setEditable(true);
    // Return must not add items by itself; the history grows through setComboText and the
    // controller's comboLeft.
    combos_[f]->setInsertPolicy(QComboBox::NoInsert);
    combos_[f]->setMinimumWidth(480);
    // Focus is lost by the inner line edit, not by the combo, so the filter sits there. It exists
    // only after setEditable(true).
    combos_[f]->lineEdit()->installEventFilter(this);
    labels_[f]->setBuddy(combos_[f]);
    grid->addWidget(labels_[f], row, 0);
    // The user row gets no star, whatever its flag says.
    if (d.mandatoryOffline && f != IF_USER) grid->addWidget(redStar(box), row, 1);
    grid->addWidget(combos_[f], row, 2);
    ++row;
  };
  for (InfoField f : kUserRows) addRow(f);
  deviceHeading_ = new QLabel(QStringLiteral("Данные об устройстве ( оборудовании )"), box);
  QFont bold = deviceHeading_->font();
  bold.setBold(true);
  deviceHeading_->setFont(bold);
  grid->addWidget(deviceHeading_, row++, 0, 1, 3, Qt::AlignHCenter);
  for (InfoField f : kDeviceRows) addRow(f);
  auto* legend = new QWidget(box);
  auto* lh = new QHBoxLayout(legend);
  lh->setContentsMargins(0, 8, 0, 0);
  lh->addWidget(redStar(legend));
  lh->addWidget(new QLabel(QStringLiteral("поля, обязательные для заполнения в автономном режиме"), legend));
  lh->addStretch(1);
  grid->addWidget(legend, row++, 0, 1, 3);
  // The empty row after the last one takes the spare height, so the fields stay together at the
  // top of a tall window.
  grid->setRowStretch(row, 1);
  scroll->setWidget(box);
  outer->addWidget(scroll, 1);

  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  status_->setSizeGripEnabled(false);
  outer->addWidget(status_);

  // The view is set before the histories are loaded, because the controller fills the combos
  // through it, and both come after the rows are built.
  ctl_.setView(this);
  ctl_.loadHistories();
  resize(947, 664);
}

// The controller must outlive the window; clearing its pointer keeps it from calling a destroyed
// view.
Tid_form::~Tid_form() { ctl_.setView(nullptr); }

// Puts the shell's commands on the tool bar and in the menus; a command the shell does not have is
// left out. The button "Далее" is made here, not in the constructor.
void Tid_form::bindActions(TShell& actions) {
  auto act = [&](const char* n) { return actions.action(QLatin1String(n)); };
  QAction* close = act("aCloseId");
  QAction* clear = act("aClearInfo");
  QAction* load = act("aLoadInfo");
  QAction* save = act("aSaveInfo");
  if (close) toolBar_->addAction(close);
  if (clear) toolBar_->addAction(clear);
  if (!btnOk_) {
    btnOk_ = new QPushButton(mnemonic::mark(QStringLiteral("Далее")), toolBar_);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    // Accepting is what makes EXECUTE return true and store the fields.
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
  }
  toolBar_->addWidget(btnOk_);
  if (load) toolBar_->addAction(load);
  windowkeys::reachable(*toolBar_);
  QMenu* file = menu_->addMenu(mnemonic::mark(QStringLiteral("Файл")));
  if (load) file->addAction(load);
  if (save) file->addAction(save);
  if (close) file->addAction(close);
  QMenu* control = menu_->addMenu(mnemonic::mark(QStringLiteral("Управление")));
  if (clear) control->addAction(clear);
}

bool Tid_form::EXECUTE() {
  // Comes first because it also opens or closes the device fields, and the state of IF_DEVNUM is
  // read below as the sign of a link.
  ctl_.REFRESH_INFO();
  // The device fields are open with a unit: then its number is the one
  // that must be there, else the fields marked with a star.
  const bool linked = combos_[IF_DEVNUM]->isEnabled();
  QComboBox* first = combos_[kUserRows[0]];
  // With a link only an empty IF_DEVNUM counts. Without one the device fields are disabled, so
  // only user rows can match. Text made of spaces counts as empty.
  auto blankMandatory = [&](InfoField f) {
    const bool mandatory = linked ? f == IF_DEVNUM : passport::fields()[f].mandatoryOffline;
    return mandatory && combos_[f]->isEnabled() && combos_[f]->currentText().trimmed().isEmpty();
  };
  // The first match in window order wins; if nothing is missing, the focus stays with the user
  // field.
  bool found = false;
  for (InfoField f : kUserRows)
    if (!found && blankMandatory(f)) first = combos_[f], found = true;
  for (InfoField f : kDeviceRows)
    if (!found && blankMandatory(f)) first = combos_[f], found = true;
  first->setFocus(Qt::OtherFocusReason);
  const bool ok = exec() == QDialog::Accepted;
  // After a cancel the typed text is not copied to INFO, although done() has already kept it in
  // the histories.
  if (ok) ctl_.SET_INFO();
  return ok;
}

// Accepting and rejecting both end here, so this one place covers each way of closing the dialog.
// The field that still has the focus has not reported leaving yet, hence the pass over the fields.
void Tid_form::done(int r) {
  // Closing the window keeps what was typed in the histories.
  for (const InfoFieldDef& d : passport::fields()) ctl_.comboLeft(d.field);
  // Saving follows the loop so that the text just added is written too.
  ctl_.saveHistories();
  QDialog::done(r);
}

bool Tid_form::eventFilter(QObject* watched, QEvent* event) {
  // Finds the field whose line edit lost the focus and lets the controller add its text to the
  // history. The event is then passed on, since QLineEdit needs it too.
  if (event->type() == QEvent::FocusOut) {
    for (const InfoFieldDef& d : passport::fields())
      if (combos_[d.field] && combos_[d.field]->lineEdit() == watched) ctl_.comboLeft(d.field);
  }
  return QDialog::eventFilter(watched, event);
}

QString Tid_form::statusText() const { return status_->currentMessage(); }

QString Tid_form::comboText(InfoField f) const { return combos_[f]->currentText(); }

void Tid_form::setComboText(InfoField f, const QString& text) {
  // Works on a copy of the items; the combo is refilled only when addToHistory returns false.
  QStringList items = comboItems(f);
  QString selected;
  if (!passport::addToHistory(items, text, QString(), &selected)) setComboItems(f, items);
  // Has to come last: setComboItems puts the previous text back after refilling.
  combos_[f]->setEditText(text);
}

QStringList Tid_form::comboItems(InfoField f) const {
  QStringList l;
  for (int i = 0; i < combos_[f]->count(); ++i) l << combos_[f]->itemText(i);
  return l;
}

void Tid_form::setComboItems(InfoField f, const QStringList& items) {
  QComboBox* cb = combos_[f];
  // clear() wipes the typed text and addItems on an empty combo selects the first item. With "A"
  // typed and the items "B" and "C", the field would show "B", so "A" is saved and put back.
  const QString text = cb->currentText();
  // Listeners of the combo see none of the steps in between.
  const QSignalBlocker block(cb);
  cb->clear();
  cb->addItems(items);
  cb->setEditText(text);
}

void Tid_form::setDeviceFieldsEnabled(bool on) {
  for (InfoField f : kDeviceRows) {
    combos_[f]->setEnabled(on);
    labels_[f]->setEnabled(on);
  }
}

// No timeout is given, so the text stays until the next message and statusText() can read it.
void Tid_form::setStatus(const QString& text) { status_->showMessage(text); }

// For a window that already exists: its commands are bound at once and both accessors return it.
// The handlers keep a reference, so the form must live as long as they can be called.
void installPassportWindow(TShell& actions, Tid_form& form, PassportController& controller) {
  form.bindActions(actions);
  installPassportWindow(
      actions, controller, [&form]() -> Tid_form& { return form; }, [&form] { return &form; });
}

// For a window that may be made late. Nothing is bound here, so ensure has to return a form on
// which bindActions was called, or it has no "Далее" button.
void installPassportWindow(TShell& actions, PassportController& controller, std::function<Tid_form&()> ensure,
                           std::function<Tid_form*()> existing) {
  actions.setHandler(QStringLiteral("aViewId"), [ensure] { ensure().EXECUTE(); });
  actions.setHandler(QStringLiteral("aLoadInfo"), [&controller] { controller.FILELOADINFO(); });
  actions.setHandler(QStringLiteral("aSaveInfo"), [&controller] { controller.FILESAVEINFO(); });
  actions.setHandler(QStringLiteral("aClearInfo"), [&controller] { controller.aClearInfo(); });
  // Uses existing rather than ensure, so that closing does not create a window just to reject it.
  actions.setHandler(QStringLiteral("aCloseId"), [existing] {
    if (Tid_form* f = existing()) f->reject();
  });
}
