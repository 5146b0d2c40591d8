/*
 * Builds the calibration window and carries out on it what the calibration procedure asks through
 * CalibrView. The commands are the shell's shared actions, so hiding or disabling one here affects
 * each menu and tool bar that shows it. Keys and pasted text reach the value field through the
 * calibr::ISFLOAT filter, while values set by the program go in directly. The instructions are
 * placed by hand whenever the central widget changes size.
 */
#include "service/ui/calibr_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "common/mnemonic.h"
#include "core/shell.h"
#include "core/ui/window_keys.h"
#include "common/string_tables.h"

// ---------------------------------------------------------------- value field

void TCalibrEdit::typeText(const QString& text) {
  // The field's text is read again for each character, so the filter judges it against what the
  // earlier characters have left there.
  for (const QChar c : text) {
    const std::optional<QChar> ok = calibr::ISFLOAT(c, this->text());
    // Enter and Backspace pass the filter but are keys, not text.
    if (ok && *ok != QChar(13) && *ok != QChar(8)) insert(QString(*ok));
  }
}

void TCalibrEdit::keyPressEvent(QKeyEvent* e) {
  // Paste is taken over here because QLineEdit would insert the clipboard text whole, past the
  // filter.
  if (e->matches(QKeySequence::Paste)) {
    if (const QClipboard* cb = QApplication::clipboard()) typeText(cb->text());
    e->accept();
    return;
  }
  const QString t = e->text();
  // Only single printable characters are filtered. Arrows, Backspace and Return go on to
  // QLineEdit, which also emits returnPressed for the handler set up in the window.
  if (t.size() == 1 && t[0].isPrint()) {
    const std::optional<QChar> ok = calibr::ISFLOAT(t[0], text());
    if (!ok) {
      e->accept();  // dropped
      return;
    }
    if (*ok != t[0]) {
      insert(QString(*ok));  // "." typed, "," inserted
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- window

Tcalibr_form::Tcalibr_form(TShell& actions, QWidget* parent)
    : TShellForm(QStringLiteral("Tcalibr_form"), STR_WIN[WIN_CALIBR], parent), actions_(actions) {
  const auto act = [&](const char* name) { return actions_.action(QLatin1String(name)); };

  QMenu* file = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Файл")));
  file->addAction(act("aCloseCalibr"));
  QMenu* control = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Управление")));
  for (const char* n : {"aVivod", "aCalibr", "aShiftUp", "aEnter"}) control->addAction(act(n));

  ToolBar1 = addToolBar(QStringLiteral("Панель инструментов"));  // the title shows in the window's context menu
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBar1->addAction(act("aCloseCalibr"));
  ToolBar1->addSeparator();
  ToolBar1->addAction(act("aVivod"));
  ToolBar1->addAction(act("aCalibr"));
  ToolBar1->addAction(act("aShiftUp"));
  edCalibrValue = new TCalibrEdit(ToolBar1);
  edCalibrValue->setObjectName(QStringLiteral("edCalibrValue"));
  edCalibrValue->setText(calibr::designValue());
  // The limit also holds for insert() and setText(), so filtered, pasted and program-set text all
  // stay within 12 characters.
  edCalibrValue->setMaxLength(12);
  edCalibrValue->setFixedWidth(80);
  edCalibrValue->setAlignment(Qt::AlignRight);
  // A widget on a tool bar is shown and hidden through the action addWidget returns, not through
  // the widget itself, so that action is kept for setStepControlsVisible.
  valueItem_ = ToolBar1->addWidget(edCalibrValue);
  ToolBar1->addAction(act("aEnter"));
  Label1 = new QLabel(calibr::designRange(), ToolBar1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setContentsMargins(6, 0, 6, 0);
  labelItem_ = ToolBar1->addWidget(Label1);
  // Closing and taking out of service show their icons only (the hint tells
  // what they do), so the value field and its range fit on the bar.
  for (const char* n : {"aCloseCalibr", "aVivod"})
    if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(act(n))))
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  windowkeys::reachable(*ToolBar1);
  // Return in the value field continues the calibration, as the button does.
  connect(edCalibrValue, &QLineEdit::returnPressed, this, [this] {
    // Return must not get round the button: it does nothing while setEnterEnabled or
    // setStepControlsVisible has taken the command away.
    QAction* a = actions_.action(QStringLiteral("aEnter"));
    if (a && a->isEnabled() && a->isVisible()) a->trigger();
  });

  auto* c = centralWidget();
  GroupBox1 = new QGroupBox(QStringLiteral("Последовательность продолжения калибровки (нажатия Enter)"), c);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // No layout manages the group, so this filter is what keeps it sized. It is installed after
  // GroupBox1 and Memo1 exist, because placeGroup uses both.
  c->installEventFilter(this);

  // One text in the status bar: panel 0 is not used.
  if (auto* p0 = statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel0"))) p0->hide();
  resize(873, 250);
}

bool Tcalibr_form::eventFilter(QObject* watched, QEvent* e) {
  // The event is only observed; the base class still gets it and decides the result.
  if (watched == centralWidget() && e->type() == QEvent::Resize) placeGroup();
  return TShellForm::eventFilter(watched, e);
}

// The group takes the client area less 20 px across and 16 px down; the memo
// is 30 px smaller than the group both ways, below the group's caption.
void Tcalibr_form::placeGroup() {
  // A client area of 873 by 200 gives a group of 853 by 184 at (10, 8) and a memo of 823 by 154 at
  // (15, 20). The qMax calls keep sizes from going negative in a very small window.
  const QSize client = centralWidget()->size();
  GroupBox1->setGeometry(10, 8, qMax(0, client.width() - 20), qMax(0, client.height() - 16));
  // The memo moves up when the group is low: a group 40 high puts it at 10 with height 10, and at
  // 30 or less both become 0.
  const int top = qMin(20, qMax(0, GroupBox1->height() - 30));
  Memo1->setGeometry(15, top, qMax(0, GroupBox1->width() - 30), qMax(0, GroupBox1->height() - 30));
}

// show() alone would leave an already open window behind the others.
void Tcalibr_form::showCalibrWindow() {
  show();
  raise();
  activateWindow();
}

// Panel 0 is hidden by the constructor, so the text goes to panel 1, the one statusText() reads.
void Tcalibr_form::setStatusText(const QString& text) { TShellForm::setStatusText(1, text); }

void Tcalibr_form::setStepControlsVisible(bool visible) {
  // These two actions also disappear from the "Управление" menu. The field and its caption have
  // tool-bar actions of their own and are switched separately below.
  for (const char* n : {"aShiftUp", "aEnter"})
    if (QAction* a = actions_.action(QLatin1String(n))) a->setVisible(visible);
  valueItem_->setVisible(visible);
  labelItem_->setVisible(visible);
}

// Enabling does not show the command; visibility is kept apart in setStepControlsVisible.
void Tcalibr_form::setEnterEnabled(bool enabled) {
  if (QAction* a = actions_.action(QStringLiteral("aEnter"))) a->setEnabled(enabled);
}

void Tcalibr_form::setShiftUpEnabled(bool enabled) {
  if (QAction* a = actions_.action(QStringLiteral("aShiftUp"))) a->setEnabled(enabled);
}

void Tcalibr_form::setValueEnabled(bool enabled) { edCalibrValue->setEnabled(enabled); }
QString Tcalibr_form::valueText() const { return edCalibrValue->text(); }
// Text set here does not pass the key filter, so the caller has to supply it in the form the field
// should hold.
void Tcalibr_form::setValueText(const QString& text) { edCalibrValue->setText(text); }
void Tcalibr_form::setRangeText(const QString& text) { Label1->setText(text); }

// Replaces the whole memo. Wrapping is off, so each list item stays on one line and long ones
// scroll.
void Tcalibr_form::setInstructions(const QStringList& lines) { Memo1->setPlainText(lines.join(QLatin1Char('\n'))); }

// Asks the tool-bar actions, not the widgets, so the answer does not depend on the window itself
// being open.
bool Tcalibr_form::valueShown() const { return valueItem_->isVisible() && labelItem_->isVisible(); }
