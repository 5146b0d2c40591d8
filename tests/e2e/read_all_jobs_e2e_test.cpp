// One job at a time: while "Сохранить всё" runs, every command that would
// start another job is held back (disabled, its tool tip naming the running
// job, refused however it is given), and the read-all still ends with an
// exact archive; "Прервать" (or Escape) stops it in any stage, leaves no
// archive and no folder of its own, and the next read-all is exact. With the
// link switched off the display shows no unit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/actions.h"
#include "app/context_display.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_form.h"
#include "read_all_checks.h"
#include "read_all_program.h"
#include "support/test_support.h"

using namespace readalle2e;

namespace {

// Moments of a read-all, named by the first request of a stage.
const char* const kMoments[] = {"rdParamTx", "rdParamLn", "rdEventBuf", "rdPix"};

// Every command of the action table that would start a job.
QStringList jobCommands() {
  QStringList names;
  for (const ActionDef& d : actions::table())
    if (actions::startsJob(QLatin1String(d.name))) names << QLatin1String(d.name);
  return names;
}

bool startReadAll(Program& pr) {
  if (!zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000)) return false;
  if (!pr.store.FLAG_CANCELED_SAVE_ALL) {
    pr.prompt.questions.push_back(false);  // the save offer: not now
    if (!zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000)) return false;
  }
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  return pr.wiring->readAll.running();
}

}  // namespace

TEST(ReadAllJobsE2E, CommandsDuringAReadAllAreHeldBackAndTheArchiveIsExact) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 300);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(startReadAll(pr));
  const QStringList commands = jobCommands();
  ASSERT_GT(commands.size(), 20);
  for (const char* moment : kMoments) {
    SCOPED_TRACE(moment);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount(QLatin1String(moment)) > 0; }, 20000));
    pr.form->refreshActions();
    const int messages = pr.prompt.messages.size() + pr.prompt.errors.size();
    const int asked = pr.prompt.asked.size() + pr.prompt.openCaptions.size() + pr.prompt.saveCaptions.size();
    for (const QString& name : commands) {
      QAction* a = pr.form->action(name);
      ASSERT_NE(a, nullptr) << name.toStdString();
      EXPECT_FALSE(a->isEnabled()) << name.toStdString();
      EXPECT_TRUE(a->toolTip().contains(QStringLiteral("выполняется: Сохранить всё"))) << name.toStdString();
      pr.form->actionList().execute(name);  // as a key or the program would give it
    }
    EXPECT_EQ(pr.form->statusText(1), QStringLiteral("Выполняется: Сохранить всё"));
    EXPECT_EQ(pr.prompt.messages.size() + pr.prompt.errors.size(), messages) << "no command ran";
    EXPECT_EQ(pr.prompt.asked.size() + pr.prompt.openCaptions.size() + pr.prompt.saveCaptions.size(), asked);
  }
  ASSERT_TRUE(pr.finished(60000));
  expectPixArchive(pr, 300);
  // The job is over: the commands are given back.
  pr.form->refreshActions();
  EXPECT_TRUE(pr.form->action(QStringLiteral("aReadPixAll"))->isEnabled());
  EXPECT_FALSE(pr.form->btnCancelJob->isVisible());
}

TEST(ReadAllJobsE2E, CancelledInAnyStageLeavesNothingAndTheNextReadAllIsExact) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 300);
  ASSERT_TRUE(pr.started());
  for (const char* moment : kMoments) {
    SCOPED_TRACE(moment);
    pr.sent.clear();
    ASSERT_TRUE(startReadAll(pr));
    ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount(QLatin1String(moment)) > 0; }, 20000));
    ASSERT_TRUE(pr.form->btnCancelJob->isVisible()) << "\"Прервать\" beside the progress";
    const int errors = pr.prompt.errors.size();
    if (QLatin1String(moment) == QLatin1String("rdEventBuf"))
      QTest::keyClick(pr.form, Qt::Key_Escape);
    else
      pr.form->btnCancelJob->click();
    ASSERT_TRUE(pr.finished(20000));
    EXPECT_TRUE(pr.archives().isEmpty());
    EXPECT_TRUE(pr.folders().isEmpty()) << "no folder of its own is left";
    ASSERT_EQ(pr.prompt.errors.size(), errors + 1);
    EXPECT_TRUE(pr.prompt.errors.last().contains(QStringLiteral("прервано пользователем")))
        << pr.prompt.errors.last().toStdString();
    EXPECT_FALSE(pr.store.jobs.busy());
    EXPECT_FALSE(pr.form->btnCancelJob->isVisible());
  }
  // The next read-all runs whole and exact.
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.LINKED; }, 10000));
  ASSERT_TRUE(startReadAll(pr));
  ASSERT_TRUE(pr.finished(60000));
  expectPixArchive(pr, 300);
}

