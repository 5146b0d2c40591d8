// "Сохранить всё" on a bad line, end to end: the simulated unit loses or
// spoils a share of its replies (seeded), or drops the TCP connection, and
// the read-all still makes an archive that holds exactly what the unit
// keeps - or, when another unit answers after the reconnect, ends without one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/read_all.h"
#include "core/param_records.h"
#include "read_all_program.h"
#include "support/unit_archive.h"

namespace {

// Each reply is lost or spoilt with probability `rate`: half of it silences,
// half bad CRCs (drawn one after the other, so each takes 1 - sqrt(1 - rate)).
SimFaults lossyLine(double rate) {
  SimFaults f;
  const double each = 1.0 - std::sqrt(1.0 - rate);
  f.silence.rate = each;
  f.badCrc.rate = each;
  return f;
}

// The program linked to a transmitter 7.0, the save offer declined.
bool ready(Program& pr) {
  if (!pr.started()) return false;
  if (!zltest::waitFor([&] { return pr.store.VER_PO == 70 && pr.store.LINKED; }, 10000)) return false;
  pr.prompt.questions.push_back(false);
  return zltest::waitFor([&] { return pr.store.FLAG_CANCELED_SAVE_ALL; }, 10000);
}

QString archiveMismatch(Program& pr, int samples) {
  const QStringList zips = pr.archives();
  if (zips.size() != 1) return QStringLiteral("%1 archives; %2").arg(zips.size()).arg(pr.prompt.messages.join('|'));
  return zltest::txArchiveMismatch(pr.files() + zips[0], pr.unit(), samples);
}

}  // namespace

// Seeded runs with 30 % and 10 % of the replies lost or spoilt, for a unit
// that answers a repeated journal block request with the same block and one
// that answers it with the next: the archive is byte-exact each time, and the
// closing box tells how many retries it took.
struct LossyCase {
  double rate;
  uint32_t seed;
  SimRepeatedBlock repeated;
};

class ReadAllLossyLine : public ::testing::TestWithParam<LossyCase> {};

TEST_P(ReadAllLossyLine, StillGivesAByteExactArchive) {
  const LossyCase c = GetParam();
  constexpr int kSamples = 2 * PIX_PER_PAGE + 5;
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, kSamples, true, [&c](SimOptions& o, SimPacing&) {
    o.historyEvents = 40;
    o.repeatedBlock = c.repeated;
  });
  ASSERT_TRUE(ready(pr));
  pr.server().setFaultSeed(c.seed);
  pr.server().setFaults(lossyLine(c.rate));
  pr.form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(pr.finished(60000));
  pr.server().setFaults(SimFaults{});
  EXPECT_EQ(archiveMismatch(pr, kSamples), QString());
  EXPECT_TRUE(pr.folders().isEmpty());
  const int retries = pr.wiring->readAll.retries();
  // A line that loses almost a third of the replies costs stage retries.
  if (c.rate >= 0.3) {
    EXPECT_GT(retries, 0) << "the stages were tried again";
  }
  ASSERT_FALSE(pr.prompt.messages.isEmpty());
  EXPECT_EQ(pr.prompt.messages.last().endsWith(QLatin1Char('\r') + readall::retriesLine(retries)), retries > 0)
      << pr.prompt.messages.last().toStdString();
  std::printf("  %d %% seed %u: %d retries\n", int(c.rate * 100), c.seed, retries);
}

INSTANTIATE_TEST_SUITE_P(Seeded, ReadAllLossyLine,
                         ::testing::Values(LossyCase{0.30, 11, SimRepeatedBlock::Same},
                                           LossyCase{0.30, 12, SimRepeatedBlock::Next},
                                           LossyCase{0.10, 13, SimRepeatedBlock::Same},
                                           LossyCase{0.10, 14, SimRepeatedBlock::Next}));

