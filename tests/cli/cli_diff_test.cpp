// zarnik-cli diff: parameter archives of simulated units with known
// differences, an archive against the unit, a transmitter against a
// receiver, and what cannot be compared.
#include "core/param_records.h"
#include "tests/cli/cli_read_all_rig.h"

using namespace clirall;

namespace {

// The parameter archive params save writes for the unit.
QString saveParams(Unit& u, const QString& dataDir) {
  const CliRun save = runCli(QStringList{"params", "save", "--data-dir", dataDir} + u.args());
  EXPECT_EQ(save.code, 0) << save.err.toStdString();
  return QRegularExpression("archive:\\s+(\\S+)").match(save.out).captured(1);
}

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

// Transfer block offsets of a transmitter 7.0: configuration at 0, commands at 32.
constexpr int kTelemeh = ADDR_PARAM_BLOCK + 8;
constexpr int kFreq1Of5 = ADDR_PARAM_BLOCK + PARAM_BLOCK_COMM_OFFSET + 16 + 4;
constexpr int kTdlitCf = ADDR_PARAM_BLOCK + 2;

}  // namespace

// Two transmitters that differ in the telemechanics switch and one element
// of a per-command table: diff names exactly these, with the editor's
// captions and texts, and exits 1; an archive against itself exits 0.
TEST(CliDiff, TwoArchivesListExactlyTheirDifferences) {
  QTemporaryDir tmp;
  Unit a(simOptions(SimKind::Tx, "7.0"), Wire::Tcp), b(simOptions(SimKind::Tx, "7.0"), Wire::Tcp);
  ASSERT_TRUE(a.ok() && b.ok());
  const int freqA = uint8_t(a.unit().hostRam(kFreq1Of5, 1)[0]);
  const int telemehA = uint8_t(a.unit().hostRam(kTelemeh, 1)[0]);
  ASSERT_EQ(telemehA, uint8_t(b.unit().hostRam(kTelemeh, 1)[0]));
  b.unit().setHostRam(kTelemeh, QByteArray(1, char(telemehA ? 0 : 1)));
  b.unit().setHostRam(kFreq1Of5, QByteArray(1, char(freqA + 3)));
  const QString za = saveParams(a, tmp.filePath("a")), zb = saveParams(b, tmp.filePath("b"));
  ASSERT_FALSE(za.isEmpty());
  ASSERT_FALSE(zb.isEmpty());
  const QByteArray hashA = fileHash(za);

  const QString on = QStringLiteral("Вкл"), off = QStringLiteral("Выкл");
  const CliRun r = runCli({"diff", za, zb});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  const QStringList want = {
      QStringLiteral("Систем. парам. Tx\tТелемеханика\t%1\t%2").arg(telemehA ? on : off, telemehA ? off : on),
      QStringLiteral("Парам. команд Tx\tНомер первой частоты, № 5\t%1\t%2").arg(freqA).arg(freqA + 3),
  };
  EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), want) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

  // The same as data.
  const CliRun j = runCli({"diff", "--json", za, zb});
  EXPECT_EQ(j.code, 1);
  const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8()).object();
  EXPECT_EQ(o.value("differences").toInt(), 2);
  EXPECT_FALSE(o.value("equal").toBool(true));
  EXPECT_EQ(o.value("left").toObject().value("kind").toString(), "Tx");
  EXPECT_EQ(o.value("left").toObject().value("version").toInt(), 70);
  const QJsonArray rows = o.value("rows").toArray();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1].toObject().value("control").toString(), "leF1num5");
  EXPECT_EQ(rows[1].toObject().value("right").toString(), QString::number(freqA + 3));
  EXPECT_EQ(rows[1].toObject().value("state").toString(), "differs");

  // An archive against itself; --all lists every row with its state.
  const CliRun same = runCli({"diff", za, za});
  EXPECT_EQ(same.code, 0) << same.err.toStdString();
  EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();
  const CliRun all = runCli({"diff", "--all", za, za});
  EXPECT_EQ(all.code, 0);
  EXPECT_GT(all.out.count('\n'), 200);
  EXPECT_TRUE(all.out.contains(QStringLiteral("Прочие байты\tКонфигурация Tx, байт 15\t")));
  EXPECT_EQ(fileHash(za), hashA);  // only read
}

