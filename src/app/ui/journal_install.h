#pragma once
// Puts the journal windows to work: the journal controller joined to the
// main controller, the journal actions of the main window's action list,
// and the windows as the controller's view.
//
// Both windows are made when first needed (opened from the main window, or
// asked for by old() / v7()), not at the program's start. Until a window is
// made, what is said to it (status texts, its progress bar and label, the
// tab to show) is kept here, and the window shows it when made; its lists
// are the controller's models and its controls follow the controller's
// state, so it fills itself from them.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/ui/progress.h"
#include "journal/journal_controller.h"

class Tmain_form;
class MainController;
class Tevent_form_v7;
class Tevent_form;
class TShellForm;
class JournalWindowsBinding;

class JournalWindows : public QObject {
  Q_OBJECT
 public:
  JournalWindows(Tmain_form& form, JournalController& ctl);
  ~JournalWindows() override;

  // The windows, made now if they are not there yet.
  Tevent_form& old();
  Tevent_form_v7& v7();
  // Null while not made.
  Tevent_form* oldIfMade() const { return old_.get(); }
  Tevent_form_v7* v7IfMade() const { return v7_.get(); }
  TShellForm* windowIfMade(JournalWindow w) const;

  // What is said to a window: shown in it, or kept for it until it is made.
  void setStatus(JournalWindow w, int panel, const QString& text);
  void setProgress(JournalWindow w, int pos, int max);  // SETPROGRESS on its bar
  void hideProgress(JournalWindow w);                   // HIDEPROGRESS on its bar
  void setProgressLabel(const QString& text);           // lblProgress of the version-7 window
  enum class Tab { Events, Measurements };
  void showTab(Tab tab);  // of the version-7 window

  // A window not made yet says its new status texts here (the exchange log
  // takes them as it takes a made window's): its caption, panel and text.
  std::function<void(const QString& caption, int panel, const QString& text)> echoUnmade;

  std::unique_ptr<JournalWindowsBinding> binding;

 signals:
  // A window was made and shows what was kept for it.
  void made(JournalWindow which, TShellForm* window);

 private:
  struct Kept {
    std::optional<QString> status[2];
    ProgressState bar;
    // Shows what was kept in a window just made.
    void showIn(TShellForm& window, QProgressBar* windowBar) const;
  };
  Kept& kept(JournalWindow w) { return w == JournalWindow::V7 ? keptV7_ : keptOld_; }

  Tmain_form& form_;
  JournalController& ctl_;
  std::unique_ptr<Tevent_form> old_;
  std::unique_ptr<Tevent_form_v7> v7_;
  Kept keptOld_;
  Kept keptV7_;
  std::optional<QString> keptLabel_;
  bool keptLabelShown_ = false;
  std::optional<Tab> keptTab_;
};

// Wires the windows (made when first needed) and everything around them.
std::unique_ptr<JournalWindows> installJournalWindows(Tmain_form& form, MainController& main, JournalController& ctl);
