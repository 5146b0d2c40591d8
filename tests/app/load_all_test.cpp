// "Загрузить всё" with real archives in a temporary archive root: which loads
// run for which archive, the private folder the archive is unpacked into
// deleted (and a failure to delete it reported), the final box, every early
// exit leaving FLAG_LOAD_ALL cleared, and hostile archives that write or
// remove nothing outside the private folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/load_all.h"
#include "archive/archive_zip.h"
#include "scripted_prompt.h"
#include "support/zip_files.h"

namespace {

class RecordingLoadAllView : public LoadAllView {
 public:
  std::map<int, QString> status;
  QStringList labels;
  bool wait = false;
  void setStatus(int panel, const QString& text) override { status[panel] = text; }
  void setProgressLabel(const QString& text) override { labels << text; }
  void hideProgress() override {}
  void setWaitCursor(bool on) override { wait = on; }
};

// A fake home folder with the data folder's archive root in it, and the
// process's temporary folder beside it (dir/tmp), where the load's private
// folder goes.
struct Rig {
  QTemporaryDir dir;
  ziptest::TempDirScope tmpScope{dir.path() + QStringLiteral("/tmp")};
  TStore store;
  ScriptedPrompt prompt;
  RecordingLoadAllView view;
  LoadAllController la{store, prompt};
  QStringList log;
  int verAfterParams = 70;
  QString tree;  // null: the dialog

  Rig() {
    la.setView(&view);
    LoadAllSteps& s = la.steps;
    s.filesDir = [this] { return root(); };
    s.treeArchive = [this] { return tree; };
    s.loadParams = [this] {
      // The parameter load reads its file from the unpacked folder and restores VER_PO.
      log << QStringLiteral("params:") + QString::number(int(QFileInfo(store.ARCHIVE.SDIRNAME + "Param_tx.br").exists()));
      store.VER_PO = verAfterParams;
    };
    s.loadJournalsV7 = [this](const QString&) { log << QStringLiteral("v7"); };
    s.loadPix = [this] { log << QStringLiteral("pix"); };
    s.loadOldJournal = [this](const QString&) { log << QStringLiteral("old"); };
    s.loadXml = [this] { log << QStringLiteral("xml:") + store.XML_NAME; };
    s.loadBin = [this](const QString& n) { log << QStringLiteral("bin:") + n; };
    s.fillWindowsList = [this] { log << QStringLiteral("tree"); };
  }
  QString home() const { return dir.path() + QStringLiteral("/home/"); }
  QString root() const { return home() + QStringLiteral("Files/"); }
  QString tmp() const { return dir.path() + QStringLiteral("/tmp"); }
  QStringList tmpEntries() const { return QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
  // An archive of a folder holding one file, made by the program's own packer.
  QString makeArchive(const QString& name) {
    const QString folder = root() + name + QLatin1Char('/');
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("Param_tx.br"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(141, '\1'));
    f.close();
    const QString zip = root() + name + QStringLiteral(".zip");
    archive::ZIPFOLDERONLY(zip, folder);
    QDir(folder).removeRecursively();
    return zip;
  }
};

}  // namespace

TEST(LoadAll, WhatIsLoadedForEachArchive) {
  struct Case {
    const char* name;
    int ver;
    QStringList loads;
  };
  const Case cases[] = {
      {"77_2026_03_05__14_07_09_zarnik-tx_70", 70, {"params:1", "v7", "pix", "tree"}},
      {"77_2026_03_05__14_07_09_zarnik-rx_58", 58, {"params:1", "old", "tree"}},
      {"Params_77_2026_03_05__14_07_09_zarnik-rx_58", 58, {"params:1", "tree"}},
  };
  for (const Case& c : cases) {
    Rig r;
    r.verAfterParams = c.ver;
    const QString zip = r.makeArchive(QLatin1String(c.name));
    r.prompt.openFiles.push_back(zip);
    EXPECT_TRUE(r.la.aFileLoadAll()) << c.name;
    EXPECT_EQ(r.log, c.loads) << c.name;
    EXPECT_FALSE(r.store.FLAG_LOAD_ALL);
    EXPECT_FALSE(QDir(r.root() + QLatin1String(c.name)).exists()) << "unpacked copy deleted";
    EXPECT_TRUE(QFile::exists(zip)) << "the archive stays";
    EXPECT_EQ(r.view.status[0], QStringLiteral("распакован ") + QLatin1String(c.name) + QStringLiteral(".zip"));
    EXPECT_EQ(r.view.status[1], QStringLiteral("Загружены все файлы"));
    EXPECT_EQ(r.view.labels, (QStringList{"0%", "100%"}));
    ASSERT_EQ(r.prompt.messages.size(), 1);
    QString root = r.root();
    root.chop(1);
    EXPECT_EQ(r.prompt.messages[0], QStringLiteral("Окончена загрузка файла\r") + QLatin1String(c.name) +
                                        QStringLiteral(".zip\rиз папки\r") + root + QStringLiteral("\rв окна ППО."));
    EXPECT_FALSE(r.view.wait);
  }
}

// The loads that refused a file say so in the store; the load-all still
// loads the rest and names each refused file with its reason in its final
// box. What an earlier load refused is not named again.
TEST(LoadAll, TheFinalBoxNamesTheRefusedFiles) {
  Rig r;
  r.store.ARCHIVE.refuse(QStringLiteral("old.br"), QStringLiteral("from an earlier load"));
  r.la.steps.loadJournalsV7 = [&r](const QString&) {
    r.log << QStringLiteral("v7");
    r.store.ARCHIVE.refuse(QStringLiteral("events_v7_tx.br"), QStringLiteral("файл обрезан"));
  };
  r.la.steps.loadPix = [&r] {
    r.log << QStringLiteral("pix");
    r.store.ARCHIVE.refuse(QStringLiteral("izm_tx.br"), QStringLiteral("объявлено 5 отсчётов"));
  };
  const QString zip = r.makeArchive(QStringLiteral("A_zarnik-tx_70"));
  r.prompt.openFiles.push_back(zip);
  EXPECT_TRUE(r.la.aFileLoadAll());
  EXPECT_EQ(r.log, (QStringList{"params:1", "v7", "pix", "tree"}));
  // A load that left files out does not look like a whole one: an error
  // box, and a result line that says so.
  EXPECT_TRUE(r.prompt.messages.isEmpty());
  ASSERT_EQ(r.prompt.errors.size(), 1);
  EXPECT_TRUE(r.prompt.errors[0].startsWith(QStringLiteral("Окончена загрузка файла\rA_zarnik-tx_70.zip\r")));
  EXPECT_TRUE(r.prompt.errors[0].endsWith(QStringLiteral(
      "\rв окна ППО.\rНе загружены файлы:\revents_v7_tx.br: файл обрезан\rizm_tx.br: объявлено 5 отсчётов")))
      << r.prompt.errors[0].toStdString();
  EXPECT_EQ(r.view.status[1], QStringLiteral("Загружены не все файлы: не загружено 2"));
}

TEST(LoadAll, FromTheTreeNoDialog) {
  Rig r;
  r.makeArchive(QStringLiteral("A_zarnik-tx_70"));
  r.tree = QStringLiteral("A_zarnik-tx_70.zip");
  r.prompt.openFiles.push_back(QStringLiteral("/never/asked.zip"));
  EXPECT_TRUE(r.la.aFileLoadAll());
  EXPECT_EQ(r.prompt.openFiles.size(), 1u);
  EXPECT_EQ(r.log.first(), QStringLiteral("params:1"));
}

TEST(LoadAll, EarlyExitsClearTheFlag) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> prepare;
    QStringList loads;
    const char* status0;
  };
  const Case cases[] = {
      {"dialog cancelled", [](Rig&) {}, {}, ""},
      {"empty tree node", [](Rig& r) { r.tree = QStringLiteral(""); }, {}, ""},
      {"archive root cannot be made",
       [](Rig& r) { r.la.steps.filesDir = [] { return QStringLiteral("/proc/zl-none/Files/"); }; }, {}, ""},
      {"missing archive", [](Rig& r) { r.prompt.openFiles.push_back(r.root() + QStringLiteral("gone.zip")); }, {},
       "ошибка распаковки"},
      {"not a ZIP archive",
       [](Rig& r) {
         QDir().mkpath(r.root());
         QFile f(r.root() + QStringLiteral("bad.zip"));
         f.open(QIODevice::WriteOnly);
         f.write("this is no archive");
         f.close();
         r.prompt.openFiles.push_back(r.root() + QStringLiteral("bad.zip"));
       },
       {}, "ошибка распаковки"},
      {"XML file handed over",
       [](Rig& r) { r.prompt.openFiles.push_back(r.root() + QStringLiteral("1234_task.xml")); },
       {"xml:"}, ""},
      {"BIN file handed over", [](Rig& r) { r.prompt.openFiles.push_back(r.root() + QStringLiteral("conf.bin")); },
       {"bin:"}, ""},
  };
  for (const Case& c : cases) {
    Rig r;
    c.prepare(r);
    EXPECT_FALSE(r.la.aFileLoadAll()) << c.name;
    EXPECT_FALSE(r.store.FLAG_LOAD_ALL) << c.name;
    ASSERT_EQ(r.log.size(), c.loads.size()) << c.name;
    for (int i = 0; i < c.loads.size(); ++i) EXPECT_TRUE(r.log[i].startsWith(c.loads[i])) << c.name;
    EXPECT_EQ(r.view.status[0], QString::fromUtf8(c.status0)) << c.name;
    EXPECT_TRUE(r.prompt.messages.filter(QStringLiteral("Окончена загрузка")).isEmpty()) << c.name;
    EXPECT_FALSE(r.view.wait) << c.name;
  }
  Rig x;
  x.prompt.openFiles.push_back(x.root() + QStringLiteral("1234_task.xml"));
  x.la.aFileLoadAll();
  EXPECT_EQ(x.store.XML_NAME, x.root() + QStringLiteral("1234_task"));
}

namespace {

// Nests directories below dir until the full path is longer than the system
// takes (PATH_MAX): such a tree cannot be deleted by its path, whoever runs
// the test. The chain's open descriptors, outermost first.
std::vector<int> nestTooDeep(const QString& dir) {
  std::vector<int> fds{::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY)};
  const std::string name(200, 'd');
  for (int i = 0; i < 24 && fds.back() >= 0; ++i) {
    ::mkdirat(fds.back(), name.c_str(), 0700);
    fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
  }
  return fds;
}

// Moves every level of such a chain up into top, so it can be deleted again.
void flatten(std::vector<int>& fds, const QString& top) {
  const int t = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, 'd');
  for (size_t i = 1; i < fds.size(); ++i)
    if (fds[i - 1] >= 0) ::renameat(fds[i - 1], name.c_str(), t, ("level" + std::to_string(i)).c_str());
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  if (t >= 0) ::close(t);
}

}  // namespace

// The private folder is deleted after the load, and nothing else: a
// folder already gone is no failure, a folder that cannot be deleted is
// reported.
TEST(LoadAll, CleanUpReportsOnlyARealFailure) {
  enum class Folder { LeftForLoadAll, GoneBeforeTheEnd, Undeletable };
  struct Case {
    const char* what;
    Folder folder;
    bool error;
  };
  const Case cases[] = {
      {"left for the load-all", Folder::LeftForLoadAll, false},
      {"gone before the end", Folder::GoneBeforeTheEnd, false},
      {"cannot be deleted", Folder::Undeletable, true},
  };
  const QString name = QStringLiteral("77_2026_03_05__14_07_09_zarnik-tx_70");
  for (const Case& c : cases) {
    Rig r;
    const QString zip = r.makeArchive(name);
    QString privateFolder;
    std::vector<int> deep;
    r.la.steps.loadParams = [&] {
      privateFolder = QFileInfo(r.store.ARCHIVE.SDIRNAME + QStringLiteral("..")).canonicalFilePath();
      ASSERT_TRUE(QFileInfo(r.store.ARCHIVE.SDIRNAME + QStringLiteral("Param_tx.br")).isFile());
      if (c.folder == Folder::GoneBeforeTheEnd) {
        ASSERT_TRUE(archive::DELETEDIRWITHFILES(privateFolder));
      }
      if (c.folder == Folder::Undeletable) deep = nestTooDeep(r.store.ARCHIVE.SDIRNAME);
      r.store.VER_PO = 70;
    };
    r.prompt.openFiles.push_back(zip);
    EXPECT_TRUE(r.la.aFileLoadAll()) << c.what;
    EXPECT_EQ(r.view.status[0], c.error ? QStringLiteral("Ошибка удаления") : QStringLiteral("распакован ") + name + ".zip")
        << c.what;
    EXPECT_EQ(QFileInfo::exists(privateFolder), c.error) << c.what;
    EXPECT_EQ(r.view.status[1], QStringLiteral("Загружены все файлы"));
    ASSERT_EQ(r.prompt.messages.size(), 1);
    EXPECT_TRUE(r.prompt.messages[0].startsWith(QStringLiteral("Окончена загрузка файла\r")));
    EXPECT_TRUE(QFile::exists(zip));
    flatten(deep, r.dir.path());
    if (c.error) {
      EXPECT_TRUE(archive::DELETEDIRWITHFILES(privateFolder));
    }
    EXPECT_TRUE(r.tmpEntries().isEmpty()) << c.what;
  }
}

// Archives made to write over the user's files. Each is loaded from the
// fake home folder or from the archive root (as from the dialog); whatever
// it holds lands only in the private folder, which is 0700 and goes after
// the load. The home folder and its parent are the same afterwards, to the
// file, size and modification time, and so is the archive.
TEST(LoadAll, HostileArchivesTouchNothingOutsideThePrivateFolder) {
  struct Case {
    const char* what;
    bool inFiles;      // the archive lies in the archive root, else in the home folder
    const char* name;  // the archive's file name
    std::vector<ziptest::Entry> entries;
    int skipped;       // entries left out because they would leave the folder
  };
  const QByteArray evil("evil");
  const Case cases[] = {
      {"a folder with the archive's name beside it holds a user file", false, "Documents",
       {{"Documents/Param_tx.br", QByteArray(141, 1)}, {"Documents/letter.txt", evil}}, 0},
      {"entries named like a sibling archive (beside the home's)", false, "Sib",
       {{"Sib/Param_tx.br", QByteArray(141, 1)}, {"../Other.zip", evil}, {"Other.zip", evil}}, 1},
      {"entries named like a sibling archive (in the archive root)", true, "Sib",
       {{"Sib/Param_tx.br", QByteArray(141, 1)}, {"../Other.zip", evil}, {"Other.zip", evil}}, 1},
      {"dot files and an autostart entry", false, "Dots",
       {{"Dots/Param_tx.br", QByteArray(141, 1)},
        {".bashrc", evil},
        {".ssh/authorized_keys", evil},
        {".config/autostart/evil.desktop", evil}},
       0},
      {"dot-dot and absolute names", true, "Up",
       {{"Up/Param_tx.br", QByteArray(141, 1)},
        {"../x", evil},
        {"../../.bashrc", evil},
        {"Up/../../../.ssh/authorized_keys", evil},
        {"@ABS@/x", evil},
        {"/tmp/zl-load-test-absolute", evil}},
       5},
      {"a symbolic link pointing outside, and a file through it", false, "Link",
       {{"Link/Param_tx.br", QByteArray(141, 1)}, {"Link/home", "@HOME@", true}, {"Link/home/.bashrc", evil}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    // The user's own files.
    auto put = [](const QString& path, const QByteArray& data) {
      QDir().mkpath(QFileInfo(path).path());
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(data);
    };
    put(r.home() + QStringLiteral(".bashrc"), "user bashrc");
    put(r.home() + QStringLiteral(".ssh/authorized_keys"), "user key");
    put(r.home() + QStringLiteral("Other.zip"), "another archive");
    put(r.root() + QStringLiteral("Other.zip"), "another archive in Files");
    put(r.home() + QStringLiteral("Documents/letter.txt"), "user letter");
    put(r.root() + QStringLiteral("Documents/letter.txt"), "user letter in Files");
    std::vector<ziptest::Entry> entries = c.entries;
    for (ziptest::Entry& e : entries) {
      e.name.replace("@ABS@", QFile::encodeName(r.dir.path()));
      e.data.replace("@HOME@", QFile::encodeName(r.home()));
    }
    const QString zip = (c.inFiles ? r.root() : r.home()) + QLatin1String(c.name) + QStringLiteral(".zip");
    ASSERT_TRUE(ziptest::write(zip, entries));
    // The temporary folder (tmp) is the system's, outside the home folder;
    // it is looked at by itself: empty after the load.
    const auto before = ziptest::snapshot(r.dir.path(), {QStringLiteral("tmp")});

    QString privateFolder;
    int mode = 0;
    r.la.steps.loadParams = [&] {
      const QString folder = r.store.ARCHIVE.SDIRNAME;
      privateFolder = folder.left(folder.indexOf(QLatin1Char('/'), r.tmp().size() + 1));
      struct stat st;
      if (::stat(QFile::encodeName(privateFolder).constData(), &st) == 0) mode = st.st_mode & 07777;
      // The records folder is the archive's own folder inside the private one.
      EXPECT_EQ(folder, privateFolder + QLatin1Char('/') + QLatin1String(c.name) + QLatin1Char('/'));
      EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Param_tx.br")).isFile());
      r.store.VER_PO = 70;
    };
    r.prompt.openFiles.push_back(zip);
    EXPECT_TRUE(r.la.aFileLoadAll());
    EXPECT_TRUE(privateFolder.startsWith(r.tmp() + QStringLiteral("/zarniklinux-load-"))) << privateFolder.toStdString();
    EXPECT_EQ(mode, 0700);
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
    EXPECT_TRUE(r.tmpEntries().isEmpty());
    EXPECT_EQ(ziptest::changes(before, ziptest::snapshot(r.dir.path(), {QStringLiteral("tmp")})), "");
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/zl-load-test-absolute")));
    ASSERT_FALSE(r.prompt.messages.isEmpty());
    EXPECT_TRUE(r.prompt.messages[0].startsWith(QStringLiteral("Окончена загрузка файла\r") + QLatin1String(c.name)));
    // Entries left out are told, with the archive's name.
    const QStringList warned = r.prompt.messages.filter(QStringLiteral("пропущены записи"));
    if (c.skipped == 0) {
      EXPECT_TRUE(warned.isEmpty()) << warned.join(' ').toStdString();
    } else {
      ASSERT_EQ(warned.size(), 1);
      EXPECT_TRUE(warned[0].contains(zip));
      EXPECT_EQ(warned[0].count(QLatin1Char('\r')), c.skipped);
    }
  }
}

// An entry over 64 MiB is refused, by the size the archive's directory
// gives and by the bytes it inflates to when the directory lies. The
// archives stay small: the content is zeros. Nothing is loaded, the box
// names the archive and the reason, and the private folder is gone.
TEST(LoadAll, EntriesOver64MiBAreRefused) {
  struct Case {
    const char* what;
    bool lie;  // the directory says 1000 bytes
  };
  for (const Case& c : {Case{"declared", false}, Case{"lying directory", true}}) {
    SCOPED_TRACE(c.what);
    Rig r;
    const QString zip = r.root() + QStringLiteral("Big.zip");
    QDir().mkpath(r.root());
    const std::vector<ziptest::Entry> entries = {{"Big/Param_tx.br", QByteArray(141, 1)},
                                                 {"Big/izm_tx.br", QByteArray(archive::kMaxEntrySize + 1, '\0')}};
    ASSERT_TRUE(ziptest::write(zip, entries));
    if (c.lie) {
      ASSERT_TRUE(ziptest::claimSize(zip, 1000));
    }
    EXPECT_LT(QFileInfo(zip).size(), 1024 * 1024);
    // The temporary folder (tmp) is the system's, outside the home folder;
    // it is looked at by itself: empty after the load.
    const auto before = ziptest::snapshot(r.dir.path(), {QStringLiteral("tmp")});
    r.prompt.openFiles.push_back(zip);
    EXPECT_FALSE(r.la.aFileLoadAll());
    EXPECT_TRUE(r.log.isEmpty()) << r.log.join(' ').toStdString();
    EXPECT_EQ(r.view.status[0], QStringLiteral("ошибка распаковки"));
    ASSERT_EQ(r.prompt.errors.size(), 1);
    // The box says what to do next.
    EXPECT_TRUE(r.prompt.errors[0].endsWith(QStringLiteral("\rНичего не загружено. Проверьте файл архива или выберите другой.")));
    EXPECT_TRUE(r.prompt.errors[0].startsWith(QStringLiteral("Ошибка распаковки файла в окна ППО.\rАрхив ") + zip +
                                              QStringLiteral(" не распакован: запись «Big/izm_tx.br» больше 64 МиБ")))
        << r.prompt.errors[0].toStdString();
    EXPECT_TRUE(r.prompt.messages.filter(QStringLiteral("Окончена загрузка")).isEmpty());
    EXPECT_FALSE(r.store.FLAG_LOAD_ALL);
    EXPECT_TRUE(r.tmpEntries().isEmpty());
    EXPECT_EQ(ziptest::changes(before, ziptest::snapshot(r.dir.path(), {QStringLiteral("tmp")})), "");
  }
}
