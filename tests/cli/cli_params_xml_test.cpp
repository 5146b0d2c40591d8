// zarnik-cli "params export" / "params import" against simulated units
// (Tx 7.0 over TCP, Rx 5.8 over a pseudo-terminal): the XML file the window
// writes, an edited file written back byte for byte, the files and
// situations that must leave the unit untouched, and a unit that falls
// silent in the middle of an import.
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <set>

#include "cli_run_support.h"
#include "params/config_xml.h"

using namespace clirun;

namespace {

const QString kCode = QStringLiteral("ZARNIK_SERVICE_CODE=9273");

// The document with one attribute set (value) or removed (null value).
QByteArray withAttribute(const QByteArray& xml, const QString& path, const QString& value) {
  QDomDocument doc;
  EXPECT_TRUE(bool(doc.setContent(xml)));
  QStringList parts = path.split('/');
  const QString attr = parts.takeLast();
  QDomElement e = doc.documentElement();
  for (const QString& p : parts) e = e.firstChildElement(p);
  EXPECT_FALSE(e.isNull()) << path.toStdString();
  if (value.isNull()) e.removeAttribute(attr);
  else e.setAttribute(attr, value);
  return doc.toByteArray(1);
}

QByteArray withAttributes(QByteArray xml, const std::vector<std::pair<QString, QString>>& values) {
  for (const auto& [path, value] : values) xml = withAttribute(xml, path, value);
  return xml;
}

QString attributeOf(const QByteArray& xml, const QString& path) {
  QDomDocument doc;
  doc.setContent(xml);
  QStringList parts = path.split('/');
  const QString attr = parts.takeLast();
  QDomElement e = doc.documentElement();
  for (const QString& p : parts) e = e.firstChildElement(p);
  return e.attribute(attr);
}

// One number of a byte list replaced.
QString withListItem(const QString& list, int i, int value) {
  QStringList items = list.split(';');
  items[i] = QString::number(value);
  return items.join(';');
}

// Offsets (in the transfer block, or in the local-network record) whose
// bytes differ between two memories.
std::map<int, uint8_t> changed(const QByteArray& before, const QByteArray& after) {
  std::map<int, uint8_t> m;
  for (int i = 0; i < std::min(before.size(), after.size()); ++i)
    if (before[i] != after[i]) m[i] = uint8_t(after[i]);
  return m;
}

struct RoundTripCase {
  const char* name;
  SimKind kind;
  const char* version;
  Wire wire;
  const char* numberPath;  // a number of the command record, at block offset numberAt
  int numberAt;
  const char* listPath;    // a byte list of the command record: item listItem at block offset listAt
  int listItem, listAt;
  const char* lnPath;      // a local-network number at record offset lnAt
  int lnAt;
  const char* write;       // the block write request
  int tcpAt;               // an item of ParamTcp/GateAddr at record offset 14 + tcpAt; -1: none
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class CliParamsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Export, edit three values, import: exactly the edited bytes change in the
// unit, the unit is taken out of service first, the read-back is checked;
// the same file again writes nothing.
TEST_P(CliParamsRoundTrip, EditedValuesChangeExactlyTheirBytes) {
  const RoundTripCase& c = GetParam();
  SimOnWire u(c.kind, c.version, c.wire);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data");
  const QString xml = tmp.filePath("unit.xml");

  CliResult r = run(QStringList{"params", "export", xml, "--data-dir", data} + u.args());
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("written:    " + xml));
  const QByteArray exported = readAll(xml);
  ASSERT_TRUE(exported.startsWith("<?xml"));
  // The file is the window's: read by the window's reader it holds the unit's bytes.
  const ParamMemory before = paramMemory(u.unit());
  TConfigRecords rec;
  ASSERT_TRUE(configxml::readXmlConfigData(exported, rec).ok);
  const int ln = u.unit().profile().localNetCount() ? (c.kind == SimKind::Tx ? 13 : 9) : 0;
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&rec.PARAMLN), ln), before.ln.left(ln));
  if (c.kind == SimKind::Tx)
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&rec.PARAMCOMMTX), sizeof rec.PARAMCOMMTX), before.block.mid(32, 113));
  else
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&rec.PARAMCOMMRX), sizeof rec.PARAMCOMMRX), before.block.mid(32, 175));

  // Three edits: a number, one item of a byte list, a local-network number.
  const uint8_t number = uint8_t(before.block[c.numberAt] + 1);
  const uint8_t item = uint8_t(before.block[c.listAt] + 7);
  const uint8_t lnValue = uint8_t(before.ln[c.lnAt] == 1 ? 2 : 1);
  QByteArray edited = withAttribute(exported, c.numberPath, QString::number(number));
  edited = withAttribute(edited, c.listPath, withListItem(attributeOf(exported, c.listPath), c.listItem, item));
  edited = withAttribute(edited, c.lnPath, QString::number(lnValue));
  const uint8_t gate = c.tcpAt >= 0 ? uint8_t(before.tcp[14 + c.tcpAt] + 1) : 0;
  if (c.tcpAt >= 0)
    edited = withAttribute(edited, "ParamTcp/GateAddr",
                           withListItem(attributeOf(exported, "ParamTcp/GateAddr"), c.tcpAt, gate));
  const QString editedFile = tmp.filePath("edited.xml");
  ASSERT_TRUE(writeAll(editedFile, edited));
  ASSERT_EQ(u.unit().regime(), 2);  // in service

  const QString log = tmp.filePath("x.log");
  r = run(QStringList{"params", "import", editedFile, "--yes", "--data-dir", data, "--exchange-log", log} + u.args(),
          {kCode});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const ParamMemory after = paramMemory(u.unit());
  EXPECT_EQ(changed(before.block, after.block),
            (std::map<int, uint8_t>{{c.numberAt, number}, {c.listAt, item}}));
  EXPECT_EQ(changed(before.ln, after.ln), (std::map<int, uint8_t>{{c.lnAt, lnValue}}));
  if (c.tcpAt >= 0) {
    EXPECT_EQ(changed(before.tcp, after.tcp), (std::map<int, uint8_t>{{14 + c.tcpAt, gate}}));
    EXPECT_TRUE(r.out.contains(QRegularExpression("written: .*transmitter.*local network.*Ethernet board")))
        << r.out.toStdString();
  } else {
    EXPECT_EQ(before.tcp, after.tcp);
    EXPECT_TRUE(r.out.contains(QRegularExpression("written: .*receiver.*local network"))) << r.out.toStdString();
  }
  EXPECT_TRUE(r.out.contains("read back:  equal"));
  // Out of service first, as the window writes an edited page of a unit in service.
  EXPECT_EQ(u.unit().regime(), 0);
  const QString text = QString::fromUtf8(readAll(log));
  const qsizetype vivod = text.indexOf("Идент. № wrVivod,");
  const qsizetype write = text.indexOf(QStringLiteral("Идент. № %1,").arg(c.write));
  ASSERT_GE(vivod, 0);
  ASSERT_GE(write, 0);
  EXPECT_LT(vivod, write);
  EXPECT_GT(text.indexOf(QStringLiteral("Идент. № rd%1,").arg(QString(c.write).mid(2)), write), write);  // read back

  // The unit holds the file now: nothing more is written.
  const int writes = int(u.unit().ramWrites().size());
  r = run(QStringList{"params", "import", editedFile, "--yes", "--data-dir", data} + u.args(), {kCode});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("written:    -")) << r.out.toStdString();
  EXPECT_EQ(int(u.unit().ramWrites().size()), writes);
  EXPECT_EQ(paramMemory(u.unit()), after);
}

