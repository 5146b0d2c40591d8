/*
 * Compares two parameter sets and produces one list of rows. compareParamSets walks the field
 * table page by page; compareRow checks which side has a row, elementValue fetches its text and
 * bytes, and addRow decides the state. compareOtherBytes then adds the record bytes that no table
 * row covers, so differences outside the known fields show up too. Each side is read by its own
 * version and kind, which lets sets of different firmware be compared: what only one side has
 * becomes a row of its own state and counts as a difference.
 */
#include "params/param_compare.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>
#include <map>

#include "core/passport.h"
#include "core/store.h"
#include "params/param_fields.h"
#include "params/param_files.h"

namespace params {

namespace {

// A value a side shows for one row: its text and the bytes behind it.
struct SideValue {
  // False means the side lacks the field, which is not the same as a field whose text is empty.
  bool present = false;
  QString text;
  QByteArray bytes;
};

QString contextVersionText(const TCONTEXT& c) {
  const auto* p = reinterpret_cast<const char*>(c.VERSION);
  // The field may be filled to its last byte without a terminator, so the search stops at its
  // size.
  const size_t n = strnlen(p, sizeof(c.VERSION));
  // The version text holds Cyrillic letters, and kindFromVersionText looks for them in the decoded
  // string.
  QStringDecoder decoder("windows-1251");
  return QString(decoder(QByteArray(p, qsizetype(n)))).trimmed();
}

// Builds the facts from the set alone, so both sides are judged by the same rules. A set marked as
// both kinds, or as neither, does not count as a receiver.
FieldFacts factsOf(const ParamSet& s) {
  FieldFacts f;
  f.verPo = s.verPo;
  f.rxKind = s.rx && !s.tx;
  f.developer = true;
  return f;
}

// The pages a side carries: a transmitter has no receiver pages and the
// other way round; the Ethernet board's page from 7.0.
bool sideHasPage(const ParamSet& s, int page) {
  // With the kind unknown the pages of both kinds are kept, so no data is left out of the
  // comparison.
  const bool neither = !s.tx && !s.rx;
  switch (page) {
    case PAGE_TX_CONF:
    case PAGE_TX_COMM: return s.tx || neither;
    case PAGE_RX_CONF:
    case PAGE_RX_COMM: return s.rx || neither;
    case PAGE_LN: return true;
    case PAGE_TCP: return s.verPo >= 70;
    default: return false;
  }
}

bool rowExists(ParamSet& s, const FieldRow& r) {
  if (!sideHasPage(s, r.page) || !rowInForce(r, s.verPo)) return false;
  // A field of the newest firmware only: shown earlier in its group, but no unit before 7.0 has it.
  if (r.enable == EnableRule::Version70 && s.verPo < 70) return false;
  // Element 0 stands for the whole row here; elementValue asks again for each element.
  return fieldByte(s.records, r, 0, false, factsOf(s)) != nullptr;
}

// The unit a caption names after its last comma ("…, мс (1-10)" → "мс").
QString unitOfCaption(const QString& caption) {
  // The last comma counts, because a caption may have earlier ones. For "…, мс (1-10)" the rest is
  // "мс (1-10)", and the cut at the first space leaves "мс".
  const qsizetype comma = caption.lastIndexOf(QLatin1String(", "));
  if (comma < 0) return {};
  QString rest = caption.mid(comma + 2).trimmed();
  const qsizetype cut = rest.indexOf(QRegularExpression(QStringLiteral("[ (:]")));
  if (cut >= 0) rest = rest.left(cut);
  static const QStringList kUnits = {QStringLiteral("мс"), QStringLiteral("сек"), QStringLiteral("мин"),
                                     QStringLiteral("минут")};
  // Other words after a comma are part of the caption, not a unit, and give an empty string.
  return kUnits.contains(rest) ? rest : QString();
}

QByteArray bytesAt(const uint8_t* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n); }

// The text of element i of a row as the window shows it.
SideValue elementValue(ParamSet& s, const FieldRow& r, int i) {
  SideValue v;
  const FieldFacts f = factsOf(s);
  const uint8_t* p = fieldByte(s.records, r, i, false, f);
  // No byte for this element in the side's layout: the value stays absent.
  if (!p) return v;
  v.present = true;
  v.bytes = bytesAt(p, rowWidth(r));
  const ControlValue shown = showField(s.records, r, i, ControlValue{}, f);
  switch (r.kind) {
    case FieldKind::List:
    case FieldKind::ListByText:
    case FieldKind::Gps:
    case FieldKind::BaseCf:
    case FieldKind::ChannelMode:
    case FieldKind::Retrans:
      // A stored value without a list item is shown with its raw bytes, so the reader still sees
      // what the record holds.
      v.text = shown.index >= 0 ? shown.text.trimmed()
                                : QStringLiteral("нет пункта (%1)").arg(valueText(v.bytes));
      break;
    case FieldKind::Spin:
    case FieldKind::Number:
    case FieldKind::Decimal100: {
      v.text = shown.text.isEmpty() ? QStringLiteral("не показывается (%1)").arg(valueText(v.bytes)) : shown.text;
      const QString unit = unitOfCaption(QString::fromUtf8(r.caption));
      // The unit follows only a real number, as in "250 мс", not the replacement text above.
      if (!shown.text.isEmpty() && !unit.isEmpty()) v.text += QLatin1Char(' ') + unit;
      break;
    }
    // For a check list this text goes unused: compareRow splits the bytes into bits itself.
    default: v.text = shown.text; break;
  }
  return v;
}

QString caption(const FieldRow& r) { return QString::fromUtf8(r.caption).trimmed(); }

// Takes a missing left side as RightOnly, so compareRow and compareOtherBytes drop what neither
// side has before calling it.
void addRow(std::vector<CompareRow>& out, int page, const QString& control, const QString& cap,
            const SideValue& a, const SideValue& b) {
  CompareRow row;
  row.page = page;
  row.control = control;
  row.caption = cap;
  row.left = a.text;
  row.right = b.text;
  if (a.present && b.present) {
    // Equal bytes are not enough, because the version can change their meaning: in gpsItems index
    // 1 is "4800бит/с" for version 6.3 and "Вкл" for 7.1.
    row.state = a.bytes == b.bytes && a.text == b.text ? RowState::Same : RowState::Differs;
    // The same text from different bytes: the bytes tell the difference.
    if (row.state == RowState::Differs && a.text == b.text) {
      row.left += QStringLiteral(" (%1)").arg(valueText(a.bytes));
      row.right += QStringLiteral(" (%1)").arg(valueText(b.bytes));
    }
  } else {
    row.state = a.present ? RowState::LeftOnly : RowState::RightOnly;
  }
  out.push_back(row);
}

void compareRow(std::vector<CompareRow>& out, ParamSet& a, ParamSet& b, const FieldRow& r) {
  const bool inA = rowExists(a, r), inB = rowExists(b, r);
  if (!inA && !inB) return;
  const QString cap = caption(r);
  const QString base = QString::fromUtf8(r.control);
  // The addresses of the Ethernet board: one row per address.
  if (r.kind == FieldKind::HexByte || r.kind == FieldKind::DecByte) {
    const QString sep = r.kind == FieldKind::HexByte ? QStringLiteral(":") : QStringLiteral(".");
    SideValue va, vb;
    for (int i = 0; i < r.count; ++i) {
      if (inA) {
        const SideValue e = elementValue(a, r, i);
        va.present = true;
        va.text += (i ? sep : QString()) + e.text;
        va.bytes += e.bytes;
      }
      if (inB) {
        const SideValue e = elementValue(b, r, i);
        vb.present = true;
        vb.text += (i ? sep : QString()) + e.text;
        vb.bytes += e.bytes;
      }
    }
    addRow(out, r.page, base, cap, va, vb);
    return;
  }
  for (int i = 0; i < r.count; ++i) {
    // A side without the row passes an absent value, which addRow turns into LeftOnly or
    // RightOnly.
    const SideValue va = inA ? elementValue(a, r, i) : SideValue{};
    const SideValue vb = inB ? elementValue(b, r, i) : SideValue{};
    if (r.kind == FieldKind::CheckList) {
      // Item by item: command 8i + j + 1 is bit j of byte i.
      for (int j = 0; j < 8; ++j) {
        auto item = [j](const SideValue& v) {
          SideValue e;
          e.present = v.present;
          // An absent value has no bytes, so this return must come before bytes[0] is read.
          if (!v.present) return e;
          const bool on = (uint8_t(v.bytes[0]) >> j) & 1;
          e.text = on ? QStringLiteral("да") : QStringLiteral("нет");
          // Only this item's bit is kept, as 0 or 1; with the whole byte, a change in one command
          // would mark all eight as different.
          e.bytes = QByteArray(1, char(on));
          return e;
        };
        // Commands count from 1: with i = 1 and a byte of 5, j = 2 is a set bit and belongs to
        // command 11.
        const int command = 8 * i + j + 1;
        addRow(out, r.page, QStringLiteral("%1:%2").arg(controlName(r, i)).arg(command),
               QStringLiteral("%1, команда %2").arg(cap).arg(command), item(va), item(vb));
      }
      continue;
    }
    // The caption numbers elements from 1, while controlName takes the index from 0.
    const QString cap_i = r.count > 1 ? QStringLiteral("%1, № %2").arg(cap).arg(i + 1) : cap;
    addRow(out, r.page, controlName(r, i), cap_i, va, vb);
  }
}

// ---- bytes outside the field table

struct RecordRef {
  const char* name;     // "PARAMCONFTX"
  const char* caption;  // "Конфигурация Tx"
  RecordId rec;
  bool old;             // the old configuration layout
};

// The order here is the order of rows on the last page. The two configuration layouts are separate
// entries because an offset means something different in each; sets on either side of the layout
// change therefore give one-sided rows for both.
const RecordRef kRecords[] = {
    {"PARAMCONFTX", "Конфигурация Tx", RecordId::ConfTx, false},
    {"PARAMCONFTX_OLD", "Конфигурация Tx (до 5.2)", RecordId::ConfTx, true},
    {"PARAMCOMMTX", "Команды Tx", RecordId::CommTx, false},
    {"PARAMCONFRX", "Конфигурация Rx", RecordId::ConfRx, false},
    {"PARAMCONFRX_OLD", "Конфигурация Rx (до 5.2)", RecordId::ConfRx, true},
    {"PARAMCOMMRX", "Команды Rx", RecordId::CommRx, false},
    {"PARAMLN", "Локальная сеть", RecordId::Ln, false},
    {"PARAMTCP", "ПКД", RecordId::Tcp, false},
};

// The span refers to the bytes inside p, so it is usable only while that store exists.
RecordSpan recordOf(TParamStore& p, const RecordRef& r) {
  switch (r.rec) {
    case RecordId::ConfTx: return r.old ? spanOf(p.PARAMCONFTX_OLD) : spanOf(p.PARAMCONFTX);
    case RecordId::CommTx: return spanOf(p.PARAMCOMMTX);
    case RecordId::ConfRx: return r.old ? spanOf(p.PARAMCONFRX_OLD) : spanOf(p.PARAMCONFRX);
    case RecordId::CommRx: return spanOf(p.PARAMCOMMRX);
    case RecordId::Ln: return spanOf(p.PARAMLN);
    case RecordId::Tcp: return spanOf(p.PARAMTCP);
  }
  return {};
}

// Whether a side carries a record in the layout of its version.
bool sideHasRecord(const ParamSet& s, const RecordRef& r) {
  const bool cur = currentLayout(s.verPo);
  switch (r.rec) {
    // Exactly one of the two entries fits a version: when cur is false the old entry passes (true
    // != false) and the current one fails (false != false).
    case RecordId::ConfTx: return sideHasPage(s, PAGE_TX_CONF) && r.old != cur;
    case RecordId::CommTx: return sideHasPage(s, PAGE_TX_COMM);
    case RecordId::ConfRx: return sideHasPage(s, PAGE_RX_CONF) && r.old != cur;
    case RecordId::CommRx: return sideHasPage(s, PAGE_RX_COMM);
    // The page exists for every side, so the record depends on the version instead.
    case RecordId::Ln: return lnCurrent(s.verPo);
    case RecordId::Tcp: return sideHasPage(s, PAGE_TCP);
  }
  return false;
}

// Offsets of a record some row of the table covers, in any version.
std::vector<bool> coveredBytes(const RecordRef& ref, int size) {
  std::vector<bool> covered(size_t(size), false);
  // The bounds check skips offsets below 0 and bytes past the record's end, so marking cannot
  // write outside the vector.
  auto mark = [&](int off, int n) {
    for (int k = 0; k < n; ++k)
      if (off >= 0 && off + k < size) covered[size_t(off + k)] = true;
  };
  for (const FieldRow& r : fieldTable()) {
    // Elements of a family are taken as one byte each: a count of 4 at offset 10 covers 10 to 13.
    // A single field covers its own width.
    const int n = r.count > 1 ? r.count : rowWidth(r);
    if (r.rec == ref.rec) mark(ref.old ? r.offOld : r.off, n);
    // Below 5.2 the address and parity of the local network live in the configuration records.
    if (r.rec == RecordId::Ln && ref.old && ref.rec == RecordId::ConfTx) mark(r.offOld, n);
    // The receiver's old configuration keeps these fields at offsets of its own.
    if (r.rec == RecordId::Ln && ref.old && ref.rec == RecordId::ConfRx) mark(r.offOldRx, n);
  }
  return covered;
}

void compareOtherBytes(std::vector<CompareRow>& out, ParamSet& a, ParamSet& b) {
  for (const RecordRef& ref : kRecords) {
    const bool inA = sideHasRecord(a, ref), inB = sideHasRecord(b, ref);
    if (!inA && !inB) continue;
    const RecordSpan sa = recordOf(a.records, ref), sb = recordOf(b.records, ref);
    // The size of the left span serves both sides, since both come from the same record type. That
    // also holds when one side does not carry the record: its bytes exist in the store, and
    // value() leaves them out.
    const std::vector<bool> covered = coveredBytes(ref, sa.size);
    for (int off = 0; off < sa.size; ++off) {
      if (covered[size_t(off)]) continue;
      auto value = [off](bool in, const RecordSpan& s) {
        SideValue v;
        if (!in) return v;
        v.present = true;
        v.bytes = bytesAt(s.data + off, 1);
        v.text = QString::number(s.data[off]);
        return v;
      };
      addRow(out, kOtherBytesPage, QStringLiteral("%1[%2]").arg(QLatin1String(ref.name)).arg(off),
             QStringLiteral("%1, байт %2").arg(QString::fromUtf8(ref.caption)).arg(off), value(inA, sa),
             value(inB, sb));
    }
  }
}

}  // namespace

