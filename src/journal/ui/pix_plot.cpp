/*
 * Draws two voltages and a current against a common time axis and lets the user zoom, pan and save
 * the picture. A change in the item model starts a zero-interval timer; replot() then reads the
 * model into data_, resetZoom() sets the axes from the limits found there, and the series get
 * their points. PixChartView only zooms and scrolls the chart and leaves the data alone. A new
 * time range or plot area leads to fitTimeAxis(), which picks the label format and tick count.
 * installPixPlot() sets the plot beside a list in a splitter.
 */
#include "journal/ui/pix_plot.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "core/ui/splitter_memory.h"
#include "core/prompt.h"

namespace {

// Axis range around [lo, hi] with a margin; a flat line gets a band of its
// own. Values that are never negative keep the scale from going below zero.
void setPadded(QValueAxis* axis, double lo, double hi) {
  // Five per cent of the span on each side: 10 to 12 gives a pad of 0.1 and a range of 9.9 to
  // 12.1. A flat line at 12 has no span, so it gets max(1, 0.6) = 1 and shows 11 to 13.
  double pad = (hi - lo) * 0.05;
  if (pad <= 0) pad = std::max(1.0, std::abs(hi) * 0.05);
  const double bottom = lo >= 0 ? std::max(0.0, lo - pad) : lo - pad;
  axis->setRange(bottom, hi + pad);
  // Widens the range to round tick values, so the final limits can lie outside those just set.
  axis->applyNiceNumbers();
}

}  // namespace

PixChartView::PixChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  setRenderHint(QPainter::Antialiasing);
  setRubberBand(QChartView::HorizontalRubberBand);  // a dragged frame zooms into that time span
  setFocusPolicy(Qt::StrongFocus);
}

// Asks the chart to show a rectangle of the plot area's full height, so the value axes keep their
// ranges. The time under x stays where it is: with the area at 100, 400 wide, x = 200 and factor
// 2, the rectangle starts at 150 and is 200 wide, and x is a quarter of the way along before and
// after. A factor below 1 makes the rectangle larger than the area, which zooms out.
void PixChartView::zoomTime(double factor, qreal x) {
  const QRectF area = chart()->plotArea();
  if (factor <= 0 || area.width() <= 0) return;
  x = std::clamp(x, area.left(), area.right());
  QRectF r = area;
  r.setLeft(x - (x - area.left()) / factor);
  // Must follow setLeft(), which moves the left edge with the right one fixed and so changes the
  // width.
  r.setWidth(area.width() / factor);
  chart()->zoomIn(r);
}

void PixChartView::wheelEvent(QWheelEvent* e) {
  // Qt reports 120 units for one notch of a common wheel; finer devices give fractions of a step,
  // and the power below turns these into equally fine zooms. One notch back (0.8) undoes one
  // forward (1.25).
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  // The pointer goes from view to scene to chart coordinates because plotArea() is given in the
  // latter.
  zoomTime(std::pow(1.25, steps), chart()->mapFromScene(mapToScene(e->position().toPoint())).x());
  e->accept();
}

// The right and middle buttons are kept from the base class, which with a rubber band set would
// zoom out when the right one is released. The left button goes through and draws the zoom frame.
void PixChartView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
    panning_ = true;
    last_ = e->position();
    setCursor(Qt::ClosedHandCursor);
    e->accept();
    return;
  }
  QChartView::mousePressEvent(e);
}

void PixChartView::mouseMoveEvent(QMouseEvent* e) {
  if (panning_) {
    const QPointF d = e->position() - last_;
    // Moved on at each event, since scroll() takes a step and not the distance from the start of
    // the drag.
    last_ = e->position();
    chart()->scroll(-d.x(), d.y());  // the curves follow the mouse
    e->accept();
    return;
  }
  QChartView::mouseMoveEvent(e);
}

void PixChartView::mouseReleaseEvent(QMouseEvent* e) {
  if (panning_ && (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)) {
    panning_ = false;
    unsetCursor();
    e->accept();
    return;
  }
  QChartView::mouseReleaseEvent(e);
}