INSTANTIATE_TEST_SUITE_P(
    Units, CliParamsRoundTrip,
    ::testing::Values(RoundTripCase{"Tx70Tcp", SimKind::Tx, "7.0", Wire::Tcp, "ParamCommTx/Delay_PA", 32 + 1,
                                    "ParamCommTx/Freq1PA", 3, 32 + 16 + 3, "ParamLN/NetAddr", 0, "wrParamTx", 3},
                      RoundTripCase{"Rx58Pty", SimKind::Rx, "5.8", Wire::Pty, "ParamCommRx/Delay_PA", 32 + 1,
                                    "ParamCommRx/ReleToPA", 5, 32 + 79 + 5, "ParamLN/CntAdrASDU", 3, "wrParamRx", -1}),
    [](const auto& i) { return std::string(i.param.name); });

// Files and situations that must leave the unit untouched: exit code 2 with
// the reason, no write received by the unit. What is wrong with the file
// itself is found before the unit is even connected.
TEST(CliParamsImport, BadFilesAndRefusalsLeaveTheUnitUntouched) {
  SimOnWire u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data");
  const QString good = tmp.filePath("good.xml");
  ASSERT_EQ(run(QStringList{"params", "export", good, "--data-dir", data} + u.args()).code, 0);
  const QByteArray xml = readAll(good);
  // Edited, so that an import that went through would change the unit.
  const QByteArray edited = withAttribute(xml, "ParamCommTx/Delay_PA", "77");
  const QString rx70 = "82;245;32;55;46;48;0;0;0;0;";   // "Rх 7.0"
  const QString tx63 = "210;245;32;54;46;51;0;0;0;0;";  // "Тх 6.3"
  const QString tx51 = "210;245;32;53;46;49;0;0;0;0;";  // "Тх 5.1"
  const QString bare = "55;46;48;0;0;0;0;0;0;0;";        // "7.0", no kind

  const struct {
    const char* name;
    QByteArray file;
    QStringList extra;  // arguments beside the file
    QStringList env;
    const char* says;
    bool connects;  // the unit is asked (reads only) before the refusal
  } cases[] = {
      {"no --yes", edited, {}, {kCode}, "give --yes", false},
      {"not XML", "this is not a configuration file\n", {"--yes"}, {kCode}, "ошибка разбора XML", false},
      {"truncated", edited.left(edited.size() / 2), {"--yes"}, {kCode}, "ошибка разбора XML", false},
      {"empty", "", {"--yes"}, {kCode}, "ошибка разбора XML", false},
      {"wrong root", "<?xml version=\"1.0\"?><TASK/>", {"--yes"}, {kCode}, "вместо \"CONFIG\"", false},
      {"no unit named", withAttribute(edited, "context/version", QString()), {"--yes"}, {kCode}, "context/version", false},
      {"no kind", withAttribute(edited, "context/version", bare), {"--yes"}, {kCode}, "names no unit kind", false},
      {"old layout", withAttribute(edited, "context/version", tx51), {"--yes"}, {kCode}, "5.2 and later", false},
      {"out of range", withAttribute(edited, "ParamCommTx/Delay_OffPA", "300"), {"--yes"}, {kCode},
       "ParamCommTx/Delay_OffPA: \"300\" is not a number of 0..255", false},
      // Values outside their fields' ranges: the window would write another value.
      {"Delay_OnPA outside its field", withAttribute(edited, "ParamCommTx/Delay_OnPA", "200"), {"--yes"}, {kCode},
       "ParamCommTx/Delay_OnPA = 200 is outside its range 0..10 (\"Время включения команды, мс (1-10)\")", false},
      {"Delay_PA below its field", withAttribute(edited, "ParamCommTx/Delay_PA", "5"), {"--yes"}, {kCode},
       "ParamCommTx/Delay_PA = 5 is outside its range 30..100", false},
      {"TdlitCF above its spin", withAttribute(edited, "ParamConfTx/TdlitCF", "99"), {"--yes"}, {kCode},
       "ParamConfTx/TdlitCF = 99 is outside its range 0..50", false},
      {"Net485 beyond its list", withAttribute(edited, "ParamConfTx/Net485", "3"), {"--yes"}, {kCode},
       "ParamConfTx/Net485 = 3 is outside its range 0..2", false},
      {"channel mode no item codes", withAttribute(edited, "ParamConfTx/LowFreq", "1"), {"--yes"}, {kCode},
       "ParamConfTx/HighFreq+LowFreq+DigChan+OptoChan = 1, 1, 0, 0 is outside its range", false},
      {"local network", withAttribute(edited, "ParamLN/CntAdrrObj", "4"), {"--yes"}, {kCode},
       "ParamLN/CntAdrrObj = 4 is outside its range 1..3", false},
      {"not a number", withAttribute(edited, "ParamConfTx/QuantIn", "2x"), {"--yes"}, {kCode},
       "ParamConfTx/QuantIn", false},
      {"negative", withAttribute(edited, "ParamLN/NetAddr", "-1"), {"--yes"}, {kCode}, "ParamLN/NetAddr", false},
      {"list too short", withAttribute(edited, "ParamCommTx/PA_Block", "1;2;"), {"--yes"}, {kCode},
       "ParamCommTx/PA_Block: \"1;2;\" is not 4 numbers", false},
      {"list item out of range", withAttribute(edited, "ParamCommTx/Tzkpa", withListItem(attributeOf(xml, "ParamCommTx/Tzkpa"), 7, 256)),
       {"--yes"}, {kCode}, "\"256\" is not a number of 0..255", false},
      {"missing value", withAttribute(edited, "ParamLN/CntAddrDL", QString()), {"--yes"}, {kCode},
       "ParamLN/CntAddrDL is missing", false},
      {"wrong kind", withAttributes(edited, {{"context/version", rx70}, {"ParamConfRx/TimeRst", "1"},
                                            {"ParamConfRx/QuantOut", "1"}, {"ParamConfRx/KorrSnh", "1"},
                                            {"ParamConfRx/DlitOtsCF", "5"}, {"ParamCommRx/Delay_OnPA", "1"},
                                            {"ParamCommRx/Delay_PA", "50"}}),
       {"--yes"}, {kCode},
       "check failed: case.xml is for Rx 7.0 (context/version \"Rх 7.0\"), the unit is Tx 7.0", true},
      {"wrong version", withAttribute(edited, "context/version", tx63), {"--yes"}, {kCode},
       "check failed: case.xml is for Tx 6.3", true},
      {"no service code", edited, {"--yes"}, {"ZARNIK_SERVICE_CODE="}, "out of service failed: the unit is in service (mode 2)", true},
      {"wrong service code", edited, {"--yes"}, {"ZARNIK_SERVICE_CODE=1234"},
       "out of service failed: ZARNIK_SERVICE_CODE is not the service code", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.filePath("case.xml");
    ASSERT_TRUE(writeAll(file, c.file));
    const ParamMemory before = paramMemory(u.unit());
    const int frames = u.server().framesReceived();
    const CliResult r = run(QStringList{"params", "import", file, "--data-dir", data} + c.extra + u.args(), c.env);
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing was")) << r.err.toStdString();
    EXPECT_TRUE(u.unit().ramWrites().isEmpty());
    EXPECT_EQ(paramMemory(u.unit()), before);
    EXPECT_EQ(u.unit().regime(), 2);
    EXPECT_EQ(u.server().framesReceived() > frames, c.connects);
  }
}

// The unit stops answering once the block write has gone out: exit code 1,
// the message names the stage and the request, within the link's retry time.
TEST(CliParamsImport, UnitFallingSilentMidImportEndsWithExitOne) {
  SimOnWire u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString xml = tmp.filePath("unit.xml");
  ASSERT_EQ(run(QStringList{"params", "export", xml, "--data-dir", tmp.path()} + u.args()).code, 0);
  QByteArray edited = withAttribute(readAll(xml), "ParamCommTx/Delay_OnPA", "9");
  edited = withAttribute(edited, "ParamLN/NetAddr", "17");
  ASSERT_TRUE(writeAll(xml, edited));

  QProcess p;
  p.setProcessEnvironment(environment({kCode}));
  QElapsedTimer t;
  t.start();
  p.start(cliBin(), QStringList{"params", "import", xml, "--yes", "--timeout", "120", "--data-dir", tmp.path()} + u.args());
  ASSERT_TRUE(p.waitForStarted(5000));
  // Silence from the moment the transmitter block arrives.
  bool silenced = false;
  while (!silenced && p.state() != QProcess::NotRunning && t.elapsed() < 30000) {
    for (const SimRamWrite& w : u.unit().ramWrites())
      if (w.addr == RAM_PARAM_BLOCK) silenced = true;
    if (silenced) {
      SimFaults f;
      f.silence.rate = 1.0;
      u.server().setFaults(f);
    } else {
      QThread::msleep(1);
    }
  }
  ASSERT_TRUE(silenced);
  const CliResult r = finish(p, t, 90000);
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QRegularExpression(
      "(write|read-back) failed: the unit did not answer \\(request (wrParamTx|rdParamTx|wrParamLn|rdJKI)\\)")))
      << r.err.toStdString();
  EXPECT_LT(r.ms, 60000);
  EXPECT_FALSE(r.out.contains("read back:"));
}

