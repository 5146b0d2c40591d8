/*
 * Runs a small modal dialog that offers a fixed list and turns the way it was closed into a
 * string. The constructor fills the combo box from STR_OFFLINE and connects the button to
 * accept(); Escape or the window's close button rejects instead. RUNOFFLINEFORM keeps the dialog
 * on its stack, so the widgets are read before it returns.
 */
#include "app/ui/offline_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "common/string_tables.h"

Toffline_dlg::Toffline_dlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Toffline_dlg"));
  setModal(true);
  Label1 = new QLabel(QStringLiteral("Выберите исполнение ZOD Зарник"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  cbName = new QComboBox(this);
  cbName->setObjectName(QStringLiteral("cbName"));
  cbName->setEditable(false);
  for (const QString& s : STR_OFFLINE) cbName->addItem(s);
  cbName->setCurrentIndex(0);
  Button1 = new QPushButton(mnemonic::mark(QStringLiteral("Далее")), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(12);
  v->addWidget(Label1);
  v->addWidget(cbName);
  v->addStretch(1);
  v->addWidget(Button1, 0, Qt::AlignRight);
  resize(320, 174);
}

QString RUNOFFLINEFORM(const QString& INITIALVALUE, bool* accepted, QWidget* parent) {
  Toffline_dlg d(parent);
  // The window's name first: a window manager cuts a long caption at its end.
  d.setWindowTitle(QStringLiteral("Автономный режим — ") + INITIALVALUE);
  const bool ok = d.exec() == QDialog::Accepted;
  if (accepted) *accepted = ok;
  // On rejection the caption text comes back, so a caller that must tell a choice from a cancel
  // needs *accepted, not the string.
  return ok ? d.cbName->currentText() : INITIALVALUE;
}
