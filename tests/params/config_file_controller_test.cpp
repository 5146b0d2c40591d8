// The configuration-file commands with real files in a temporary archive
// root, a scripted prompt and a recording view.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>

#include "params/config_bin.h"
#include "params/config_file_controller.h"
#include "params/config_xml.h"
#include "archive/archive_names.h"
#include "tests/app/scripted_prompt.h"
#include "tests/params/config_fixtures.h"

namespace {

// The scripted prompt with file-dialog answers (empty: cancelled).
class FilePrompt : public ScriptedPrompt {
 public:
  // One queue serves both openFile and saveFile. Each dialog takes the front answer, so a test
  // must push its answers in the order the dialogs will open.
  std::deque<QString> files;
  QStringList fileDialogs;  // caption | dir | filter
  QString openFile(const QString& c, const QString& d, const QString& f) override { return answer(c, d, f); }
  QString saveFile(const QString& c, const QString& d, const QString& f) override { return answer(c, d, f); }

 private:
  // Records the call before looking for an answer, so a cancelled dialog counts in fileDialogs
  // too. This lets a test tell "asked and cancelled" from "did not ask".
  QString answer(const QString& c, const QString& d, const QString& f) {
    fileDialogs << c + "|" + d + "|" + f;
    if (files.empty()) return QString();
    const QString a = files.front();
    files.pop_front();
    return a;
  }
};

// Status texts keep just the last value set for each panel, numbered 0 to 2, while the plain
// notifications are counted. A count of 0 proves that a step was skipped, a count of 1 that it was
// not repeated.
struct RecordingView : ConfigFileView {
  QString main[3], param[3];
  int windowLists = 0, startLeft = 0, contextShown = 0, editorRefreshed = 0;
  QString verLabel, title;
  bool tx = false, rx = false, ethernet = false;
  void setMainStatus(int p, const QString& t) override { main[p] = t; }
  void setParamStatus(int p, const QString& t) override { param[p] = t; }
  void fillWindowsList() override { ++windowLists; }
  void leaveStartView() override { ++startLeft; }
  void showLoadedContext() override { ++contextShown; }
  void showBinUnit(const QString& v, const QString& t, bool x, bool r, bool e) override {
    verLabel = v, title = t, tx = x, rx = r, ethernet = e;
  }
  void refreshEditor() override { ++editorRefreshed; }
};

// The controller works on the store, prompt and view the fixture owns: tests change them after
// SetUp and expect the controller to see it. ctl is declared last, so it is destroyed before the
// objects it uses; dir is declared first, so the folder goes last.
class ConfigFileControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = dir.filePath("Files") + "/";
    QDir().mkpath(files);
    ctl = std::make_unique<ConfigFileController>(store, prompt, files);
    ctl->setView(&view);
    // A fixed clock makes the suggested file names predictable: 5 March 2026, 14:07:09 appears in
    // them as "2026_03_05__14_07_09". The exact name checks depend on it.
    ctl->hooks.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
    store.FLAG_MIN_VIEW = false;
  }
  QString path(const QString& name) const { return files + name; }

  QTemporaryDir dir;
  QString files;
  TStore store;
  FilePrompt prompt;
  RecordingView view;
  std::unique_ptr<ConfigFileController> ctl;
};

}  // namespace

// The version number is printed as stored, 55 and not 5.5. With neither direction set and a
// one-digit version, three spaces stand before the 5, and the comparison is exact about them.
TEST(ConfigFileNames, BinLabels) {
  EXPECT_EQ(configfile::binVersionLabel(true, false, 55), QStringLiteral("ВЕРСИЯ ПО Tx 55"));
  EXPECT_EQ(configfile::binVersionLabel(false, false, 5), QStringLiteral("ВЕРСИЯ ПО   5"));
  EXPECT_EQ(configfile::binTitleLabel(false, true), QStringLiteral("ZOD \"Зарник\" Rx"));
}

