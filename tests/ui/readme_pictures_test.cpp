// Pictures of the windows for the README, made from the simulated unit so
// that they follow the program: the main window with a live unit, the
// parameter editor and the version-7 journal window. Skipped unless
// ZL_README_PICTURES names the folder to write them into
// (scripts/readme-pictures does that).
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cstdio>
#include <gtest/gtest.h>

#include "app/qt_translations.h"
#include "journal/ui/event_forms.h"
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

    Tparam_form* params = app.paramWindow->form.get();
    params->show();
    EXPECT_TRUE(save(params, out + "/param_editor.png"));
    params->hide();

    app.mainForm->actionList().execute(QStringLiteral("aReadEvent_v7"));
    Tevent_form_v7* journal = app.journalWindows->v7.get();
    journal->show();
    ASSERT_TRUE(zltest::waitFor(
        [&] { return journal->ListEv->model() && journal->ListEv->model()->rowCount() > 20; }, 20000));
    zltest::settle(1500);
    EXPECT_TRUE(save(journal, out + "/journal_window.png"));
  }
  delete tr;
}

}  // namespace
