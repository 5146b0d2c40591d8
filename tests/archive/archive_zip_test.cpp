// ZIP packing and unpacking on real files: archives the program makes are
// read by an independent reader (unzip), foreign archives with CP866 names
// are converted, and no entry may land outside the target folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "archive/archive_zip.h"
#include "archive/unpacked_archive.h"
#include "common/private_files.h"
#include "support/zip_files.h"
#include "zip_fixture.h"

using namespace archive;

namespace {

bool writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Relative path -> content of every file below dir.
QMap<QString, QByteArray> tree(const QString& dir) {
  QMap<QString, QByteArray> m;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    m.insert(QDir(dir).relativeFilePath(p), f.readAll());
  }
  return m;
}

QByteArray cp866(const QString& s) {
  QStringEncoder enc("IBM866");
  return enc(s);
}

struct ProcRun {
  int code = -1;
  QString out;
};
ProcRun run(const QString& prog, const QStringList& args) {
  QProcess p;
  p.start(prog, args);
  ProcRun r;
  if (!p.waitForFinished(30000)) return r;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  return r;
}

class ArchiveZip : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  QString path(const QString& rel) const { return tmp.filePath(rel); }
  QTemporaryDir tmp;
};

TEST_F(ArchiveZip, ProgramArchiveIsReadByUnzipAndUnpacksToSameTree) {
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
  QByteArray big;
  for (int i = 0; i < 200000; ++i) big.append(char((i * 7) % 13));
  const QMap<QString, QByteArray> files = {
      {QStringLiteral("Param_tx.br"), QByteArray(141, '\x5a')},
      {QStringLiteral("Zarnik_context.br"), QByteArray::fromHex("0102030405060708")},
      {QStringLiteral("empty.br"), QByteArray()},
      {QStringLiteral("sub/deeper/izm_tx.br"), big},
      {QStringLiteral("Паспорт/Info_tx.br"), QByteArray(3825, '\0')},
  };
  const QString folder = path(QStringLiteral("Files/Params_A_2026_03_05__14_07_09_zarnik-tx_70/"));
  for (auto it = files.begin(); it != files.end(); ++it) ASSERT_TRUE(writeFile(folder + it.key(), it.value()));
  const QString zip = path(QStringLiteral("Files/Params_A_2026_03_05__14_07_09_zarnik-tx_70.zip"));

  const PackResult r = packFolder(zip, folder);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.entries, files.size());

  // unzip tests every entry's CRC and lists the names relative to the folder's parent.
  const ProcRun t = run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
  EXPECT_EQ(t.code, 0) << t.out.toStdString();
  const ProcRun l = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
  QStringList names = l.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  names.sort();
  QStringList expected;
  for (auto it = files.begin(); it != files.end(); ++it)
    expected << QStringLiteral("Params_A_2026_03_05__14_07_09_zarnik-tx_70/") + it.key();
  expected.sort();
  EXPECT_EQ(names, expected);
  // Every entry deflated at zlib's default level: unzip shows it as "Defl:N"
  // (normal), where libzip left to itself packs at level 9 ("Defl:X").
  const ProcRun v = run(QStringLiteral("unzip"), {QStringLiteral("-v"), zip});
  EXPECT_EQ(v.out.count(QStringLiteral("Defl:N")), files.size()) << v.out.toStdString();

  // Unpacked by unzip and by the program: the same tree as packed.
  const QString byUnzip = path(QStringLiteral("byUnzip"));
  QDir().mkpath(byUnzip);
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), byUnzip}).code, 0);
  EXPECT_EQ(tree(byUnzip + QStringLiteral("/Params_A_2026_03_05__14_07_09_zarnik-tx_70")), files);

  const QString byUs = path(QStringLiteral("byUs"));
  QDir().mkpath(byUs);
  const UnpackResult u = unpackArchive(zip, byUs);
  ASSERT_TRUE(u.ok) << u.error.toStdString();
  EXPECT_TRUE(u.skipped.isEmpty());
  EXPECT_EQ(tree(byUs + QStringLiteral("/Params_A_2026_03_05__14_07_09_zarnik-tx_70")), files);

  EXPECT_TRUE(DELETEDIRWITHFILES(folder));
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(DELETEDIRWITHFILES(folder));
}

TEST_F(ArchiveZip, NothingToPackWritesNoArchive) {
  const QString zip = path(QStringLiteral("none.zip"));
  QDir().mkpath(path(QStringLiteral("empty/sub")));
  for (const QString& dir : {path(QStringLiteral("empty/")), path(QStringLiteral("missing/"))}) {
    const PackResult r = packFolder(zip, dir);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.entries, 0);
    EXPECT_FALSE(QFileInfo::exists(zip));
  }
}

