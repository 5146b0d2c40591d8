#include "archive/archive_zip.h"

#include "common/file_errors.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/private_files.h"

namespace archive {

namespace {

constexpr zip_uint32_t kZlibDefaultLevel = 6;

QString zipErrorText(zip_error_t* e) {
  const int sys = zip_error_system_type(e) == ZIP_ET_SYS ? zip_error_code_system(e) : 0;
  return zipErrorRussian(zip_error_code_zip(e), sys);
}

QString archiveErrorText(zip_t* za) { return zipErrorText(zip_get_error(za)); }

QString shownName(const QByteArray& raw) { return storedNameText(raw); }

// A stored name cut for a message: a hostile one may be thousands of bytes.
QString shortShownName(const QByteArray& raw) {
  const QString s = shownName(raw);
  return s.size() > 80 ? s.left(80) + QStringLiteral("…") : s;
}

// Why a stored name is no name of an archive of a unit (empty when it is):
// longer than kMaxEntryNameBytes or deeper than kMaxEntryDepth levels.
QString nameRefusal(const QByteArray& raw) {
  if (raw.size() > kMaxEntryNameBytes)
    return QStringLiteral("имя записи «%1» длиннее %2 байт (%3 байт)")
        .arg(shortShownName(raw))
        .arg(kMaxEntryNameBytes)
        .arg(raw.size());
  int levels = 0;
  for (const QByteArray& part : raw.split('/'))
    if (!part.isEmpty() && part != ".") ++levels;
  if (levels > kMaxEntryDepth)
    return QStringLiteral("запись «%1» вложена глубже %2 папок (%3 уровней)")
        .arg(shortShownName(raw))
        .arg(kMaxEntryDepth)
        .arg(levels);
  return QString();
}

QString tooLarge(const QByteArray& raw, qint64 max) {
  const qint64 mib = 1024 * 1024;
  const QString limit = max % mib == 0 ? QStringLiteral("%1 МиБ").arg(max / mib) : QStringLiteral("%1 байт").arg(max);
  return QStringLiteral("запись «%1» больше %2").arg(shownName(raw), limit);
}

// Whether a stored name may be written below the target folder.
bool nameStaysInside(const QByteArray& name) {
  if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\')) return false;
  for (const QByteArray& part : name.split('/'))
    for (const QByteArray& p : part.split('\\'))
      if (p == "..") return false;
  return true;
}

bool isSymlinkEntry(zip_t* za, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  return ((attr >> 16) & S_IFMT) == S_IFLNK;
}

// Whether an entry name is to be kept as it is rather than read as CP866:
// ASCII, marked as UTF-8 (flag bit 11: the strict reading equals the raw
// bytes), or valid UTF-8 as archivers on Linux store it without the mark.
// Names in CP866 begin their Cyrillic words with bytes that cannot start a
// UTF-8 character, so they do not pass for UTF-8.
bool keepName(zip_t* za, zip_uint64_t i, const QByteArray& raw) {
  bool ascii = true;
  for (char c : raw)
    if (uchar(c) >= 0x80) ascii = false;
  if (ascii) return true;
  const char* strict = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
  if (strict && raw == QByteArray(strict)) return true;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8(raw);  // decoding happens on conversion
  (void)decoded;
  return !utf8.hasError();
}

bool pathExists(const QByteArray& p, struct stat* st) { return ::lstat(p.constData(), st) == 0; }

// mkdir -p on raw bytes, refusing to walk through symbolic links.
bool makeDirs(const QByteArray& base, const QByteArray& rel) {
  QByteArray path = base;
  for (const QByteArray& part : rel.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    path += part;
    struct stat st;
    if (pathExists(path, &st)) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
    path += '/';
  }
  return true;
}

QString writeError(int err, const QByteArray& path) {
  return QStringLiteral("не удалось записать файл %1: %2").arg(QFile::decodeName(path), systemErrorRussian(err));
}

// Inflates entry i into sink, never more than max bytes: an entry that
// inflates beyond it fails, whatever the archive's directory said of its
// size. sink returns false (with *error set) when it cannot take the bytes.
bool inflateEntry(zip_t* za, zip_uint64_t i, const QByteArray& raw, qint64 max,
                  const std::function<bool(const char*, qint64)>& sink, QString* error, qint64* inflated) {
  *inflated = 0;
  zip_file_t* zf = zip_fopen_index(za, i, 0);
  if (!zf) {
    *error = archiveErrorText(za);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
    if (n < 0) {
      *error = zipErrorText(zip_file_get_error(zf));
      ok = false;
      break;
    }
    if (n == 0) break;
    *inflated += n;
    if (*inflated > max) {
      *error = tooLarge(raw, max) + QStringLiteral(" (при распаковке, хотя оглавление архива говорит меньше)");
      ok = false;
      break;
    }
    if (!sink(buf, n)) {
      ok = false;
      break;
    }
  }
  zip_fclose(zf);
  return ok;
}

// Writes entry i to path, never more than max bytes (see inflateEntry).
bool writeEntry(zip_t* za, zip_uint64_t i, const QByteArray& raw, const QByteArray& path, qint64 max,
                QString* error, qint64* written) {
  *written = 0;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = writeError(errno, path);
    return false;
  }
  const auto toFile = [&](const char* data, qint64 n) {
    qint64 off = 0;
    while (off < n) {
      const ssize_t w = ::write(fd, data + off, size_t(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        *error = writeError(errno, path);
        return false;
      }
      off += w;
    }
    return true;
  };
  bool ok = inflateEntry(za, i, raw, max, toFile, error, written);
  if (::close(fd) != 0 && ok) {
    *error = writeError(errno, path);
    ok = false;
  }
  return ok;
}

// Opens an archive only to read it; null with the reason in *error.
zip_t* openToRead(const QString& zipPath, QString* error) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);  // keeps errno for the system's errors
    *error = zipErrorText(&ze);
    zip_error_fini(&ze);
  }
  return za;
}

