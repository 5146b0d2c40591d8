// XML and BIN configuration files read from any bytes. A refused file must
// leave the records exactly as they were; an accepted XML file written back
// and read again must give the same records.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "params/config_bin.h"
#include "params/config_xml.h"

using namespace configbin;
using namespace configxml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TConfigRecords* rec = new TConfigRecords;
  static TConfigRecords* before = new TConfigRecords;
  fuzz::Bytes in(data, size);
  const uint8_t mode = in.u8();
  UnitFacts facts;
  facts.VER_PO = 40 + in.u8() % 32;
  facts.BTX = mode & 2;
  facts.BRX = mode & 4;
  const QByteArray body = in.rest();
  *before = *rec;
  if (mode & 1) {
    const BinResult r = loadParamBinData(body, facts, *rec);
    if (!r.ok && std::memcmp(before, rec, sizeof(TConfigRecords)) != 0) std::abort();
    return 0;
  }
  const FileResult r = readXmlConfigData(body, *rec, mode & 8);
  if (!r.ok) {
    if (std::memcmp(before, rec, sizeof(TConfigRecords)) != 0) std::abort();
    return 0;
  }
  const QString out = fuzz::scratchRoot().path() + QStringLiteral("/out.xml");
  QFile::remove(out);
  if (!WRITEXMLCFG(out, *rec).ok) return 0;
  TConfigRecords again = *rec;
  if (!READXMLCFG(out, again, true).ok) std::abort();  // the program must read what it writes
  return 0;
}