// Arrow keys move by a tenth of the plot area in pixels, so the time they cover shrinks as the
// user zooms in. Keys not listed return early from the default branch and leave acceptance to the
// base class.
void PixChartView::keyPressEvent(QKeyEvent* e) {
  const QRectF area = chart()->plotArea();
  switch (e->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key; taking both spares the user the Shift.
    case Qt::Key_Equal:
      zoomTime(2.0, area.center().x());
      break;
    case Qt::Key_Minus:
      zoomTime(0.5, area.center().x());
      break;
    case Qt::Key_Left:
      chart()->scroll(-area.width() / 10, 0);
      break;
    case Qt::Key_Right:
      chart()->scroll(area.width() / 10, 0);
      break;
    case Qt::Key_Up:
      chart()->scroll(0, area.height() / 10);
      break;
    case Qt::Key_Down:
      chart()->scroll(0, -area.height() / 10);
      break;
    default:
      QChartView::keyPressEvent(e);
      return;
  }
  e->accept();
}

PixPlot::PixPlot(Prompt& prompt, QWidget* parent) : QWidget(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("PixPlot"));
  chart_ = new QChart;
  chart_->setLocalizeNumbers(true);
  chart_->legend()->setAlignment(Qt::AlignBottom);
  chart_->setMargins(QMargins(4, 4, 4, 4));

  axisT_ = new QDateTimeAxis;
  axisT_->setFormat(QStringLiteral("dd.MM.yy"));
  axisT_->setTickCount(2);
  axisT_->setTitleText(QStringLiteral("Время"));
  axisV_ = new QValueAxis;
  axisV_->setTitleText(QStringLiteral("Напряжение, В"));
  axisV_->setLabelFormat(QStringLiteral("%.2f"));
  axisI_ = new QValueAxis;
  axisI_->setTitleText(QStringLiteral("Ток, А"));
  axisI_->setLabelFormat(QStringLiteral("%.2f"));
  // The chart takes ownership of the axes, and later of the series; the view made below takes the
  // chart.
  chart_->addAxis(axisT_, Qt::AlignBottom);
  chart_->addAxis(axisV_, Qt::AlignLeft);
  chart_->addAxis(axisI_, Qt::AlignRight);

  // The series field points at the member to fill, so that the loop can create all three curves
  // and still leave them in u_, i_ and uprm_.
  struct Spec {
    QLineSeries** series;
    const char* name;
    QColor color;
    QValueAxis* axis;
  };
  const Spec specs[] = {{&u_, "Uлф, В", QColor(0x1f, 0x77, 0xb4), axisV_},
                        {&i_, "Iлф, А", QColor(0xd6, 0x27, 0x28), axisI_},
                        {&uprm_, "Uпрм, В", QColor(0x2c, 0xa0, 0x2c), axisV_}};
  for (const Spec& s : specs) {
    auto* series = new QLineSeries;
    series->setName(QString::fromUtf8(s.name));
    QPen pen(s.color);
    pen.setWidthF(1.5);
    series->setPen(pen);
    // The series has to be in the chart before attachAxis(), which works only for a series and an
    // axis of the same chart.
    chart_->addSeries(series);
    series->attachAxis(axisT_);
    series->attachAxis(s.axis);
    *s.series = series;
  }
  // Only the current is read on the right-hand scale, so that axis takes the colour of its curve.
  axisI_->setLinePenColor(i_->pen().color());
  axisI_->setLabelsColor(i_->pen().color().darker(130));

  view_ = new PixChartView(chart_, this);
  view_->setObjectName(QStringLiteral("PixChartView"));
  view_->setMinimumHeight(220);  // axes, legend and a readable curve

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("PixPlotBar"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Makes one toolbar action; an empty key sequence leaves it without a shortcut.
  auto add = [&](const char* name, const char* text, const char* tip, QKeySequence key, auto slot) {
    QAction* a = bar->addAction(QString::fromUtf8(text));
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QString::fromUtf8(tip));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add("pmPlotZoomIn", "Увеличить", "Растянуть шкалу времени вдвое (колесо мыши, выделение рамкой)", QKeySequence(),
      &PixPlot::zoomIn);
  add("pmPlotZoomOut", "Уменьшить", "Сжать шкалу времени вдвое", QKeySequence(), &PixPlot::zoomOut);
  add("pmPlotReset", "Весь график", "Показать все отсчёты (сдвиг графика: правая кнопка мыши)",
      QKeySequence(Qt::Key_Home), &PixPlot::resetZoom);
  bar->addSeparator();
  add("pmPlotSave", "Сохранить график…", "Сохранить график в файл PNG", QKeySequence(), &PixPlot::saveAs);
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("lblPlotInfo"));

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(bar);
  top->addStretch(1);
  top->addWidget(info_);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addLayout(top);
  v->addWidget(view_, 1);

  // Connected ahead of the first replot(), so the ranges it sets already get fitting labels. The
  // format depends on the time span and the tick count also on the width, hence both signals.
  connect(axisT_, &QDateTimeAxis::rangeChanged, this, &PixPlot::fitTimeAxis);
  connect(chart_, &QChart::plotAreaChanged, this, &PixPlot::fitTimeAxis);

  replotTimer_ = new QTimer(this);
  replotTimer_->setSingleShot(true);
  // Zero means the timeout comes once control is back in the event loop, after the changes made in
  // the current turn.
  replotTimer_->setInterval(0);
  connect(replotTimer_, &QTimer::timeout, this, &PixPlot::replot);
  // Needs the timer, the label, the axes and the series made above; without a model it shows the
  // empty chart.
  replot();
}

