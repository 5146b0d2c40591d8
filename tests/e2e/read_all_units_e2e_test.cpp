// "Сохранить всё" end to end under what a real line and real units do:
// seeded faults the link absorbs, a second unit in one session, a unit killed
// mid read-all, the journal selection kept per journal or shared, a serial
// line at 9600 baud, and a reconnect that keeps the session only for the
// same unit.
#include <gtest/gtest.h>

#include <cstring>
#include <zip.h>

#include <QApplication>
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

// The seeded faults (2 % of the replies lost, 2 % spoilt) cost resends, with
// the requests going out as fast as the line allows: the archive is still
// exact, over TCP and over a paced serial line.
TEST(ReadAllE2E, FaultsTheLinkAbsorbsLeaveTheArchiveExact) {
  {
    Program pr(SimKind::Tx, "7.0", Wire::Tcp, 4000);
    ASSERT_TRUE(pr.started());
    EXPECT_FALSE(pr.app->controller->link().tickExchange()) << "the fast exchange is the default";
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
    pr.prompt.questions.push_back(false);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
    pr.server().setFaults(seededFaults());
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished(60000));
    expectPixArchive(pr, 4000);
    // 63 pages with samples and one of zeros; the faults cost resends.
    EXPECT_GT(pr.sentCount("rdPix"), 64);
  }
  {
    Program pr(SimKind::Tx, "7.0", Wire::Pty, 400, true, [](SimOptions& o, SimPacing& p) {
      o.historyEvents = 60;
      p.baud = 57600;
    });
    ASSERT_TRUE(pr.started());
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 20000));
    pr.prompt.questions.push_back(false);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 20000));
    pr.server().setFaults(seededFaults());
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished(120000));
    expectSerialArchive(pr, 400);
  }
}


// One window session, two units: unit A is read, then the engineer switches
// the link off and on to unit B (a receiver with empty journals, no samples
// and another serial number). Nothing of A is shown or saved as B's: B's
// archive holds B's records and B's serial number, and the editor holds B's
// parameters as soon as they are read, before any click.
TEST(ReadAllE2E, SecondUnitInOneWindowSessionGetsOnlyItsOwnData) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 200);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished(60000));
  ASSERT_EQ(pr.archives().size(), 1);
  const QString zipA = pr.archives()[0];
  ASSERT_FALSE(pr.store.JOURNAL.EVENTS[0].empty());
  ASSERT_EQ(pr.store.PIX.PIXLIST.size(), 200);

  SimOptions ob = Program::options(SimKind::Rx, "7.0", 0);
  ob.historyEvents = 0;
  SimUnit b(ob);
  SimServer sb(b);
  ASSERT_TRUE(sb.startTcp(0));
  pr.form->actionList().execute(QStringLiteral("aLink"));  // off
  ASSERT_FALSE(pr.store.LINKED);
  pr.form->edTcpPort->setText(QString::number(sb.port()));
  pr.form->actionList().execute(QStringLiteral("aLink"));  // on, to unit B
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.BRX && pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  // The new session holds nothing of A.
  for (int page = 0; page < 3; ++page) EXPECT_TRUE(pr.store.JOURNAL.EVENTS[page].empty()) << page;
  EXPECT_TRUE(pr.store.PIX.PIXLIST.isEmpty());
  EXPECT_TRUE(pr.store.PASSPORT.S_NUM.isEmpty());
  EXPECT_TRUE(passport::fieldText(pr.store.PASSPORT.INFO, IF_DEVNUM).isEmpty());
  // B's receiver block reaches the records (and with them the editor) by itself.
  const QByteArray confB = b.hostRam(144, LENGHT_CONF_RX_V70);
  ASSERT_TRUE(zltest::waitFor([&] {
    return QByteArray(reinterpret_cast<const char*>(&pr.store.params.PARAMCONFRX), LENGHT_CONF_RX_V70) == confB;
  }, 10000));
  EXPECT_EQ(pr.view->pixWidget() ? pr.view->pixWidget()->ListPix->model()->rowCount() : 0, 0);

  pr.prompt.inputs.push_back({true, QStringLiteral("B-5")});  // "Введите серийный номер"
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished(60000));
  QStringList zips = pr.archives();
  zips.removeAll(zipA);
  ASSERT_EQ(zips.size(), 1);
  const QString zipB = zips[0];
  EXPECT_TRUE(zipB.startsWith(QStringLiteral("B-5_"))) << zipB.toStdString();
  EXPECT_TRUE(zipB.endsWith(QStringLiteral("_zarnik-rx_70.zip"))) << zipB.toStdString();
  const auto fa = archiveFiles(pr, zipA), fb = archiveFiles(pr, zipB);
  EXPECT_EQ(fb.count(QStringLiteral("Param_tx.br")), 0u);
  ASSERT_EQ(fb.count(QStringLiteral("Param_rx.br")), 1u);
  EXPECT_EQ(fb.at(QStringLiteral("Param_rx.br")).left(LENGHT_CONF_RX_V70).toHex(), confB.toHex());
  // No samples: the count is 0 and the text export lists none.
  const QByteArray izm = fileStartingWith(fb, QStringLiteral("izm_rx.br"), QString());
  ASSERT_EQ(izm.size(), 12);
  EXPECT_EQ(izm.mid(8, 4), QByteArray(4, '\0'));
  EXPECT_TRUE(fileStartingWith(fb, QStringLiteral("izm_rx_"), QStringLiteral(".csv"))
                  .contains("----- Журнал измерений из 0 событий -----;"));
  // No events: B's journal files are those of empty journals, far smaller than A's.
  const QByteArray evA = fileStartingWith(fa, QStringLiteral("events_v7_tx.br"), QString());
  const QByteArray evB = fileStartingWith(fb, QStringLiteral("events_v7_rx.br"), QString());
  ASSERT_NE(evB, QByteArray("<missing>"));
  EXPECT_LT(evB.size() + 12 * 100, evA.size());
  for (int page = 0; page < 3; ++page) EXPECT_TRUE(pr.store.JOURNAL.EVENTS[page].empty()) << page;
  // The passport saved with B names B.
  EXPECT_TRUE(fileStartingWith(fb, QStringLiteral("Info_rx.br"), QString()).contains("B-5"));
  EXPECT_FALSE(fileStartingWith(fb, QStringLiteral("Info_rx.br"), QString()).contains("1234"));
  sb.stop();
}

