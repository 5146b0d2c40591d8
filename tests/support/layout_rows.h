#pragma once
// Field tables of the unit's records for the layout tests. A row names one
// field with the offset and size the unit's documentation gives it, written
// out as numbers; beside them stand the offset and size the program's
// struct gives the field, and a reader of the field's bytes as the program
// decoded them (numbers little-endian, through the program's own accessors).
//
// expectLayout checks a table against the struct; expectMarkersDecoded puts
// a marker into an otherwise zero raw image at each row's written offset,
// runs the program's decoder over the image and expects exactly the marker
// in the field.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "common/bytes.h"
#include "common/records.h"

namespace zltest {

template <class T>
struct FieldRow {
  const char* name;
  int offset;  // as documented
  int size;    // as documented
  size_t structOffset;
  size_t structSize;
  QByteArray (*bytes)(const T&);
};

inline QByteArray fieldBytes(uint8_t v) { return QByteArray(1, char(v)); }
template <size_t N>
QByteArray fieldBytes(const uint8_t (&a)[N]) {
  return QByteArray(reinterpret_cast<const char*>(a), int(N));
}
inline QByteArray fieldBytes(const zl::le16& v) {
  const uint16_t x = v.get();
  QByteArray b;
  b.append(char(x & 0xFF)).append(char(x >> 8));
  return b;
}
inline QByteArray fieldBytes(const zl::le32& v) {
  const uint32_t x = v.get();
  QByteArray b;
  for (int k = 0; k < 4; ++k) b.append(char((x >> (8 * k)) & 0xFF));
  return b;
}
// The clock field by field in the unit's order: day, month, year - 2000,
// hour, minute, second, milliseconds (low byte first).
inline QByteArray fieldBytes(const TCLOCK& c) {
  QByteArray b;
  b.append(char(c.DAY)).append(char(c.MONTH)).append(char(c.YEAR));
  b.append(char(c.HOUR)).append(char(c.MIN)).append(char(c.SEC));
  return b + fieldBytes(c.MSEC);
}

// Marker of a field: 0xA1, 0xA2, ... (no zero byte, no two alike).
inline QByteArray marker(int size) {
  QByteArray m(size, '\0');
  for (int k = 0; k < size; ++k) m[k] = char(0xA1 + k);
  return m;
}

// The struct puts every field where the table does, and the table's rows
// follow each other without gap or overlap up to the record size.
template <class T, size_t N>
void expectLayout(const FieldRow<T> (&rows)[N], int recordSize, const char* record) {
  EXPECT_EQ(sizeof(T), size_t(recordSize)) << record;
  int next = 0;
  for (const FieldRow<T>& r : rows) {
    EXPECT_EQ(r.structOffset, size_t(r.offset)) << record << "." << r.name;
    EXPECT_EQ(r.structSize, size_t(r.size)) << record << "." << r.name;
    EXPECT_EQ(r.offset, next) << record << "." << r.name << ": the table skips or repeats bytes before it";
    next = r.offset + r.size;
  }
  EXPECT_EQ(next, recordSize) << record << ": the rows do not reach the record's end";
}

// For each row: an image of imageSize zero bytes with the row's marker at
// base + its documented offset, decoded; the field holds the marker.
template <class T, size_t N>
void expectMarkersDecoded(const FieldRow<T> (&rows)[N], int imageSize, int base,
                          const std::function<T(const QByteArray&)>& decode, const char* record) {
  for (const FieldRow<T>& r : rows) {
    QByteArray raw(imageSize, '\0');
    const QByteArray m = marker(r.size);
    raw.replace(base + r.offset, r.size, m);
    const T rec = decode(raw);
    EXPECT_EQ(r.bytes(rec).toHex(' ').toStdString(), m.toHex(' ').toStdString()) << record << "." << r.name;
  }
}

}  // namespace zltest

// A row of table T: field F at offset `off`, `size` bytes, both as documented.
#define ZL_FIELD(T, F, off, size)                                                                     \
  zltest::FieldRow<T> {                                                                               \
    #F, off, size, offsetof(T, F), sizeof(std::declval<T&>().F),                                      \
        [](const T& rec) { return zltest::fieldBytes(rec.F); }                                                \
  }
