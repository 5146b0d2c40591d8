// ZarnikLinux: program entry.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/app_options.h"
#include "common/private_files.h"
#include "core/app_paths.h"
#include "app/app_settings.h"
#include "app/main_controller.h"
#include "app/qt_translations.h"
#include "core/queued_prompt.h"
#include "core/store.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_form.h"
#include "app/ui/prompt_dialogs.h"
#include "app/ui/startup_mark.h"
#include "app/ui/unix_signals.h"
#include "core/ui/lazy_icon.h"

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
  // The icon of the menu entry (zarniklinux.desktop) on every window, read
  // when a window first hands it to the desktop. Task bars and window
  // switchers draw it at 48 or 64 pixels; every size given is sent to the
  // display server with each window, so the larger ones (the menu entry's,
  // installed with the package) stay out.
  QApplication::setWindowIcon(lazyicon::make([] {
    QIcon icon;
    for (int px : {48, 64}) icon.addFile(QStringLiteral(":/icons/zarniklinux-%1.png").arg(px));
    return icon;
  }));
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

  // What a killed run left in the temporary folder goes after a day.
  privatefiles::removeStaleRunFolders(QDir::tempPath());

  UnixSignalWatcher signalWatcher;
  bool quitRequested = false;

  TStore store;
  PromptDialogs dialogs;
  // Every controller tells through the queue: a box raised by a reply, a
  // stage or a save opens after the handler has returned, and the link goes
  // on polling while it stays open.
  QueuedPrompt prompt(dialogs);

  // The link and its ports (serial.ini is read here and written when it goes).
  AppAssembly program(store, prompt, AppPaths::serialIniPath());
  if (!opts.options.exchangeLogFile.isEmpty()) {
    QString err;
    if (!program.controller->setExchangeLogFile(opts.options.exchangeLogFile, &err, opts.options.exchangeLogSize)) {
      std::fprintf(stderr, "%s\n", qPrintable(err));
      std::fflush(stderr);
    }
  }

  settings::applyExchange(program.controller->link(), settings::loadExchange(AppPaths::configIniPath()),
                          opts.options.tickExchange);

  // Windows in their fixed order, wired; all live until the program ends.
  program.buildWindows(opts.options);
  Tmain_form* mainForm = program.mainForm.get();
  // The archives are listed once the window is on screen.
  program.fillTreeAfterFirstPaint();
  dialogs.setParent(mainForm);
  mainForm->hooks.quitApplication = [&] {
    quitRequested = true;
    QCoreApplication::quit();
  };
  // SIGINT/SIGTERM/SIGHUP: as closing the main window (settings are written when it goes).
  QObject::connect(&signalWatcher, &UnixSignalWatcher::received, mainForm, [&](int) {
    quitRequested = true;
    dialogs.setSuppressed(true);
    while (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      if (QApplication::activeModalWidget() == modal) break;
    }
    mainForm->close();
  });

  mainForm->FormCreate();
  int rc = 0;
  if (!quitRequested) {  // a signal may have come during a dialog at start
    startup_mark::watch(*mainForm);
    mainForm->show();
    showStartProblems(*mainForm, prompt, dataDirProblem);
    // A file named on the command line loads once the window is up.
    if (!opts.options.openFile.isEmpty()) {
      const QString file = opts.options.openFile;
      QTimer::singleShot(0, mainForm, [&program, file] { program.openFile(file); });
    }
    rc = app.exec();
  }
  mainForm->FormDestroy();  // config.ini written while the window can still report
  prompt.flush();           // what is still to be told, before the windows go
  return rc;
}
