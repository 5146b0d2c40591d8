// Parameter files (.br) and the parameter-file commands on real files and
// real ZIP archives: byte layouts per version, what each unit kind saves,
// loading back byte for byte, and the refusals (wrong size, wrong archive,
// unreadable archive, write errors).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstring>
#include <random>

#include "app/context_display.h"
#include "archive/archive_names.h"
#include "archive/archive_zip.h"
#include "params/param_file_actions.h"
#include "params/param_files.h"
#include "tests/app/scripted_prompt.h"

namespace {

// A file that can't be opened and an empty file both give an empty array, so comparing with
// non-empty expected bytes also fails when the file is missing.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Missing parent folders are made first, so callers can name a file in a folder that does not
// exist yet. A short write counts as failure, while empty data succeeds because 0 bytes written
// equals size 0.
bool writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Copies the record's memory as it stands, any padding included, so two records compare equal only
// when every byte matches. Use it only with flat records that hold no pointers or Qt strings.
template <class T>
QByteArray bytesOf(const T& r) {
  return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Each byte is the
// low 8 bits of one generator output. It overwrites the object's whole memory, so T must be a flat
// record.
template <class T>
void fillRandom(T& r, unsigned seed) {
  std::mt19937 g(seed);
  auto* p = reinterpret_cast<uint8_t*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) p[i] = uint8_t(g());
}

// Stores the text in windows-1251, where a Cyrillic letter takes one byte, so "Тх 5.1" takes 6
// bytes. Text longer than the field is cut, and text that fills it leaves no closing zero.
void setVersion(TCONTEXT& c, const QString& text) {
  QStringEncoder enc("windows-1251");
  // The encoder returns a lazy result object; naming QByteArray as the type is what runs the
  // conversion. With auto, v would not be a byte array.
  const QByteArray v = enc(text);
  // Cleared before the copy so that a shorter text leaves no tail of an earlier version behind it.
  std::memset(c.VERSION, 0, sizeof c.VERSION);
  std::memcpy(c.VERSION, v.constData(), size_t(std::min<qsizetype>(v.size(), sizeof c.VERSION)));
}

// The parameter records of the files, on their own.
struct FileRecords {
  // The braces zero each record. Tests rely on this when they expect a record that no file filled
  // to be all zeros. The struct is also filled and compared as one run of bytes, so new members
  // must be flat records too.
  TPARAMCONFTX PARAMCONFTX{};
  TPARAMCONFTX_OLD PARAMCONFTX_OLD{};
  TPARAMCOMMTX PARAMCOMMTX{};
  TPARAMCONFRX PARAMCONFRX{};
  TPARAMCONFRX_OLD PARAMCONFRX_OLD{};
  TPARAMCOMMRX PARAMCOMMRX{};
  TPARAMLNET PARAMLN{};
  TPARAMTCP PARAMTCP{};
};

// Fills the read copies of the parameter store with random bytes.
void randomReadCopies(TParamStore& p, unsigned seed) {
  // Each record gets its own seed, so a mix-up between records of equal size shows:
  // PARAMCONFTX_OLD and PARAMCONFRX both have 24 bytes, but seeds 12 and 15 fill them differently
  // when the call passes 11. The WRPARAM edit copies stay as they were.
  fillRandom(p.PARAMCONFTX, seed);
  fillRandom(p.PARAMCONFTX_OLD, seed + 1);
  fillRandom(p.PARAMCOMMTX, seed + 2);
  fillRandom(p.PARAMCONFRX, seed + 3);
  fillRandom(p.PARAMCONFRX_OLD, seed + 4);
  fillRandom(p.PARAMCOMMRX, seed + 5);
  fillRandom(p.PARAMLN, seed + 6);
  fillRandom(p.PARAMTCP, seed + 7);
}

struct Records {
  FileRecords p;
  TCONTEXT ctx{};
  TINFO info{};
  // The set refers to this object's own memory: a save reads through it and a load writes through
  // it. The Records must therefore outlive the call that uses the set.
  ParamRecordSet set() {
    ParamRecordSet s;
    s.CONTEXT = spanOf(ctx);
    s.PARAMCONFTX = spanOf(p.PARAMCONFTX);
    s.PARAMCONFTX_OLD = spanOf(p.PARAMCONFTX_OLD);
    s.PARAMCOMMTX = spanOf(p.PARAMCOMMTX);
    s.PARAMCONFRX = spanOf(p.PARAMCONFRX);
    s.PARAMCONFRX_OLD = spanOf(p.PARAMCONFRX_OLD);
    s.PARAMCOMMRX = spanOf(p.PARAMCOMMRX);
    s.PARAMLN = spanOf(p.PARAMLN);
    s.PARAMTCP = spanOf(p.PARAMTCP);
    s.INFO = spanOf(info);
    return s;
  }
  // With seed 7 the parameter records come from one stream of seed 7, the context from 8 and the
  // passport from 9, so no two parts repeat the same sequence.
  void randomize(unsigned seed) {
    fillRandom(p, seed);
    fillRandom(ctx, seed + 1);
    fillRandom(info, seed + 2);
  }
};

// A parameter file's size is its configuration record plus its command record. The transmitter has
// 28 + 113 = 141 from version 52 and 24 + 113 = 137 below it; the receiver has 24 + 175 = 199 or
// 20 + 175 = 195. Param_ln gives 13 even at version 40, since the size says nothing about whether
// a unit of that version has the file. An unknown name gives 0.
TEST(ParamFiles, SizesByNameAndVersion) {
  Records r;
  struct Case {
    const char* name;
    int ver;
    int size;
  } cases[] = {
      {"Param_tx", 70, 141}, {"Param_tx", 52, 141}, {"Param_tx", 51, 137}, {"Param_tx", 0, 137},
      {"Param_rx", 70, 199}, {"Param_rx", 58, 199}, {"Param_rx", 45, 195}, {"Param_ln", 70, 13},
      {"Param_ln", 40, 13},  {"Param_tcp", 70, 18}, {"Zarnik_context", 70, 44}, {"Info_tx", 70, 3825},
      {"Info_rx", 45, 3825}, {"Info_id", 0, 3825},  {"Unknown", 70, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paramfiles::fileSize(paramfiles::kindOf(QString::fromLatin1(c.name)), c.ver, r.set()), c.size)
        << c.name << " " << c.ver;
}

// The pieces follow the order of STR_FILENAME, and a passport file gives the same piece as the
// parameter file of its side, hence the second "tx, " in the first case. Version 51 drops the
// local network file. With neither side set, the files of both sides are chosen.
TEST(ParamFiles, SelectionAndNameList) {
  struct Case {
    bool tx, rx;
    int ver;
    const char* names;
  } cases[] = {
      {true, false, 70, "context, tx, ln, tcp, tx, "},
      {true, false, 51, "context, tx, tx, "},
      {false, true, 58, "context, rx, ln, rx, "},
      {false, true, 45, "context, rx, rx, "},
      {false, false, 70, "context, tx, rx, ln, tcp, tx, rx, "},
  };
  for (const Case& c : cases) {
    QString names;
    for (const char* n : STR_FILENAME)
      if (paramfiles::selected(QString::fromLatin1(n), c.tx, c.rx, c.ver)) names += paramfiles::listPiece(QString::fromLatin1(n));
    EXPECT_EQ(names, QString::fromLatin1(c.names)) << c.ver;
  }
  // What the panels say: a sentence, not the files' names.
  const struct {
    // The order of the names does not decide the order of the sentence: the context stands first
    // in the second list but is said last, joined with the passport in one phrase.
    QStringList bases;
    const char* said;
  } sentences[] = {
      {{"Param_tx", "Param_ln", "Param_tcp"}, "Прочитаны: параметры Tx, локальной сети, ПКД"},
      {{"Zarnik_context", "Param_rx", "Param_ln", "Info_rx"}, "Прочитаны: параметры Rx, локальной сети, контекст и паспорт"},
      {{"Zarnik_context", "Info_tx"}, "Прочитаны: контекст и паспорт"},
      {{"Param_tx"}, "Прочитаны: параметры Tx"},
  };
  for (const auto& c : sentences)
    EXPECT_EQ(paramfiles::listSentence(QStringLiteral("Прочитаны"), c.bases), QString::fromUtf8(c.said));
}

TEST(ParamFiles, SaveAndLoadAreByteExact) {
  QTemporaryDir tmp;
  // The folders a and b don't exist yet, so the first save also proves that missing levels are
  // created.
  const QString dir = tmp.filePath(QStringLiteral("a/b/"));  // made by the save
  Records src;
  src.randomize(7);
  // The longer layout goes first on purpose. The second pass writes 137 bytes over a Param_tx.br
  // of 141, so a save that did not cut the old file would leave 4 stale bytes and fail the
  // comparison.
  for (int ver : {70, 45}) {
    // Every name is saved at both versions, Param_ln at 45 included. SAVEPARAM does not filter by
    // version; choosing the files is up to its caller.
    for (const char* n : STR_FILENAME) ASSERT_TRUE(SAVEPARAM(dir, QString::fromLatin1(n), ver, src.set())) << n;
    const bool current = ver > 51;
    // The two records stand back to back in the file, with no gap between them. In the transfer
    // block to the unit the commands start at byte 32 instead, so the two forms are not
    // interchangeable.
    EXPECT_EQ(readFile(dir + QStringLiteral("Param_tx.br")),
              (current ? bytesOf(src.p.PARAMCONFTX) : bytesOf(src.p.PARAMCONFTX_OLD)) + bytesOf(src.p.PARAMCOMMTX));
    EXPECT_EQ(readFile(dir + QStringLiteral("Param_rx.br")),
              (current ? bytesOf(src.p.PARAMCONFRX) : bytesOf(src.p.PARAMCONFRX_OLD)) + bytesOf(src.p.PARAMCOMMRX));
    EXPECT_EQ(readFile(dir + QStringLiteral("Param_ln.br")), bytesOf(src.p.PARAMLN));
    EXPECT_EQ(readFile(dir + QStringLiteral("Param_tcp.br")), bytesOf(src.p.PARAMTCP));
    EXPECT_EQ(readFile(dir + QStringLiteral("Zarnik_context.br")), bytesOf(src.ctx));
    EXPECT_EQ(readFile(dir + QStringLiteral("Info_tx.br")), bytesOf(src.info));

    // A new, zeroed target for each version; otherwise the second pass could match records left
    // over from the first.
    Records dst;
    for (const char* n : STR_FILENAME) ASSERT_TRUE(LOADPARAM(dir, QString::fromLatin1(n), ver, dst.set())) << n;
    EXPECT_EQ(bytesOf(dst.ctx), bytesOf(src.ctx));
    EXPECT_EQ(bytesOf(dst.info), bytesOf(src.info));
    EXPECT_EQ(bytesOf(dst.p.PARAMCOMMTX), bytesOf(src.p.PARAMCOMMTX));
    EXPECT_EQ(bytesOf(dst.p.PARAMCOMMRX), bytesOf(src.p.PARAMCOMMRX));
    if (current) {
      EXPECT_EQ(bytesOf(dst.p.PARAMCONFTX), bytesOf(src.p.PARAMCONFTX));
      EXPECT_EQ(bytesOf(dst.p.PARAMCONFRX), bytesOf(src.p.PARAMCONFRX));
    } else {
      EXPECT_EQ(bytesOf(dst.p.PARAMCONFTX_OLD), bytesOf(src.p.PARAMCONFTX_OLD));
      EXPECT_EQ(bytesOf(dst.p.PARAMCONFRX_OLD), bytesOf(src.p.PARAMCONFRX_OLD));
    }
  }
}

TEST(ParamFiles, OldReceiverFileSplitsTwentyAndTheRest) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + QLatin1Char('/');
  QByteArray file(195, 0);
  // Byte n holds the value n, so a wrong split shows at once. The configuration must get 0 to 19
  // and the commands 20 to 194, which is 175 bytes.
  for (int i = 0; i < file.size(); ++i) file[i] = char(i);
  ASSERT_TRUE(writeFile(dir + QStringLiteral("Param_rx.br"), file));
  Records r;
  ASSERT_TRUE(LOADPARAM(dir, QStringLiteral("Param_rx"), 45, r.set()));
  EXPECT_EQ(bytesOf(r.p.PARAMCONFRX_OLD), file.left(20));
  EXPECT_EQ(bytesOf(r.p.PARAMCOMMRX), file.mid(20));
  EXPECT_EQ(bytesOf(r.p.PARAMCONFRX), QByteArray(24, 0));  // the current layout is untouched
}

TEST(ParamFiles, WrongSizeMissingOrUnknownChangesNothing) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + QLatin1Char('/');
  Records r;
  r.randomize(3);
  // The records were filled with random bytes before this copy, so even a refused load that only
  // zeroed them would show as a difference.
  const Records before = r;
  struct Case {
    const char* name;
    // The sizes lie one byte either side of the right 141 and 3825. The 137 is the right size for
    // the old transmitter layout and must still be refused at version 70: the version picks the
    // layout, not the file's length.
    int size;  // -1: no file
  } cases[] = {{"Param_tx", 140}, {"Param_tx", 142}, {"Param_tx", 137}, {"Info_tx", 3824}, {"Info_tx", 3826},
               {"Zarnik_context", 0}, {"Param_tcp", -1}, {"Nothing", 10}};
  for (const Case& c : cases) {
    const QString n = QString::fromLatin1(c.name);
    // Several cases share a name, and the -1 case needs the file to be absent, so nothing from an
    // earlier round may remain.
    QFile::remove(dir + n + QStringLiteral(".br"));
    if (c.size >= 0) {
      ASSERT_TRUE(writeFile(dir + n + QStringLiteral(".br"), QByteArray(c.size, 0x55)));
    }
    EXPECT_FALSE(LOADPARAM(dir, n, 70, r.set())) << c.name << " " << c.size;
    EXPECT_EQ(bytesOf(r.p), bytesOf(before.p)) << c.name;
    EXPECT_EQ(bytesOf(r.info), bytesOf(before.info)) << c.name;
    EXPECT_EQ(bytesOf(r.ctx), bytesOf(before.ctx)) << c.name;
  }
  QString err;
  EXPECT_FALSE(SAVEPARAM(dir, QStringLiteral("Nothing"), 70, r.set(), &err));
  // QFileInfo gives size 0 for a missing file as well as for an empty one, so this accepts either,
  // but no written bytes.
  EXPECT_EQ(QFileInfo(dir + QStringLiteral("Nothing.br")).size(), 0);
}