// The TCP connection drops in the middle of a journal and of the
// measurements; the program reconnects to the same unit, the session holds,
// and the stage runs again - the journal from its beginning, the measurements
// from the page that was lost.
TEST(ReadAllFlakyE2E, DroppedConnectionToTheSameUnitRetriesTheStage) {
  struct Case {
    TSTAGE_REQ stage;
    int function;  // the reply that drops the connection
  };
  const Case cases[] = {{ST_EV7_1, 75}, {ST_PIX, 89}};
  constexpr int kSamples = 6 * PIX_PER_PAGE;
  for (const Case& c : cases) {
    Program pr(SimKind::Tx, "7.0", Wire::Tcp, kSamples, true,
               [](SimOptions& o, SimPacing&) { o.historyEvents = 120; });
    ASSERT_TRUE(ready(pr)) << c.stage;
    MainController& ctl = *pr.app->controller;
    ctl.setReconnectInterval(200);
    const int session = ctl.sessionNumber();
    pr.form->actionList().execute(QStringLiteral("aReadAll"));
    ASSERT_TRUE(zltest::waitFor([&] { return pr.wiring->readAll.STAGE_REQ == c.stage; }, 20000)) << c.stage;
    if (c.stage == ST_PIX) {
      ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount("rdPix") >= 3; }, 20000));
    }
    SimFaults drop;
    drop.onlyFunction = c.function;
    drop.drop.count = 1;
    pr.server().setFaults(drop);
    ASSERT_TRUE(zltest::waitFor([&] { return pr.wiring->readAll.waitingForUnit(); }, 10000)) << c.stage;
    EXPECT_TRUE(pr.wiring->readAll.running());
    ASSERT_TRUE(pr.finished(60000)) << c.stage;
    EXPECT_EQ(ctl.sessionNumber(), session) << "the same unit: the session went on";
    EXPECT_EQ(archiveMismatch(pr, kSamples), QString()) << c.stage;
    EXPECT_GE(pr.wiring->readAll.retries(), 1);
    EXPECT_TRUE(pr.prompt.messages.last().contains(QStringLiteral("Повторов чтения: "))) << c.stage;
  }
}

// After the reconnect another transmitter 7.0 answers - the same kind and
// firmware, other parameters: the read-all ends naming the reason, nothing
// is packed and no folder is left.
TEST(ReadAllFlakyE2E, AnotherUnitAfterTheReconnectEndsTheReadAll) {
  auto pr = std::make_unique<Program>(SimKind::Tx, "7.0", Wire::Tcp, 6 * PIX_PER_PAGE);
  ASSERT_TRUE(ready(*pr));
  MainController& ctl = *pr->app->controller;
  ctl.setReconnectInterval(200);
  pr->form->actionList().execute(QStringLiteral("aReadAll"));
  ASSERT_TRUE(zltest::waitFor([&] { return pr->sentCount("rdPix") >= 2; }, 20000));
  const uint16_t port = pr->server().port();
  pr->server().stop();
  ASSERT_TRUE(zltest::waitFor([&] { return pr->wiring->readAll.waitingForUnit(); }, 10000));

  SimUnit other(Program::options(SimKind::Tx, "7.0", 10));
  QByteArray block = other.hostRam(144, 145);
  block[40] = char(uint8_t(block[40]) ^ 0x01);
  QByteArray f;
  f.append(char(1)).append(char(FN_WRITE_DATA_HOST_RAM)).append(char(0)).append(char(144)).append(char(0));
  f.append(char(block.size())).append(block);
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
  f.append(char(crc >> 8)).append(char(crc & 0xFF));
  other.handleFrame(f);
  ASSERT_EQ(other.hostRam(144, 145), block);
  SimServer so(other);
  ASSERT_TRUE(so.startTcp(port));
  ASSERT_TRUE(pr->finished(20000));
  EXPECT_TRUE(pr->archives().isEmpty());
  EXPECT_TRUE(pr->folders().isEmpty());
  ASSERT_EQ(pr->prompt.errors.size(), 1);
  EXPECT_EQ(pr->prompt.errors[0], readall::failedText(ST_PIX, QStringLiteral("на линии другой аппарат")));
  pr.reset();
  so.stop();
}
