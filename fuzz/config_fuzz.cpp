// XML and BIN configuration files read from any bytes. A refused file must
// leave the records exactly as they were; an accepted XML file written back
// and read again must give the same records, byte for byte (what the file
// does not carry keeps its value in both reads).
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "params/config_bin.h"
#include "params/config_xml.h"

using namespace configbin;
using namespace configxml;

namespace {

// Which record of the set a byte offset falls in, for the failure message.
const char* recordAt(long off) {
  struct Part {
    const char* name;
    size_t end;
  };
#define ZL_END(F) offsetof(TConfigRecords, F) + sizeof(TConfigRecords::F)
  static const Part parts[] = {{"CONTEXT", ZL_END(CONTEXT)},
                               {"PARAMCONFTX", ZL_END(PARAMCONFTX)},
                               {"PARAMCONFTX_OLD", ZL_END(PARAMCONFTX_OLD)},
                               {"PARAMCOMMTX", ZL_END(PARAMCOMMTX)},
                               {"PARAMCONFRX", ZL_END(PARAMCONFRX)},
                               {"PARAMCONFRX_OLD", ZL_END(PARAMCONFRX_OLD)},
                               {"PARAMCOMMRX", ZL_END(PARAMCOMMRX)},
                               {"PARAMLN", ZL_END(PARAMLN)},
                               {"PARAMTCP", ZL_END(PARAMTCP)},
                               {"INFO", ZL_END(INFO)},
                               {"EVENTSY", ZL_END(EVENTSY)}};
#undef ZL_END
  for (const Part& p : parts)
    if (size_t(off) < p.end) return p.name;
  return "?";
}

void requireSame(const TConfigRecords& want, const TConfigRecords& got, const char* what) {
  const long d = fuzz::firstDiff(&want, &got, sizeof(TConfigRecords));
  if (d >= 0)
    fuzz::fail("%s: records differ at byte %ld (%s): %u instead of %u", what, d, recordAt(d),
               unsigned(reinterpret_cast<const uint8_t*>(&got)[d]), unsigned(reinterpret_cast<const uint8_t*>(&want)[d]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TConfigRecords* rec = new TConfigRecords;
  static TConfigRecords* before = new TConfigRecords;
  static TConfigRecords* again = new TConfigRecords;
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
    if (!r.ok) {
      requireSame(*before, *rec, "refused BIN file");
      if (r.unit.VER_PO != facts.VER_PO || r.unit.BTX != facts.BTX || r.unit.BRX != facts.BRX)
        fuzz::fail("refused BIN file changed the version or kind in force");
    }
    return 0;
  }
  const bool readInfo = mode & 8;
  const FileResult r = readXmlConfigData(body, *rec, readInfo);
  if (!r.ok) {
    requireSame(*before, *rec, "refused XML file");
    return 0;
  }
  const QString out = fuzz::scratchRoot().path() + QStringLiteral("/out.xml");
  QFile::remove(out);
  const FileResult w = WRITEXMLCFG(out, *rec);
  if (!w.ok) fuzz::fail("the accepted records could not be written: %s", qPrintable(w.error));
  // Read into a copy of the records: what the file does not carry (the old
  // layouts, the event ring, IZM_I, the passport when not read) stays, and
  // everything it carries must come back as it was.
  *again = *rec;
  const FileResult back = READXMLCFG(out, *again, true);
  if (!back.ok) fuzz::fail("the program does not read the file it wrote: %s", qPrintable(back.error));
  requireSame(*rec, *again, "XML written and read again");
  return 0;
}