// Whether an entry counts against the limits: every folder, and the files
// the filter accepts (all when there is none).
bool counted(const EntryFilter& wanted, const char* name) {
  if (!wanted) return true;
  const QByteArray raw(name ? name : "");
  return raw.endsWith('/') || wanted(raw);
}

// The archive's directory checked before anything is read from it: the
// number of entries, every name, and the sizes it gives for the entries
// counted. Empty when the archive passes.
QString directoryRefusal(zip_t* za, const EntryFilter& wanted, qint64 maxEntrySize, qint64 maxTotalSize) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count > kMaxEntries) return QStringLiteral("в архиве %1 записей, больше %2").arg(count).arg(kMaxEntries);
  qint64 total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0) return archiveErrorText(za);
    // Folders count as entries too, and no name of a unit's archive is long
    // or deep: such a name is refused before a folder is made.
    const QString badName = nameRefusal(QByteArray(st.name ? st.name : ""));
    if (!badName.isEmpty()) return badName;
    if (!counted(wanted, st.name)) continue;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(maxEntrySize))
      return tooLarge(QByteArray(st.name ? st.name : ""), maxEntrySize);
    if (st.valid & ZIP_STAT_SIZE) total += qint64(st.size);
    if (maxTotalSize >= 0 && total > maxTotalSize)
      return QStringLiteral("записи архива вместе больше %1 МиБ").arg(maxTotalSize / (1024 * 1024));
  }
  return QString();
}

QString overBudget(qint64 maxTotalSize) {
  return QStringLiteral("записи архива вместе больше %1 МиБ (при распаковке, хотя оглавление архива говорит меньше)")
      .arg(maxTotalSize / (1024 * 1024));
}

QByteArray withSlash(const QString& dir) {
  QByteArray b = QFile::encodeName(dir);
  if (!b.endsWith('/')) b += '/';
  return b;
}

}  // namespace

bool FORCEDIRS(const QString& dir, QString* error) {
  QFileInfo fi(dir);
  if (fi.isDir()) return true;
  if (privatefiles::makeDirs(dir)) return true;  // new folders 0700
  if (error) {
    // Find what stands in the way for the message.
    QString p = QDir::cleanPath(dir);
    while (!p.isEmpty() && !QFileInfo::exists(p)) p = QFileInfo(p).path();
    *error = QFileInfo(p).isDir() ? QStringLiteral("нет доступа к папке %1").arg(p)
                                  : QStringLiteral("на месте папки находится файл %1").arg(p);
  }
  return false;
}