// A second unit in one window session, the engineer's name and the unit's
// serial number typed in the passport before "Сохранить всё": nothing asks
// for the number again, the archive is named by it, its passport file holds
// what was typed, and the next XML is proposed under the same number.
TEST(ReadAllE2E, TypedPassportNamesTheSecondUnitsArchiveAndItsXml) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 0);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));

  SimOptions ob = Program::options(SimKind::Rx, "7.0", 0);
  ob.historyEvents = 0;
  SimUnit b(ob);
  SimServer sb(b);
  ASSERT_TRUE(sb.startTcp(0));
  pr.form->actionList().execute(QStringLiteral("aLink"));  // off
  pr.form->edTcpPort->setText(QString::number(sb.port()));
  pr.form->actionList().execute(QStringLiteral("aLink"));  // on, to unit B
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.BRX && pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
  // Typed in the passport window and taken with "Далее".
  passport::setFieldText(pr.store.PASSPORT.INFO, IF_USER, QStringLiteral("Иванов И.И."));
  passport::setFieldText(pr.store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("SN-7001"));
  const int inputsBefore = int(pr.prompt.inputCaptions.size());
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished(60000));
  EXPECT_EQ(int(pr.prompt.inputCaptions.size()), inputsBefore) << "the typed number is not asked for";
  QString zip;
  for (const QString& z : pr.archives())
    if (z.endsWith(QStringLiteral("_zarnik-rx_70.zip"))) zip = z;
  ASSERT_FALSE(zip.isEmpty()) << pr.archives().join(' ').toStdString();
  EXPECT_TRUE(zip.startsWith(QStringLiteral("SN-7001_"))) << zip.toStdString();
  const QByteArray info = fileStartingWith(archiveFiles(pr, zip), QStringLiteral("Info_rx.br"), QString());
  EXPECT_TRUE(info.contains(QStringLiteral("Иванов И.И.").toUtf8()));
  EXPECT_TRUE(info.contains("SN-7001"));
  EXPECT_FALSE(info.contains(QStringLiteral("Неавторизованный").toUtf8()));
  EXPECT_EQ(passport::fieldText(pr.store.PASSPORT.INFO, IF_USER), QStringLiteral("Иванов И.И."));
  // The next XML of the visit carries the same number.
  pr.form->actionList().execute(QStringLiteral("aFileSaveXml"));
  ASSERT_FALSE(pr.prompt.saveProposals.isEmpty());
  EXPECT_TRUE(QFileInfo(pr.prompt.saveProposals.last()).fileName().startsWith(QStringLiteral("SN-7001_")))
      << pr.prompt.saveProposals.last().toStdString();
  sb.stop();
}

