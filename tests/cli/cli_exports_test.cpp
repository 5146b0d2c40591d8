// zarnik-cli "pix export" and "journal export --new" against simulated
// units: the measurement export equals the window's export of the same
// samples, and the new-events export gives each event once.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/store.h"
#include "common/crc16.h"
#include "cli_run_support.h"
#include "journal/pix_controller.h"
#include "journal/pix_list.h"
#include "link/link_mb.h"
#include "link/request.h"
#include "tests/app/scripted_prompt.h"

using namespace clirun;

namespace {

// The unit's FRAM page as it answers "rdPix".
QByteArray framPage(SimUnit& u, int page) {
  // The page number goes out high byte first: page 300 (0x012C) is sent as 0x01, 0x2C.
  QByteArray f;
  f.append(char(1)).append(char(89)).append(char(page >> 8)).append(char(page & 0xFF)).append(char(4)).append(char(0));
  // Taken before the two CRC bytes are appended, so it covers just the six bytes above; the CRC
  // also goes high byte first.
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
  f.append(char(crc >> 8)).append(char(crc & 0xFF));
  const QByteArray r = u.handleFrame(f);
  // Drops the reply's four leading bytes and two trailing ones, leaving the page data. An empty
  // reply gives an empty array, which the caller's size check takes as the end of the samples.
  return r.mid(4, r.size() - 6);
}

// The window's save of the unit's samples: the list the page scan makes,
// drawn and saved by the window's measurement controller into dir.
QString windowsPixExport(SimUnit& u, bool tx, const QString& dir) {
  TStore store;
  store.VER_PO = 70;
  store.BTX = tx;
  store.BRX = !tx;
  // END_PIX is itself a valid page, hence the inclusive bound.
  for (int page = START_PIX; page <= END_PIX; ++page) {
    const QByteArray b = framPage(u, page);
    const int k = CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()), store.PIX.PIXLIST);
    // Tested after the conversion, so a short last page still reaches the list before the scan
    // stops.
    if (k == 0 || b.size() < SIZE_PIX_PAGE) break;
  }
  // The controller needs a prompt, link and request object to be built, but the samples already
  // came through handleFrame, so no connection is opened here.
  ScriptedPrompt prompt;
  TLink_mb link;
  TReq_mb req(&link);
  PixController pix(store, prompt, link, req);
  pix.REFRESHPIX(store.PIX.PIXLIST);
  // These three hooks fix each variable part of the save path, so the path returned below can be
  // written out in advance. For a transmitter it is dir/Izm_unit/izm_tx_stamp.csv; changing a hook
  // means changing the return line too.
  pix.archive.filesDir = [dir] { return dir + "/"; };
  pix.archive.folderName = [] { return QStringLiteral("unit/"); };
  pix.archive.contextStamp = [] { return QStringLiteral("stamp"); };
  EXPECT_TRUE(pix.aFileSavePix());  // no packing routine: the folder stays
  return dir + "/Izm_unit/izm_" + (tx ? "tx" : "rx") + "_stamp.csv";
}

// The lines of an export without the moment of saving (date and time lines).
QStringList withoutSaveMoment(const QByteArray& text) {
  QStringList lines = QString::fromUtf8(text).split('\n');
  // The two exports are saved at different moments, so these lines would differ even for equal
  // samples. The other lines keep their order and are compared in full.
  lines.removeIf([](const QString& l) { return l.contains(QStringLiteral("сохранения")); });
  return lines;
}

TEST(CliPix, ExportEqualsTheWindowsExportOfTheSameSamples) {
  const struct {
    const char* name;
    SimKind kind;
    Wire wire;
  } cases[] = {{"Tx70Tcp", SimKind::Tx, Wire::Tcp}, {"Rx70Pty", SimKind::Rx, Wire::Pty}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own unit and temporary folder, so nothing carries over from the
    // transmitter to the receiver. Together the two cases cover both unit kinds and both wires.
    SimOnWire u(c.kind, "7.0", c.wire);
    ASSERT_TRUE(u.ok());
    QTemporaryDir tmp;
    const QString out = tmp.filePath("pix.csv");
    const CliResult r = run(QStringList{"pix", "export", out, "--data-dir", tmp.filePath("data")} + u.args());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("samples:    200")) << r.out.toStdString();
    const QByteArray cli = readAll(out);
    // Built from the same simulated unit the command has just read, so both files describe the
    // same samples.
    const QByteArray window = readAll(windowsPixExport(u.unit(), c.kind == SimKind::Tx, tmp.filePath("window")));
    // Two empty exports would compare equal, so the reference must hold text first.
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(withoutSaveMoment(cli), withoutSaveMoment(window));
    // Counts the sample rows. The multiline option lets ^ match at every line start, so a row
    // beginning "  0042; " counts once, while header lines do not.
    EXPECT_EQ(QString::fromUtf8(cli).count(QRegularExpression("^ +\\d{4}; ", QRegularExpression::MultilineOption)), 200);
  }
}

