// The measurement plot: the points read from the measurement list (text as
// the list shows it, or numbers from the value role), the plot following the
// list's filter, zoom and pan, and the PNG picture.
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <cstring>

#include "common/crc16.h"
#include "core/pix_records.h"
#include "journal/pix_series.h"
#include "core/store.h"
#include "journal/pix_controller.h"
#include "journal/ui/pix_plot.h"
#include "journal/ui/pix_widget.h"
#include "link/link_mb.h"
#include "sim/sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

const QLocale kRu(QLocale::Russian, QLocale::Russia);

TPIX sample(int num, int day, int hour, int min, int msec, int u, int i, int uprm) {
  TPIX s;
  s.NUM.set(uint16_t(num));
  s.CP56.MSEC.set(uint16_t(msec));
  s.CP56.MIN = uint8_t(min);
  s.CP56.HOUR = uint8_t(hour);
  s.CP56.DAY = uint8_t(day);
  s.CP56.MONTH = 3;
  s.CP56.YEAR = 26;
  s.U_LF.set(uint16_t(u));
  s.I_LF.set(uint16_t(i));
  s.U_PRM.set(uint16_t(uprm));
  s.CRC_VALID = 1;
  return s;
}

// The measurement list as the journal window shows it: number, "dd\mm\yy",
// "hh:mm:ss.zzz", the three values with two decimals in the locale, CRC.
std::unique_ptr<QStandardItemModel> listModel(const QVector<TPIX>& samples, const QLocale& locale = kRu) {
  auto m = std::make_unique<QStandardItemModel>(0, 7);
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar('0')); };
  for (const TPIX& s : samples) {
    const TCP56& c = s.CP56;
    const int sec = c.MSEC.get() / 1000;
    const bool dateOk = QDate(2000 + c.YEAR, c.MONTH, c.DAY).isValid();
    const bool timeOk = c.HOUR <= 23 && c.MIN <= 59 && sec <= 59;
    QList<QStandardItem*> row;
    row << new QStandardItem(QStringLiteral("%1").arg(s.NUM.get(), 6, 10, QChar('0')))
        << new QStandardItem(dateOk ? two(c.DAY) + '\\' + two(c.MONTH) + '\\' + two(c.YEAR) : QString())
        << new QStandardItem(timeOk ? two(c.HOUR) + ':' + two(c.MIN) + ':' + two(sec) + '.' +
                                          QStringLiteral("%1").arg(c.MSEC.get() % 1000, 3, 10, QChar('0'))
                                    : QString());
    for (int v : {s.U_LF.get(), s.I_LF.get(), s.U_PRM.get()})
      row << new QStandardItem(locale.toString(v / 100.0, 'f', 2));
    row << new QStandardItem(QStringLiteral("ОК"));
    m->appendRow(row);
  }
  return m;
}

qint64 ms(int day, int hour, int min, int msec) {
  return QDateTime(QDate(2026, 3, day), QTime(hour, min, msec / 1000, msec % 1000)).toMSecsSinceEpoch();
}

// The samples the simulated unit keeps in its FRAM, read page by page as the
// program reads them (function 89), up to the first slot that fails its CRC.
QVector<TPIX> simSamples(SimKind kind, int count) {
  SimOptions o;
  o.kind = kind;
  o.framSamples = count;
  o.eventIntervalMs = 0;
  SimUnit unit(o);
  QVector<TPIX> out;
  for (int page = START_PIX; page <= END_PIX; ++page) {
    QByteArray req;
    req.append(char(1)).append(char(89)).append(char(page >> 8)).append(char(page & 0xFF));
    req.append(char(SIZE_PIX_PAGE >> 8)).append(char(SIZE_PIX_PAGE & 0xFF));
    const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(req.constData()), size_t(req.size()));
    req.append(char(crc >> 8)).append(char(crc & 0xFF));
    const QByteArray reply = unit.handleFrame(req);
    if (reply.size() < 6) break;
    const QByteArray data = reply.mid(4, (uint8_t(reply[2]) << 8) | uint8_t(reply[3]));
    int good = 0;
    for (int k = 0; k + SIZE_PIX <= data.size(); k += SIZE_PIX, ++good) {
      const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + k);
      if (!pixCrcValid(p)) break;
      TPIX s;
      std::memcpy(&s, p, SIZE_PIX);
      s.CRC_VALID = 1;
      out.push_back(s);
    }
    if (good < PIX_PER_PAGE) break;
  }
  return out;
}

