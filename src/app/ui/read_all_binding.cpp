/*
 * Connects the read-all, load-all and measurement controllers of the wiring to the main window.
 * The constructor registers this object as view of the first two, routes the window's actions to
 * controller methods and fills the step callbacks through which the controllers act on the form.
 * Measurement output goes to a PixKeeper until the version-7 window is made; installPix then puts
 * the tab in and hands it the kept progress. The destructor takes the views and step callbacks
 * back, so the wiring has to outlive this object.
 */
#include "app/ui/read_all_binding.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "app/read_all_wiring.h"
#include "app/ui/action_list.h"
#include "app/ui/journal_install.h"
#include "app/ui/main_form.h"
#include "core/ui/progress.h"
#include "journal/ui/event_forms.h"
#include "journal/ui/pix_widget.h"

// The measurement tab's side while the version-7 window is not made: its
// status texts and tab choice go to the journal windows (which keep them),
// the main window's texts go there at once, its progress bar is kept.
class ReadAllBinding::PixKeeper : public PixView {
 public:
  PixKeeper(ReadAllBinding& b, JournalWindows& j) : b_(b), j_(j) {}
  void setStatus(int panel, const QString& text) override { j_.setStatus(JournalWindow::V7, panel, text); }
  void setProgress(int position, int max) override { bar.set(position, max); }
  void hideProgress() override { bar.hide(); }
  void showPixTab() override { j_.showTab(JournalWindows::Tab::Measurements); }
  void setMainStatus(int panel, const QString& text) override { b_.setStatus(panel, text); }
  // Last progress reported while there was no tab; installPix applies it to the real bar.
  ProgressState bar;

 private:
  ReadAllBinding& b_;
  JournalWindows& j_;
};

ReadAllBinding::ReadAllBinding(Tmain_form& form, ReadAllWiring& wiring, JournalWindows* journals, QObject* parent)
    : QObject(parent), form_(&form), wiring_(wiring), journals_(journals) {
  ReadAllController& ra = wiring_.readAll;
  PixController& pix = wiring_.pix;
  ra.setView(this);
  // Room for "100%".
  form.lblProgress->setMinimumWidth(form.lblProgress->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);

  ActionList& a = form.actionList();
  a.setHandler(QStringLiteral("aReadAll"), [&ra] { ra.aReadAll(); });
  a.setHandler(QStringLiteral("aReadPix"), [&pix] { pix.aReadPix(); });
  LoadAllController& la = wiring_.loadAll;
  la.setView(this);
  a.setHandler(QStringLiteral("aFileLoadAll"), [&la] { la.aFileLoadAll(); });
  // Unlike the read-all step of the same name below, this one does not ask FLAG_MIN_VIEW first,
  // and it refreshes visibility afterwards.
  la.steps.leaveStartView = [this] {
    if (!form_) return;
    form_->leaveStartView();
    form_->REFRESH_VIS(form_->developerView());
  };
  la.steps.refreshVis = [this] {
    if (form_) form_->REFRESH_VIS(form_->developerView());
  };
  a.setHandler(QStringLiteral("aReadPixAll"), [&ra] { ra.aReadPixAll(); });
  a.setHandler(QStringLiteral("aFileSavePix"), [&pix] { pix.aFileSavePix(); });
  a.setHandler(QStringLiteral("aFileLoadPix"), [&pix] { pix.aFileLoadPix(); });

  ReadAllSteps& s = ra.steps;
  s.leaveStartView = [this] {
    if (form_ && form_->store().FLAG_MIN_VIEW) form_->leaveStartView();
  };
  s.startViewOn = [this] { return form_ && form_->store().FLAG_MIN_VIEW; };
  // Without a unit: the passport window, or the XML configuration file.
  s.openPassport = [this] {
    if (form_) form_->actionList().execute(QStringLiteral("aViewId"));
  };
  s.saveXml = [this] {
    if (form_) form_->actionList().execute(QStringLiteral("aFileSaveXml"));
  };

  // The commands above are already in place here, so without journal windows they still work; only
  // the tab is left out.
  if (!journals_) return;
  if (Tevent_form_v7* v7 = journals_->v7IfMade()) {
    installPix(*v7);
    return;
  }
  pixKeeper_ = std::make_unique<PixKeeper>(*this, *journals_);
  pix.setView(pixKeeper_.get());
  // The pixWidget_ test keeps a repeated report from installing a second tab. With this object as
  // context, the connection ends when the binding is destroyed.
  connect(journals_, &JournalWindows::made, this, [this](JournalWindow which, TShellForm*) {
    if (which == JournalWindow::V7 && !pixWidget_) installPix(journals_->v7());
  });
}

void ReadAllBinding::installPix(Tevent_form_v7& window) {
  JournalWindows* j = journals_;
  pixWidget_ = installPixTab(
      &window, wiring_.pix, [j](int panel, const QString& text) { j->setStatus(JournalWindow::V7, panel, text); },
      [this](int panel, const QString& text) { setStatus(panel, text); });
  pixWidget_->bringToFront = [j] { j->showTab(JournalWindows::Tab::Measurements); };
  // No keeper exists when the window was already there at construction; then there is no earlier
  // progress to carry over.
  if (pixKeeper_) pixKeeper_->bar.applyTo(pixWidget_->progressBar);
}

PixWidget* ReadAllBinding::pixWidget() {
  // Asking for the window makes it, and the handler connected in the constructor sets pixWidget_
  // before the return below reads it.
  if (!pixWidget_ && journals_) journals_->v7();
  return pixWidget_;
}

ReadAllBinding::~ReadAllBinding() {
  // An override cursor still pushed by setWaitCursor would otherwise stay on for the whole
  // application.
  if (wait_) QApplication::restoreOverrideCursor();
  // With no tab installed the keeper is still the view set in the constructor, and it is destroyed
  // together with this object.
  if (pixKeeper_ && !pixWidget_) wiring_.pix.setView(nullptr);
  wiring_.readAll.setView(nullptr);
  wiring_.loadAll.setView(nullptr);
  // These callbacks capture this object, so they are emptied before it goes.
  wiring_.loadAll.steps.leaveStartView = nullptr;
  wiring_.loadAll.steps.refreshVis = nullptr;
  wiring_.readAll.steps.leaveStartView = nullptr;
  wiring_.readAll.steps.startViewOn = nullptr;
  wiring_.readAll.steps.openPassport = nullptr;
  wiring_.readAll.steps.saveXml = nullptr;
}

void ReadAllBinding::setStatus(int panel, const QString& text) {
  if (form_) form_->setStatusText(panel, text);
}

void ReadAllBinding::setProgressLabel(const QString& text) {
  if (form_) form_->lblProgress->setText(text);
}

void ReadAllBinding::setProgress(int percent) {
  if (!form_) return;
  form_->ProgressBar1->setMaximum(100);
  form_->ProgressBar1->setValue(percent);
  form_->ProgressBar1->setVisible(true);
}

void ReadAllBinding::hideProgress() {
  if (!form_) return;
  form_->ProgressBar1->setValue(0);
  form_->ProgressBar1->setVisible(false);
}

void ReadAllBinding::setWaitCursor(bool on) {
  // Qt stacks override cursors, so each push needs exactly one pop. Calls that repeat the current
  // state are dropped: on, on, off pushes once and pops once.
  if (on == wait_) return;
  wait_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
