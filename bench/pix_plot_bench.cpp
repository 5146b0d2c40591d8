// The measurement plot with large lists: a list model of N samples (the
// most a unit's FRAM holds is 8192, a sample file at most 9999), read into
// points, drawn, zoomed and narrowed by a filter. Prints the time of each
// step; every step runs on the GUI thread, so each figure is how long the
// window would stand still. For each N the sequence runs once to warm up and
// then at least three times measured (ZL_BENCH_RUNS), each time on a fresh
// list and plot; every time is the median of the measured runs with its
// spread.
//   pix_plot_bench [N ...]   (default: 1000 10000)
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <cstdio>

#include "core/prompt.h"
#include "bench_stats.h"
#include "journal/pix_series.h"
#include "journal/ui/pix_plot.h"

namespace {

class NoPrompt : public Prompt {
 public:
  void message(const QString&, const QString&) override {}
  bool question(const QString&, const QString&) override { return false; }
  PasswordAnswer password(const QString& u) override { return {false, u, u}; }
  void about(const QString&) override {}
  TextAnswer offline(const QString& c) override { return {false, c}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// n samples ten minutes apart, as the measurement list shows them.
void fill(QStandardItemModel& m, int n) {
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  QDateTime t(QDate(2026, 1, 1), QTime(0, 0));
  m.setColumnCount(7);
  for (int k = 0; k < n; ++k, t = t.addSecs(600)) {
    QList<QStandardItem*> row;
    row << new QStandardItem(QStringLiteral("%1").arg(k + 1, 6, 10, QChar('0')))
        << new QStandardItem(t.toString(QStringLiteral("dd'\\'MM'\\'yy")))
        << new QStandardItem(t.toString(QStringLiteral("hh:mm:ss.zzz")))
        << new QStandardItem(ru.toString(40 + (k % 41) * 0.03, 'f', 2))
        << new QStandardItem(ru.toString(0.5 + (k % 13) * 0.01, 'f', 2))
        << new QStandardItem(ru.toString(1.2 + (k % 7) * 0.05, 'f', 2)) << new QStandardItem(QStringLiteral("ОК"));
    m.appendRow(row);
  }
}

double msSince(QElapsedTimer& t) {
  const double ms = double(t.nsecsElapsed()) / 1e6;
  t.restart();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QList<int> sizes;
  for (int i = 1; i < argc; ++i) sizes << QByteArray(argv[i]).toInt();
  if (sizes.isEmpty()) sizes = {1000, 10000};
  NoPrompt prompt;
  for (int n : sizes) {
    bench::Figures f;
    long long points = 0;
    int filtered = 0;
    bench::warmThenMeasure([&](bool measured) {
      QStandardItemModel list;
      fill(list, n);
      QSortFilterProxyModel filter;
      filter.setSourceModel(&list);
      PixPlot plot(prompt);
      plot.resize(1000, 500);
      plot.show();
      QCoreApplication::processEvents();
      auto put = [&](const char* name, double v) {
        if (measured) f[name].add(v);
      };

      QElapsedTimer t;
      t.start();
      const pix::PlotData d = pix::plotData(filter);
      put("read", msSince(t));
      plot.setModel(&filter);  // reads and hands the points to the chart
      put("set+read", msSince(t));
      plot.grab();  // the first drawing
      put("first draw", msSince(t));
      plot.zoomIn();
      plot.grab();
      put("zoom+draw", msSince(t));
      plot.view()->chart()->scroll(100, 0);
      plot.grab();
      put("pan+draw", msSince(t));
      filter.setFilterKeyColumn(1);
      filter.setFilterRegularExpression(QStringLiteral("^0[1-9]\\\\"));  // days 1..9 of each month
      put("filter(proxy)", msSince(t));
      plot.replot();
      plot.grab();
      put("replot+draw after filter", msSince(t));
      points = static_cast<long long>(d.points.size());
      filtered = int(plot.data().points.size());
    });
    std::printf("samples=%d points=%lld (after the filter %d points)\n", n, points, filtered);
    for (const auto& [name, fig] : f.all()) std::printf("  %-26s %s\n", name.c_str(), fig.text().c_str());
  }
  return 0;
}