// Writes both flags on every call, so neither pointer may be null. Tx wins if both marks occur;
// with neither mark both are false, and compareParamSets then takes in the pages of both kinds.
void kindFromVersionText(const QString& text, bool* tx, bool* rx) {
  // The kind is written with a Cyrillic "х": "Тх" (Cyrillic Т) and "Rх" (Latin R).
  *tx = text.contains(QStringLiteral("Тх"));
  *rx = !*tx && text.contains(QStringLiteral("Rх"));
}

ParamSet paramSetFromStore(const TStore& s, const QString& name) {
  ParamSet p;
  p.name = name;
  p.tx = s.BTX;
  p.rx = s.BRX;
  p.verPo = s.VER_PO;
  p.firmware = contextVersionText(s.CONTEXT);
  p.serial = passport::fieldText(s.PASSPORT.INFO, IF_DEVNUM).trimmed();
  // A copy of the records, so later changes to the store do not reach the set.
  p.records = s.params;
  return p;
}

// Counts rows found on one side only as well, and always over all pages, whatever filter shown()
// is given.
int Comparison::differences() const {
  int n = 0;
  for (const CompareRow& r : rows) n += r.differs() ? 1 : 0;
  return n;
}

std::vector<CompareRow> Comparison::shown(bool all, int page) const {
  std::vector<CompareRow> out;
  for (const CompareRow& r : rows)
    if ((all || r.differs()) && (page < 0 || r.page == page)) out.push_back(r);
  return out;
}

