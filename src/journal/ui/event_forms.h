#pragma once
// The two journal windows: "События вер.7" (three version-7 journals, with
// the measurement tab) and "События" (the old ring). Both are thin: they show
// the journal controller's models and state and forward clicks to it.
#include <QPointer>
#include <vector>

#include "core/ui/shell_form.h"
#include "journal/journal_controller.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class TShell;

class Tevent_form_v7 : public TShellForm {
  Q_OBJECT
 public:
  Tevent_form_v7(JournalController& ctl, TShell* actions, QWidget* parent = nullptr);

  // The controls show the controller's state.
  void syncControls();
  // The status panels' texts of a new window.
  static QString startStatus(int panel);
  // Selects the given rows of the list (the find result).
  void selectRows(const std::vector<int>& rows);

  QTabWidget* PageControl1 = nullptr;
  QWidget* tsEvents = nullptr;
  QWidget* tsPix = nullptr;  // "измерения": filled by the measurement window part
  QTableView* ListEv = nullptr;
  QGroupBox* rgEvPage = nullptr;
  QGroupBox* rgBufEv = nullptr;
  QGroupBox* rgSort = nullptr;
  QButtonGroup* evPageGroup = nullptr;
  QButtonGroup* bufEvGroup = nullptr;
  QButtonGroup* sortGroup = nullptr;
  QCheckBox* chkAnyEv = nullptr;
  QCheckBox* chkGoodDate = nullptr;
  QLabel* lblDate = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QLineEdit* edFindText = nullptr;
  QPushButton* btnFindText = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QLabel* lblProgress = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  JournalController& ctl_;
  bool syncing_ = false;
};

class Tevent_form : public TShellForm {
  Q_OBJECT
 public:
  Tevent_form(JournalController& ctl, TShell* actions, QWidget* parent = nullptr);

  QTableView* sTabl = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  JournalController& ctl_;
};
