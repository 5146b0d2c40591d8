/*
 * Builds a small modal window with a picture, a selectable text and a close button, and shows it
 * for the duration of one call. RUNABOUTFORM fills the label the constructor leaves empty, then
 * blocks until the user closes the window.
 */
#include "app/ui/about_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "app/ui/zlp_led.h"
#include "common/string_tables.h"

Tabout_form::Tabout_form(QWidget* parent) : QDialog(parent) {
  zlInitResources();
  setObjectName(QStringLiteral("Tabout_form"));
  setWindowTitle(STR_WIN[WIN_ABOUT]);
  setModal(true);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(QPixmap(QStringLiteral(":/zod_unit.png")));
  Image1->setAttribute(Qt::WA_TranslucentBackground);
  Image1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  lblAbout = new QLabel(this);
  lblAbout->setObjectName(QStringLiteral("lblAbout"));
  lblAbout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  lblAbout->setWordWrap(true);
  lblAbout->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Button1 = new QPushButton(mnemonic::mark(QStringLiteral("Закрыть")), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setToolTip(QStringLiteral("Закрыть окно"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  // Created without a parent; addLayout below hands it to the dialog's own layout, which then
  // deletes it.
  auto* right = new QVBoxLayout;
  right->addWidget(lblAbout, 1);
  right->addWidget(Button1, 0, Qt::AlignRight);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(12, 12, 12, 12);
  h->setSpacing(14);
  h->addWidget(Image1, 0, Qt::AlignTop);
  h->addLayout(right, 1);
  resize(380, 190);
}

QString RUNABOUTFORM(const QString& INITIALVALUE, QWidget* parent) {
  Tabout_form f(parent);
  QString shown = INITIALVALUE;
  // Pairs are replaced first, otherwise "\r\n" would turn into two line breaks. Only the copy
  // changes, so the caller gets its text back with the original separators.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  f.lblAbout->setText(shown);
  f.exec();
  return INITIALVALUE;
}