// A prompt whose save dialog answers with a given path.
class SavePrompt : public ScriptedPrompt {
 public:
  QString answer;
  QStringList saveCaptions;
  QString saveFile(const QString& caption, const QString&, const QString&) override {
    saveCaptions << caption;
    return answer;
  }
};

// --- reading the points ---------------------------------------------------

TEST(PixSeries, StampsAndValuesAsTheListShowsThem) {
  struct Case {
    const char* date;
    const char* time;
    bool ok;
  };
  const Case stamps[] = {
      {"05\\03\\26", "14:07:09.250", true},  {"29\\02\\24", "00:00:00.000", true},
      {"29\\02\\26", "00:00:00.000", false},  // no such day
      {"", "14:07:09.250", false},            // a date the list left empty
      {"05\\03\\26", "", false},              // a time the list left empty
      {"05.03.26", "14:07:09.250", false},    {"05\\03\\26", "24:00:00.000", false},
      {"05\\03\\26", "14:07:09", false},      {"5\\3\\26", "14:07:09.250", false},
      {"0a\\03\\26", "14:07:09.250", false},
  };
  for (const Case& c : stamps) {
    qint64 t = -1;
    EXPECT_EQ(pix::parseStamp(QString::fromUtf8(c.date), QString::fromUtf8(c.time), &t), c.ok) << c.date << ' ' << c.time;
    if (c.ok && QString(c.date) == "05\\03\\26") {
      EXPECT_EQ(t, ms(5, 14, 7, 9250));
    }
  }
  double v = 0;
  EXPECT_TRUE(pix::parseValue("12,34", kRu, &v));
  EXPECT_DOUBLE_EQ(v, 12.34);
  EXPECT_TRUE(pix::parseValue("12.34", kRu, &v));  // a list drawn in another locale
  EXPECT_DOUBLE_EQ(v, 12.34);
  EXPECT_TRUE(pix::parseValue("655,35", QLocale::c(), &v));
  EXPECT_DOUBLE_EQ(v, 655.35);
  for (const char* bad : {"", "  ", "abc", "1,2,3"}) EXPECT_FALSE(pix::parseValue(bad, kRu, &v)) << bad;
}

TEST(PixSeries, PointsInTimeOrderWithRangesAndSkippedRows) {
  const QVector<TPIX> samples = {
      sample(1, 5, 10, 0, 0, 4000, 50, 0),
      sample(2, 5, 9, 0, 0, 4100, 45, 10),      // earlier: sorted before the first
      sample(3, 31, 9, 0, 0, 4100, 45, 10),     // 31 March exists
      sample(4, 5, 9, 0, 61000, 4100, 45, 10),  // second 61: time shown empty, left out
      sample(5, 32, 9, 0, 0, 4100, 45, 10),     // day 32: date shown empty, left out
      sample(6, 5, 11, 30, 500, 3900, 60, 123),
  };
  auto m = listModel(samples);
  const pix::PlotData d = pix::plotData(*m, {}, kRu);
  ASSERT_EQ(d.points.size(), 4);
  EXPECT_EQ(d.skipped, 2);
  QList<int> rows;
  for (const auto& p : d.points) rows << p.row;
  EXPECT_EQ(rows, QList<int>({1, 0, 5, 2}));
  EXPECT_EQ(d.tMin, ms(5, 9, 0, 0));
  EXPECT_EQ(d.tMax, ms(31, 9, 0, 0));
  EXPECT_DOUBLE_EQ(d.points[2].u, 39.0);
  EXPECT_DOUBLE_EQ(d.points[2].i, 0.6);
  EXPECT_DOUBLE_EQ(d.points[2].uprm, 1.23);
  EXPECT_DOUBLE_EQ(d.vMin, 0.0);
  EXPECT_DOUBLE_EQ(d.vMax, 41.0);
  EXPECT_DOUBLE_EQ(d.iMin, 0.45);
  EXPECT_DOUBLE_EQ(d.iMax, 0.6);

  // Columns the model does not have: nothing to plot, every row skipped.
  pix::PlotColumns wrong;
  wrong.uprm = 9;
  const pix::PlotData none = pix::plotData(*m, wrong, kRu);
  EXPECT_TRUE(none.points.isEmpty());
  EXPECT_EQ(none.skipped, samples.size());
  QStandardItemModel empty(0, 7);
  EXPECT_TRUE(pix::plotData(empty).points.isEmpty());
}

