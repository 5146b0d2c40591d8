/*
 * Connects the configuration file commands to the main window, the parameter controller and the
 * store. The constructor gives files_ three hooks: one brings the editor's values into the store,
 * one collects records from it, one puts loaded records back. The remaining methods pass statuses,
 * the loaded context and the editor's refill on to the window or controller that exists; without a
 * ParamController they fall back on the main view or the hooks of MainController.
 */
#include "params/ui/config_file_binding.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QLabel>

#include "app/app_paths.h"
#include "app/context_display.h"
#include "app/main_controller.h"
#include "app/param_controller.h"
#include "app/ui/main_form.h"

// With forSave the records come from the edit copies (WR...), otherwise from the plain ones;
// PARAMTCP has one source for both cases.
TConfigRecords configFromStore(const TStore& s, bool forSave, const std::array<QString, INFO_FIELD_COUNT>& info) {
  TConfigRecords r;
  const TParamStore& p = s.params;
  r.CONTEXT = s.CONTEXT;
  r.PARAMCONFTX = forSave ? p.WRPARAMCONFTX : p.PARAMCONFTX;
  r.PARAMCONFTX_OLD = forSave ? p.WRPARAMCONFTX_OLD : p.PARAMCONFTX_OLD;
  r.PARAMCOMMTX = forSave ? p.WRPARAMCOMMTX : p.PARAMCOMMTX;
  r.PARAMCONFRX = forSave ? p.WRPARAMCONFRX : p.PARAMCONFRX;
  r.PARAMCONFRX_OLD = forSave ? p.WRPARAMCONFRX_OLD : p.PARAMCONFRX_OLD;
  r.PARAMCOMMRX = forSave ? p.WRPARAMCOMMRX : p.PARAMCOMMRX;
  r.PARAMLN = forSave ? p.WRPARAMLN : p.PARAMLN;
  r.PARAMTCP = p.PARAMTCP;
  r.INFO = info;
  // Must follow the copy of info, which would otherwise replace the store's user string with the
  // one passed in.
  r.INFO[INFO_USER] = s.PASSPORT_USER;
  std::copy(std::begin(s.JOURNAL.EVENTSY), std::end(s.JOURNAL.EVENTSY), r.EVENTSY.begin());
  return r;
}

void configToStore(TStore& s, const TConfigRecords& r) {
  TParamStore& p = s.params;
  s.CONTEXT = r.CONTEXT;
  p.PARAMCONFTX = r.PARAMCONFTX;
  p.PARAMCONFTX_OLD = r.PARAMCONFTX_OLD;
  p.PARAMCOMMTX = r.PARAMCOMMTX;
  p.PARAMCONFRX = r.PARAMCONFRX;
  p.PARAMCONFRX_OLD = r.PARAMCONFRX_OLD;
  p.PARAMCOMMRX = r.PARAMCOMMRX;
  p.PARAMLN = r.PARAMLN;
  p.PARAMTCP = r.PARAMTCP;
  // Called once all parameter records are in place, so that the edit copies start from the loaded
  // values and not from the previous ones.
  p.startEditCopies();
  std::copy(r.EVENTSY.begin(), r.EVENTSY.end(), std::begin(s.JOURNAL.EVENTSY));
  s.PASSPORT_USER = r.INFO[INFO_USER];
}

