/*
 * Holds the shared interface texts: two fixed arrays read by position, and the About text, which
 * is put together on each call.
 */
#include "common/string_tables.h"

// The order must follow StrWinIndex. The compiler refuses only surplus entries: one left out
// shifts the later captions and leaves the last element null.
const QString STR_WIN[STR_WIN_COUNT] = {
    QStringLiteral("ZarnikLinux - состояние"),
    QStringLiteral("Ввод пароля"),
    QStringLiteral("О программе"),
    QStringLiteral("Параметры"),
    QStringLiteral("События"),
    QStringLiteral("Тест"),
    QStringLiteral("Калибровка"),
    QStringLiteral("Паспортизация"),
    QStringLiteral("События вер.7"),
    QString(),
};

const QString STR_OFFLINE[STR_OFFLINE_COUNT] = {
    QStringLiteral("ZOD Tx ВЧ"),
    QStringLiteral("ZOD Rx ВЧ"),
    QStringLiteral("ZOD Tx ВОЛС"),
    QStringLiteral("ZOD Rx ВОЛС"),
    QStringLiteral("ZOD Tx НЧ"),
    QStringLiteral("ZOD Rx НЧ"),
    QStringLiteral("ZOD Tx секция расширения"),
    QStringLiteral("ZOD Rx секция расширения"),
};

QString ABOUT_TEXT() {
  return QStringLiteral("Программа для ZOD Зарник") + '\r' + QStringLiteral(" версия 1.31 от 21.01.2026") + '\r' +
         QStringLiteral("Сервисная программа для Linux") + '\r' +
         QStringLiteral("Разработка: группа ZarnikLinux");
}