TEST_F(ConfigFileControllerTest, SaveUnderTheAutomaticNameReportsTheFolder) {
  configfile::configToStore(store, cfgtest::sampleRecords(true, "Tx 7.0"));
  store.params.WRPARAMCOMMTX.DELAY_PA = 91;  // an edit not yet written: the file carries the editor's values
  store.XML_NAME = "auto";
  // XML_NAME holds a name without extension. When it is set, the save goes straight to that file
  // in the archive root and uses the name up, so the next save has to ask.
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_TRUE(QFileInfo::exists(path("auto.xml")));
  EXPECT_TRUE(store.XML_NAME.isEmpty());
  EXPECT_TRUE(prompt.fileDialogs.isEmpty());
  const QString shortDir = archive::GET_SHORT_DIRNAME(files);
  EXPECT_EQ(view.main[0], shortDir);
  EXPECT_EQ(view.main[1], QStringLiteral("auto.xml"));
  ASSERT_EQ(prompt.messages.size(), 1);
  // The report says the values are edits not yet written to the unit.
  EXPECT_EQ(prompt.messages[0], QStringLiteral("Окончена запись файла\rauto.xml\rв папку\r") + shortDir +
                                    QStringLiteral("\rиз окна параметров ППО: изменения не записаны в аппарат."));
  EXPECT_EQ(view.windowLists, 1);
  TConfigRecords back;
  ASSERT_TRUE(configxml::READXMLCFG(path("auto.xml"), back).ok);
  EXPECT_TRUE(cfgtest::sameBytes(back.PARAMCOMMTX, store.params.WRPARAMCOMMTX));
  EXPECT_EQ(back.PARAMCOMMTX.DELAY_PA, 91);
  EXPECT_TRUE(cfgtest::sameBytes(back.CONTEXT.VERSION, store.CONTEXT.VERSION));
}

// The report of a save tells where the values came from; a load-all of an
// XML file leaves no automatic name behind for the next save.
TEST_F(ConfigFileControllerTest, SaveReportTellsTheSourceAndLoadsClearTheAutomaticName) {
  // The three saves differ in one thing at a time: first no edit and the source as it stands after
  // configToStore, then the source set to Unit, then an edit.
  configfile::configToStore(store, cfgtest::sampleRecords(true, "Tx 7.0"));
  store.BTX = true;
  store.VER_PO = 70;
  store.XML_NAME = "from_file";
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_TRUE(prompt.messages.last().endsWith(QStringLiteral("\rиз файла посредством ППО."))) << prompt.messages.last().toStdString();
  store.params.SOURCE = TParamSource::Unit;
  store.XML_NAME = "from_unit";
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_TRUE(prompt.messages.last().endsWith(QStringLiteral("\rиз аппарата посредством ППО.")));
  // Flipping the lowest bit guarantees a difference from the loaded value, whatever that value is.
  // SOURCE is still Unit here, so the report shows that an unwritten edit outranks the source.
  store.params.WRPARAMCONFTX.TELEMEH ^= 1;
  store.XML_NAME = "edited";
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_TRUE(prompt.messages.last().endsWith(QStringLiteral("\r") + configfile::savedEdited()));

  store.XML_NAME = path("from_file").chopped(0);  // as load-all sets it: folder and name without ".xml"
  ASSERT_TRUE(ctl->loadXmlFile(path("from_file.xml")));
  EXPECT_TRUE(store.XML_NAME.isEmpty());
  const int dialogs = int(prompt.fileDialogs.size());
  EXPECT_FALSE(ctl->aFileSaveXml()) << "the next save asks for its file (cancelled here)";
  EXPECT_EQ(int(prompt.fileDialogs.size()), dialogs + 1);
}

