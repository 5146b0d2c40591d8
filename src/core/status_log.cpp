#include "core/status_log.h"

#include <QStringView>

namespace statuslog {

namespace {

// Skips white space from i on.
qsizetype skipSpace(QStringView t, qsizetype i) {
  while (i < t.size() && t[i].isSpace()) ++i;
  return i;
}

// Skips digits from i on; at least `least` of them, or -1.
qsizetype skipDigits(QStringView t, qsizetype i, int least) {
  const qsizetype from = i;
  while (i < t.size() && t[i].isDigit()) ++i;
  return i - from >= least ? i : -1;
}

}  // namespace

bool isExchangeChatter(const QString& text) {
  // "Чтение 12 байт", "Чтение : 012 байт", "Ожидание", "Ожидание, мс : 30",
  // and the readiness reports of the port and the socket. Told apart without
  // a pattern: the link's panel changes twice an exchange.
  const QStringView t = QStringView(text).trimmed();
  if (t == u"Ожидание" || t == u"Есть данные для чтения" || t == u"Можно передавать") return true;
  static constexpr QStringView kWaitMs = u"Ожидание, мс : ";
  if (t.startsWith(kWaitMs)) return skipDigits(t, kWaitMs.size(), 0) == t.size();
  static constexpr QStringView kRead = u"Чтение";
  static constexpr QStringView kBytes = u"байт";
  if (!t.startsWith(kRead) || !t.endsWith(kBytes)) return false;
  qsizetype i = skipSpace(t, kRead.size());
  if (i < t.size() && t[i] == u':') i = skipSpace(t, i + 1);
  i = skipDigits(t, i, 1);
  if (i < 0) return false;
  return skipSpace(t, i) == t.size() - kBytes.size();
}

QString line(const QString& window, int panel, const QString& text, const QString& timeStamp) {
  QString one = text;
  one.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
  one.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return kStatusLogPrefix + QStringLiteral(" [") + window + QStringLiteral(", ") + QString::number(panel) +
         QStringLiteral("]:  ") + one.trimmed() + QStringLiteral("  ") + timeStamp;
}

}  // namespace statuslog