// The unit is killed in the middle of a read-all and another unit starts on
// the same port: the read-all waits for the unit, then ends with a box naming
// the stage and the other unit, nothing is packed and no folder is left; the
// automatic reconnect reaches the new unit as a new session, and a read-all
// of it then succeeds.
TEST(ReadAllE2E, UnitKilledMidReadAllAndAnotherOnTheSamePort) {
  auto pr = std::make_unique<Program>(SimKind::Tx, "7.0", Wire::Tcp, 4000);
  ASSERT_TRUE(pr->started());
  pr->app->controller->setReconnectInterval(200);
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.VER_PO == 70 && pr->store.LINKED; }, 10000));
  pr->prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  pr->form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(zltest::waitFor([&] { return pr->sentCount("rdPix") >= 3; }, 30000));
  const uint16_t port = pr->server().port();
  pr->server().stop();  // the unit is gone
  // The read waits for the same unit to come back.
  ASSERT_TRUE(zltest::waitFor([&] { return pr->wiring->readAll.waitingForUnit(); }, 10000));
  EXPECT_TRUE(pr->prompt.errors.isEmpty());

  // Another unit on the same port: a receiver. Its journals are empty, so
  // the idle journal polling of the new session shows no progress of its own
  // where the failed read's progress is checked.
  SimOptions rx = Program::options(SimKind::Rx, "7.0", 30);
  rx.historyEvents = 0;
  SimUnit c(rx);
  SimServer sc(c);
  ASSERT_TRUE(sc.startTcp(port));
  ASSERT_TRUE(pr->finished(15000));
  EXPECT_TRUE(pr->archives().isEmpty());
  EXPECT_TRUE(pr->folders().isEmpty()) << "no half-read folder in the archive root";
  ASSERT_EQ(pr->prompt.errors.size(), 1);
  EXPECT_EQ(pr->prompt.errors[0], readall::failedText(ST_PIX, QStringLiteral("на линии другой аппарат")));
  EXPECT_EQ(pr->form->lblProgress->text(), QString());
  EXPECT_FALSE(pr->form->ProgressBar1->isVisible());
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.BRX && pr->store.LINKED; }, 15000));
  EXPECT_FALSE(pr->wiring->readAll.running()) << "the reconnect resumes nothing";
  pr->prompt.inputs.push_back({true, QStringLiteral("C-1")});
  pr->form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr->finished(60000));
  ASSERT_EQ(pr->archives().size(), 1);
  EXPECT_TRUE(pr->archives()[0].startsWith(QStringLiteral("C-1_")));
  EXPECT_TRUE(pr->archives()[0].endsWith(QStringLiteral("_zarnik-rx_70.zip")));
  const auto files = archiveFiles(*pr, pr->archives()[0]);
  const QByteArray izm = fileStartingWith(files, QStringLiteral("izm_rx.br"), QString());
  EXPECT_EQ(izm.size(), 12 + 16 * 30);
  pr.reset();
  sc.stop();
}