PackResult packFolder(const QString& zipPath, const QString& folder) {
  PackResult r;
  QString dir = folder;
  while (dir.endsWith(QLatin1Char('/')) && dir.size() > 1) dir.chop(1);
  if (!QFileInfo(dir).isDir()) {
    r.ok = true;
    return r;
  }
  const QString base = dir.left(dir.lastIndexOf(QLatin1Char('/')) + 1);

  struct Item {
    QString disk;
    QByteArray name;
    mode_t mode;
  };
  std::vector<Item> items;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st;
    const QByteArray enc = QFile::encodeName(path);
    if (::lstat(enc.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    items.push_back({path, QFile::encodeName(path.mid(base.size())), st.st_mode});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  if (items.empty()) {
    r.ok = true;
    return r;
  }

  const bool existed = QFileInfo::exists(zipPath);
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    r.error = zipErrorText(&ze) + QStringLiteral(": ") + zipPath;
    zip_error_fini(&ze);
    return r;
  }
  for (const Item& item : items) {
    zip_source_t* src = zip_source_file(za, QFile::encodeName(item.disk).constData(), 0, -1);
    if (!src) {
      r.error = archiveErrorText(za) + QStringLiteral(": ") + item.disk;
      zip_discard(za);
      return r;
    }
    const zip_int64_t idx = zip_file_add(za, item.name.constData(), src, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      r.error = archiveErrorText(za) + QStringLiteral(": ") + item.disk;
      zip_source_free(src);
      zip_discard(za);
      return r;
    }
    // Deflate at zlib's default level, as the archive format names it: zlib's
    // Z_DEFAULT_COMPRESSION is level 6, while libzip, left to itself, packs at
    // level 9 (several times the work for a few per cent). Every entry is
    // deflated, even a tiny one that deflate makes a byte longer.
    if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, kZlibDefaultLevel) != 0) {
      r.error = archiveErrorText(za) + QStringLiteral(": ") + item.disk;
      zip_discard(za);
      return r;
    }
    zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(item.mode) << 16);
  }
  int closed = 0;
  {
    // An archive of a unit is for its user alone: libzip writes a new one
    // with the umask's mode, so the umask holds it at 0600 from the first
    // byte; one written over keeps its mode.
    privatefiles::OwnerOnlyUmask ownerOnly;
    closed = zip_close(za);
  }
  if (closed != 0) {
    r.error = archiveErrorText(za) + QStringLiteral(": ") + zipPath;
    zip_discard(za);
    // libzip writes beside the archive and renames only when all is written:
    // an older archive of this name is still whole and stays.
    if (!existed) QFile::remove(zipPath);
    return r;
  }
  r.ok = true;
  r.entries = int(items.size());
  return r;
}

bool ZIPFOLDERONLY(const QString& FILENAME, const QString& UNPACKPATH, QString* error) {
  const PackResult r = packFolder(FILENAME, UNPACKPATH);
  if (error) *error = r.error;
  return r.ok;
}