TEST(PixSeries, ValueRoleIsPreferredToTheText) {
  auto m = listModel({sample(1, 5, 10, 0, 0, 4000, 50, 0)});
  const QDateTime exact(QDate(2026, 3, 5), QTime(10, 0, 0, 7));
  m->setData(m->index(0, 1), exact, pix::PixValueRole);
  m->setData(m->index(0, 3), 40.004, pix::PixValueRole);
  m->item(0, 2)->setText(QString());  // the time text is not needed then
  const pix::PlotData d = pix::plotData(*m, {}, kRu);
  ASSERT_EQ(d.points.size(), 1);
  EXPECT_EQ(d.points[0].t, exact.toMSecsSinceEpoch());
  EXPECT_DOUBLE_EQ(d.points[0].u, 40.004);
  EXPECT_DOUBLE_EQ(d.points[0].i, 0.5);  // from the text
}

// --- the plot widget ------------------------------------------------------

class PixPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(kRu);
    plot = std::make_unique<PixPlot>(prompt);
    plot->resize(900, 450);
    plot->show();
  }
  void TearDown() override {
    plot.reset();
    QLocale::setDefault(QLocale::c());
  }
  static int count(QLineSeries* s) { return s->count(); }
  QPair<qint64, qint64> timeRange() const {
    return {plot->timeAxis()->min().toMSecsSinceEpoch(), plot->timeAxis()->max().toMSecsSinceEpoch()};
  }

  SavePrompt prompt;
  std::unique_ptr<PixPlot> plot;
};

