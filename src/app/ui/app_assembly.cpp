#include "app/ui/app_assembly.h"

#include <QLabel>
#include <QPair>

#include "core/app_paths.h"
#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "core/store.h"
#include "app/ui/keyboard.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/read_all_binding.h"
#include "archive/ui/file_tree_binding.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "app/ui/journal_install.h"
#include "params/param_file_actions.h"
#include "app/ui/compare_binding.h"
#include "app/ui/fleet_binding.h"
#include "app/ui/config_file_binding.h"
#include "app/ui/param_files_binding.h"
#include "app/ui/param_window.h"
#include "service/passport_controller.h"
#include "service/ui/calibr_form.h"
#include "service/ui/id_form.h"
#include "service/ui/test_form.h"
#include "params/ui/param_form.h"
#include "app/ui/service_windows.h"
#include "app/ui/status_echo.h"
#include "core/ui/shell_form.h"
#include "link/link_mb.h"

AppAssembly::AppAssembly(TStore& s, Prompt& p, const QString& serialIniPath) : store(s), prompt(p) {
  // The link and its ports (serial.ini is read here and written when it goes).
  controller = std::make_unique<MainController>(store, prompt, serialIniPath);
}

void AppAssembly::buildWindows(const StartOptions& options, std::function<QString()> filesDir) {
  const bool ownRoot = !filesDir;
  if (ownRoot) filesDir = [] { return AppPaths::filesDir(); };

  // Windows in their fixed order; all live until the program ends.
  mainForm = std::make_unique<Tmain_form>(store, prompt);
  passport = std::make_unique<PassportController>(store, prompt, filesDir);
  // The passport window is made when first opened.
  installPassportWindow(
      *mainForm, *passport, [this]() -> Tid_form& { return ensureIdForm(); }, [this] { return idForm.get(); });

  // The window's hooks and commands go to the controller; --tcp / --port
  // override the stored connection while the settings are read.
  binding = std::make_unique<MainBinding>(*mainForm, *controller, options);
  // The parameter window is made when first opened.
  paramWindow = installParamWindow(*mainForm, *controller, store, prompt, /*lazy=*/true);
  paramWindow->onBuilt = [this](Tparam_form& f) {
    keyboard::closeOnEscape(f);
    statusecho::attach(f, controller->link());
  };
  paramFiles = std::make_unique<ParamFileController>(store, prompt);
  installParamFileActions(*mainForm, *controller, *paramWindow->controller, *paramFiles, *passport,
                          [this] { ensureIdForm().EXECUTE(); });
  if (!ownRoot) paramFiles->hooks.filesDir = filesDir;
  // XML and BIN configuration files.
  configFiles = installConfigFiles(*mainForm, *controller, store, prompt, paramWindow->controller.get(),
                                   ownRoot ? QString() : filesDir());
  // The two journal windows (made when first opened) and their controller.
  journal = std::make_unique<JournalController>(store, prompt);
  journalWindows = installJournalWindows(*mainForm, *controller, *journal);
  // Read-all sequence and measurements (the measurement tab of the version-7 journal window).
  readAll = std::make_unique<ReadAllWiring>(store, prompt, *controller);
  if (!ownRoot) readAll->filesDir = filesDir;
  readAll->attachParams(*paramWindow->controller);
  readAll->attachParamFiles(*paramFiles);
  readAll->attachJournal(*journal);
  readAll->attachPassport(*passport, [this]() -> QPair<QString, QString> {
    if (!mainForm) return {};
    return qMakePair(mainForm->lblVerPo->text(), mainForm->lblDeviceHeader->text());
  });
  readAllBinding = std::make_unique<ReadAllBinding>(*mainForm, *readAll, journalWindows.get());
  // The tree of windows and archives; loads started in it take the selected archive.
  fileTree = std::make_unique<FileTreeBinding>(*mainForm, mainForm->store(), prompt, filesDir);
  readAll->loadAll.steps.treeArchive = paramFiles->hooks.treeArchive = [this] {
    return fileTree ? fileTree->treeArchive() : QString();
  };
  // Load-all given an XML or BIN file hands it to the configuration files.
  readAll->loadAll.steps.loadXml = [this] {
    configFiles->controller().loadXmlFile(store.XML_NAME + QStringLiteral(".xml"));
  };
  readAll->loadAll.steps.loadBin = [this](const QString& binName) {
    configFiles->controller().loadBinFile(binName + QStringLiteral(".bin"));
  };
  // An XML file dragged onto "Параметры" loads as the tree names it.
  fileTree->loadXml = [this](const QString& entry) { configFiles->controller().loadXmlFromTree(entry); };
  // Parameter comparison: the file tree's menu and the parameter window.
  compare = std::make_unique<CompareBinding>(*mainForm, store, prompt, filesDir, paramWindow.get());
  // The fleet window; an archive opened in it loads as a file given to the program.
  fleet = std::make_unique<FleetBinding>(*mainForm, filesDir, [this](const QString& path) { return openFile(path); });
  // "Сохранить всё" without a unit ends with the XML file of what is loaded.
  readAll->readAll.steps.saveXml = [this] { configFiles->controller().saveAllEnd(); };
  // Ttest_form and Tcalibr_form with the test and calibration procedures.
  // Made when first opened.
  service = std::make_unique<ServiceWindows>(*mainForm, *controller, prompt);
  service->onBuilt = [this](QWidget& w) {
    keyboard::closeOnEscape(w);
    statusecho::attach(w, controller->link());
  };
  // Every status text of every window goes into the exchange log as well.
  statusecho::attach(*mainForm, controller->link());
  // The journal windows (made when first opened): Escape closes them, and
  // their status texts reach the log whether said before they are made or after.
  TLink_mb* link = &controller->link();
  journalWindows->echoUnmade = [link](const QString& caption, int panel, const QString& text) {
    statusecho::echo(*link, caption, panel, text);
  };
  QObject::connect(journalWindows.get(), &JournalWindows::made, journalWindows.get(),
                   [link](JournalWindow, TShellForm* w) {
                     keyboard::closeOnEscape(*w);
                     statusecho::attach(*w, *link);
                   });
}

Tid_form& AppAssembly::ensureIdForm() {
  if (idForm) return *idForm;
  idForm = std::make_unique<Tid_form>(*passport, mainForm.get());  // takes the histories
  idForm->bindActions(*mainForm);
  statusecho::attach(*idForm, controller->link());
  // What was said to it, and the passport as it stands, now that it exists.
  passport->showPendingStatus();
  passport->REFRESH_INFO();
  return *idForm;
}

void AppAssembly::fillTreeAfterFirstPaint() {
  if (fileTree) fileTree->fillAfterFirstPaint();
}

bool AppAssembly::openFile(const QString& path) {
  if (!readAll) return false;
  return readAll->loadAll.loadFile(path);
}

// Torn down in the program's order: the passport window (a child of the
// main window) first, the controller (serial.ini written) after the windows.
AppAssembly::~AppAssembly() {
  fleet.reset();
  compare.reset();
  idForm.reset();
  mainForm.reset();
  fileTree.reset();
  readAllBinding.reset();
  readAll.reset();
  configFiles.reset();
  service.reset();
  binding.reset();
  paramWindow.reset();
  journalWindows.reset();
  journal.reset();
  controller.reset();
  paramFiles.reset();
  passport.reset();
}
