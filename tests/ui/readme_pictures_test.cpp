// Pictures of the windows for the README, made from the simulated unit so
// that they follow the program: the main window with a live unit, the
// parameter editor and the version-7 journal window. Skipped unless
// ZL_README_PICTURES names the folder to write them into
// (scripts/readme-pictures does that).
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cstdio>
#include <gtest/gtest.h>

#include "app/qt_translations.h"
#include "app/ui/prompt_dialogs.h"
#include "journal/ui/event_forms.h"
#include "core/passport.h"
#include "sim/sim_server.h"
#include "sim/sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"
#include "tests/ui/app_windows.h"

namespace {

bool save(QWidget* w, const QString& path) {
  w->raise();
  zltest::settle(300);
  const bool ok = w->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

TEST(ReadmePictures, FromTheSimulatedUnit) {
  const QString out = qEnvironmentVariable("ZL_README_PICTURES");
  if (out.isEmpty()) GTEST_SKIP() << "set ZL_README_PICTURES to a folder";
  ASSERT_TRUE(QDir().mkpath(out));
  QTranslator* tr = installQtTranslations(*qApp);

  SimOptions o;
  o.kind = SimKind::Tx;
  o.version = QStringLiteral("7.0");
  SimUnit unit(o);
  ASSERT_TRUE(unit.valid());
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp());

  StartOptions opt;
  opt.tcpSet = true;
  opt.tcpHost = QStringLiteral("127.0.0.1");
  opt.tcpPort = server.port();
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  {
    AppWindows app(prompt, dir.path(), opt);
    app.mainForm->show();
    ASSERT_TRUE(zltest::waitFor([&] { return app.store.LINKED && app.store.VER_PO == 70; }, 15000));
    app.mainForm->PanelBrClick();  // with a unit linked: from the start view to the working view
    zltest::settle(4000);  // the parameters are read, lamps and display lines settle
    EXPECT_TRUE(save(app.mainForm.get(), out + "/main_window.png"));

    Tparam_form* params = &app.paramWindow->ensureForm();
    params->show();
    EXPECT_TRUE(save(params, out + "/param_editor.png"));
    params->hide();

    app.mainForm->actionList().execute(QStringLiteral("aReadEvent_v7"));
    Tevent_form_v7* journal = &app.journalWindows->v7();
    journal->show();
    ASSERT_TRUE(zltest::waitFor(
        [&] { return journal->ListEv->model() && journal->ListEv->model()->rowCount() > 20; }, 20000));
    zltest::settle(1500);
    EXPECT_TRUE(save(journal, out + "/journal_window.png"));
  }
  delete tr;
}

// A message box drawn over the middle of a window's picture, as the screen
// shows it (the box is a window of its own; a grab of the main window
// leaves it out).
QPixmap withBox(QWidget* w, const QString& text, QMessageBox::Icon icon = QMessageBox::Information) {
  QPixmap shot = w->grab();
  QMessageBox box(icon, QStringLiteral("ZarnikLinux"), PromptDialogs::displayText(text),
                  QMessageBox::Ok);
  box.show();
  zltest::settle(200);
  const QPixmap b = box.grab();
  box.hide();
  QPainter p(&shot);
  p.drawPixmap((shot.width() - b.width()) / 2, (shot.height() - b.height()) / 2, b);
  p.setPen(Qt::darkGray);
  p.drawRect((shot.width() - b.width()) / 2, (shot.height() - b.height()) / 2, b.width() - 1, b.height() - 1);
  return shot;
}

// The pictures of the desktop's own look at 1059x570: the main window while
// a read-all fails (its box and status), the measurement tab with 500
// samples, and the combined version-7 journal.
TEST(ReadmePictures, DesktopAt1059x570) {
  const QString out = qEnvironmentVariable("ZL_README_PICTURES");
  if (out.isEmpty()) GTEST_SKIP() << "set ZL_README_PICTURES to a folder";
  ASSERT_TRUE(QDir().mkpath(out));
  QTranslator* tr = installQtTranslations(*qApp);
  SimOptions o;
  o.kind = SimKind::Tx;
  o.version = QStringLiteral("7.0");
  o.framSamples = 500;
  SimUnit unit(o);
  SimServer server(unit);
  ASSERT_TRUE(server.startTcp());
  StartOptions opt;
  opt.tcpSet = true;
  opt.tcpHost = QStringLiteral("127.0.0.1");
  opt.tcpPort = server.port();
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  {
    AppWindows app(prompt, dir.path(), opt);
    app.mainForm->resize(1059, 570);
    app.mainForm->show();
    ASSERT_TRUE(zltest::waitFor([&] { return app.store.LINKED && app.store.VER_PO == 70; }, 15000));
    ASSERT_TRUE(zltest::waitFor([&] { return !prompt.asked.isEmpty(); }, 15000));  // the save offer: no
    app.mainForm->PanelBrClick();
    zltest::settle(1500);

    // A read-all of a known unit (no passport to fill) the unit refuses at the measurements.
    passport::setFieldText(app.store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("1234"));
    app.store.PASSPORT.S_NUM = QStringLiteral("77");
    unit.setRefusal([](uint8_t, uint8_t func, int) { return func == FN_READ_DATA_SERIAL_FRAM; });
    prompt.errors.clear();
    app.mainForm->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(zltest::waitFor([&] { return !prompt.errors.isEmpty(); }, 30000));
    unit.setRefusal({});
    zltest::settle(500);
    // A failure is told in an error box, as the program shows it.
    const QPixmap failed = withBox(app.mainForm.get(), prompt.errors.last(), QMessageBox::Critical);
    EXPECT_TRUE(failed.save(out + "/read_all_failed.png"));

    // The measurement tab with the unit's 500 samples.
    Tevent_form_v7* journal = &app.journalWindows->v7();
    journal->resize(1059, 570);
    journal->show();
    app.mainForm->actionList().execute(QStringLiteral("aReadPix"));
    ASSERT_TRUE(zltest::waitFor([&] {
      auto* list = journal->findChild<QTableView*>(QStringLiteral("ListPix"));
      return list && list->model() && list->model()->rowCount() >= 500;
    }, 30000));
    journal->PageControl1->setCurrentIndex(1);
    zltest::settle(800);
    EXPECT_TRUE(save(journal, out + "/measurements_500.png"));

    // The combined journal: all three journals of the unit in one list.
    journal->PageControl1->setCurrentIndex(0);
    app.mainForm->actionList().execute(QStringLiteral("aReadEvent_v7"));
    ASSERT_TRUE(zltest::waitFor(
        [&] { return journal->ListEv->model() && journal->ListEv->model()->rowCount() > 20; }, 20000));
    zltest::settle(1000);
    EXPECT_TRUE(save(journal, out + "/combined_journal.png"));
  }
  delete tr;
}

}  // namespace
