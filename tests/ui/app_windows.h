#pragma once
// The whole program's windows, built and wired by the program's own builder
// (AppAssembly), over a data folder of the test's own, for tests that look
// at every window (texts, pictures).
#include <QString>

#include "app/app_options.h"
#include "core/app_paths.h"
#include "core/store.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/journal_install.h"
#include "app/ui/param_window.h"

// The data folder is chosen before anything is built and forgotten after
// everything has gone.
struct AppWindowsData {
  explicit AppWindowsData(const QString& dataDir) {
    AppPaths::resetForTests();
    AppPaths::setDataDir(dataDir);
  }
  ~AppWindowsData() { AppPaths::resetForTests(); }
  TStore ownStore;
};

struct AppWindows : AppWindowsData, AppAssembly {
  // dataDir: where config.ini, serial.ini and Files/ go.
  AppWindows(Prompt& prompt, const QString& dataDir, const StartOptions& options = {})
      : AppWindowsData(dataDir), AppAssembly(ownStore, prompt, AppPaths::serialIniPath()) {
    buildWindows(options);
    // The machine's own serial ports are never opened: another test may hold
    // one, and a real line must not hear a test.
    binding->portScan = [] { return QStringList(); };
    mainForm->setConfigPath(AppPaths::configIniPath());
    mainForm->hooks.quitApplication = [] {};
    mainForm->FormCreate();
  }
};
