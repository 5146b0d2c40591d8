#pragma once
// Real ZIP archives for the load tests, written with libzip (deflate), with
// the names stored as given - "../x", "/abs", symbolic links - the way a
// hostile or foreign archiver could write them; snapshots of a folder tree
// to tell that nothing in it was written, changed or removed; and the
// process's temporary folder pointed into a test folder.
#include <sys/stat.h>
#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace ziptest {

struct Entry {
  QByteArray name;        // stored as it is
  QByteArray data;        // for a link: its target
  bool symlink = false;   // made on Unix, S_IFLNK in the external attributes
};

// Writes the archive; false when libzip refused anything.
inline bool write(const QString& path, const std::vector<Entry>& entries) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return false;
  for (const Entry& e : entries) {
    // The buffers live until zip_close: entries outlives this call.
    zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    if (!src) {
      zip_discard(za);
      return false;
    }
    const zip_int64_t i = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    if (i < 0) {
      zip_source_free(src);
      zip_discard(za);
      return false;
    }
    zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
    const zip_uint32_t mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
    zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  return zip_close(za) == 0;
}

inline quint32 le32At(const QByteArray& b, qsizetype at) {
  quint32 v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | uint8_t(b[at + k]);
  return v;
}
inline void putLe32(QByteArray& b, qsizetype at, quint32 v) {
  for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xff);
}

// Makes every entry of an archive (no comment, no ZIP64) claim `size`
// uncompressed bytes, in its local header and in the central directory,
// as a lying archiver would.
inline bool claimSize(const QString& path, quint32 size) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray b = f.readAll();
  f.close();
  const qsizetype eocd = b.size() - 22;
  if (eocd < 0 || le32At(b, eocd) != 0x06054b50) return false;
  const int count = uint8_t(b[eocd + 10]) | (uint8_t(b[eocd + 11]) << 8);
  qsizetype cd = le32At(b, eocd + 16);
  for (int i = 0; i < count; ++i) {
    if (le32At(b, cd) != 0x02014b50) return false;
    const qsizetype local = le32At(b, cd + 42);
    if (le32At(b, local) != 0x04034b50) return false;
    putLe32(b, cd + 24, size);
    putLe32(b, local + 22, size);
    const int n = uint8_t(b[cd + 28]) | (uint8_t(b[cd + 29]) << 8);
    const int x = uint8_t(b[cd + 30]) | (uint8_t(b[cd + 31]) << 8);
    const int c = uint8_t(b[cd + 32]) | (uint8_t(b[cd + 33]) << 8);
    cd += 46 + n + x + c;
  }
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

// Every entry below dir (hidden ones and links included, links not
// followed): relative path -> kind, size and modification time to the
// nanosecond. Entries named in `skip` (relative paths) are left out with
// everything below them.
inline QMap<QString, QString> snapshot(const QString& dir, const QStringList& skip = {}) {
  QMap<QString, QString> m;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const QString rel = QDir(dir).relativeFilePath(p);
    bool skipped = false;
    for (const QString& s : skip) skipped = skipped || rel == s || rel.startsWith(s + QLatin1Char('/'));
    if (skipped) continue;
    struct stat st;
    if (::lstat(QFile::encodeName(p).constData(), &st) != 0) continue;
    m.insert(rel, QStringLiteral("%1 %2 %3.%4")
                                                 .arg(st.st_mode, 0, 8)
                                                 .arg(qint64(st.st_size))
                                                 .arg(qint64(st.st_mtim.tv_sec))
                                                 .arg(qint64(st.st_mtim.tv_nsec)));
  }
  return m;
}

// What differs between two snapshots, one line per path, for messages.
inline std::string changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
  QStringList out;
  for (auto it = before.begin(); it != before.end(); ++it)
    if (!after.contains(it.key())) out << QStringLiteral("removed ") + it.key();
    else if (after.value(it.key()) != it.value()) out << QStringLiteral("changed ") + it.key();
  for (auto it = after.begin(); it != after.end(); ++it)
    if (!before.contains(it.key())) out << QStringLiteral("added ") + it.key();
  return out.join(QLatin1Char('\n')).toStdString();
}

// The process's temporary folder (TMPDIR, which QDir::tempPath() reads)
// is `dir` while the object lives.
class TempDirScope {
 public:
  explicit TempDirScope(const QString& dir) : had_(qEnvironmentVariableIsSet("TMPDIR")), old_(qgetenv("TMPDIR")) {
    QDir().mkpath(dir);
    qputenv("TMPDIR", QFile::encodeName(dir));
  }
  ~TempDirScope() {
    if (had_) qputenv("TMPDIR", old_);
    else qunsetenv("TMPDIR");
  }
  TempDirScope(const TempDirScope&) = delete;
  TempDirScope& operator=(const TempDirScope&) = delete;

 private:
  bool had_;
  QByteArray old_;
};

}  // namespace ziptest
