// "Сохранить всё" end to end: the real main window offscreen with its
// controller, the parameter controller and the read-all wiring, against the
// simulated unit over TCP and a pseudo-terminal. The archive is read back
// with libzip and compared with the unit's memory.
#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QTableView>
#include <QTreeView>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/main_controller.h"
#include "params/param_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "app/ui/read_all_binding.h"
#include "core/ui/shell_form.h"
#include "archive/ui/file_tree_binding.h"
#include "journal/journal_controller.h"
#include "journal/ui/event_forms.h"
#include "app/ui/journal_install.h"
#include "params/param_file_actions.h"
#include "core/param_records.h"
#include "app/ui/param_files_binding.h"
#include "app/ui/param_window.h"
#include "core/passport.h"
#include "service/passport_controller.h"
#include "service/ui/id_form.h"
#include "common/crc16.h"
#include "journal/ui/pix_widget.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

#include "read_all_program.h"
#include "support/unit_archive.h"
#include "read_all_checks.h"

using namespace readalle2e;

namespace {

// One archive named for the unit, with the files of its kind and firmware.
void expectEntries(Program& pr, const char* kindVersion, const QStringList& present, const QStringList& absent) {
  const QStringList zips = pr.archives();
  ASSERT_EQ(zips.size(), 1);
  // Named by the serial number of the unit's passport (not by a number the
  // serial-number box was given earlier): the archive and the XML agree.
  EXPECT_TRUE(zips[0].startsWith(QStringLiteral("1234_"))) << zips[0].toStdString();
  EXPECT_TRUE(zips[0].endsWith(QString::fromUtf8(kindVersion) + QStringLiteral(".zip"))) << zips[0].toStdString();
  const QString d = zips[0].chopped(4) + QLatin1Char('/');
  const std::map<QString, QByteArray> e = zipEntries(pr.files() + zips[0]);
  for (const QString& n : present) EXPECT_TRUE(e.count(d + n)) << n.toStdString();
  for (const QString& n : absent) EXPECT_FALSE(e.count(d + n)) << n.toStdString();
  EXPECT_TRUE(pr.folders().isEmpty());
}

}  // namespace

TEST(ReadAllE2E, TransmitterSevenOverTcpAcceptingTheOffer) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 300);
  ASSERT_TRUE(pr.started());
  pr.prompt.questions.push_back(true);  // "Сохранить параметры ПРЦ, события в ZIP файл": OK
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.prompt.asked.isEmpty(); }, 10000));
  EXPECT_EQ(pr.prompt.asked, QStringList{readall::kOfferText});
  ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount("rdPix") > 0; }, 20000));
  // A picture of the window while the measurements are read.
  // The bar shows while the measurements are read (a picture of it with ZL_SHOTS set).
  EXPECT_TRUE(pr.form->ProgressBar1->isVisible());
  const QString shots = qEnvironmentVariable("ZL_SHOTS");
  if (!shots.isEmpty()) pr.form->grab().save(shots + "/read_all_progress.png");
  EXPECT_EQ(pr.form->lblProgress->text(), QStringLiteral("80%"));
  ASSERT_TRUE(pr.finished());
  EXPECT_EQ(pr.form->lblProgress->text(), QStringLiteral("100%"));
  EXPECT_EQ(pr.journalWindows->v7().lblProgress->text(), QStringLiteral("100%")) << "the journal window ends with it";
  // Transfer block, local network and the Ethernet board were read.
  EXPECT_GE(pr.sentCount("rdParamTx"), 2);  // the version change and the read-all
  EXPECT_EQ(pr.sentCount("rdParamLn"), 1);
  EXPECT_EQ(pr.sentCount("rdParamTcp"), 1);
  EXPECT_EQ(pr.sentCount("rdPix"), 6);  // 300 samples: four full pages, 44, then zeros
  expectPixArchive(pr, 300);
  ASSERT_NE(pr.view->pixWidget(), nullptr);
  EXPECT_EQ(pr.view->pixWidget()->ListPix->model()->rowCount(), 300);
  if (!shots.isEmpty()) {
    pr.journalWindows->v7().show();
    pr.journalWindows->v7().PageControl1->setCurrentIndex(1);
    pr.journalWindows->v7().grab().save(shots + "/measurements_tab.png");
  }
  // The tree lists the new archive under "Files".
  const QModelIndex node = pr.tree->model.findNode(pr.archives().value(0));
  ASSERT_TRUE(node.isValid());
  EXPECT_TRUE(pr.tree->model.isFilesEntry(node));
  if (!shots.isEmpty()) {
    pr.form->TreeView1->setCurrentIndex(node);
    pr.form->grab().save(shots + "/file_tree.png");
  }
  EXPECT_FALSE(pr.store.FLAG_NEED_SAVE_ALL);
  // The offer is made once: no second read-all comes by itself.
  const int pix = pr.sentCount("rdPix");
  QTest::qWait(500);
  EXPECT_EQ(pr.sentCount("rdPix"), pix);
}

