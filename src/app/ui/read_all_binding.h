#pragma once
// The main window's side of the read-all sequence and the measurements:
// status panels, lblProgress and ProgressBar1, the wait cursor, the command
// handlers ("Сохранить всё", the read-and-save commands, the measurement
// commands) and the measurement tab in the version-7 journal window.
#include <QObject>

#include "app/load_all.h"
#include "app/read_all.h"

class Tmain_form;
class QMainWindow;
class ReadAllWiring;
class PixWidget;

class ReadAllBinding : public QObject, public ReadAllView, public LoadAllView {
  Q_OBJECT
 public:
  // journalWindow: the window that gets the measurement tab (may be null).
  ReadAllBinding(Tmain_form& form, ReadAllWiring& wiring, QMainWindow* journalWindow, QObject* parent = nullptr);
  ~ReadAllBinding() override;

  PixWidget* pixWidget() const { return pixWidget_; }

  void setStatus(int panel, const QString& text) override;
  void setProgressLabel(const QString& text) override;
  void setProgress(int percent) override;
  void hideProgress() override;
  void setWaitCursor(bool on) override;

 private:
  Tmain_form* form_;
  ReadAllWiring& wiring_;
  PixWidget* pixWidget_ = nullptr;
  bool wait_ = false;
};
