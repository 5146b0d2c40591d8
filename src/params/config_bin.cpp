/*
 * Decodes a BIN image held in memory into a TConfigRecords, block by block. loadParamBinData reads
 * the length word and, where present, the version and kind, then passes a Cursor to
 * readCurrentBody or readLegacyBody; both copy records through into and finish the event ring
 * through readEvents. Block sizes follow the firmware version and, for legacy files, also the
 * total file size. Decoding works on a copy of the caller's records, so a failure part way leaves
 * the originals as they were.
 */
#include "params/config_bin.h"
#include "common/file_errors.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "common/bytes.h"

namespace configbin {

namespace {

// Reads forward through the file image; every read checks its size first.
class Cursor {
 public:
  // Only a reference is kept, so the byte array must outlive the cursor.
  explicit Cursor(const QByteArray& d) : data_(d) {}
  int pos() const { return pos_; }
  int size() const { return int(data_.size()); }
  bool has(int n) const { return n >= 0 && pos_ + n <= size(); }
  // Copies n bytes to dst (when dst) and advances; false when the file ends first.
  bool take(int n, void* dst) {
    // A failed read leaves pos_ unmoved, so an error text built from pos() names the start of the
    // block that did not fit.
    if (!has(n)) return false;
    if (dst && n > 0) std::memcpy(dst, data_.constData() + pos_, size_t(n));
    pos_ += n;
    return true;
  }
  bool byte(uint8_t& b) { return take(1, &b); }

