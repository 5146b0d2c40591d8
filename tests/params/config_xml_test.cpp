// The XML configuration file: round trips through real files, the value
// encodings and their edge cases, files written by other tools, an
// independent parser's view of what is written, and malformed input.
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "params/config_xml.h"
#include "tests/params/config_fixtures.h"

using namespace configxml;
using cfgtest::sameRecords;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& b) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

// Walks down from the root, whose own name is left out of the path: "context/clock" means CONFIG,
// context, clock. A missing step gives a null element, which passes through the remaining steps
// and has no attributes, so a wrong path fails the check instead of crashing. An empty path does
// not mean the root: it splits into one empty name, which matches the first child element of any
// name.
QDomElement elementAt(const QDomDocument& doc, const QString& elements) {
  QDomElement e = doc.documentElement();
  for (const QString& n : elements.split('/')) e = e.firstChildElement(n);
  return e;
}

// Looks at the file through Qt's DOM instead of READXMLCFG, so a mistake made alike in the writer
// and the reader can still be seen.
QDomDocument parse(const QString& path) {
  QDomDocument d;
  d.setContent(readAll(path));
  return d;
}

}  // namespace

// ------------------------------------------------------------ path table

TEST(ConfigXmlTable, EveryFieldOfEveryRecordHasOnePathAndIzmIIsLeftOut) {
  // Treats the table as a byte map: a field added to a record without a table entry leaves a gap,
  // and two entries that overlap count a byte twice. Either one breaks a check below.
  const auto& t = pathTable();
  // Byte coverage per record: each byte addressed exactly once (izm_u twice by design).
  std::map<Record, std::multiset<int>> bytes;
  int info = 0;
  for (const PathEntry& p : t) {
    if (p.record == Record::Info) { ++info; continue; }
    for (int i = 0; i < p.size; ++i) bytes[p.record].insert(p.offset + i);
  }
  EXPECT_EQ(info, INFO_FIELD_COUNT);
  // The final size comparison catches what the loop cannot. For a 4-byte record covered at 0 to 3
  // plus a stray offset 4, each count is 1, but 5 offsets are not 4.
  auto covers = [&](Record r, int size) {
    for (int i = 0; i < size; ++i)
      if (bytes[r].count(i) != 1) return false;
    return int(bytes[r].size()) == size;
  };
  EXPECT_TRUE(covers(Record::ConfTx, sizeof(TPARAMCONFTX)));
  EXPECT_TRUE(covers(Record::CommTx, sizeof(TPARAMCOMMTX)));
  EXPECT_TRUE(covers(Record::ConfRx, sizeof(TPARAMCONFRX)));
  EXPECT_TRUE(covers(Record::CommRx, sizeof(TPARAMCOMMRX)));
  EXPECT_TRUE(covers(Record::Ln, sizeof(TPARAMLNET)));
  EXPECT_TRUE(covers(Record::Tcp, sizeof(TPARAMTCP)));
  // Context: every byte but IZM_I (14, 15); IZM_U (12, 13) twice.
  for (int i = 0; i < SIZE_CONTEXT; ++i) {
    const size_t want = (i == 14 || i == 15) ? 0 : (i == 12 || i == 13) ? 2 : 1;
    EXPECT_EQ(bytes[Record::Context].count(i), want) << "context byte " << i;
  }
  EXPECT_EQ(t.front().path, QStringLiteral("context/clock/hour"));
  EXPECT_EQ(t.back().path, QStringLiteral("info/ConfDate"));
}

// ------------------------------------------------------------ round trips

struct RoundTripCase {
  bool transmitter;
  const char* version;
};

class ConfigXmlRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The comparison covers more than the file carries. It still holds because sampleRecords sets
// IZM_I to 0 and leaves the old layouts and the events at their start values, and the fresh
// records begin with those same values.
TEST_P(ConfigXmlRoundTrip, RecordsToXmlToRecordsIsTheIdentity) {
  QTemporaryDir dir;
  const QString path = dir.filePath("unit.xml");
  const TConfigRecords src = cfgtest::sampleRecords(GetParam().transmitter, GetParam().version);
  ASSERT_TRUE(WRITEXMLCFG(path, src).ok);

  TConfigRecords back;  // fresh records: what the file does not carry keeps its start value
  const FileResult r = READXMLCFG(path, back);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_TRUE(sameRecords(src, back));

  // Every path of the table is present as an attribute.
  const QDomDocument doc = parse(path);
  for (const PathEntry& p : pathTable()) {
    // For "context/clock/hour", takeLast removes "hour" as the attribute and leaves
    // "context/clock" as the element. This finds an entry the writer skipped even when its value
    // equals the start value, which the round trip alone would miss.
    QStringList parts = p.path.split('/');
    const QString attr = parts.takeLast();
    EXPECT_TRUE(elementAt(doc, parts.join('/')).hasAttribute(attr)) << p.path.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(TxRxVersions, ConfigXmlRoundTrip,
                         ::testing::Values(RoundTripCase{true, "Tx 5.1"}, RoundTripCase{true, "Tx 5.8"},
                                           RoundTripCase{true, "Tx 6.3"}, RoundTripCase{true, "Tx 7.0"},
                                           RoundTripCase{false, "Rx 5.1"}, RoundTripCase{false, "Rx 5.8"},
                                           RoundTripCase{false, "Rx 6.3"}, RoundTripCase{false, "Rx 7.0"}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& i) {
                           // gtest accepts just letters, digits and underscores in these names,
                           // and they must differ from one another. "Tx 5.1" becomes "Tx_5_1".
                           std::string n = i.param.version;
                           for (char& ch : n)
                             if (ch == ' ' || ch == '.') ch = '_';
                           return n;
                         });

// The destination starts with values unlike those of the source, such as IZM_I 0x1234 against 0.
// With fresh records, a reader that reset these fields would go unnoticed.
TEST(ConfigXmlRead, LeavesIzmIOldLayoutsAndEventsAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("unit.xml");
  TConfigRecords src = cfgtest::sampleRecords(true, "Tx 7.0");
  ASSERT_TRUE(WRITEXMLCFG(path, src).ok);
  TConfigRecords dst;
  dst.CONTEXT.IZM_I.set(0x1234);
  cfgtest::fillBytes(dst.PARAMCONFTX_OLD, 9);
  cfgtest::fillBytes(dst.PARAMCONFRX_OLD, 19);
  dst.EVENTSY[5].TIP = 0x41;
  const TConfigRecords before = dst;
  ASSERT_TRUE(READXMLCFG(path, dst).ok);
  EXPECT_EQ(dst.CONTEXT.IZM_I.get(), 0x1234);
  EXPECT_TRUE(cfgtest::sameBytes(dst.PARAMCONFTX_OLD, before.PARAMCONFTX_OLD));
  EXPECT_TRUE(cfgtest::sameBytes(dst.PARAMCONFRX_OLD, before.PARAMCONFRX_OLD));
  EXPECT_EQ(dst.EVENTSY[5].TIP, 0x41);
}

// ------------------------------------------------------------ encodings

TEST(ConfigXmlEncoding, ByteListIsEveryByteFollowedBySemicolon) {
  // The semicolon closes a number instead of separating two, so four bytes give four semicolons
  // and no bytes give an empty string. TEXTTOARR depends on this: it drops a last number that has
  // no semicolon.
  const uint8_t a[4] = {1, 0, 255, 7};
  EXPECT_EQ(ARRTOTEXT(a, 4), QStringLiteral("1;0;255;7;"));
  EXPECT_EQ(ARRTOTEXT(a, 0), QString());

  QTemporaryDir dir;
  const QString path = dir.filePath("tx.xml");
  TConfigRecords r;
  const uint8_t block[4] = {1, 0, 0, 128};
  std::memcpy(r.PARAMCOMMTX.PA_BLOCK, block, 4);
  ASSERT_TRUE(WRITEXMLCFG(path, r).ok);
  EXPECT_EQ(elementAt(parse(path), "ParamCommTx").attribute("PA_Block"), QStringLiteral("1;0;0;128;"));
}

// The starting bytes tell a written place from an untouched one: in "5;x;7;" the x turns a 9 into
// 0, while the fourth byte keeps its 9. Of 300, which is 256 + 44, the array keeps 44.
TEST(ConfigXmlEncoding, TextToArrKeepsWhatTheTextDoesNotReach) {
  struct Case {
    const char* text;
    std::vector<uint8_t> before, after;
  };
  const Case cases[] = {
      {"10;1;", {192, 168, 0, 1}, {10, 1, 0, 1}},        // two numbers: the rest stays
      {"5;x;7;", {9, 9, 9, 9}, {5, 0, 7, 9}},           // unreadable number reads 0
      {"", {1, 2, 3, 4}, {1, 2, 3, 4}},                 // missing attribute: nothing changes
      {"8;9", {1, 2, 3, 4}, {8, 2, 3, 4}},              // no ";" after the last number
      {"300;-1; 4 ;", {0, 0, 0, 0}, {44, 255, 4, 0}},   // low 8 bits kept
      {";;;;;;", {1, 2, 3, 4}, {0, 0, 0, 0}},           // empty numbers read 0, extra ignored
      {"1;2;3;4;5;6;", {0, 0, 0, 0}, {1, 2, 3, 4}},     // longer than the array
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = c.before;
    TEXTTOARR(QString::fromLatin1(c.text), b.data(), int(b.size()));
    EXPECT_EQ(b, c.after) << c.text;
  }
  // The text is cut to 255 characters before it is parsed: "7;" starting at 254 is lost.
  QString longText = QString(254, QLatin1Char(' ')) + QStringLiteral("7;");
  // The text is 254 spaces, "7" and ";", 256 characters in all. The cut to 255 removes the
  // semicolon, the 7 counts as unfinished and the 3 stays. With one space fewer the whole "7;"
  // fits, and the leading spaces are ignored.
  uint8_t one[1] = {3};
  TEXTTOARR(longText, one, 1);
  EXPECT_EQ(one[0], 3);
  TEXTTOARR(QString(253, QLatin1Char(' ')) + QStringLiteral("7;"), one, 1);
  EXPECT_EQ(one[0], 7);
}

// Reading takes two steps: textToNumber gives 32 bits, then the field keeps its low bits. "-1" is
// 0xFFFFFFFF and ends as 255 in QUANTIN. The text must be a whole number, hence 0 for "1.5".
TEST(ConfigXmlEncoding, NumbersReadZeroWhenUnreadableAndKeepLowBits) {
  const std::pair<const char*, uint32_t> cases[] = {{"12", 12}, {" 12 ", 12}, {"x", 0}, {"", 0}, {"1.5", 0}, {"-1", 0xFFFFFFFFu}};
  for (const auto& [text, want] : cases) EXPECT_EQ(textToNumber(QString::fromLatin1(text)), want) << text;

  const QByteArray doc =
      "<CONFIG><context izm_u=\"70000\" sign=\"abc\" Regime=\"258\"><clock msec=\"65537\" hour=\"23\"/></context>"
      "<ParamConfTx QuantIn=\"-1\"/></CONFIG>";
  TConfigRecords r;
  r.CONTEXT.SIGN = 5;
  ASSERT_TRUE(readXmlConfigData(doc, r).ok);
  // 70000 less 65536 leaves 4464 in IZM_U. In the same way 65537 leaves 1 in MSEC, and 258 leaves
  // 2 in REGIME, where 8 bits are kept.
  EXPECT_EQ(r.CONTEXT.IZM_U.get(), uint16_t(70000 & 0xFFFF));
  EXPECT_EQ(r.CONTEXT.SIGN, 0);
  EXPECT_EQ(r.CONTEXT.REGIME, 2);
  EXPECT_EQ(r.CONTEXT.CLOCK.MSEC.get(), 1);
  EXPECT_EQ(r.CONTEXT.CLOCK.HOUR, 23);
  EXPECT_EQ(r.PARAMCONFTX.QUANTIN, 255);
}

TEST(ConfigXmlEncoding, PassportTextIsCutTo254Characters) {
  TConfigRecords r;
  // 254 characters, then the 254 bytes of the record without splitting a character.
  const QString latin(300, QLatin1Char('a'));
  const QString cyrillic(300, QChar(0x0416));  // "Ж", two bytes each
  const QByteArray doc = "<CONFIG><info User=\"" + latin.toUtf8() + "\" Phone=\"" + cyrillic.toUtf8() +
                         "\" Mail=\"  kept as it is  \"/></CONFIG>";
  ASSERT_TRUE(readXmlConfigData(doc, r).ok);
  EXPECT_EQ(passport::fieldText(r.INFO, IF_USER), latin.left(254));
  // Two limits apply in turn: the 300 letters are cut to 254, which at two bytes each take 508
  // bytes, and the 254 bytes of the record then hold 127 of them. The Latin text meets both limits
  // at the same length.
  EXPECT_EQ(passport::fieldText(r.INFO, IF_PHONE), cyrillic.left(127));
  EXPECT_EQ(passport::fieldText(r.INFO, IF_MAIL), QStringLiteral("  kept as it is  "));
}

// ------------------------------------------------------------ passport group

TEST(ConfigXmlInfo, FileWithoutInfoEmptiesThePassportUnlessInfoIsSkipped) {
  // The document has no info element, and what that means depends on readInfo: with true the
  // passport fields are emptied, with false the old passport stays byte for byte while the rest of
  // the document is still applied.
  TConfigRecords r = cfgtest::sampleRecords(true, "Tx 7.0");
  const QByteArray doc = "<CONFIG><ParamConfTx QuantIn=\"4\"/></CONFIG>";
  TConfigRecords skipped = r;
  ASSERT_TRUE(readXmlConfigData(doc, skipped, /*readInfo=*/false).ok);
  EXPECT_TRUE(cfgtest::sameBytes(skipped.INFO, r.INFO));
  EXPECT_EQ(skipped.PARAMCONFTX.QUANTIN, 4);

  ASSERT_TRUE(readXmlConfigData(doc, r, /*readInfo=*/true).ok);
  for (int i = 0; i < INFO_FIELD_COUNT; ++i) EXPECT_TRUE(passport::fieldText(r.INFO, InfoField(i)).isEmpty()) << i;
}

// ------------------------------------------------------------ files of other tools

// Files you can diff: the attributes of every element in the table's order,
// and the same records always the same bytes (also through an existing file).
TEST(ConfigXmlWrite, SameRecordsGiveTheSameBytesInTableOrder) {
  QTemporaryDir dir;
  const TConfigRecords r = cfgtest::sampleRecords(false, "Rx 6.4");
  ASSERT_TRUE(WRITEXMLCFG(dir.filePath("a.xml"), r).ok);
  ASSERT_TRUE(WRITEXMLCFG(dir.filePath("b.xml"), r).ok);
  ASSERT_TRUE(WRITEXMLCFG(dir.filePath("b.xml"), r).ok);  // rewritten through itself
  const QByteArray a = readAll(dir.filePath("a.xml"));
  EXPECT_EQ(a, readAll(dir.filePath("b.xml")));
  // On every element line the attribute names come in the table's order.
  QMap<QString, QStringList> inTable;  // element name: its attributes
  for (const PathEntry& p : pathTable()) {
    // For "context/clock/hour", section -2 is "clock" and section -1 is "hour". Elements are keyed
    // by their last name alone, which works as long as no two elements of the table share a name.
    QStringList& l = inTable[p.path.section(u'/', -2, -2)];
    const QString attr = p.path.section(u'/', -1);
    if (!l.contains(attr)) l << attr;
  }
  static const QRegularExpression name(QStringLiteral("\\s([A-Za-z_0-9]+)=\""));
  int lines = 0;
  for (const QByteArray& raw : a.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    // "<clock hour=..." gives "clock" once the bracket is dropped. End tags and start tags without
    // attributes keep a "/" or ">" in the name and so are not found in the map. The check relies
    // on the writer putting each element on a line of its own.
    const QString tag = line.section(u' ', 0, 0).mid(1);
    if (!line.startsWith(u'<') || !inTable.contains(tag)) continue;
    QStringList attrs;
    for (auto it = name.globalMatch(line); it.hasNext();) attrs << it.next().captured(1);
    EXPECT_EQ(attrs, inTable.value(tag)) << tag.toStdString();
    ++lines;
  }
  // Without this count a file laid out differently could match no line at all and still pass.
  EXPECT_EQ(lines, inTable.size());
}

// Saving over an existing file merges into it. Two saves with different values, 17 and then 18,
// show that the second one updates the attribute, adds no second ParamConfTx or clock element, and
// keeps the foreign parts through more than one pass.
TEST(ConfigXmlWrite, ForeignElementsAndAttributesSurviveTwoSaves) {
  QTemporaryDir dir;
  const QString path = dir.filePath("shared.xml");
  TConfigRecords r = cfgtest::sampleRecords(true, "Tx 6.3");
  ASSERT_TRUE(WRITEXMLCFG(path, r).ok);

  // Another tool adds its own attributes, elements and a comment.
  QDomDocument d = parse(path);
  QDomElement root = d.documentElement();
  root.setAttribute("tool", "ConfigMaker 2");
  elementAt(d, "ParamConfTx").setAttribute("Comment", "уставки от 01.02");
  QDomElement own = d.createElement("Extra");
  own.setAttribute("k", "v");
  own.appendChild(d.createTextNode("text node"));
  root.appendChild(own);
  elementAt(d, "context/clock").setAttribute("zone", "UTC+3");
  root.insertBefore(d.createComment(" made by hand "), root.firstChild());
  ASSERT_TRUE(writeBytes(path, d.toByteArray()));

  r.PARAMCONFTX.QUANTIN = 17;
  ASSERT_TRUE(WRITEXMLCFG(path, r).ok);
  r.PARAMCONFTX.QUANTIN = 18;
  ASSERT_TRUE(WRITEXMLCFG(path, r).ok);

  const QDomDocument after = parse(path);
  EXPECT_EQ(after.documentElement().attribute("tool"), QStringLiteral("ConfigMaker 2"));
  EXPECT_EQ(elementAt(after, "ParamConfTx").attribute("Comment"), QStringLiteral("уставки от 01.02"));
  EXPECT_EQ(elementAt(after, "ParamConfTx").attribute("QuantIn"), QStringLiteral("18"));
  EXPECT_EQ(elementAt(after, "Extra").attribute("k"), QStringLiteral("v"));
  EXPECT_EQ(elementAt(after, "Extra").text(), QStringLiteral("text node"));
  EXPECT_EQ(elementAt(after, "context/clock").attribute("zone"), QStringLiteral("UTC+3"));
  EXPECT_TRUE(readAll(path).contains("<!-- made by hand -->"));
  // No element was doubled by the rewrites.
  EXPECT_EQ(after.documentElement().elementsByTagName("ParamConfTx").size(), 1);
  EXPECT_EQ(after.documentElement().elementsByTagName("clock").size(), 1);

  TConfigRecords back;
  ASSERT_TRUE(READXMLCFG(path, back).ok);
  EXPECT_TRUE(sameRecords(r, back));
}

TEST(ConfigXmlWrite, AnIndependentParserAcceptsTheFile) {
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint not installed (scripts/setup installs libxml2-utils)";
  QTemporaryDir dir;
  const QString path = dir.filePath("Зарник 7.0.xml");
  TConfigRecords r = cfgtest::sampleRecords(false, "Rx 7.0");
  // The space after \x01 ends the hex escape and is also part of the text. Just the control
  // character, which XML 1.0 does not allow, goes missing, so the value expected below keeps one
  // space before the word that follows.
  passport::setFieldText(r.INFO, IF_COMPLECT, QStringLiteral("a<b>&c\"d'e\x01 конец\tтаб"));  // markup and a control character
  ASSERT_TRUE(WRITEXMLCFG(path, r).ok);
  QProcess p;
  p.start(xmllint, {"--noout", path});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(readAll(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

  // xmllint reads the attribute back as written (the control character is left out).
  QProcess q;
  q.start(xmllint, {"--xpath", "string(/CONFIG/info/@Complect)", path});
  ASSERT_TRUE(q.waitForFinished(30000));
  QString out = QString::fromUtf8(q.readAllStandardOutput());
  if (out.endsWith('\n')) out.chop(1);
  // A raw tab in an attribute is read as a space under XML's normalisation rules. Its return as a
  // tab means that the writer put it out as a character reference.
  EXPECT_EQ(out, QStringLiteral("a<b>&c\"d'e конец\tтаб"));
}

TEST(ConfigXmlWrite, UnwritableTargetIsAFailureAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const TConfigRecords r = cfgtest::sampleRecords(true, "Tx 7.0");
  // A folder that does not exist, and a target that is a folder.
  EXPECT_FALSE(WRITEXMLCFG(dir.filePath("no/such/dir/a.xml"), r).ok);
  // A folder standing in the place of the target cannot be opened for writing, whatever rights the
  // user has. The failure must also carry a text, so that a caller has a reason to show.
  QDir(dir.path()).mkdir("taken.xml");
  const FileResult f = WRITEXMLCFG(dir.filePath("taken.xml"), r);
  EXPECT_FALSE(f.ok);
  EXPECT_FALSE(f.error.isEmpty());
}

// The half tag cannot be parsed, so there is nothing to merge with. The save must then write a
// whole new document instead of failing.
TEST(ConfigXmlWrite, ABrokenOldFileIsReplacedByAWholeOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("broken.xml");
  ASSERT_TRUE(writeBytes(path, "<CONFIG><context "));
  const TConfigRecords r = cfgtest::sampleRecords(true, "Tx 7.0");
  ASSERT_TRUE(WRITEXMLCFG(path, r).ok);
  TConfigRecords back;
  ASSERT_TRUE(READXMLCFG(path, back).ok);
  EXPECT_TRUE(sameRecords(r, back));
}

// ------------------------------------------------------------ malformed input

TEST(ConfigXmlRead, MissingTruncatedAndForeignFilesChangeNothing) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.xml");
  ASSERT_TRUE(WRITEXMLCFG(good, cfgtest::sampleRecords(true, "Tx 7.0", 90)).ok);
  const QByteArray whole = readAll(good);
  ASSERT_GT(whole.size(), 1000);

  // Receiver records of seed 7 against transmitter records of seed 90 in the file: a load applied
  // in part would show in the comparisons.
  const TConfigRecords before = cfgtest::sampleRecords(false, "Rx 5.8", 7);
  {
    TConfigRecords r = before;
    const FileResult f = READXMLCFG(dir.filePath("absent.xml"), r);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.missing);
    EXPECT_TRUE(sameRecords(r, before));
  }
  // Cut in the middle at many places, including inside a tag, an attribute and the root's end tag.
  for (int cut : {1, 10, 60, int(whole.size()) / 3, int(whole.size()) / 2, int(whole.size()) - 12, int(whole.size()) - 3}) {
    const QString path = dir.filePath(QStringLiteral("cut%1.xml").arg(cut));
    ASSERT_TRUE(writeBytes(path, whole.left(cut)));
    TConfigRecords r = before;
    const FileResult f = READXMLCFG(path, r);
    EXPECT_FALSE(f.ok) << cut;
    EXPECT_FALSE(f.missing);
    EXPECT_TRUE(f.error.contains(QStringLiteral("строке"))) << f.error.toStdString();
    EXPECT_TRUE(sameRecords(r, before)) << "cut at " << cut;
  }
  // Malformed in the middle, well-formed but not a configuration, empty.
  const QByteArray bad[] = {"<CONFIG><context sign=\"1\" sign=\"2\"/></CONFIG>", "<CONFIG><a></b></CONFIG>",
                            "<other><context sign=\"1\"/></other>", ""};
  for (const QByteArray& b : bad) {
    TConfigRecords r = before;
    EXPECT_FALSE(readXmlConfigData(b, r).ok) << b.toStdString();
    EXPECT_TRUE(sameRecords(r, before)) << b.toStdString();
  }
  TConfigRecords r = before;
  const FileResult f = readXmlConfigData("<CONFIG>\n  <context sign=\"1\">\n</CONFIG>", r);
  EXPECT_TRUE(f.error.contains(QStringLiteral("строке 3"))) << f.error.toStdString();
}

// The loader's own refusal texts reach the user as readable Russian.
TEST(ConfigXmlRead, RefusalTextsAreWholeRussian) {
  QTemporaryDir dir;
  const QString unknown = dir.filePath(QStringLiteral("версия.xml"));
  ASSERT_TRUE(WRITEXMLCFG(unknown, cfgtest::sampleRecords(true, "Tx 3.9", 39)).ok);
  QByteArray deep = "<CONFIG>";
  // CONFIG is the first level, so 32 more elements make 33, one over the limit. The column follows
  // from this: 8 characters of "<CONFIG>" plus 32 times 3 is 104. The tags can stay open, since
  // the refusal comes before the missing end is noticed.
  for (int i = 0; i < XML_MAX_DEPTH; ++i) deep += "<a>";
  struct Case {
    QByteArray data;
    const char* error;
  };
  // The column is the number of characters read on that line when the reader gave up: 0 for empty
  // data, 7 for "<a></b>". Changing an input text here can therefore change the column expected
  // beside it.
  const Case cases[] = {
      {"<other><context sign=\"1\"/></other>", "корневой элемент \"other\" вместо \"CONFIG\""},
      {readAll(unknown), "версия ПО 3.9 неизвестна программе"},
      {deep, "ошибка разбора XML в строке 1, столбце 104: элементы вложены глубже 32 уровней"},
      // The XML reader's own refusals, in Russian, with their line and column.
      {"<CONFIG>\n<a></b>\n</CONFIG>", "ошибка разбора XML в строке 2, столбце 7: открывающий и закрывающий теги не совпадают"},
      {"<CONFIG>\n<a>", "ошибка разбора XML в строке 2, столбце 3: документ обрывается раньше конца"},
      {"", "ошибка разбора XML в строке 1, столбце 0: документ обрывается раньше конца"},
      {"<CONFIG/>\n<CONFIG/>", "ошибка разбора XML в строке 2, столбце 9: лишнее содержимое после конца документа"},
      {"<CONFIG a=\"1\" a=\"2\"/>", "ошибка разбора XML в строке 1, столбце 21: атрибут «a» задан дважды"},
      {"<CONFIG>&nope;</CONFIG>", "ошибка разбора XML в строке 1, столбце 14: сущность «nope» не объявлена"},
      {"<CONFIG>]]></CONFIG>", "ошибка разбора XML в строке 1, столбце 11: последовательность «]]>» недопустима в тексте"},
      {" <?xml version=\"1.0\"?><CONFIG/>", "ошибка разбора XML в строке 1, столбце 22: объявление XML не в начале документа"},
      {"<?xml version=\"1.0\" encoding=\"no-such\"?><CONFIG/>", "ошибка разбора XML в строке 1, столбце 40: кодировка no-such не поддерживается"},
      {"<CONFIG><1/></CONFIG>", "ошибка разбора XML в строке 1, столбце 10: неожиданное «[0-9]»"},
      {"<CONFIG \x01/>", "ошибка разбора XML в строке 1, столбце 9: ожидалось '>' или '/', а встретилось «»"},
  };
  for (const Case& c : cases) {
    TConfigRecords r = cfgtest::sampleRecords(false, "Rx 5.8", 7);
    const FileResult f = readXmlConfigData(c.data, r);
    EXPECT_FALSE(f.ok) << c.error;
    EXPECT_EQ(f.error.toStdString(), std::string(c.error)) << f.error.toStdString();
  }
  TConfigRecords r;
  EXPECT_EQ(READXMLCFG(dir.filePath(QStringLiteral("нет.xml")), r).error, QStringLiteral("файл не найден"));
  // 16777216 is 16 * 1024 * 1024, and the data is one byte longer. Spaces alone would fail to
  // parse as well, so the exact text shows that the size is checked first.
  EXPECT_EQ(readXmlConfigData(QByteArray(XML_MAX_FILE_SIZE + 1, ' '), r).error,
            QStringLiteral("файл 16777217 байт больше наибольшего допустимого (16777216 байт)"));
}
