#pragma once
// The parameter window "Параметры" (Tparam_form): six pages built from the
// field table, a toolbar and menu of the main window's actions, a status bar
// with two panels and a progress bar. It holds only controls; the command
// logic is ParamController's, reached through the ParamView interface.
#include <QHash>
#include <QMainWindow>
#include <QVector>

#include "params/param_controller.h"

class QLabel;
class StatusPanel;
class QProgressBar;
class QTabWidget;
class QGroupBox;
class TShell;

class Tparam_form : public QMainWindow, public ParamView {
  Q_OBJECT
 public:
  Tparam_form(ParamController& controller, TShell* actions, QProgressBar* mainProgress = nullptr,
              QWidget* parent = nullptr);
  // The widgets stop talking to the controller first: a field that has the
  // focus reports its end of editing while the window's widgets are destroyed.
  ~Tparam_form() override;

  // ParamView
  params::ControlValue controlValue(const QString& control) const override;
  void setControlValue(const QString& control, const params::ControlValue& v) override;
  int listItemCount(const QString& control) const override;
  void setListItems(const QString& control, const QStringList& items) override;
  void setControlMarked(const QString& control, bool red) override;
  void setControlOutOfRange(const QString& control, const QString& note) override;
  void setControlTemplate(const QString& control, const QString& note) override;
  void setControlEnabled(const QString& control, bool on) override;
  void setGroupEnabled(int page, const QString& caption, bool on) override;
  void setBlockVisible(int page, int block, bool on) override;
  void setPageEnabled(int page, bool on) override;
  int currentPage() const override;
  void setCurrentPage(int page) override;
  void setStatusText(int panel, const QString& text) override;
  void setProgress(int position, int max) override;
  void hideProgress() override;

  // Widgets by name (tests and pictures).
  QWidget* control(const QString& name) const { return controls_.value(name); }
  bool controlMarked(const QString& name) const;
  // The note of a control showing a stored value outside its range (empty: none).
  QString outOfRangeNote(const QString& name) const { return outOfRange_.value(name); }
  QString templateNote(const QString& name) const { return template_.value(name); }
  QString statusText(int panel) const;
  QTabWidget* pages() const { return PageControl1; }
  QProgressBar* progressBar() const { return progress_; }

  // Shows the actions of the current page only (PAGE_VISIBLE).
  void PAGE_VISIBLE();

  QTabWidget* PageControl1 = nullptr;

 private:
  QWidget* buildConfigPage(int page);
  QWidget* buildCommandPage(int page);
  QWidget* buildTcpPage();
  QWidget* makeControl(const params::FieldRow& r, int i, int page);
  QGroupBox* makeGroup(int page, const QString& caption);
  void addAction(QWidget* bar, const char* name);
  void onPageChanged(int index);
  void applyMarkStyle(const QString& control);
  void setNote(QHash<QString, QString>& notes, const QString& control, const QString& note);

  ParamController& ctl_;
  TShell* actions_ = nullptr;
  QProgressBar* mainProgress_ = nullptr;
  QProgressBar* progress_ = nullptr;
  StatusPanel* panels_[2] = {nullptr, nullptr};
  QHash<QString, QWidget*> controls_;
  QHash<QString, QLabel*> labels_;
  QHash<QString, QGroupBox*> groups_;            // key: page + "|" + caption
  QVector<QWidget*> blocks_[PAGE_COUNT][4];
  QHash<QString, bool> marked_;
  QHash<QString, QString> outOfRange_;
  QHash<QString, QString> template_;  // controls showing a template's address, with their note
  int lastPage_ = 0;
  // A page switch made by the program (not by the user's click or key).
  bool programSwitch_ = false;
};
