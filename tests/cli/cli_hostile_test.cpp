// zarnik-cli show (and diff) against damaged and hostile files: each is refused with
// exit code 2 and names the file and the reason, what is sound in the
// archive is still shown, and nothing a file holds reaches the terminal as
// a control character. The files are made here, from one sound read-all
// archive of a simulated unit, at the smallest scale that shows each fault
// (the full-scale cases and their time and memory are bench/hostile_bench).
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "archive/archive_zip.h"
#include "cli_run_support.h"
#include "common/bytes.h"
#include "journal/journal_files.h"
#include "params/config_records.h"
#include "params/config_xml.h"
#include "core/passport.h"
#include "support/zip_files.h"

namespace {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// Writes a deflated ZIP archive of the entries (names as given).
bool makeZip(const QString& path, const Entries& entries) {
  std::vector<ziptest::Entry> e;
  for (const auto& [name, data] : entries) e.push_back({name, data});
  return ziptest::write(path, e);
}

Entries readZip(const QString& path) {
  Entries out;
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    QByteArray data(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (f) {
      zip_fread(f, data.data(), st.size);
      zip_fclose(f);
    }
    out.emplace_back(QByteArray(st.name), data);
  }
  zip_discard(z);
  return out;
}

QByteArray& entry(Entries& e, const char* tail) {
  for (auto& [name, data] : e)
    if (name.endsWith(tail)) return data;
  static QByteArray none;
  ADD_FAILURE() << "no entry " << tail;
  return none;
}

void putI32(QByteArray& b, int at, int32_t v) { zl::putLE32(reinterpret_cast<uint8_t*>(b.data()) + at, uint32_t(v)); }

class CliHostile : public ::testing::Test {
 protected:
  // One sound read-all archive of a 7.0 transmitter for the whole suite.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    clirun::SimOnWire unit(SimKind::Tx, "7.0", clirun::Wire::Tcp);
    ASSERT_TRUE(unit.ok());
    const clirun::CliResult r =
        clirun::runLooping(QStringList{"read-all", "--serial", "1", "--data-dir", dir_->filePath("data")} + unit.args());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString zip = QRegularExpression("archive:\\s+(\\S+)").match(r.out).captured(1);
    sound_ = new Entries(readZip(zip));
    ASSERT_FALSE(sound_->empty()) << r.out.toStdString();
  }
  static void TearDownTestSuite() {
    delete sound_;
    delete dir_;
  }

  static QTemporaryDir* dir_;
  static Entries* sound_;
};
QTemporaryDir* CliHostile::dir_ = nullptr;
Entries* CliHostile::sound_ = nullptr;

// A configuration the program wrote, for the XML cases.
QByteArray soundXml(const QString& dir) {
  TConfigRecords rec;
  std::memcpy(rec.CONTEXT.VERSION, "Tx 7.0", 6);
  const QString path = dir + QStringLiteral("/sound.xml");
  if (!configxml::WRITEXMLCFG(path, rec).ok) return {};
  return clirun::readAll(path);
}

// A current BIN image naming the given firmware (LEN = file size > 100).
QByteArray binNaming(int32_t version) {
  QByteArray b(4000, '\0');
  putI32(b, 0, int32_t(b.size()));
  putI32(b, 4, version);
  b[8] = 1;
  return b;
}

