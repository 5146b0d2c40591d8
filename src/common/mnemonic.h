#pragma once
// Keyboard mnemonics of menu items and buttons: "&Файл" shows "Файл" with
// the Ф underlined and opens with Alt+Ф. The captions themselves stay the
// program's texts; the marker is added where they are shown and taken off
// wherever a caption is compared, logged or stored.
#include <QChar>
#include <QString>

namespace mnemonic {

// The caption with "&" before its mnemonic letter: the first of the
// candidate letters (in their order, letter case ignored) the caption holds,
// else its first letter or digit. An "&" of the caption itself is doubled.
QString mark(const QString& caption, const QString& candidates = QString());

// The caption marked with a letter not yet in `taken` (upper case): the
// first letter of a word first, then any letter; the letter chosen is added
// to `taken`. With every letter taken, the caption comes back unmarked.
QString markFree(const QString& caption, QString& taken);

// The caption without its marker ("&&" gives "&").
QString plain(const QString& text);

// The mnemonic letter, upper case; a null QChar when there is none.
QChar letter(const QString& text);

}  // namespace mnemonic
