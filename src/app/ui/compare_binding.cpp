/*
 * Adds comparison and report commands to the tree's pop-up menu and to the parameter window's
 * first menu. A comparing command collects two sides (the selected tree node, a file picked in a
 * dialog, or the values held in the store), turns each into a parameter set and passes both to
 * open(), which shows the differences in a new window. The report command goes from the selected
 * archive to a written file instead. A cancelled dialog or a side that fails to load ends the
 * command before anything is opened. The store is only read here.
 */
#include "app/ui/compare_binding.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include "app/ui/param_window.h"
#include "common/mnemonic.h"
#include "core/prompt.h"
#include "core/shell.h"
#include "core/store.h"
#include "params/ui/param_compare_form.h"
#include "params/ui/param_form.h"
#include "report/service_report.h"

namespace {

// Both letter cases are listed because a file dialog may match patterns case-sensitively.
const QString kFilter = QStringLiteral(
    "Архивы и файлы конфигурации (*.zip *.ZIP *.xml *.XML *.bin *.BIN);;Все файлы (*)");

// A folder passes whatever its name; a file passes by its lower-cased suffix, so "A.ZIP" counts as
// "zip". A path that does not exist is neither folder nor file and is refused.
bool comparable(const QFileInfo& fi) {
  if (fi.isDir()) return true;
  const QString s = fi.suffix().toLower();
  return fi.isFile() && (s == QLatin1String("zip") || s == QLatin1String("xml") || s == QLatin1String("bin"));
}

}  // namespace

CompareBinding::CompareBinding(TShell& shell, const TStore& store, Prompt& prompt, std::function<QString()> filesDir,
                               ParamWindow* paramWindow, QObject* parent)
    : QObject(parent), shell_(shell), store_(store), prompt_(prompt), filesDir_(std::move(filesDir)) {
  // Without a tree menu the three tree actions stay null, which is why updateActions() tests each
  // one before use.
  if (QMenu* menu = shell.archiveTreeMenu()) {
    menu->addSeparator();
    actCompareWith = menu->addAction(mnemonic::mark(QStringLiteral("Сравнить с…")), this,
                                     &CompareBinding::compareTreeWith);
    actCompareWith->setObjectName(QStringLiteral("pmTreeCompare"));
    actCompareUnit = menu->addAction(mnemonic::mark(QStringLiteral("Сравнить с аппаратом"), QStringLiteral("а")), this,
                                     &CompareBinding::compareTreeWithUnit);
    actCompareUnit->setObjectName(QStringLiteral("pmTreeCompareUnit"));
    actReport = menu->addAction(mnemonic::mark(QStringLiteral("Отчёт о проверке…")), this,
                                [this] { reportOfTreeArchive(); });
    actReport->setObjectName(QStringLiteral("pmTreeReport"));
    // Nothing here follows the selection or the connection, so the entries are brought up to date
    // each time the menu is about to open.
    connect(menu, &QMenu::aboutToShow, this, &CompareBinding::updateActions);
  }
  // Made here rather than with the parameter window, since that window may not exist yet;
  // addToParamWindow() only inserts it.
  actCompareFile = new QAction(mnemonic::mark(QStringLiteral("Сравнить с файлом…"), QStringLiteral("вр")), this);
  actCompareFile->setObjectName(QStringLiteral("aCompareFile"));
  connect(actCompareFile, &QAction::triggered, this, &CompareBinding::compareWindowWithFile);
  if (paramWindow) {
    if (paramWindow->form) addToParamWindow(*paramWindow->form);
    // The earlier callback is copied before the member is replaced and is run first, so work
    // already attached to the window's creation is kept.
    auto built = paramWindow->onBuilt;
    paramWindow->onBuilt = [this, built](Tparam_form& f) {
      if (built) built(f);
      addToParamWindow(f);
    };
  }
  updateActions();
}

void CompareBinding::addToParamWindow(Tparam_form& f) {
  // Into the window's "Файл" menu, before its closing command.
  const QList<QAction*> menus = f.menuBar()->actions();
  QMenu* file = menus.isEmpty() ? nullptr : menus.first()->menu();
  if (!file) file = f.menuBar()->addMenu(mnemonic::mark(QStringLiteral("Файл")));
  // If the closing command is not found, this stays null and insertAction() appends the entry at
  // the end of the menu.
  QAction* before = nullptr;
  for (QAction* a : file->actions())
    if (a->objectName() == QLatin1String("aCloseParam")) before = a;
  file->insertAction(before, actCompareFile);
}

Tcompare_form* CompareBinding::lastWindow() const { return last_; }

// Joins the archive root and the node's text, so root "/data/" and node "unit.zip" give
// "/data/unit.zip"; the root must therefore end in a slash. An empty result means nothing usable
// is selected, including when the node resolves to the root itself. Both the enabling of the
// entries and the commands rely on this.
QString CompareBinding::selectedPath() const {
  QTreeView* tv = shell_.archiveTree();
  if (!tv || !tv->currentIndex().isValid() || !filesDir_) return {};
  const QString text = tv->currentIndex().data().toString();
  if (text.isEmpty()) return {};
  const QFileInfo fi(filesDir_() + text);
  return comparable(fi) && fi.absoluteFilePath() != QFileInfo(filesDir_()).absoluteFilePath()
             ? fi.absoluteFilePath()
             : QString();
}

