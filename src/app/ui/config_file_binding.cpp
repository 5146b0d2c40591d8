/*
 * Connects the configuration-file controller to the main window in both directions. Menu commands
 * and acknowledged parameter writes call into the controller, which reports back through the view
 * methods here; these pass the results to the form, the main controller's hooks and the parameter
 * controller. The parameter controller is optional, and without it the editor is reached through
 * the main controller instead.
 */
#include "app/ui/config_file_binding.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QLabel>

#include "core/app_paths.h"
#include "app/context_display.h"
#include "app/main_controller.h"
#include "params/param_controller.h"
#include "app/ui/main_form.h"

ConfigFileBinding::ConfigFileBinding(Tmain_form& form, MainController& ctl, TStore& store, Prompt& prompt,
                                     ParamController* params, const QString& filesDir)
    : form_(form), ctl_(ctl), store_(store), params_(params),
      files_(store, prompt, filesDir.isEmpty() ? AppPaths::filesDir() : filesDir) {
  files_.setView(this);
  files_.hooks.openPassport = [this] { form_.actionList().execute(QStringLiteral("aViewId")); };
  // The transmitter and receiver values are taken only when the store flags that side. The TCP
  // values are taken in Ethernet mode or from VER_PO 70 up: 69 without Ethernet mode skips them,
  // 70 does not.
  files_.hooks.takeEditorValues = [this] {
    if (!params_) return;
    if (store_.BTX) params_->takeTx();
    if (store_.BRX) params_->takeRx();
    params_->takeLn();
    if (form_.ethernetMode() || store_.VER_PO >= 70) params_->takeTcp();
  };
  ActionList& a = form.actionList();
  a.setHandler(QStringLiteral("aFileSaveXml"), [this] { files_.aFileSaveXml(); });
  a.setHandler(QStringLiteral("aFileLoadXml"), [this] { files_.aFileLoadXml(); });
  a.setHandler(QStringLiteral("aLoadBin"), [this] { files_.aLoadBin(); });

  // An acknowledged parameter write saves the configuration under the
  // offline name: through the parameter controller when there is one,
  // otherwise right from the acknowledgement.
  if (params_) {
    params_->saveXmlAfterWrite = [this] { files_.saveAfterWrite(); };
  } else {
    // The hook holds one function, so the previous one is kept and still called for every id; only
    // ids beginning with "wrParam" also trigger the save.
    auto previous = ctl.hooks.onParamWritten;
    ctl.hooks.onParamWritten = [this, previous](const QString& id) {
      if (previous) previous(id);
      if (id.startsWith(QLatin1String("wrParam"))) files_.saveAfterWrite();
    };
  }
}

// The callbacks capture this object and must not outlive it, so the parameter controller, or else
// the main controller, has to exist still at this point. A wait cursor left on is removed first.
ConfigFileBinding::~ConfigFileBinding() {
  setBusy(false);
  if (params_) params_->saveXmlAfterWrite = nullptr;
  else ctl_.hooks.onParamWritten = nullptr;
}

void ConfigFileBinding::setMainStatus(int panel, const QString& text) { form_.setStatusText(panel, text); }

void ConfigFileBinding::setParamStatus(int panel, const QString& text) {
  // With neither a parameter controller nor a view the text is dropped.
  if (params_) params_->showStatus(panel, text);
  else if (MainView* v = ctl_.view()) v->setWindowStatus(QStringLiteral("Tparam_form"), panel, text);
}

void ConfigFileBinding::fillWindowsList() {
  if (form_.hooks.fillWindowsList) form_.hooks.fillWindowsList(false);
  // The journal windows offered follow what was loaded.
  form_.REFRESH_VIS(form_.developerView());
}

void ConfigFileBinding::leaveStartView() {
  // The start view is left only if it is showing, but visibility is refreshed in both cases
  // because a load can change it.
  if (store_.FLAG_MIN_VIEW) form_.leaveStartView();
  form_.REFRESH_VIS(form_.developerView());
}

void ConfigFileBinding::showLoadedContext() {
  // A missing hook or view is replaced by default facts, so the context is still computed and the
  // page hook below still runs. The view gets the context before the refreshes that it asks for.
  const monitor::ChannelFacts channel = ctl_.hooks.channelFacts ? ctl_.hooks.channelFacts() : monitor::ChannelFacts{};
  MainView* v = ctl_.view();
  const monitor::ContextView cv = REFRESH_CONTEXT(store_, channel, v ? v->windowFacts() : monitor::WindowFacts{});
  if (v) {
    v->applyContext(cv);
    if (cv.refillFileTree) v->fillWindowsList(false);
    if (cv.refreshVis) v->refreshVis();
  }
  if (ctl_.hooks.setParamKindPages) ctl_.hooks.setParamKindPages(cv.txPagesEnabled, cv.rxPagesEnabled);
}

void ConfigFileBinding::showBinUnit(const QString& versionLabel, const QString& titleLabel, bool tx, bool rx,
                                    bool ethernet) {
  form_.lblVerPo->setText(versionLabel);
  form_.lblDeviceHeader->setText(titleLabel);
  if (ctl_.hooks.setParamKindPages) ctl_.hooks.setParamKindPages(tx, rx);
  // A file never changes the link's settings: the Ethernet option stays as
  // the user set it; the Ethernet board's page opens for a unit that has one.
  QAction* eth = form_.action(QStringLiteral("aEthernet"));
  // Either reason is enough: a file without Ethernet still leaves the page enabled while the
  // user's option is checked. A missing action counts as unchecked.
  if (ctl_.hooks.setPkdPageEnabled) ctl_.hooks.setPkdPageEnabled(ethernet || (eth && eth->isChecked()));
}

void ConfigFileBinding::refreshEditor() {
  if (params_) params_->refillParamEditor();
  else if (ctl_.hooks.refillParamEditor) ctl_.hooks.refillParamEditor();
}

void ConfigFileBinding::setBusy(bool on) {
  // Repeated calls with the same value change nothing, which keeps exactly one override cursor set
  // per busy period; a second one would survive the single restore.
  if (on == busy_) return;
  busy_ = on;
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

std::unique_ptr<ConfigFileBinding> installConfigFiles(Tmain_form& form, MainController& ctl, TStore& store,
                                                      Prompt& prompt, ParamController* params,
                                                      const QString& filesDir) {
  return std::make_unique<ConfigFileBinding>(form, ctl, store, prompt, params, filesDir);
}