// The keyboard alone: Ctrl+S in the main window starts the read-all; the
// unit's number is blank, so the passport window opens with the focus in
// that field; typed, Return goes on, and the archive holds what the unit
// keeps and the number typed.
TEST(ReadAllE2E, KeyboardOnlyReadAllThroughThePassportWindow) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 100);
  ASSERT_TRUE(pr.started());
  pr.prompt.questions.push_back(false);  // the offer after connecting: not now
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.LINKED && pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  passport::setFieldText(pr.store.PASSPORT.INFO, IF_DEVNUM, QString());
  pr.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pr.form));
  // Out of the start view by its first panel, reached with Tab.
  for (int i = 0; i < 20 && QApplication::focusWidget() != pr.form->PanelBr; ++i)
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pr.form, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), pr.form->PanelBr);
  QTest::keyClick(pr.form->PanelBr, Qt::Key_Return);
  ASSERT_FALSE(pr.store.FLAG_MIN_VIEW);
  bool typed = false;
  QString focusedField;
  QTimer typist;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    Tid_form* id = pr.app->idForm.get();
    if (typed || !id || QApplication::activeModalWidget() != id) return;
    typed = true;
    QWidget* f = id->focusWidget();
    if (f && (f == id->combo(IF_DEVNUM) || id->combo(IF_DEVNUM)->isAncestorOf(f))) focusedField = "number";
    QTest::keyClicks(f, QStringLiteral("4321"));
    QTest::keyClick(f, Qt::Key_Return);
  });
  typist.start(20);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pr.form, Qt::Key_S,
                  Qt::ControlModifier);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount("rdPix") > 0; }, 20000))
      << pr.form->statusText(1).toStdString() << " | " << pr.prompt.messages.join('|').toStdString() << " | "
      << pr.prompt.errors.join('|').toStdString() << " | typed " << typed;
  ASSERT_TRUE(pr.finished());
  typist.stop();
  EXPECT_TRUE(typed);
  EXPECT_EQ(focusedField, QStringLiteral("number"));
  EXPECT_EQ(passport::fieldText(pr.store.PASSPORT.INFO, IF_DEVNUM), QStringLiteral("4321"));
  expectPixArchive(pr, 100);
  const auto files = archiveFiles(pr, pr.archives().value(0));
  const auto info = files.find(QStringLiteral("Info_tx.br"));
  ASSERT_NE(info, files.end());
  EXPECT_TRUE(info->second.contains("4321"));
}