// An XML the program wrote for firmware newer than it knows (7.2) loads
// back: its records are the current layout whatever the firmware, and the
// editor's panel 0 says the version is unknown. Below the known range and
// unreadable versions are still refused.
TEST_F(ConfigFileControllerTest, NewerFirmwareLoadsWithAWarningInTheEditor) {
  // panel0 is the start of the expected text, so a row may give the whole sentence or just its
  // opening words. Empty means no warning for a version that loads; for a refused one it is not
  // looked at.
  struct Case {
    const char* version;
    bool loads;
    const char* panel0;
  };
  const Case cases[] = {
      {"Tx 7.2", true, "версия ПО 7.2 неизвестна программе: записи прочитаны в формате вер.7.1, проверьте значения"},
      {"Tx 9.9", true, "версия ПО 9.9 неизвестна программе"},
      {"Tx 7.1", true, ""},
      {"Tx 3.9", false, ""},
  };
  for (const Case& c : cases) {
    const TConfigRecords src = cfgtest::sampleRecords(true, c.version);
    const QString file = path(QStringLiteral("v.xml"));
    ASSERT_TRUE(configxml::WRITEXMLCFG(file, src).ok) << c.version;
    // A new store, view and controller for each row: values or warnings left by the row before
    // could otherwise make a failed load look right. The file is shared and rewritten each time.
    TStore fresh;
    RecordingView v;
    ConfigFileController load(fresh, prompt, files);
    load.setView(&v);
    EXPECT_EQ(load.loadXmlFile(file), c.loads) << c.version;
    if (!c.loads) continue;
    EXPECT_TRUE(v.param[0].startsWith(QString::fromUtf8(c.panel0))) << c.version << ": " << v.param[0].toStdString();
    // An empty expected start says nothing about the text, so the 7.1 row needs this second check
    // that the word for "unknown" is absent.
    if (!*c.panel0) {
      EXPECT_FALSE(v.param[0].contains(QStringLiteral("неизвестна"))) << c.version;
    }
    // Every record byte as written.
    const TConfigRecords back = configfile::configFromStore(fresh, false);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&back.PARAMCONFTX), sizeof back.PARAMCONFTX),
              QByteArray(reinterpret_cast<const char*>(&src.PARAMCONFTX), sizeof src.PARAMCONFTX))
        << c.version;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&back.PARAMTCP), sizeof back.PARAMTCP),
              QByteArray(reinterpret_cast<const char*>(&src.PARAMTCP), sizeof src.PARAMTCP))
        << c.version;
  }
}

TEST_F(ConfigFileControllerTest, SaveThroughTheDialog) {
  store.BTX = true;
  store.VER_PO = 70;
  store.setPassportUser("Петров");
  passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, "1234");
  // Cancelled: nothing written, nothing said.
  EXPECT_FALSE(ctl->aFileSaveXml());
  ASSERT_EQ(prompt.fileDialogs.size(), 1);
  EXPECT_EQ(prompt.fileDialogs[0], QStringLiteral("Сохранение XML файла|") + files +
                                       QStringLiteral("1234_2026_03_05__14_07_09_zarnik-tx_70.xml|Файлы параметров (*.xml)"));
  EXPECT_TRUE(prompt.messages.isEmpty());
  // A name without extension gets ".xml"; another folder is made when missing.
  prompt.files.push_back(dir.filePath("elsewhere/my"));
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("elsewhere/my.xml")));
  // The current file and folder follow the path actually written, with extension and trailing
  // slash, not the raw answer of the dialog. store.ARCHIVE must agree with them.
  EXPECT_EQ(ctl->currentFile(), QStringLiteral("my.xml"));
  EXPECT_EQ(ctl->currentDir(), dir.filePath("elsewhere") + "/");
  TConfigRecords back;
  ASSERT_TRUE(configxml::READXMLCFG(dir.filePath("elsewhere/my.xml"), back).ok);
  EXPECT_EQ(passport::fieldText(back.INFO, IF_USER), QStringLiteral("Петров"));
  EXPECT_EQ(store.ARCHIVE.SFILENAME, QStringLiteral("my.xml"));
  EXPECT_EQ(store.ARCHIVE.SDIRNAME, dir.filePath("elsewhere") + "/");
}

TEST_F(ConfigFileControllerTest, UnwritableTargetIsReportedAsAFailedSave) {
  // A plain file standing where the path needs a folder makes the save fail for every user, root
  // included, which a read-only folder would not do.
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  prompt.files.push_back(dir.filePath("blocker/x.xml"));  // a folder that is a file
  EXPECT_FALSE(ctl->aFileSaveXml());
  EXPECT_EQ(view.main[0], QStringLiteral("Ошибка сохранения файла : x.xml"));
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("Ошибка сохранения файла : x.xml\r")));
  EXPECT_FALSE(prompt.messages[0].contains(QStringLiteral("Окончена")));
  EXPECT_EQ(view.windowLists, 0);
}