// The Ethernet board answers over Ethernet only: a file with the board's
// addresses, written to a unit over a serial line, leaves the board alone.
TEST(CliParamsImport, EthernetBoardIsLeftAloneOverASerialLine) {
  SimOnWire source(SimKind::Tx, "7.0", Wire::Tcp), target(SimKind::Tx, "7.0", Wire::Pty);
  ASSERT_TRUE(source.ok() && target.ok());
  QTemporaryDir tmp;
  const QString xml = tmp.filePath("unit.xml");
  ASSERT_EQ(run(QStringList{"params", "export", xml, "--data-dir", tmp.path()} + source.args()).code, 0);
  QByteArray edited = withAttribute(readAll(xml), "ParamTcp/GateAddr", "10;0;0;254;");
  edited = withAttribute(edited, "ParamCommTx/Delay_OffPA", "33");
  ASSERT_TRUE(writeAll(xml, edited));
  const ParamMemory before = paramMemory(target.unit());
  const CliResult r = run(QStringList{"params", "import", xml, "--yes", "--data-dir", tmp.path()} + target.args(), {kCode});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("not written: Ethernet board")) << r.out.toStdString();
  const ParamMemory after = paramMemory(target.unit());
  EXPECT_EQ(changed(before.block, after.block), (std::map<int, uint8_t>{{32 + 2, 33}}));
  EXPECT_EQ(before.tcp, after.tcp);
}