// A journal block whose reply is lost or spoilt is not asked again (a unit
// may answer a repeated request with the next block, and the lost one would
// leave a gap): the journal is asked for all its events and read again from
// its start. Whether the unit answers a repeated request with the same block
// or the next, the archive holds every event exactly once.
TEST(ReadAllE2E, LostJournalBlockRepliesStartTheJournalAgainAndNoEventIsLost) {
  for (int k = 0; k < 4; ++k) {
    // Every reading a unit may have: the selection per journal or shared, a
    // repeated block request answered with the same block or the next.
    const SimRepeatedBlock rep = k & 1 ? SimRepeatedBlock::Next : SimRepeatedBlock::Same;
    const SimJournalSelection sel = k & 2 ? SimJournalSelection::Shared : SimJournalSelection::PerJournal;
    const std::string what = std::string(k & 1 ? "next block" : "same block") + (k & 2 ? ", shared" : ", per journal");
    Program pr(SimKind::Tx, "7.0", Wire::Tcp, 150, true, [rep, sel](SimOptions& o, SimPacing&) {
      o.repeatedBlock = rep;
      o.journalSelection = sel;
      o.historyEvents = 300;
    });
    ASSERT_TRUE(pr.started());
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
    pr.prompt.questions.push_back(false);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    const struct {
      TSTAGE_REQ stage;
      bool silence;  // else the CRC is spoilt
    } faults[] = {{ST_EV7_0, true}, {ST_EV7_2, false}};
    for (const auto& at : faults) {
      ASSERT_TRUE(zltest::waitFor([&] { return pr.wiring->readAll.STAGE_REQ == at.stage; }, 20000)) << at.stage;
      SimFaults f;
      f.onlyFunction = 75;  // journal block reads only
      (at.silence ? f.silence : f.badCrc).count = 2;  // a block, then the first block of the journal read again
      pr.server().setFaults(f);
    }
    ASSERT_TRUE(pr.finished(60000)) << what;
    EXPECT_EQ(pr.server().faults().silence.count + pr.server().faults().badCrc.count, 0) << "the faults were used";
    for (int page = 0; page < 3; ++page)
      EXPECT_EQ(eventBytes(pr.store.JOURNAL.EVENTS[page]).toHex(), eventBytes(pr.unit().journal(page)).toHex())
          << what << " journal " << page;
    expectPixArchive(pr, 150);
  }
}

// A journal whose blocks keep getting lost is started over a few times, then
// the read-all fails visibly: no archive with a gap.
TEST(ReadAllE2E, JournalThatKeepsLosingBlocksFailsVisibly) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 50);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(zltest::waitFor([&] { return pr.wiring->readAll.STAGE_REQ == ST_EV7_1; }, 20000));
  // Sixteen lost blocks are waited out (each journal start over three times
  // by itself, the stage tried three times more): a shorter polling period
  // keeps the test short.
  pr.app->controller->link().SETTIMERPOLLING(10);
  SimFaults f;
  f.onlyFunction = 75;
  f.silence.rate = 1.0;
  pr.server().setFaults(f);
  ASSERT_TRUE(pr.finished(60000));
  EXPECT_TRUE(pr.archives().isEmpty());
  EXPECT_TRUE(pr.folders().isEmpty());
  ASSERT_FALSE(pr.prompt.errors.isEmpty());
  EXPECT_EQ(pr.prompt.errors.last(),
            readall::failedText(ST_EV7_1, QStringLiteral("нет ответа от аппарата (повторов: 3)")));
  EXPECT_EQ(pr.wiring->readAll.retries(), 3 + 4 * JournalController::kJournalRestarts);
  pr.server().setFaults(SimFaults{});
}

TEST(ReadAllE2E, UnitSilentMidwayThenBack) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 2000);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount("rdPix") >= 3; }, 20000));
  SimFaults silent;
  silent.silence.rate = 1.0;
  pr.server().setFaults(silent);
  // 40 ticks and two resends per page, the page asked for three times more:
  // a shorter polling period keeps it to a few seconds.
  pr.app->controller->link().SETTIMERPOLLING(10);
  ASSERT_TRUE(pr.finished(30000));
  EXPECT_TRUE(pr.form->statusText(1).startsWith(QStringLiteral("Нет ответа от аппарата"))) <<
      pr.form->statusText(1).toStdString();
  EXPECT_TRUE(pr.form->statusText(1).contains(QStringLiteral("Измерения")));
  EXPECT_TRUE(pr.archives().isEmpty());
  EXPECT_TRUE(pr.folders().isEmpty()) << "nothing packed, and the half-read folder is gone";
  EXPECT_EQ(pr.wiring->readAll.STAGE_REQ, ST_NONE);
  EXPECT_FALSE(QApplication::overrideCursor());
  EXPECT_EQ(pr.journalWindows->v7().lblProgress->text(), QStringLiteral("Прогресс"));

  pr.server().setFaults(SimFaults{});
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.LINKED; }, 10000));
  QDir(pr.files() + pr.folders().value(0)).removeRecursively();
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished(60000));
  expectPixArchive(pr, 2000);
}

