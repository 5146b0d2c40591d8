// Journal files of both kinds read from any bytes.
#include "fuzz_support.h"
#include "journal/journal_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TJournalStore* j = new TJournalStore;
  const QString path = fuzz::writeScratchFile(QStringLiteral("events.br"),
                                              QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  int32_t ver = 0;
  QDateTime dt;
  READEVENTSFROMFILE_V7(*j, path, ver, dt);
  uint8_t tail = 0;
  bool btx = false, brx = false;
  READEVENTSFROMFILE(*j, path, ver, dt, tail, btx, brx);
  return 0;
}