// Units read the journal selection ("all" or "new") differently: some keep
// one for all three journals, some one per journal (the address names it).
// Either way the read-all takes every event of every journal exactly once,
// and afterwards the unit has nothing it counts as new.
TEST(ReadAllE2E, EveryJournalWholeWhicheverWayTheUnitKeepsItsSelection) {
  for (SimJournalSelection sel : {SimJournalSelection::PerJournal, SimJournalSelection::Shared}) {
    const char* what = sel == SimJournalSelection::PerJournal ? "per journal" : "shared";
    Program pr(SimKind::Tx, "7.0", Wire::Tcp, 50, true, [sel](SimOptions& o, SimPacing&) {
      o.journalSelection = sel;
      o.historyEvents = 400;
    });
    ASSERT_TRUE(pr.started());
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000));
    pr.prompt.questions.push_back(false);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000));
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(pr.finished(60000)) << what;
    ASSERT_EQ(pr.archives().size(), 1) << what;
    for (int page = 0; page < 3; ++page) {
      const QVector<TEVENT_V7> held = pr.unit().journal(page);
      ASSERT_GT(held.size(), 10) << what << " journal " << page;
      EXPECT_EQ(pr.store.JOURNAL.EVENTS[page].size(), size_t(held.size())) << what << " journal " << page;
      EXPECT_EQ(eventBytes(pr.store.JOURNAL.EVENTS[page]).toHex(), eventBytes(held).toHex()) << what << " " << page;
    }
    // The archive's journal file holds them all.
    const auto files = archiveFiles(pr, pr.archives()[0]);
    const QByteArray ev = fileStartingWith(files, QStringLiteral("events_v7_tx.br"), QString());
    int total = 0;
    for (int page = 0; page < 3; ++page) total += pr.unit().journal(page).size();
    EXPECT_GE(ev.size(), total * 12) << what;
    // Every journal is set back to new events: more polling brings no event twice.
    ASSERT_TRUE(pr.moreContextsFor(10));
    for (int page = 0; page < 3; ++page)
      EXPECT_EQ(pr.store.JOURNAL.EVENTS[page].size(), size_t(pr.unit().journal(page).size())) << what << " " << page;
  }
}

// A transmitter 7.0 on a serial line (a pseudo-terminal paced as 9600 bit/s,
// 8E2): the read-all drives the journal block reads itself (no Ethernet idle
// polling) and makes a byte-exact archive without the Ethernet board.
TEST(ReadAllE2E, TransmitterSevenOverASerialLineAt9600Baud) {
  Program pr(SimKind::Tx, "7.0", Wire::Pty, 40, true, [](SimOptions& o, SimPacing& p) {
    o.historyEvents = 30;
    p.baud = 9600;
  });
  ASSERT_TRUE(pr.started());

  QStringList linkLog;
  pr.app->controller->link().onLogLine = [&](const QString& l) {
    if (linkLog.size() > 200) linkLog.removeFirst();
    linkLog << l;
  };
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 20000));
  pr.prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 20000));
  EXPECT_EQ(pr.app->controller->link().Mode_io, TLink_mb::ioNormal) << "the serial line stays";
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished(120000));
  ASSERT_EQ(pr.archives().size(), 1) << pr.prompt.messages.join(QLatin1Char('|')).toStdString()
                                     << linkLog.mid(std::max<qsizetype>(0, linkLog.size() - 60)).join(QLatin1Char('\n')).toStdString();
  expectSerialArchive(pr, 40);
  // The board was not asked: no file of it, and the closing box says why.
  const auto files = archiveFiles(pr, pr.archives()[0]);
  EXPECT_EQ(files.count(QStringLiteral("Param_tcp.br")), 0u);
  EXPECT_EQ(files.count(QStringLiteral("Param_tx.br")), 1u);
  ASSERT_FALSE(pr.prompt.messages.isEmpty());
  EXPECT_TRUE(pr.prompt.messages.last().startsWith(QStringLiteral("Окончена запись файла\r")));
  EXPECT_TRUE(pr.prompt.messages.last().contains(
      QStringLiteral("Плата ПКД не прочитана (по последовательной линии она не отвечает): файл Param_tcp.br не записан")))
      << pr.prompt.messages.last().toStdString();

  // The archive loads into a fresh program, which names the absent file.
  Program fresh(SimKind::Tx, "7.0", Wire::Tcp, 0, false);
  ASSERT_TRUE(fresh.started());
  const QString zip = pr.archives()[0];
  ASSERT_TRUE(QFile::copy(pr.files() + zip, fresh.files() + zip));
  fresh.prompt.openFiles.push_back(fresh.files() + zip);
  fresh.form->actionList().execute(QStringLiteral("aFileLoadAll"));
  EXPECT_EQ(fresh.form->statusText(1), QStringLiteral("Загружены все файлы"));
  EXPECT_TRUE(fresh.prompt.errors.isEmpty()) << fresh.prompt.errors.join(QLatin1Char('|')).toStdString();
  ASSERT_FALSE(fresh.prompt.messages.isEmpty());
  EXPECT_TRUE(fresh.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\r") + zip));
  EXPECT_TRUE(fresh.prompt.messages.last().endsWith(
      QStringLiteral("\rВ архиве нет файлов:\rParam_tcp.br: параметры ПКД не прочитаны из аппарата")))
      << fresh.prompt.messages.last().toStdString();
  const QByteArray block = pr.unit().hostRam(144, 145);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&fresh.store.params.PARAMCONFTX), 28).toHex(), block.left(28).toHex());
  const TPARAMTCP zero{};
  EXPECT_EQ(std::memcmp(&fresh.store.params.PARAMTCP, &zero, sizeof zero), 0);
}

