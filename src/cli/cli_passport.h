#pragma once
// The passport file of zarnik-cli read-all: the fields the engineer would
// type into the passport window and the serial-number box, given in a small
// text file so that nothing is asked.
//
//   # unit 2 of substation 4
//   DEVNUM   = 1234
//   USER     = Иванов И.И.
//   PLACEPS  = ПС 500 кВ Северная
//
// UTF-8 text, one "KEY = value" per line; blanks around key and value are
// dropped; blank lines and lines starting with '#' or ';' are skipped; an
// optional "[passport]" line heads the file. KEY is one of the fifteen
// passport fields (upper or lower case): USER, PHONE, MAIL, DEVNUM, DEVDATE,
// PLACEPS, PLACEVL, PLACEOW, COMPLECT, PLACEDATE, VENDOR, FUNC, LINE,
// VERDATE, CONFDATE. DEVNUM answers the serial-number box (it names the
// archive); USER is the user name the passport takes. A value holds at most
// 254 bytes. Anything else is an error: a line without "=", an unknown or
// repeated key, an empty key, a value too long, text that is not UTF-8.
#include <QByteArray>
#include <QMap>
#include <QString>

namespace cli {

// Field (InfoField) -> text.
using PassportFields = QMap<int, QString>;

// Parses the text of a passport file; false with the reason ("line N: ...")
// in *error.
bool parsePassportText(const QByteArray& text, PassportFields* out, QString* error);
// Reads and parses a passport file; false with the reason (naming the file).
bool readPassportFile(const QString& path, PassportFields* out, QString* error);

// The format in a few lines, for --help.
QString passportFormatHelp();

}  // namespace cli
