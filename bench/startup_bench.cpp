// Start-up time: process start to the first window shown, for the program
// (zarniklinux) and for a minimal Qt Widgets window built with the benchmarks
// (bare_window), side by side; the program once with an empty data folder and
// once with 1000 archives in Files/. Each figure is the median of N starts
// (default 10; first argument changes it). The started program prints the
// moment its window is exposed (ZL_STARTUP_MARK) and quits.
//
// The offscreen platform is used unless QT_QPA_PLATFORM is set; when Xvfb
// is on the machine the figures are printed under it too.
//
//   startup_bench [starts]
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "tests/support/zip_files.h"

extern char** environ;

namespace {

long long nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Starts argv with ZL_STARTUP_MARK set, reads its "shown <ns>" line and
// waits for it to end. Milliseconds from the spawn to the shown mark, or a
// negative value when the program did not print one.
double startOnce(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const long long t0 = nowNs();
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const size_t at = out.find("shown ");
  if (at == std::string::npos) return -1;
  return double(std::stoll(out.substr(at + 6)) - t0) / 1e6;
}

bench::Figure measure(const std::vector<std::string>& argv, int starts) {
  bench::Figure f;
  startOnce(argv);  // warm-up: the libraries into the page cache
  for (int i = 0; i < starts; ++i) {
    const double ms = startOnce(argv);
    if (ms >= 0) f.add(ms);
  }
  return f;
}

void row(const char* what, const bench::Figure& f, const bench::Figure& bare) {
  if (f.count() == 0) {
    std::printf("  %-34s did not show a window\n", what);
    return;
  }
  std::printf("  %-34s %s", what, f.text("%.1f").c_str());
  if (bare.count() > 0 && bare.median() > 0) std::printf("  ratio %.2f", f.median() / bare.median());
  std::printf("\n");
}

// One table: the bare window, the program over an empty data folder and over
// 1000 archives. prefix: a wrapper (xvfb-run) or nothing.
void table(const char* title, const std::vector<std::string>& prefix, const QString& emptyDir, const QString& fullDir,
           int starts) {
  auto cmd = [&](std::vector<std::string> rest) {
    std::vector<std::string> v = prefix;
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
  };
  std::printf("%s, median of %d starts (spread):\n", title, starts);
  const bench::Figure bare = measure(cmd({ZL_BARE_WINDOW}), starts);
  row("bare Qt Widgets window", bare, bench::Figure());
  const bench::Figure empty =
      measure(cmd({ZL_PROGRAM, "--data-dir", emptyDir.toStdString()}), starts);
  row("zarniklinux, empty data folder", empty, bare);
  const bench::Figure full = measure(cmd({ZL_PROGRAM, "--data-dir", fullDir.toStdString()}), starts);
  row("zarniklinux, 1000 archives", full, bare);
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  qputenv("ZL_STARTUP_MARK", "1");
  const bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  if (!platformGiven) qputenv("QT_QPA_PLATFORM", "offscreen");

  QTemporaryDir emptyDir, fullDir;
  // 1000 small archives named as the program names what it reads.
  QDir().mkpath(fullDir.filePath(QStringLiteral("Files")));
  const QString first = fullDir.filePath(QStringLiteral("Files/proto.zip"));
  if (!ziptest::write(first, {{"Tx_7.0.xml", QByteArray(2000, 'x')}, {"journal.txt", QByteArray(8000, 'y')}})) {
    std::fprintf(stderr, "startup_bench: cannot write %s\n", qPrintable(first));
    return 1;
  }
  for (int i = 0; i < 1000; ++i)
    QFile::copy(first, fullDir.filePath(QStringLiteral("Files/Tx_%1_2026-01-01_10-00-%2.zip").arg(i).arg(i % 60, 2, 10, QLatin1Char('0'))));
  QFile::remove(first);

  table(platformGiven ? "startup_bench (QT_QPA_PLATFORM as set)" : "startup_bench (offscreen)", {},
        emptyDir.path(), fullDir.path(), starts);
  // Under a real X server: one Xvfb for all the starts, so that its own
  // start is not counted.
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) {
    std::printf("(no Xvfb on this machine: offscreen figures only)\n");
    return 0;
  }
  const std::string display = ":" + std::to_string(90 + getpid() % 100);
  std::vector<std::string> xa{xvfb.toStdString(), display, "-nolisten", "tcp"};
  std::vector<char*> xargs;
  for (const std::string& a : xa) xargs.push_back(const_cast<char*>(a.c_str()));
  xargs.push_back(nullptr);
  pid_t xpid = 0;
  if (posix_spawn(&xpid, xargs[0], nullptr, nullptr, xargs.data(), environ) != 0) {
    std::printf("(Xvfb did not start)\n");
    return 0;
  }
  const QString socket = QStringLiteral("/tmp/.X11-unix/X") + QString::fromStdString(display.substr(1));
  for (int i = 0; i < 100 && !QFile::exists(socket); ++i) usleep(50000);
  qputenv("DISPLAY", QByteArray::fromStdString(display));
  qputenv("QT_QPA_PLATFORM", "xcb");
  table("startup_bench (Xvfb, xcb)", {}, emptyDir.path(), fullDir.path(), starts);
  kill(xpid, SIGTERM);
  waitpid(xpid, nullptr, 0);
  return 0;
}
