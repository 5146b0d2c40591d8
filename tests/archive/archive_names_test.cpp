// Archive folder and file names: stamps, kinds, versions, the clock stamp
// of text exports, and names typed by users that must stay inside Files/.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "archive/archive_names.h"
#include "archive/archive_zip.h"

using namespace archive;

namespace {

// Passed in as the current time, so the expected names can be written out literally.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// A linked transmitter whose two numbers are equal. Folder names are built from S_NUM and offline
// names from DEVNUM, so tests that care about the difference set one of them apart.
NameFacts tx(int ver, const QString& snum = QStringLiteral("A17")) {
  NameFacts f;
  f.linked = true;
  f.BTX = true;
  f.VER_PO = ver;
  f.S_NUM = snum;
  f.DEVNUM = snum;
  return f;
}

TEST(ArchiveNames, FolderNames) {
  NameFacts rx = tx(58);
  rx.BTX = false;
  rx.BRX = true;
  NameFacts none;
  // An empty number still keeps its separator, so the name starts with an underscore, whereas a
  // unit of no kind loses number, kind and version altogether.
  NameFacts emptyNum = tx(70, QString());
  struct Case {
    const char* what;
    NameFacts f;
    bool paramOnly;
    const char* expected;
  } cases[] = {
      {"tx 7.0 read-all", tx(70), false, "A17_2026_03_05__14_07_09_zarnik-tx_70/"},
      {"tx 7.0 params", tx(70), true, "Params_A17_2026_03_05__14_07_09_zarnik-tx_70/"},
      {"rx 5.8", rx, false, "A17_2026_03_05__14_07_09_zarnik-rx_58/"},
      {"version 5 gets a blank", tx(5), false, "A17_2026_03_05__14_07_09_zarnik-tx_ 5/"},
      {"version 0", tx(0), false, "A17_2026_03_05__14_07_09_zarnik-tx_ 0/"},
      {"no kind: stamp only", none, false, "2026_03_05__14_07_09/"},
      {"no kind, params", none, true, "Params_2026_03_05__14_07_09/"},
      {"empty serial number", emptyNum, false, "_2026_03_05__14_07_09_zarnik-tx_70/"},
  };
  for (const Case& c : cases) {
    // Starts out invalid for each case, so the call has to fill it with the given time.
    QDateTime moment;
    EXPECT_EQ(GET_FOLDER_NAME(c.f, c.paramOnly, moment, kNow), QString::fromUtf8(c.expected)) << c.what;
    EXPECT_EQ(moment, kNow) << c.what;
  }
}

TEST(ArchiveNames, ReadAllKeepsItsMomentWhileLinked) {
  // A read-all sets the moment once; every file of it lands in one folder.
  QDateTime moment = kNow;
  // 75 seconds after 14:07:09 is 14:08:24, so the stamp in the name shows which of the two times
  // was used.
  const QDateTime later = kNow.addSecs(75);
  EXPECT_EQ(GET_FOLDER_NAME(tx(70), false, moment, later), QStringLiteral("A17_2026_03_05__14_07_09_zarnik-tx_70/"));
  EXPECT_EQ(moment, kNow);
  // Without a unit every save takes the time of the save.
  NameFacts offline = tx(70);
  // The moment is still valid here, yet it is passed over because no unit is linked.
  offline.linked = false;
  EXPECT_EQ(GET_FOLDER_NAME(offline, false, moment, later), QStringLiteral("A17_2026_03_05__14_08_24_zarnik-tx_70/"));
  // Two parameter saves within one second share the folder.
  QDateTime m1, m2;
  // Stamps have whole seconds, so 400 ms later gives the same name even though each call starts
  // from its own empty moment.
  EXPECT_EQ(GET_FOLDER_NAME(tx(70), true, m1, kNow), GET_FOLDER_NAME(tx(70), true, m2, kNow.addMSecs(400)));
}

TEST(ArchiveNames, OfflineName) {
  QDateTime moment;
  NameFacts f = tx(70, QStringLiteral("X"));
  f.DEVNUM = QStringLiteral("1234");
  // The number comes from DEVNUM, not from S_NUM, and there is no closing slash because this names
  // a file.
  EXPECT_EQ(GET_OFFLINE_NAME(f, moment, kNow), QStringLiteral("1234_2026_03_05__14_07_09_zarnik-tx_70"));
  EXPECT_EQ(moment, kNow);
  EXPECT_EQ(GET_OFFLINE_NAME(NameFacts{}, moment, kNow), QStringLiteral("2026_03_05__14_07_09"));
}

// Separators and control characters become underscores, and so do the dots of a number that is
// nothing but "." or "..". Dots beside other characters stay, as do Cyrillic letters, spaces and
// brackets. The last underscore of each expected prefix is the separator before the stamp.
TEST(ArchiveNames, HostileSerialNumbersStayInsideFiles) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString files = tmp.filePath(QStringLiteral("Files/"));
  struct Case {
    QString snum;
    QString expectedPrefix;
  } cases[] = {
      {QStringLiteral("../../etc"), QStringLiteral(".._.._etc_")},
      {QStringLiteral("/abs/path"), QStringLiteral("_abs_path_")},
      {QStringLiteral(".."), QStringLiteral("___")},
      {QStringLiteral("."), QStringLiteral("__")},
      {QStringLiteral("a\nb\tc"), QStringLiteral("a_b_c_")},
      {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("_x_")},
      {QStringLiteral("back\\slash"), QStringLiteral("back_slash_")},
      {QStringLiteral("Зарник №5 (ПС)"), QStringLiteral("Зарник №5 (ПС)_")},
  };
  for (const Case& c : cases) {
    for (bool paramOnly : {false, true}) {
      QDateTime m;
      const QString name = GET_FOLDER_NAME(tx(70, c.snum), paramOnly, m, kNow);
      EXPECT_TRUE(name.startsWith((paramOnly ? QStringLiteral("Params_") : QString()) + c.expectedPrefix)) << name.toStdString();
      // The one slash allowed is the closing one; another would mean a nested folder.
      EXPECT_EQ(name.count(QLatin1Char('/')), 1) << name.toStdString();
      const QString made = QDir::cleanPath(files + name);
      ASSERT_TRUE(FORCEDIRS(made));
      // cleanPath has resolved any ".." part and dropped the closing slash, so the parent equals
      // Files only if the name stayed a single folder directly inside it.
      EXPECT_EQ(QFileInfo(made).dir().absolutePath(), QDir::cleanPath(files)) << name.toStdString();
    }
    // Offline names take DEVNUM, so the same inputs go through that field as well.
    QDateTime m;
    NameFacts f = tx(70);
    f.DEVNUM = c.snum;
    const QString xml = GET_OFFLINE_NAME(f, m, kNow);
    EXPECT_FALSE(xml.contains(QLatin1Char('/'))) << xml.toStdString();
    EXPECT_NE(xml, QStringLiteral(".."));
  }
}