// "params export" over an existing file: refused without --yes, refused for
// a file that is no configuration file, and with --yes the file is updated
// as the window updates it (what other tools wrote there stays).
// Two exports of one unit, by two runs of the program: the same lines in the
// same order, differing only where the unit's clock and running readings are.
TEST(CliParamsExport, TwoExportsOfOneUnitDifferOnlyInItsClockAndReadings) {
  SimOnWire u(SimKind::Tx, "7.0", Wire::Tcp);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data");
  ASSERT_EQ(run(QStringList{"params", "export", tmp.filePath("a.xml"), "--data-dir", data} + u.args()).code, 0);
  ASSERT_EQ(run(QStringList{"params", "export", tmp.filePath("b.xml"), "--data-dir", data} + u.args()).code, 0);
  const QList<QByteArray> a = readAll(tmp.filePath("a.xml")).split('\n');
  const QList<QByteArray> b = readAll(tmp.filePath("b.xml")).split('\n');
  ASSERT_EQ(a.size(), b.size());
  for (int i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const QByteArray line = a[i].trimmed();
    EXPECT_TRUE(line.startsWith("<context ") || line.startsWith("<clock ")) << line.toStdString();
  }
}

TEST(CliParamsExport, AnExistingFileIsUpdatedOnlyWithYes) {
  SimOnWire u(SimKind::Rx, "5.8", Wire::Pty);
  ASSERT_TRUE(u.ok());
  QTemporaryDir tmp;
  const QString target = tmp.filePath("unit.xml");
  const QByteArray foreign =
      "<?xml version=\"1.0\"?>\n<CONFIG tool=\"planner\"><ParamLN NetAddr=\"31\" note=\"keep me\"/></CONFIG>\n";
  const struct {
    const char* name;
    QByteArray existing;
    bool yes;
    int code;
    const char* says;
  } cases[] = {
      {"config file, no --yes", foreign, false, 2, "give --yes"},
      {"not a config file, --yes", "my notes\n", true, 2, "is not an XML configuration file"},
      {"other root, --yes", "<?xml version=\"1.0\"?><TASK/>", true, 2, "is not an XML configuration file"},
      {"config file, --yes", foreign, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeAll(target, c.existing));
    const int frames = u.server().framesReceived();
    QStringList args{"params", "export", target, "--data-dir", tmp.path()};
    if (c.yes) args << "--yes";
    const CliResult r = run(args + u.args());
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    if (c.code != 0) {
      EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(u.address() + ": file failed: ")) << r.err.toStdString();
      EXPECT_EQ(readAll(target), c.existing);
      EXPECT_EQ(u.server().framesReceived(), frames);  // not even connected
      continue;
    }
    const QByteArray now = readAll(target);
    EXPECT_EQ(attributeOf(now, "ParamLN/note"), "keep me");
    EXPECT_EQ(attributeOf(now, "tool"), "planner");
    const QByteArray ln = u.unit().hostRam(RAM_LOCAL_NET, 1);
    EXPECT_EQ(attributeOf(now, "ParamLN/NetAddr"), QString::number(uint8_t(ln[0])));
    EXPECT_FALSE(attributeOf(now, "ParamCommRx/Freq1PA").isEmpty());
    // Written beside itself and renamed: no temporary file is left.
    EXPECT_EQ(QDir(tmp.path()).entryList({"*.xml*"}, QDir::Files), QStringList{"unit.xml"});
  }
}

TEST(CliParamsUsage, UsageErrorsAndHelp) {
  QTemporaryDir tmp;
  const struct {
    QStringList args;
    int code;
    const char* says;
  } cases[] = {
      {{"params", "frobnicate", "--tcp", "127.0.0.1:1"}, 2, "needs the word \"save\", \"export\" or \"import\""},
      {{"params", "export", "--tcp", "127.0.0.1:1"}, 2, "no output file given"},
      {{"params", "export", tmp.filePath("no/dir/x.xml"), "--tcp", "127.0.0.1:1"}, 2, "no folder"},
      {{"params", "import", "--yes", "--tcp", "127.0.0.1:1"}, 2, "no XML file given"},
      {{"params", "import", tmp.filePath("missing.xml"), "--yes", "--tcp", "127.0.0.1:1"}, 2, "no such file"},
      {{"params", "save", "--yes", "--tcp", "127.0.0.1:1"}, 2, "unknown argument"},
      {{"params", "export", "--help"}, 0, "Usage: zarnik-cli params export"},
      {{"params", "import", "--help"}, 0, "Usage: zarnik-cli params import"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE((c.code ? r.err : r.out).contains(QLatin1String(c.says))) << (r.err + r.out).toStdString();
  }
}

}  // namespace
