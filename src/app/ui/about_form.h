#pragma once
// The About box and its text.
#include <QDialog>

class QLabel;
class QPushButton;

class Tabout_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tabout_form(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QLabel* lblAbout = nullptr;
  QPushButton* Button1 = nullptr;
};

// Shows the About box with INITIALVALUE (lines separated by "\r"); returns
// INITIALVALUE.
QString RUNABOUTFORM(const QString& INITIALVALUE, QWidget* parent = nullptr);
