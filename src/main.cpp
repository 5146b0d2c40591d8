// ZarnikLinux: program entry.
#include <QApplication>
#include <QIcon>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/app_options.h"
#include "app/app_paths.h"
#include "app/app_settings.h"
#include "app/main_controller.h"
#include "app/qt_translations.h"
#include "app/store.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/prompt_dialogs.h"
#include "app/ui/unix_signals.h"
#include "common/string_tables.h"
#include "journal/journal_controller.h"
#include "journal/ui/journal_install.h"
#include "params/param_file_actions.h"
#include "params/ui/config_file_binding.h"
#include "params/ui/param_files_binding.h"
#include "params/ui/param_window.h"
#include "service/ui/id_form.h"
#include "service/ui/service_windows.h"

namespace {

void setNames() {
  QCoreApplication::setApplicationName(QStringLiteral("ZarnikLinux"));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.31"));
}

int printAndExit(const StartOptionsResult& r) {
  std::fputs(r.output.toLocal8Bit().constData(), stdout);
  std::fputs(r.error.toLocal8Bit().constData(), stderr);
  return r.exitCode;
}

// --help and --version are answered without a display.
bool asksForText(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version") return true;
  }
  return false;
}

// What stands in the way of saving, told at once: serial.ini in the status
// bar, a data folder that cannot be used also in a message box.
void showStartProblems(Tmain_form& form, Prompt& prompt, const QString& dataDirProblem) {
  if (!dataDirProblem.isEmpty()) {
    form.setStatusText(1, dataDirProblem);
    QTimer::singleShot(0, &form, [&prompt, dataDirProblem] { prompt.message(dataDirProblem); });
    return;
  }
  const QString serialProblem = settings::fileProblem(AppPaths::serialIniPath());
  if (!serialProblem.isEmpty()) form.setStatusText(1, settings::notSavedText(AppPaths::serialIniPath(), serialProblem));
}

}  // namespace

int main(int argc, char** argv) {
  if (asksForText(argc, argv)) {
    QCoreApplication pre(argc, argv);
    setNames();
    return printAndExit(parseStartOptions(QCoreApplication::arguments()));
  }
  QApplication app(argc, argv);
  setNames();
  QString trError;  // standard buttons and dialogs in Russian
  if (!installQtTranslations(app, &trError)) std::fprintf(stderr, "%s\n", qPrintable(trError));
  QIcon icon;  // the icon of the menu entry (zarniklinux.desktop) on every window
  for (int px : {48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/zarniklinux-%1.png").arg(px));
  QApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName(QStringLiteral("zarniklinux"));
  // The main window ends the program, not the last window closed.
  QApplication::setQuitOnLastWindowClosed(false);

  const StartOptionsResult opts = parseStartOptions(QCoreApplication::arguments());
  if (opts.action == StartOptionsResult::Action::Exit) return printAndExit(opts);
  // A data folder that cannot be made or written loses the settings and the
  // archive: told on screen once the window is up, and on standard error.
  QString dataDirProblem;
  if (!opts.options.dataDir.isEmpty()) {
    QString err;
    if (!AppPaths::setDataDir(opts.options.dataDir, &err)) std::fprintf(stderr, "%s\n", qPrintable(err));
  }
  dataDirProblem = AppPaths::dataDirProblem();
  if (!dataDirProblem.isEmpty()) std::fprintf(stderr, "%s\n", dataDirProblem.toLocal8Bit().constData());

  UnixSignalWatcher signalWatcher;
  bool quitRequested = false;

  TStore store;
  PromptDialogs prompt;

  // The link and its ports (serial.ini is read here and written when it goes).
  auto controller = std::make_unique<MainController>(store, prompt, AppPaths::serialIniPath());
  if (!opts.options.exchangeLogFile.isEmpty()) {
    QString err;
    if (!controller->setExchangeLogFile(opts.options.exchangeLogFile, &err, opts.options.exchangeLogSize)) {
      std::fprintf(stderr, "%s\n", qPrintable(err));
      std::fflush(stderr);
    }
  }

  // Windows in their fixed order; all live until the program ends.
  auto mainForm = std::make_unique<Tmain_form>(store, prompt);
  prompt.setParent(mainForm.get());
  PassportController passportCtl(store, prompt, &AppPaths::filesDir);
  auto idForm = std::make_unique<Tid_form>(passportCtl, mainForm.get());
  installPassportWindow(mainForm->actionList(), *idForm, passportCtl);

  mainForm->hooks.quitApplication = [&] {
    quitRequested = true;
    QCoreApplication::quit();
  };
  // SIGINT/SIGTERM/SIGHUP: as closing the main window (settings are written when it goes).
  QObject::connect(&signalWatcher, &UnixSignalWatcher::received, mainForm.get(), [&](int) {
    quitRequested = true;
    prompt.setSuppressed(true);
    while (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      if (QApplication::activeModalWidget() == modal) break;
    }
    mainForm->close();
  });

  // The window's hooks and commands go to the controller; --tcp / --port
  // override the stored connection while the settings are read.
  auto binding = std::make_unique<MainBinding>(*mainForm, *controller, opts.options);
  auto paramWindow = installParamWindow(*mainForm, *controller, store, prompt);
  ParamFileController paramFiles(store, prompt);
  installParamFileActions(*mainForm, *controller, *paramWindow->controller, paramFiles, passportCtl, *idForm);
  // XML and BIN configuration files.
  auto configFiles = installConfigFiles(*mainForm, *controller, store, prompt, paramWindow->controller.get());
  // The two journal windows and their controller.
  auto journal = std::make_unique<JournalController>(store, prompt);
  auto journalWindows = installJournalWindows(*mainForm, *controller, *journal);
  // Ttest_form and Tcalibr_form with the test and calibration procedures.
  auto service = std::make_unique<ServiceWindows>(*mainForm, *controller, prompt);

  mainForm->FormCreate();
  int rc = 0;
  if (!quitRequested) {  // a signal may have come during a dialog at start
    mainForm->show();
    showStartProblems(*mainForm, prompt, dataDirProblem);
    rc = app.exec();
  }
  mainForm->FormDestroy();  // config.ini written while the window can still report
  idForm.reset();    // a child of the main window: goes first
  mainForm.reset();
  configFiles.reset();
  service.reset();
  binding.reset();
  paramWindow.reset();
  journalWindows.reset();
  journal.reset();
  controller.reset();  // serial.ini written
  return rc;
}
