// Measurement pages decoded into samples from any bytes, and measurement
// files (".br") read from any bytes.
#include "fuzz_support.h"
#include "journal/pix_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const bool asFile = in.u8() & 1;
  const QByteArray body = in.rest();
  QVector<TPIX> list;
  if (!asFile) {
    CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(body.constData()), int(body.size()), list);
    (void)pix::pixTextLines(list);
    return 0;
  }
  fuzz::writeScratchFile(QStringLiteral("izm.br"), body);
  READPIXSFROMFILE(fuzz::scratchRoot().path() + QLatin1Char('/'), QStringLiteral("izm.br"), list);
  return 0;
}