TEST_F(ArchiveZip, PackingIntoUnwritablePlaceFails) {
  ASSERT_TRUE(writeFile(path(QStringLiteral("src/a.br")), "abc"));
  ASSERT_TRUE(writeFile(path(QStringLiteral("blocker")), "x"));  // a file where a folder should be
  const PackResult r = packFolder(path(QStringLiteral("blocker/a.zip")), path(QStringLiteral("src/")));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
}

// The disk fills while the archive is written (a file-size limit stands in
// for a full disk: it holds for root too): packing fails with the reason, an
// older archive of the same name keeps every byte, no half-written file stays.
TEST_F(ArchiveZip, FullDiskLeavesAnOlderArchiveWhole) {
  QByteArray noise(256 * 1024, '\0');
  quint32 x = 12345;
  for (char& c : noise) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  ASSERT_TRUE(writeFile(path(QStringLiteral("src/Param_tx.br")), noise));
  const QByteArray older("PK\x05\x06 an older archive of this name");
  const QString zip = path(QStringLiteral("src.zip"));
  ASSERT_TRUE(writeFile(zip, older));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const PackResult r = packFolder(zip, path(QStringLiteral("src/")));
    ::_exit(r.ok ? 0 : r.error.isEmpty() ? 2 : 1);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1) << "packing fails and says why";
  QFile f(zip);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), older);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("src.zip")});
}

// A new archive is its user's alone from its first byte, whatever the umask;
// one written over keeps its mode.
TEST_F(ArchiveZip, NewArchiveIsPrivateOldKeepsItsMode) {
  ASSERT_TRUE(writeFile(path(QStringLiteral("src/a.br")), "abc"));
  const mode_t saved = ::umask(022);
  const QString fresh = path(QStringLiteral("fresh.zip"));
  const QString old = path(QStringLiteral("old.zip"));
  ASSERT_TRUE(writeFile(old, "x"));
  ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0640), 0);
  const bool a = packFolder(fresh, path(QStringLiteral("src/"))).ok;
  const bool b = packFolder(old, path(QStringLiteral("src/"))).ok;
  const mode_t after = ::umask(saved);
  EXPECT_TRUE(a && b);
  EXPECT_EQ(after, mode_t(022)) << "the umask is given back";
  struct stat s1, s2;
  ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &s1), 0);
  ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &s2), 0);
  EXPECT_EQ(s1.st_mode & 0777, mode_t(0600));
  EXPECT_EQ(s2.st_mode & 0777, mode_t(0640));
}

TEST_F(ArchiveZip, ForeignCp866NamesAreConverted) {
  const QByteArray dir = cp866(QStringLiteral("Архив"));
  const QByteArray file = cp866(QStringLiteral("Журнал.br"));
  const QByteArray nested = cp866(QStringLiteral("Папка"));
  const QString zip = path(QStringLiteral("foreign.zip"));
  ASSERT_TRUE(zipfix::write(zip, {
                                     {dir + '/', {}, false, 040755},
                                     {dir + '/' + file, "journal", false},
                                     {dir + "/Param_tx.br", "ascii", false},
                                     // A folder without an entry of its own keeps its stored name.
                                     {nested + '/' + file, "nested", false},
                                     // A name marked as UTF-8 is taken as it is.
                                     {QStringLiteral("Метка.br").toUtf8(), "utf8", true},
                                     // So is valid UTF-8 without the mark (zip on Linux writes it so).
                                     {QStringLiteral("Линукс/Имя.br").toUtf8(), "linux", false},
                                 }));
  const QString out = path(QStringLiteral("out"));
  QDir().mkpath(out);
  const UnpackResult r = unpackArchive(zip, out);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.files, 5);
  const QMap<QString, QByteArray> t = tree(out);
  EXPECT_EQ(t.value(QStringLiteral("Архив/Журнал.br")), QByteArray("journal"));
  EXPECT_EQ(t.value(QStringLiteral("Архив/Param_tx.br")), QByteArray("ascii"));
  EXPECT_EQ(t.value(QStringLiteral("Метка.br")), QByteArray("utf8"));
  EXPECT_EQ(t.value(QStringLiteral("Линукс/Имя.br")), QByteArray("linux"));
  // The nested folder is still in CP866 bytes; its file name was converted.
  const QByteArray rawNested = QFile::encodeName(out) + '/' + nested + '/' + QStringLiteral("Журнал.br").toUtf8();
  struct stat st;
  EXPECT_EQ(::stat(rawNested.constData(), &st), 0);
  // The folder goes, names that are not UTF-8 included.
  EXPECT_TRUE(DELETEDIRWITHFILES(out));
  EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(ArchiveEndPath, LastElementConversion) {
  struct Case {
    QByteArray in;
    QByteArray out;
  } cases[] = {
      {"Params_X/Param_tx.br", "Params_X/Param_tx.br"},
      {cp866(QStringLiteral("Журнал")), QStringLiteral("Журнал").toUtf8()},
      {"a/" + cp866(QStringLiteral("Файл.br")), "a/" + QStringLiteral("Файл.br").toUtf8()},
      {cp866(QStringLiteral("Папка")) + "/" + cp866(QStringLiteral("Я")),
       cp866(QStringLiteral("Папка")) + "/" + QStringLiteral("Я").toUtf8()},
      {"a/" + cp866(QStringLiteral("Папка/")), "a/" + QStringLiteral("Папка/").toUtf8()},
      {"a\\" + cp866(QStringLiteral("Ю")), "a\\" + QStringLiteral("Ю").toUtf8()},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ENDPATHCP866TOUTF8(c.in), c.out) << c.in.toHex().toStdString();
}

