// 100 000 version-7 events through the journal: unpacking the packed stream
// (three journals and the combined list), the window's list model with a
// table view on screen, the date filter, a sort by each column, a text
// search, and the peak resident memory.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <sys/resource.h>

#include "app/store.h"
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

  // The stream of each journal as the unit sends it: a third of the events each.
  QByteArray stream[3];
  for (int i = 0; i < kEvents; ++i) {
    const TEVENT_V7 e = event(i);
    stream[i % 3].append(reinterpret_cast<const char*>(&e), SIZE_EVENT);
  }
  std::printf("journal_bench: %d version-7 events, %lld bytes in 1024-byte blocks\n", kEvents,
              static_cast<long long>(stream[0].size() + stream[1].size() + stream[2].size()));

  QElapsedTimer t;
  t.start();
  ctl.rgBufEv = 1;
  for (int p = 0; p < 3; ++p) {
    ctl.rgEvPage = p;
    uint16_t a = uint16_t(p * 256);
    bool repeat = false;
    for (qsizetype off = 0; off < stream[p].size(); off += 1024) a = ctl.ONRDEVENT(stream[p].mid(off, 1024), a, repeat);
  }
  const double unpackMs = double(t.nsecsElapsed()) / 1e6;
  std::printf("  unpack + combined list    %8.1f ms  (%d + %d + %d events, combined %d)\n", unpackMs,
              int(store.JOURNAL.EVENTS[0].size()), int(store.JOURNAL.EVENTS[1].size()),
              int(store.JOURNAL.EVENTS[2].size()), store.JOURNAL.EVENTS_ALL.size());

  {
    // The parts of a redraw without a view: the rows of the display, then a model's keys.
    TEvFilter f;
    f.page = EV_PAGE_ALL;
    f.btx = true;
    f.yearNow = QDate::currentDate().year();
    TEvDisplay d;
    t.restart();
    REFRESHEVLIST(store.JOURNAL.list(EV_PAGE_ALL, false), f, d);
    const double rowsMs = double(t.nsecsElapsed()) / 1e6;
    TEventListModel bare;
    t.restart();
    bare.setDisplay(d);
    std::printf("  rows of the display       %8.1f ms, model keys %.1f ms (no view)\n", rowsMs,
                double(t.nsecsElapsed()) / 1e6);
  }
  t.restart();
  ctl.setAnyEv(true);  // the combined journal, 100 000 rows on screen
  std::printf("  show combined journal     %8.1f ms  (%d rows)\n", settleMs(t), ctl.model().rowCount());

  t.restart();
  ctl.date = QDate(2025, 1, 1);
  ctl.setSort(2);  // "Позже"
  std::printf("  date filter (later than)  %8.1f ms  (%d rows)\n", settleMs(t), ctl.model().rowCount());
  t.restart();
  ctl.setSort(1);  // "Равно"
  std::printf("  date filter (same day)    %8.1f ms  (%d rows)\n", settleMs(t), ctl.model().rowCount());
  t.restart();
  ctl.setSort(0);
  ctl.setGoodDate(false);
  std::printf("  filter off                %8.1f ms  (%d rows)\n", settleMs(t), ctl.model().rowCount());

  static const char* const kCols[] = {"number", "date and time", "type", "description"};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 2; ++k) {
      t.restart();
      ctl.model().columnClick(c);
      std::printf("  sort by %-13s %s %8.1f ms\n", kCols[c], k ? "desc" : "asc ", settleMs(t));
    }

  t.restart();
  const std::vector<int> hits = ctl.btnFindTextClick(QStringLiteral("ретранслируемой"));
  std::printf("  text search               %8.1f ms  (%zu rows found)\n", settleMs(t), hits.size());
  t.restart();
  const std::vector<int> num = ctl.btnFindTextClick(QStringLiteral("4242"));
  std::printf("  number search             %8.1f ms  (%zu rows found)\n", settleMs(t), num.size());

  t.restart();
  const QStringList lines = store.JOURNAL.EVSTRLST[3].lines();
  std::printf("  export lines of the list  %8.1f ms  (%lld lines)\n", double(t.nsecsElapsed()) / 1e6,
              static_cast<long long>(lines.size()));
  std::printf("  peak resident memory      %8.1f MB\n", double(peakKb()) / 1024.0);
  return 0;
}
