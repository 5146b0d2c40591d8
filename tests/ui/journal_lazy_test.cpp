// The journal windows are made when first opened. A window made late shows
// what the same window made at the start shows after the same work: status
// texts, progress bars and labels, the tab, the lists and the controls; and
// the exchange log holds the same status lines either way. Also the kept
// progress bar against a real one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>

#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/read_all_binding.h"
#include "app_windows.h"
#include "core/status_log.h"
#include "core/ui/progress.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "journal/ui/pix_widget.h"
#include "journal/journal_fixture.h"
#include "link/link_mb.h"
#include "tests/app/scripted_prompt.h"

namespace {

// What the engineer sees of a bar: shown, range and position.
QString barText(const QProgressBar* b) {
  // isHidden asks about the bar itself, where isVisible would also depend on the window and tab
  // around it. A bar at 40 of 1000 reads "shown 40/1000".
  return QStringLiteral("%1 %2/%3").arg(b->isHidden() ? "hidden" : "shown").arg(b->value()).arg(b->maximum());
}

// Everything the two journal windows show, one line each.
QStringList snapshot(AppWindows& app) {
  // v7() and old() make a window that is not there yet, so any check that a window is still unmade
  // has to come before the snapshot.
  Tevent_form_v7& v7 = app.journalWindows->v7();
  Tevent_form& old = app.journalWindows->old();
  QStringList s;
  for (int p = 0; p < 2; ++p) s << "v7 status " + v7.statusText(p) << "old status " + old.statusText(p);
  s << "v7 bar " + barText(v7.ProgressBar1) << "old bar " + barText(old.ProgressBar1);
  s << QStringLiteral("label %1 %2").arg(v7.lblProgress->isHidden() ? "hidden" : "shown", v7.lblProgress->text());
  s << QStringLiteral("tab %1").arg(v7.PageControl1->currentIndex());
  s << QStringLiteral("rows %1 old %2").arg(v7.ListEv->model()->rowCount()).arg(old.sTabl->model()->rowCount());
  s << QStringLiteral("radios %1 %2 %3 page %4")
           .arg(v7.evPageGroup->checkedId())
           .arg(v7.bufEvGroup->checkedId())
           .arg(v7.sortGroup->checkedId())
           .arg(v7.rgEvPage->isEnabled() && !v7.rgEvPage->isHidden());
  s << QStringLiteral("any %1 good %2/%3 date %4 %5")
           .arg(v7.chkAnyEv->isChecked())
           .arg(v7.chkGoodDate->isChecked())
           .arg(v7.chkGoodDate->isEnabled())
           .arg(!v7.DateTimePicker1->isHidden())
           .arg(v7.DateTimePicker1->date().toString(Qt::ISODate));
  PixWidget* pix = app.readAllBinding->pixWidget();
  s << QStringLiteral("pix rows %1 bar %2").arg(pix->ListPix->model()->rowCount()).arg(barText(pix->progressBar));
  return s;
}

// Journal files to load, written once by a controller of their own.
struct Files {
  // The folder is removed with this object, so a Files must outlive the loads that use its paths.
  QTemporaryDir dir;
  QString v7, old;
  Files() {
    TStore store;
    ScriptedPrompt prompt;
    JournalController ctl(store, prompt);
    store.BTX = true;
    for (int i = 0; i < 30; ++i) {
      // tip and page both turn with i % 3, so page 0 gets ten events of 0x20, page 1 ten of 0x10
      // and page 2 ten of 0x40.
      const uint8_t tip = i % 3 == 0 ? 0x20 : i % 3 == 1 ? 0x10 : 0x40;
      const int page = i % 3;
      const TEVENT_V7 e = makeEvent(tip, uint8_t(i % 10), uint8_t(1 + i % 20), 1 + i / 10, 3, 25, 9, i, i % 60);
      store.JOURNAL.EVENTS[page].push_back(e);
      store.JOURNAL.EVENTS_ALL.insertByTime(e, 2025, page);
    }
    for (int s = 0; s < 25; ++s) store.JOURNAL.EVENTSY[s] = eventToOld(makeEvent(0x40, uint8_t(s % 22), 0, 2, 3, 25, 9, s));
    const QString d = dir.path() + QLatin1Char('/');
    ctl.saveV7ToFolder(d);
    ctl.saveOldToFolder(d);
    // Names starting with events_v7 give the version-7 path, any other .br file the old one. If no
    // such file was written, its path stays empty, which the test asserts before use.
    for (const QString& f : QDir(d).entryList({QStringLiteral("*.br")}, QDir::Files))
      (f.startsWith(QLatin1String("events_v7")) ? v7 : old) = d + f;
  }
};

QVector<TPIX> samples(int n) {
  QVector<TPIX> list(n);
  for (int i = 0; i < n; ++i) list[i].NUM.set(uint16_t(i + 1));
  return list;
}

// Status lines of the exchange log, without their time stamps.
QString statusLine(const QString& line) {
  // The stamp is cut because the two runs log at different times. The search is from the end, so
  // the same mark earlier in the text stays; a line without a stamp is kept whole.
  const int at = line.lastIndexOf(QStringLiteral("[  time"));
  return (at < 0 ? line : line.left(at)).trimmed();
}

// Each case runs twice, each time over a new program: with late = 0 both windows are made before
// the script, with late = 1 the script runs without them. Both runs then open the windows through
// the main window's actions, and their snapshots and status lines must be equal.
TEST(JournalWindowsLazy, MadeLateShowsWhatMadeAtStartShows) {
  // Static, so that the script lambdas can name it without a capture.
  static Files files;
  ASSERT_FALSE(files.v7.isEmpty());
  ASSERT_FALSE(files.old.isEmpty());
  using Script = std::function<void(AppWindows&)>;
  struct Case {
    const char* what;
    Script script;
  } cases[] = {
      {"nothing said", [](AppWindows&) {}},
      {"version-7 journal loaded, combined and sorted",
       [](AppWindows& a) {
         ASSERT_TRUE(a.journal->loadV7File(files.v7));
         a.journal->setAnyEv(false);
         a.journal->setEvPage(1);
         a.journal->setSort(2);
       }},
      {"old journal loaded", [](AppWindows& a) { ASSERT_TRUE(a.journal->loadOldFile(files.old)); }},
      {"a read under way: bars, label and statuses",
       [](AppWindows& a) {
         JournalWindows& j = *a.journalWindows;
         j.setStatus(JournalWindow::V7, 0, QStringLiteral("Загрузка новых событий"));
         j.setStatus(JournalWindow::V7, 1, QStringLiteral("Прочитано 40 событий"));
         j.setProgress(JournalWindow::V7, 40, 1000);
         // The maximum of 0 leaves the range alone, so the bar stays at 40 of 1000.
         j.setProgress(JournalWindow::V7, 2000, 0);  // past the end: not taken
         j.setProgressLabel(QStringLiteral("45%"));
         j.setProgress(JournalWindow::Old, 12, 2048);
         j.setStatus(JournalWindow::Old, 1, QStringLiteral("Прочитано 12 событий"));
       }},
      {"a read ended: bars hidden, the label stays",
       [](AppWindows& a) {
         a.journalWindows->setProgress(JournalWindow::V7, 10, 100);
         a.journalWindows->hideProgress(JournalWindow::V7);
         a.journal->readAllEnded(true);
       }},
      {"measurements: progress, then the list brings its tab to the front",
       [](AppWindows& a) {
         a.readAll->pix.aReadPix();
         a.readAll->pix.REFRESHPIX(samples(37));
       }},
      {"measurements, then the events tab",
       [](AppWindows& a) {
         a.readAll->pix.REFRESHPIX(samples(5));
         ASSERT_TRUE(a.journal->loadV7File(files.v7));
         // REFRESHPIX has brought the measurements tab to the front, so the events tab is asked
         // for last. A window made late must open on the last tab asked for.
         a.journalWindows->showTab(JournalWindows::Tab::Events);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList seen[2], logged[2];
    for (int late = 0; late < 2; ++late) {
      // A new folder for each run, so settings saved by one cannot reach the other. Declared
      // before the program, it is removed after it.
      QTemporaryDir dir;
      ScriptedPrompt prompt;
      AppWindows app(prompt, dir.path());
      app.controller->link().onLogLine = [&](const QString& l) {
        if (l.startsWith(statuslog::kStatusLogPrefix)) logged[late] << statusLine(l);
      };
      EXPECT_EQ(app.journalWindows->v7IfMade(), nullptr) << "not made at the start";
      EXPECT_EQ(app.journalWindows->oldIfMade(), nullptr) << "not made at the start";
      if (!late) {
        app.journalWindows->v7();
        app.journalWindows->old();
      }
      c.script(app);
      if (late) {
        // If the script had made the windows itself, the two runs would be alike and comparing
        // them would prove nothing.
        EXPECT_EQ(app.journalWindows->v7IfMade(), nullptr) << "made only when asked for";
        EXPECT_EQ(app.journalWindows->oldIfMade(), nullptr) << "made only when asked for";
      }
      // Opened from the main window: made now if they are not there.
      app.mainForm->actionList().execute(QStringLiteral("aViewEvent_v7"));
      app.mainForm->actionList().execute(QStringLiteral("aViewEvent"));
      // Checked before the snapshot, which would make a missing window itself and so hide that the
      // action had not.
      ASSERT_NE(app.journalWindows->v7IfMade(), nullptr);
      ASSERT_NE(app.journalWindows->oldIfMade(), nullptr);
      EXPECT_TRUE(app.journalWindows->v7IfMade()->isVisible());
      EXPECT_TRUE(app.journalWindows->oldIfMade()->isVisible());
      seen[late] = snapshot(app);
      // Dropped before the program is taken down, so lines logged on the way out are not counted.
      app.controller->link().onLogLine = nullptr;
    }
    EXPECT_TRUE(seen[1] == seen[0]) << "made late:\n"
                                << seen[1].join('\n').toStdString() << "\nmade at start:\n"
                                << seen[0].join('\n').toStdString();
    EXPECT_TRUE(logged[1] == logged[0]) << "made late:\n"
                                    << logged[1].join('\n').toStdString() << "\nmade at start:\n"
                                    << logged[0].join('\n').toStdString();
  }
}

// The kept bar, made into a real one at any point, stands as the real bar
// given the same calls from the start.
TEST(JournalWindowsLazy, KeptProgressBarEndsAsTheBarItself) {
  // With hide set, pos and max are not used. A max of 0 gives the position alone and keeps the
  // range.
  struct Call {
    bool hide;
    int pos, max;
  };
  struct Case {
    const char* what;
    std::vector<Call> calls;
  } cases[] = {
      {"nothing", {}},
      {"shown with a range", {{false, 3, 10}}},
      {"position alone within the default range", {{false, 40, 0}}},
      {"past the end is not taken", {{false, 5, 10}, {false, 11, 0}}},
      {"a shorter range drops the position", {{false, 80, 100}, {false, 2, 50}}},
      {"a shorter range, the position then past it", {{false, 80, 100}, {false, 60, 50}}},
      {"negative position", {{false, -3, 10}}},
      {"hidden", {{false, 3, 10}, {true, 0, 0}}},
      {"hidden, then shown again", {{false, 3, 10}, {true, 0, 0}, {false, 4, 20}}},
      {"hidden without being shown", {{true, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProgressBar real;
    // kept has no bar behind it while the calls come in, and must hold their outcome, not just the
    // last of them: after 5 of 10, then 11 with no range, the bar stands at 5 of 10, and 11 must
    // be forgotten.
    ProgressState kept;
    for (const Call& k : c.calls) {
      if (k.hide) {
        HIDEPROGRESS(&real);
        kept.hide();
      } else {
        // QProgressBar ignores a value outside its range, and resets its value when a new range
        // leaves it out; kept has to follow both rules.
        SETPROGRESS(&real, k.pos, k.max);
        kept.set(k.pos, k.max);
      }
    }
    QProgressBar made;
    kept.applyTo(&made);
    EXPECT_EQ(barText(&made), barText(&real));
    // Hiding alone counts as a touch: untouched holds just for the case with no calls.
    EXPECT_EQ(kept.untouched(), c.calls.empty());
  }
}

}  // namespace
