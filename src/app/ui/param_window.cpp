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

std::unique_ptr<ParamWindow> installParamWindow(Tmain_form& main, MainController& ctl, TStore& store,
                                                Prompt& prompt) {
  auto w = std::make_unique<ParamWindow>();
  w->controller = std::make_unique<ParamController>(store, prompt, paramPort(ctl));
  ParamController* c = w->controller.get();
  w->form = std::make_unique<Tparam_form>(*c, &main, main.ProgressBar1);
  Tparam_form* f = w->form.get();
  c->setView(f);
  Tmain_form* m = &main;
  c->developerView = [m] { return m->developerView(); };
  c->install();

  ActionList& a = main.actionList();
  a.setHandler(QStringLiteral("aReadParam"), [c] { c->aReadParam(); });
  a.setHandler(QStringLiteral("aReadParamLn"), [c] { c->aReadParamLn(); });
  a.setHandler(QStringLiteral("aReadParamTcp"), [c] { c->aReadParamTcp(); });
  a.setHandler(QStringLiteral("aWriteParam"), [c] { c->aWriteParam(); });
  a.setHandler(QStringLiteral("aWriteParamLn"), [c] { c->aWriteParamLn(); });
  a.setHandler(QStringLiteral("aWriteParamTcp"), [c] { c->aWriteParamTcp(); });
  a.setHandler(QStringLiteral("aCloseParam"), [f] { f->hide(); });
  a.setHandler(QStringLiteral("aViewParam"), [f, c, &store, m] {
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
