#pragma once
// The measurement plot of the journal window's "измерения" tab: Uлф, Iлф and
// Uпрм against time for the rows of the measurement list, following the
// list's model (a filter in front of it narrows the plot too). Zoom with the
// wheel, a dragged frame or "+"/"-"; pan with the right or middle button held,
// or the arrow keys; "Весь график" shows everything again. The plot can be
// saved as a PNG picture.
//
// The plot and Qt Charts under it live in a library of their own
// (libzl_pixplot), loaded by the measurement tab when it first shows the plot
// (pix_plot_loader.h): the program starts without the chart library.
#include <QAbstractItemModel>
#include <QChartView>
#include <QPointer>
#include <QWidget>

#include "journal/pix_series.h"

class QAbstractItemView;
class QAction;
class QChart;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QTimer;
class QValueAxis;
class Prompt;

// The chart view with the mouse and key handling of the plot.
class PixChartView : public QChartView {
  Q_OBJECT
 public:
  explicit PixChartView(QChart* chart, QWidget* parent = nullptr);

  // Zooms the time axis by factor (>1: in) about the plot-area point x.
  void zoomTime(double factor, qreal x);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool panning_ = false;
  QPointF last_;
};

class PixPlot : public QWidget {
  Q_OBJECT
 public:
  explicit PixPlot(Prompt& prompt, QWidget* parent = nullptr);
  ~PixPlot() override;

  // The list to plot; the plot follows its rows from now on (resets, inserts,
  // removals, layout and data changes — what a filter proxy sends).
  void setModel(QAbstractItemModel* model, const pix::PlotColumns& columns = {});
  QAbstractItemModel* model() const { return model_; }

  // Redraws from the model at once (normally done on the next turn of the
  // event loop after a change, once for a burst of changes).
  void replot();

  // Saves the chart as a PNG picture; false when the file cannot be written.
  bool savePng(const QString& path) const;
  // "Сохранить график": asks for the file name and saves.
  void saveAs();
  // Where "Сохранить график" offers to save.
  QString saveDir;

  void zoomIn();
  void zoomOut();
  void resetZoom();

  // For tests and the window's status line.
  const pix::PlotData& data() const { return data_; }
  QLineSeries* seriesU() const { return u_; }
  QLineSeries* seriesI() const { return i_; }
  QLineSeries* seriesUprm() const { return uprm_; }
  QDateTimeAxis* timeAxis() const { return axisT_; }
  PixChartView* view() const { return view_; }
  QLabel* infoLabel() const { return info_; }

 signals:
  void replotted(int points);

 private:
  void scheduleReplot();
  // The time scale's labels as short as the span shown allows, and no more
  // of them than fit side by side (a label wider than its share is cut).
  void fitTimeAxis();

  Prompt& prompt_;
  QPointer<QAbstractItemModel> model_;
  pix::PlotColumns columns_;
  pix::PlotData data_;
  QChart* chart_ = nullptr;
  PixChartView* view_ = nullptr;
  QLineSeries* u_ = nullptr;
  QLineSeries* i_ = nullptr;
  QLineSeries* uprm_ = nullptr;
  QDateTimeAxis* axisT_ = nullptr;
  QValueAxis* axisV_ = nullptr;
  QValueAxis* axisI_ = nullptr;
  QLabel* info_ = nullptr;
  QTimer* replotTimer_ = nullptr;
  QList<QMetaObject::Connection> modelConnections_;
};

// Puts a measurement plot beside a list view: a splitter ("PixSplitter")
// takes the view's place in its parent's layout and holds the view left of
// the plot, which follows the view's model. The plot offers saveDir for its
// pictures. With settingsPath, the splitter's position is taken from that
// INI file and kept there when moved. Returns the plot (owned by the
// splitter).
PixPlot* installPixPlot(QAbstractItemView* list, Prompt& prompt, const QString& saveDir = QString(),
                        const QString& settingsPath = QString());

// The same, by a plain name the loader finds in the library.
extern "C" Q_DECL_EXPORT PixPlot* zl_install_pix_plot(QAbstractItemView* list, Prompt* prompt, const QString* saveDir,
                                                      const QString* settingsPath);
