#pragma once
// Explicit little-endian access to multi-byte fields of device records.
#include <cstdint>
#include <cstring>

namespace zl {

inline uint16_t getLE16(const uint8_t* p) { return uint16_t(p[0] | (uint16_t(p[1]) << 8)); }
inline uint32_t getLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void putLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// A little-endian 16/32-bit field stored as bytes inside a packed record.
struct le16 {
  uint8_t b[2] = {0, 0};
  uint16_t get() const { return getLE16(b); }
  void set(uint16_t v) { putLE16(b, v); }
};
struct le32 {
  uint8_t b[4] = {0, 0, 0, 0};
  uint32_t get() const { return getLE32(b); }
  void set(uint32_t v) { putLE32(b, v); }
};
static_assert(sizeof(le16) == 2 && sizeof(le32) == 4);

}  // namespace zl
