// Loading files into the whole program (its own builder, a fake home folder
// with the data folder in it, the process's temporary folder beside it):
// a 7.0 archive loaded in serial mode shows the version-7 journals and the
// measurements; a refused archive changes nothing shown; configuration
// files never change the link's settings; the single loads unpack into a
// private folder only; a file named on the command line is loaded at
// start; every file dialog gets a filter in Qt's form.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTableView>
#include <QTreeView>
#include <cstring>

#include "app/load_all.h"
#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/read_all_binding.h"
#include "archive/archive_choose.h"
#include "archive/ui/file_tree_binding.h"
#include "common/bytes.h"
#include "common/string_tables.h"
#include "journal/journal_controller.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "journal/ui/pix_widget.h"
#include "link/link_mb.h"
#include "params/config_xml.h"
#include "sim_unit.h"
#include "tests/app/scripted_prompt.h"
#include "tests/journal/journal_fixture.h"
#include "tests/params/config_fixtures.h"
#include "tests/support/zip_files.h"
#include "tests/ui/app_windows.h"

namespace {

// A Prompt that also keeps every filter handed to a file dialog.
class FilterPrompt : public ScriptedPrompt {
 public:
  QStringList filters;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override {
    filters << filter;
    return ScriptedPrompt::openFile(caption, dir, filter);
  }
  QString saveFile(const QString& caption, const QString& dir, const QString& filter) override {
    filters << filter;
    return ScriptedPrompt::saveFile(caption, dir, filter);
  }
};

void put(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kName = QStringLiteral("77_2026_03_05__14_07_09_zarnik-tx_70");

// The files a read-all of a 7.0 transmitter leaves, written by the program's
// own writers: context, parameters, passport, three version-7 journals of
// 2, 0 and 3 events, and 4 measurement samples; packed with libzip.
bool write70Archive(const QString& zip, const QString& scratch) {
  const QString dir = scratch + QLatin1Char('/') + kName + QLatin1Char('/');
  QDir().mkpath(dir);
  QDir().mkpath(QFileInfo(zip).path());
  SimOptions o;
  o.kind = SimKind::Tx;
  o.version = QStringLiteral("7.0");
  o.eventIntervalMs = 0;
  SimUnit unit(o);
  const QByteArray context = unit.hostRam(CONTEXT_REPLY_CONTEXT, sizeof(TCONTEXT));
  if (context.size() != int(sizeof(TCONTEXT))) return false;
  QByteArray tcp(18, '\0');
  tcp[0] = char(10), tcp[1] = char(0), tcp[2] = char(0), tcp[3] = char(5);
  TJournalStore j;
  j.EVENTS[0] = {makeEvent(0x10, 1, 2, 5, 3, 26), makeEvent(0x20, 3, 4, 5, 3, 26, 11)};
  j.EVENTS[2] = {makeEvent(0x40, 5, 6, 6, 3, 26), makeEvent(0x40, 7, 8, 6, 3, 26, 12),
                 makeEvent(0x80, 9, 1, 7, 3, 26)};
  QVector<TPIX> samples(4);
  for (int i = 0; i < samples.size(); ++i) {
    samples[i].NUM.set(uint16_t(i + 1));
    samples[i].CP56.DAY = 5;
    samples[i].CP56.MONTH = 3;
    samples[i].CP56.YEAR = 26;
    samples[i].U_LF.set(uint16_t(1000 + i));
    samples[i].CRC_VALID = 1;
  }
  if (!WRITEEVENTSTOFILE_V7(j, dir + QStringLiteral("events_v7_tx.br"), 70) ||
      !WRITEPIXSTOFILE(dir, QStringLiteral("izm_tx.br"), 70, samples))
    return false;
  std::vector<ziptest::Entry> entries = {
      {(kName + QStringLiteral("/Zarnik_context.br")).toUtf8(), context},
      {(kName + QStringLiteral("/Param_tx.br")).toUtf8(), QByteArray(141, '\0')},
      {(kName + QStringLiteral("/Param_ln.br")).toUtf8(), QByteArray(13, '\0')},
      {(kName + QStringLiteral("/Param_tcp.br")).toUtf8(), tcp},
      {(kName + QStringLiteral("/Info_tx.br")).toUtf8(), QByteArray(3825, '\0')},
      {(kName + QStringLiteral("/events_v7_tx.br")).toUtf8(), bytesOf(dir + QStringLiteral("events_v7_tx.br"))},
      {(kName + QStringLiteral("/izm_tx.br")).toUtf8(), bytesOf(dir + QStringLiteral("izm_tx.br"))},
  };
  return ziptest::write(zip, entries);
}


// The whole program over a fake home folder: data folder home/zarnik,
// the process's temporary folder tmp beside home.
struct Program {
  QTemporaryDir top;
  ziptest::TempDirScope tmpScope{top.path() + QStringLiteral("/tmp")};
  FilterPrompt prompt;
  std::unique_ptr<AppWindows> w;
  Program() { w = std::make_unique<AppWindows>(prompt, home() + QStringLiteral("zarnik")); }
  QString home() const { return top.path() + QStringLiteral("/home/"); }
  QString files() const { return AppPaths::filesDir(); }
  QString tmp() const { return top.path() + QStringLiteral("/tmp"); }
  TStore& store() { return w->store; }
  QStringList windowNodes() const {
    QStringList out;
    const FileTreeModel& m = w->fileTree->model;
    for (int i = 0; i < m.rowCount(); ++i) out << m.index(i, 0).data().toString();
    return out;
  }
  bool visible(const char* action) const { return w->mainForm->action(QLatin1String(action))->isVisible(); }
  void run(const char* action) { w->mainForm->actionList().execute(QLatin1String(action)); }
  int journalRows() { return w->journal->model().rowCount(); }
  int pixRows() { return w->readAllBinding->pixWidget()->ListPix->model()->rowCount(); }
  QStringList tmpEntries() const { return QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

}  // namespace

// A 7.0 archive loaded while the link is in serial mode fills and offers
// the version-7 journal window with its measurements, not the old journal;
// the link stays as it was. An archive refused afterwards is told with its
// name and reason and changes nothing that is shown.
TEST(LoadFiles, ArchiveOf70InSerialModeShowsTheVersion7JournalsAndMeasurements) {
  Program p;
  ASSERT_FALSE(p.w->mainForm->ethernetMode());
  const auto mode = p.w->controller->link().Mode_io;
  const QString zip = p.files() + kName + QStringLiteral(".zip");
  ASSERT_TRUE(write70Archive(zip, p.top.path()));

  p.prompt.openFiles.push_back(zip);
  p.run("aFileLoadAll");
  ASSERT_TRUE(p.prompt.errors.isEmpty()) << p.prompt.errors.join('\n').toStdString();
  ASSERT_FALSE(p.prompt.messages.isEmpty());
  EXPECT_TRUE(p.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\r") + kName));
  EXPECT_EQ(p.store().VER_PO, 70);
  EXPECT_TRUE(p.store().BTX);
  EXPECT_EQ(p.journalRows(), 5);
  EXPECT_EQ(p.store().PIX.PIXLISTREAD.size(), 4);
  EXPECT_EQ(p.pixRows(), 4);
  // The version-7 window is what the tree and the menus offer.
  EXPECT_TRUE(p.windowNodes().contains(STR_WIN[WIN_EVENT_V7])) << p.windowNodes().join(", ").toStdString();
  EXPECT_FALSE(p.windowNodes().contains(STR_WIN[WIN_EVENT]));
  EXPECT_TRUE(p.visible("aViewEvent_v7"));
  EXPECT_FALSE(p.visible("aViewEvent"));
  // The link's settings are untouched, and nothing is left in the temporary folder.
  EXPECT_FALSE(p.w->mainForm->ethernetMode());
  EXPECT_EQ(p.w->controller->link().Mode_io, mode);
  EXPECT_TRUE(p.tmpEntries().isEmpty());

  // Something that is no archive: told, nothing changes.
  const QByteArray conf(reinterpret_cast<const char*>(&p.store().params.PARAMTCP), sizeof p.store().params.PARAMTCP);
  const int messages = int(p.prompt.messages.size());
  put(p.files() + QStringLiteral("broken.zip"), "no archive at all");
  p.prompt.openFiles.push_back(p.files() + QStringLiteral("broken.zip"));
  p.run("aFileLoadAll");
  ASSERT_EQ(p.prompt.errors.size(), 1);
  EXPECT_EQ(p.prompt.errors[0], QStringLiteral("Ошибка распаковки файла в окна ППО.\rАрхив ") + p.files() +
                                    QStringLiteral("broken.zip не распакован: Не ZIP архив\rНичего не загружено. "
                                                   "Проверьте файл архива или выберите другой."));
  EXPECT_EQ(p.prompt.messages.size(), messages) << "no final box";
  EXPECT_EQ(p.w->mainForm->statusText(0), QStringLiteral("ошибка распаковки"));
  EXPECT_EQ(p.store().VER_PO, 70);
  EXPECT_EQ(p.journalRows(), 5);
  EXPECT_EQ(p.pixRows(), 4);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&p.store().params.PARAMTCP), sizeof p.store().params.PARAMTCP),
            conf);
  EXPECT_TRUE(p.windowNodes().contains(STR_WIN[WIN_EVENT_V7]));
  EXPECT_TRUE(p.tmpEntries().isEmpty());
}

// XML and BIN files of 7.0 units, through the load-all's dialog: loaded,
// and the Ethernet option and the link's mode stay as the user set them.
TEST(LoadFiles, ConfigurationFilesNeverChangeTheLinkSettings) {
  struct Case {
    const char* file;
    bool bin;
  };
  for (const Case& c : {Case{"task_70.xml", false}, Case{"unit_70.bin", true}}) {
    SCOPED_TRACE(c.file);
    Program p;
    const QString path = p.files() + QLatin1String(c.file);
    if (c.bin) {
      put(path, cfgtest::binRx70());
    } else {
      QDir().mkpath(p.files());
      ASSERT_TRUE(configxml::WRITEXMLCFG(path, cfgtest::sampleRecords(true, "Tx 7.0")).ok);
    }
    const auto mode = p.w->controller->link().Mode_io;
    ASSERT_FALSE(p.w->mainForm->ethernetMode());
    p.prompt.openFiles.push_back(path);
    p.run("aFileLoadAll");
    EXPECT_TRUE(p.store().FLAG_LOAD_XML);
    EXPECT_EQ(p.store().VER_PO, 70);
    ASSERT_FALSE(p.prompt.messages.isEmpty());
    EXPECT_TRUE(p.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\r") + QLatin1String(c.file)));
    EXPECT_FALSE(p.w->mainForm->ethernetMode());
    EXPECT_EQ(p.w->controller->link().Mode_io, mode);
    if (c.bin) {
      // A BIN file's events are the old journal's: that window is offered.
      EXPECT_TRUE(p.windowNodes().contains(STR_WIN[WIN_EVENT])) << p.windowNodes().join(", ").toStdString();
      EXPECT_FALSE(p.windowNodes().contains(STR_WIN[WIN_EVENT_V7]));
    }
  }
}

// The single loads of an archive - parameters, old journal, measurements -
// unpack into a private folder too: an archive in the home folder whose
// entries name the home's files, a sibling archive and a folder of the
// archive's name leaves the home folder and its parent as they were.
TEST(LoadFiles, SingleLoadsWriteNothingOutsideThePrivateFolder) {
  struct Case {
    const char* action;
    const char* archive;
  };
  const Case cases[] = {
      {"aFileLoadParam", "Params_77_2026_03_05__14_07_09_zarnik-tx_70"},
      {"aFileLoadEvent", "77_2026_03_05__14_07_09_zarnik-rx_58"},
      {"aFileLoadPix", "Izm_77_2026_03_05__14_07_09_zarnik-tx_70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Program p;
    const QString name = QLatin1String(c.archive);
    put(p.home() + QStringLiteral(".bashrc"), "user bashrc");
    put(p.home() + QStringLiteral("Other.zip"), "another archive");
    put(p.home() + name + QStringLiteral("/letter.txt"), "a folder of the archive's name");
    const QString zip = p.home() + name + QStringLiteral(".zip");
    ASSERT_TRUE(ziptest::write(zip, {{(name + QStringLiteral("/Zarnik_context.br")).toUtf8(), QByteArray(44, '\0')},
                                     {"../Other.zip", "evil"},
                                     {"Other.zip", "evil"},
                                     {".bashrc", "evil"},
                                     {(name + QStringLiteral("/letter.txt")).toUtf8(), "evil"}}));
    const auto before = ziptest::snapshot(p.top.path(), {QStringLiteral("tmp")});
    p.prompt.openFiles.push_back(zip);
    p.run(c.action);
    EXPECT_TRUE(p.prompt.openFiles.empty()) << "the archive was asked for";
    EXPECT_EQ(ziptest::changes(before, ziptest::snapshot(p.top.path(), {QStringLiteral("tmp")})), "");
    EXPECT_TRUE(p.tmpEntries().isEmpty()) << p.tmpEntries().join(' ').toStdString();
  }
}

// "zarniklinux FILE": the command line's file goes through the option
// parser and the program's load entry point, as "Загрузить всё" loads it;
// a missing file or one of another kind is told in Russian, and the
// program goes on.
TEST(LoadFiles, FileNamedOnTheCommandLineIsLoaded) {
  Program p;
  const QString zip = p.files() + kName + QStringLiteral(".zip");
  ASSERT_TRUE(write70Archive(zip, p.top.path()));
  put(p.home() + QStringLiteral("notes.txt"), "text");

  struct Case {
    QString arg;
    bool loaded;
    QString error;
  };
  const Case cases[] = {
      {zip, true, QString()},
      {p.home() + QStringLiteral("gone.zip"), false,
       QStringLiteral("Файл ") + p.home() + QStringLiteral("gone.zip не загружен: файл не найден")},
      {p.home() + QStringLiteral("notes.txt"), false,
       QStringLiteral("Файл ") + p.home() +
           QStringLiteral("notes.txt не загружен: программа загружает только файлы .zip, .xml и .bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg.toStdString());
    p.prompt.errors.clear();
    p.prompt.messages.clear();
    const StartOptionsResult o = parseStartOptions({QStringLiteral("zarniklinux"), c.arg});
    ASSERT_EQ(o.action, StartOptionsResult::Action::Run);
    EXPECT_EQ(o.options.openFile, c.arg);
    EXPECT_EQ(p.w->openFile(o.options.openFile), c.loaded);
    EXPECT_TRUE(p.prompt.openCaptions.isEmpty()) << "no dialog";
    if (c.loaded) {
      EXPECT_TRUE(p.prompt.errors.isEmpty());
      ASSERT_FALSE(p.prompt.messages.isEmpty());
      EXPECT_TRUE(p.prompt.messages.last().startsWith(QStringLiteral("Окончена загрузка файла\r") + kName));
      EXPECT_EQ(p.journalRows(), 5);
      EXPECT_EQ(p.store().PIX.PIXLISTREAD.size(), 4);
    } else {
      EXPECT_EQ(p.prompt.errors, QStringList{c.error});
      EXPECT_TRUE(p.prompt.messages.isEmpty());
    }
    EXPECT_FALSE(p.store().FLAG_LOAD_ALL);
  }
}

// Every filter the program hands to a file dialog is in Qt's form
// ("Caption (*.ext)", alternatives joined by ";;"): Qt does not parse the
// "caption|*.ext" form, and such a dialog lists no files.
TEST(LoadFiles, EveryFileDialogFilterIsInQtsForm) {
  Program p;
  // The commands that ask for a file, each cancelled.
  for (const char* a : {"aFileLoadAll", "aFileLoadParam", "aFileLoadEvent", "aFileLoadEvent_v7", "aFileLoadPix",
                        "aFileLoadXml", "aLoadBin", "aLoadInfo"})
    p.run(a);
  // The tree's copy of an archive.
  put(p.files() + QStringLiteral("A.zip"), "x");
  p.w->fileTree->FILLWINDOWSLIST(false);
  p.w->mainForm->TreeView1->setCurrentIndex(p.w->fileTree->model.findNode(QStringLiteral("A.zip")));
  p.w->fileTree->pmTreeCopyFile();
  ASSERT_EQ(p.prompt.filters.size(), 9) << p.prompt.filters.join('\n').toStdString();

  static const QRegularExpression one(QStringLiteral("^[^()|;]+ \\((\\*\\.[a-z]+)( \\*\\.[a-z]+)*\\)$"));
  for (const QString& f : p.prompt.filters) {
    EXPECT_FALSE(f.contains(QLatin1Char('|'))) << f.toStdString();
    for (const QString& part : f.split(QStringLiteral(";;")))
      EXPECT_TRUE(one.match(part).hasMatch()) << f.toStdString();
  }
  // Qt's own dialog takes the load-all's filter as three choices.
  QFileDialog d;
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setNameFilter(LoadAllController::kFilter);
  EXPECT_EQ(d.nameFilters(), (QStringList{QStringLiteral("Файлы zip (*.zip)"), QStringLiteral("Файлы xml (*.xml)"),
                                          QStringLiteral("Файлы bin (*.bin)")}));
}
