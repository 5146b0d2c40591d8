/*
 * Builds the status texts for the link and the structure check from the arguments alone; no state
 * is kept. The TCP and serial functions each map a reason code to a text, share bytesReadText for
 * byte counts and return an empty string for codes without a text. Their codes are not
 * interchangeable: 3 is a closed socket in one and readiness to send in the other.
 */
#include "app/controller_texts.h"

#include "link/link_errors.h"

namespace mainctl {

QString bytesReadText(const QString& value) {
  // An empty value would otherwise give three blanks where the number belongs. "7" is padded with
  // two blanks in front, and "12345" is cut to "123".
  if (value.isEmpty()) return QString();
  // %3.3s: at most three characters, right-aligned in three.
  return QStringLiteral("Чтение ") + value.left(3).rightJustified(3, QLatin1Char(' ')) + QStringLiteral(" байт");
}

QString tcpStatusText(int reason, const QString& value) {
  switch (reason) {
    case 0: return QStringLiteral("Поиск адреса и порта");
    case 1: return QStringLiteral("Адрес и порт найдены");
    case 2: return QStringLiteral("Сокет создан");
    case 3: return QStringLiteral("Сокет закрыт");
    case 4: return QStringLiteral("Сокет привязан к адресу и порту");
    case 5: return QStringLiteral("Соединение установлено");
    case 6: return QStringLiteral("Есть данные для чтения");
    case 7: return QStringLiteral("Можно передавать");
    case 8: return QStringLiteral("Сокет ожидает подключений");
    case 9: return QStringLiteral("Принято подключение");
    case 10: return bytesReadText(value);
    case 12: return QStringLiteral("Ожидание, мс : ") + value;
    case 13: return QStringLiteral("Ошибка связи");
    default: return QString();  // 11 (bytes written) and unknown reasons
  }
}

QString serialStatusText(int reason, const QString& value) {
  switch (reason) {
    case 0: return QStringLiteral("Порт закрыт");
    case 1: return QStringLiteral("Подключение");
    case 2: return QStringLiteral("Есть данные для чтения");
    case 3: return QStringLiteral("Можно передавать");
    case 4: return bytesReadText(value);
    case 6: return QStringLiteral("Ожидание");
    default: return QString();  // 5 (bytes written) and unknown reasons
  }
}

// The precision pads with zeros and never cuts: 7 gives 007, 1024 stays 1024.
QString readingProcessText(int length) { return QString::asprintf("Чтение : %3.3d байт", length); }

QString portFaultText(char threadId, const QString& funcName, int sysErrCode, bool onlyWarning) {
  // The cast through uint8_t keeps the number in 0..255; where char is signed, byte 255 would
  // otherwise print as -1.
  QString t = QStringLiteral("IdThread : ") + QString::number(int(uint8_t(threadId))) + QStringLiteral(", FuncName : ") +
              funcName + QStringLiteral(", SysErrCode : ") + QString::number(sysErrCode);
  if (onlyWarning) t += QStringLiteral(", OnlyWarning");
  return t;
}

QString libraryErrorText(const QString& text, int code) {
  // The argument order turns round here: withReason takes the caption and code first and the
  // library's text last.
  return linkerr::withReason(QStringLiteral("Ошибка порта или сокета"), code, text);
}

QString structCheckText(bool transmitter, bool ok) {
  return QStringLiteral("Контроль структур ") + (transmitter ? QStringLiteral("Tx") : QStringLiteral("Rx")) +
         (ok ? QStringLiteral(" = OK") : QStringLiteral(" = Ошибка"));
}

}  // namespace mainctl