TEST(ReadAllE2E, ReceiverFiveEightOverPseudoTerminalReadsNoMeasurements) {
  Program pr(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 58 && pr.store.LINKED; }, 10000));
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  const int rx = pr.sentCount("rdParamRx");
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished());
  // The read-all's own read of the block; the version change's may still
  // have been queued when the offer was answered.
  EXPECT_GE(pr.sentCount("rdParamRx"), rx + 1);
  EXPECT_LE(pr.sentCount("rdParamRx"), 2);
  EXPECT_EQ(pr.sentCount("rdParamLn"), 1);
  EXPECT_EQ(pr.sentCount("rdParamTcp"), 0);
  EXPECT_EQ(pr.sentCount("rdPix"), 0);
  EXPECT_EQ(pr.wiring->readAll.CNT_PROGRESS, 100);
  expectEntries(pr, "_zarnik-rx_58", {"Param_rx.br", "Param_ln.br", "Zarnik_context.br", "events_rx.br"},
                {"izm_rx.br", "Param_tcp.br", "events_v7_rx.br"});
}

TEST(ReadAllE2E, TransmitterFiveHasNoLocalNetworkStage) {
  Program pr(SimKind::Tx, "5.0", Wire::Pty);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 50 && pr.store.LINKED; }, 10000));
  pr.prompt.questions.push_back(false);
  QTest::qWait(300);
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished());
  EXPECT_EQ(pr.sentCount("rdParamLn"), 0);
  EXPECT_EQ(pr.sentCount("rdPix"), 0);
  expectEntries(pr, "_zarnik-tx_50", {"Param_tx.br", "Zarnik_context.br", "events_tx.br"},
                {"Param_ln.br", "izm_tx.br", "events_v7_tx.br"});
}

// Reads everything from pr's unit (the save offer accepted) and copies the
// archive into the archive root of fresh, a program without a unit; the
// archive's name, empty when any of it failed.
static QString readAllInto(Program& pr, Program& fresh) {
  if (!pr.started() || !fresh.started() || fresh.store.LINKED) return QString();
  pr.prompt.questions.push_back(true);
  if (!zltest::waitFor([&] { return pr.sentCount("rdPix") > 0; }, 20000) || !pr.finished() ||
      pr.archives().size() != 1)
    return QString();
  const QString zip = pr.archives()[0];
  return QFile::copy(pr.files() + zip, fresh.files() + zip) ? zip : QString();
}

