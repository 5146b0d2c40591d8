/*
 * Proves an archive readable by opening it read-only and inflating each entry in turn, stopping at
 * the first failure.
 */
#include "archive/archive_check.h"
#include "archive/archive_zip.h"

#include <QFile>
#include <zip.h>

#include <vector>

namespace archive {

bool checkArchive(const QString& path, QString* why) {
  // Leaves the reason in why when the caller passed one; on success why is not touched.
  auto fail = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z) {
    return fail(QStringLiteral("архив не открывается: ") + zipErrorRussian(err));
  }
  const zip_int64_t n = zip_get_num_entries(z, 0);
  if (n <= 0) {
    zip_discard(z);
    return fail(QStringLiteral("архив пуст"));
  }
  std::vector<char> buf(64 * 1024);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!f) {
      zip_discard(z);
      return fail(QStringLiteral("запись %1 не читается").arg(i + 1));
    }
    zip_int64_t got = 0;
    // The bytes are dropped: libzip compares the CRC only once an entry is read to its end. Zero
    // ends the loop normally, a negative count means an error.
    while ((got = zip_fread(f, buf.data(), buf.size())) > 0) {
    }
    zip_fclose(f);
    if (got < 0) {
      zip_discard(z);
      return fail(QStringLiteral("запись %1 повреждена").arg(i + 1));
    }
  }
  zip_discard(z);
  return true;
}

}  // namespace archive
