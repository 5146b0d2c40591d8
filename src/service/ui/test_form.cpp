#include "service/ui/test_form.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "core/shell.h"
#include "core/ui/window_keys.h"
#include "common/string_tables.h"

namespace {

// Builds a radio group of kinds; the first item is chosen. Each item gets a
// mnemonic not among `taken`.
QGroupBox* kindGroup(const QString& title, const QString& hint, const testproc::TestKind* kinds, int n,
                     QButtonGroup*& items, QString& taken, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  g->setToolTip(hint);
  auto* l = new QVBoxLayout(g);
  items = new QButtonGroup(g);
  for (int i = 0; i < n; ++i) {
    auto* b = new QRadioButton(mnemonic::markFree(QString::fromUtf8(kinds[i].item), taken), g);
    b->setObjectName(QStringLiteral("item%1").arg(i));
    items->addButton(b, i);
    l->addWidget(b);
  }
  if (QAbstractButton* first = items->button(0)) first->setChecked(true);
  l->addStretch(1);
  return g;
}

}  // namespace

Ttest_form::Ttest_form(TShell& actions, QWidget* parent)
    : TShellForm(QStringLiteral("Ttest_form"), STR_WIN[WIN_TEST], parent), actions_(actions) {
  const auto act = [&](const char* name) { return actions_.action(QLatin1String(name)); };

  QMenu* file = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Файл")));
  file->addAction(act("aCloseTest"));
  QMenu* control = menuBar()->addMenu(mnemonic::mark(QStringLiteral("Управление")));
  for (const char* n : {"aVivod", "aTest", "aLeft", "aUp", "aRight"}) control->addAction(act(n));

  ToolBar1 = addToolBar(QStringLiteral("Панель инструментов"));  // the title shows in the window's context menu
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBar1->addAction(act("aCloseTest"));
  ToolBar1->addSeparator();
  for (const char* n : {"aVivod", "aTest", "aLeft", "aUp", "aRight"}) ToolBar1->addAction(act(n));
  windowkeys::reachable(*ToolBar1);
  // The kinds' mnemonics keep clear of the menus' and the buttons'.
  QString taken;
  for (QAction* m : menuBar()->actions()) taken += mnemonic::letter(m->text());
  for (QAction* a : ToolBar1->actions()) taken += mnemonic::letter(a->text());

  auto* c = centralWidget();
  auto* row = new QHBoxLayout(c);
  row->setContentsMargins(8, 8, 8, 8);
  int n = 0;
  const testproc::TestKind* tx = testproc::txKinds(&n);
  rgTipTestTx = kindGroup(QStringLiteral("Тип теста для Tx"), QStringLiteral("выбор типа теста для Tx"), tx, n,
                          txItems, taken, c);
  rgTipTestTx->setObjectName(QStringLiteral("rgTipTestTx"));
  const testproc::TestKind* rx = testproc::rxKinds(&n);
  rgTipTestRx = kindGroup(QStringLiteral("Тип теста для Rx"), QStringLiteral("выбор типа теста для Rx"), rx, n,
                          rxItems, taken, c);
  rgTipTestRx->setObjectName(QStringLiteral("rgTipTestRx"));
  row->addWidget(rgTipTestTx, 1);
  row->addWidget(rgTipTestRx, 1);
  connect(txItems, &QButtonGroup::idClicked, this, &Ttest_form::txKindClicked);
  connect(rxItems, &QButtonGroup::idClicked, this, &Ttest_form::rxKindClicked);

  // Status panels: "Тип теста" (300 px) and "Результат" (the rest).
  if (auto* p0 = statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel0"))) {
    p0->setMinimumWidth(300);
    p0->setMaximumWidth(300);
  }
  if (auto* p1 = statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel1"))) p1->setMinimumWidth(200);
  setStatusText(0, QStringLiteral("Тип теста"));
  setStatusText(1, QStringLiteral("Результат"));
  resize(590, 230);
}

void Ttest_form::showTestWindow() {
  show();
  raise();
  activateWindow();
}

void Ttest_form::setKindText(const QString& text) { setStatusText(0, text); }
void Ttest_form::setResultText(const QString& text) { setStatusText(1, text); }

void Ttest_form::setKeysVisible(bool visible) {
  for (const char* n : {"aUp", "aLeft", "aRight"})
    if (QAction* a = actions_.action(QLatin1String(n))) a->setVisible(visible);
}

void Ttest_form::setKindGroupsEnabled(bool tx, bool rx) {
  rgTipTestTx->setEnabled(tx);
  rgTipTestRx->setEnabled(rx);
}

int Ttest_form::txKindIndex() const { return txItems->checkedId(); }
int Ttest_form::rxKindIndex() const { return rxItems->checkedId(); }
