#pragma once
// Copies of the status texts in the exchange log.
//
// Every status text a window shows is written into the exchange log (and so
// into its file) when it changes, so a long text cut off in its panel, and
// the order of what the program said against the frames on the line, can be
// read there afterwards. Status lines begin with kStatusLogPrefix, which no
// frame line begins with. The port's per-exchange texts ("Чтение 012 байт",
// "Ожидание", "Есть данные для чтения", ...) change with every frame and are
// left out: the frames themselves are in the log already.
#include <QString>

namespace statuslog {

inline const QString kStatusLogPrefix = QStringLiteral("###  Статус");

// True for a text the port reports with every exchange.
bool isExchangeChatter(const QString& text);

// The log line of a status text: prefix, where it was shown (window caption
// and panel number), the text on one line, and the time stamp.
//   ###  Статус [Параметры, 1]:  Записаны параметры  [  time :  9:5:3.70  ]
QString line(const QString& window, int panel, const QString& text, const QString& timeStamp);

// Whether the text is to be logged at all (not empty, not chatter).
inline bool worthLogging(const QString& text) { return !text.trimmed().isEmpty() && !isExchangeChatter(text); }

}  // namespace statuslog
