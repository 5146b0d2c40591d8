#include "cli/cli_text.h"

namespace cli {

namespace {

QString escaped(const QString& s, bool keepNewlines) {
  QString out;
  out.reserve(s.size());
  for (const QChar ch : s) {
    const char16_t u = ch.unicode();
    const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
    if (!control || (keepNewlines && u == u'\n')) {
      out += ch;
      continue;
    }
    switch (u) {
      case u'\r': out += QStringLiteral("\\r"); break;
      case u'\n': out += QStringLiteral("\\n"); break;
      case u'\t': out += QStringLiteral("\\t"); break;
      default: out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0')); break;
    }
  }
  return out;
}

}  // namespace

QString printable(const QString& s) { return escaped(s, false); }
QString printableLines(const QString& s) { return escaped(s, true); }

}  // namespace cli
