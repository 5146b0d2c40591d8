#pragma once
// The main window's side of the read-all sequence and the measurements:
// status panels, lblProgress and ProgressBar1, the wait cursor, the command
// handlers ("Сохранить всё", the read-and-save commands, the measurement
// commands) and the measurement tab in the version-7 journal window.
//
// The measurement tab goes into the version-7 window when that is made;
// until then what the measurements say to it (status texts, progress, the
// tab to show) is kept for it, and the list is the controller's model.
#include <QObject>
#include <memory>

#include "app/load_all.h"
#include "app/read_all.h"

class Tmain_form;
class JournalWindows;
class ReadAllWiring;
class PixWidget;
class Tevent_form_v7;

class ReadAllBinding : public QObject, public ReadAllView, public LoadAllView {
  Q_OBJECT
 public:
  // journals: the windows whose version-7 window gets the measurement tab
  // (may be null: no tab).
  ReadAllBinding(Tmain_form& form, ReadAllWiring& wiring, JournalWindows* journals, QObject* parent = nullptr);
  ~ReadAllBinding() override;

  // The measurement tab, its window made now if it is not there yet; null
  // without journal windows.
  PixWidget* pixWidget();

  void setStatus(int panel, const QString& text) override;
  void setProgressLabel(const QString& text) override;
  void setProgress(int percent) override;
  void hideProgress() override;
  void setWaitCursor(bool on) override;

 private:
  class PixKeeper;
  void installPix(Tevent_form_v7& window);

  Tmain_form* form_;
  ReadAllWiring& wiring_;
  JournalWindows* journals_ = nullptr;
  std::unique_ptr<PixKeeper> pixKeeper_;  // the tab's side while it is not made
  PixWidget* pixWidget_ = nullptr;
  bool wait_ = false;
};
