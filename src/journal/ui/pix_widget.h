#pragma once
// The measurement tab ("измерения"): the sample list ListPix, the search
// group "Поиск текста" and the reading progress bar. It talks to the
// PixController; the hosting window (the version-7 journal window) gives it
// its status panels. installPixTab adds it as a tab to a window.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "journal/pix_controller.h"

class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QTableView;
class QTabWidget;

class PixPlot;

class PixWidget : public QWidget, public PixView {
  Q_OBJECT
 public:
  PixWidget(PixController& controller, QWidget* parent = nullptr);
  ~PixWidget() override;

  // Where the status texts go: the hosting window's panels and the main window's.
  std::function<void(int panel, const QString& text)> windowStatus;
  std::function<void(int panel, const QString& text)> mainWindowStatus;
  // Shows this tab in its window.
  std::function<void()> bringToFront;

  QTableView* ListPix = nullptr;
  // The plot beside the list, made on first use (the tab's first showing).
  PixPlot* plot();
  QLineEdit* edFindText1 = nullptr;
  QPushButton* btnFindText1 = nullptr;
  QProgressBar* progressBar = nullptr;

  // PixView
  void setStatus(int panel, const QString& text) override;
  void setProgress(int position, int max) override;
  void hideProgress() override;
  void showPixTab() override;
  void setMainStatus(int panel, const QString& text) override;

  void btnFindText1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  PixPlot* plot_ = nullptr;
  bool plotTried_ = false;
  PixController& ctl_;
  QPointer<PixController> ctlAlive_;  // cleared when the controller goes
};

// Adds the measurement tab to a window: into its QTabWidget when the central
// widget is one, else a tab widget is made the central widget. Status texts
// go to statusFn (the window's panels) and mainStatusFn.
PixWidget* installPixTab(QMainWindow* host, PixController& controller,
                         std::function<void(int, const QString&)> statusFn,
                         std::function<void(int, const QString&)> mainStatusFn);
