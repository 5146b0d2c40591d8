#pragma once
// The test window: the kind groups of the transmitter and of the receiver,
// the commands of the test (start, the front-panel keys LEFT, UP, RIGHT,
// taking the unit out of service) bound to the main window's actions, and
// the status panels "Тип теста" and "Результат".
#include <QObject>

#include "core/ui/shell_form.h"
#include "service/test_procedure.h"

class TShell;
class QButtonGroup;
class QGroupBox;
class QToolBar;

class Ttest_form : public TShellForm, public TestView {
  Q_OBJECT
 public:
  explicit Ttest_form(TShell& actions, QWidget* parent = nullptr);

  // ---- TestView
  void showTestWindow() override;
  void setKindText(const QString& text) override;
  void setResultText(const QString& text) override;
  void setKeysVisible(bool visible) override;
  void setKindGroupsEnabled(bool tx, bool rx) override;
  int txKindIndex() const override;
  int rxKindIndex() const override;

  QToolBar* ToolBar1 = nullptr;
  QGroupBox* rgTipTestTx = nullptr;
  QGroupBox* rgTipTestRx = nullptr;
  QButtonGroup* txItems = nullptr;
  QButtonGroup* rxItems = nullptr;

 signals:
  // The user chose another item of a group.
  void txKindClicked(int index);
  void rxKindClicked(int index);

 private:
  TShell& actions_;
};
