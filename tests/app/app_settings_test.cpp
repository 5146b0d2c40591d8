/*
 * Checks how the settings are loaded from config.ini, stored back and replaced by defaults when
 * the file is missing or damaged. A typical test writes raw text into its own temporary folder,
 * calls settings::load with a known set of defaults, and after settings::store reads the file
 * again as text or through IniFile. The exchange section and the service code are carried through
 * a save only if the file had them.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "common/ini_file.h"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
QString readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// WriteOnly truncates, so a loop can call this for case after case without leftovers. The file is
// closed when f goes out of scope, so the data is on disk before the caller loads it. ASSERT_TRUE
// needs a void function and leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The test framework builds a new fixture for each test, so every test starts with an empty folder
// and no config.ini.
class AppSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("config.ini"); }
  MainFormSettings defs = settings::defaults("192.168.1.100", "3000", "ttyS0");
};

TEST_F(AppSettingsTest, MissingFileGivesDefaults) {
  const AppSettings s = settings::load(path(), defs);
  EXPECT_FALSE(s.main.sinc_mode);
  EXPECT_FALSE(s.main.ext_view);
  EXPECT_FALSE(s.main.ethernet);
  EXPECT_EQ(s.main.tcp_addr, "192.168.1.100");
  EXPECT_EQ(s.main.tcp_port, "3000");
  EXPECT_EQ(s.main.com_port, "ttyS0");
  EXPECT_EQ(s.main.s_user, QStringLiteral("неавторизованный пользователь"));
  EXPECT_EQ(s.DEF_PAROLE, 9273);
  EXPECT_FALSE(s.serviceCodeStored);
}

TEST_F(AppSettingsTest, DefaultsWrittenAsSevenKeysOfMainForm) {
  ASSERT_TRUE(settings::store(path(), settings::load(path(), defs)));
  // The whole text is compared, so key order, booleans written as 0 and 1, and unescaped UTF-8 are
  // all part of the format. No exchange or access section appears, as the loaded file had none.
  EXPECT_EQ(readAll(path()),
            QStringLiteral("[main_form]\nsinc_mode=0\next_view=0\nethernet=0\ntcp_addr=192.168.1.100\n"
                           "tcp_port=3000\ncom_port=ttyS0\ns_user=неавторизованный пользователь\n"));
}

TEST_F(AppSettingsTest, RoundTrip) {
  AppSettings s;
  // Filled by position, so the order follows the fields of MainFormSettings. Each value differs
  // from defs, so a key lost on the way would come back as its default and be seen.
  s.main = {true, true, true, "10.0.0.7", "502", "ttyUSB1", QStringLiteral("Иванов И.И.")};
  ASSERT_TRUE(settings::store(path(), s));
  const AppSettings r = settings::load(path(), defs);
  EXPECT_TRUE(r.main.sinc_mode);
  EXPECT_TRUE(r.main.ext_view);
  EXPECT_TRUE(r.main.ethernet);
  EXPECT_EQ(r.main.tcp_addr, "10.0.0.7");
  EXPECT_EQ(r.main.tcp_port, "502");
  EXPECT_EQ(r.main.com_port, "ttyUSB1");
  EXPECT_EQ(r.main.s_user, QStringLiteral("Иванов И.И."));
  // These settings never read a service code, so none may be written.
  EXPECT_FALSE(readAll(path()).contains("service_code"));
}

// Keys and sections the program does not know (a user's, a later
// version's) survive a save; its own keys take their new values.
TEST_F(AppSettingsTest, UnknownKeysAndSectionsAreKept) {
  writeFile(path(), "[mine]\nnote=Иванов\nlevel=3\n\n[main_form]\nethernet=0\nlater_key=x\n\n[later]\na=1\n");
  AppSettings s = settings::load(path(), defs);
  s.main.ethernet = true;
  ASSERT_TRUE(settings::store(path(), s));
  const IniFile ini(path());
  EXPECT_EQ(ini.readString("mine", "note", ""), QStringLiteral("Иванов"));
  EXPECT_EQ(ini.readInteger("mine", "level", 0), 3);
  EXPECT_EQ(ini.readString("main_form", "later_key", ""), "x");
  EXPECT_EQ(ini.readString("later", "a", ""), "1");
  EXPECT_TRUE(ini.readBool("main_form", "ethernet", false));
  // The file had no tcp_addr; the save adds it with the default that load filled in.
  EXPECT_EQ(ini.readString("main_form", "tcp_addr", ""), "192.168.1.100");
  EXPECT_TRUE(readAll(path()).startsWith("[mine]\nnote=Иванов\nlevel=3\n")) << readAll(path()).toStdString();
}

// The exchange section: absent by default, read when present (values out of
// range give the defaults) and then written back.
TEST_F(AppSettingsTest, ExchangeSectionIsReadAndKept) {
  struct Case { const char* text; bool present; bool tick; int gap; };
  // The present flag follows the section, not the validity of its values: min_gap_ms=5000 and -1
  // both fall back to 2, yet the section still counts as stored.
  const Case cases[] = {
      {"", false, false, 2},
      {"[exchange]\ntick_exchange=1\n", true, true, 2},
      {"[exchange]\nmin_gap_ms=7\n", true, false, 7},
      {"[exchange]\ntick_exchange=0\nmin_gap_ms=5000\n", true, false, 2},
      {"[exchange]\nmin_gap_ms=-1\n", true, false, 2},
  };
  for (const Case& c : cases) {
    writeFile(path(), QByteArray("[main_form]\nethernet=1\n") + c.text);
    const AppSettings s = settings::load(path(), defs);
    EXPECT_EQ(s.exchangeStored, c.present) << c.text;
    EXPECT_EQ(s.exchange.tick_exchange, c.tick) << c.text;
    EXPECT_EQ(s.exchange.min_gap_ms, c.gap) << c.text;
    // loadExchange reads the same section without the rest of the settings and must apply the same
    // defaults and limits as load.
    const ExchangeSettings e = settings::loadExchange(path());
    EXPECT_EQ(e.tick_exchange, c.tick) << c.text;
    EXPECT_EQ(e.min_gap_ms, c.gap) << c.text;
    ASSERT_TRUE(settings::store(path(), s));
    EXPECT_EQ(readAll(path()).contains("[exchange]"), c.present) << c.text;
    const ExchangeSettings again = settings::loadExchange(path());
    EXPECT_EQ(again.tick_exchange, c.tick) << c.text;
    EXPECT_EQ(again.min_gap_ms, c.gap) << c.text;
  }
}

TEST_F(AppSettingsTest, GarbageAndUnreadableValuesGiveDefaults) {
  // The header without its closing bracket opens no section. The tcp_port line has no equals sign
  // and so gives no value, com_port loses the spaces around its value, and s_user under another
  // section is not taken.
  writeFile(path(),
            "\x01\x02 binary junk\n= no key\n[main_form\nsinc_mode=maybe\n[main_form]\next_view=yes\n"
            "ethernet=1\ntcp_port\n\xff\xfe\nnonsense line\ncom_port = ttyACM0 \n[other]\ns_user=elsewhere\n");
  const AppSettings s = settings::load(path(), defs);
  EXPECT_FALSE(s.main.sinc_mode);  // outside any section, and unreadable
  EXPECT_FALSE(s.main.ext_view);   // unreadable boolean
  EXPECT_TRUE(s.main.ethernet);
  EXPECT_EQ(s.main.tcp_port, "3000");
  EXPECT_EQ(s.main.com_port, "ttyACM0");
  EXPECT_EQ(s.main.s_user, QStringLiteral("неавторизованный пользователь"));
}

TEST_F(AppSettingsTest, OutOfRangeConnectionValuesGiveDefaults) {
  struct Case { const char* addr; const char* port; const char* wantAddr; const char* wantPort; };
  const Case cases[] = {
      {"10.0.0.5", "-5", "10.0.0.5", "3000"},  {"10.0.0.5", "0", "10.0.0.5", "3000"},
      {"10.0.0.5", "65536", "10.0.0.5", "3000"}, {"", "502", "192.168.1.100", "502"},
      {"10.0.0.5 junk", " 0502 ", "192.168.1.100", "502"}, {" host.local ", "65535", "host.local", "65535"},
  };
  for (const Case& c : cases) {
    writeFile(path(), QByteArray("[main_form]\ntcp_addr=") + c.addr + "\ntcp_port=" + c.port + "\n");
    const AppSettings s = settings::load(path(), defs);
    EXPECT_EQ(s.main.tcp_addr, QLatin1String(c.wantAddr)) << c.addr;
    EXPECT_EQ(s.main.tcp_port, QLatin1String(c.wantPort)) << c.port;
  }
}

TEST_F(AppSettingsTest, FileProblemsAreToldBeforeTheyCost) {
  // An empty text means there is no problem; a file that does not exist yet is fine as long as its
  // folder can take it.
  EXPECT_TRUE(settings::fileProblem(path()).isEmpty()) << "a new file in a writable folder";
  writeFile(path(), "[main_form]\n");
  EXPECT_TRUE(settings::fileProblem(path()).isEmpty());
  EXPECT_FALSE(settings::fileProblem(dir.filePath("no/such/config.ini")).isEmpty());
  ASSERT_TRUE(QDir(dir.path()).mkdir("serial.ini"));
  EXPECT_EQ(settings::fileProblem(dir.filePath("serial.ini")), QStringLiteral("на его месте не обычный файл"));
  EXPECT_TRUE(settings::notSavedText("/x/config.ini", "r").startsWith(QStringLiteral("Настройки не сохранены: ")));
}

TEST_F(AppSettingsTest, DirectoryInPlaceOfFileGivesDefaults) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("config.ini"));
  const AppSettings s = settings::load(path(), defs);
  EXPECT_EQ(s.main.tcp_port, "3000");
}

TEST_F(AppSettingsTest, UnwritableFileReportsReason) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("config.ini"));  // cannot be replaced by a file
  QString err;
  EXPECT_FALSE(settings::store(path(), AppSettings{}, &err));
  EXPECT_FALSE(err.isEmpty());
  // store does not create missing parent folders; it fails.
  EXPECT_FALSE(settings::store(dir.filePath("no/such/dir/config.ini"), AppSettings{}, &err));
}

TEST_F(AppSettingsTest, ServiceCodeReadAndWrittenBackOnlyWhenPresent) {
  struct Case {
    const char* text;
    uint16_t expected;
    bool valid;  // false: reported, and no code is accepted in its place
  };
  // After trimming, a code must be exactly four digits: " 0042 " gives 42, while "927", "12345"
  // and the signed "+123" are refused. A refused code leaves 9273 in DEF_PAROLE, the same number
  // as with no code in the file, so serviceCodeValid has to be looked at as well.
  const Case cases[] = {{"1234", 1234, true},   {" 0042 ", 42, true}, {"99999", 9273, false}, {"-5", 9273, false},
                        {"abc", 9273, false},   {"", 9273, false},    {"927", 9273, false},   {"12345", 9273, false},
                        {"9273x", 9273, false}, {"+123", 9273, false}};
  for (const Case& c : cases) {
    writeFile(path(), QByteArray("[main_form]\nethernet=1\n[access]\nservice_code=") + c.text + "\n");
    AppSettings s = settings::load(path(), defs);
    EXPECT_EQ(s.DEF_PAROLE, c.expected) << c.text;
    EXPECT_EQ(s.serviceCodeValid, c.valid) << c.text;
    EXPECT_EQ(settings::serviceCodeProblem(path(), s).isEmpty(), c.valid) << c.text;
    EXPECT_TRUE(s.serviceCodeStored);
    ASSERT_TRUE(settings::store(path(), s));
    IniFile ini(path());
    // The save keeps the text and not the number: 0042 does not turn into 42, and a refused code
    // stays for the user to correct. The fallback text tells a lost key from an empty one.
    EXPECT_EQ(ini.readString("access", "service_code", "<none>"), QString(c.text).trimmed()) << c.text;
  }
}

}  // namespace