// saveAfterWrite builds the name by itself, in the form the save dialog suggests: IF_DEVNUM gives
// "42", the clock the time, BRX "rx" and VER_PO "58".
TEST_F(ConfigFileControllerTest, AcknowledgedWriteSavesUnderTheOfflineName) {
  store.BRX = true;
  store.VER_PO = 58;
  passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, "42");
  store.params.WRPARAMCOMMRX.DELAY_PA = 33;
  ctl->saveAfterWrite();
  const QString name = "42_2026_03_05__14_07_09_zarnik-rx_58.xml";
  ASSERT_TRUE(QFileInfo::exists(path(name)));
  EXPECT_TRUE(store.XML_NAME.isEmpty());
  EXPECT_TRUE(prompt.fileDialogs.isEmpty());
  TConfigRecords back;
  ASSERT_TRUE(configxml::READXMLCFG(path(name), back).ok);
  EXPECT_EQ(back.PARAMCOMMRX.DELAY_PA, 33);
}

// The steps build on each other. The first save finds no user in the store and fills in
// unauthorisedUser(), so the later saves find a name together with an empty passport. Reordering
// the steps would change what each of them tests.
TEST_F(ConfigFileControllerTest, SaveAllEndAndTheStartViewPassportRules) {
  store.FLAG_MIN_VIEW = true;
  int passportOpened = 0;
  ctl->hooks.openPassport = [&] { ++passportOpened; };
  store.XML_NAME = "a";
  ASSERT_TRUE(ctl->saveAllEnd());
  EXPECT_EQ(view.main[1], QStringLiteral("Сохранены все файлы"));
  EXPECT_EQ(store.passportUser(), configfile::unauthorisedUser());
  EXPECT_EQ(passportOpened, 0);
  TConfigRecords back;
  ASSERT_TRUE(configxml::READXMLCFG(path("a.xml"), back).ok);
  EXPECT_EQ(passport::fieldText(back.INFO, IF_USER), configfile::unauthorisedUser());
  // A named user with an empty passport is sent to the passport window first.
  store.XML_NAME = "b";
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_EQ(passportOpened, 1);
  EXPECT_EQ(view.main[1], QStringLiteral("b.xml"));
  // The same out of the start view; with a unit the passport is not asked for.
  store.FLAG_MIN_VIEW = false;
  store.XML_NAME = "c";
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_EQ(passportOpened, 2);
  // Apart from the file name, LINKED is all that has changed since the save of "c", so the count
  // staying at 2 is due to the link.
  store.LINKED = true;
  store.XML_NAME = "d";
  ASSERT_TRUE(ctl->aFileSaveXml());
  EXPECT_EQ(passportOpened, 2);
}

// XML_NAME gives the file without its extension, spaces and Cyrillic letters included, and it must
// be found in the archive root without a dialog. A successful load uses the name up, as a save
// does.
TEST_F(ConfigFileControllerTest, LoadTheTaskFileByName) {
  const TConfigRecords task = cfgtest::sampleRecords(false, "Rx 7.0");
  ASSERT_TRUE(configxml::WRITEXMLCFG(path("ZOD Rx ВОЛС.xml"), task).ok);
  store.FLAG_MIN_VIEW = true;
  store.XML_NAME = "ZOD Rx ВОЛС";
  ASSERT_TRUE(ctl->aFileLoadXml());
  EXPECT_TRUE(store.FLAG_LOAD_XML);
  EXPECT_TRUE(store.XML_NAME.isEmpty());
  // The whole context can be compared, although the file does not carry IZM_I, because
  // sampleRecords sets that field to 0.
  EXPECT_TRUE(cfgtest::sameBytes(store.CONTEXT, task.CONTEXT));
  EXPECT_TRUE(cfgtest::sameBytes(store.params.PARAMCOMMRX, task.PARAMCOMMRX));
  // The loaded values go into both copies, PARAMCOMMRX and WRPARAMCOMMRX. Right after a load the
  // two are therefore equal, and a later difference between them means an edit.
  EXPECT_TRUE(cfgtest::sameBytes(store.params.WRPARAMCOMMRX, task.PARAMCOMMRX));
  EXPECT_TRUE(cfgtest::sameBytes(store.PASSPORT.INFO, task.INFO));
  EXPECT_EQ(view.main[0], QStringLiteral("файл из : ") + archive::GET_SHORT_DIRNAME(files));
  EXPECT_EQ(view.main[1], QStringLiteral("ZOD Rx ВОЛС.xml"));
  EXPECT_EQ(view.param[1], QStringLiteral("ZOD Rx ВОЛС.xml"));
  EXPECT_EQ(view.contextShown, 1);
  EXPECT_EQ(view.editorRefreshed, 1);
  EXPECT_EQ(view.startLeft, 1);
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_EQ(prompt.messages[0], QStringLiteral("Окончена загрузка файла\rZOD Rx ВОЛС.xml\rиз папки\r") + files +
                                    QStringLiteral("\rв окна ППО."));
}

