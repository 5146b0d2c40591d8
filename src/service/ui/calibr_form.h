#pragma once
// The calibration window: the tool bar with the calibration commands (bound
// to the main window's actions), the value field with its range caption,
// the instructions of the unit kind and a one-text status bar.
#include <QLineEdit>

#include "core/ui/shell_form.h"
#include "service/calibr_procedure.h"

class TShell;
class QAction;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QToolBar;

// The value field: typed characters go through the calibration key filter,
// pasted text character by character as if typed.
class TCalibrEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TCalibrEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  // Inserts text at the cursor as typed characters (each through the filter).
  void typeText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class Tcalibr_form : public TShellForm, public CalibrView {
  Q_OBJECT
 public:
  explicit Tcalibr_form(TShell& actions, QWidget* parent = nullptr);
  using TShellForm::setStatusText;
  using TShellForm::statusText;

  // ---- CalibrView
  void showCalibrWindow() override;
  void setStatusText(const QString& text) override;
  void setStepControlsVisible(bool visible) override;
  void setEnterEnabled(bool enabled) override;
  void setShiftUpEnabled(bool enabled) override;
  void setValueEnabled(bool enabled) override;
  QString valueText() const override;
  void setValueText(const QString& text) override;
  void setRangeText(const QString& text) override;
  void setInstructions(const QStringList& lines) override;

  // The one text of the status bar.
  QString statusText() const { return TShellForm::statusText(1); }
  // Whether the value field and the range caption are shown on the tool bar.
  bool valueShown() const;

  QToolBar* ToolBar1 = nullptr;
  TCalibrEdit* edCalibrValue = nullptr;
  QLabel* Label1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void placeGroup();

  TShell& actions_;
  QAction* valueItem_ = nullptr;  // the tool-bar places of edCalibrValue and Label1
  QAction* labelItem_ = nullptr;
};
