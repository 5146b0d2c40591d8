// Unpacking any bytes as a ZIP archive into a scratch folder: nothing may
// appear outside that folder.
#include <QDirIterator>
#include <cstdlib>

#include "archive/archive_zip.h"
#include "fuzz_support.h"

namespace {

int countOutside(const QString& root, const QString& target) {
  int n = 0;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    if (p == target || p.startsWith(target + QLatin1Char('/'))) continue;
    if (p.endsWith(QStringLiteral("/in.zip"))) continue;
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString root = fuzz::scratchRoot().path();
  const QString zip = fuzz::writeScratchFile(QStringLiteral("in.zip"),
                                             QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const QString target = root + QStringLiteral("/a/b/target");
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  (void)archive::unpackArchive(zip, target);
  if (countOutside(root, root + QStringLiteral("/a/b/target")) != 2) std::abort();  // "a" and "a/b" only
  QDir(target).removeRecursively();
  return 0;
}
