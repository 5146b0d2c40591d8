/*
 * Connects the journal controller to two event windows that may not exist yet. Calls from the
 * controller pass through the binding to JournalWindows, which writes to the window if it is made
 * and otherwise stores the value; old() and v7() replay the stored values into a new window and
 * then emit made(). The install function joins the controllers, fills the callbacks and action
 * handlers, and returns the owner of the windows and the binding. Both controllers and the main
 * form must outlive that owner.
 */
#include "app/ui/journal_install.h"

#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>

#include "app/journal_link.h"
#include "app/main_controller.h"
#include "app/ui/action_list.h"
#include "app/ui/main_form.h"
#include "common/string_tables.h"
#include "journal/ui/event_forms.h"

// The controller's view: every call goes to the windows, made or not.
class JournalWindowsBinding : public JournalView {
 public:
  JournalWindowsBinding(JournalWindows& w, MainController& main, JournalController& ctl)
      : w_(w), main_(main), ctl_(ctl) {}
  // Undoes the joining only if it was completed. The journal is detached before the view is
  // cleared, and both controllers must still be alive here.
  ~JournalWindowsBinding() override {
    if (attached_) {
      detachJournal(main_, ctl_);
      ctl_.setView(nullptr);
    }
  }

  void setStatus(JournalWindow w, int panel, const QString& text) override { w_.setStatus(w, panel, text); }
  void setProgress(JournalWindow w, int pos, int max) override { w_.setProgress(w, pos, max); }
  void hideProgress(JournalWindow w) override { w_.hideProgress(w); }
  void setProgressLabel(const QString& text) override { w_.setProgressLabel(text); }
  void showEventsTab() override { w_.showTab(JournalWindows::Tab::Events); }
  // A window made later takes the controller's state as it is made.
  void syncControls() override {
    if (Tevent_form_v7* v7 = w_.v7IfMade()) v7->syncControls();
  }

  // Set by installJournalWindows once attachJournal has returned, so the destructor never detaches
  // a journal that was not attached.
  bool attached_ = false;

 private:
  JournalWindows& w_;
  MainController& main_;
  JournalController& ctl_;
};

JournalWindows::JournalWindows(Tmain_form& form, JournalController& ctl) : form_(form), ctl_(ctl) {}

JournalWindows::~JournalWindows() {
  // The binding goes first: it takes itself out of the controller while the windows still exist,
  // so no view call can arrive for a window being destroyed.
  binding.reset();
  v7_.reset();
  old_.reset();
}

void JournalWindows::Kept::showIn(TShellForm& window, QProgressBar* windowBar) const {
  // A panel without a kept value is skipped and keeps the text the window itself started with,
  // which is different from a kept empty text.
  for (int p = 0; p < 2; ++p)
    if (status[p]) window.setStatusText(p, *status[p]);
  bar.applyTo(windowBar);
}

TShellForm* JournalWindows::windowIfMade(JournalWindow w) const {
  return w == JournalWindow::V7 ? static_cast<TShellForm*>(v7_.get()) : static_cast<TShellForm*>(old_.get());
}

Tevent_form& JournalWindows::old() {
  if (!old_) {
    old_ = std::make_unique<Tevent_form>(ctl_, &form_);
    keptOld_.showIn(*old_, old_->ProgressBar1);
    // Emitted after the kept values are shown, so a receiver finds the window already up to date.
    // The same order holds in v7().
    emit made(JournalWindow::Old, old_.get());
  }
  return *old_;
}

Tevent_form_v7& JournalWindows::v7() {
  if (!v7_) {
    v7_ = std::make_unique<Tevent_form_v7>(ctl_, &form_);
    keptV7_.showIn(*v7_, v7_->ProgressBar1);
    // Each kept value is applied only if it was set, so an untouched label or tab stays as the
    // window made it. The kept copies are not read again while the window exists.
    if (keptLabel_) v7_->lblProgress->setText(*keptLabel_);
    if (keptLabelShown_) v7_->lblProgress->show();
    if (keptTab_) v7_->PageControl1->setCurrentWidget(*keptTab_ == Tab::Events ? v7_->tsEvents : v7_->tsPix);
    emit made(JournalWindow::V7, v7_.get());
  }
  return *v7_;
}

void JournalWindows::setStatus(JournalWindow w, int panel, const QString& text) {
  if (TShellForm* f = windowIfMade(w)) {
    f->setStatusText(panel, text);
    return;
  }
  // Just panels 0 and 1 have a place in the kept array; any other index would run past it.
  if (panel < 0 || panel > 1) return;
  // As a panel: the same text again is no news.
  std::optional<QString>& k = kept(w).status[panel];
  // Works out what the window would show if it existed: the last kept text, else the start text of
  // the version-7 window, else nothing. An empty first text for the old window therefore equals
  // what is shown and is neither kept nor echoed.
  const QString shown = k ? *k : w == JournalWindow::V7 ? Tevent_form_v7::startStatus(panel) : QString();
  if (text == shown) return;
  k = text;
  if (echoUnmade) echoUnmade(STR_WIN[w == JournalWindow::V7 ? WIN_EVENT_V7 : WIN_EVENT], panel, text);
}