TEST(ReadAllE2E, LoadAllIntoAFreshProgramShowsTheSameValues) {
  // Levels that hold still: the live labels keep showing what the archive holds.
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 150, true, [](SimOptions& o, SimPacing&) { o.steadyReadings = true; });
  Program fresh(SimKind::Tx, "7.0", Wire::Tcp, 0, false);
  const QString zip = readAllInto(pr, fresh);
  ASSERT_FALSE(zip.isEmpty());
  fresh.prompt.openFiles.push_back(fresh.files() + zip);
  fresh.form->actionList().execute(QStringLiteral("aFileLoadAll"));
  EXPECT_FALSE(fresh.store.FLAG_LOAD_ALL);
  EXPECT_EQ(fresh.form->statusText(1), QStringLiteral("Загружены все файлы"));
  EXPECT_EQ(fresh.form->lblProgress->text(), QStringLiteral("100%"));
  ASSERT_FALSE(fresh.prompt.messages.isEmpty());
  EXPECT_TRUE(fresh.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\r") + zip));
  EXPECT_TRUE(fresh.folders().isEmpty()) << "the unpacked copy is deleted";
  EXPECT_TRUE(QFile::exists(fresh.files() + zip)) << "the archive stays";
  // The same unit, parameters, journals and measurements.
  EXPECT_EQ(fresh.store.VER_PO, 70);
  EXPECT_TRUE(fresh.store.BTX);
  auto bytes = [](const auto& r) { return QByteArray(reinterpret_cast<const char*>(&r), sizeof r); };
  EXPECT_EQ(bytes(fresh.store.params.PARAMCONFTX), bytes(pr.store.params.PARAMCONFTX));
  EXPECT_EQ(bytes(fresh.store.params.PARAMCOMMTX), bytes(pr.store.params.PARAMCOMMTX));
  EXPECT_EQ(bytes(fresh.store.params.PARAMLN), bytes(pr.store.params.PARAMLN));
  EXPECT_EQ(bytes(fresh.store.params.PARAMTCP), bytes(pr.store.params.PARAMTCP));
  EXPECT_EQ(fresh.journalCtl->model().rowCount(), pr.journalCtl->model().rowCount());
  EXPECT_GT(fresh.journalCtl->model().rowCount(), 0);
  ASSERT_EQ(fresh.store.PIX.PIXLISTREAD.size(), 150);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fresh.store.PIX.PIXLISTREAD.constData()), 150 * 16),
            QByteArray(reinterpret_cast<const char*>(pr.store.PIX.PIXLIST.constData()), 150 * 16));
  EXPECT_EQ(fresh.view->pixWidget()->ListPix->model()->rowCount(), 150);
  // The main window's "Измерения" shows the archive's context as the live
  // read showed the unit's.
  EXPECT_FALSE(fresh.store.FLAG_MIN_VIEW);
  EXPECT_TRUE(fresh.form->gbIzm->isVisible());
  for (QLabel* l : {fresh.form->lbl_U1, fresh.form->lbl_I1}) {
    EXPECT_TRUE(l->isVisibleTo(fresh.form->gbIzm)) << l->objectName().toStdString();
    EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
  }
  EXPECT_EQ(fresh.form->lbl_U1->text(), pr.form->lbl_U1->text());
  EXPECT_EQ(fresh.form->lbl_I1->text(), pr.form->lbl_I1->text());

  // Again from the tree: the selected archive, no dialog.
  fresh.store.PIX.PIXLISTREAD.clear();
  fresh.prompt.messages.clear();
  fresh.tree->FILLWINDOWSLIST(false);
  const QModelIndex node = fresh.tree->model.findNode(zip);
  ASSERT_TRUE(node.isValid());
  fresh.form->TreeView1->setCurrentIndex(node);
  fresh.tree->pmTreeLoadFile();
  EXPECT_FALSE(fresh.tree->FLAG_MOUSE_DROP);
  EXPECT_EQ(fresh.store.PIX.PIXLISTREAD.size(), 150);
  ASSERT_FALSE(fresh.prompt.messages.isEmpty());
  EXPECT_TRUE(fresh.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\r") + zip));
  // The next load from the menu asks with the dialog again (cancelled here).
  fresh.form->actionList().execute(QStringLiteral("aFileLoadAll"));
  EXPECT_FALSE(fresh.store.FLAG_LOAD_ALL);
}