TEST_F(ArchiveZip, ZipSlipEntriesAreSkipped) {
  const QString zip = path(QStringLiteral("slip.zip"));
  ASSERT_TRUE(zipfix::write(zip, {
                                     {"good/a.br", "A"},
                                     {"../evil.br", "E"},
                                     {"good/../../evil2.br", "E"},
                                     {"/tmp/zl_abs_evil.br", "E"},
                                     {"good/link", path(QStringLiteral("outside")).toUtf8(), false, 0120777},
                                     {"good/b.br", "B"},
                                 }));
  const QString target = path(QStringLiteral("t/target"));
  QDir().mkpath(target);
  const UnpackResult r = unpackArchive(zip, target);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.skipped.size(), 4);
  EXPECT_EQ(tree(target), (QMap<QString, QByteArray>{{QStringLiteral("good/a.br"), "A"}, {QStringLiteral("good/b.br"), "B"}}));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("t/evil.br"))));
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("evil2.br"))));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/zl_abs_evil.br")));
  EXPECT_FALSE(QFileInfo(target + QStringLiteral("/good/link")).isSymLink());
  // Only the temporary folder's own entries exist outside the target.
  EXPECT_EQ(QDir(path(QStringLiteral("t"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"target"});
}

// Folder entries count as entries and make no folder of their own; a name
// longer than 1024 bytes or deeper than 32 levels refuses the archive with
// its reason before anything is written.
TEST_F(ArchiveZip, LongAndDeepNamesAreRefusedFoldersOnlyForFiles) {
  struct Case {
    const char* name;
    QByteArray entry;
    const char* says;  // empty: unpacked
  };
  const Case cases[] = {
      {"32 levels", QByteArray("a/").repeated(31) + "f.br", ""},
      {"33 levels", QByteArray("a/").repeated(32) + "f.br", "вложена глубже 32 папок (33 уровней)"},
      {"deep folder entry", QByteArray("a/").repeated(40), "вложена глубже 32 папок (40 уровней)"},
      {"long deep chain", QByteArray("a/").repeated(4000), "длиннее 1024 байт (8000 байт)"},
      {"1024 bytes", (QByteArray(99, 'd') + "/").repeated(10) + QByteArray(21, 'n') + ".br", ""},
      {"1025 bytes", (QByteArray(99, 'd') + "/").repeated(10) + QByteArray(22, 'n') + ".br",
       "длиннее 1024 байт (1025 байт)"},
      {"long folder entry", QByteArray(5000, 'd') + "/", "длиннее 1024 байт (5001 байт)"},
  };
  for (const Case& c : cases) {
    const QString zip = path(QStringLiteral("names.zip"));
    QFile::remove(zip);
    ASSERT_TRUE(zipfix::write(zip, {{"ok/Param_tx.br", "tx"}, {c.entry, c.entry.endsWith('/') ? "" : "x"}}));
    const QString out = path(QStringLiteral("out_") + QString::fromLatin1(c.name).replace(' ', '_'));
    QDir().mkpath(out);
    const UnpackResult r = unpackArchive(zip, out);
    if (*c.says == 0) {
      EXPECT_TRUE(r.ok) << c.name << " " << r.error.toStdString();
      EXPECT_EQ(r.files, 2) << c.name;
    } else {
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << c.name << " " << r.error.toStdString();
      EXPECT_LT(r.error.size(), 200) << c.name << ": the name is cut in the message";
      EXPECT_TRUE(QDir(out).isEmpty()) << c.name << ": nothing written";
    }
  }
  // Folder entries alone make nothing; a filter that takes one file makes
  // only that file's folder.
  const QString zip = path(QStringLiteral("dirs.zip"));
  ASSERT_TRUE(zipfix::write(zip, {{"empty/", {}, false, 040755},
                                  {"x/y/z/", {}, false, 040755},
                                  {"keep/Param_tx.br", "tx"},
                                  {"skip/notes.txt", "n"}}));
  const QString out = path(QStringLiteral("dirs"));
  QDir().mkpath(out);
  const UnpackResult r =
      unpackArchive(zip, out, kMaxEntrySize, [](const QByteArray& raw) { return raw.endsWith(".br"); });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep")});
  EXPECT_EQ(tree(out), (QMap<QString, QByteArray>{{QStringLiteral("keep/Param_tx.br"), "tx"}}));
}

// Private folders a killed run left behind go after a day; fresh ones, other
// folders and links stay.
TEST_F(ArchiveZip, StalePrivateFoldersGoAfterADay) {
  auto age = [](const QString& p, qint64 secs) {
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = time(nullptr) - secs;
    tv[0].tv_usec = tv[1].tv_usec = 0;
    return ::lutimes(QFile::encodeName(p).constData(), tv) == 0;
  };
  const qint64 day = 24 * 3600;
  struct Item {
    const char* name;
    qint64 ageSecs;
    bool goes;
  };
  const Item items[] = {
      {"zarniklinux-load-old111", day + 60, true}, {"zarnik-cli-old222", 3 * day, true},
      {"zarniklinux-load-new333", day - 60, false}, {"zarnik-cli-new444", 0, false},
      {"other-old555", 3 * day, false},
  };
  for (const Item& i : items) {
    const QString p = path(QString::fromLatin1(i.name));
    ASSERT_TRUE(writeFile(p + QStringLiteral("/sub/a.br"), "a"));
    ASSERT_TRUE(age(p, i.ageSecs));
  }
  const QString target = path(QStringLiteral("elsewhere"));
  ASSERT_TRUE(writeFile(target + QStringLiteral("/keep.br"), "k"));
  const QString link = path(QStringLiteral("zarnik-cli-link666"));
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
  ASSERT_TRUE(age(link, 3 * day));
  EXPECT_EQ(privatefiles::removeStaleRunFolders(tmp.path()), 2);
  for (const Item& i : items) EXPECT_EQ(QFileInfo::exists(path(QString::fromLatin1(i.name))), !i.goes) << i.name;
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/keep.br")));
}

TEST_F(ArchiveZip, UnreadableArchivesAreReported) {
  QDir().mkpath(path(QStringLiteral("out")));
  ASSERT_TRUE(writeFile(path(QStringLiteral("text.zip")), "this is not an archive at all"));
  QByteArray truncated = zipfix::build({{"a.br", QByteArray(500, 'a')}});
  truncated.chop(30);
  ASSERT_TRUE(writeFile(path(QStringLiteral("cut.zip")), truncated));
  // The reasons are Russian.
  for (const char* name : {"text.zip", "cut.zip"}) {
    const UnpackResult r = unpackArchive(path(QString::fromLatin1(name)), path(QStringLiteral("out")));
    EXPECT_FALSE(r.ok) << name;
    EXPECT_FALSE(r.missing) << name;
    EXPECT_EQ(r.error, QStringLiteral("Не ZIP архив")) << name << r.error.toStdString();
  }
  // A corrupted entry (bad CRC) stops with a reason too.
  QByteArray bad = zipfix::build({{"a.br", "hello"}});
  bad[30 + 4] = 'X';  // inside the stored data, after the 30-byte local header and the name
  ASSERT_TRUE(writeFile(path(QStringLiteral("crc.zip")), bad));
  const UnpackResult c = unpackArchive(path(QStringLiteral("crc.zip")), path(QStringLiteral("out")));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.error, QStringLiteral("архив повреждён: не совпадает контрольная сумма (CRC)"));

  const UnpackResult m = unpackArchive(path(QStringLiteral("nope.zip")), path(QStringLiteral("out")));
  EXPECT_FALSE(m.ok);
  EXPECT_TRUE(m.missing);
  EXPECT_FALSE(UNPACKFILES(path(QStringLiteral("text.zip")), path(QStringLiteral("no-such-folder"))));
}

