#pragma once
// The program's windows built and wired as src/main.cpp builds them, for
// tests that look at every window (texts, pictures). Keep in step with
// main.cpp when a window is added there.
#include <QTemporaryDir>
#include <memory>

#include "app/app_options.h"
#include "app/app_paths.h"
#include "app/main_controller.h"
#include "app/store.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "common/string_tables.h"
#include "journal/journal_controller.h"
#include "journal/ui/journal_install.h"
#include "params/param_file_actions.h"
#include "params/ui/param_files_binding.h"
#include "params/ui/param_window.h"
#include "service/passport_controller.h"
#include "service/ui/id_form.h"
#include "service/ui/service_windows.h"

struct AppWindows {
  // dataDir: where config.ini, serial.ini and Files/ go.
  AppWindows(Prompt& prompt, const QString& dataDir, const StartOptions& options = {}) : prompt_(prompt) {
    AppPaths::resetForTests();
    AppPaths::setDataDir(dataDir);
    controller = std::make_unique<MainController>(store, prompt, AppPaths::serialIniPath());
    main = std::make_unique<Tmain_form>(store, prompt);
    main->setConfigPath(AppPaths::configIniPath());
    passport = std::make_unique<PassportController>(store, prompt, &AppPaths::filesDir);
    idForm = std::make_unique<Tid_form>(*passport, main.get());
    installPassportWindow(main->actionList(), *idForm, *passport);
    main->hooks.quitApplication = [] {};
    binding = std::make_unique<MainBinding>(*main, *controller, options);
    paramWindow = installParamWindow(*main, *controller, store, prompt);
    paramFiles = std::make_unique<ParamFileController>(store, prompt);
    installParamFileActions(*main, *controller, *paramWindow->controller, *paramFiles, *passport, *idForm);
    journal = std::make_unique<JournalController>(store, prompt);
    journalWindows = installJournalWindows(*main, *controller, *journal);
    service = std::make_unique<ServiceWindows>(*main, *controller, prompt);
    main->FormCreate();
  }
  // Torn down in the program's order.
  ~AppWindows() {
    idForm.reset();
    main.reset();
    service.reset();
    binding.reset();
    paramWindow.reset();
    journalWindows.reset();
    journal.reset();
    controller.reset();
    AppPaths::resetForTests();
  }

  Prompt& prompt_;
  TStore store;
  std::unique_ptr<MainController> controller;
  std::unique_ptr<Tmain_form> main;
  std::unique_ptr<PassportController> passport;
  std::unique_ptr<Tid_form> idForm;
  std::unique_ptr<MainBinding> binding;
  std::unique_ptr<ParamWindow> paramWindow;
  std::unique_ptr<ParamFileController> paramFiles;
  std::unique_ptr<JournalController> journal;
  std::unique_ptr<JournalWindows> journalWindows;
  std::unique_ptr<ServiceWindows> service;
};