TEST_F(CliHostile, DamagedAndHostileFilesAreRefusedWithTheirReason) {
  ASSERT_NE(sound_, nullptr);
  QTemporaryDir tmp;
  const QByteArray xml = soundXml(tmp.path());
  ASSERT_FALSE(xml.isEmpty());

  struct Case {
    const char* name;
    // The archive's entries are changed by zip; file, when set, is shown
    // instead of an archive (its bytes, with this name).
    std::function<void(Entries&)> zip;
    const char* file = nullptr;
    std::function<QByteArray()> bytes = nullptr;
    int code = 2;
    const char* says = "";
  };
  const Case cases[] = {
      {"sound", [](Entries&) {}, nullptr, nullptr, 0, "measurements: "},
      {"journal cut short",
       [](Entries& e) { entry(e, "events_v7_tx.br").chop(5); }, nullptr, nullptr, 2,
       "events_v7_tx.br: файл обрезан"},
      {"journal lying about its count",
       [](Entries& e) { putI32(entry(e, "events_v7_tx.br"), 8, 1000000); }, nullptr, nullptr, 2,
       "events_v7_tx.br: журнал 0 объявляет 1000000 событий"},
      {"journal lying about its page number",
       [](Entries& e) { putI32(entry(e, "events_v7_tx.br"), 4, 7); }, nullptr, nullptr, 2,
       "events_v7_tx.br: номер журнала 7 вместо 0"},
      {"journal larger than any unit keeps",
       [](Entries& e) {
         QByteArray& j = entry(e, "events_v7_tx.br");
         j.resize(MAX_EVENTS_V7_FILE_SIZE + 1);
         putI32(j, 0, int32_t(j.size()));
       },
       nullptr, nullptr, 2, "events_v7_tx.br: файл 2359337 байт больше наибольшего возможного"},
      {"measurements cut short", [](Entries& e) { entry(e, "izm_tx.br").chop(1); }, nullptr, nullptr, 2,
       "izm_tx.br: объявлено"},
      {"measurements lying about their count", [](Entries& e) { putI32(entry(e, "izm_tx.br"), 8, 5); }, nullptr,
       nullptr, 2, "izm_tx.br: объявлено 5 отсчётов"},
      {"parameters one byte short", [](Entries& e) { entry(e, "Param_tx.br").chop(1); }, nullptr, nullptr, 2,
       "Param_tx.br: размер "},
      {"parameters one byte long", [](Entries& e) { entry(e, "Param_tx.br").append('\0'); }, nullptr, nullptr, 2,
       "Param_tx.br: размер "},
      {"an entry over 64 MiB",
       [](Entries& e) { entry(e, "izm_tx.br") = QByteArray(archive::kMaxEntrySize + 1, '\0'); }, nullptr, nullptr,
       2, "больше 64 МиБ"},
      {"more entries than any archive of a unit",
       [](Entries& e) {
         for (int i = 0; i <= archive::kMaxEntries; ++i) e.emplace_back("x/" + QByteArray::number(i), "");
       },
       nullptr, nullptr, 2, "записей, больше 10000"},
      {"folder entries deeper than any archive of a unit",
       [](Entries& e) {
         for (int i = 0; i < 20; ++i) e.emplace_back(QByteArray("a/").repeated(100) + QByteArray::number(i) + "/", "");
       },
       nullptr, nullptr, 2, "вложена глубже 32 папок"},
      {"a folder entry with a name longer than any archive of a unit",
       [](Entries& e) { e.emplace_back("Read_x/" + QByteArray(3000, 'l') + "/", ""); }, nullptr, nullptr, 2,
       "длиннее 1024 байт"},
      {"a large entry nothing reads is not unpacked",
       [](Entries& e) { e.emplace_back("Read_x/notes.csv", QByteArray(archive::kMaxEntrySize + 1, '\0')); },
       nullptr, nullptr, 0, "measurements: "},
      {"XML in an undeclared code page", nullptr, "cp1251.xml",
       [] { return QByteArray("<?xml version=\"1.0\"?>\n<CONFIG>\n<info User=\"\xcf\xe5\xf2\xf0\xee\xe2\"/></CONFIG>\n"); },
       2, "cp1251.xml: ошибка разбора XML в строке "},
      {"XML declaring an encoding it is not in", nullptr, "utf16.xml",
       [&xml] { return QByteArray(xml).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\""); }, 2,
       "utf16.xml: ошибка разбора XML в строке"},
      {"XML nested deeper than any configuration", nullptr, "deep.xml",
       [] { return "<CONFIG>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) + "</CONFIG>"; },
       2, "deep.xml: ошибка разбора XML в строке 1, столбце"},
      {"XML larger than any configuration", nullptr, "big.xml",
       [] { return "<CONFIG><info User=\"" + QByteArray(configxml::XML_MAX_FILE_SIZE, 'x') + "\"/></CONFIG>"; }, 2,
       "big.xml: файл 16777248 байт больше наибольшего допустимого"},
      {"XML naming firmware 9.9", nullptr, "v99.xml",
       [&xml] { return QByteArray(xml).replace("version=\"84;120;32;55;46;48;", "version=\"84;120;32;57;46;57;"); },
       0, "warning:      версия ПО 9.9 неизвестна программе: записи прочитаны в формате вер.7.1"},
      {"BIN naming firmware 999", nullptr, "v999.bin", [] { return binNaming(999); }, 2,
       "v999.bin: версия ПО 999 неизвестна программе"},
      {"BIN naming firmware -5", nullptr, "minus5.bin", [] { return binNaming(-5); }, 2,
       "minus5.bin: версия ПО -5 неизвестна программе"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString path;
    if (c.file) {
      path = tmp.filePath(QString::fromLatin1(c.file));
      ASSERT_TRUE(clirun::writeAll(path, c.bytes()));
    } else {
      Entries e = *sound_;
      c.zip(e);
      path = tmp.filePath(QStringLiteral("Read_x.zip"));
      ASSERT_TRUE(makeZip(path, e));
    }
    QTemporaryDir showTmp;
    const clirun::CliResult r = clirun::run({"show", path}, {QStringLiteral("TMPDIR=") + showTmp.path()});
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, c.code) << r.out.toStdString() << r.err.toStdString();
    const QString all = r.out + r.err;
    EXPECT_TRUE(all.contains(QString::fromUtf8(c.says))) << all.toStdString();
    if (c.code == 2) {
      EXPECT_TRUE(r.err.startsWith(QStringLiteral("zarnik-cli: show: ") + path)) << r.err.toStdString();
    }
    // The private folder goes, also after a refusal.
    EXPECT_TRUE(QDir(showTmp.path()).isEmpty()) << QDir(showTmp.path()).entryList().join(' ').toStdString();

    // diff reads the parameters only: a file of them that cannot be read, or
    // an archive refused as a whole, ends with 2; damaged journals and
    // measurements leave the parameters to compare (equal with themselves).
    const QString says = QString::fromUtf8(c.says);
    // A file that show reads (with a warning) is read by diff too.
    const bool paramsHit =
        c.code != 0 && (c.file || says.contains(QLatin1String("Param_")) || says.contains(QStringLiteral("МиБ")) ||
                        says.contains(QStringLiteral("записей")) || says.contains(QStringLiteral("вложена глубже")) ||
                        says.contains(QStringLiteral("длиннее 1024")));
    const clirun::CliResult d = clirun::run({"diff", path, path}, {QStringLiteral("TMPDIR=") + showTmp.path()});
    ASSERT_FALSE(d.crashed);
    EXPECT_EQ(d.code, paramsHit ? 2 : 0) << d.out.toStdString() << d.err.toStdString();
    if (paramsHit) {
      EXPECT_TRUE(d.err.startsWith(QStringLiteral("zarnik-cli: diff: "))) << d.err.toStdString();
    }
    EXPECT_TRUE(QDir(showTmp.path()).isEmpty()) << QDir(showTmp.path()).entryList().join(' ').toStdString();
  }
}

