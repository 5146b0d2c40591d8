#include "app/ui/param_files_binding.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "core/app_paths.h"
#include "app/main_controller.h"
#include "params/param_controller.h"
#include "app/ui/action_list.h"
#include "app/ui/main_form.h"
#include "params/param_file_actions.h"
#include "service/passport_controller.h"
#include "service/ui/id_form.h"

void installParamFileActions(Tmain_form& form, MainController& main, ParamController& params,
                             ParamFileController& files, PassportController& passport, Tid_form& idForm) {
  installParamFileActions(form, main, params, files, passport, [&idForm] { idForm.EXECUTE(); });
}

void installParamFileActions(Tmain_form& form, MainController& main, ParamController& params,
                             ParamFileController& files, PassportController& passport,
                             std::function<void()> viewPassport) {
  ParamFileHooks& h = files.hooks;
  h.filesDir = [] { return AppPaths::filesDir(); };
  h.mainStatus = [&form](int panel, const QString& text) { form.setStatusText(panel, text); };
  h.paramStatus = [&params](int panel, const QString& text) {
    if (params.view()) params.view()->setStatusText(panel, text);
  };
  auto busyOn = std::make_shared<bool>(false);
  h.busyCursor = [busyOn](bool on) {
    if (on == *busyOn) return;
    *busyOn = on;
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  h.progressLabel = [&form](const QString& text) {
    if (form.lblProgress) form.lblProgress->setText(text);
  };
  // The Ethernet page is taken in Ethernet mode, and for a unit with an
  // Ethernet board whatever the link's mode (a loaded file sets no mode).
  h.ethernetChecked = [&form, &main] {
    QAction* a = form.action(QStringLiteral("aEthernet"));
    return (a && a->isChecked()) || main.store().VER_PO >= 70;
  };
  h.takeEditor = [&params](paramfiles::Kind kind) {
    switch (kind) {
      case paramfiles::Kind::Tx: params.takeTx(); break;
      case paramfiles::Kind::Rx: params.takeRx(); break;
      case paramfiles::Kind::Ln: params.takeLn(); break;
      case paramfiles::Kind::Tcp: params.takeTcp(); break;
      default: break;
    }
  };
  h.showLoaded = [&main, &params, &passport](paramfiles::Kind kind) {
    switch (kind) {
      case paramfiles::Kind::Context: main.showStoredContext(); break;
      case paramfiles::Kind::Info: passport.REFRESH_INFO(); break;
      case paramfiles::Kind::None: break;
      // The pages of what was loaded; their edit copies start from the loaded records.
      // The context was shown before the channel it measures was known:
      // shown again, its measurements follow the loaded configuration.
      case paramfiles::Kind::Tx:
        main.store().params.startEditCopiesTx();
        params.refreshTx();
        main.showStoredContext();
        break;
      case paramfiles::Kind::Rx:
        main.store().params.startEditCopiesRx();
        params.refreshRx();
        main.showStoredContext();
        break;
      case paramfiles::Kind::Ln:
        main.store().params.startEditCopiesLn();
        params.refreshLn();
        break;
      case paramfiles::Kind::Tcp:
        // A loaded Ethernet record is shown whatever the link's mode.
        params.setPkdPageEnabled(true);
        params.refreshTcp();
        break;
    }
  };
  // An acknowledged parameter write dates the passport's configuration.
  params.setConfDate = [&main](const QString& confDate) {
    passport::setFieldText(main.store().PASSPORT.INFO, IF_CONFDATE, confDate);
  };
  h.leaveMinimalView = [&form, &main] {
    if (!main.store().FLAG_MIN_VIEW) return false;
    form.leaveStartView();
    return true;
  };
  h.viewPassport = std::move(viewPassport);
  h.fillWindowsList = [&form] {
    if (form.hooks.fillWindowsList) form.hooks.fillWindowsList(false);
  };

  ActionList& a = form.actionList();
  a.setHandler(QStringLiteral("aFileSaveParam"), [&files] { files.aFileSaveParam(); });
  a.setHandler(QStringLiteral("aReadParamAll"), [&files] { files.aReadParamAll(); });
  a.setHandler(QStringLiteral("aFileLoadParam"), [&files] { files.aFileLoadParam(); });
}
