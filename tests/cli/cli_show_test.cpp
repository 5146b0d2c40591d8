// zarnik-cli show of archives and files the window loads, what it refuses,
// and the help of the read-all commands.
#include "archive/archive_zip.h"
#include "archive/archive_names.h"
#include "cli/cli_text.h"
#include "params/config_xml.h"
#include "tests/cli/cli_read_all_rig.h"

using namespace clirall;

namespace {

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// A ZIP archive holding the given entries, made with libzip (names as given,
// even those a sound archiver would never write).
bool makeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  for (const auto& [name, data] : entries) {
    zip_source_t* s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
    if (!s || zip_file_add(z, name.constData(), s, ZIP_FL_OVERWRITE) < 0) {
      if (s) zip_source_free(s);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

// show of the other files "Загрузить всё" takes: a parameter archive (no
// journals are loaded from it) and an XML configuration file.
TEST(CliShow, ParameterArchiveAndXmlConfiguration) {
  QTemporaryDir tmp;
  // A parameter archive of a receiver 5.8, written by params save.
  Unit u(simOptions(SimKind::Rx, "5.8"), Wire::Pty);
  ASSERT_TRUE(u.ok());
  const CliRun save = runCli(QStringList{"params", "save", "--data-dir", tmp.path()} + u.args());
  ASSERT_EQ(save.code, 0) << save.err.toStdString();
  const QString params = QRegularExpression("archive:\\s+(\\S+)").match(save.out).captured(1);
  ASSERT_TRUE(QFileInfo(params).fileName().startsWith("Params_")) << save.out.toStdString();

  // An XML configuration of a receiver 6.3 with a passport.
  SimUnit rx63(simOptions(SimKind::Rx, "6.3"));
  TConfigRecords rec;
  const QByteArray ctx = rx63.hostRam(CONTEXT_REPLY_CONTEXT, sizeof(TCONTEXT));
  ASSERT_EQ(ctx.size(), int(sizeof(TCONTEXT)));
  std::memcpy(&rec.CONTEXT, ctx.constData(), sizeof(TCONTEXT));
  rec.PARAMCONFRX.QUANTOUT = 12;
  rec.PARAMCONFRX.OPTOCHAN = 1;
  rec.PARAMLN.NETADDR = 9;
  passport::setFieldText(rec.INFO, IF_DEVNUM, QStringLiteral("555"));
  const QString xml = tmp.filePath("task_rx_63.xml");
  ASSERT_TRUE(configxml::WRITEXMLCFG(xml, rec).ok);

  const struct {
    QString file;
    const char* kind;
    int version;
    const char* serial;
    int commandsOut;  // -1: not compared
    int netAddress;
  } cases[] = {
      {params, "Rx", 58, "", -1, u.unit().hostRam(RAM_LOCAL_NET, 1).isEmpty() ? -1 : uint8_t(u.unit().hostRam(RAM_LOCAL_NET, 1)[0])},
      {xml, "Rx", 63, "555", 12, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QByteArray hash = fileHash(c.file);
    const QStringList beside = entriesBelow(QFileInfo(c.file).absolutePath());
    QTemporaryDir showTmp;
    const CliRun r = runCli({"show", "--json", c.file}, {QStringLiteral("TMPDIR=") + showTmp.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(j.value("kind").toString(), QLatin1String(c.kind));
    EXPECT_EQ(j.value("version").toInt(), c.version);
    EXPECT_EQ(j.value("serial_number").toString(), QLatin1String(c.serial));
    const QJsonObject p = j.value("parameters").toObject();
    if (c.commandsOut >= 0) {
      EXPECT_EQ(p.value("commands_out").toInt(), c.commandsOut);
    }
    EXPECT_EQ(p.value("net_address").toInt(), c.netAddress);
    EXPECT_EQ(j.value("events").toInt(), 0);
    EXPECT_EQ(j.value("measurements").toInt(), 0);
    EXPECT_EQ(fileHash(c.file), hash);
    EXPECT_EQ(entriesBelow(QFileInfo(c.file).absolutePath()), beside);
    EXPECT_TRUE(entriesBelow(showTmp.path()).isEmpty());
  }
}

// What is not an archive of a unit is refused with exit code 2 and the
// reason; nothing is written outside the temporary folder, which goes too.
TEST(CliShow, WhatIsNotAnArchiveOfAUnitEndsWithExitTwo) {
  QTemporaryDir tmp;
  QTemporaryDir showTmp;
  const QString root = tmp.path() + QLatin1Char('/');
  // A real read-all-like archive cut in half.
  ASSERT_TRUE(makeZip(root + "whole.zip", {{"u/Zarnik_context.br", QByteArray(44, '\x07')},
                                           {"u/events_v7_tx.br", QByteArray(40000, '\x11')}}));
  QFile whole(root + "whole.zip");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  writeFile(root + "cut.zip", bytes.left(bytes.size() / 2));
  ASSERT_TRUE(makeZip(root + "notes.zip", {{"notes/readme.txt", "hello"}}));
  ASSERT_TRUE(makeZip(root + "escape.zip", {{"../../escaped.br", "x"}, {"escape/../../escaped2.br", "y"}}));
  QDir().mkpath(root + "folder.zip");
  const struct {
    QString file;
    const char* says;
  } cases[] = {
      {writeFile(root + "garbage.zip", "this is not an archive\n"), "Не ZIP архив"},
      {writeFile(root + "empty.zip", ""), ": "},
      {root + "cut.zip", ": "},
      {root + "notes.zip", "holds no records of a unit"},
      {root + "escape.zip", "holds no records of a unit"},
      {writeFile(root + "garbage.xml", "<CONFIG><broken"), ": "},
      {writeFile(root + "garbage.bin", QByteArray(100, '\x55')), ": "},
      {root + "missing.zip", "no such file"},
      {root + "folder.zip", "no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const CliRun r = runCli({"show", c.file}, {QStringLiteral("TMPDIR=") + showTmp.path()});
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 2) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("zarnik-cli: show: ") + c.file)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  EXPECT_TRUE(entriesBelow(showTmp.path()).isEmpty()) << entriesBelow(showTmp.path()).join(' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(tmp.path()).absolutePath() + "/escaped.br"));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(showTmp.path()).absolutePath() + "/escaped.br"));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(showTmp.path()).absolutePath() + "/escaped2.br"));
  // Usage: no file, a unit, two files.
  for (const QStringList& args : {QStringList{"show"}, QStringList{"show", root + "whole.zip", "--tcp", "127.0.0.1:1"},
                                  QStringList{"show", root + "a.zip", root + "b.zip"}}) {
    const CliRun r = runCli(args);
    EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
  }
}

}  // namespace

namespace {

TEST(CliReadAllUsage, TheNewCommandsHaveTheirHelp) {
  const struct {
    QStringList args;
    const char* first;
    const char* also;
  } cases[] = {
      {{"read-all", "--help"}, "Usage: zarnik-cli read-all", "Passport file:"},
      {{"help", "read-all"}, "Usage: zarnik-cli read-all", "--passport FILE"},
      {{"show", "-h"}, "Usage: zarnik-cli show ARCHIVE", "temporary"},
      {{"help", "show"}, "Usage: zarnik-cli show ARCHIVE", "--json"},
      {{"--help"}, "Usage: zarnik-cli COMMAND", "show ARCHIVE"},
  };
  for (const auto& c : cases) {
    const CliRun r = runCli(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(QLatin1String(c.first))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String(c.also))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Exit codes"))) << r.out.toStdString();
  }
}

}  // namespace

// The JSON text is written from its values: every control character (C0,
// DEL, C1), a lone surrogate and U+FEFF is a \u escape, so the text parses and
// gives the values back; file names map the same characters.
TEST(CliJson, ValuesWithAnyCharactersAreEscapedAndParse) {
  struct Case {
    const char* name;
    QString value;
    const char* json;  // the value as written
  };
  const Case cases[] = {
      {"plain", QStringLiteral("12-34"), "\"12-34\""},
      {"DEL and NEL", QStringLiteral("12") + QChar(0x7f) + QStringLiteral("34") + QChar(0x85) + QStringLiteral("56"),
       "\"12\\u007f34\\u008556\""},
      {"C0", QString(QChar(0)) + QChar(0x1b) + QStringLiteral("\r\n\t"), "\"\\u0000\\u001b\\r\\n\\t\""},
      {"quote and backslash", QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
      {"Cyrillic and beyond the BMP", QStringLiteral("Иванов \U0001F600"), "\"Иванов \U0001F600\""},
      {"C1 edge", QString(QChar(0x9f)) + QChar(0xa0), "\"\\u009f\u00a0\""},
      {"lone surrogate", QString(QChar(0xd800)) + QStringLiteral("x"), "\"\\ud800x\""},
      // Taken for a byte-order mark and dropped by a reader when written as it is.
      {"byte-order mark", QString(QChar(0xfeff)) + QStringLiteral("x"), "\"\\ufeffx\""},
  };
  for (const Case& c : cases) {
    const QString t = cli::jsonText(QJsonObject{{QStringLiteral("v"), c.value}, {QStringLiteral("n"), 7}});
    EXPECT_TRUE(t.contains(QStringLiteral("\"v\": ") + QString::fromUtf8(c.json))) << c.name << ": " << t.toStdString();
    for (const QChar ch : t)
      EXPECT_TRUE(ch == QLatin1Char('\n') || !(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f)))
          << c.name;
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(t.toUtf8(), &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError) << c.name << ": " << err.errorString().toStdString();
    EXPECT_EQ(d.object().value(QStringLiteral("n")).toInt(), 7) << c.name;
    if (QLatin1String(c.name) != QLatin1String("lone surrogate")) {
      EXPECT_EQ(d.object().value(QStringLiteral("v")).toString(), c.value) << c.name;
    }
    // A file name keeps none of them either.
    const QString name = archive::safeNamePart(c.value);
    for (const QChar ch : name) EXPECT_FALSE(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f)) << c.name;
  }
  // Nesting, empty lists and objects, numbers.
  const QJsonObject o{{QStringLiteral("a"), QJsonArray{1, 2.5, true, QJsonValue()}},
                      {QStringLiteral("e"), QJsonArray{}},
                      {QStringLiteral("o"), QJsonObject{}},
                      {QStringLiteral("big"), 4294967296.0}};
  const QString t = cli::jsonText(o);
  EXPECT_EQ(QJsonDocument::fromJson(t.toUtf8()).object(), o) << t.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("\"big\": 4294967296"))) << t.toStdString();
}