namespace {

// Writes bytes into the unit's host RAM as the program would (function 67).
void writeHostRam(SimUnit& u, int addr, const QByteArray& data) {
  QByteArray f;
  f.append(char(1)).append(char(FN_WRITE_DATA_HOST_RAM)).append(char(addr >> 8)).append(char(addr & 0xFF));
  f.append(char(data.size() >> 8)).append(char(data.size() & 0xFF)).append(data);
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
  f.append(char(crc >> 8)).append(char(crc & 0xFF));
  u.handleFrame(f);
}

}  // namespace

// After an automatic reconnect the session is kept only for the same unit:
// the same kind, firmware and parameter block. The unit coming back keeps
// what was read; another transmitter 7.0 with other parameters on the same
// port is a new session, and nothing of the first stays.
TEST(ReadAllE2E, ReconnectKeepsTheSessionOnlyForTheSameUnit) {
  auto pr = std::make_unique<Program>(SimKind::Tx, "7.0", Wire::Tcp, 50);
  ASSERT_TRUE(pr->started());
  MainController& ctl = *pr->app->controller;
  ctl.setReconnectInterval(200);
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.VER_PO == 70 && pr->store.LINKED; }, 10000));
  pr->prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  pr->form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr->finished(60000));
  const size_t events = pr->store.JOURNAL.EVENTS[0].size();
  ASSERT_GT(events, 0u);
  const int session = ctl.sessionNumber();

  // The same unit drops the connection and is back.
  SimFaults drop;
  drop.drop.count = 1;
  pr->server().setFaults(drop);
  ASSERT_TRUE(zltest::waitFor([&] { return ctl.linkState() == MainController::LinkState::Lost; }, 8000));
  ASSERT_TRUE(zltest::waitFor([&] { return ctl.linkState() == MainController::LinkState::Open; }, 8000));
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.LINKED && !ctl.sessionCheckPending(); }, 10000));
  EXPECT_EQ(ctl.sessionNumber(), session) << "the same unit: the session goes on";
  EXPECT_EQ(pr->store.JOURNAL.EVENTS[0].size(), events);
  EXPECT_EQ(passport::fieldText(pr->store.PASSPORT.INFO, IF_DEVNUM), QStringLiteral("1234"));

  // Another transmitter 7.0, other parameters, on the same port.
  const uint16_t port = pr->server().port();
  SimUnit other(Program::options(SimKind::Tx, "7.0", 10));
  QByteArray block = other.hostRam(144, 145);
  block[40] = char(uint8_t(block[40]) ^ 0x01);
  writeHostRam(other, 144, block);
  ASSERT_EQ(other.hostRam(144, 145), block);
  pr->server().stop();
  ASSERT_TRUE(zltest::waitFor([&] { return ctl.linkState() == MainController::LinkState::Lost; }, 8000));
  SimServer so(other);
  ASSERT_TRUE(so.startTcp(port));
  ASSERT_TRUE(zltest::waitFor([&] { return ctl.sessionNumber() > session; }, 15000)) << "another unit: a new session";
  EXPECT_TRUE(pr->store.JOURNAL.EVENTS[0].empty());
  EXPECT_TRUE(passport::fieldText(pr->store.PASSPORT.INFO, IF_DEVNUM).isEmpty());
  // The new unit's own parameters are read again and shown.
  const QByteArray conf = block.left(28);
  ASSERT_TRUE(zltest::waitFor([&] {
    return QByteArray(reinterpret_cast<const char*>(&pr->store.params.PARAMCONFTX), 28) == conf &&
           QByteArray(reinterpret_cast<const char*>(&pr->store.params.PARAMCOMMTX), 113) == block.mid(32, 113);
  }, 10000));
  pr.reset();
  so.stop();
}

