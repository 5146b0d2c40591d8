/*
 * Turns strings and JSON values into output text in which control characters are visible escapes.
 * Plain text goes through one escaping loop with or without line ends kept; JSON goes through a
 * recursive writer that appends to one shared string, with the nesting depth as its only other
 * state.
 */
#include "cli/cli_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "common/control_chars.h"

namespace cli {

namespace {

// With keepNewlines false, a line feed in a unit's text cannot start a new output line: "a", line
// feed, "b" gives a\nb on one line.
QString escaped(const QString& s, bool keepNewlines) {
  QString out;
  out.reserve(s.size());
  for (const QChar ch : s) {
    const char16_t u = ch.unicode();
    const bool control = textchars::isControl(u);
    if (!control || (keepNewlines && u == u'\n')) {
      out += ch;
      continue;
    }
    switch (u) {
      case u'\r': out += QStringLiteral("\\r"); break;
      case u'\n': out += QStringLiteral("\\n"); break;
      case u'\t': out += QStringLiteral("\\t"); break;
      // Two hexadecimal digits, padded with zero, so ESC (27) becomes \x1b and NUL becomes \x00.
      default: out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0')); break;
    }
  }
  return out;
}

void jsonString(const QString& s, QString& out) {
  out += QLatin1Char('"');
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    // A surrogate without its partner has no UTF-8 form: it is escaped.
    const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
    // The length is tested before the next unit is read, so a high surrogate at the very end
    // counts as unpaired.
    const bool paired = high && i + 1 < s.size() && s[i + 1].unicode() >= 0xDC00 && s[i + 1].unicode() <= 0xDFFF;
    if (paired) {
      out += s[i];
      // The index moves past the second half here; otherwise the next round would meet it alone
      // and escape it.
      out += s[++i];
      continue;
    }
    // Quote and backslash must be escaped for the string to parse.
    if (u == u'"') out += QStringLiteral("\\\"");
    else if (u == u'\\') out += QStringLiteral("\\\\");
    else if (u == u'\n') out += QStringLiteral("\\n");
    else if (u == u'\r') out += QStringLiteral("\\r");
    else if (u == u'\t') out += QStringLiteral("\\t");
    // U+FEFF is escaped too: a reader may take it for a byte-order mark and drop it.
    else if (textchars::isControl(u) || high || low || u == 0xFEFF)
      out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    else out += s[i];
  }
  out += QLatin1Char('"');
}

// Members are padded for depth + 1 and the closing bracket for depth: at depth 0 that is four
// spaces and none.
void jsonValue(const QJsonValue& v, int depth, QString& out) {
  const QString pad(4 * (depth + 1), QLatin1Char(' '));
  const QString closePad(4 * depth, QLatin1Char(' '));
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += QStringLiteral("null"); break;
    case QJsonValue::Bool: out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
    case QJsonValue::Double: {
      const double d = v.toDouble();
      // JSON has no form for infinity or NaN, so they become null. Whole numbers below 2^53 are
      // exact in a double and print without a fraction or exponent; others get 17 significant
      // digits, enough to read the same double back.
      if (!std::isfinite(d)) out += QStringLiteral("null");
      else if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) out += QString::number(qint64(d));
      else out += QString::number(d, 'g', 17);
      break;
    }
    case QJsonValue::String: jsonString(v.toString(), out); break;
    case QJsonValue::Array: {
      const QJsonArray a = v.toArray();
      if (a.isEmpty()) {
        out += QStringLiteral("[]");
        break;
      }
      out += QStringLiteral("[\n");
      for (qsizetype i = 0; i < a.size(); ++i) {
        out += pad;
        jsonValue(a[i], depth + 1, out);
        out += i + 1 < a.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
      }
      out += closePad + QLatin1Char(']');
      break;
    }
    case QJsonValue::Object: {
      const QJsonObject o = v.toObject();
      if (o.isEmpty()) {
        out += QStringLiteral("{}");
        break;
      }
      out += QStringLiteral("{\n");
      // Counted beside the iterator to leave out the comma after the last member.
      qsizetype i = 0;
      for (auto it = o.begin(); it != o.end(); ++it, ++i) {
        out += pad;
        jsonString(it.key(), out);
        out += QStringLiteral(": ");
        jsonValue(it.value(), depth + 1, out);
        out += i + 1 < o.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
      }
      out += closePad + QLatin1Char('}');
      break;
    }
  }
}

}  // namespace

QString jsonText(const QJsonValue& v) {
  QString out;
  jsonValue(v, 0, out);
  out += QLatin1Char('\n');
  return out;
}

QString printable(const QString& s) { return escaped(s, false); }
QString printableLines(const QString& s) { return escaped(s, true); }

}  // namespace cli