// "Отключить": the clock, the firmware, the mode, the display lines and the
// lamps no longer show the last unit.
TEST(ReadAllJobsE2E, WithTheLinkOffTheDisplayShowsNoUnit) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 30);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.form->lblDataTime->text().isEmpty(); }, 10000));
  pr.form->actionList().execute(QStringLiteral("aLink"));
  ASSERT_EQ(pr.app->controller->linkState(), MainController::LinkState::Off);
  QTest::qWait(200);  // nothing comes back by itself
  EXPECT_TRUE(pr.form->lblDataTime->text().isEmpty());
  EXPECT_TRUE(pr.form->lblVerPo->text().isEmpty());
  EXPECT_EQ(pr.form->lblRegime->text(), QStringLiteral("Режим : нет связи"));
  EXPECT_TRUE(pr.form->lblStr1->text().isEmpty());
  EXPECT_TRUE(pr.form->lblStr2->text().isEmpty());
  const QString shots = qEnvironmentVariable("ZL_SHOTS");
  if (!shots.isEmpty()) pr.form->grab().save(shots + "/link_off.png");
}

// A measurement read of its own is a job too: while it runs the read-all and
// the other reads are held back and name it; "Прервать" stops it before its
// page goes out; run to its end it gives the commands back, and so does a
// unit that stops answering in the middle of it.
TEST(ReadAllJobsE2E, AMeasurementReadOfItsOwnIsAJob) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 300);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  if (!pr.store.FLAG_CANCELED_SAVE_ALL) {
    pr.prompt.questions.push_back(false);  // the save offer: not now
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  }
  const QString name = QStringLiteral("Читать измерения");
  auto heldBack = [&] {
    pr.form->refreshActions();
    for (const char* other : {"aReadAll", "aReadPixAll", "aReadEvent_v7", "aWriteParam"}) {
      SCOPED_TRACE(other);
      QAction* a = pr.form->action(QLatin1String(other));
      EXPECT_FALSE(a->isEnabled());
      EXPECT_TRUE(a->toolTip().contains(QStringLiteral("выполняется: ") + name)) << a->toolTip().toStdString();
    }
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    EXPECT_FALSE(pr.wiring->readAll.running());
    EXPECT_EQ(pr.form->statusText(1), QStringLiteral("Выполняется: ") + name);
  };

  // Cancelled at once: its first page never goes out.
  pr.form->actionList().execute(QStringLiteral("aReadPix"));
  ASSERT_EQ(pr.store.jobs.name(), name);
  heldBack();
  ASSERT_TRUE(pr.form->btnCancelJob->isVisible());
  pr.form->btnCancelJob->click();
  EXPECT_FALSE(pr.store.jobs.busy());
  EXPECT_FALSE(pr.form->btnCancelJob->isVisible());
  ASSERT_TRUE(pr.moreContextsFor(3));
  EXPECT_EQ(pr.sentCount(QStringLiteral("rdPix")), 0);

  // Run to its end: every sample read, the commands given back.
  pr.form->actionList().execute(QStringLiteral("aReadPix"));
  ASSERT_EQ(pr.store.jobs.name(), name);
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.store.jobs.busy(); }, 20000));
  EXPECT_EQ(pr.store.PIX.PIXLIST.size(), 300);
  pr.form->refreshActions();
  EXPECT_TRUE(pr.form->action(QStringLiteral("aReadAll"))->isEnabled());

  // A unit that stops answering the page reads ends the read and its job.
  SimFaults f;
  f.silence.count = 1000000;
  f.onlyFunction = READ_DATA_SERIAL_FRAM;
  pr.server().setFaults(f);
  const int before = pr.sentCount(QStringLiteral("rdPix"));
  pr.form->actionList().execute(QStringLiteral("aReadPix"));
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.store.jobs.busy(); }, 20000));
  EXPECT_GT(pr.sentCount(QStringLiteral("rdPix")), before);
  EXPECT_TRUE(zltest::waitFor([&] { return pr.store.LINKED; }, 10000)) << "the context is still answered";
  pr.server().setFaults(SimFaults());
}