// ---------------------------------------------------------------- commands

class ParamFileCommands : public ::testing::Test {
 protected:
  // The archive root is only named here, not created, because one test checks that it does not
  // exist until something is saved. A failed ASSERT in SetUp keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    files = tmp.filePath(QStringLiteral("Files/"));
    ctl.hooks.filesDir = [this] { return files; };
    // The fixed clock makes archive names predictable: 5 March 2026, 14:07:09 becomes
    // 2026_03_05__14_07_09 in the name.
    ctl.hooks.now = [this] { return now; };
    // A panel keeps just its latest text, so the log is needed to check messages that a later one
    // has replaced.
    ctl.hooks.mainStatus = [this](int p, const QString& t) { mainPanels[p] = t; mainLog << t; };
    ctl.hooks.paramStatus = [this](int p, const QString& t) { paramPanels[p] = t; };
    ctl.hooks.busyCursor = [this](bool on) { busy = on; };
    // A loaded context is shown as the main window shows it: VER_PO and the kind follow.
    ctl.hooks.showLoaded = [this](paramfiles::Kind k) {
      // The context must take effect before the next file is read, because its version decides
      // which size a parameter file must have.
      loaded << int(k);
      if (k == paramfiles::Kind::Context) REFRESH_CONTEXT(store, {});
    };
  }

  // Turns the store into a given unit: REFRESH_CONTEXT derives the kind flags and VER_PO from the
  // version text, for example BTX and 51 from "Тх 5.1". Setting the text alone would leave those
  // unchanged.
  void unit(const QString& version) {
    setVersion(store.CONTEXT, version);
    store.CONTEXT.CLOCK.DAY = 5;
    store.CONTEXT.CLOCK.MONTH = 3;
    store.CONTEXT.CLOCK.YEAR = 26;
    REFRESH_CONTEXT(store, {});
  }

  // Unpacks the archive and returns the relative paths, sorted and joined by spaces. The content
  // map is keyed by bare file name, so files of the same name in different folders would replace
  // each other, and the map is not cleared first.
  QString zipEntries(const QString& zip, QMap<QString, QByteArray>* content = nullptr) {
    const QString out = tmp.filePath(QStringLiteral("check"));
    // Files left from an earlier call would otherwise be listed as if they belonged to this
    // archive.
    archive::DELETEDIRWITHFILES(out);
    QDir().mkpath(out);
    EXPECT_TRUE(archive::UNPACKFILES(zip, out));
    QStringList names;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      names << QDir(out).relativeFilePath(p);
      if (content) content->insert(QFileInfo(p).fileName(), readFile(p));
    }
    // QDirIterator promises no order, so the list is sorted to make the result comparable.
    names.sort();
    return names.join(QLatin1Char(' '));
  }

  QTemporaryDir tmp;
  QString files;
  QDateTime now{QDate(2026, 3, 5), QTime(14, 7, 9)};
  TStore store;
  ScriptedPrompt prompt;
  // The controller works on the store and the prompt above it, so both must be declared before it:
  // members are built in declaration order and destroyed in reverse.
  ParamFileController ctl{store, prompt};
  QString mainPanels[3], paramPanels[2];
  QStringList mainLog;
  QList<int> loaded;
  bool busy = false;
};