TEST_F(PixPlotTest, FollowsTheListFilter) {
  QVector<TPIX> samples;
  for (int k = 0; k < 30; ++k) samples << sample(k + 1, 5 + k / 10, 8 + k % 10, k, 0, 4000 + k, 50 + k, 100 + k);
  auto list = listModel(samples);
  QSortFilterProxyModel filter;
  filter.setSourceModel(list.get());
  plot->setModel(&filter);
  EXPECT_EQ(count(plot->seriesU()), 30);
  EXPECT_EQ(count(plot->seriesI()), 30);
  EXPECT_EQ(count(plot->seriesUprm()), 30);
  EXPECT_EQ(plot->infoLabel()->text(), QStringLiteral("Отсчётов на графике: 30"));

  QSignalSpy replotted(plot.get(), &PixPlot::replotted);
  // The list shows one day only: the plot shows the same ten samples.
  filter.setFilterKeyColumn(1);
  filter.setFilterFixedString(QStringLiteral("06\\03\\26"));
  ASSERT_EQ(filter.rowCount(), 10);
  ASSERT_TRUE(zltest::waitFor([&] { return replotted.count() > 0; }));
  EXPECT_EQ(replotted.count(), 1);  // one redraw for the burst of changes
  EXPECT_EQ(replotted.takeFirst().at(0).toInt(), 10);
  ASSERT_EQ(count(plot->seriesU()), 10);
  for (int k = 0; k < 10; ++k) {
    const TPIX& s = samples[10 + k];
    EXPECT_EQ(qint64(plot->seriesU()->at(k).x()), ms(6, s.CP56.HOUR, s.CP56.MIN, 0));
    EXPECT_DOUBLE_EQ(plot->seriesU()->at(k).y(), s.U_LF.get() / 100.0);
    EXPECT_DOUBLE_EQ(plot->seriesI()->at(k).y(), s.I_LF.get() / 100.0);
    EXPECT_DOUBLE_EQ(plot->seriesUprm()->at(k).y(), s.U_PRM.get() / 100.0);
  }
  EXPECT_EQ(timeRange(), qMakePair(ms(6, 8, 10, 0), ms(6, 17, 19, 0)));  // fitted to the day shown

  // A filter that leaves nothing, then none at all.
  filter.setFilterFixedString(QStringLiteral("07\\04\\26"));
  ASSERT_TRUE(zltest::waitFor([&] { return count(plot->seriesU()) == 0; }));
  EXPECT_EQ(plot->infoLabel()->text(), QStringLiteral("Нет отсчётов для графика"));
  filter.setFilterFixedString(QString());
  ASSERT_TRUE(zltest::waitFor([&] { return count(plot->seriesU()) == 30; }));

  // A new list (read again, or loaded from a file) replaces the points.
  list->removeRows(0, 25);
  ASSERT_TRUE(zltest::waitFor([&] { return count(plot->seriesU()) == 5; }));
  // A sort of the list does not disturb the time order of the curve.
  filter.sort(3, Qt::DescendingOrder);
  QCoreApplication::processEvents();
  ASSERT_TRUE(zltest::waitFor([&] { return !plot->data().points.isEmpty() && plot->data().points[0].row == 4; }));
  for (int k = 1; k < count(plot->seriesU()); ++k)
    EXPECT_LT(plot->seriesU()->at(k - 1).x(), plot->seriesU()->at(k).x());

  // The list goes away: the plot empties, nothing dangles.
  list.reset();
  filter.setSourceModel(nullptr);
  ASSERT_TRUE(zltest::waitFor([&] { return count(plot->seriesU()) == 0; }));
}

// The time scale's labels are whole: as short as the span allows, and no
// more of them than fit side by side, at any width; zooming in shortens them.
TEST_F(PixPlotTest, TimeLabelsFitTheirPlace) {
  struct Case {
    int minutesApart;  // between samples, 60 samples
    const char* format;
  };
  const Case cases[] = {{24 * 60 / 4, "dd.MM.yy"}, {30, "dd.MM hh:mm"}, {1, "hh:mm:ss"}};
  for (int width : {420, 900, 1400}) {
    plot->resize(width, 450);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << width << " px, " << c.format);
      QVector<TPIX> samples;
      for (int k = 0; k < 60; ++k) {
        const int m = k * c.minutesApart;
        samples << sample(k + 1, 1 + m / (24 * 60), m / 60 % 24, m % 60, 0, 4000, 50, 0);
      }
      auto list = listModel(samples);
      plot->setModel(list.get());
      QCoreApplication::processEvents();
      QDateTimeAxis* t = plot->timeAxis();
      EXPECT_EQ(t->format(), QLatin1String(c.format));
      const QFontMetrics fm(t->labelsFont());
      const qreal share = plot->view()->chart()->plotArea().width() / qreal(t->tickCount() - 1);
      for (const QDateTime& at : {t->min(), t->max()}) EXPECT_LT(fm.horizontalAdvance(at.toString(t->format())), share);
      EXPECT_GE(t->tickCount(), 2);
      plot->setModel(nullptr);
    }
  }
  QVector<TPIX> samples;
  for (int k = 0; k < 60; ++k) samples << sample(k + 1, 1 + k / 10, 12, 0, 0, 4000, 50, 0);
  auto list = listModel(samples);
  plot->setModel(list.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(plot->timeAxis()->format(), QStringLiteral("dd.MM.yy"));
  for (int k = 0; k < 8; ++k) plot->zoomIn();  // 6 days / 256: under an hour
  EXPECT_EQ(plot->timeAxis()->format(), QStringLiteral("hh:mm:ss"));
  plot->resetZoom();
  EXPECT_EQ(plot->timeAxis()->format(), QStringLiteral("dd.MM.yy"));
}

