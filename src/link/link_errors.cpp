/*
 * Turns error codes into one-line Russian messages for the user. The three message builders each
 * supply an opening phrase and pass through withReason, which asks reasonText for the cause and
 * adds the system's wording. asyncOpenErrno stands before that path: it reduces an open error of
 * the serial library to an errno that reasonText can word. Nothing here keeps state, so the calls
 * need no order.
 */
#include "link/link_errors.h"

#include <netdb.h>

#include <cerrno>

#include "rs232/rs232_except.h"

namespace linkerr {

QString reasonText(int error) {
  // The sign alone picks the table: the EAI_ codes are negative here and errno values positive, so
  // one int carries both kinds. Zero falls to the second switch and reads "ошибка 0".
  if (error < 0) {
    switch (error) {
      case EAI_NONAME: return QStringLiteral("адрес или порт не найден");
      case EAI_SERVICE: return QStringLiteral("неверный номер порта");
      case EAI_AGAIN: return QStringLiteral("имя узла временно не определяется");
      case EAI_FAIL: return QStringLiteral("имя узла не определяется");
      case EAI_FAMILY: return QStringLiteral("неподдерживаемый вид адреса");
      case EAI_MEMORY: return QStringLiteral("недостаточно памяти");
      default: return QStringLiteral("неверный адрес");
    }
  }
  switch (error) {
    case ECONNREFUSED: return QStringLiteral("соединение отвергнуто (устройство не принимает подключения на этом порту)");
    case ETIMEDOUT: return QStringLiteral("устройство не отвечает");
    case EHOSTUNREACH: return QStringLiteral("узел недоступен");
    case ENETUNREACH: return QStringLiteral("сеть недоступна");
    case ENETDOWN: return QStringLiteral("сеть отключена");
    case ECONNRESET: return QStringLiteral("устройство закрыло соединение");
    case ECONNABORTED: return QStringLiteral("соединение прервано");
    case EPIPE: return QStringLiteral("соединение разорвано");
    case ENOTCONN: return QStringLiteral("нет соединения");
    case EADDRNOTAVAIL: return QStringLiteral("адрес недоступен");
    case ENOENT: return QStringLiteral("устройство не найдено");
    case ENODEV:
    case ENXIO: return QStringLiteral("устройство отсутствует");
    case EIO: return QStringLiteral("ошибка ввода-вывода (устройство отключено?)");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав доступа");
    case EBUSY: return QStringLiteral("порт занят другой программой");
    case ENOTTY: return QStringLiteral("это не последовательный порт");
    case EISDIR: return QStringLiteral("это папка, а не устройство");
    case EINVAL: return QStringLiteral("недопустимые настройки порта");
    case EROFS: return QStringLiteral("устройство только для чтения");
    default: return QStringLiteral("ошибка %1").arg(error);
  }
}

QString withReason(const QString& what, int error, const QString& systemText) {
  const QString reason = reasonText(error);
  QString t = what + QStringLiteral(": ") + reason;
  const QString sys = systemText.trimmed();
  // The comparison uses the trimmed text, so a trailing newline neither defeats it nor reaches the
  // message. EBUSY with "Device busy\n" ends in "порт занят другой программой (Device busy)".
  if (!sys.isEmpty() && sys != reason) t += QStringLiteral(" (") + sys + QLatin1Char(')');
  return t;
}

QString tcpConnectFailed(const QString& host, const QString& port, int error, const QString& systemText) {
  // Both values go into a single arg call, which replaces the markers in one pass; with chained
  // calls a host such as "fe80::1%2" would have its own "%2" replaced by the port.
  return withReason(QStringLiteral("Не удалось подключиться к %1:%2").arg(host, port), error, systemText);
}

QString serialOpenFailed(const QString& device, int error, const QString& systemText) {
  return withReason(QStringLiteral("Не удалось открыть порт %1").arg(device), error, systemText);
}

QString connectionLost(const QString& target, int error, const QString& systemText) {
  return withReason(QStringLiteral("Связь с устройством потеряна (%1)").arg(target), error, systemText);
}

int asyncOpenErrno(int errorCode, int systemErrorCode) {
  // A positive system code wins over the library's; zero or a negative value falls through to the
  // mapping, so RS232ERRDEVICEBUSY with 0 gives EBUSY.
  if (systemErrorCode > 0) return systemErrorCode;
  switch (errorCode) {
    case RS232ERRNOTEXIST: return ENOENT;
    case RS232ERRPERMISSIONDENIED: return EACCES;
    case RS232ERRDEVICEBUSY: return EBUSY;
    case RS232ERRSETTINGSNOTSUPPORT: return EINVAL;
    // Never returns 0, so an unmapped code still reads as a failure.
    default: return EIO;
  }
}

}  // namespace linkerr