// Version 51 lies just below the change of layout, so there is no local network or Ethernet file
// and Param_tx has 137 bytes. The archive name joins the serial number, date, time, unit kind and
// version.
TEST_F(ParamFileCommands, OldTransmitterSavesContextParamsAndPassportOnly) {
  unit(QStringLiteral("Тх 5.1"));
  ASSERT_TRUE(store.BTX);
  ASSERT_EQ(store.VER_PO, 51);
  store.PASSPORT.S_NUM = QStringLiteral("777");
  ASSERT_TRUE(ctl.aFileSaveParam());
  const QString name = QStringLiteral("Params_777_2026_03_05__14_07_09_zarnik-tx_51");
  const QString zip = files + name + QStringLiteral(".zip");
  ASSERT_TRUE(QFileInfo(zip).isFile());
  EXPECT_FALSE(QFileInfo::exists(files + name));  // the folder was deleted after packing
  QMap<QString, QByteArray> content;
  EXPECT_EQ(zipEntries(zip, &content), name + QStringLiteral("/Info_tx.br ") + name + QStringLiteral("/Param_tx.br ") +
                                           name + QStringLiteral("/Zarnik_context.br"));
  EXPECT_EQ(content.value(QStringLiteral("Param_tx.br")).size(), 137);
  EXPECT_EQ(mainPanels[1], QStringLiteral("создан ZIP файл"));
  EXPECT_EQ(paramPanels[1], QStringLiteral("Сохранены: параметры Tx, контекст и паспорт"));
  EXPECT_TRUE(mainLog.contains(QStringLiteral("Сохранены: параметры Tx, контекст и паспорт")));
  ASSERT_EQ(prompt.messages.size(), 1);
  // Lines in the message are parted by \r, and cleanPath drops the closing slash that the folder
  // path carries.
  EXPECT_EQ(prompt.messages[0], QStringLiteral("Окончена запись файла\r") + name + QStringLiteral(".zip\rв папку\r") +
                                    QDir::cleanPath(files) + QStringLiteral("\rиз аппарата посредством ППО."));
  EXPECT_FALSE(busy);
}

