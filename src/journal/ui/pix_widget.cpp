/*
 * Shows the controller's sample model in a table and acts as the controller's view. Status texts
 * pass on to the host window through callbacks that may be unset, while a search goes the other
 * way, to the controller, and comes back as rows to select. The plot is made at the first showing,
 * through the library loader. installPixTab() finds or creates the page in the host window, puts
 * the widget there and then sets the callbacks.
 */
#include "journal/ui/pix_widget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "core/app_paths.h"
#include "core/ui/progress.h"
#include "journal/ui/pix_plot_loader.h"

// ctl_ is a plain reference and cannot tell when the controller is gone; ctlAlive_ watches the
// same object for the destructor's sake.
PixWidget::PixWidget(PixController& controller, QWidget* parent)
    : QWidget(parent), ctl_(controller), ctlAlive_(&controller) {
  setObjectName(QStringLiteral("TabPix"));
  auto* v = new QVBoxLayout(this);
  ListPix = new QTableView(this);
  ListPix->setObjectName(QStringLiteral("ListPix"));
  ListPix->setModel(&ctl_.model());
  ListPix->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListPix->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListPix->setShowGrid(true);
  ListPix->verticalHeader()->setVisible(false);
  ListPix->verticalHeader()->setDefaultSectionSize(20);
  for (int c = 0; c < PixModel::ColumnCount; ++c) {
    const int w = PixModel::columnWidth(c);
    // A column width of 0 in the model marks a column to hide.
    if (w == 0)
      ListPix->setColumnHidden(c, true);
    else
      ListPix->setColumnWidth(c, w);
  }
  ListPix->horizontalHeader()->setStretchLastSection(true);
  v->addWidget(ListPix, 1);

  auto* bottom = new QHBoxLayout;
  auto* gb = new QGroupBox(QStringLiteral("Поиск текста"), this);
  gb->setObjectName(QStringLiteral("gbFindText1"));
  auto* gh = new QHBoxLayout(gb);
  edFindText1 = new QLineEdit(gb);
  edFindText1->setObjectName(QStringLiteral("edFindText1"));
  btnFindText1 = new QPushButton(mnemonic::mark(QStringLiteral("Найти")), gb);
  btnFindText1->setObjectName(QStringLiteral("btnFindText1"));
  gh->addWidget(edFindText1, 1);
  gh->addWidget(btnFindText1);
  bottom->addWidget(gb, 1);
  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("ProgressBarPix"));
  progressBar->setFixedWidth(260);
  progressBar->setVisible(false);
  bottom->addWidget(progressBar);
  v->addLayout(bottom);

  connect(btnFindText1, &QPushButton::clicked, this, &PixWidget::btnFindText1Click);
  connect(edFindText1, &QLineEdit::returnPressed, this, &PixWidget::btnFindText1Click);
  // Registered last, when the widgets used by the PixView methods exist.
  ctl_.setView(this);
}

PixWidget::~PixWidget() {
  // With the controller destroyed, ctl_ dangles, so neither its model nor setView() may be
  // touched.
  if (!ctlAlive_) return;  // the controller went first (the program's end)
  // Detaches the list only while it still shows the controller's model; one set from elsewhere
  // stays.
  if (&ctl_.model() == ListPix->model()) ListPix->setModel(nullptr);
  // Takes this widget out of the controller, which outlives it here and must not call a destroyed
  // view.
  ctl_.setView(nullptr);
}

// The plot of the samples beside the list, following what the list shows;
// made (and the chart library loaded) when the tab is first shown.
PixPlot* PixWidget::plot() {
  if (!plot_ && !plotTried_) {
    // Set before the attempt, so a failed load is not repeated at each showing; plot() then keeps
    // returning null and the list stands alone.
    plotTried_ = true;
    plot_ = loadPixPlot(ListPix, ctl_.prompt(), AppPaths::dataDir(), AppPaths::windowsIniPath());
  }
  return plot_;
}

void PixWidget::showEvent(QShowEvent* e) {
  plot();
  QWidget::showEvent(e);
}

void PixWidget::setStatus(int panel, const QString& text) {
  // The test is needed because calling an empty std::function throws; without a host callback the
  // text is dropped.
  if (windowStatus) windowStatus(panel, text);
}

void PixWidget::setMainStatus(int panel, const QString& text) {
  if (mainWindowStatus) mainWindowStatus(panel, text);
}

void PixWidget::setProgress(int position, int max) { SETPROGRESS(progressBar, position, max); }

void PixWidget::hideProgress() { HIDEPROGRESS(progressBar); }

void PixWidget::showPixTab() {
  if (bringToFront) bringToFront();
}

// Reached by the button and by Enter in the search field. The old selection is cleared first, so a
// search without a hit leaves nothing selected and the list where it was. Hits in rows 3 and 7
// select both and scroll to 3.
void PixWidget::btnFindText1Click() {
  QItemSelectionModel* sel = ListPix->selectionModel();
  sel->clearSelection();
  QList<int> rows;
  ctl_.find(edFindText1->text(), &rows);
  for (int r : rows)
    sel->select(ctl_.model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  if (!rows.isEmpty()) ListPix->scrollTo(ctl_.model().index(rows.first(), 0));
}

PixWidget* installPixTab(QMainWindow* host, PixController& controller,
                         std::function<void(int, const QString&)> statusFn,
                         std::function<void(int, const QString&)> mainStatusFn) {
  // The journal window keeps a page "tsPix" for the measurements; a window
  // without one gets a tab of its own.
  auto* tabs = qobject_cast<QTabWidget*>(host->centralWidget());
  if (!tabs) {
    tabs = new QTabWidget(host);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    // Any other central widget is replaced by this, and QMainWindow deletes the old one.
    host->setCentralWidget(tabs);
  }
  // The object name is tried first, then the tab's title; only when both fail is a page added. A
  // page found either way keeps its layout, and the widget is appended to it.
  QWidget* page = host->findChild<QWidget*>(QStringLiteral("tsPix"));
  for (int i = 0; !page && i < tabs->count(); ++i)
    if (tabs->tabText(i) == QStringLiteral("измерения")) page = tabs->widget(i);
  if (!page) {
    page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("tsPix"));
    tabs->addTab(page, QStringLiteral("измерения"));
  }
  auto* layout = page->layout();
  if (!layout) {
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  // The page is the parent and owns the widget, so the returned pointer is not the caller's to
  // delete.
  auto* w = new PixWidget(controller, page);
  layout->addWidget(w);
  // Set after construction, so a status text sent while the constructor runs goes nowhere.
  w->windowStatus = std::move(statusFn);
  w->mainWindowStatus = std::move(mainStatusFn);
  w->bringToFront = [tabs, page] { tabs->setCurrentWidget(page); };
  return w;
}
