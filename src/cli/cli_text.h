#pragma once
// Text the command line prints from a unit or a file is shown, never obeyed
// by the terminal: control characters (CR, NUL, ESC, ...) become escapes.
#include <QString>

namespace cli {

// Every control character of s (C0, DEL, C1) as "\r", "\n", "\t" or
// "\xNN"; a backslash stays as it is. Other text is unchanged.
QString printable(const QString& s);
// The same for a whole output text, keeping its line ends ("\n").
QString printableLines(const QString& s);

}  // namespace cli