TEST_F(ParamFileCommands, SaveThenLoadIntoFreshProgramRestoresEverything) {
  unit(QStringLiteral("Тх 7.0"));
  randomReadCopies(store.params, 11);
  passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("A-17"));
  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEPS, QStringLiteral("ПС Северная"));
  store.PASSPORT.S_NUM = QStringLiteral("A-17");
  ASSERT_TRUE(ctl.aFileSaveParam());
  const QString zip = files + QStringLiteral("Params_A-17_2026_03_05__14_07_09_zarnik-tx_70.zip");
  ASSERT_TRUE(QFileInfo(zip).isFile());

  TStore fresh;
  ScriptedPrompt p2;
  ParamFileController c2(fresh, p2);
  c2.hooks = ctl.hooks;
  // The copied hooks still capture the fixture, so panel texts land in its arrays as before. This
  // one must be replaced: the copied version would refresh the first store, and the fresh one
  // would not learn its version and kind from the loaded context.
  c2.hooks.showLoaded = [&](paramfiles::Kind k) {
    if (k == paramfiles::Kind::Context) REFRESH_CONTEXT(fresh, {});
  };
  p2.openFiles.push_back(zip);
  ASSERT_TRUE(c2.aFileLoadParam());
  EXPECT_EQ(p2.openCaptions, QStringList{QStringLiteral("Загрузка zip файла")});
  EXPECT_TRUE(fresh.BTX);
  EXPECT_EQ(fresh.VER_PO, 70);
  EXPECT_TRUE(fresh.FLAG_LOAD_PARAM);
  EXPECT_EQ(bytesOf(fresh.CONTEXT), bytesOf(store.CONTEXT));
  EXPECT_EQ(bytesOf(fresh.PASSPORT.INFO), bytesOf(store.PASSPORT.INFO));
  const TParamStore& a = store.params;
  const TParamStore& b = fresh.params;
  EXPECT_EQ(bytesOf(b.PARAMCONFTX), bytesOf(a.PARAMCONFTX));
  EXPECT_EQ(bytesOf(b.PARAMCOMMTX), bytesOf(a.PARAMCOMMTX));
  EXPECT_EQ(bytesOf(b.PARAMLN), bytesOf(a.PARAMLN));
  EXPECT_EQ(bytesOf(b.PARAMTCP), bytesOf(a.PARAMTCP));
  EXPECT_EQ(bytesOf(b.PARAMCONFRX), QByteArray(24, 0));  // a transmitter archive holds no receiver records
  EXPECT_EQ(mainPanels[1], QStringLiteral("Загружены: параметры Tx, локальной сети, ПКД, контекст и паспорт"));
  EXPECT_EQ(paramPanels[0], archive::GET_SHORT_DIRNAME(files + QStringLiteral("Params_A-17_2026_03_05__14_07_09_zarnik-tx_70/")));
  EXPECT_EQ(paramPanels[1], QStringLiteral("Загружены: параметры Tx, локальной сети, ПКД, контекст и паспорт"));
  // The unpacked folder goes again; the archive stays.
  EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("Params_A-17_2026_03_05__14_07_09_zarnik-tx_70")));
  EXPECT_TRUE(QFileInfo(zip).isFile());
  ASSERT_EQ(p2.messages.size(), 1);
  EXPECT_EQ(p2.messages[0], QStringLiteral("Окончена загрузка файла\rParams_A-17_2026_03_05__14_07_09_zarnik-tx_70.zip\r"
                                           "из папки\r") +
                                QDir::cleanPath(files) + QStringLiteral("\rв окна ППО."));
}

