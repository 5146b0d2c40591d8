/*
 * Asks for a user name and a numeric code in a modal dialog and packs the outcome into a
 * PasswordAnswer. The constructor builds the fields and their input limits; RUNPASSWORDFORM
 * prefills the name, runs the dialog and copies the fields out before the form is destroyed.
 */
#include "app/ui/password_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "common/mnemonic.h"
#include "common/string_tables.h"

Tpassword_form::Tpassword_form(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Tpassword_form"));
  setWindowTitle(STR_WIN[WIN_PASSWORD]);
  setModal(true);
  // RUNPASSWORDFORM creates the form on the stack and reads its fields after exec(), so closing
  // must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* lblName = new QLabel(QStringLiteral("Имя пользователя"), this);
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(254);
  auto* lblPassword = new QLabel(QStringLiteral("Пароль (4 цифры)"), this);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  // Four digit positions, empty ones shown as "*"; typed digits are not
  // echoed in clear. (An input mask would show every position as a bullet
  // in password mode, hiding how many digits were typed.)
  edPassword->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edPassword));
  edPassword->setMaxLength(4);
  edPassword->setPlaceholderText(QStringLiteral("****"));
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setFixedWidth(90);
  Button1 = new QPushButton(mnemonic::mark(QStringLiteral("Применить и закрыть")), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setToolTip(QStringLiteral("Закрыть окно"));
  Button1->setDefault(true);
  lblName->setBuddy(edName);
  lblPassword->setBuddy(edPassword);

  auto* g = new QGridLayout(this);
  g->setContentsMargins(16, 16, 16, 16);
  g->setVerticalSpacing(10);
  g->addWidget(lblName, 0, 0);
  g->addWidget(edName, 0, 1);
  g->addWidget(lblPassword, 1, 0);
  g->addWidget(edPassword, 1, 1, Qt::AlignLeft);
  g->addWidget(Button1, 2, 1, Qt::AlignRight);
  // Spare width goes to the name field; the password field keeps its fixed 90 pixels at the left
  // of the cell.
  g->setColumnStretch(1, 1);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  resize(483, 172);
  edPassword->setFocus();
}

QString RUNPASSWORDFORM(const QString& INITIALVALUE, PasswordAnswer* answer, QWidget* parent) {
  Tpassword_form f(parent);
  // The field's limit of 254 characters applies here too, so a longer name is cut and userName
  // returns the shortened form.
  f.edName->setText(INITIALVALUE);
  f.edPassword->setFocus();
  const bool ok = f.exec() == QDialog::Accepted;
  PasswordAnswer a;
  a.accepted = ok;
  // Accepting does not require all four digits: typing 12 and pressing the button gives "12", and
  // an untouched field gives an empty string. After a cancel the text is the initial user name, so
  // check accepted before using it as a code.
  a.text = ok ? f.edPassword->text() : INITIALVALUE;
  // Filled on cancel as well, including any edits made to the name before closing.
  a.userName = f.edName->text();
  if (answer) *answer = a;
  return a.text;
}
