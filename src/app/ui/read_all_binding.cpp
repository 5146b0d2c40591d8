#include "app/ui/read_all_binding.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>

#include "app/read_all_wiring.h"
#include "app/ui/action_list.h"
#include "app/ui/main_form.h"
#include "core/ui/shell_form.h"
#include "journal/ui/pix_widget.h"

ReadAllBinding::ReadAllBinding(Tmain_form& form, ReadAllWiring& wiring, QMainWindow* journalWindow, QObject* parent)
    : QObject(parent), form_(&form), wiring_(wiring) {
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

  if (journalWindow) {
    QPointer<QMainWindow> jw(journalWindow);
    pixWidget_ = installPixTab(
        journalWindow, pix,
        [jw](int panel, const QString& text) {
          if (auto* shell = qobject_cast<TShellForm*>(jw.data())) shell->setStatusText(panel, text);
        },
        [this](int panel, const QString& text) { setStatus(panel, text); });
  }
}

ReadAllBinding::~ReadAllBinding() {
  if (wait_) QApplication::restoreOverrideCursor();
  wiring_.readAll.setView(nullptr);
  wiring_.loadAll.setView(nullptr);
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
  if (on == wait_) return;
  wait_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
