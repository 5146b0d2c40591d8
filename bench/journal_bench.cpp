// 100 000 version-7 events through the journal: unpacking the packed stream
// (three journals and the combined list), the window's list model with a
// table view on screen, the date filter, a sort by each column, a text
// search, and the peak resident memory. The whole sequence runs once to
// warm up and then at least three times measured (ZL_BENCH_RUNS), each time
// on a fresh store, controller and view; every time is the median of the
// measured runs with its spread.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <sys/resource.h>

#include "core/store.h"
#include "bench_stats.h"
#include "journal/journal_controller.h"

namespace {

constexpr int kEvents = 100000;

// Nothing modal happens here.
class SilentPrompt : public Prompt {
 public:
  void message(const QString&, const QString&) override {}
  bool question(const QString&, const QString&) override { return false; }
  PasswordAnswer password(const QString& u) override { return {false, u, u}; }
  void about(const QString&) override {}
  TextAnswer offline(const QString& c) override { return {false, c}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
};

TEVENT_V7 event(int i) {
  // Spread over two years, a few hundred different texts.
  const qint64 ms = qint64(i) * 631000 + (i * 7919) % 1000;
  const QDateTime t = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addMSecs(ms);
  TEVENT_V7 e;
  static const uint8_t tips[] = {0x10, 0x20, 0x40, 0x80};
  e.TIP = tips[i % 4];
  e.EVENT = uint8_t((i / 4) % 10);
  e.DATA = uint8_t(1 + (i / 40) % 32);
  e.CLOCK.DAY = uint8_t(t.date().day());
  e.CLOCK.MONTH = uint8_t(t.date().month());
  e.CLOCK.YEAR = uint8_t(t.date().year() - 2000);
  e.CLOCK.HOUR = uint8_t(t.time().hour());
  e.CLOCK.MIN = uint8_t(t.time().minute());
  e.CLOCK.SEC = uint8_t(t.time().second());
  e.CLOCK.MSEC.set(uint16_t(t.time().msec()));
  setEventCheckSum(e);
  return e;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double settleMs(QElapsedTimer& t) {
  QCoreApplication::processEvents();
  return double(t.nsecsElapsed()) / 1e6;
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // The stream of each journal as the unit sends it: a third of the events each.
  QByteArray stream[3];
  for (int i = 0; i < kEvents; ++i) {
    const TEVENT_V7 e = event(i);
    stream[i % 3].append(reinterpret_cast<const char*>(&e), SIZE_EVENT);
  }
  std::printf("journal_bench: %d version-7 events, %lld bytes in 1024-byte blocks\n", kEvents,
              static_cast<long long>(stream[0].size() + stream[1].size() + stream[2].size()));

  bench::Figures f;
  // Counts shown beside the times: what the last measured pass saw.
  QString counts[16];
  static const char* const kCols[] = {"number", "date and time", "type", "description"};
  bench::warmThenMeasure([&](bool measured) {
    TStore store;
    store.BTX = true;
    store.LINKED = true;
    SilentPrompt prompt;
    JournalController ctl(store, prompt);
    QTableView view;
    view.setModel(&ctl.model());
    view.resize(1000, 600);
    view.show();
    QCoreApplication::processEvents();
    auto put = [&](const char* name, double v) {
      if (measured) f[name].add(v);
    };

    QElapsedTimer t;
    t.start();
    ctl.rgBufEv = 1;
    for (int p = 0; p < 3; ++p) {
      ctl.rgEvPage = p;
      uint16_t a = uint16_t(p * 256);
      bool repeat = false;
      for (qsizetype off = 0; off < stream[p].size(); off += 1024) a = ctl.ONRDEVENT(stream[p].mid(off, 1024), a, repeat);
    }
    put("unpack + combined list", ms(t));
    counts[0] = QStringLiteral("%1 + %2 + %3 events, combined %4")
                    .arg(store.JOURNAL.EVENTS[0].size())
                    .arg(store.JOURNAL.EVENTS[1].size())
                    .arg(store.JOURNAL.EVENTS[2].size())
                    .arg(store.JOURNAL.EVENTS_ALL.size());
    {
      // The parts of a redraw without a view: the rows of the display, then a model's keys.
      TEvFilter fl;
      fl.page = EV_PAGE_ALL;
      fl.btx = true;
      fl.yearNow = QDate::currentDate().year();
      TEvDisplay d;
      t.restart();
      REFRESHEVLIST(store.JOURNAL.list(EV_PAGE_ALL, false), fl, d);
      put("rows of the display (no view)", ms(t));
      TEventListModel bare;
      t.restart();
      bare.setDisplay(d);
      put("model keys (no view)", ms(t));
    }
    t.restart();
    ctl.setAnyEv(true);  // the combined journal, 100 000 rows on screen
    put("show combined journal", settleMs(t));
    counts[1] = QStringLiteral("%1 rows").arg(ctl.model().rowCount());

    t.restart();
    ctl.date = QDate(2025, 1, 1);
    ctl.setSort(2);  // "Позже"
    put("date filter (later than)", settleMs(t));
    counts[2] = QStringLiteral("%1 rows").arg(ctl.model().rowCount());
    t.restart();
    ctl.setSort(1);  // "Равно"
    put("date filter (same day)", settleMs(t));
    counts[3] = QStringLiteral("%1 rows").arg(ctl.model().rowCount());
    t.restart();
    ctl.setSort(0);
    ctl.setGoodDate(false);
    put("filter off", settleMs(t));
    counts[4] = QStringLiteral("%1 rows").arg(ctl.model().rowCount());

    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 2; ++k) {
        t.restart();
        ctl.model().columnClick(c);
        const double v = settleMs(t);
        char name[64];
        std::snprintf(name, sizeof name, "sort by %-13s %s", kCols[c], k ? "desc" : "asc");
        put(name, v);
      }

    t.restart();
    const std::vector<int> hits = ctl.btnFindTextClick(QStringLiteral("ретранслируемой"));
    put("text search", settleMs(t));
    counts[5] = QStringLiteral("%1 rows found").arg(hits.size());
    t.restart();
    const std::vector<int> num = ctl.btnFindTextClick(QStringLiteral("4242"));
    put("number search", settleMs(t));
    counts[6] = QStringLiteral("%1 rows found").arg(num.size());

    t.restart();
    const QStringList lines = store.JOURNAL.EVSTRLST[3].lines();
    put("export lines of the list", ms(t));
    counts[7] = QStringLiteral("%1 lines").arg(lines.size());
  });

  const std::pair<const char*, int> withCount[] = {{"unpack + combined list", 0}, {"show combined journal", 1},
                                                   {"date filter (later than)", 2}, {"date filter (same day)", 3},
                                                   {"filter off", 4}, {"text search", 5}, {"number search", 6},
                                                   {"export lines of the list", 7}};
  for (const auto& [name, fig] : f.all()) {
    QString c;
    for (const auto& w : withCount)
      if (name == w.first) c = QStringLiteral("  (") + counts[w.second] + QStringLiteral(")");
    std::printf("  %-30s %s%s\n", name.c_str(), fig.text().c_str(), qPrintable(c));
  }
  std::printf("  %-30s %.1f MB (the whole run)\n", "peak resident memory", double(peakKb()) / 1024.0);
  return 0;
}