// "Сохранить всё" with no unit connected saves what is loaded: the passport
// window first while its mandatory fields are blank, then the XML file of
// the loaded configuration, which loads back when dragged onto "Параметры".
TEST(ReadAllE2E, SaveAllWithoutAUnitWritesTheLoadedConfiguration) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 20);
  Program fresh(SimKind::Tx, "7.0", Wire::Tcp, 0, false);
  const QString zip = readAllInto(pr, fresh);
  ASSERT_FALSE(zip.isEmpty());
  fresh.prompt.openFiles.push_back(fresh.files() + zip);
  fresh.form->actionList().execute(QStringLiteral("aFileLoadAll"));
  ASSERT_EQ(fresh.store.VER_PO, 70);
  auto bytes = [](const auto& r) { return QByteArray(reinterpret_cast<const char*>(&r), sizeof r); };
  const QByteArray conf = bytes(fresh.store.params.PARAMCONFTX), comm = bytes(fresh.store.params.PARAMCOMMTX);
  ASSERT_EQ(conf, bytes(pr.store.params.PARAMCONFTX));
  auto xmlFiles = [&] { return QDir(fresh.files()).entryList({QStringLiteral("*.xml")}, QDir::Files); };

  // The passport lacks its mandatory fields: its window opens, nothing is written.
  for (InfoField f : {IF_USER, IF_PLACEPS, IF_PLACEVL, IF_PLACEOW}) passport::setFieldText(fresh.store.PASSPORT.INFO, f, {});
  fresh.prompt.messages.clear();
  bool passportShown = false;
  QTimer closer;  // the passport window is modal: looked at and closed
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // Made when first opened: not there until the read-all opens it.
    if (!fresh.app->idForm || QApplication::activeModalWidget() != fresh.app->idForm.get()) return;
    passportShown = true;
    fresh.app->idForm->reject();
  });
  closer.start(20);
  fresh.form->actionList().execute(QStringLiteral("aReadAll"));
  closer.stop();
  EXPECT_TRUE(passportShown);
  EXPECT_EQ(fresh.prompt.messages.value(0), QStringLiteral("Не заполнены обязательные поля паспортизации!"));
  EXPECT_TRUE(xmlFiles().isEmpty());
  EXPECT_FALSE(fresh.store.FLAG_SAVE_ALL);

  // Filled: the XML file, named as the dialog proposes (cancelled: nothing).
  const QStringList filled = {"Иванов", "ПС Северная", "ВЛ 220 кВ", "Энергосеть"};
  const InfoField fields[] = {IF_USER, IF_PLACEPS, IF_PLACEVL, IF_PLACEOW};
  for (int i = 0; i < 4; ++i) passport::setFieldText(fresh.store.PASSPORT.INFO, fields[i], filled[i]);
  fresh.prompt.messages.clear();
  fresh.form->actionList().execute(QStringLiteral("aReadAll"));
  EXPECT_EQ(fresh.prompt.saveCaptions.value(0), QStringLiteral("Сохранение XML файла"));
  EXPECT_TRUE(xmlFiles().isEmpty());
  EXPECT_TRUE(fresh.prompt.messages.isEmpty());
  fresh.prompt.saveFiles.push_back(fresh.files() + QStringLiteral("saved_all.xml"));
  fresh.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_EQ(xmlFiles(), QStringList{"saved_all.xml"});
  EXPECT_EQ(fresh.form->statusText(1), QStringLiteral("Сохранены все файлы"));
  ASSERT_FALSE(fresh.prompt.messages.isEmpty());
  EXPECT_TRUE(fresh.prompt.messages.last().startsWith(QStringLiteral("Окончена запись файла\rsaved_all.xml\r")));
  EXPECT_FALSE(fresh.store.FLAG_SAVE_ALL);

  // The file holds the loaded parameters: dragged onto "Параметры" (XML
  // mode on), it brings them back after they were spoilt.
  fresh.store.params.PARAMCONFTX = TPARAMCONFTX{};
  fresh.store.params.PARAMCOMMTX = TPARAMCOMMTX{};
  ASSERT_NE(bytes(fresh.store.params.PARAMCONFTX), conf);
  fresh.tree->actXml->trigger();
  const QModelIndex node = fresh.tree->model.findNode(QStringLiteral("saved_all.xml"));
  ASSERT_TRUE(node.isValid());
  const QModelIndex params = fresh.tree->model.findNode(QStringLiteral("Параметры"));
  std::unique_ptr<QMimeData> drag(fresh.tree->model.mimeData({node}));
  ASSERT_TRUE(drag);
  ASSERT_TRUE(fresh.tree->model.canDropMimeData(drag.get(), Qt::CopyAction, -1, 0, params));
  ASSERT_TRUE(fresh.tree->model.dropMimeData(drag.get(), Qt::CopyAction, -1, 0, params));
  QCoreApplication::processEvents();
  EXPECT_EQ(bytes(fresh.store.params.PARAMCONFTX), conf);
  EXPECT_EQ(bytes(fresh.store.params.PARAMCOMMTX), comm);
  EXPECT_TRUE(fresh.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\rsaved_all.xml\r")));
}

