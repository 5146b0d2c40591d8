#pragma once
// What a read-all archive of the simulated unit must hold, checked entry by
// entry against the unit's memory.
#include <gtest/gtest.h>

#include <map>

#include "read_all_program.h"
#include "sim_faults.h"
#include "support/test_support.h"
#include "support/unit_archive.h"

namespace readalle2e {

using zltest::eventBytes;
using zltest::expectedSamples;
using zltest::zipEntries;

inline void expectPixArchive(Program& pr, int samples) {
  const QStringList zips = pr.archives();
  ASSERT_EQ(zips.size(), 1);
  const QString zip = zips[0];
  EXPECT_TRUE(zip.endsWith(QStringLiteral("_zarnik-tx_70.zip"))) << zip.toStdString();
  const QString folder = zip.chopped(4);
  EXPECT_TRUE(pr.folders().isEmpty()) << "the read-all folder is deleted after packing";
  const std::map<QString, QByteArray> e = zipEntries(pr.files() + zip);
  const auto izm = e.find(folder + QStringLiteral("/izm_tx.br"));
  ASSERT_NE(izm, e.end());
  const QByteArray& b = izm->second;
  ASSERT_EQ(b.size(), 12 + 16 * samples);
  QByteArray head(12, '\0');
  head[0] = 70;
  head[4] = 4;
  head[8] = char(samples & 0xFF);
  head[9] = char(samples >> 8);
  EXPECT_EQ(b.left(12).toHex(), head.toHex());
  EXPECT_EQ(b.mid(12), expectedSamples(pr.unit(), samples));
  // The parameter files hold the unit's records as it keeps them.
  const QString d = folder + QLatin1Char('/');
  auto entry = [&](const char* n) {
    const auto it = e.find(d + QLatin1String(n));
    return it == e.end() ? QByteArray("<missing>") : it->second;
  };
  const QByteArray block = pr.unit().hostRam(144, 145);
  EXPECT_EQ(entry("Param_tx.br").toHex(), (block.left(28) + block.mid(32, 113)).toHex());
  EXPECT_EQ(entry("Param_ln.br").toHex(), pr.unit().hostRam(592, 13).toHex());
  const TPARAMTCP tcp = pr.unit().paramTcp();
  EXPECT_EQ(entry("Param_tcp.br").toHex(), QByteArray(reinterpret_cast<const char*>(&tcp), sizeof tcp).toHex());
  EXPECT_EQ(entry("Zarnik_context.br").size(), 44);
  // The version-7 journal file holds the three journals the unit keeps.
  EXPECT_EQ(zltest::journalV7Mismatch(entry("events_v7_tx.br"), pr.unit(), 70), QString());
  bool csv = false;
  for (const auto& [name, bytes] : e)
    if (name.startsWith(folder + QStringLiteral("/izm_tx_")) && name.endsWith(QStringLiteral(".csv"))) {
      csv = true;
      EXPECT_TRUE(bytes.contains("----- Журнал измерений из " + QByteArray::number(samples) + " событий -----;"));
    }
  EXPECT_TRUE(csv);
  ASSERT_FALSE(pr.prompt.messages.isEmpty());
  EXPECT_TRUE(pr.prompt.messages.last().startsWith(QStringLiteral("Окончена запись файла\r") + zip));
}

// Entries of the archive whose name ends so, name relative to its folder.
inline std::map<QString, QByteArray> archiveFiles(Program& pr, const QString& zip) {
  std::map<QString, QByteArray> out;
  const QString d = zip.chopped(4) + QLatin1Char('/');
  for (const auto& [name, bytes] : zipEntries(pr.files() + zip))
    if (name.startsWith(d)) out[name.mid(d.size())] = bytes;
  return out;
}

inline QByteArray fileStartingWith(const std::map<QString, QByteArray>& files, const QString& start, const QString& end) {
  for (const auto& [name, bytes] : files)
    if (name.startsWith(start) && name.endsWith(end)) return bytes;
  return QByteArray("<missing>");
}

// 2 % of the replies lost and 2 % spoilt, from the simulated unit's seed.
inline SimFaults seededFaults() {
  SimFaults f;
  f.silence.rate = 0.02;
  f.badCrc.rate = 0.02;
  return f;
}

// A transmitter 7.0's archive read over a serial line (no Ethernet board):
// its parameters, its three journals and its samples as the unit keeps them.
inline void expectSerialArchive(Program& pr, int samples) {
  ASSERT_EQ(pr.archives().size(), 1) << pr.prompt.messages.join(QLatin1Char('|')).toStdString();
  const auto files = archiveFiles(pr, pr.archives()[0]);
  const QByteArray block = pr.unit().hostRam(144, 145);
  EXPECT_EQ(fileStartingWith(files, QStringLiteral("Param_tx.br"), QString()).toHex(),
            (block.left(28) + block.mid(32, 113)).toHex());
  EXPECT_EQ(fileStartingWith(files, QStringLiteral("Param_ln.br"), QString()).toHex(), pr.unit().hostRam(592, 13).toHex());
  EXPECT_EQ(zltest::journalV7Mismatch(fileStartingWith(files, QStringLiteral("events_v7_tx.br"), QString()), pr.unit(), 70),
            QString());
  const QByteArray izm = fileStartingWith(files, QStringLiteral("izm_tx.br"), QString());
  ASSERT_EQ(izm.size(), 12 + 16 * samples);
  EXPECT_EQ(izm.mid(12), expectedSamples(pr.unit(), samples));
}

}  // namespace readalle2e
