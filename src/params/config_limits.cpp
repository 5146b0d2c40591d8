/*
 * Finds the values of a whole configuration that lie outside their field's range and names each by
 * its XML path. outOfRange copies the records into a TParamStore, picks the pages that suit the
 * unit's kind and firmware, and asks params for the offending rows. pathOf turns the row and
 * element of each into a path by searching the table of configxml. issueText and summary only
 * format what outOfRange returned.
 */
#include "params/config_limits.h"

#include <QStringList>

#include "params/config_xml.h"
#include "params/param_fields.h"

namespace configlimits {

namespace {

using params::FieldRow;
using params::RecordId;

configxml::Record xmlRecord(RecordId r) {
  switch (r) {
    case RecordId::ConfTx: return configxml::Record::ConfTx;
    case RecordId::CommTx: return configxml::Record::CommTx;
    case RecordId::ConfRx: return configxml::Record::ConfRx;
    case RecordId::CommRx: return configxml::Record::CommRx;
    case RecordId::Ln: return configxml::Record::Ln;
    case RecordId::Tcp: return configxml::Record::Tcp;
  }
  return configxml::Record::Context;
}

// The XML path of one byte of a record: the attribute, or the attribute and
// the element of a byte list.
QString pathOfByte(RecordId rec, int offset) {
  for (const configxml::PathEntry& p : configxml::pathTable()) {
    if (p.record != xmlRecord(rec) || offset < p.offset) continue;
    // Any byte inside a list finds it, and the index counts from 1: the byte at p.offset + 4 gives
    // "[5]".
    if (p.encoding == configxml::Encoding::ByteList && offset < p.offset + p.size)
      return QStringLiteral("%1[%2]").arg(p.path).arg(offset - p.offset + 1);
    if (p.encoding == configxml::Encoding::Number && offset == p.offset) return p.path;
  }
  return QStringLiteral("?");
}

// The first byte gives the full path, later ones add only their attribute name. Four bytes from
// offset 3 of the transmitter record read "ParamConfTx/HighFreq+LowFreq+DigChan+OptoChan".
QString pathOf(const FieldRow& r, int i) {
  const int off = params::rowRecordOffset(r, i);
  QString path = pathOfByte(r.rec, off);
  // A combined list names every byte it codes.
  for (int k = 1; k < params::rowWidth(r); ++k) path += QLatin1Char('+') + pathOfByte(r.rec, off + k).section(u'/', -1);
  return path;
}

}  // namespace

std::vector<Issue> outOfRange(const TConfigRecords& r, const Unit& unit) {
  // The records as the editor's read copies.
  TParamStore s;
  s.PARAMCONFTX = r.PARAMCONFTX;
  s.PARAMCONFTX_OLD = r.PARAMCONFTX_OLD;
  s.PARAMCOMMTX = r.PARAMCOMMTX;
  s.PARAMCONFRX = r.PARAMCONFRX;
  s.PARAMCONFRX_OLD = r.PARAMCONFRX_OLD;
  s.PARAMCOMMRX = r.PARAMCOMMRX;
  s.PARAMLN = r.PARAMLN;
  s.PARAMTCP = r.PARAMTCP;
  std::vector<int> pages;
  // The transmitter wins when both flags are set; with neither, at most the network page is
  // judged.
  if (unit.tx) pages = {PAGE_TX_CONF, PAGE_TX_COMM};
  else if (unit.rx) pages = {PAGE_RX_CONF, PAGE_RX_COMM};
  if (params::lnCurrent(unit.verPo)) pages.push_back(PAGE_LN);
  std::vector<Issue> out;
  for (int page : pages) {
    params::FieldFacts f;
    f.verPo = unit.verPo;
    f.rxKind = unit.rx && !unit.tx;
    const int count = page == PAGE_LN ? unit.lnCount : unit.blockCount;
    for (const params::OutOfRange& o : params::outOfRangeFields(s, page, f)) {
      // With a count of 10, offset 9 is still reported and offset 10 is dropped; a negative count
      // keeps all.
      if (count >= 0 && params::rowBlockOffset(*o.row, o.element) >= count) continue;
      out.push_back({pathOf(*o.row, o.element), params::valueText(o.value),
                     params::rowRangeText(*o.row, unit.verPo), QString::fromUtf8(o.row->caption)});
    }
  }
  return out;
}

QString issueText(const Issue& i) { return QStringLiteral("%1 = %2 (%3)").arg(i.path, i.value, i.range); }

// Six issues with shown = 4 give four texts and a remainder of 2; no issues give an empty string.
QString summary(const std::vector<Issue>& issues, int shown) {
  QStringList parts;
  for (int k = 0; k < int(issues.size()) && k < shown; ++k) parts << issueText(issues[size_t(k)]);
  QString s = parts.join(QStringLiteral("; "));
  if (int(issues.size()) > shown) s += QStringLiteral("; … и ещё %1").arg(int(issues.size()) - shown);
  return s;
}

}  // namespace configlimits