TEST_F(PixPlotTest, ZoomPanAndReset) {
  QVector<TPIX> samples;
  for (int k = 0; k < 60; ++k) samples << sample(k + 1, 5, 10, k, 0, 4000 + 10 * (k % 7), 50, 0);
  auto list = listModel(samples);
  plot->setModel(list.get());
  QCoreApplication::processEvents();
  const auto full = timeRange();
  EXPECT_EQ(full, qMakePair(ms(5, 10, 0, 0), ms(5, 10, 59, 0)));
  const double span = double(full.second - full.first);

  plot->zoomIn();  // "Увеличить": half the time span, about the middle
  auto r = timeRange();
  EXPECT_NEAR(double(r.second - r.first), span / 2, span * 0.01);
  EXPECT_NEAR(double(r.first + r.second) / 2, double(full.first + full.second) / 2, span * 0.01);
  const auto vBefore = qMakePair(static_cast<QValueAxis*>(plot->seriesU()->attachedAxes().at(1))->min(),
                                 static_cast<QValueAxis*>(plot->seriesU()->attachedAxes().at(1))->max());

  // Right button held and dragged to the right: earlier samples come into view.
  QWidget* vp = plot->view()->viewport();
  const QPoint c = vp->rect().center();
  QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, c);
  QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(100, 0)), vp->mapToGlobal(QPointF(c + QPoint(100, 0))),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, c + QPoint(100, 0));
  const auto panned = timeRange();
  EXPECT_LT(panned.first, r.first);
  EXPECT_NEAR(double(panned.second - panned.first), double(r.second - r.first), span * 0.01);  // same zoom
  auto* vAxis = static_cast<QValueAxis*>(plot->seriesU()->attachedAxes().at(1));
  EXPECT_DOUBLE_EQ(vAxis->min(), vBefore.first);  // a level drag leaves the values' scale alone

  // Keys: "+" zooms in, the arrow moves right, "-" zooms out.
  plot->view()->setFocus();
  QTest::keyClick(plot->view(), Qt::Key_Plus);
  r = timeRange();
  EXPECT_NEAR(double(r.second - r.first), span / 4, span * 0.01);
  QTest::keyClick(plot->view(), Qt::Key_Right);
  EXPECT_GT(timeRange().first, r.first);
  QTest::keyClick(plot->view(), Qt::Key_Minus);
  r = timeRange();
  EXPECT_NEAR(double(r.second - r.first), span / 2, span * 0.01);

  // The wheel zooms about the mouse: the time under it stays put.
  QWheelEvent wheel(QPointF(c), vp->mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(vp, &wheel);
  const auto wheeled = timeRange();
  EXPECT_NEAR(double(wheeled.second - wheeled.first), double(r.second - r.first) / 1.25, span * 0.01);

  plot->resetZoom();  // "Весь график"
  EXPECT_EQ(timeRange(), full);
  // A new filter result fits the plot again, whatever the zoom was.
  plot->zoomIn();
  list->removeRows(30, 30);
  ASSERT_TRUE(zltest::waitFor([&] { return count(plot->seriesU()) == 30; }));
  EXPECT_EQ(timeRange(), qMakePair(ms(5, 10, 0, 0), ms(5, 10, 29, 0)));
}