ConfigFileBinding::ConfigFileBinding(Tmain_form& form, MainController& ctl, TStore& store, Prompt& prompt,
                                     ParamController* params, const QString& filesDir)
    : form_(form), ctl_(ctl), store_(store), params_(params),
      files_(store, prompt, filesDir.isEmpty() ? AppPaths::filesDir() : filesDir) {
  files_.setView(this);
  // The records are those of the global store; the passport strings are
  // kept here until the passport record takes them.
  files_.hooks.collect = [this](bool forSave) { return configFromStore(store_, forSave, files_.records().INFO); };
  files_.hooks.apply = [this](const TConfigRecords& r) {
    // The store takes only the user string of INFO, so the whole set is kept here and handed back
    // by the next collect.
    files_.records().INFO = r.INFO;
    configToStore(store_, r);
  };
  files_.hooks.takeEditorValues = [this] {
    if (!params_) return;
    if (store_.BTX) params_->takeTx();
    if (store_.BRX) params_->takeRx();
    params_->takeLn();
    if (form_.ethernetMode()) params_->takeTcp();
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
    // The handler set earlier is kept and runs first, so its owner still gets each
    // acknowledgement, before the file is saved.
    auto previous = ctl.hooks.onParamWritten;
    ctl.hooks.onParamWritten = [this, previous](const QString& id) {
      if (previous) previous(id);
      if (id.startsWith(QLatin1String("wrParam"))) files_.saveAfterWrite();
    };
  }
}

ConfigFileBinding::~ConfigFileBinding() {
  // An override cursor belongs to the application and would outlast this object; the call does
  // nothing when none is set.
  setBusy(false);
  // The hook holds a pointer to this object and must not be called once the object is gone.
  if (params_) params_->saveXmlAfterWrite = nullptr;
  else ctl_.hooks.onParamWritten = nullptr;
}

void ConfigFileBinding::setMainStatus(int panel, const QString& text) { form_.setStatusText(panel, text); }

void ConfigFileBinding::setParamStatus(int panel, const QString& text) {
  // The parameter window's own view comes first; without it the text goes to the main view under
  // that window's name, and with neither it is dropped.
  if (params_ && params_->view()) params_->view()->setStatusText(panel, text);
  else if (MainView* v = ctl_.view()) v->setWindowStatus(QStringLiteral("Tparam_form"), panel, text);
}

void ConfigFileBinding::fillWindowsList() {
  if (form_.hooks.fillWindowsList) form_.hooks.fillWindowsList(false);
}

void ConfigFileBinding::leaveStartView() {
  if (store_.FLAG_MIN_VIEW) form_.leaveStartView();
  form_.REFRESH_VIS(form_.developerView());
}

void ConfigFileBinding::showLoadedContext() {
  const monitor::ChannelFacts channel = ctl_.hooks.channelFacts ? ctl_.hooks.channelFacts() : monitor::ChannelFacts{};
  MainView* v = ctl_.view();
  const monitor::ContextView cv = REFRESH_CONTEXT(store_, channel, v ? v->windowFacts() : monitor::WindowFacts{});
  if (v) {
    v->applyContext(cv);
    if (cv.refillFileTree) v->fillWindowsList(false);
    if (cv.refreshVis) v->refreshVis();
  }
  // Outside the check of the view: the parameter pages follow the context even when there is no
  // main view.
  if (ctl_.hooks.setParamKindPages) ctl_.hooks.setParamKindPages(cv.txPagesEnabled, cv.rxPagesEnabled);
}

void ConfigFileBinding::showBinUnit(const QString& versionLabel, const QString& titleLabel, bool tx, bool rx,
                                    bool ethernet) {
  form_.lblVerPo->setText(versionLabel);
  form_.lblDeviceHeader->setText(titleLabel);
  if (ctl_.hooks.setParamKindPages) ctl_.hooks.setParamKindPages(tx, rx);
  QAction* eth = form_.action(QStringLiteral("aEthernet"));
  // The action is only switched on here; a unit without Ethernet leaves it as it was, and the page
  // below follows the state that results.
  if (ethernet && eth) eth->setChecked(true);
  if (ctl_.hooks.setPkdPageEnabled) ctl_.hooks.setPkdPageEnabled(eth && eth->isChecked());
}

void ConfigFileBinding::refreshEditor() {
  if (params_) params_->refillParamEditor();
  else if (ctl_.hooks.refillParamEditor) ctl_.hooks.refillParamEditor();
}

void ConfigFileBinding::setBusy(bool on) {
  // Qt stacks override cursors, so a repeated call must not push or pop twice: on, on, off sets
  // one cursor and removes it.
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
