// The fleet at the size of a service department: 1 000 archives (10 units ×
// 100 visits, three journals of 1 000 events each) indexed into SQLite and
// into a private PostgreSQL server (started here as the tests start it).
// Prints each target beside its figure, the two databases side by side:
// full index <= 20 s (zarnik-cli fleet index, a process of its own, whose
// peak memory is the memory figure: <= 200 MB), a rescan with nothing new
// <= 0.5 s, an event search by a word (median) <= 100 ms and one unit's
// history <= 20 ms. Usage: fleet_bench [UNITS VISITS] (default 10 100).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_stats.h"
#include "fleet/fleet_db.h"
#include "fleet/fleet_index.h"
#include "fleet/fleet_queries.h"
#include "tests/fleet/fleet_fixture.h"
#include "tests/fleet/pg_cluster.h"

extern char** environ;

namespace {

// The fleet's size; fleet_bench UNITS VISITS runs a smaller one (a check of
// the bench itself, not its figures).
int unitCount = 10;
int visitCount = 100;
constexpr int kExtraPerJournal = 999;  // with the fixture's own events: about 1 000 per journal

struct Figures {
  double indexS = 0, rescanS = 0, searchMs = 0, historyMs = 0, peakMb = 0;
  QString error;
};

// Runs zarnik-cli to its end; seconds taken and its peak resident memory.
bool runCli(const QStringList& args, double* seconds, double* peakMb) {
  std::vector<QByteArray> store;
  store.push_back(QFile::encodeName(QStringLiteral(ZL_CLI_BIN_PATH)));
  for (const QString& a : args) store.push_back(a.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& b : store) argv.push_back(b.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return false;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return false;
  *seconds = t.elapsed() / 1000.0;
  *peakMb = ru.ru_maxrss / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

Figures measure(const QString& url, const QString& files) {
  Figures f;
  if (!runCli({"fleet", "index", files, "--db", url}, &f.indexS, &f.peakMb)) {
    f.error = QStringLiteral("index failed");
    return f;
  }
  fleet::DbTarget target;
  QString why;
  fleet::FleetDb db;
  if (!fleet::parseTarget(url, &target, &why) || !db.open(target, &why)) {
    f.error = why;
    return f;
  }
  bench::Figure rescan, search, history;
  for (int run = 0; run <= bench::measuredRuns(); ++run) {
    QElapsedTimer t;
    t.start();
    const fleet::IndexStats st = fleet::indexFolders(db, {files});
    const double s = t.nsecsElapsed() / 1e9;
    if (st.unchanged != st.found) f.error = QStringLiteral("a rescan read something");
    fleet::EventQuery q;
    q.text = QStringLiteral("доступе");
    std::vector<fleet::EventRow> rows;
    t.restart();
    fleet::events(db, q, &rows, &why);
    const double sm = t.nsecsElapsed() / 1e6;
    if (rows.size() != 1) f.error = QStringLiteral("the search found %1 events").arg(rows.size());
    std::vector<fleet::VisitRow> visits;
    t.restart();
    fleet::history(db, fleettest::kSpecialSerial, QString(), &visits, &why);
    const double hm = t.nsecsElapsed() / 1e6;
    if (visits.size() != size_t(visitCount)) f.error = QStringLiteral("history has %1 visits").arg(visits.size());
    if (run == 0) continue;  // the warm-up
    rescan.add(s);
    search.add(sm);
    history.add(hm);
  }
  f.rescanS = rescan.median();
  f.searchMs = search.median();
  f.historyMs = history.median();
  return f;
}

void row(const char* what, const char* target, double a, double b, const char* fmt) {
  char x[64], y[64];
  std::snprintf(x, sizeof x, fmt, a);
  std::snprintf(y, sizeof y, fmt, b);
  std::printf("%-34s %-12s %14s %14s\n", what, target, x, y);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3) {
    unitCount = std::max(2, atoi(argv[1]));
    visitCount = std::max(8, atoi(argv[2]));
  }
  QTemporaryDir tmp;
  const QString files = tmp.filePath("Files");
  std::vector<fleettest::UnitSpec> units;
  for (int u = 0; u < unitCount; ++u) {
    const bool tx = u < unitCount / 2;
    const QString serial = u == 1 ? fleettest::kSpecialSerial : QString::number(3000 + u);
    units.push_back({tx ? "Tx" : "Rx", serial, tx ? "tx" : "rx"});
  }
  std::printf("writing %d archives...\n", unitCount * visitCount);
  std::fflush(stdout);
  for (const fleettest::UnitSpec& u : units)
    for (int v = 0; v < visitCount; ++v)
      if (!fleettest::writeVisit(files, u, v, kExtraPerJournal)) {
        std::fprintf(stderr, "fleet_bench: cannot write the archives\n");
        return 1;
      }
  QDir(files + "/scratch").removeRecursively();

  pgtest::Cluster server;
  if (!server.start()) {
    std::fprintf(stderr, "fleet_bench: the PostgreSQL server did not start: %s\n", qPrintable(server.error()));
    return 1;
  }
  const Figures lite = measure(tmp.filePath("fleet.sqlite"), files);
  const Figures pg = measure(server.createDatabase("fleet_bench"), files);
  server.stop();

  std::printf("\n%d archives (%d units x %d visits, 3 x %d events each)\n", unitCount * visitCount, unitCount, visitCount,
              kExtraPerJournal + 1);
  std::printf("%-34s %-12s %14s %14s\n", "", "target", "SQLite", "PostgreSQL");
  row("full index, s", "<= 20", lite.indexS, pg.indexS, "%.2f");
  row("memory while indexing, MB", "<= 200", lite.peakMb, pg.peakMb, "%.0f");
  row("rescan, nothing new, s", "<= 0.5", lite.rescanS, pg.rescanS, "%.3f");
  row("event search by a word, ms", "<= 100", lite.searchMs, pg.searchMs, "%.1f");
  row("one unit's history, ms", "<= 20", lite.historyMs, pg.historyMs, "%.1f");
  for (const Figures* f : {&lite, &pg})
    if (!f->error.isEmpty()) std::printf("error: %s\n", qPrintable(f->error));
  return lite.error.isEmpty() && pg.error.isEmpty() ? 0 : 1;
}