// A serial number as long as the passport allows (254 bytes, Cyrillic or
// with a four-byte character at the cut) still gives names the file system
// takes: cut to fit, never in the middle of a character, the folder made.
TEST(ArchiveNames, SerialNumberTooLongForAFileNameIsCutToFit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString files = dir.path() + QStringLiteral("/Files/");
  // 127 letters of 2 bytes make the full 254 bytes.
  const QString cyrillic = QString(127, QChar(0x0416));                         // "Ж": 2 bytes each
  // The single "A" shifts the four-byte characters, 1 + 63 * 4 = 253 bytes, so a cut at a multiple
  // of four would split one.
  const QString emoji = QStringLiteral("A") + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(63);  // 4 bytes each
  for (const QString& snum : {cyrillic, emoji, QString(254, QLatin1Char('7'))}) {
    for (bool paramOnly : {false, true}) {
      QDateTime m;
      const QString name = GET_FOLDER_NAME(tx(70, snum), paramOnly, m, kNow);
      const QString bare = name.chopped(1);
      // The usual limit of 255 counts UTF-8 bytes, not characters, and the archive's ".zip" has to
      // fit as well. The 34-byte ending and those 4 bytes leave 217 for the number, or 210 after
      // "Params_".
      EXPECT_LE((bare + QStringLiteral(".zip")).toUtf8().size(), 255) << bare.toStdString();
      // Only the number may be shortened; losing part of the ending would drop the time, kind or
      // version.
      EXPECT_TRUE(bare.endsWith(QStringLiteral("_2026_03_05__14_07_09_zarnik-tx_70"))) << bare.toStdString();
      // The cut keeps whole characters: the name round-trips through UTF-8.
      EXPECT_EQ(QString::fromUtf8(bare.toUtf8()), bare);
      EXPECT_FALSE(bare.contains(QChar(QChar::ReplacementCharacter)));
      // Takes what stands before the stamp and skips the 7 characters of "Params_", leaving the
      // shortened number.
      const QString head = bare.section(QStringLiteral("_2026_"), 0, 0).mid(paramOnly ? 7 : 0);
      EXPECT_TRUE(snum.startsWith(head)) << head.toStdString();
      // Guards against a cut that meets the limit by throwing away far more of the number than
      // needed.
      EXPECT_GT(head.size(), 40);
      ASSERT_TRUE(FORCEDIRS(files + name)) << name.toStdString();
      // Files itself exists only because FORCEDIRS made the folder inside it, so this has to come
      // after that call.
      QFile zip(files + bare + QStringLiteral(".zip"));
      EXPECT_TRUE(zip.open(QIODevice::WriteOnly)) << "the archive beside it can be made too";
    }
  }
}