// The size limit holds for what the directory says and for what an entry
// inflates to: an archive over it writes nothing at all when the directory
// tells, and stops at the entry when the directory lies. Up to the limit
// is fine.
TEST_F(ArchiveZip, EntriesOverTheLimitAreRefused) {
  struct Case {
    const char* what;
    int size;     // real uncompressed size of the second entry
    int claimed;  // what the directory says of every entry; 0: the truth
    bool ok;
    const char* reason;
  };
  const Case cases[] = {
      {"at the limit", 4096, 0, true, ""},
      {"one byte over", 4097, 0, false, "запись «A/big.br» больше 4096 байт"},
      {"directory says less than inflated", 100000, 10, false, "запись «A/big.br» больше 4096 байт (при распаковке"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString zip = path(QStringLiteral("limit.zip"));
    const std::vector<ziptest::Entry> entries = {{"A/small.br", "abc"}, {"A/big.br", QByteArray(c.size, '\0')}};
    ASSERT_TRUE(ziptest::write(zip, entries));
    if (c.claimed) {
      ASSERT_TRUE(ziptest::claimSize(zip, quint32(c.claimed)));
    }
    const QString out = path(QStringLiteral("out-") + QString::number(c.size));
    QDir().mkpath(out);
    const UnpackResult r = unpackArchive(zip, out, 4096);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    } else {
      EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.reason))) << r.error.toStdString();
    }
    if (c.ok) {
      EXPECT_EQ(QFileInfo(out + QStringLiteral("/A/big.br")).size(), c.size);
    } else {
      // Never more than the limit on disk.
      EXPECT_LE(QFileInfo(out + QStringLiteral("/A/big.br")).size(), 4096);
    }
    if (!c.ok && !c.claimed) {
      EXPECT_TRUE(tree(out).isEmpty()) << "told by the directory: nothing written";
    }
  }
}

