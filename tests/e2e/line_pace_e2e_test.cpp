// The program on lines that hand the unit's replies on slowly, or on a unit
// that needs a pause between exchanges: the read-all comes out byte-exact at
// the default pace, and the pace falls back to the polling ticks where the
// unit cannot keep up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "byte_relay.h"
#include "read_all_checks.h"
#include "read_all_program.h"
#include "tests/cli/cli_run_support.h"

using namespace readalle2e;

namespace {

// Watches the exchange log of the program: the rejected replies and the
// pace's fall-back.
struct LogWatch {
  int rejected = 0;
  int fallbacks = 0;
  void attach(Program& pr) {
    TLink_mb& link = pr.app->controller->link();
    auto previous = link.onLogLine;
    link.onLogLine = [this, previous](const QString& l) {
      if (previous) previous(l);
      if (l.contains(QStringLiteral("Ошибка приема"))) ++rejected;
      // The engine's own line (the status panel's text is mirrored too).
      if (l.startsWith(QStringLiteral("!!!")) && l.contains(TLink_mb::kPaceFallbackText)) ++fallbacks;
    };
  }
};

// The save offer accepted, the read-all runs to its end: the archive is
// exact and no reply was judged before it was complete.
void readAllWhole(Program& pr, const LogWatch& log) {
  pr.prompt.questions.push_back(true);  // the save offer: OK
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.prompt.asked.isEmpty(); }, 20000));
  ASSERT_TRUE(zltest::waitFor([&] { return pr.store.FLAG_SAVE_ALL; }, 10000));
  ASSERT_TRUE(pr.finished(180000));
  expectPixArchive(pr, 20);
  EXPECT_EQ(log.rejected, 0) << "no reply was judged before it was complete";
}

// A unit whose replies come one byte every millisecond (a serial-to-Ethernet
// converter at 9600 bit/s hands them on so): the read-all at the default
// (fast) pace takes every reply whole, however its bytes are cut.
TEST(LinePaceE2E, ReadAllFromAUnitThatSendsOneByteAMillisecond) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 20, true, [](SimOptions& o, SimPacing& p) {
    o.historyEvents = 12;
    p.trickleMs = 1;
  });
  ASSERT_TRUE(pr.started());
  LogWatch log;
  log.attach(pr);
  TLink_mb& link = pr.app->controller->link();
  EXPECT_FALSE(link.tickExchange()) << "the fast pace is the default";
  readAllWhole(pr, log);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(link.paceFellBack());
  EXPECT_FALSE(link.tickExchange());
}

// The same through a relay that hands the replies on one byte every
// millisecond, as a transparent serial-to-Ethernet converter does: the unit
// itself answers at once.
TEST(LinePaceE2E, ReadAllThroughARelayThatHandsOnOneByteAMillisecond) {
  ByteRelay relay;
  Program pr(
      SimKind::Tx, "7.0", Wire::Tcp, 20, true, [](SimOptions& o, SimPacing&) { o.historyEvents = 12; }, false,
      [&](uint16_t unitPort) { return relay.start(unitPort) ? relay.port() : uint16_t(0); });
  ASSERT_TRUE(pr.started());
  ASSERT_NE(relay.port(), 0);
  LogWatch log;
  log.attach(pr);
  TLink_mb& link = pr.app->controller->link();
  readAllWhole(pr, log);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(link.tickExchange());
}