// Needs both conditions: a connected unit may not have been read yet, and values read from a unit
// do not count once the link is down.
bool CompareBinding::unitRead() const { return store_.LINKED && store_.params.SOURCE == TParamSource::Unit; }

// Only the title depends on the source; the values come from the store either way.
params::ParamSet CompareBinding::unitSet() const {
  return params::paramSetFromStore(store_, store_.params.SOURCE == TParamSource::Unit
                                               ? QStringLiteral("Аппарат")
                                               : QStringLiteral("Окно параметров"));
}

void CompareBinding::updateActions() {
  if (actCompareWith) actCompareWith->setEnabled(!selectedPath().isEmpty());
  // An empty path does not end in ".zip", so no selection disables the report too; a selected
  // "unit.xml" can be compared but not reported.
  if (actReport) actReport->setEnabled(selectedPath().endsWith(QLatin1String(".zip"), Qt::CaseInsensitive));
  if (actCompareUnit) {
    actCompareUnit->setVisible(store_.LINKED);
    actCompareUnit->setEnabled(store_.LINKED && !selectedPath().isEmpty());
  }
}

// The result is overwritten even on failure. Partial problems do not fail the load; they stay in
// it for open() to announce.
bool CompareBinding::load(const QString& path, params::LoadedSet* out) {
  *out = params::loadParamSet(path);
  if (out->ok) return true;
  prompt_.errorMessage(QStringLiteral("Параметры не сравнить: файл не прочитан\r%1\r%2").arg(path, out->error));
  return false;
}

void CompareBinding::open(const params::ParamSet& left, const params::ParamSet& right, const QStringList& problems) {
  if (!problems.isEmpty())
    prompt_.message(QStringLiteral("Не прочитаны, в сравнении их нет:\r%1").arg(problems.join(QLatin1Char('\r'))));
  auto* w = new Tcompare_form(params::compareParamSets(left, right), prompt_, shell_.shellWindow());
  // The window frees itself on closing, and the guarded pointer last_ then turns null. Earlier
  // result windows stay open; only the newest is remembered.
  w->setAttribute(Qt::WA_DeleteOnClose);
  last_ = w;
  w->show();
  w->raise();
  w->activateWindow();
}

void CompareBinding::compareTreeWith() {
  const QString left = selectedPath();
  if (left.isEmpty()) return;
  const QString right = prompt_.openFile(QStringLiteral("Сравнить с…"), filesDir_ ? filesDir_() : QString(), kFilter);
  if (right.isEmpty()) return;
  params::LoadedSet a, b;
  // If the left side fails, the right one is not read, so the user gets one message rather than
  // two.
  if (!load(left, &a) || !load(right, &b)) return;
  open(a.set, b.set, a.problems + b.problems);
}

void CompareBinding::compareTreeWithUnit() {
  const QString right = selectedPath();
  if (right.isEmpty()) return;
  // The menu entry is enabled by connection and selection alone, so unread parameters are caught
  // here, before the file is loaded.
  if (!unitRead()) {
    prompt_.message(QStringLiteral("Параметры аппарата ещё не прочитаны: прочитайте их из ПРЦ и повторите."));
    return;
  }
  params::LoadedSet b;
  if (!load(right, &b)) return;
  open(unitSet(), b.set, b.problems);
}

// Unlike the tree command, this needs no unit: whatever the store holds becomes the left side,
// titled by its source.
void CompareBinding::compareWindowWithFile() {
  const QString right =
      prompt_.openFile(QStringLiteral("Сравнить с файлом…"), filesDir_ ? filesDir_() : QString(), kFilter);
  if (right.isEmpty()) return;
  params::LoadedSet b;
  if (!load(right, &b)) return;
  open(unitSet(), b.set, b.problems);
}

bool CompareBinding::reportOfTreeArchive() {
  const QString zip = selectedPath();
  if (!zip.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) return false;
  QString out = prompt_.saveFile(QStringLiteral("Отчёт о проверке"), filesDir_ ? filesDir_() : QString(),
                                 QStringLiteral("PDF (*.pdf);;HTML (*.html)"));
  if (out.isEmpty()) return false;
  QString suffix = QFileInfo(out).suffix().toLower();
  // Any other ending is kept and extended: "check.v2" becomes "check.v2.pdf". "htm" is accepted
  // and written as HTML.
  if (suffix != QLatin1String("pdf") && suffix != QLatin1String("html") && suffix != QLatin1String("htm")) {
    out += QStringLiteral(".pdf");
    suffix = QStringLiteral("pdf");
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const report::ReportData d = report::gatherReport(zip);
  QString why;
  bool written = false;
  if (d.ok) {
    written = suffix == QLatin1String("pdf") ? report::writeReportPdf(d, out, &why) : report::writeReportHtml(d, out, &why);
  } else {
    why = d.error;
  }
  // Override cursors stack, so the one set above is removed once, on success and failure alike,
  // before a message box can appear.
  QApplication::restoreOverrideCursor();
  if (!written) {
    prompt_.errorMessage(QStringLiteral("Отчёт не составлен\r%1\r%2").arg(QFileInfo(zip).fileName(), why));
    return false;
  }
  if (openReport) openReport(out);
  else QDesktopServices::openUrl(QUrl::fromLocalFile(out));
  return true;
}
