/*
 * Makes the default configuration of one entry of the offline list and writes it as an XML file.
 * The entry index carries both choices: even is a transmitter, odd a receiver, and index / 2 is
 * the channel. defaults() fills a parameter store through the field table, then copies out only
 * the half of the unit's kind; ensure() calls it only when the file is not there yet.
 */
#include "params/task_files.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "common/private_files.h"
#include "common/string_tables.h"
#include "params/config_xml.h"
#include "params/param_codec.h"
#include "params/param_fields.h"

namespace taskfiles {

namespace {

enum Channel { ChannelHf, ChannelFibre, ChannelLf, ChannelExtension };

// The byte the editor takes from an empty control of the row.
uint8_t emptyControlByte(const params::FieldRow& r, int i) {
  using K = params::FieldKind;
  switch (r.kind) {
    // A default outside the range goes to the nearer end: def 0 with the range 1..10 gives 1.
    case K::Spin: return uint8_t(std::clamp(r.def, r.lo, r.hi));
    case K::Number: return params::takeNumber(QString(), r.def, r.lo, r.hi);
    case K::BaseCf: return 1;
    case K::HexByte:
    case K::DecByte: return r.fallback ? r.fallback[i] : 0;
    default: return 0;
  }
}

}  // namespace

int offlineIndex(const QString& name) {
  for (int i = 0; i < STR_OFFLINE_COUNT; ++i)
    if (name == STR_OFFLINE[i]) return i;
  return -1;
}

TConfigRecords defaults(int index) {
  const bool tx = index % 2 == 0;
  // Index 5 is a receiver on channel 2, ChannelLf; the clamp keeps the cast inside the enum for an
  // index outside the list.
  const Channel channel = Channel(std::clamp(index / 2, 0, 3));
  TParamStore s;
  params::FieldFacts f;
  f.verPo = params::kNewestVersion;
  f.rxKind = !tx;
  const int pages[] = {tx ? PAGE_TX_CONF : PAGE_RX_CONF, tx ? PAGE_TX_COMM : PAGE_RX_COMM, PAGE_LN, PAGE_TCP};
  for (int page : pages) {
    for (const params::FieldRow* r : params::pageRows(page)) {
      for (int i = 0; i < r->count; ++i) {
        uint8_t* p = params::fieldByte(s, *r, i, false, f);
        // No byte to fill for this field and element, so it is passed over.
        if (!p) continue;
        if (r->kind == params::FieldKind::ChannelMode) {
          const int item = channel == ChannelFibre ? 5 : channel == ChannelLf ? 3 : 0;
          const params::ChannelBytes c = params::channelModeBytes(item, {});
          // The mode takes four bytes in a row from p, so the order written here must match the
          // record's layout.
          p[0] = c.HIGHFREQ;
          p[1] = c.LOWFREQ;
          p[2] = c.DIGCHAN;
          p[3] = c.OPTOCHAN;
        } else if (r->kind != params::FieldKind::Retrans) {  // "Выкл": both bytes 0
          p[0] = emptyControlByte(*r, i);
        }
      }
    }
  }
  // Set after the loop, so that these values win over what the table put in the same bytes.
  s.PARAMCONFTX.COM232 = 1;
  s.PARAMCONFRX.COM232 = 1;
  if (channel == ChannelExtension) {
    s.PARAMCONFTX.REJM64K = 1;
    s.PARAMCONFRX.REJM64K = 2;  // "Расширен."
  }

  TConfigRecords r;
  // "Тх 7.0" / "Rх 7.0" as the unit writes it (code page 1251).
  const char version[2][7] = {{'\xD2', '\xF5', ' ', '7', '.', '0', 0}, {'R', '\xF5', ' ', '7', '.', '0', 0}};
  // Six characters are copied; the closing zero of the array is left out.
  std::memcpy(r.CONTEXT.VERSION, version[tx ? 0 : 1], 6);
  if (tx) {
    r.PARAMCONFTX = s.PARAMCONFTX;
    r.PARAMCOMMTX = s.PARAMCOMMTX;
  } else {
    r.PARAMCONFRX = s.PARAMCONFRX;
    r.PARAMCOMMRX = s.PARAMCOMMRX;
  }
  r.PARAMLN = s.PARAMLN;
  r.PARAMTCP = s.PARAMTCP;
  return r;
}

bool ensure(const QString& filesDir, int index, QString* error) {
  if (index < 0 || index >= STR_OFFLINE_COUNT) return false;
  QString dir = filesDir;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  const QString path = dir + STR_OFFLINE[index] + QStringLiteral(".xml");
  // An existing file is kept as it is, so work already saved in it survives the next call.
  if (QFileInfo(path).isFile()) return true;
  if (!privatefiles::makeDirs(dir)) {  // Files/ is its user's alone (0700)
    if (error) *error = QStringLiteral("не удалось создать папку %1").arg(dir);
    return false;
  }
  // Marked as a template: its addresses are the editor's defaults, no unit's.
  const configxml::FileResult res = configxml::WRITEXMLCFG(path, defaults(index), true);
  if (!res.ok && error) *error = res.error;
  return res.ok;
}

}  // namespace taskfiles