TEST(CliPix, RefusedWhereTheUnitKeepsNoSamples) {
  SimOnWire u(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const CliResult r = run(QStringList{"pix", "export", tmp.filePath("p.csv"), "--data-dir", tmp.path()} + u.args());
  // The unit answers but has nothing to give, which is exit code 1; a wrong command line ends with
  // 2.
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("measurements failed: units below version 7.0 keep no measurement samples"))
      << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(tmp.filePath("p.csv")));
}

int journalEvents(SimUnit& u) {
  int n = 0;
  for (int p = 0; p < MAX_PAGE_EV; ++p) n += int(u.journal(p).size());
  return n;
}

// Without a match the capture is empty and toInt gives 0, so callers assert the exit code first.
int newEventsOf(const CliResult& r) { return QRegularExpression("new events: (\\d+)").match(r.out).captured(1).toInt(); }

// Each event once: the first run gives every stored event, the second none,
// and after one more event happens, exactly that one.
TEST(CliJournalNew, EachEventIsExportedOnce) {
  SimOnWire u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  // All three runs share this data directory. What was already exported is remembered between runs
  // there, so a fresh directory for each run would make every event new again.
  const QStringList common = QStringList{"--data-dir", tmp.filePath("data")} + u.args();
  const int stored = journalEvents(u.unit());
  // Makes sure the first export has plenty of events to carry.
  ASSERT_GT(stored, 100);

  CliResult r = run(QStringList{"journal", "export", "--new", tmp.filePath("1.csv")} + common);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(newEventsOf(r), stored) << r.out.toStdString();
  const QString first = QString::fromUtf8(readAll(tmp.filePath("1.csv")));
  // Journal pages 0, 1 and 2 each get a heading with their own event count, checked here against
  // the unit.
  EXPECT_TRUE(first.contains(QStringLiteral("----- Журнал срабатываний из %1 событий").arg(u.unit().journal(0).size())));
  EXPECT_TRUE(first.contains(QStringLiteral("----- Оперативный журнал из %1 событий").arg(u.unit().journal(1).size())));
  EXPECT_TRUE(first.contains(QStringLiteral("----- Технологический журнал из %1 событий").arg(u.unit().journal(2).size())));

  r = run(QStringList{"journal", "export", "--new", tmp.filePath("2.csv")} + common);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(newEventsOf(r), 0) << r.out.toStdString();
  const QString second = QString::fromUtf8(readAll(tmp.filePath("2.csv")));
  // An export with nothing new still writes the file, with all three headings at zero.
  EXPECT_EQ(second.count(QStringLiteral(" из 0 событий -----;")), 3);

  u.unit().addEvent(MSK_EV_KPA, 1, 5);  // a command: the trip journal
  r = run(QStringList{"journal", "export", "--new", tmp.filePath("3.csv")} + common);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(newEventsOf(r), 1) << r.out.toStdString();
  // The counts follow page order, so the added event must land in the first journal and leave the
  // other two at zero.
  EXPECT_TRUE(r.out.contains("(journals: 1, 0, 0)")) << r.out.toStdString();

  // No journal files of the window are left: a "new" read saves nothing.
  EXPECT_FALSE(QDir(tmp.filePath("data/Files")).exists() &&
               !QDir(tmp.filePath("data/Files")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(CliJournalNew, OldRingHasNoNewEvents) {
  SimOnWire u(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const CliResult r = run(QStringList{"journal", "export", "--new", tmp.filePath("j.csv"), "--data-dir", tmp.path()} + u.args());
  // Here the option itself does not fit the unit, so the code is 2, unlike the refused measurement
  // export with its 1.
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.contains("--new does not apply")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(tmp.filePath("j.csv")));
}

TEST(CliExportsUsage, UsageErrorsAndHelp) {
  QTemporaryDir tmp;
  const struct {
    QStringList args;
    int code;
    const char* says;
  } cases[] = {
      {{"pix", "--tcp", "127.0.0.1:1"}, 2, "needs the word \"export\""},
      {{"pix", "export", "--tcp", "127.0.0.1:1"}, 2, "no output file given"},
      {{"pix", "export", "a.csv", "b.csv", "--tcp", "127.0.0.1:1"}, 2, "one output file only"},
      {{"pix", "export", "a.csv", "--new", "--tcp", "127.0.0.1:1"}, 2, "unknown argument"},
      {{"journal", "export", "--new", "--tcp", "127.0.0.1:1"}, 2, "no output file given"},
      {{"pix", "--help"}, 0, "Usage: zarnik-cli pix export"},
      {{"help", "pix"}, 0, "Usage: zarnik-cli pix export"},
      {{"journal", "export", "--help"}, 0, "--new"},
      {{"--help"}, 0, "params import FILE.xml --yes"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    // Errors are looked for in stderr and help in stdout, so text sent to the wrong stream fails
    // the case.
    EXPECT_TRUE((c.code ? r.err : r.out).contains(QLatin1String(c.says))) << (r.err + r.out).toStdString();
  }
}

}  // namespace