// A unit that ignores a request coming sooner than 40 ms after its last
// reply: after two requests in a row left unanswered at the fast pace, and
// answered at the tick pace, the connection runs on the ticks; the read-all
// completes byte-exact, and the status panel and the exchange log say why.
TEST(LinePaceE2E, UnitNeedingAPauseBetweenExchangesPutsTheConnectionOnTheTicks) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 20, true, [](SimOptions& o, SimPacing& p) {
    o.historyEvents = 12;
    p.minGapMs = 40;
  });
  ASSERT_TRUE(pr.started());
  LogWatch log;
  log.attach(pr);
  TLink_mb& link = pr.app->controller->link();
  QStringList panel0;
  pr.prompt.questions.push_back(true);
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.prompt.asked.isEmpty(); }, 20000));
  ASSERT_TRUE(zltest::waitFor(
      [&] {
        if (panel0.isEmpty() || panel0.last() != pr.form->statusText(0)) panel0 << pr.form->statusText(0);
        return link.paceFellBack();
      },
      60000));
  EXPECT_EQ(pr.form->statusText(0), TLink_mb::kPaceFallbackText);
  EXPECT_EQ(log.fallbacks, 1);
  EXPECT_TRUE(link.tickExchange());
  ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount("rdPix") > 0; }, 60000));
  ASSERT_TRUE(pr.finished(180000));
  expectPixArchive(pr, 20);
  EXPECT_GT(pr.server().requestsIgnored(), 0);
  EXPECT_EQ(log.fallbacks, 1) << "once for the session, the program's reconnections included";
}

// A unit that keeps up is never put on the ticks, also when it stays silent
// now and then.
TEST(LinePaceE2E, UnitThatKeepsUpStaysAtTheFastPace) {
  Program pr(SimKind::Tx, "7.0", Wire::Tcp, 20, true, [](SimOptions& o, SimPacing&) { o.historyEvents = 12; });
  ASSERT_TRUE(pr.started());
  SimFaults f;
  f.silence.count = 1;
  pr.server().setFaults(f);
  pr.prompt.questions.push_back(true);
  ASSERT_TRUE(zltest::waitFor([&] { return !pr.prompt.asked.isEmpty(); }, 20000));
  ASSERT_TRUE(zltest::waitFor([&] { return pr.sentCount("rdPix") > 0; }, 30000));
  ASSERT_TRUE(pr.finished(60000));
  expectPixArchive(pr, 20);
  EXPECT_FALSE(pr.app->controller->link().paceFellBack());
}

// Two programs on one pseudo-terminal: the window holds the line, so
// zarnik-cli is refused with an error naming the port; once the window's
// "Отключить" lets the line go, zarnik-cli opens it at once and reads the unit.
TEST(LinePaceE2E, SecondProgramOnTheLineIsRefusedUntilTheFirstLetsItGo) {
  Program pr(SimKind::Tx, "7.0", Wire::Pty, 20);
  ASSERT_TRUE(pr.started());
  ASSERT_TRUE(pr.moreContextsFor(1));
  const QString device = pr.server().slavePath();
  QTemporaryDir data;
  const QStringList args{"info", "--data-dir", data.path(), "--port", device, "--timeout", "20"};
  clirun::CliResult busy = clirun::runLooping(args);
  EXPECT_NE(busy.code, 0);
  EXPECT_TRUE((busy.out + busy.err).contains(device + QStringLiteral(": the line is in use by another program")))
      << (busy.out + busy.err).toStdString();
  ASSERT_TRUE(pr.moreContextsFor(1)) << "the window goes on polling its unit";

  pr.app->controller->aLinkExecute();  // "Отключить"
  ASSERT_FALSE(pr.app->controller->connectionOpen());
  clirun::CliResult ok = clirun::runLooping(args);
  EXPECT_EQ(ok.code, 0) << (ok.out + ok.err).toStdString();
  EXPECT_TRUE(ok.out.contains(QStringLiteral("7.0"))) << ok.out.toStdString();

  // Now another program holds the line (with flock, as the other programs
  // of the line do): the window's "Подключить" tells why, in Russian.
  const int held = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  pr.app->controller->aLinkExecute();
  EXPECT_FALSE(pr.app->controller->connectionOpen());
  EXPECT_TRUE(pr.form->statusText(0).startsWith(
      QStringLiteral("Не удалось открыть порт %1: порт занят другой программой").arg(device)))
      << pr.form->statusText(0).toStdString();
  ::close(held);
  pr.app->controller->aLinkExecute();
  EXPECT_TRUE(pr.app->controller->connectionOpen());
  EXPECT_TRUE(pr.moreContextsFor(1));
}

}  // namespace
