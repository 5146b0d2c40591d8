/*
 * Assembles the whole program in one object, so that a caller creates it, runs the event loop and
 * watches the store. One store and one prompt are shared by reference among the controllers, and
 * the bindings then tie those controllers to the main form. Construction runs from controllers to
 * windows to wiring, with the form's start-up call last. A QApplication must exist first, because
 * widgets are created.
 */
#pragma once
// The program's main window with its parameter, journal, passport and
// read-all controllers, connected over TCP to a simulated unit: the set-up
// the read-all benchmark and the soak run share. Nothing is asked (a
// prompt that declines everything), files go under a temporary folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/main_controller.h"
#include "params/param_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/read_all_binding.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "app/ui/journal_install.h"
#include "params/param_file_actions.h"
#include "app/ui/param_files_binding.h"
#include "app/ui/param_window.h"
#include "core/passport.h"
#include "service/passport_controller.h"
#include "service/ui/id_form.h"
#include "tests/support/test_support.h"

namespace bench {

class SilentPrompt : public Prompt {
 public:
  void message(const QString&, const QString&) override {}
  // The read-all benchmark starts its clock only after the save offer has been declined, and no
  // user is there to do it.
  bool question(const QString&, const QString&) override { return false; }
  PasswordAnswer password(const QString& name) override { return {false, name, name}; }
  void about(const QString&) override {}
  TextAnswer offline(const QString& caption) override { return {false, caption}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// The tests' wait: the event loop sleeps between events.
inline bool waitFor(const std::function<bool()>& pred, int ms) { return zltest::waitFor(pred, ms); }

// Member order matters: files is built from dir, and the controllers take references to store and
// prompt, so those are declared first and destroyed last.
struct LiveProgram {
  QTemporaryDir dir;
  QString files = dir.path() + QStringLiteral("/Files/");
  TStore store;
  SilentPrompt prompt;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<PassportController> passportCtl;
  std::unique_ptr<Tid_form> idForm;
  std::unique_ptr<MainBinding> binding;
  std::unique_ptr<ParamWindow> paramWindow;
  std::unique_ptr<ParamFileController> paramFiles;
  std::unique_ptr<JournalController> journal;
  std::unique_ptr<JournalWindows> journalWindows;
  std::unique_ptr<ReadAllWiring> wiring;
  std::unique_ptr<ReadAllBinding> view;

  // port: the simulated unit's TCP port; period: polling in ms.
  LiveProgram(quint16 port, int period) : LiveProgram(tcpOptions(port), period) {}
  // Static because the delegating constructor calls it before the object exists.
  static StartOptions tcpOptions(quint16 port) {
    StartOptions o;
    o.tcpSet = true;
    o.tcpHost = QStringLiteral("127.0.0.1");
    o.tcpPort = port;
    return o;
  }
  // o: where the unit is (TCP, or a serial device); period: polling in ms.
  LiveProgram(const StartOptions& o, int period) {
    // A new temporary folder is empty, so Files has to be created before anything is saved there.
    QDir().mkpath(files);
    passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("1"));
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    ctl->setPollingPeriod(period);
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dir.filePath("config.ini"));
    // The lambda captures this, so the object must stay at one address; its unique_ptr members
    // already rule out copying.
    passportCtl = std::make_unique<PassportController>(store, prompt, [this] { return files; });
    idForm = std::make_unique<Tid_form>(*passportCtl, form.get());
    binding = std::make_unique<MainBinding>(*form, *ctl, o);
    // An empty list keeps the serial ports of the host machine out of the run.
    binding->portScan = [] { return QStringList(); };
    paramWindow = installParamWindow(*form, *ctl, store, prompt);
    paramFiles = std::make_unique<ParamFileController>(store, prompt);
    // Dereferences the parameter window, file controller, passport controller and id form, so all
    // four must exist by now.
    installParamFileActions(*form, *ctl, *paramWindow->controller, *paramFiles, *passportCtl, *idForm);
    paramFiles->hooks.filesDir = [this] { return files; };
    journal = std::make_unique<JournalController>(store, prompt);
    journalWindows = installJournalWindows(*form, *ctl, *journal);
    wiring = std::make_unique<ReadAllWiring>(store, prompt, *ctl);
    wiring->attachParams(*paramWindow->controller);
    wiring->attachParamFiles(*paramFiles);
    wiring->attachJournal(*journal);
    wiring->filesDir = [this] { return files; };
    view = std::make_unique<ReadAllBinding>(*form, *wiring, journalWindows.get());
    // Comes last so that start-up finds every hook and binding in place.
    form->FormCreate();
  }
  // The forms go while the controllers and bindings they work with still exist. idForm was
  // constructed with a pointer to form, so it goes first.
  ~LiveProgram() {
    idForm.reset();
    form.reset();
  }

  // Either flag alone counts as running, so a waiter continues only when both are clear.
  bool readAllRunning() const { return store.FLAG_SAVE_ALL || wiring->readAll.running(); }
  // Counts only zip files directly in the folder, which starts empty: one successful read-all
  // gives 1.
  int archives() const { return int(QDir(files).entryList({QStringLiteral("*.zip")}).size()); }
};

}  // namespace bench
