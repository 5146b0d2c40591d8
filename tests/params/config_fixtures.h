#pragma once
// Configuration records filled with distinct values, for the file tests.
#include <QByteArray>
#include <QString>
#include <cstring>

#include "common/bytes.h"
#include "params/config_records.h"

namespace cfgtest {

// Fills every byte of a record with seed, seed+1, ... (mod 256).
template <class T>
void fillBytes(T& r, uint8_t seed) {
  auto* b = reinterpret_cast<uint8_t*>(&r);
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(seed + i * 7);
}

// A current BIN file of a version-7.0 receiver: parameter bytes 5, local
// network 0x10, the last byte of the Ethernet area 42.
inline QByteArray binRx70() {
  QByteArray img(10, char(0));
  zl::putLE32(reinterpret_cast<uint8_t*>(img.data()) + 4, 70);
  img[9] = 1;
  img.append(QByteArray(28 + 113 + 24 + 175 + 13, char(5)));
  img.append(char(0x10));
  img.append(QByteArray(128 * 14 - 1, char(0)));
  img.append(char(42));
  zl::putLE32(reinterpret_cast<uint8_t*>(img.data()), uint32_t(img.size()));
  return img;
}

// The version text of a context ("Tx 7.0").
inline void setVersionText(TCONTEXT& c, const char* text) {
  std::memset(c.VERSION, 0, sizeof(c.VERSION));
  std::memcpy(c.VERSION, text, std::min(std::strlen(text), sizeof(c.VERSION)));
}

// Records of one unit: every field the XML file carries holds a distinct value.
inline TConfigRecords sampleRecords(bool transmitter, const char* version, uint8_t seed = 3) {
  TConfigRecords r;
  fillBytes(r.CONTEXT, seed);
  setVersionText(r.CONTEXT, version);
  r.CONTEXT.IZM_I.set(0);  // not carried by the file
  fillBytes(r.PARAMCONFTX, uint8_t(seed + 11));
  fillBytes(r.PARAMCOMMTX, uint8_t(seed + 23));
  fillBytes(r.PARAMCONFRX, uint8_t(seed + 31));
  fillBytes(r.PARAMCOMMRX, uint8_t(seed + 41));
  fillBytes(r.PARAMLN, uint8_t(seed + 53));
  fillBytes(r.PARAMTCP, uint8_t(seed + 61));
  if (!transmitter) r.PARAMCONFTX = {};
  const char* texts[INFO_FIELD_COUNT] = {"Иванов И.И.", "+7 900 000-00-00", "ivanov@example.org", "1234", "2024-05-01",
                                         "ПС Северная", "ВЛ 500 кВ", "Энергосистема <Юг> & \"Ко\"", "полный",
                                         "2025-01-10", "Завод", "32 команды", "ВЧ/ВОЛС", "7.0 от 2025", "2026_03_05"};
  for (int i = 0; i < INFO_FIELD_COUNT; ++i) passport::setFieldText(r.INFO, InfoField(i), QString::fromUtf8(texts[i]));
  return r;
}

// Byte equality of two records of the same type.
template <class T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Everything the two sets of records hold is the same.
inline bool sameRecords(const TConfigRecords& a, const TConfigRecords& b) {
  if (!sameBytes(a.CONTEXT, b.CONTEXT) || !sameBytes(a.PARAMCONFTX, b.PARAMCONFTX) ||
      !sameBytes(a.PARAMCONFTX_OLD, b.PARAMCONFTX_OLD) || !sameBytes(a.PARAMCOMMTX, b.PARAMCOMMTX) ||
      !sameBytes(a.PARAMCONFRX, b.PARAMCONFRX) || !sameBytes(a.PARAMCONFRX_OLD, b.PARAMCONFRX_OLD) ||
      !sameBytes(a.PARAMCOMMRX, b.PARAMCOMMRX) || !sameBytes(a.PARAMLN, b.PARAMLN) ||
      !sameBytes(a.PARAMTCP, b.PARAMTCP))
    return false;
  for (size_t i = 0; i < a.EVENTSY.size(); ++i)
    if (!sameBytes(a.EVENTSY[i], b.EVENTSY[i])) return false;
  return sameBytes(a.INFO, b.INFO);
}

}  // namespace cfgtest
