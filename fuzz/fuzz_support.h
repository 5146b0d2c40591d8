#pragma once
// Small helpers shared by the fuzz targets: a reader over the fuzzer's bytes
// and a scratch folder of the process.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Takes values off the front of the input; past the end every value is 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t u8() { return n_ ? (--n_, *p_++) : 0; }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
  size_t left() const { return n_; }
  QByteArray take(size_t n) {
    if (n > n_) n = n_;
    QByteArray b(reinterpret_cast<const char*>(p_), qsizetype(n));
    p_ += n;
    n_ -= n;
    return b;
  }
  QByteArray rest() { return take(n_); }

 private:
  const uint8_t* p_;
  size_t n_;
};

// One scratch folder for the whole run, reused by every input; in memory
// (/dev/shm) where the system has it, so file targets are not held up by
// the disk.
inline QTemporaryDir& scratchRoot() {
  static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm/zl-fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/zl-fuzz-XXXXXX"));
  return dir;
}

// Offset of the first byte in which two objects differ, or -1.
inline long firstDiff(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return long(i);
  return -1;
}

template <typename T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A property did not hold: says which and stops the run (libFuzzer keeps the
// input as a crash).
[[noreturn]] inline void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void fail(const char* fmt, ...) {
  std::fprintf(stderr, "\n==== fuzz property failed: ");
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  // abort() runs no destructors: the scratch folder goes now.
  scratchRoot().remove();
  std::abort();
}

inline QString writeScratchFile(const QString& name, const QByteArray& bytes) {
  const QString path = scratchRoot().path() + QLatin1Char('/') + name;
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return path;
}

}  // namespace fuzz
