#pragma once
// The password dialog: user name and the four-digit service code.
#include <QDialog>

#include "core/prompt.h"

class QLineEdit;
class QPushButton;

class Tpassword_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tpassword_form(QWidget* parent = nullptr);

  QLineEdit* edName = nullptr;
  QLineEdit* edPassword = nullptr;
  QPushButton* Button1 = nullptr;
};

// Shows the dialog modally with INITIALVALUE as the user name. Returns the
// password text when closed with the button, INITIALVALUE otherwise. The
// full answer (accepted, text, name field) goes to *answer when given.
QString RUNPASSWORDFORM(const QString& INITIALVALUE, PasswordAnswer* answer = nullptr, QWidget* parent = nullptr);
