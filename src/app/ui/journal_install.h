#pragma once
// Puts the journal windows to work: the journal controller joined to the
// main controller, the journal actions of the main window's action list,
// and the windows as the controller's view.
#include <memory>

class Tmain_form;
class MainController;
class JournalController;
class Tevent_form_v7;
class Tevent_form;
class JournalWindowsBinding;

struct JournalWindows {
  std::unique_ptr<Tevent_form> old;
  std::unique_ptr<Tevent_form_v7> v7;
  std::unique_ptr<JournalWindowsBinding> binding;
  JournalWindows();
  ~JournalWindows();
};

// Creates both windows (hidden) and wires everything.
std::unique_ptr<JournalWindows> installJournalWindows(Tmain_form& form, MainController& main, JournalController& ctl);
