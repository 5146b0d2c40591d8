#pragma once
// The offline dialog: the choice of the unit version for which a task file
// is prepared without a unit.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class Toffline_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit Toffline_dlg(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* cbName = nullptr;
  QPushButton* Button1 = nullptr;
};

// Shows the dialog with INITIALVALUE as its caption. Returns the chosen
// version when closed with "Далее", INITIALVALUE otherwise; *accepted tells
// which, when given.
QString RUNOFFLINEFORM(const QString& INITIALVALUE, bool* accepted = nullptr, QWidget* parent = nullptr);