// A damaged file does not hide the sound ones: they are shown, each refused
// file is listed, and the JSON form says the same.
TEST_F(CliHostile, SoundFilesAreShownBesideTheRefusedOnes) {
  ASSERT_NE(sound_, nullptr);
  QTemporaryDir tmp;
  Entries e = *sound_;
  entry(e, "events_v7_tx.br").chop(5);
  entry(e, "Param_ln.br").chop(1);
  const QString path = tmp.filePath(QStringLiteral("Read_x.zip"));
  ASSERT_TRUE(makeZip(path, e));
  const clirun::CliResult t = clirun::run({"show", path});
  EXPECT_EQ(t.code, 2);
  EXPECT_TRUE(t.out.contains(QStringLiteral("kind:         Tx\n"))) << t.out.toStdString();
  EXPECT_TRUE(t.out.contains(QStringLiteral("measurements: 200\n"))) << t.out.toStdString();
  EXPECT_TRUE(t.out.contains(QStringLiteral("refused:      Param_ln.br: ")));
  EXPECT_TRUE(t.out.contains(QStringLiteral("refused:      events_v7_tx.br: ")));
  EXPECT_TRUE(t.err.contains(QStringLiteral("2 file(s) refused"))) << t.err.toStdString();
  const clirun::CliResult j = clirun::run({"show", "--json", path});
  EXPECT_EQ(j.code, 2);
  const QJsonArray refused = QJsonDocument::fromJson(j.out.toUtf8()).object().value("refused").toArray();
  ASSERT_EQ(refused.size(), 2) << j.out.toStdString();
  EXPECT_TRUE(refused[0].toString().startsWith(QStringLiteral("Param_ln.br: ")));
  EXPECT_TRUE(refused[1].toString().startsWith(QStringLiteral("events_v7_tx.br: ")));
}

// A serial number holding CR, NUL and ESC is printed escaped: the terminal
// never receives a control character from a file.
TEST_F(CliHostile, ControlCharactersFromAFileAreEscaped) {
  ASSERT_NE(sound_, nullptr);
  QTemporaryDir tmp;
  Entries e = *sound_;
  QByteArray& info = entry(e, "Info_tx.br");
  TINFO in;
  ASSERT_TRUE(passport::fromBytes(in, info));
  passport::setFieldText(in, IF_DEVNUM, QStringLiteral("12\r34") + QChar(0) + QStringLiteral("\x1b[2J56\n78"));
  info = passport::toBytes(in);
  const QString path = tmp.filePath(QStringLiteral("Read_x.zip"));
  ASSERT_TRUE(makeZip(path, e));
  const clirun::CliResult r = clirun::run({"show", path});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("serial:       12\\r34\\x00\\x1b[2J56\\n78\n"))) << r.out.toStdString();
  for (const QChar ch : r.out) {
    if (ch == QLatin1Char('\n')) continue;
    EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0x7f) << int(ch.unicode());
  }
}

}  // namespace