UnpackResult unpackArchive(const QString& zipPath, const QString& folder, qint64 maxEntrySize,
                           const EntryFilter& wanted, qint64 maxTotalSize) {
  UnpackResult r;
  if (!QFileInfo(zipPath).isFile() || !QFileInfo(folder).isDir()) {
    r.missing = true;
    return r;
  }
  const QByteArray base = withSlash(folder);
  zip_t* za = openToRead(zipPath, &r.error);
  if (!za) return r;
  // Sizes first: an archive with an entry over the limit writes nothing.
  r.error = directoryRefusal(za, wanted, maxEntrySize, maxTotalSize);
  if (!r.error.isEmpty()) {
    zip_discard(za);
    return r;
  }
  const zip_int64_t count = zip_get_num_entries(za, 0);
  auto isWanted = [&](const char* name) { return counted(wanted, name); };
  qint64 budget = maxTotalSize;  // what may still be written (negative: no limit)
  struct Entry {
    QByteArray raw;
    bool utf8;
  };
  std::vector<Entry> done;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* n = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!n) {
      r.error = archiveErrorText(za);
      break;
    }
    const QByteArray raw(n);
    // Told even when nothing would read it: such an entry is made to harm.
    if (!nameStaysInside(raw) || isSymlinkEntry(za, zip_uint64_t(i))) {
      r.skipped << shownName(raw);
      continue;
    }
    if (!isWanted(n)) continue;  // nothing reads it
    const bool isDir = raw.endsWith('/');
    // Only the folders a file needs are made; a folder entry makes nothing
    // (its name is still converted when a file made it).
    const int slash = raw.lastIndexOf('/');
    const QByteArray parent = slash >= 0 ? raw.left(slash) : QByteArray();
    if (!isDir && !makeDirs(base, parent)) {
      r.skipped << shownName(raw);
      continue;
    }
    if (!isDir) {
      // Counted while inflating too, since the directory may lie.
      qint64 written = 0;
      if (!writeEntry(za, zip_uint64_t(i), raw, base + raw, maxEntrySize, &r.error, &written)) break;
      ++r.files;
      if (budget >= 0 && (budget -= written) < 0) {
        r.error = overBudget(maxTotalSize);
        break;
      }
    }
    done.push_back({raw, keepName(za, zip_uint64_t(i), raw)});
  }
  // Only read: nothing of the archive is ever written back.
  zip_discard(za);
  if (!r.error.isEmpty()) return r;

  // Renames from the last entry to the first, so a folder's files are renamed
  // before the folder itself. A rename that cannot be made is left alone.
  for (auto e = done.rbegin(); e != done.rend(); ++e) {
    if (e->utf8) continue;
    QByteArray from = e->raw, to = ENDPATHCP866TOUTF8(e->raw);
    if (from == to) continue;
    from.prepend(base);
    to.prepend(base);
    struct stat st, st2;
    if (!pathExists(from, &st) || pathExists(to, &st2)) continue;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
      while (from.endsWith('/')) from.chop(1);
      while (to.endsWith('/')) to.chop(1);
      (void)::rename(from.constData(), to.constData());
    }
  }
  r.ok = true;
  return r;
}

ZipReader::ZipReader(const QString& zipPath, const EntryFilter& limited, qint64 maxEntrySize, qint64 maxTotalSize)
    : maxEntrySize_(maxEntrySize), budget_(maxTotalSize), maxTotalSize_(maxTotalSize) {
  if (!QFileInfo(zipPath).isFile()) {
    missing_ = true;
    error_ = QFileInfo::exists(zipPath) ? QStringLiteral("это не файл") : QStringLiteral("файл не найден");
    return;
  }
  zip_t* za = openToRead(zipPath, &error_);
  if (!za) return;
  error_ = directoryRefusal(za, limited, maxEntrySize, maxTotalSize);
  if (!error_.isEmpty()) {
    zip_discard(za);
    return;
  }
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* n = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!n) {
      error_ = archiveErrorText(za);
      zip_discard(za);
      return;
    }
    const QByteArray raw(n);
    // Folders and what unpacking would leave out are no files to read.
    if (raw.endsWith('/') || !nameStaysInside(raw) || isSymlinkEntry(za, zip_uint64_t(i))) continue;
    if (!counted(limited, n)) continue;
    files_.push_back(raw);
    index_.insert(raw, zip_uint64_t(i));
  }
  za_ = za;
}

ZipReader::~ZipReader() {
  if (za_) zip_discard(static_cast<zip_t*>(za_));  // only read: nothing is written back
}

bool ZipReader::read(const QByteArray& rawName, QByteArray* data, QString* error) {
  data->clear();
  const auto it = index_.constFind(rawName);
  if (!za_ || it == index_.cend()) {
    *error = QStringLiteral("файл отсутствует");
    return false;
  }
  const auto append = [data](const char* bytes, qint64 n) {
    data->append(bytes, qsizetype(n));
    return true;
  };
  qint64 inflated = 0;
  if (!inflateEntry(static_cast<zip_t*>(za_), it.value(), rawName, maxEntrySize_, append, error, &inflated)) {
    data->clear();
    return false;
  }
  if (budget_ >= 0 && (budget_ -= inflated) < 0) {
    *error = overBudget(maxTotalSize_);
    data->clear();
    return false;
  }
  return true;
}