// A unit below firmware 7.0 reached over Ethernet: the version switches the
// link to the serial line, the engineer switches Ethernet back on, and the
// read-all reads the old journal its firmware keeps - it never asks for the
// version-7 journals the unit would refuse.
TEST(ReadAllE2E, OlderFirmwareOverTcpReadsItsOldJournal) {
  struct Case {
    SimKind kind;
    const char* version;
    int verPo;
    const char* kindVersion;
    QStringList present, absent;
  };
  const Case cases[] = {
      {SimKind::Tx, "6.3", 63, "_zarnik-tx_63", {"Param_tx.br", "Param_ln.br", "events_tx.br"},
       {"events_v7_tx.br", "izm_tx.br", "Param_tcp.br"}},
      {SimKind::Rx, "5.8", 58, "_zarnik-rx_58", {"Param_rx.br", "Param_ln.br", "events_rx.br"},
       {"events_v7_rx.br", "izm_rx.br", "Param_tcp.br"}},
  };
  for (const Case& c : cases) {
    Program pr(c.kind, c.version, Wire::Tcp);
    ASSERT_TRUE(pr.started());
    pr.prompt.questions.push_back(false);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == c.verPo; }, 10000)) << c.version;
    QTest::qWait(200);  // the version has switched the link to the serial line
    const TLink_mb& link = pr.app->controller->link();
    if (link.Mode_io != TLink_mb::ioTcp) pr.form->actionList().execute(QStringLiteral("aEthernet"));
    const int contexts = pr.app->controller->contextsReceived();
    ASSERT_TRUE(zltest::waitFor([&] { return pr.app->controller->contextsReceived() > contexts + 2; }, 10000))
        << c.version << " mode " << int(link.Mode_io);
    ASSERT_EQ(link.Mode_io, TLink_mb::ioTcp);
    ASSERT_TRUE(zltest::waitFor([&] { return !pr.wiring->readAll.Timer2.isActive(); }, 5000));
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished()) << c.version << " " << pr.form->statusText(1).toStdString();
    EXPECT_EQ(pr.app->controller->link().Mode_io, TLink_mb::ioTcp);
    EXPECT_EQ(pr.wiring->readAll.CNT_PROGRESS, 100) << c.version;
    EXPECT_GE(pr.sentCount("rdEvent"), 1) << c.version;
    EXPECT_EQ(pr.sentCount("wrEventTail"), 0) << c.version;
    EXPECT_EQ(pr.sentCount("rdPix"), 0) << c.version;
    expectEntries(pr, c.kindVersion, c.present, c.absent);
  }
}

