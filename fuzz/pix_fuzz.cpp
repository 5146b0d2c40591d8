// Measurement pages decoded into samples from any bytes, and measurement
// files (".br") read from any bytes into a list kept from input to input.
//
// Properties:
//  - a page gives exactly its leading samples whose CRC holds, each as it
//    stands with CRC_VALID set, and nothing when all its bytes are zero;
//  - an accepted file, written again by the program's writer, reads back
//    equal (same samples);
//  - a refused file leaves the list as it was.
#include "fuzz_support.h"
#include "journal/pix_list.h"

namespace {

bool sameList(const QVector<TPIX>& a, const QVector<TPIX>& b) {
  return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * SIZE_PIX) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QVector<TPIX>* kept = new QVector<TPIX>;
  fuzz::Bytes in(data, size);
  const bool asFile = in.u8() & 1;
  const QByteArray body = in.rest();
  if (!asFile) {
    QVector<TPIX> list;
    const auto* p = reinterpret_cast<const uint8_t*>(body.constData());
    const int n = CONVERT_BUF_TO_LIST(p, int(body.size()), list);
    if (n != list.size()) fuzz::fail("%d samples counted, %d appended", n, int(list.size()));
    bool allZero = true;
    for (char c : body) allZero = allZero && c == 0;
    int good = 0;
    if (!allZero)
      while (good < int(body.size()) / SIZE_PIX && pixCrcValid(p + good * SIZE_PIX)) ++good;
    if (n != good) fuzz::fail("%d samples taken from a page whose leading %d pass the CRC", n, good);
    for (int i = 0; i < n; ++i) {
      if (std::memcmp(&list[i], p + i * SIZE_PIX, SIZE_PIX - 1) != 0 || list[i].CRC_VALID != 1)
        fuzz::fail("sample %d is not the page's", i);
    }
    (void)pix::pixTextLines(list);
    return 0;
  }
  const QString dir = fuzz::scratchRoot().path() + QLatin1Char('/');
  fuzz::writeScratchFile(QStringLiteral("izm.br"), body);
  const QVector<TPIX> before = *kept;
  if (!READPIXSFROMFILE(dir, QStringLiteral("izm.br"), *kept)) {
    if (!sameList(before, *kept)) fuzz::fail("a refused measurement file changed the list");
    return 0;
  }
  // The version the file carries, as the writer takes it.
  const auto* d = reinterpret_cast<const uint8_t*>(body.constData());
  const int32_t ver = int32_t(zl::getLE32(d));
  if (!WRITEPIXSTOFILE(dir, QStringLiteral("again.br"), ver, *kept))
    fuzz::fail("the samples of an accepted file could not be written");
  QVector<TPIX> back;
  if (!READPIXSFROMFILE(dir, QStringLiteral("again.br"), back)) fuzz::fail("a file written from an accepted one is refused");
  if (!sameList(back, *kept)) fuzz::fail("written again, the samples differ");
  // The writer's bytes are the file's bytes.
  QFile f(dir + QStringLiteral("again.br"));
  if (!f.open(QIODevice::ReadOnly) || f.readAll() != body) fuzz::fail("written again, the file's bytes differ");
  return 0;
}