TEST(ArchiveNames, ContextClockStamp) {
  // Dates are given as day, month, two-digit year. The defaults fill in a valid time, so in the
  // short-name cases only the date can make a stamp fail.
  auto clock = [](int d, int mo, int y, int h = 8, int mi = 5, int s = 3, int ms = 7) {
    TCLOCK c;
    c.DAY = uint8_t(d);
    c.MONTH = uint8_t(mo);
    c.YEAR = uint8_t(y);
    c.HOUR = uint8_t(h);
    c.MIN = uint8_t(mi);
    c.SEC = uint8_t(s);
    c.MSEC.set(uint16_t(ms));
    return c;
  };
  // A date that doesn't exist gives an empty name: 29 February passes in 2024, a leap year, and
  // fails in 2025. Years count from 2000, so 99 is 2099.
  struct Case {
    TCLOCK c;
    const char* shortName;
  } cases[] = {
      {clock(29, 2, 24), "2024_02_29__08_05_03"},
      {clock(29, 2, 25), ""},
      {clock(28, 2, 25), "2025_02_28__08_05_03"},
      {clock(31, 4, 26), ""},
      {clock(30, 4, 26), "2026_04_30__08_05_03"},
      {clock(0, 1, 26), ""},
      {clock(1, 13, 26), ""},
      {clock(1, 0, 26), ""},
      {clock(31, 12, 99, 23, 59, 59), "2099_12_31__23_59_59"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GET_STR_CONTEXT_TIME(c.c, true), QString::fromUtf8(c.shortName)) << c.shortName;
  // The long form adds milliseconds padded to three digits, 42 becoming 042, after a decimal
  // comma.
  EXPECT_EQ(GET_STR_CONTEXT_TIME(clock(5, 3, 26, 14, 7, 9, 42), false),
            QStringLiteral("osc_pusk  2026 \\ 03 \\ 05     14 : 07 : 09,042 мс"));
  // An impossible date gives an empty string in the long form too, without the leading label.
  EXPECT_EQ(GET_STR_CONTEXT_TIME(clock(29, 2, 25), false), QString());
}

TEST(ArchiveNames, ShortDirName) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/user/zl/Files/Params_X/", "Params_X/"},
      {"/a/b/c/d/e/f/g/", "e/f/g/"},
      {"Files/x", "x"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GET_SHORT_DIRNAME(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