TEST_F(PixPlotTest, SavesThePictureAsPng) {
  auto list = listModel(simSamples(SimKind::Tx, 100));
  plot->setModel(list.get());
  QTemporaryDir dir;
  const QString path = dir.filePath("izm.png");
  ASSERT_TRUE(plot->savePng(path));
  QImage img(path);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), plot->view()->size() * plot->view()->devicePixelRatio());

  // "Сохранить график…": the name comes from the save dialog; ".png" is added.
  prompt.answer = dir.filePath("график");
  plot->saveAs();
  EXPECT_EQ(prompt.saveCaptions, QStringList{QStringLiteral("Сохранить график")});
  EXPECT_FALSE(QImage(dir.filePath("график.png")).isNull());
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(plot->infoLabel()->text(), QStringLiteral("График сохранён: график.png"));
  // A folder that does not exist: the error is told, nothing else happens.
  prompt.answer = dir.filePath("нет/izm.png");
  plot->saveAs();
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("Ошибка сохранения файла : "))) << prompt.messages[0].toStdString();
  // Cancelled: nothing written, nothing said.
  prompt.answer.clear();
  plot->saveAs();
  EXPECT_EQ(prompt.messages.size(), 1);
}

// The plot goes under the list, where the list stood, and follows its model.
TEST_F(PixPlotTest, InstalledUnderTheList) {
  auto list = listModel(simSamples(SimKind::Tx, 50));
  QWidget tab;
  auto* v = new QVBoxLayout(&tab);
  auto* view = new QTableView(&tab);
  view->setModel(list.get());
  auto* below = new QLabel(QStringLiteral("Поиск текста"), &tab);
  v->addWidget(view, 1);
  v->addWidget(below);
  PixPlot* p = installPixPlot(view, prompt);
  ASSERT_NE(p, nullptr);
  auto* splitter = qobject_cast<QSplitter*>(v->itemAt(0)->widget());
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(v->stretch(0), 1);
  EXPECT_EQ(v->itemAt(1)->widget(), below);
  ASSERT_EQ(splitter->count(), 2);
  EXPECT_EQ(splitter->widget(0), view);
  EXPECT_EQ(splitter->widget(1), p);
  EXPECT_EQ(p->model(), list.get());
  EXPECT_EQ(p->seriesU()->count(), 50);
  list->removeRows(0, 10);
  ASSERT_TRUE(zltest::waitFor([&] { return p->seriesU()->count() == 40; }));
  tab.resize(900, 700);
  tab.show();
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) tab.grab().save(shots + "/pix_tab.png");
}

// The measurement tab carries the plot under its list, and the plot shows
// what the list shows after a read or a load.
TEST_F(PixPlotTest, MeasurementTabCarriesThePlot) {
  TStore store;
  TLink_mb link;
  TReq_mb req(&link);
  PixController ctl(store, prompt, link, req);
  PixWidget tab(ctl);
  ASSERT_NE(tab.plot(), nullptr);
  EXPECT_EQ(tab.plot()->model(), tab.ListPix->model());
  ctl.REFRESHPIX(simSamples(SimKind::Tx, 30));
  ASSERT_TRUE(zltest::waitFor([&] { return tab.plot()->seriesU()->count() == 30; }));
}

// The simulated unit's samples as the plot shows them. With ZL_SCREENSHOT_DIR
// set, the pictures are saved there to be looked at.
TEST_F(PixPlotTest, SimulatedUnitSamples) {
  for (SimKind kind : {SimKind::Tx, SimKind::Rx}) {
    const QVector<TPIX> samples = simSamples(kind, 200);
    ASSERT_EQ(samples.size(), 200);
    auto list = listModel(samples);
    plot->setModel(list.get());
    EXPECT_EQ(count(plot->seriesU()), 200);
    EXPECT_EQ(plot->data().skipped, 0);
    const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
      plot->grab().save(shots + (kind == SimKind::Tx ? "/pix_plot_tx.png" : "/pix_plot_rx.png"));
  }
}

}  // namespace
