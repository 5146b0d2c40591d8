#include "app/ui/journal_install.h"

#include <QLabel>
#include <QProgressBar>

#include "app/journal_link.h"
#include "app/main_controller.h"
#include "app/ui/action_list.h"
#include "app/ui/main_form.h"
#include "core/ui/progress.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"

class JournalWindowsBinding : public JournalView {
 public:
  JournalWindowsBinding(JournalWindows& w, MainController& main, JournalController& ctl)
      : w_(w), main_(main), ctl_(ctl) {}
  ~JournalWindowsBinding() override {
    if (attached_) {
      detachJournal(main_, ctl_);
      ctl_.setView(nullptr);
    }
  }

  void setStatus(JournalWindow w, int panel, const QString& text) override { form(w)->setStatusText(panel, text); }
  void setProgress(JournalWindow w, int pos, int max) override {
    SETPROGRESS(w == JournalWindow::V7 ? w_.v7->ProgressBar1 : w_.old->ProgressBar1, pos, max);
    if (w == JournalWindow::V7) w_.v7->lblProgress->show();
  }
  void hideProgress(JournalWindow w) override {
    HIDEPROGRESS(w == JournalWindow::V7 ? w_.v7->ProgressBar1 : w_.old->ProgressBar1);
  }
  void setProgressLabel(const QString& text) override { w_.v7->lblProgress->setText(text); }
  void showEventsTab() override { w_.v7->PageControl1->setCurrentWidget(w_.v7->tsEvents); }
  void syncControls() override { w_.v7->syncControls(); }

  bool attached_ = false;

 private:
  TShellForm* form(JournalWindow w) const {
    return w == JournalWindow::V7 ? static_cast<TShellForm*>(w_.v7.get()) : static_cast<TShellForm*>(w_.old.get());
  }
  JournalWindows& w_;
  MainController& main_;
  JournalController& ctl_;
};

JournalWindows::JournalWindows() = default;
JournalWindows::~JournalWindows() {
  binding.reset();
  v7.reset();
  old.reset();
}

namespace {

void showOrFocus(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

std::unique_ptr<JournalWindows> installJournalWindows(Tmain_form& form, MainController& main, JournalController& ctl) {
  auto w = std::make_unique<JournalWindows>();
  ActionList& a = form.actionList();
  w->old = std::make_unique<Tevent_form>(ctl, &form);
  w->v7 = std::make_unique<Tevent_form_v7>(ctl, &form);
  w->binding = std::make_unique<JournalWindowsBinding>(*w, main, ctl);
  ctl.setView(w->binding.get());
  attachJournal(main, ctl);
  w->binding->attached_ = true;

  Tmain_form* f = &form;
  ctl.port.mainProgress = [f](int pos, int max) { SETPROGRESS(f->ProgressBar1, pos, max); };
  ctl.port.hideMainProgress = [f] { HIDEPROGRESS(f->ProgressBar1); };
  ctl.port.mainProgressLabel = [f](const QString& t) { f->lblProgress->setText(t); };
  ctl.port.verPoLabel = [f](const QString& t) { f->lblVerPo->setText(t); };
  form.hooks.oldJournalRows = [&ctl] { return ctl.oldModel().gridRows(); };
  form.hooks.v7EventsPresent = [&ctl] { return ctl.v7EventsPresent(); };

  JournalController* c = &ctl;
  MainController* m = &main;
  Tevent_form_v7* v7 = w->v7.get();
  Tevent_form* old = w->old.get();
  a.setHandler(QStringLiteral("aViewEvent_v7"), [v7] { showOrFocus(v7); });
  a.setHandler(QStringLiteral("aCloseEvent_v7"), [v7] { v7->hide(); });
  a.setHandler(QStringLiteral("aReadEvent_v7"), [c] { c->aReadEvent_v7(); });
  a.setHandler(QStringLiteral("aReadEventAll_v7"), [c] { c->aReadEventAll_v7(); });
  a.setHandler(QStringLiteral("aRefreshEvent_v7"), [c] { c->redraw(); });
  a.setHandler(QStringLiteral("aWriteTailEvent"), [c] { c->aWriteTailEvent(); });
  a.setHandler(QStringLiteral("aFileSaveEvent_v7"), [c] { c->aFileSaveEvent_v7(); });
  a.setHandler(QStringLiteral("aFileLoadEvent_v7"), [c] { c->aFileLoadEvent_v7(); });
  a.setHandler(QStringLiteral("aViewEvent"), [old, c, m] {
    if (old->isVisible()) {
      showOrFocus(old);
      return;
    }
    old->show();
    const TStore& s = m->store();
    if (s.LINKED && !s.FLAG_SAVE_ALL && !s.FLAG_SAVE_EVENT && s.JOURNAL.EVENTSY[0].TIP == 0) c->aReadEvent();
  });
  a.setHandler(QStringLiteral("aCloseEvent"), [old] { old->hide(); });
  a.setHandler(QStringLiteral("aReadEvent"), [c] { c->aReadEvent(); });
  a.setHandler(QStringLiteral("aReadEventAll"), [c] { c->aReadEventAll(); });
  a.setHandler(QStringLiteral("aFileSaveEvent"), [c] { c->aFileSaveEvent(); });
  a.setHandler(QStringLiteral("aFileLoadEvent"), [c] { c->aFileLoadEvent(); });
  ctl.REFRESHEVENTS();
  return w;
}