void JournalWindows::setProgress(JournalWindow w, int pos, int max) {
  if (w == JournalWindow::V7) {
    if (v7_) {
      SETPROGRESS(v7_->ProgressBar1, pos, max);
      v7_->lblProgress->show();
    } else {
      keptV7_.bar.set(pos, max);
      // A made window shows its label together with the bar, so this is remembered too.
      // hideProgress leaves the flag alone, just as it leaves a made window's label visible.
      keptLabelShown_ = true;
    }
  } else if (old_) {
    SETPROGRESS(old_->ProgressBar1, pos, max);
  } else {
    keptOld_.bar.set(pos, max);
  }
}

void JournalWindows::hideProgress(JournalWindow w) {
  if (w == JournalWindow::V7) {
    if (v7_)
      HIDEPROGRESS(v7_->ProgressBar1);
    else
      keptV7_.bar.hide();
  } else if (old_) {
    HIDEPROGRESS(old_->ProgressBar1);
  } else {
    keptOld_.bar.hide();
  }
}

void JournalWindows::setProgressLabel(const QString& text) {
  if (v7_)
    v7_->lblProgress->setText(text);
  else
    keptLabel_ = text;
}

void JournalWindows::showTab(Tab tab) {
  if (v7_)
    v7_->PageControl1->setCurrentWidget(tab == Tab::Events ? v7_->tsEvents : v7_->tsPix);
  else
    keptTab_ = tab;
}

namespace {

void showOrFocus(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

std::unique_ptr<JournalWindows> installJournalWindows(Tmain_form& form, MainController& main, JournalController& ctl) {
  auto w = std::make_unique<JournalWindows>(form, ctl);
  ActionList& a = form.actionList();
  w->binding = std::make_unique<JournalWindowsBinding>(*w, main, ctl);
  ctl.setView(w->binding.get());
  attachJournal(main, ctl);
  w->binding->attached_ = true;

  Tmain_form* f = &form;
  // These callbacks hold a plain pointer to the main form, so the form has to live as long as the
  // controller may report progress through them.
  ctl.port.mainProgress = [f](int pos, int max) { SETPROGRESS(f->ProgressBar1, pos, max); };
  ctl.port.hideMainProgress = [f] { HIDEPROGRESS(f->ProgressBar1); };
  ctl.port.mainProgressLabel = [f](const QString& t) { f->lblProgress->setText(t); };
  ctl.port.verPoLabel = [f](const QString& t) { f->lblVerPo->setText(t); };
  form.hooks.oldJournalRows = [&ctl] { return ctl.oldModel().gridRows(); };
  form.hooks.v7EventsPresent = [&ctl] { return ctl.v7EventsPresent(); };

  JournalController* c = &ctl;
  MainController* m = &main;
  JournalWindows* jw = w.get();
  a.setHandler(QStringLiteral("aViewEvent_v7"), [jw] { showOrFocus(&jw->v7()); });
  // Closing asks for the window only if it is made, so the command never builds a window just to
  // hide it. Hiding keeps the window and its contents for the next opening.
  a.setHandler(QStringLiteral("aCloseEvent_v7"), [jw] {
    if (QWidget* v7 = jw->v7IfMade()) v7->hide();
  });
  a.setHandler(QStringLiteral("aReadEvent_v7"), [c] { c->aReadEvent_v7(); });
  a.setHandler(QStringLiteral("aReadEventAll_v7"), [c] { c->aReadEventAll_v7(); });
  a.setHandler(QStringLiteral("aRefreshEvent_v7"), [c] { c->redraw(); });
  a.setHandler(QStringLiteral("aWriteTailEvent"), [c] { c->aWriteTailEvent(); });
  a.setHandler(QStringLiteral("aFileSaveEvent_v7"), [c] { c->aFileSaveEvent_v7(); });
  a.setHandler(QStringLiteral("aFileLoadEvent_v7"), [c] { c->aFileLoadEvent_v7(); });
  a.setHandler(QStringLiteral("aViewEvent"), [jw, c, m] {
    Tevent_form& old = jw->old();
    // A window already on screen is just brought forward. The automatic read below belongs to an
    // opening from the hidden state.
    if (old.isVisible()) {
      showOrFocus(&old);
      return;
    }
    old.show();
    const TStore& s = m->store();
    // Reads at once only when a unit is linked, neither save flag is set and the first journal
    // entry has TIP 0; otherwise the rows already held stay as they are.
    if (s.LINKED && !s.FLAG_SAVE_ALL && !s.FLAG_SAVE_EVENT && s.JOURNAL.EVENTSY[0].TIP == 0) c->aReadEvent();
  });
  a.setHandler(QStringLiteral("aCloseEvent"), [jw] {
    if (QWidget* old = jw->oldIfMade()) old->hide();
  });
  a.setHandler(QStringLiteral("aReadEvent"), [c] { c->aReadEvent(); });
  a.setHandler(QStringLiteral("aReadEventAll"), [c] { c->aReadEventAll(); });
  a.setHandler(QStringLiteral("aFileSaveEvent"), [c] { c->aFileSaveEvent(); });
  a.setHandler(QStringLiteral("aFileLoadEvent"), [c] { c->aFileLoadEvent(); });
  // Called last, when the view, the port callbacks and the handlers are in place, so whatever it
  // reports has somewhere to go.
  ctl.REFRESHEVENTS();
  return w;
}