// A failed load clears XML_NAME just as a successful one does. This is why the last load below,
// with no name set, goes to the dialog instead of repeating the warning.
TEST_F(ConfigFileControllerTest, MissingTaskFileWarnsOnceAndTheNextLoadAsks) {
  // A name that is no version of the offline dialog (those get their task file made).
  store.XML_NAME = "Иванов";
  EXPECT_FALSE(ctl->aFileLoadXml());
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_EQ(prompt.messages[0], QStringLiteral("файл Иванов.xml отсутствует!"));
  EXPECT_FALSE(store.FLAG_LOAD_XML);
  EXPECT_TRUE(store.XML_NAME.isEmpty());
  // A user name standing in for the version never reaches outside the archive root.
  QFile outside(dir.filePath("evil.xml"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("<CONFIG/>");
  outside.close();
  // Taken literally, this name leads to the evil.xml just created, which exists. The message
  // calling ".._evil.xml" missing proves that the slash was replaced before the lookup.
  store.XML_NAME = "../evil";
  EXPECT_FALSE(ctl->aFileLoadXml());
  EXPECT_EQ(prompt.messages.last(), QStringLiteral("файл .._evil.xml отсутствует!"));
  EXPECT_FALSE(store.FLAG_LOAD_XML);
  EXPECT_FALSE(ctl->aFileLoadXml());  // the dialog this time (cancelled)
  ASSERT_EQ(prompt.fileDialogs.size(), 1);
  EXPECT_EQ(prompt.fileDialogs[0], QStringLiteral("Загрузка xml файла|") + files + QStringLiteral("|Файлы конфигураций (*.xml)"));
}

TEST_F(ConfigFileControllerTest, MalformedXmlIsRefusedWholeWithFileAndPlace) {
  // The store starts with transmitter records of seed 3 and the file holds receiver records of
  // seed 77, so even a single record taken over from the damaged file would show in the
  // comparisons below.
  configfile::configToStore(store, cfgtest::sampleRecords(true, "Tx 6.3"));
  const TConfigRecords before = configfile::configFromStore(store, false);
  const TConfigRecords beforeEdit = configfile::configFromStore(store, true);
  const TCONTEXT ctxBefore = store.CONTEXT;
  ASSERT_TRUE(configxml::WRITEXMLCFG(path("good.xml"), cfgtest::sampleRecords(false, "Rx 5.8", 77)).ok);
  QFile in(path("good.xml"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray whole = in.readAll();
  QFile out(path("cut.xml"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(whole.left(whole.size() / 2));
  out.close();

  prompt.files.push_back(path("cut.xml"));
  EXPECT_FALSE(ctl->aFileLoadXml());
  EXPECT_EQ(view.main[0], QStringLiteral("Ошибка загрузки файла : cut.xml"));
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("cut.xml")));
  EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("строке")));
  EXPECT_FALSE(store.FLAG_LOAD_XML);
  EXPECT_TRUE(cfgtest::sameRecords(configfile::configFromStore(store, false), before));
  EXPECT_TRUE(cfgtest::sameRecords(configfile::configFromStore(store, true), beforeEdit));
  EXPECT_TRUE(cfgtest::sameBytes(store.CONTEXT, ctxBefore));
  EXPECT_EQ(view.editorRefreshed, 0);
}

// loadXmlFile takes a full path and asks nothing. sampleRecords is deterministic, so calling it
// again with the same arguments gives the expected bytes.
TEST_F(ConfigFileControllerTest, FileChosenElsewhereLoadsFromItsOwnFolder) {
  QDir().mkpath(dir.filePath("other"));
  ASSERT_TRUE(configxml::WRITEXMLCFG(dir.filePath("other/unit.xml"), cfgtest::sampleRecords(true, "Tx 5.8", 60)).ok);
  ASSERT_TRUE(ctl->loadXmlFile(dir.filePath("other/unit.xml")));
  EXPECT_TRUE(store.FLAG_LOAD_XML);
  EXPECT_TRUE(prompt.fileDialogs.isEmpty());
  EXPECT_TRUE(cfgtest::sameBytes(store.params.PARAMCOMMTX, cfgtest::sampleRecords(true, "Tx 5.8", 60).PARAMCOMMTX));
  EXPECT_FALSE(ctl->loadBinFile(dir.filePath("other/none.bin")));
  EXPECT_EQ(view.main[0], QStringLiteral("Ошибка загрузки файла : none.bin"));
}

// The tree passes the file name with its extension, unlike XML_NAME. An empty name is refused
// without opening a dialog, which the fileDialogs check after both calls confirms.
TEST_F(ConfigFileControllerTest, LoadFromTheTreeUsesTheNodeName) {
  ASSERT_TRUE(configxml::WRITEXMLCFG(path("node.xml"), cfgtest::sampleRecords(true, "Tx 7.0")).ok);
  EXPECT_FALSE(ctl->loadXmlFromTree(QString()));
  ASSERT_TRUE(ctl->loadXmlFromTree("node.xml"));
  EXPECT_TRUE(prompt.fileDialogs.isEmpty());
  EXPECT_EQ(view.main[1], QStringLiteral("node.xml"));
}

// binRx70 is 2156 bytes long: 10 of header, 353 fives, one 0x10, 1791 zeros and a final 42. The
// checks below look for these values in different records, so a wrong offset in the BIN reader
// would show.
TEST_F(ConfigFileControllerTest, BinLoadByNameAndThroughTheDialog) {
  const QByteArray img = cfgtest::binRx70();
  QFile f(path("unit.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(img);
  f.close();

  store.FLAG_MIN_VIEW = true;
  store.BIN_NAME = "missing";
  EXPECT_FALSE(ctl->aLoadBin());
  EXPECT_EQ(prompt.messages.last(), QStringLiteral("файл missing.bin отсутствует!"));

  store.BIN_NAME = "unit";
  ASSERT_TRUE(ctl->aLoadBin());
  EXPECT_TRUE(prompt.fileDialogs.isEmpty());
  EXPECT_EQ(store.VER_PO, 70);
  EXPECT_TRUE(store.BRX);
  EXPECT_FALSE(store.BTX);
  EXPECT_TRUE(store.FLAG_LOAD_XML);
  EXPECT_TRUE(store.FLAG_LOAD_BIN);
  EXPECT_EQ(store.CONTEXT.EV_EE_TAILRAM, 42);
  EXPECT_EQ(store.params.PARAMCOMMRX.DELAY_ONPA, 5);
  EXPECT_EQ(store.JOURNAL.EVENTSY[0].TIP, 0x10);
  EXPECT_EQ(view.verLabel, QStringLiteral("ВЕРСИЯ ПО Rx 70"));
  EXPECT_EQ(view.title, QStringLiteral("ZOD \"Зарник\" Rx"));
  EXPECT_TRUE(view.rx);
  EXPECT_TRUE(view.ethernet);
  EXPECT_EQ(view.startLeft, 1);
  EXPECT_EQ(view.main[1], QStringLiteral("unit.bin"));

  // Linked: always the dialog. A 9-byte file is refused and nothing moves.
  store.LINKED = true;
  store.BIN_NAME = "unit";
  QFile s(path("short.bin"));
  ASSERT_TRUE(s.open(QIODevice::WriteOnly));
  s.write(QByteArray(9, char(0x10)));
  s.close();
  prompt.files.push_back(path("short.bin"));
  const TConfigRecords before = configfile::configFromStore(store, false);
  EXPECT_FALSE(ctl->aLoadBin());
  EXPECT_EQ(prompt.fileDialogs.size(), 1);
  EXPECT_TRUE(prompt.fileDialogs[0].startsWith(QStringLiteral("Загрузка BIN файла|")));
  EXPECT_EQ(view.main[0], QStringLiteral("Ошибка загрузки файла : short.bin"));
  // The flag was true after unit.bin was loaded, so a refused load clears it, while VER_PO and the
  // records keep the values of the earlier file.
  EXPECT_FALSE(store.FLAG_LOAD_BIN);
  EXPECT_EQ(store.VER_PO, 70);
  EXPECT_TRUE(cfgtest::sameRecords(configfile::configFromStore(store, false), before));
}