// The serial number asked at the start of a read-all is answered only after
// another unit has come on the line: the read-all ends saying why,
// nothing of it starts for the new unit, and the number typed names nothing
// of the new unit.
TEST(ReadAllE2E, SerialNumberTypedAfterAnotherUnitCameOnNamesNothing) {
  auto pr = std::make_unique<Program>(SimKind::Tx, "7.0", Wire::Tcp, 30);
  ASSERT_TRUE(pr->started());
  pr->app->controller->setReconnectInterval(200);
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.VER_PO == 70 && pr->store.LINKED; }, 10000));
  pr->prompt.questions.push_back(false);
  ASSERT_TRUE(zltest::waitFor([&] { return pr->store.FLAG_CANCELED_SAVE_ALL; }, 10000));
  // A passport with no number and no vendor: the read-all asks for the number.
  passport::setFieldText(pr->store.PASSPORT.INFO, IF_DEVNUM, QString());
  passport::setFieldText(pr->store.PASSPORT.INFO, IF_VENDOR, QString());
  pr->store.PASSPORT.S_NUM.clear();

  const uint16_t port = pr->server().port();
  SimOptions rx = Program::options(SimKind::Rx, "7.0", 30);
  rx.historyEvents = 0;
  SimUnit c(rx);
  SimServer sc(c);
  int asked = 0;
  pr->prompt.onInput = [&](const QString&) {
    // Asked again while the first is open: the new unit's own save offer.
    if (++asked > 1) return TextAnswer{false, QString()};
    pr->prompt.questions.push_back(false);  // ... which is declined
    const int session = pr->app->controller->sessionNumber();
    pr->server().stop();
    EXPECT_TRUE(zltest::waitFor(
        [&] { return pr->app->controller->linkState() == MainController::LinkState::Lost; }, 10000));
    EXPECT_TRUE(sc.startTcp(port));
    EXPECT_TRUE(zltest::waitFor(
        [&] { return pr->app->controller->sessionNumber() > session && pr->store.BRX && pr->store.LINKED; }, 15000));
    return TextAnswer{true, QStringLiteral("A-1")};
  };
  pr->form->actionList().execute(QStringLiteral("aReadAll"));
  pr->prompt.onInput = nullptr;
  ASSERT_GE(asked, 1);
  EXPECT_FALSE(pr->wiring->readAll.running());
  EXPECT_FALSE(pr->store.jobs.busy());
  ASSERT_TRUE(pr->moreContextsFor(5));
  EXPECT_EQ(pr->sentCount(QStringLiteral("rdPix")), 0) << "no read-all ran for the new unit";
  EXPECT_TRUE(pr->archives().isEmpty());
  EXPECT_TRUE(pr->folders().isEmpty());
  EXPECT_NE(passport::fieldText(pr->store.PASSPORT.INFO, IF_DEVNUM).trimmed(), QStringLiteral("A-1"));
  EXPECT_NE(pr->store.PASSPORT.S_NUM, QStringLiteral("A-1"));
  // The read-all ended saying why (the connection lost, or another unit).
  ASSERT_FALSE(pr->prompt.errors.isEmpty());
  EXPECT_TRUE(pr->prompt.errors[0].contains(QStringLiteral("Архив не создан"))) << pr->prompt.errors[0].toStdString();
  pr.reset();
  sc.stop();
}