PixPlot::~PixPlot() = default;

// Switches the plot to another model, or to none with null. The old connections go first:
// otherwise the former model would still trigger redraws, and setting the same model twice would
// double them.
void PixPlot::setModel(QAbstractItemModel* model, const pix::PlotColumns& columns) {
  for (const auto& c : modelConnections_) disconnect(c);
  modelConnections_.clear();
  model_ = model;
  columns_ = columns;
  if (model) {
    auto s = [this] { scheduleReplot(); };
    // Each signal only schedules a redraw. That matters for destroyed, too: by the time the timer
    // fires, the QPointer model_ is null and the plot comes out empty.
    modelConnections_ << connect(model, &QAbstractItemModel::modelReset, this, s)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, s)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, s)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, s)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, s)
                      << connect(model, &QAbstractItemModel::dataChanged, this, s)
                      << connect(model, &QAbstractItemModel::columnsInserted, this, s)
                      << connect(model, &QAbstractItemModel::columnsRemoved, this, s)
                      << connect(model, &QObject::destroyed, this, s);
  }
  replot();
}

// start() on a running timer restarts it, so a hundred inserted rows in one turn cost one redraw.
void PixPlot::scheduleReplot() { replotTimer_->start(); }

void PixPlot::replot() {
  // A direct call also covers a redraw still pending, which would otherwise repeat the work.
  replotTimer_->stop();
  data_ = model_ ? pix::plotData(*model_, columns_, locale()) : pix::PlotData{};
  QList<QPointF> u, i, uprm;
  u.reserve(data_.points.size());
  i.reserve(data_.points.size());
  uprm.reserve(data_.points.size());
  for (const pix::PlotPoint& p : data_.points) {
    // QDateTimeAxis takes x as milliseconds since the epoch, held in a qreal.
    const qreal t = qreal(p.t);
    u.append(QPointF(t, p.u));
    i.append(QPointF(t, p.i));
    uprm.append(QPointF(t, p.uprm));
  }
  // Because of this call, a change in the model also drops the user's zoom and pan.
  resetZoom();  // the axes first: each change of them redraws what the series hold
  // replace() swaps the whole list in one step, where appending points one by one would signal a
  // change for each.
  u_->replace(u);
  i_->replace(i);
  uprm_->replace(uprm);

  const int n = int(data_.points.size());
  QString text = n ? QStringLiteral("Отсчётов на графике: %1").arg(n) : QStringLiteral("Нет отсчётов для графика");
  if (data_.skipped) text += QStringLiteral(" (без даты или значений: %1)").arg(data_.skipped);
  info_->setText(text);
  emit replotted(n);
}

// Runs on range and size changes. A span of 72 hours shows dates, 71 hours day and time, 59
// minutes seconds.
void PixPlot::fitTimeAxis() {
  // Whole days over several of them; the hour, and the day, over hours; to
  // the second within an hour (the list beside holds the date).
  const qint64 span = axisT_->min().msecsTo(axisT_->max());
  constexpr qint64 kHour = 3600 * 1000;
  const QString format = span >= 72 * kHour ? QStringLiteral("dd.MM.yy")
                         : span >= kHour    ? QStringLiteral("dd.MM hh:mm")
                                            : QStringLiteral("hh:mm:ss");
  // Set only when different, here and for the ticks: a new value can alter the layout and so the
  // plot area, which calls this method again.
  if (axisT_->format() != format) axisT_->setFormat(format);
  const QFontMetrics fm(axisT_->labelsFont());
  // Measures a sample with two digits in each field, in the format just chosen.
  const int label = fm.horizontalAdvance(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)).toString(format)) +
                    fm.horizontalAdvance(QStringLiteral("000"));  // and a gap between labels
  const int width = int(chart_->plotArea().width());
  // N ticks enclose N - 1 intervals, hence the + 1: 500 pixels with 80 for a label give 6 + 1 = 7
  // ticks, 100 pixels give 2. Before the first layout the width can be 0, and the lower limit
  // still yields 2.
  const int ticks = std::clamp(width / std::max(1, label) + 1, 2, 7);
  if (axisT_->tickCount() != ticks) axisT_->setTickCount(ticks);
}

