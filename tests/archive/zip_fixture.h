#pragma once
// A small ZIP writer of its own for fixtures: stored entries with raw name
// bytes, so the tests can make archives the way other archivers do (CP866
// names without the UTF-8 mark, "..", absolute names, symbolic links).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace zipfix {

struct Entry {
  QByteArray name;       // raw bytes as stored
  QByteArray data;
  bool utf8Flag = false; // general purpose bit 11
  uint32_t unixMode = 0100644;  // S_IFLNK|0777 = 0120777 for a link
};

inline uint32_t crc32(const QByteArray& d) {
  uint32_t c = 0xffffffffu;
  for (char ch : d) {
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void le16(QByteArray& b, uint16_t v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
inline void le32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}

inline QByteArray build(const std::vector<Entry>& entries) {
  QByteArray out, cd;
  for (const Entry& e : entries) {
    const uint32_t crc = crc32(e.data);
    const uint32_t off = uint32_t(out.size());
    const uint16_t flags = e.utf8Flag ? 0x0800 : 0;
    le32(out, 0x04034b50);
    le16(out, 20); le16(out, flags); le16(out, 0); le16(out, 0); le16(out, 0x21);
    le32(out, crc); le32(out, uint32_t(e.data.size())); le32(out, uint32_t(e.data.size()));
    le16(out, uint16_t(e.name.size())); le16(out, 0);
    out += e.name;
    out += e.data;
    le32(cd, 0x02014b50);
    le16(cd, 0x0314);  // made by: Unix
    le16(cd, 20); le16(cd, flags); le16(cd, 0); le16(cd, 0); le16(cd, 0x21);
    le32(cd, crc); le32(cd, uint32_t(e.data.size())); le32(cd, uint32_t(e.data.size()));
    le16(cd, uint16_t(e.name.size())); le16(cd, 0); le16(cd, 0); le16(cd, 0); le16(cd, 0);
    le32(cd, e.unixMode << 16);
    le32(cd, off);
    cd += e.name;
  }
  const uint32_t cdOff = uint32_t(out.size());
  out += cd;
  le32(out, 0x06054b50);
  le16(out, 0); le16(out, 0);
  le16(out, uint16_t(entries.size())); le16(out, uint16_t(entries.size()));
  le32(out, uint32_t(cd.size())); le32(out, cdOff);
  le16(out, 0);
  return out;
}

inline bool write(const QString& path, const std::vector<Entry>& entries) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(build(entries)) >= 0;
}

}  // namespace zipfix
