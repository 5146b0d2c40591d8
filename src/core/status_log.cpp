#include "core/status_log.h"

#include <QRegularExpression>

namespace statuslog {

bool isExchangeChatter(const QString& text) {
  // "Чтение 12 байт", "Чтение : 012 байт", "Ожидание", "Ожидание, мс : 30",
  // and the readiness reports of the port and the socket.
  static const QRegularExpression re(QStringLiteral(
      "^(Чтение\\s*:?\\s*\\d+\\s*байт|Ожидание(, мс : \\d*)?|Есть данные для чтения|Можно передавать)$"));
  return re.match(text.trimmed()).hasMatch();
}

QString line(const QString& window, int panel, const QString& text, const QString& timeStamp) {
  QString one = text;
  one.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
  one.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return kStatusLogPrefix + QStringLiteral(" [") + window + QStringLiteral(", ") + QString::number(panel) +
         QStringLiteral("]:  ") + one.trimmed() + QStringLiteral("  ") + timeStamp;
}

}  // namespace statuslog
