// Hostile files through zarnik-cli show, at full scale: each case is made
// once, then show runs on it as its own process (one warm-up, then at least
// three measured runs, ZL_BENCH_RUNS for more); printed per case: the exit
// code, the wall time and the peak memory (largest resident set) of the
// process. The aim: every case refused (or passed over) in at most 1 s with
// at most 100 MB.
//   hostile_bench [folder]   (default: a temporary folder, removed after)
// ZL_CLI_BIN names the zarnik-cli to run (default: the one of this build).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "common/bytes.h"
#include "common/records.h"

extern char** environ;

namespace {

QString cliBin() {
  const QString env = qEnvironmentVariable("ZL_CLI_BIN");
  if (!env.isEmpty()) return env;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zarnik-cli");
}

// An entry of `size` zero bytes, produced while libzip deflates it: a 1 GB
// entry is made without holding it in memory.
struct Zeros {
  zip_uint64_t size = 0, pos = 0;
};

zip_int64_t zerosSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* z = static_cast<Zeros*>(ud);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: z->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = std::min(len, z->size - z->pos);
      std::memset(data, 0, size_t(n));
      z->pos += n;
      return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = z->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: std::memset(data, 0, 2 * sizeof(int)); return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

struct ZipItem {
  QByteArray name;
  QByteArray data;        // small entries
  zip_uint64_t zeros = 0;  // or this many zero bytes
};

bool writeZip(const QString& path, const std::vector<ZipItem>& items) {
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  std::vector<Zeros> zeros(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    zip_source_t* s;
    if (items[i].zeros) {
      zeros[i].size = items[i].zeros;
      s = zip_source_function(z, zerosSource, &zeros[i]);
    } else {
      s = zip_source_buffer(z, items[i].data.constData(), zip_uint64_t(items[i].data.size()), 0);
    }
    if (!s || zip_file_add(z, items[i].name.constData(), s, ZIP_FL_OVERWRITE) < 0) {
      if (s) zip_source_free(s);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

// Writes head, then `fill` bytes of `c`, then tail, in pieces.
bool writeFilled(const QString& path, const QByteArray& head, qint64 fill, char c, const QByteArray& tail) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(head);
  const QByteArray chunk(1 << 20, c);
  for (qint64 left = fill; left > 0; left -= chunk.size()) f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
  f.write(tail);
  return f.error() == QFileDevice::NoError;
}

// The record files of a 7.0 transmitter (context, parameters, passport), so
// that what show refuses is only the case's own file.
std::vector<ZipItem> unit70(const QByteArray& folder) {
  TCONTEXT c{};
  std::memcpy(c.VERSION, "\xD2\xF5 7.0", 6);  // "Тх 7.0" in code page 1251
  return {{folder + "/Zarnik_context.br", QByteArray(reinterpret_cast<const char*>(&c), sizeof c)},
          {folder + "/Param_tx.br", QByteArray(141, '\0')},
          {folder + "/Param_ln.br", QByteArray(13, '\0')},
          {folder + "/Param_tcp.br", QByteArray(18, '\0')},
          {folder + "/Info_tx.br", QByteArray(3825, '\0')}};
}

std::vector<ZipItem> operator+(std::vector<ZipItem> a, const std::vector<ZipItem>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Run {
  int code = -1;
  double ms = 0;
  double maxRssMb = 0;
};

Run show(const QString& file) {
  Run r;
  const QByteArray bin = QFile::encodeName(cliBin()), arg = QFile::encodeName(file);
  char* argv[] = {const_cast<char*>(bin.constData()), const_cast<char*>("show"), const_cast<char*>(arg.constData()),
                  nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  if (posix_spawn(&pid, bin.constData(), &fa, nullptr, argv, environ) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return r;
  }
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) < 0) return r;
  r.ms = double(t.nsecsElapsed()) / 1e6;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.maxRssMb = double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
  QDir().mkpath(dir);
  if (!QFileInfo(cliBin()).isExecutable()) {
    std::fprintf(stderr, "hostile_bench: no zarnik-cli at %s (set ZL_CLI_BIN)\n", qPrintable(cliBin()));
    return 1;
  }
  const QString d = dir + QLatin1Char('/');
  const qint64 GB = 1LL << 30, MB = 1LL << 20;
  struct Case {
    const char* name;
    QString file;
    std::function<bool(const QString&)> make;
  };
  const std::vector<Case> cases = {
      {"1 GB events_v7_tx.br in a ZIP", d + "Big_events.zip",
       [&](const QString& p) {
         return writeZip(p, unit70("Big_events") + std::vector<ZipItem>{{"Big_events/events_v7_tx.br", {}, zip_uint64_t(GB)}});
       }},
      {"1 GB entry nothing reads (notes.csv)", d + "Big_notes.zip",
       [&](const QString& p) {
         return writeZip(p, unit70("Big_notes") + std::vector<ZipItem>{{"Big_notes/notes.csv", {}, zip_uint64_t(GB)}});
       }},
      {"60 MB events_v7_tx.br (under the entry cap)", d + "Mid_events.zip",
       [&](const QString& p) {
         return writeZip(p, unit70("Mid_events") +
                                std::vector<ZipItem>{{"Mid_events/events_v7_tx.br", {}, zip_uint64_t(60 * MB)}});
       }},
      {"100 000 tiny entries", d + "Many.zip",
       [&](const QString& p) {
         std::vector<ZipItem> items = unit70("Many");
         for (int i = 0; i < 100000; ++i) items.push_back({"Many/e" + QByteArray::number(i) + ".br", "x"});
         return writeZip(p, items);
       }},
      {"20 folder entries 4000 levels deep", d + "Deep_dirs.zip",
       [&](const QString& p) {
         std::vector<ZipItem> items = unit70("Deep_dirs");
         for (int i = 0; i < 20; ++i)
           items.push_back({"Deep_dirs/" + QByteArray("a/").repeated(4000) + QByteArray::number(i) + "/", {}});
         return writeZip(p, items);
       }},
      {"20 folder entries with 8000-byte names", d + "Long_dirs.zip",
       [&](const QString& p) {
         std::vector<ZipItem> items = unit70("Long_dirs");
         for (int i = 0; i < 20; ++i)
           items.push_back({"Long_dirs/" + QByteArray(8000, 'l') + QByteArray::number(i) + "/", {}});
         return writeZip(p, items);
       }},
      {"XML with a 200 MB attribute", d + "attr.xml",
       [&](const QString& p) {
         return writeFilled(p, "<?xml version=\"1.0\"?>\n<CONFIG><info User=\"", 200 * MB, 'x', "\"/></CONFIG>\n");
       }},
      {"XML nested 100 000 deep", d + "deep.xml",
       [&](const QString& p) {
         return writeFilled(p, "<CONFIG>" + QByteArray("<a>").repeated(100000), 0, ' ',
                            QByteArray("</a>").repeated(100000) + "</CONFIG>");
       }},
      {"BIN naming firmware 999", d + "v999.bin",
       [&](const QString& p) {
         QByteArray b(4000, '\0');
         zl::putLE32(reinterpret_cast<uint8_t*>(b.data()), uint32_t(b.size()));
         zl::putLE32(reinterpret_cast<uint8_t*>(b.data()) + 4, 999);
         return writeFilled(p, b, 0, ' ', {});
       }},
  };

  // The files are made by a child process: a process's peak memory carries
  // over into the programs it starts, so this one stays small.
  const pid_t maker = fork();
  if (maker == 0) {
    for (const Case& c : cases)
      if (!QFileInfo::exists(c.file) && !c.make(c.file)) QFile::remove(c.file);
    _exit(0);
  }
  int makerStatus = 0;
  if (maker < 0 || waitpid(maker, &makerStatus, 0) < 0) return 1;

  std::printf("hostile_bench: zarnik-cli show on hostile files (%s)\n", qPrintable(cliBin()));
  std::printf("%-46s %10s %6s  %-44s  %s\n", "case", "file", "exit", "time", "peak memory");
  for (const Case& c : cases) {
    if (!QFileInfo::exists(c.file)) {
      std::printf("%-46s could not be made\n", c.name);
      continue;
    }
    bench::Figure ms, rss;
    int code = -1;
    bench::warmThenMeasure([&](bool measured) {
      const Run r = show(c.file);
      code = r.code;
      if (!measured) return;
      ms.add(r.ms);
      rss.add(r.maxRssMb);
    });
    const double sizeMb = double(QFileInfo(c.file).size()) / double(MB);
    std::printf("%-46s %7.2f MB %6d  %-44s  %s\n", c.name, sizeMb, code, ms.text("%.0f", " ms").c_str(),
                rss.text("%.1f", " MB").c_str());
    std::fflush(stdout);
  }
  return 0;
}
