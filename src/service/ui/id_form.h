#pragma once
// The passport window "Паспортизация": one editable combo box with its
// history per passport field, a tool bar and menu bound to the main
// window's actions, and a status bar in simple-text mode. Modal.
#include <QDialog>
#include <array>
#include <functional>

#include "service/passport_controller.h"

class TShell;
class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolBar;

class Tid_form : public QDialog, public PassportView {
  Q_OBJECT
 public:
  Tid_form(PassportController& controller, QWidget* parent = nullptr);
  ~Tid_form() override;

  // Puts the shared actions (aCloseId, aClearInfo, aLoadInfo, aSaveInfo) on
  // the tool bar and into the menus.
  void bindActions(TShell& actions);

  // aViewId: fill from INFO, show modally; "Далее" (the default button:
  // Return in a field presses it) copies the fields back into INFO. The
  // first blank mandatory field has the focus. Returns whether "Далее" was
  // pressed.
  bool EXECUTE();

  QPushButton* nextButton() const { return btnOk_; }
  QComboBox* combo(InfoField f) const { return combos_[f]; }
  QLabel* label(InfoField f) const { return labels_[f]; }
  QString statusText() const;

  // PassportView
  QString comboText(InfoField f) const override;
  void setComboText(InfoField f, const QString& text) override;
  QStringList comboItems(InfoField f) const override;
  void setComboItems(InfoField f, const QStringList& items) override;
  void setDeviceFieldsEnabled(bool on) override;
  void setStatus(const QString& text) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int r) override;

 private:
  PassportController& ctl_;
  std::array<QComboBox*, INFO_FIELD_COUNT> combos_{};
  std::array<QLabel*, INFO_FIELD_COUNT> labels_{};
  QLabel* deviceHeading_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QStatusBar* status_ = nullptr;
  QPushButton* btnOk_ = nullptr;
};

// Binds the passport actions of the main window's action list to the window
// and its controller (aViewId, aLoadInfo, aSaveInfo, aClearInfo, aCloseId).
void installPassportWindow(TShell& actions, Tid_form& form, PassportController& controller);

// The same for a window made when first opened: `ensure` makes it (and puts
// the actions on it) if it is not there yet, `existing` is it or null.
void installPassportWindow(TShell& actions, PassportController& controller, std::function<Tid_form&()> ensure,
                           std::function<Tid_form*()> existing);