bool UNPACKFILES(const QString& FILENAME, const QString& UNPACKPATH, QString* error) {
  const UnpackResult r = unpackArchive(FILENAME, UNPACKPATH);
  if (error) *error = r.error;
  return r.ok;
}

QString storedNameText(const QByteArray& raw) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString s = utf8(raw);
  if (!utf8.hasError()) return s;
  QStringDecoder dos("IBM866");
  return dos(raw);
}

QString systemErrorRussian(int err) { return fileerr::errnoText(err); }

QString zipErrorRussian(int zipError, int systemError) {
  QString t;
  switch (zipError) {
    case ZIP_ER_OK: return QString();
    case ZIP_ER_NOZIP: t = QStringLiteral("Не ZIP архив"); break;
    case ZIP_ER_INCONS: t = QStringLiteral("архив повреждён: оглавление не согласуется с данными"); break;
    case ZIP_ER_CRC: t = QStringLiteral("архив повреждён: не совпадает контрольная сумма (CRC)"); break;
    case ZIP_ER_EOF: t = QStringLiteral("архив обрезан: файл кончается раньше данных"); break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: t = QStringLiteral("архив повреждён: сжатые данные испорчены"); break;
    case ZIP_ER_COMPNOTSUPP: t = QStringLiteral("метод сжатия не поддерживается"); break;
    case ZIP_ER_ENCRNOTSUPP: t = QStringLiteral("метод шифрования не поддерживается"); break;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: t = QStringLiteral("архив зашифрован паролем"); break;
    case ZIP_ER_MULTIDISK: t = QStringLiteral("многотомные архивы не поддерживаются"); break;
    case ZIP_ER_NOENT: t = QStringLiteral("файл не найден"); break;
    case ZIP_ER_OPEN: t = QStringLiteral("файл не открывается"); break;
    case ZIP_ER_READ: t = QStringLiteral("ошибка чтения"); break;
    case ZIP_ER_SEEK: t = QStringLiteral("ошибка позиционирования в файле"); break;
    case ZIP_ER_WRITE: t = QStringLiteral("ошибка записи"); break;
    case ZIP_ER_TMPOPEN: t = QStringLiteral("не удалось создать временный файл"); break;
    case ZIP_ER_RENAME: t = QStringLiteral("не удалось переименовать временный файл"); break;
    case ZIP_ER_CLOSE: t = QStringLiteral("не удалось закрыть архив"); break;
    case ZIP_ER_MEMORY: t = QStringLiteral("недостаточно памяти"); break;
    default: {
      zip_error_t e;
      zip_error_init_with_code(&e, zipError);
      t = QStringLiteral("ошибка ZIP %1 (%2)").arg(zipError).arg(QString::fromLocal8Bit(zip_error_strerror(&e)));
      zip_error_fini(&e);
      return t;
    }
  }
  if (systemError != 0) t += QStringLiteral(" (") + systemErrorRussian(systemError) + QLatin1Char(')');
  return t;
}

QByteArray ENDPATHCP866TOUTF8(const QByteArray& ATEXT) {
  int start = 0;
  for (int i = int(ATEXT.size()) - 1; i >= 0; --i) {
    const char c = ATEXT[i];
    if ((c == '/' || c == '\\') && i != ATEXT.size() - 1) {
      start = i;
      break;
    }
  }
  QStringDecoder dec("IBM866");
  const QString tail = dec(ATEXT.mid(start));
  return ATEXT.left(start) + tail.toUtf8();
}

namespace {
int removeOne(const char* path, const struct stat*, int flag, struct FTW*) {
  return flag == FTW_DP ? ::rmdir(path) : ::unlink(path);
}
}  // namespace

bool DELETEDIRWITHFILES(const QString& DIRNAME) {
  if (!QFileInfo(DIRNAME).isDir()) return false;
  // Works on the bytes of the names: an unpacked foreign archive may leave
  // folder names that are not UTF-8. Links are removed, never followed.
  QByteArray path = QFile::encodeName(DIRNAME);
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace archive