// A transmitter against a receiver: the pages of one kind are listed as on
// one side only ("-" on the other), and diff exits 1.
TEST(CliDiff, TransmitterAgainstReceiverListsFieldsOfOneSide) {
  QTemporaryDir tmp;
  Unit tx(simOptions(SimKind::Tx, "7.0"), Wire::Tcp), rx(simOptions(SimKind::Rx, "7.0"), Wire::Tcp);
  ASSERT_TRUE(tx.ok() && rx.ok());
  const QString zt = saveParams(tx, tmp.filePath("t")), zr = saveParams(rx, tmp.filePath("r"));
  const CliRun r = runCli({"diff", "--json", zt, zr});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  QMap<QString, int> states;
  for (const QJsonValue& v : o.value("rows").toArray()) {
    const QJsonObject row = v.toObject();
    states[row.value("page").toString() + " " + row.value("state").toString()]++;
  }
  EXPECT_EQ(states.value("Систем. парам. Tx left_only"), 23);
  EXPECT_EQ(states.value("Парам. команд Tx left_only"), 5 + 96 + 96);
  EXPECT_EQ(states.value("Систем. парам. Rx right_only"), 20);
  EXPECT_EQ(states.value("Парам. команд Rx right_only"), 3 + 96 + 160);
  const CliRun text = runCli({"diff", zt, zr});
  EXPECT_TRUE(text.out.contains(QStringLiteral("Систем. парам. Rx\tКанал ТПФ\t-\t"))) << text.out.toStdString();
}

// The unit against its own archive: after one field changed in the unit,
// the comparison shows that field only.
TEST(CliDiff, UnitAgainstArchiveShowsTheChangedField) {
  QTemporaryDir tmp;
  Unit u(simOptions(SimKind::Tx, "7.0"), Wire::Tcp);
  ASSERT_TRUE(u.ok());
  const QString zip = saveParams(u, tmp.filePath("d"));
  const int before = uint8_t(u.unit().hostRam(kTdlitCf, 1)[0]);
  const int after = before == 20 ? 30 : 20;
  u.unit().setHostRam(kTdlitCf, QByteArray(1, char(after)));
  const CliRun r = runCli(QStringList{"diff", "unit", zip, "--data-dir", tmp.filePath("d")} + u.args());
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("Систем. парам. Tx\tДлительность основной КЧ (0-50), мс\t%1 мс\t%2 мс\n")
                       .arg(after)
                       .arg(before));
}

// What cannot be compared ends with exit 2 and names the reason; a damaged
// archive names the files it could not read; usage errors are 2 as well.
TEST(CliDiff, WhatCannotBeComparedExitsTwo) {
  QTemporaryDir tmp;
  const QString root = tmp.path() + QLatin1Char('/');
  // A sound parameter archive of a transmitter 7.0, written here byte for byte.
  QByteArray context(int(sizeof(TCONTEXT)), '\0');
  const QByteArray version = QByteArray("\xD2\xF5 7.0");  // "Тх 7.0" in code page 1251
  context.replace(20, version.size(), version);
  const QByteArray tx(28 + 113, '\0'), ln(13, '\0'), tcp(18, '\0'), info(int(sizeof(TINFO)), '\0');
  ASSERT_TRUE(makeZip(root + "good.zip", {{"good/Zarnik_context.br", context},
                                          {"good/Param_tx.br", tx},
                                          {"good/Param_ln.br", ln},
                                          {"good/Param_tcp.br", tcp},
                                          {"good/Info_tx.br", info}}));
  ASSERT_TRUE(makeZip(root + "short.zip", {{"short/Zarnik_context.br", context},
                                           {"short/Param_tx.br", tx.left(20)},
                                           {"short/Param_ln.br", ln},
                                           {"short/Param_tcp.br", tcp},
                                           {"short/Info_tx.br", info}}));
  ASSERT_TRUE(makeZip(root + "nocontext.zip", {{"n/Param_tx.br", tx}}));
  QFile garbage(root + "garbage.zip");
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not an archive");
  garbage.close();
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"diff", root + "good.zip", root + "short.zip"}, "Param_tx.br"},
      {{"diff", root + "good.zip", root + "nocontext.zip"}, "Zarnik_context.br"},
      {{"diff", root + "garbage.zip", root + "good.zip"}, "garbage.zip"},
      {{"diff", root + "good.zip", root + "missing.xml"}, "missing.xml"},
      {{"diff", root + "good.zip"}, "two sides"},
      {{"diff", "unit", root + "good.zip"}, "needs one unit"},
      {{"diff", root + "good.zip", root + "good.zip", "--tcp", "127.0.0.1:1"}, "no side is"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = runCli(c.args);
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 2) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
  }
  // The sound archive against itself.
  EXPECT_EQ(runCli({"diff", root + "good.zip", root + "good.zip"}).code, 0);
}