// Reading in place finds the record files in the folder unpacking would
// give them, reads only what is asked for, and holds the same caps: what the
// directory tells refuses the archive whole, an entry that inflates beyond
// what it claimed fails alone. Nothing is written anywhere.
TEST_F(ArchiveZip, RecordsAreReadInPlaceFromTheFolderUnpackingWouldGive) {
  struct Case {
    const char* what;
    const char* archive;  // its file name
    std::vector<zipfix::Entry> entries;
    QByteArray wantTx;    // the bytes read as Param_tx.br; empty: not there
  };
  const QByteArray ru = cp866(QStringLiteral("Архив"));
  const Case cases[] = {
      {"the folder named after the archive", "A_1.zip",
       {{"other/Param_tx.br", "other"}, {"A_1/Param_tx.br", "own"}, {"A_1/notes.txt", "n"}}, "own"},
      {"the only folder at the top", "renamed.zip", {{"B/", {}, false, 040755}, {"B/Param_tx.br", "only"}}, "only"},
      {"files at the top", "top.zip", {{"Param_tx.br", "top"}, {"x/Param_rx.br", "rx"}}, "top"},
      {"a CP866 folder named as the archive", "Архив.zip", {{ru + "/Param_tx.br", "dos"}, {"y/z.br", "z"}}, "dos"},
      {"a link in its place", "L.zip", {{"L/Param_tx.br", "/etc/passwd", false, 0120777}}, ""},
      {"in a deeper folder only", "D.zip", {{"D/deeper/Param_tx.br", "deep"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString zip = path(QString::fromUtf8(c.archive));
    ASSERT_TRUE(zipfix::write(zip, c.entries));
    const auto before = ziptest::snapshot(tmp.path());
    ArchiveRecords records(zip);
    ASSERT_TRUE(records.ok()) << records.reason().toStdString();
    QByteArray data;
    QString why;
    EXPECT_EQ(records.read(QStringLiteral("Param_tx.br"), &data, &why), !c.wantTx.isEmpty()) << why.toStdString();
    EXPECT_EQ(data, c.wantTx);
    if (c.wantTx.isEmpty()) {
      EXPECT_EQ(why, QStringLiteral("файл отсутствует"));
    }
    EXPECT_FALSE(records.read(QStringLiteral("notes.txt"), &data, &why)) << "only record files are read";
    EXPECT_EQ(ziptest::snapshot(tmp.path()), before) << "nothing written";
  }

  // The caps: the directory's word refuses the whole archive before anything
  // is read; a lying directory fails the entry when it inflates beyond it.
  const QString big = path(QStringLiteral("big.zip"));
  ASSERT_TRUE(ziptest::write(big, {{"big/notes.txt", "n"}, {"big/izm_tx.br", "samples"}}));
  ASSERT_TRUE(ziptest::claimSize(big, quint32(kMaxEntrySize + 1)));
  ArchiveRecords refused(big);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.reason(), QStringLiteral("запись «big/izm_tx.br» больше 64 МиБ"));
  const QString deep = path(QStringLiteral("deep.zip"));
  ASSERT_TRUE(zipfix::write(deep, {{"deep/Param_tx.br", "tx"}, {QByteArray("a/").repeated(40), {}, false, 040755}}));
  EXPECT_EQ(ArchiveRecords(deep).reason(),
            QStringLiteral("запись «") + QStringLiteral("a/").repeated(40) + QStringLiteral("» вложена глубже 32 папок (40 уровней)"));
  EXPECT_EQ(ArchiveRecords(path(QStringLiteral("nope.zip"))).reason(), QStringLiteral("файл не найден"));

  const QString lying = path(QStringLiteral("lying.zip"));
  ASSERT_TRUE(ziptest::write(lying, {{"lying/Param_tx.br", QByteArray(5000, '\0')}}));
  ASSERT_TRUE(ziptest::claimSize(lying, 10));
  ZipReader reader(lying, {}, 4096);
  ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
  EXPECT_EQ(reader.files(), QList<QByteArray>{"lying/Param_tx.br"});
  QByteArray data;
  QString why;
  EXPECT_FALSE(reader.read("lying/Param_tx.br", &data, &why));
  EXPECT_TRUE(why.startsWith(QStringLiteral("запись «lying/Param_tx.br» больше 4096 байт (при распаковке"))) << why.toStdString();
  EXPECT_TRUE(data.isEmpty());

  // All read together stay within the total.
  const QString two = path(QStringLiteral("two.zip"));
  ASSERT_TRUE(ziptest::write(two, {{"a.br", QByteArray(3000, 'a')}, {"b.br", QByteArray(3000, 'b')}}));
  ASSERT_TRUE(ziptest::claimSize(two, 10));
  ZipReader budget(two, {}, 4096, 4096);
  ASSERT_TRUE(budget.ok()) << budget.error().toStdString();
  EXPECT_TRUE(budget.read("a.br", &data, &why)) << why.toStdString();
  EXPECT_EQ(data, QByteArray(3000, 'a'));
  EXPECT_FALSE(budget.read("b.br", &data, &why));
  EXPECT_TRUE(why.startsWith(QStringLiteral("записи архива вместе больше"))) << why.toStdString();
}

TEST(ArchiveErrors, CommonZipErrorsInRussian) {
  struct Case {
    int zip;
    int sys;
    const char* text;
  } cases[] = {
      {ZIP_ER_NOZIP, 0, "Не ZIP архив"},
      {ZIP_ER_INCONS, 0, "архив повреждён: оглавление не согласуется с данными"},
      {ZIP_ER_CRC, 0, "архив повреждён: не совпадает контрольная сумма (CRC)"},
      {ZIP_ER_EOF, 0, "архив обрезан: файл кончается раньше данных"},
      {ZIP_ER_COMPNOTSUPP, 0, "метод сжатия не поддерживается"},
      {ZIP_ER_NOPASSWD, 0, "архив зашифрован паролем"},
      {ZIP_ER_OPEN, EACCES, "файл не открывается (нет доступа)"},
      {ZIP_ER_READ, EIO, "ошибка чтения (ошибка ввода-вывода)"},
      {ZIP_ER_OK, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zipErrorRussian(c.zip, c.sys), QString::fromUtf8(c.text)) << c.zip;
  // An uncommon one keeps libzip's words behind a Russian lead.
  EXPECT_TRUE(zipErrorRussian(ZIP_ER_INUSE).startsWith(QStringLiteral("ошибка ZIP ")));
}

TEST_F(ArchiveZip, ForceDirs) {
  EXPECT_TRUE(FORCEDIRS(path(QStringLiteral("a/b/c"))));
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("a/b/c"))).isDir());
  ASSERT_TRUE(writeFile(path(QStringLiteral("file")), "x"));
  QString err;
  EXPECT_FALSE(FORCEDIRS(path(QStringLiteral("file/sub")), &err));
  EXPECT_FALSE(err.isEmpty());
}

}  // namespace
