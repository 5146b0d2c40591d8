#pragma once
// A window of the program whose content is not built yet: its caption and
// a status bar with the two panels every secondary window has (panel 0:
// where - folder, file date, error; panel 1: what - counts, file, result).
#include <QMainWindow>

class QLabel;

class TShellForm : public QMainWindow {
  Q_OBJECT
 public:
  // objectName: the window's class name ("Tparam_form"); caption: its STR_WIN entry.
  TShellForm(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

  void setStatusText(int panel, const QString& text);
  QString statusText(int panel) const;

 private:
  QLabel* panels_[2] = {};
};
