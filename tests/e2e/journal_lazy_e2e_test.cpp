// The journal windows are made when first opened: a read-all against the
// simulated unit runs with neither window there, and the windows opened
// afterwards from the main window show what was said to them meanwhile (the
// exchange log has it too), the lists read and the measurements.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "common/string_tables.h"
#include "core/status_log.h"
#include "journal/ui/pix_widget.h"
#include "link/link_mb.h"
#include "read_all_program.h"

namespace {

QString withoutStamp(const QString& line) {
  const int at = line.lastIndexOf(QStringLiteral("[  time"));
  return (at < 0 ? line : line.left(at)).trimmed();
}

// The window's panel shows what the log last said for it (or, with nothing
// said, what a new window shows).
void expectPanelsAsLogged(TShellForm& w, const QStringList& log, const QStringList& start) {
  for (int p = 0; p < 2; ++p) {
    const QString head = statuslog::line(w.windowTitle(), p, QString(), QString()).trimmed();
    QString last;
    for (const QString& l : log)
      if (l.startsWith(head)) last = l;
    SCOPED_TRACE(head.toStdString());
    if (last.isEmpty())
      EXPECT_EQ(w.statusText(p), start.value(p));
    else
      EXPECT_EQ(withoutStamp(statuslog::line(w.windowTitle(), p, w.statusText(p), QString())), last);
  }
}

TEST(JournalLazyE2E, ReadAllWithTheWindowsNotMadeShowsInThemWhenOpened) {
  struct Case {
    SimKind kind;
    const char* version;
    Wire wire;
    int verPo;
    bool v7;  // the version-7 journals and measurements, else the old ring
  } cases[] = {
      {SimKind::Tx, "7.0", Wire::Tcp, 70, true},
      {SimKind::Rx, "5.8", Wire::Pty, 58, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Program pr(c.kind, c.version, c.wire, 300);
    ASSERT_TRUE(pr.started());
    QStringList log;
    TLink_mb& link = pr.app->controller->link();
    auto sentHook = link.onLogLine;
    link.onLogLine = [&log, sentHook](const QString& l) {
      if (sentHook) sentHook(l);
      if (l.startsWith(statuslog::kStatusLogPrefix)) log << withoutStamp(l);
    };
    pr.prompt.questions.push_back(false);  // the offer to save all: later, by the command
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == c.verPo && pr.store.FLAG_CANCELED_SAVE_ALL; },
                                10000));
    ASSERT_TRUE(zltest::waitFor([&] { return !pr.wiring->readAll.Timer2.isActive(); }, 5000));
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished(60000)) << pr.form->statusText(1).toStdString();
    ASSERT_EQ(pr.wiring->readAll.CNT_PROGRESS, 100);
    JournalWindows& jw = *pr.journalWindows;
    EXPECT_EQ(jw.v7IfMade(), nullptr) << "the read-all makes no window";
    EXPECT_EQ(jw.oldIfMade(), nullptr) << "the read-all makes no window";
    const QString journalCaption = STR_WIN[c.v7 ? WIN_EVENT_V7 : WIN_EVENT];
    EXPECT_TRUE(log.filter(QStringLiteral("[") + journalCaption + QStringLiteral(", ")).size() > 0)
        << "the journal window's texts are logged while it is not made";

    // The case's window by its command of the main window ("События вер.7",
    // "События"), the other one asked for (opened, "События" would read the
    // old ring from a unit that has none).
    pr.form->actionList().execute(QLatin1String(c.v7 ? "aViewEvent_v7" : "aViewEvent"));
    ASSERT_NE(c.v7 ? static_cast<QWidget*>(jw.v7IfMade()) : jw.oldIfMade(), nullptr) << "made by the command";
    Tevent_form_v7& v7 = jw.v7();
    Tevent_form& old = jw.old();
    EXPECT_TRUE(c.v7 ? v7.isVisible() : old.isVisible());
    // Escape closes each, as every secondary window (one key, not two).
    for (QWidget* w : {static_cast<QWidget*>(&v7), static_cast<QWidget*>(&old)}) {
      int escapes = 0;
      for (QShortcut* k : w->findChildren<QShortcut*>()) escapes += k->key() == QKeySequence(Qt::Key_Escape);
      EXPECT_EQ(escapes, 1) << w->objectName().toStdString();
    }
    expectPanelsAsLogged(v7, log, {Tevent_form_v7::startStatus(0), Tevent_form_v7::startStatus(1)});
    // The old window's count is said once as the program starts, before the log takes texts.
    expectPanelsAsLogged(old, log, {QString(), QStringLiteral("Прочитано 0 событий")});
    EXPECT_TRUE(v7.ProgressBar1->isHidden());
    EXPECT_TRUE(old.ProgressBar1->isHidden());
    PixWidget* pix = pr.view->pixWidget();
    ASSERT_NE(pix, nullptr);
    EXPECT_TRUE(pix->progressBar->isHidden());
    if (c.v7) {
      EXPECT_EQ(v7.lblProgress->text(), QStringLiteral("100%"));
      EXPECT_FALSE(v7.lblProgress->isHidden()) << "shown since the journals were read";
      EXPECT_EQ(v7.ListEv->model()->rowCount(), pr.store.JOURNAL.EVENTS_ALL.size());
      EXPECT_GT(v7.ListEv->model()->rowCount(), 0);
      EXPECT_EQ(pix->ListPix->model()->rowCount(), 300);
      EXPECT_EQ(v7.PageControl1->currentWidget(), v7.tsPix) << "the measurements, read last, in front";
    } else {
      EXPECT_TRUE(v7.lblProgress->isHidden());
      EXPECT_EQ(v7.ListEv->model()->rowCount(), 0);
      EXPECT_EQ(pix->ListPix->model()->rowCount(), 0);
      EXPECT_GT(old.sTabl->model()->rowCount(), 1) << "the ring read";
    }
    link.onLogLine = sentHook;
  }
}

}  // namespace
