// Unpacking any bytes as a ZIP archive into a scratch folder: nothing may
// appear outside that folder. The scratch folder is the process's own and is
// reused by every input; the walks use the C library, not Qt, so the target
// spends its time in the unpacking.
#include <ftw.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <cstring>

#include "archive/archive_zip.h"
#include "fuzz_support.h"

namespace {

QByteArray g_target;  // <scratch>/a/b/target
int g_outside = 0;

int countOne(const char* path, const struct stat*, int, struct FTW*) {
  const size_t n = size_t(g_target.size());
  const bool inside = std::strncmp(path, g_target.constData(), n) == 0 && (path[n] == '\0' || path[n] == '/');
  if (!inside) ++g_outside;
  return 0;
}

int removeOne(const char* path, const struct stat*, int flag, struct FTW*) {
  return flag == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString root = fuzz::scratchRoot().path();
  static const QString zip = root + QStringLiteral("/in.zip");
  static const QString target = root + QStringLiteral("/a/b/target");
  static const bool made = [] {
    g_target = QFile::encodeName(target);
    return QDir().mkpath(target);
  }();
  if (!made) std::abort();
  fuzz::writeScratchFile(QStringLiteral("in.zip"), QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                                           qsizetype(size)));
  (void)archive::unpackArchive(zip, target);
  // Everything under the scratch folder but the target's content: the root,
  // in.zip, "a", "a/b" and the target itself are expected.
  g_outside = 0;
  const QByteArray r = QFile::encodeName(root);
  ::nftw(r.constData(), countOne, 16, FTW_PHYS);
  if (g_outside != 4) std::abort();  // root, in.zip, a, a/b
  // Empty the target for the next input, keeping the folder itself.
  ::nftw(g_target.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
  ::mkdir(g_target.constData(), 0777);
  return 0;
}
