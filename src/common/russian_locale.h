#pragma once
// The language of dates: day and month names in windows, dialogs and text
// exports are Russian whatever the system's locale says (numbers keep the
// user's decimal separator and are formatted with QLocale()).
#include <QLocale>

inline QLocale russianLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }
