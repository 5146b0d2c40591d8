// "Загрузить всё" with real archives in a temporary archive root: which loads
// run for which archive, the unpacked copy deleted (and a failure to delete
// it reported), the final box, and every early exit leaving FLAG_LOAD_ALL
// cleared.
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

struct Rig {
  QTemporaryDir dir;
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
  QString root() const { return dir.path() + QStringLiteral("/Files/"); }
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

// The unpacked copy is deleted after the load. The parameter load of a
// "Params_" archive deletes it itself: no error for a folder already gone,
// but a folder that cannot be deleted is reported.
TEST(LoadAll, CleanUpReportsOnlyARealFailure) {
  enum class Folder { LeftForLoadAll, DeletedByParamLoad, Undeletable };
  struct Case {
    const char* archive;
    Folder folder;
    bool error;
  };
  const Case cases[] = {
      {"77_2026_03_05__14_07_09_zarnik-tx_70", Folder::LeftForLoadAll, false},
      {"Params_77_2026_03_05__14_07_09_zarnik-tx_70", Folder::DeletedByParamLoad, false},
      {"77_2026_03_05__14_07_09_zarnik-tx_70", Folder::Undeletable, true},
  };
  for (const Case& c : cases) {
    Rig r;
    const QString zip = r.makeArchive(QLatin1String(c.archive));
    const QString folder = r.root() + QLatin1String(c.archive) + QLatin1Char('/');
    std::vector<int> deep;
    r.la.steps.loadParams = [&] {
      ASSERT_TRUE(QDir(folder).exists());
      if (c.folder == Folder::DeletedByParamLoad) {
        ASSERT_TRUE(archive::DELETEDIRWITHFILES(folder));
      }
      if (c.folder == Folder::Undeletable) deep = nestTooDeep(folder);
      r.store.VER_PO = 70;
    };
    r.prompt.openFiles.push_back(zip);
    EXPECT_TRUE(r.la.aFileLoadAll()) << c.archive;
    EXPECT_EQ(r.view.status[0], c.error ? QStringLiteral("Ошибка удаления")
                                        : QStringLiteral("распакован ") + QLatin1String(c.archive) + ".zip")
        << c.archive;
    EXPECT_EQ(QDir(folder).exists(), c.error) << c.archive;
    EXPECT_EQ(r.view.status[1], QStringLiteral("Загружены все файлы"));
    ASSERT_EQ(r.prompt.messages.size(), 1);
    EXPECT_TRUE(r.prompt.messages[0].startsWith(QStringLiteral("Окончена загрузка файла\r")));
    flatten(deep, r.root());
  }
}