TEST_F(ParamFileCommands, ReceiverArchiveOfNewLayoutFailsUnderOldContext) {
  // A receiver archive whose context says 4.5 but whose Param_rx has the 199 bytes of 5.2+.
  const QString folder = files + QStringLiteral("Params_1_2026_01_01__00_00_00_zarnik-rx_45/");
  TCONTEXT ctx{};
  setVersion(ctx, QStringLiteral("Rх 4.5"));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("Zarnik_context.br"), bytesOf(ctx)));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("Param_rx.br"), QByteArray(199, '\x11')));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("Info_rx.br"), QByteArray(3825, 0)));
  ASSERT_TRUE(archive::ZIPFOLDERONLY(files + QStringLiteral("Params_1_2026_01_01__00_00_00_zarnik-rx_45.zip"), folder));
  // With the source folder gone, the load can get its files only from the archive.
  archive::DELETEDIRWITHFILES(folder);
  prompt.openFiles.push_back(files + QStringLiteral("Params_1_2026_01_01__00_00_00_zarnik-rx_45.zip"));
  EXPECT_FALSE(ctl.aFileLoadParam());
  // The context was loaded before Param_rx was refused, and it stays in force: a failed load does
  // not roll back what came before it. Version 45 expects 195 bytes, so the file of 199 does not
  // fit.
  EXPECT_EQ(store.VER_PO, 45);
  EXPECT_TRUE(store.BRX);
  EXPECT_EQ(mainPanels[0], QStringLiteral("Ошибка загрузки файла : Param_rx"));
  EXPECT_FALSE(store.FLAG_LOAD_PARAM);
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(bytesOf(store.params.PARAMCOMMRX), QByteArray(175, 0));
}

