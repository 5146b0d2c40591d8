#pragma once
// Text the command line prints from a unit or a file is shown, never obeyed
// by the terminal: control characters (CR, NUL, ESC, ...) become escapes.
#include <QJsonValue>
#include <QString>

namespace cli {

// Every control character of s (C0, DEL, C1) as "\r", "\n", "\t" or
// "\xNN"; a backslash stays as it is. Other text is unchanged.
QString printable(const QString& s);
// The same for a whole output text, keeping its line ends ("\n").
QString printableLines(const QString& s);
// The JSON text of a value, indented, every string written from its own
// characters: quote, backslash and every control character escaped (\n,
// \r, \t or \uXXXX), so the text parses whatever a record held, and
// nothing in it is a control character but the line ends.
QString jsonText(const QJsonValue& v);

}  // namespace cli
