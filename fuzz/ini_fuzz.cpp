// The settings-file reader: any bytes as a file; what it read must survive
// its own rewrite unchanged.
#include <cstdlib>

#include "common/ini_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzz::writeScratchFile(QStringLiteral("in.ini"),
                                              QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  IniFile a;
  a.load(path);
  (void)a.readInteger(QStringLiteral("main_form"), QStringLiteral("tcp_port"), 502);
  (void)a.readBool(QStringLiteral("main_form"), QStringLiteral("ethernet"), false);
  (void)a.readString(QStringLiteral("serial"), QStringLiteral("port"), QString());
  const QString out = fuzz::scratchRoot().path() + QStringLiteral("/out.ini");
  if (!a.save(out)) return 0;
  IniFile b;
  b.load(out);
  const QString out2 = fuzz::scratchRoot().path() + QStringLiteral("/out2.ini");
  if (!b.save(out2)) return 0;
  QFile f1(out), f2(out2);
  if (!f1.open(QIODevice::ReadOnly) || !f2.open(QIODevice::ReadOnly)) return 0;
  if (f1.readAll() != f2.readAll()) std::abort();  // a rewrite must be stable
  return 0;
}
