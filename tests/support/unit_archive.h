#pragma once
// What a read-all archive of a simulated transmitter 7.0 must hold, byte for
// byte: its transfer block, local network and Ethernet board records, every
// event of its three journals, and its measurement samples. The archive is
// read with libzip; the journal file by a reader of this file's own.
// Shared by the end-to-end tests and the benchmarks.
#include <zip.h>

#include <QByteArray>
#include <QtEndian>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <map>

#include "common/crc16.h"
#include "journal/journal_files.h"
#include "core/journal_store.h"
#include "core/pix_records.h"
#include "sim_unit.h"

namespace zltest {

// Entries of a ZIP archive, name -> bytes.
inline std::map<QString, QByteArray> zipEntries(const QString& path) {
  std::map<QString, QByteArray> out;
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) return out;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) continue;
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!f) continue;
    QByteArray b(qsizetype(st.size), '\0');
    const zip_int64_t got = zip_fread(f, b.data(), st.size);
    zip_fclose(f);
    if (got == zip_int64_t(st.size)) out[QString::fromUtf8(st.name)] = b;
  }
  zip_discard(z);
  return out;
}

// The unit's FRAM page as it answers "rdPix".
inline QByteArray framPage(SimUnit& u, int page) {
  QByteArray f;
  f.append(char(1)).append(char(89)).append(char(page >> 8)).append(char(page & 0xFF)).append(char(4)).append(char(0));
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
  f.append(char(crc >> 8)).append(char(crc & 0xFF));
  const QByteArray r = u.handleFrame(f);
  return r.mid(4, r.size() - 6);
}

// The samples the unit holds, as the sample file stores them (byte 15: passed).
inline QByteArray expectedSamples(SimUnit& u, int count) {
  QByteArray all;
  for (int p = START_PIX; all.size() < count * 16; ++p) all += framPage(u, p);
  all.truncate(count * 16);
  for (int i = 0; i < count; ++i) all[i * 16 + 15] = 1;
  return all;
}

template <class List>
QByteArray eventBytes(const List& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * sizeof(TEVENT_V7)));
}

// The version-7 journal file read here, not by the program: a size word,
// then for journals 0, 1 and 2 its number, its event count and its 12-byte
// events as the unit keeps them, then the firmware version and the moment
// of saving (a double). Empty when every event is the unit's own, byte for
// byte, and the file ends where it should; else what differs.
inline QString journalV7Mismatch(const QByteArray& f, SimUnit& u, int version) {
  auto i32 = [&](qsizetype at) {
    return at >= 0 && at + 4 <= f.size() ? qFromLittleEndian<qint32>(f.constData() + at) : qint32(-1);
  };
  QString why;
  if (i32(0) < f.size()) why += QStringLiteral("size word %1 below the length %2; ").arg(i32(0)).arg(f.size());
  qsizetype pos = 4;
  for (int page = 0; page < 3; ++page) {
    if (i32(pos) != page) return why + QStringLiteral("journal %1 numbered %2; ").arg(page).arg(i32(pos));
    const qint32 n = i32(pos + 4);
    const QByteArray want = eventBytes(u.journal(page));
    if (n < 0 || qint64(n) * 12 != want.size() || f.mid(pos + 8, qsizetype(n) * 12) != want)
      why += QStringLiteral("journal %1 differs (%2 events, the unit %3); ").arg(page).arg(n).arg(want.size() / 12);
    if (n < 0) return why;
    pos += 8 + qsizetype(n) * 12;
  }
  if (i32(pos) != version) why += QStringLiteral("version %1 instead of %2; ").arg(i32(pos)).arg(version);
  if (f.size() != pos + 4 + 8) why += QStringLiteral("%1 bytes instead of %2; ").arg(f.size()).arg(pos + 12);
  return why;
}

// Empty when the archive at zipPath holds exactly what the transmitter 7.0
// `u` keeps (with `samples` good samples); else what differs.
inline QString txArchiveMismatch(const QString& zipPath, SimUnit& u, int samples) {
  const std::map<QString, QByteArray> e = zipEntries(zipPath);
  if (e.empty()) return QStringLiteral("the archive does not open");
  auto entry = [&](const QString& name) {
    for (const auto& [n, bytes] : e)
      if (n.endsWith(QLatin1Char('/') + name)) return bytes;
    return QByteArray("<missing>");
  };
  QString why;
  auto expect = [&](const QString& name, const QByteArray& got, const QByteArray& want) {
    if (got != want) why += name + QStringLiteral(" differs; ");
  };
  const QByteArray block = u.hostRam(144, 145);
  expect(QStringLiteral("Param_tx.br"), entry(QStringLiteral("Param_tx.br")), block.left(28) + block.mid(32, 113));
  expect(QStringLiteral("Param_ln.br"), entry(QStringLiteral("Param_ln.br")), u.hostRam(592, 13));
  const TPARAMTCP tcp = u.paramTcp();
  expect(QStringLiteral("Param_tcp.br"), entry(QStringLiteral("Param_tcp.br")),
         QByteArray(reinterpret_cast<const char*>(&tcp), sizeof tcp));
  // The samples: version 70, the number 4, the count, the records.
  QByteArray izm(12, '\0');
  izm[0] = 70;
  izm[4] = 4;
  izm[8] = char(samples & 0xFF);
  izm[9] = char(samples >> 8);
  expect(QStringLiteral("izm_tx.br"), entry(QStringLiteral("izm_tx.br")), izm + expectedSamples(u, samples));
  // The journals, by the reader above.
  const QString journal = journalV7Mismatch(entry(QStringLiteral("events_v7_tx.br")), u, 70);
  if (!journal.isEmpty()) why += QStringLiteral("events_v7_tx.br: ") + journal;
  return why;
}

}  // namespace zltest
