/*
 * Converts parameter records in memory to small headerless files and back. A base name gives a
 * kind, and the kind plus the firmware version gives an ordered list of memory spans; saving
 * writes those spans one after another and loading fills the same list, so both directions agree
 * on order and size. Because nothing in a file tells its version, the caller has to pass the right
 * one. The spans point straight into the caller's records, so a successful load changes them in
 * place.
 */
#include "params/param_files.h"
#include "common/file_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include "common/private_files.h"
#include "core/store.h"

const char* const STR_FILENAME[STR_FILENAME_COUNT] = {"Zarnik_context", "Param_tx", "Param_rx", "Param_ln",
                                                      "Param_tcp",      "Info_tx",  "Info_rx"};

namespace paramfiles {

// A case-sensitive substring match, so "Info_tx" and "Info_rx" both give Info and share the one
// INFO record.
Kind kindOf(const QString& n) {
  if (n.contains(QLatin1String("Param_tx"))) return Kind::Tx;
  if (n.contains(QLatin1String("Param_rx"))) return Kind::Rx;
  if (n.contains(QLatin1String("Param_ln"))) return Kind::Ln;
  if (n.contains(QLatin1String("Param_tcp"))) return Kind::Tcp;
  if (n.contains(QLatin1String("Zarnik_context"))) return Kind::Context;
  if (n.contains(QLatin1String("Info"))) return Kind::Info;
  return Kind::None;
}

// Span order is the byte order in the file, so changing it makes existing files load into the
// wrong fields. With the sizes noted in the header, a Tx file takes 28 + 113 = 141 bytes at
// version 52 but 24 + 113 = 137 at version 51.
std::vector<RecordSpan> layout(Kind kind, int verPo, const ParamRecordSet& r) {
  const bool current = verPo > 51;
  switch (kind) {
    case Kind::Tx: return {current ? r.PARAMCONFTX : r.PARAMCONFTX_OLD, r.PARAMCOMMTX};
    case Kind::Rx: return {current ? r.PARAMCONFRX : r.PARAMCONFRX_OLD, r.PARAMCOMMRX};
    case Kind::Ln: return {r.PARAMLN};
    case Kind::Tcp: return {r.PARAMTCP};
    case Kind::Context: return {r.CONTEXT};
    case Kind::Info: return {r.INFO};
    case Kind::None: break;
  }
  return {};
}

int fileSize(Kind kind, int verPo, const ParamRecordSet& records) {
  int n = 0;
  for (const RecordSpan& s : layout(kind, verPo, records)) n += s.size;
  return n;
}

// Names are compared whole here, unlike in kindOf. With both flags false neither side is excluded;
// the context passes for every unit.
bool selected(const QString& n, bool BTX, bool BRX, int verPo) {
  if (BTX && (n == QLatin1String("Param_rx") || n == QLatin1String("Info_rx"))) return false;
  if (BRX && (n == QLatin1String("Param_tx") || n == QLatin1String("Info_tx"))) return false;
  if (n == QLatin1String("Param_ln") && verPo <= 51) return false;
  if (n == QLatin1String("Param_tcp") && verPo <= 69) return false;
  return true;
}

// "Param_tx" gives "tx, ". Without an underscore indexOf returns -1, so mid(0) keeps the whole
// name.
QString listPiece(const QString& baseName) {
  const int p = baseName.indexOf(QLatin1Char('_'));
  return baseName.mid(p + 1) + QStringLiteral(", ");
}

QString listSentence(const QString& verb, const QStringList& baseNames) {
  QStringList params, rest;
  bool passport = false;
  for (const QString& n : baseNames) {
    if (n == QLatin1String("Param_tx")) params << QStringLiteral("Tx");
    else if (n == QLatin1String("Param_rx")) params << QStringLiteral("Rx");
    else if (n == QLatin1String("Param_ln")) params << QStringLiteral("локальной сети");
    else if (n == QLatin1String("Param_tcp")) params << QStringLiteral("ПКД");
    else if (n == QLatin1String("Zarnik_context")) rest << QStringLiteral("контекст");
    else if (n.startsWith(QLatin1String("Info_"))) passport = true;
  }
  // Added once after the loop, so two Info files give one word and it stands last.
  if (passport) rest << QStringLiteral("паспорт");
  QStringList parts;
  if (!params.isEmpty()) parts << QStringLiteral("параметры ") + params.join(QStringLiteral(", "));
  parts += rest;
  QString list = parts.join(QStringLiteral(", "));
  // Only the separator before the last part becomes "и": "параметры Tx, Rx, контекст" turns into
  // "параметры Tx, Rx и контекст". A lone parameter group keeps its commas.
  if (parts.size() > 1) {
    const qsizetype last = list.lastIndexOf(QStringLiteral(", "));
    list.replace(last, 2, QStringLiteral(" и "));
  }
  return verb + QStringLiteral(": ") + list;
}

}  // namespace paramfiles

