#pragma once
// What a read-all archive of a simulated transmitter 7.0 must hold, byte for
// byte: its transfer block, local network and Ethernet board records, every
// event of its three journals, and its measurement samples. The archive is
// read with libzip; the journal file is read back by the program's loader.
// Shared by the end-to-end tests and the benchmarks.
#include <zip.h>

#include <QByteArray>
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
  // The journals, read back as the program loads them.
  QTemporaryDir tmp;
  QFile f(tmp.filePath(QStringLiteral("events_v7_tx.br")));
  if (!f.open(QIODevice::WriteOnly) || f.write(entry(QStringLiteral("events_v7_tx.br"))) < 0) return why + "no journal";
  f.close();
  TJournalStore j;
  int32_t ver = 0;
  QDateTime dt;
  if (READEVENTSFROMFILE_V7(j, f.fileName(), ver, dt) != TJournalLoad::Ok) return why + QStringLiteral("journal refused");
  for (int page = 0; page < MAX_PAGE_EV; ++page)
    if (eventBytes(j.EVENTSREAD[page]) != eventBytes(u.journal(page)))
      why += QStringLiteral("journal %1 differs (%2 events, the unit %3); ")
                 .arg(page)
                 .arg(j.EVENTSREAD[page].size())
                 .arg(u.journal(page).size());
  return why;
}

}  // namespace zltest