// The journal archive holds just the two bytes "PK", yet the error speaks of missing parameters
// and not of unpacking, so the name is checked before the content. The other two pass the name
// check and fail when unpacked.
TEST_F(ParamFileCommands, RefusedArchives) {
  QDir().mkpath(files);
  const TStore before = store;
  struct Case {
    const char* what;
    QString file;
    QByteArray content;
    const char* errorStart;
  } cases[] = {
      {"journal archive", QStringLiteral("Event_v2_1_2026.zip"), QByteArray("PK"), "Файл не содержит параметров"},
      {"not a zip", QStringLiteral("Params_text.zip"), QByteArray("plain text, not an archive"),
       "Ошибка распаковки файла в окна ППО.\r"},
      {"empty file", QStringLiteral("Params_empty.zip"), QByteArray(), "Ошибка распаковки файла в окна ППО.\r"},
  };
  for (const Case& c : cases) {
    prompt.errors.clear();
    ASSERT_TRUE(writeFile(files + c.file, c.content));
    prompt.openFiles.push_back(files + c.file);
    EXPECT_FALSE(ctl.aFileLoadParam()) << c.what;
    ASSERT_EQ(prompt.errors.size(), 1) << c.what;
    EXPECT_TRUE(prompt.errors[0].startsWith(QString::fromUtf8(c.errorStart))) << prompt.errors[0].toStdString();
    EXPECT_TRUE(loaded.isEmpty()) << c.what;
    EXPECT_FALSE(store.FLAG_LOAD_PARAM) << c.what;
  }
  EXPECT_EQ(mainPanels[0], QStringLiteral("ошибка распаковки"));
  // Cancelling the dialog does nothing at all.
  prompt.errors.clear();
  // No file is queued in the prompt any more, which stands for a cancelled dialog.
  EXPECT_FALSE(ctl.aFileLoadParam());
  EXPECT_TRUE(prompt.errors.isEmpty());
  EXPECT_TRUE(prompt.messages.isEmpty());
  // A failed unpacking must not leave its target folder behind.
  EXPECT_EQ(QDir(files).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(ParamFileCommands, WriteErrorsAreReportedAndNothingIsClaimed) {
  unit(QStringLiteral("Тх 7.0"));
  // The serial number is part of the folder name; the obstacle prepared below works only if it
  // stands in the very folder the save will derive.
  store.PASSPORT.S_NUM = QStringLiteral("9");
  const QString folder = files + QStringLiteral("Params_9_2026_03_05__14_07_09_zarnik-tx_70/");
  // A folder stands where the second file should go.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Param_tx.br")));
  EXPECT_FALSE(ctl.aFileSaveParam());
  // The list of names runs up to and including the file that failed: the context was written, and
  // tx could not be.
  EXPECT_TRUE(mainPanels[0].startsWith(QStringLiteral("Ошибка сохранения файла : context, tx, "))) << mainPanels[0].toStdString();
  EXPECT_FALSE(mainLog.contains(QStringLiteral("создан ZIP файл")));
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Zarnik_context.br")).isFile());  // the partial folder is kept
  EXPECT_FALSE(QFileInfo::exists(files + QStringLiteral("Params_9_2026_03_05__14_07_09_zarnik-tx_70.zip")));
  EXPECT_FALSE(busy);

  // A file where the archive root should be: nothing can be made.
  archive::DELETEDIRWITHFILES(files);
  // A plain file now holds the name of the archive root, so no folder can be made below it and
  // even the first file fails.
  ASSERT_TRUE(writeFile(tmp.filePath(QStringLiteral("Files")), "x"));
  mainLog.clear();
  EXPECT_FALSE(ctl.aFileSaveParam());
  EXPECT_TRUE(mainPanels[0].startsWith(QStringLiteral("Ошибка сохранения файла : "))) << mainPanels[0].toStdString();
  EXPECT_FALSE(mainLog.contains(QStringLiteral("создан ZIP файл")));
  EXPECT_TRUE(prompt.messages.isEmpty());
}

// First a linked unit: the command hands the reading over at stage 2 and leaves FLAG_SAVE_PARAM
// and the busy cursor on, as the save is still to come. Then without a link: the editor's values
// are taken and saved in the same call.
TEST_F(ParamFileCommands, ReadAllHandOverAndPassportFirst) {
  unit(QStringLiteral("Rх 5.8"));
  store.LINKED = true;
  store.FLAG_MIN_VIEW = false;
  int stage = -1, passportShown = 0;
  ctl.hooks.readAllFromStage = [&](int s) { stage = s; };
  ctl.hooks.viewPassport = [&] { ++passportShown; };
  ctl.aReadParamAll();
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(passportShown, 1);  // the passport has no serial number yet
  EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Не заполнены обязательные поля паспортизации!")});
  EXPECT_TRUE(store.FLAG_SAVE_PARAM);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(QFileInfo::exists(files));  // nothing saved until the sequence calls the save

  // Without a link the save runs at once.
  store.LINKED = false;
  store.FLAG_SAVE_PARAM = false;
  // With these four fields filled, the second run does not show the passport again. The serial
  // number is still empty, which is why the archive name below has two underscores after Params.
  passport::setFieldText(store.PASSPORT.INFO, IF_USER, QStringLiteral("u"));
  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEPS, QStringLiteral("ps"));
  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEVL, QStringLiteral("vl"));
  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEOW, QStringLiteral("ow"));
  QList<int> taken;
  // The editor's values go into the edit copies; those are what is saved.
  fillRandom(store.params.WRPARAMCONFRX, 21);
  fillRandom(store.params.PARAMCOMMRX, 22);
  ctl.hooks.takeEditor = [&](paramfiles::Kind k) {
    taken << int(k);
    if (k == paramfiles::Kind::Rx) fillRandom(store.params.WRPARAMCOMMRX, 23);
  };
  ctl.hooks.ethernetChecked = [] { return false; };
  // Reset so that a value of -1 after the call proves nothing was handed over this time.
  stage = -1;
  ctl.aReadParamAll();
  EXPECT_EQ(stage, -1);
  EXPECT_EQ(passportShown, 1);
  EXPECT_EQ(taken, (QList<int>{int(paramfiles::Kind::Rx), int(paramfiles::Kind::Ln)}));
  EXPECT_FALSE(store.FLAG_SAVE_PARAM);
  const QString zip = files + QStringLiteral("Params__2026_03_05__14_07_09_zarnik-rx_58.zip");
  ASSERT_TRUE(QFileInfo(zip).isFile());
  QMap<QString, QByteArray> content;
  zipEntries(zip, &content);
  EXPECT_EQ(content.value(QStringLiteral("Param_rx.br")),
            bytesOf(store.params.WRPARAMCONFRX) + bytesOf(store.params.WRPARAMCOMMRX));
  // Guards the check above: if both copies held the same bytes, saving the wrong one would go
  // unnoticed.
  EXPECT_NE(bytesOf(store.params.WRPARAMCOMMRX), bytesOf(store.params.PARAMCOMMRX));
}

}  // namespace