// The unit refuses a request a read-all stage waits for (its reply carries
// the function code OR 0x80): the read-all ends at once naming the stage,
// keeps what it saved, decodes nothing of the refusal, and the next read-all
// runs through once the unit serves the request again.
TEST(ReadAllE2E, RefusedStageEndsTheReadAllAndTheNextOneRuns) {
  struct Case {
    const char* what;
    uint8_t func;
    int addr;  // -1: any
    const char* stage;
    TSTAGE_REQ at;
  };
  const Case cases[] = {
      {"parameter read", FN_READ_DATA_HOST_RAM, RAM_PARAM_BLOCK, "Параметры Tx", ST_PARAM_TX},
      {"journal selection", FN_WRITE_TAIL_EVENT_BUF, -1, "ЖС срабатываний вер.7", ST_EV7_0},
      {"journal block", FN_READ_DATA_HOST_EVENT_BUF, -1, "ЖС срабатываний вер.7", ST_EV7_0},
      {"measurements", FN_READ_DATA_SERIAL_FRAM, -1, "Измерения", ST_PIX},
  };
  auto bytes = [](const auto& r) { return QByteArray(reinterpret_cast<const char*>(&r), sizeof r); };
  for (const Case& c : cases) {
    Program pr(SimKind::Tx, "7.0", Wire::Tcp, 100);
    ASSERT_TRUE(pr.started());
    pr.prompt.questions.push_back(false);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
    // The parameters as read at the start.
    const QByteArray zeros = bytes(TPARAMCONFTX{});
    ASSERT_TRUE(zltest::waitFor([&] { return bytes(pr.store.params.PARAMCONFTX) != zeros; }, 10000));
    const QByteArray conf = bytes(pr.store.params.PARAMCONFTX), comm = bytes(pr.store.params.PARAMCOMMTX);
    bool hit = false;
    pr.unit().setRefusal([&c, &hit](uint8_t, uint8_t func, int addr) {
      const bool r = func == c.func && (c.addr < 0 || addr == c.addr);
      hit = hit || r;
      return r;
    });
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished(10000)) << c.what;
    EXPECT_TRUE(hit) << c.what;
    EXPECT_EQ(pr.form->statusText(1), QStringLiteral("Аппарат отклонил запрос: чтение прервано на этапе \"") +
                                          QString::fromUtf8(c.stage) + QLatin1Char('"'))
        << c.what;
    EXPECT_EQ(pr.wiring->readAll.STAGE_REQ, ST_NONE);
    EXPECT_FALSE(pr.store.FLAG_SAVE_ALL || pr.store.FLAG_SAVE_PARAM || pr.store.FLAG_SAVE_EVENT ||
                 pr.store.FLAG_SAVE_EVENT_V7 || pr.store.FLAG_SAVE_PIX)
        << c.what;
    EXPECT_FALSE(QApplication::overrideCursor()) << c.what;
    EXPECT_TRUE(pr.archives().isEmpty()) << c.what;
    // The half-read folder goes with the read, whatever was saved into it.
    EXPECT_TRUE(pr.folders().isEmpty()) << c.what;
    ASSERT_FALSE(pr.prompt.errors.isEmpty()) << c.what;
    EXPECT_EQ(pr.prompt.errors.last(),
              readall::failedText(c.at, QStringLiteral("аппарат отклонил запрос")))
        << c.what;
    // The refusal's bytes were not taken for parameters.
    EXPECT_EQ(bytes(pr.store.params.PARAMCONFTX), conf) << c.what;
    EXPECT_EQ(bytes(pr.store.params.PARAMCOMMTX), comm) << c.what;

    pr.unit().setRefusal(nullptr);
    for (const QString& f : pr.folders()) QDir(pr.files() + f).removeRecursively();
    pr.prompt.messages.clear();
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished()) << c.what;
    expectPixArchive(pr, 100);
  }
}

// "Загрузить всё" of a parameter archive: the parameter load deletes the
// unpacked folder itself, and the load-all reports no deletion error for it.
TEST(ReadAllE2E, LoadAllOfAParameterArchiveEndsWithoutAnError) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 20);
  Program fresh(SimKind::Tx, "7.0", Wire::Tcp, 0, false);
  ASSERT_TRUE(pr.started() && fresh.started());
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  pr.form->actionList().execute(QStringLiteral("aReadParamAll"));
  ASSERT_TRUE(pr.finished());
  ASSERT_EQ(pr.archives().size(), 1);
  const QString zip = pr.archives()[0];
  ASSERT_TRUE(zip.startsWith(QStringLiteral("Params_"))) << zip.toStdString();
  ASSERT_TRUE(QFile::copy(pr.files() + zip, fresh.files() + zip));

  fresh.prompt.openFiles.push_back(fresh.files() + zip);
  fresh.form->actionList().execute(QStringLiteral("aFileLoadAll"));
  EXPECT_EQ(fresh.form->statusText(1), QStringLiteral("Загружены все файлы"));
  EXPECT_NE(fresh.form->statusText(0), QStringLiteral("Ошибка удаления"));
  EXPECT_TRUE(fresh.folders().isEmpty()) << "the unpacked copy is deleted";
  EXPECT_TRUE(QFile::exists(fresh.files() + zip));
  auto bytes = [](const auto& r) { return QByteArray(reinterpret_cast<const char*>(&r), sizeof r); };
  EXPECT_EQ(bytes(fresh.store.params.PARAMCONFTX), bytes(pr.store.params.PARAMCONFTX));
  EXPECT_EQ(bytes(fresh.store.params.PARAMLN), bytes(pr.store.params.PARAMLN));
}