 private:
  const QByteArray& data_;
  int pos_ = 0;
};

// Records are filled as raw memory, so their layout is the file layout: changing field order, size
// or padding of such a record changes what is decoded.
template <class T>
uint8_t* bytesOf(T& r) {
  return reinterpret_cast<uint8_t*>(&r);
}

// Here pos comes before need, while the text shows need first; swapping the two integers at a call
// still compiles.
QString endsEarly(const char* what, int pos, int need, int size) {
  return QStringLiteral("файл кончается раньше данных (%1: нужно %2 байт с позиции %3, в файле %4 байт)")
      .arg(QString::fromUtf8(what))
      .arg(need)
      .arg(pos)
      .arg(size);
}

// Reads n bytes into the first n bytes of a record (the rest keeps its value).
template <class T>
bool into(Cursor& c, T& rec, int n, const char* what, QString& err) {
  static_assert(sizeof(T) > 0);
  // When n exceeds the record, the surplus bytes are dropped but the cursor still moves by n,
  // which keeps the following blocks aligned.
  const int keep = n < int(sizeof(T)) ? n : int(sizeof(T));
  uint8_t buf[256];
  if (n > int(sizeof(buf)) || !c.take(n, buf)) {
    err = endsEarly(what, c.pos(), n, c.size());
    return false;
  }
  std::memcpy(bytesOf(rec), buf, size_t(keep));
  return true;
}

// The 128 events and the ring tail byte.
bool readEvents(Cursor& c, TConfigRecords& rec, QString& err) {
  uint8_t type = 0;
  // Padding before the ring is skipped one byte at a time. If none of the 28 bytes is an event
  // type, the last one read becomes the type of event 0.
  for (int i = 0; i < BIN_EVENT_SEEK; ++i) {
    if (!c.byte(type)) {
      err = endsEarly("журнал событий", c.pos(), 1, c.size());
      return false;
    }
    if (isEventTypeByte(type)) break;
  }
  for (int k = 0; k < MAX_EVENT; ++k) {
    uint8_t e[BIN_EVENT_SIZE];
    int from = 0;
    // The search above has already consumed the type byte of event 0, so 13 bytes remain for it
    // against 14 for each later event.
    if (k == 0) {
      e[0] = type;
      from = 1;
    }
    if (!c.take(BIN_EVENT_SIZE - from, e + from)) {
      err = endsEarly("журнал событий", c.pos(), BIN_EVENT_SIZE - from, c.size());
      return false;
    }
    TEVENT& ev = rec.EVENTSY[size_t(k)];
    ev.TIP = e[0];
    ev.EVENT = e[1];
    ev.DATA = e[2];
    // Byte 3 of an entry is not stored, and the clock is copied raw from byte 4 on.
    std::memcpy(&ev.CLOCK, e + 4, sizeof(TCLOCK));
    ev.KS = e[12];
    ev.RESERV[0] = e[13];
    ev.RESERV[1] = ev.RESERV[2] = ev.RESERV[3] = 0;
  }
  if (!c.byte(rec.CONTEXT.EV_EE_TAILRAM)) {
    err = endsEarly("хвост журнала", c.pos(), 1, c.size());
    return false;
  }
  return true;
}

// Blocks follow each other without markers, so one wrong size shifts everything after it. Version
// 55 takes 27 + 80 + 22 + 175 + 9 = 313 bytes before the events. A block the version lacks is not
// read and its record keeps the value it came with, as PARAMLN does for versions 41 to 51.
bool readCurrentBody(Cursor& c, int v, TConfigRecords& rec, QString& err) {
  // Transmitter configuration.
  if (v == 0) {
    if (!into(c, rec.PARAMCONFTX, 27, "конфигурация Tx", err)) return false;
  } else if (v >= 41 && v <= 51) {
    if (!into(c, rec.PARAMCONFTX_OLD, 24, "конфигурация Tx", err)) return false;
  } else if (v >= 52 && v <= 69) {
    if (!into(c, rec.PARAMCONFTX, 27, "конфигурация Tx", err)) return false;
  } else if (v == 70) {
    if (!into(c, rec.PARAMCONFTX, 28, "конфигурация Tx", err)) return false;
  }
  // Transmitter commands.
  int n = 0;
  if (v == 0) n = 113;
  else if (v >= 41 && v <= 61) n = 80;
  else if (v == 62) n = 112;
  else if (v >= 63 && v <= 70) n = 113;
  if (n && !into(c, rec.PARAMCOMMTX, n, "команды Tx", err)) return false;
  // Receiver configuration.
  if (v >= 41 && v <= 51) {
    if (!into(c, rec.PARAMCONFRX_OLD, 20, "конфигурация Rx", err)) return false;
  } else {
    n = 0;
    if (v == 0) n = 23;
    else if (v >= 52 && v <= 57) n = 22;
    else if (v >= 58 && v <= 69) n = 23;
    else if (v == 70) n = 24;
    if (n && !into(c, rec.PARAMCONFRX, n, "конфигурация Rx", err)) return false;
  }
  // Receiver commands, always.
  if (!into(c, rec.PARAMCOMMRX, 175, "команды Rx", err)) return false;
  // Local network.
  n = 0;
  if (v == 0) n = 13;
  else if (v >= 52 && v <= 61) n = 9;
  else if (v == 62 || v == 63) n = 10;
  else if (v >= 64 && v <= 70) n = 13;
  if (n && !into(c, rec.PARAMLN, n, "локальная сеть", err)) return false;
  return readEvents(c, rec, err);
}

bool readLegacyBody(Cursor& c, int v, TConfigRecords& rec, QString& err) {
  const int size = c.size();
  // E is a running minimum for the file length, kept apart from the cursor. It can lag behind the
  // bytes really consumed, so each read still makes its own check.
  int E = 6;
  auto grow = [&](int by, const char* what) {
    E += by;
    if (E > size) {
      err = QStringLiteral("файл короче ожидаемого (%1: нужно %2 байт, в файле %3 байт)")
                .arg(QString::fromUtf8(what))
                .arg(E)
                .arg(size);
      return false;
    }
    return true;
  };
  if (!grow(24, "конфигурация Tx") || !into(c, rec.PARAMCONFTX_OLD, 24, "конфигурация Tx", err)) return false;
  if (!grow(27, "конфигурация Tx") || !into(c, rec.PARAMCONFTX, 27, "конфигурация Tx", err)) return false;
  // Only the 2936-byte file of version 62 holds 112 command bytes here; the length check counts 80
  // in both cases, and into checks the rest.
  const int commTx = (size == 2936 && v == 62) ? 112 : 80;
  if (!grow(80, "команды Tx") || !into(c, rec.PARAMCOMMTX, commTx, "команды Tx", err)) return false;
  if (!grow(20, "конфигурация Rx")) return false;
  {
    // The block occupies 24 bytes in the file, but only the first 20 belong to the record.
    uint8_t buf[24];
    if (!c.take(24, buf)) {
      err = endsEarly("конфигурация Rx", c.pos(), 24, size);
      return false;
    }
    std::memcpy(bytesOf(rec.PARAMCONFRX_OLD), buf, 20);
  }
  if (!grow(22, "конфигурация Rx") || !into(c, rec.PARAMCONFRX, 22, "конфигурация Rx", err)) return false;
  if (!grow(175, "команды Rx") || !into(c, rec.PARAMCOMMRX, 175, "команды Rx", err)) return false;
  // Versions above 64 match no branch and keep 13. Version 64 is split by file size: 9 bytes in a
  // file of 2904, otherwise 13.
  int ln = 13;
  if (v < 52) ln = 13;
  else if (v <= 57) ln = 5;
  else if (v <= 61) ln = 9;
  else if (v <= 63) ln = 10;
  else if (v == 64) ln = size == 2904 ? 9 : 13;
  if (!grow(ln, "локальная сеть") || !into(c, rec.PARAMLN, ln, "локальная сеть", err)) return false;
  if (!grow(MAX_EVENT * BIN_EVENT_SIZE, "журнал событий")) return false;
  if (!grow(1, "хвост журнала")) return false;
  if (!readEvents(c, rec, err)) return false;
  // These files repeat the transmitter commands in full after the ring tail, and the longer block
  // overwrites the 80 bytes read earlier.
  if (size == 3017 && v == 62) {
    if (!grow(112, "команды Tx") || !into(c, rec.PARAMCOMMTX, 112, "команды Tx", err)) return false;
  } else if (size != 2904 && size != 2761 && v >= 63 && v <= 69) {
    if (!grow(113, "команды Tx") || !into(c, rec.PARAMCOMMTX, 113, "команды Tx", err)) return false;
  }
  return true;
}

}  // namespace

bool isEventTypeByte(uint8_t b) {
  switch (b) {
    case 0x10: case 0x11: case 0x20: case 0x21: case 0x40: case 0x41: case 0x80: case 0x81: return true;
    default: return false;
  }
}

BinResult loadParamBinData(const QByteArray& data, const UnitFacts& inForce, TConfigRecords& rec) {
  BinResult r;
  r.unit = inForce;
  if (data.size() < BIN_MIN_SIZE) {
    r.error = QStringLiteral("файл короче %1 байт (%2 байт)").arg(BIN_MIN_SIZE).arg(data.size());
    return r;
  }
  Cursor c(data);
  uint8_t head[4] = {};
  c.take(4, head);
  const int32_t LEN = int32_t(zl::getLE32(head));
  UnitFacts unit = inForce;
  // A length word of 100 or less means no version or kind follows: the cursor stays at byte 4 and
  // the unit in force decides the layout.
  if (LEN > 100) {
    uint8_t ext[6] = {};
    c.take(6, ext);  // the file holds at least 10 bytes
    unit.VER_PO = int32_t(zl::getLE32(ext));
    unit.BTX = ext[4] != 0;
    unit.BRX = ext[5] != 0;
    if (!firmwareKnown(unit.VER_PO)) {
      r.error = QStringLiteral("версия ПО %1 неизвестна программе").arg(unit.VER_PO);
      return r;
    }
  }
  // A length word above 100 that differs from the real size still supplies version and kind, yet
  // the body is read as legacy.
  r.current = LEN == data.size();
  TConfigRecords next = rec;
  QString err;
  const bool ok = r.current ? readCurrentBody(c, unit.VER_PO, next, err) : readLegacyBody(c, unit.VER_PO, next, err);
  if (!ok) {
    r.error = err;
    return r;
  }
  rec = next;
  r.unit = unit;
  r.ok = true;
  return r;
}

BinResult LOADPARAMBIN(const QString& fileName, const UnitFacts& inForce, TConfigRecords& rec) {
  BinResult r;
  r.unit = inForce;
  // A folder of that name also counts as missing, since only a regular file passes.
  if (!QFileInfo(fileName).isFile()) {
    r.missing = true;
    r.error = QStringLiteral("файл не найден");
    return r;
  }
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    r.error = fileerr::text(f);
    return r;
  }
  // A configuration image is a few kilobytes; anything far larger is not one.
  if (f.size() > 16 * 1024 * 1024) {
    r.error = QStringLiteral("файл слишком велик (%1 байт)").arg(f.size());
    return r;
  }
  return loadParamBinData(f.readAll(), inForce, rec);
}

}  // namespace configbin
