/*
 * Ties the lifetime of the parameter window to its controller and routes the main window's
 * parameter actions to both. installParamWindow makes the controller at once and stores a build
 * closure, which runs immediately or, when lazy, on the first ensureForm(). The handlers hold raw
 * pointers into the returned ParamWindow, so the caller must keep it alive while those actions can
 * fire.
 */
#include "app/ui/param_window.h"

#include <QAction>

#include "app/main_controller.h"
#include "app/param_link.h"
#include "app/ui/main_form.h"

ParamWindow::~ParamWindow() {
  // The window goes first: it talks to the controller.
  if (controller) controller->setView(nullptr);
  form.reset();
  controller.reset();
}

// Needs build to be set, as installParamWindow does; later calls return the same form.
Tparam_form& ParamWindow::ensureForm() {
  if (!form && build) build();
  return *form;
}

std::unique_ptr<ParamWindow> installParamWindow(Tmain_form& main, MainController& ctl, TStore& store, Prompt& prompt,
                                                bool lazy) {
  auto w = std::make_unique<ParamWindow>();
  w->controller = std::make_unique<ParamController>(store, prompt, paramPort(ctl));
  ParamController* c = w->controller.get();
  Tmain_form* m = &main;
  c->developerView = [m] { return m->developerView(); };
  c->install();
  ParamWindow* pw = w.get();
  // With lazy false this runs before the caller can set onBuilt, so that hook takes effect only
  // for a window made later.
  pw->build = [pw, c, m, lazy] {
    pw->form = std::make_unique<Tparam_form>(*c, m, m->ProgressBar1);
    if (pw->onBuilt) pw->onBuilt(*pw->form);
    c->setView(pw->form.get());
    if (lazy) c->refillParamEditor();
  };
  // Made now, the window is filled as the records come; made later, it
  // fills itself from what is in memory then.
  if (!lazy) pw->build();

  ActionList& a = main.actionList();
  a.setHandler(QStringLiteral("aReadParam"), [c] { c->aReadParam(); });
  a.setHandler(QStringLiteral("aReadParamLn"), [c] { c->aReadParamLn(); });
  a.setHandler(QStringLiteral("aReadParamTcp"), [c] { c->aReadParamTcp(); });
  a.setHandler(QStringLiteral("aWriteParam"), [c] { c->aWriteParam(); });
  a.setHandler(QStringLiteral("aWriteParamLn"), [c] { c->aWriteParamLn(); });
  a.setHandler(QStringLiteral("aWriteParamTcp"), [c] { c->aWriteParamTcp(); });
  // Hiding keeps the form and its state, and the next aViewParam shows the same one.
  a.setHandler(QStringLiteral("aCloseParam"), [pw] {
    if (pw->form) pw->form->hide();
  });
  // An already visible window is only brought forward, with no new reads. Otherwise reads start
  // only when linked and neither save flag is set, with the Ethernet read last and only if
  // aEthernet is checked.
  a.setHandler(QStringLiteral("aViewParam"), [pw, c, &store, m] {
    Tparam_form* f = &pw->ensureForm();
    if (f->isVisible()) {
      f->raise();
      f->activateWindow();
      return;
    }
    f->show();
    if (store.LINKED && !store.FLAG_SAVE_PARAM && !store.FLAG_SAVE_ALL) {
      c->aReadParamLn();
      c->aReadParam();
      QAction* eth = m->action(QStringLiteral("aEthernet"));
      if (eth && eth->isChecked()) c->aReadParamTcp();
    }
    f->PAGE_VISIBLE();
  });
  QAction* eth = main.action(QStringLiteral("aEthernet"));
  c->setPkdPageEnabled(eth && eth->isChecked());
  return w;
}