// The spans borrow the store's memory, so the set must not outlive the store.
ParamRecordSet storeRecordSet(TStore& store, bool editCopies) {
  TParamStore& p = store.params;
  ParamRecordSet r;
  r.PARAMCONFTX = spanOf(editCopies ? p.WRPARAMCONFTX : p.PARAMCONFTX);
  r.PARAMCONFTX_OLD = spanOf(editCopies ? p.WRPARAMCONFTX_OLD : p.PARAMCONFTX_OLD);
  r.PARAMCOMMTX = spanOf(editCopies ? p.WRPARAMCOMMTX : p.PARAMCOMMTX);
  r.PARAMCONFRX = spanOf(editCopies ? p.WRPARAMCONFRX : p.PARAMCONFRX);
  r.PARAMCONFRX_OLD = spanOf(editCopies ? p.WRPARAMCONFRX_OLD : p.PARAMCONFRX_OLD);
  r.PARAMCOMMRX = spanOf(editCopies ? p.WRPARAMCOMMRX : p.PARAMCOMMRX);
  r.PARAMLN = spanOf(editCopies ? p.WRPARAMLN : p.PARAMLN);
  // The Ethernet board record has no edit copy: taking its page writes it.
  r.PARAMTCP = spanOf(p.PARAMTCP);
  // Context and passport come from the same place whatever editCopies says.
  r.CONTEXT = spanOf(store.CONTEXT);
  r.INFO = spanOf(store.PASSPORT.INFO);
  return r;
}

bool SAVEPARAM(const QString& folder, const QString& baseName, int verPo, const ParamRecordSet& records,
               QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!QFileInfo(folder).isDir() && !privatefiles::makeDirs(folder)) return fail(QStringLiteral("нет папки ") + folder);
  // Plain concatenation: the folder must already end with a slash.
  const QString path = folder + baseName + QStringLiteral(".br");
  QFile f(path);
  // Truncating matters because loading demands an exact size; a leftover tail of a longer file
  // would get it refused.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(fileerr::text(f) + QStringLiteral(": ") + path);
  const paramfiles::Kind kind = paramfiles::kindOf(baseName);
  if (kind == paramfiles::Kind::None) return fail(QStringLiteral("неизвестный файл ") + baseName);
  for (const RecordSpan& s : paramfiles::layout(kind, verPo, records)) {
    if (!s.data || f.write(reinterpret_cast<const char*>(s.data), s.size) != s.size)
      return fail(fileerr::text(f) + QStringLiteral(": ") + path);
  }
  // Writes are buffered, so a full disk may show up only at the flush.
  if (!f.flush()) return fail(fileerr::text(f) + QStringLiteral(": ") + path);
  f.close();
  if (f.error() != QFileDevice::NoError) return fail(fileerr::text(f) + QStringLiteral(": ") + path);
  return true;
}

namespace {

// No file of parameters comes near this size: a larger one is refused by
// its size without being read.
constexpr qint64 kLargestRead = 1024 * 1024;

// Fills the records from a file's bytes; size is the file's size as the
// messages name it.
bool recordsFromBytes(const QByteArray& bytes, qint64 size, paramfiles::Kind kind, int verPo,
                      const ParamRecordSet& records, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  // Everything is checked before the first copy, which is why a refused file leaves the records
  // untouched.
  const std::vector<RecordSpan> parts = paramfiles::layout(kind, verPo, records);
  int total = 0;
  for (const RecordSpan& s : parts) {
    if (!s.data) return fail(QStringLiteral("нет записи для версии ПО %1").arg(verPo));
    total += s.size;
  }
  // A 137-byte Tx file read as version 52 is refused here, since 141 bytes are expected.
  if (size != total)
    return fail(QStringLiteral("размер %1 байт вместо %2 (версия ПО %3)").arg(size).arg(total).arg(verPo));
  if (bytes.size() != total) return fail(QStringLiteral("файл прочитан не полностью"));
  int off = 0;
  // For Rx at version 52 the first 24 bytes fill the configuration and the next 175, from offset
  // 24, the rest.
  for (const RecordSpan& s : parts) {
    std::memcpy(s.data, bytes.constData() + off, size_t(s.size));
    off += s.size;
  }
  return true;
}

bool unknownFile(QString* why) {
  if (why) *why = QStringLiteral("неизвестный файл параметров");
  return false;
}

}  // namespace

bool LOADPARAM(const QString& folder, const QString& baseName, int verPo, const ParamRecordSet& records,
              QString* why) {
  const paramfiles::Kind kind = paramfiles::kindOf(baseName);
  if (kind == paramfiles::Kind::None) return unknownFile(why);
  QFile f(folder + baseName + QStringLiteral(".br"));
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
    if (why) *why = f.exists() ? f.errorString() : QStringLiteral("файл отсутствует");
    return false;
  }
  const qint64 size = f.size();
  // Asking for one byte more than the size exposes a file that grew meanwhile, as the count then
  // differs from the total. An oversized file stays unread, but its true size still reaches the
  // refusal message.
  const QByteArray bytes = size <= kLargestRead ? f.read(size + 1) : QByteArray();
  return recordsFromBytes(bytes, size, kind, verPo, records, why);
}

bool loadParamBytes(const QByteArray& bytes, const QString& baseName, int verPo, const ParamRecordSet& records,
                    QString* why) {
  const paramfiles::Kind kind = paramfiles::kindOf(baseName);
  if (kind == paramfiles::Kind::None) return unknownFile(why);
  return recordsFromBytes(bytes, bytes.size(), kind, verPo, records, why);
}
