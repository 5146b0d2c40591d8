#include "archive/archive_names.h"

#include "common/control_chars.h"

#include "common/calendar.h"

namespace archive {

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString kindPart(const NameFacts& f) {
  if (f.BTX) return QStringLiteral("_zarnik-tx_");
  if (f.BRX) return QStringLiteral("_zarnik-rx_");
  return QString();
}

// A file name may hold 255 bytes; the archive adds ".zip" and the "Params_" /
// "Izm_" prefixes come in front, so the name proper keeps below that.
constexpr int kNameBytes = 255 - 4 - 7;

// The longest start of text whose UTF-8 form fits in bytes, never cutting a
// character (nor a surrogate pair) in two.
QString fitUtf8(const QString& text, int bytes) {
  if (bytes <= 0) return QString();
  if (text.toUtf8().size() <= bytes) return text;
  QString out;
  int used = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const QString ch = pair ? text.mid(i, 2) : text.mid(i, 1);
    const int n = int(ch.toUtf8().size());
    if (used + n > bytes) break;
    out += ch;
    used += n;
    if (pair) ++i;
  }
  return out;
}

// name = prefix + "_" + name + kind + version, for a unit of known kind. A
// serial number too long for a file name is cut to fit.
QString withUnit(const NameFacts& f, const QString& prefix, const QString& stamp) {
  if (!f.BTX && !f.BRX) return stamp;
  const QString tail = QLatin1Char('_') + stamp + kindPart(f) + versionText(f.VER_PO);
  const QString head = fitUtf8(safeNamePart(prefix), kNameBytes - int(tail.toUtf8().size()));
  return head + tail;
}

}  // namespace

QString stampText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy_MM_dd__HH_mm_ss")); }

QString versionText(int verPo) {
  // "%2.1d": at least one digit, padded with blanks to two characters.
  QString s = QString::number(verPo);
  while (s.size() < 2) s.prepend(QLatin1Char(' '));
  return s;
}

QString safeNamePart(const QString& part) {
  QString s = part;
  for (QChar& c : s) {
    const char16_t u = c.unicode();
    if (u == u'/' || u == u'\\' || textchars::isControl(u)) c = QLatin1Char('_');
  }
  if (s == QLatin1String(".")) return QStringLiteral("_");
  if (s == QLatin1String("..")) return QStringLiteral("__");
  return s;
}

QString GET_FOLDER_NAME(const NameFacts& f, bool PARAM_ONLY, QDateTime& FOLDERDATETIME, const QDateTime& now) {
  if (!f.linked || PARAM_ONLY || !FOLDERDATETIME.isValid()) FOLDERDATETIME = now;
  QString name = withUnit(f, f.S_NUM, stampText(FOLDERDATETIME)) + QLatin1Char('/');
  if (PARAM_ONLY) name.prepend(QStringLiteral("Params_"));
  return name;
}

QString GET_OFFLINE_NAME(const NameFacts& f, QDateTime& FOLDERDATETIME, const QDateTime& now) {
  FOLDERDATETIME = now;
  return withUnit(f, f.DEVNUM, stampText(FOLDERDATETIME));
}

QString GET_STR_CONTEXT_TIME(const TCLOCK& c, bool BSHORTNAME) {
  if (!CHECK_DAY(c.DAY, c.MONTH, c.YEAR)) return QString();
  const QString yy = two(c.YEAR), mm = two(c.MONTH), dd = two(c.DAY);
  const QString hh = two(c.HOUR), nn = two(c.MIN), ss = two(c.SEC);
  if (BSHORTNAME)
    return QStringLiteral("20") + yy + u'_' + mm + u'_' + dd + QStringLiteral("__") + hh + u'_' + nn + u'_' + ss;
  const QString ms = QStringLiteral("%1").arg(c.MSEC.get(), 3, 10, QLatin1Char('0'));
  return QStringLiteral("osc_pusk  20") + yy + QStringLiteral(" \\ ") + mm + QStringLiteral(" \\ ") + dd +
         QStringLiteral("     ") + hh + QStringLiteral(" : ") + nn + QStringLiteral(" : ") + ss + u',' + ms +
         QStringLiteral(" мс");
}

QString GET_SHORT_DIRNAME(const QString& DIRNAME) {
  QString s = DIRNAME;
  for (int i = 0; i < 5; ++i) {
    const int p = s.indexOf(QLatin1Char('/'));
    if (p < 0) break;
    s = s.mid(p + 1);
  }
  return s;
}

}  // namespace archive