void PixPlot::resetZoom() {
  // Has to come first: zoomReset() brings back the ranges from before the first zoom and would
  // overwrite those set below.
  chart_->zoomReset();
  if (data_.points.isEmpty()) {
    // Without points the axes still need valid ranges: the last minute, and 0 to 1 for both
    // values.
    const QDateTime now = QDateTime::currentDateTime();
    axisT_->setRange(now.addSecs(-60), now);
    axisV_->setRange(0, 1);
    axisI_->setRange(0, 1);
    return;
  }
  qint64 t0 = data_.tMin, t1 = data_.tMax;
  // A single moment has no width, so it gets a second on each side; the labels then show seconds.
  if (t1 <= t0) {
    t0 -= 1000;
    t1 += 1000;
  }
  axisT_->setRange(QDateTime::fromMSecsSinceEpoch(t0), QDateTime::fromMSecsSinceEpoch(t1));
  setPadded(axisV_, data_.vMin, data_.vMax);
  setPadded(axisI_, data_.iMin, data_.iMax);
}

void PixPlot::zoomIn() { view_->zoomTime(2.0, chart_->plotArea().center().x()); }
void PixPlot::zoomOut() { view_->zoomTime(0.5, chart_->plotArea().center().x()); }

// Grabs the view as it is on screen, with its current size, zoom and pan but without the toolbar
// and the info label.
bool PixPlot::savePng(const QString& path) const { return view_->grab().save(path, "PNG"); }

void PixPlot::saveAs() {
  QString path = prompt_.saveFile(QStringLiteral("Сохранить график"), QDir(saveDir).filePath(QStringLiteral("izm.png")),
                                  QStringLiteral("Рисунки PNG (*.png)"));
  if (path.isEmpty()) return;
  // "plot" becomes "plot.png". Another suffix is kept, though the content is PNG regardless, as
  // savePng() names the format.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  // The message takes the place of the sample count until the next replot().
  if (savePng(path)) info_->setText(QStringLiteral("График сохранён: ") + QFileInfo(path).fileName());
  else prompt_.message(QStringLiteral("Ошибка сохранения файла : ") + path);
}

PixPlot* installPixPlot(QAbstractItemView* list, Prompt& prompt, const QString& saveDir, const QString& settingsPath) {
  QWidget* parent = list->parentWidget();
  // Side by side: the list keeps the window's whole height (fifteen rows and
  // more at the window's first size) and the plot its axis titles.
  auto* splitter = new QSplitter(Qt::Horizontal, parent);
  splitter->setObjectName(QStringLiteral("PixSplitter"));
  // replaceWidget() hands back the layout item that held the list, and the caller must delete it;
  // the list itself lives on. This comes before addWidget(list), which reparents the list and so
  // takes it out of the old layout.
  if (parent && parent->layout()) delete parent->layout()->replaceWidget(list, splitter);
  splitter->addWidget(list);
  auto* plot = new PixPlot(prompt, splitter);
  plot->saveDir = saveDir;
  splitter->addWidget(plot);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({520, 480});  // shares of the width, kept when the window grows
  splitter->setChildrenCollapsible(false);
  rememberSplitter(splitter, settingsPath, QStringLiteral("measurements"), QStringLiteral("pix_splitter"));
  // Takes the model the list has now; if the list is given another one later, setModel() must be
  // called again.
  plot->setModel(list->model());
  return plot;
}

// The loader casts the resolved address to its own InstallFn type, which nothing checks, so both
// signatures must change together. All four pointers except list are dereferenced here at once and
// must not be null.
extern "C" Q_DECL_EXPORT PixPlot* zl_install_pix_plot(QAbstractItemView* list, Prompt* prompt, const QString* saveDir,
                                                      const QString* settingsPath) {
  return installPixPlot(list, *prompt, *saveDir, *settingsPath);
}