Comparison compareParamSets(const ParamSet& left, const ParamSet& right) {
  Comparison c;
  c.left = left;
  c.right = right;
  // showField reads through the store's records: work on copies.
  ParamSet a = left, b = right;
  // Field pages come first in ascending order and kOtherBytesPage equals PAGE_COUNT, so the rows
  // of a page stay together; the text and HTML output start their headings on that basis.
  for (int page = 0; page < PAGE_COUNT; ++page)
    for (const FieldRow* r : pageRows(page)) compareRow(c.rows, a, b, *r);
  compareOtherBytes(c.rows, a, b);
  return c;
}

QString comparePageCaption(int page) {
  switch (page) {
    case PAGE_TX_CONF: return QStringLiteral("Систем. парам. Tx");
    case PAGE_TX_COMM: return QStringLiteral("Парам. команд Tx");
    case PAGE_RX_CONF: return QStringLiteral("Систем. парам. Rx");
    case PAGE_RX_COMM: return QStringLiteral("Парам. команд Rx");
    case PAGE_LN: return QStringLiteral("Парам. локальной сети");
    case PAGE_TCP: return QStringLiteral("Парам. ПКД");
    case kOtherBytesPage: return QStringLiteral("Прочие байты");
    default: return {};
  }
}

QString rowStateText(RowState s) {
  switch (s) {
    case RowState::Same: return QStringLiteral("совпадает");
    case RowState::Differs: return QStringLiteral("различается");
    case RowState::LeftOnly: return QStringLiteral("только слева");
    case RowState::RightOnly: return QStringLiteral("только справа");
  }
  return {};
}

// Kept apart from rowStateText because these words go into the JSON output and the fleet's tables:
// the Russian wording can change without touching them, but a change here alters that data.
QString rowStateWord(RowState s) {
  switch (s) {
    case RowState::Same: return QStringLiteral("same");
    case RowState::Differs: return QStringLiteral("differs");
    case RowState::LeftOnly: return QStringLiteral("left_only");
    case RowState::RightOnly: return QStringLiteral("right_only");
  }
  return {};
}

}  // namespace params
