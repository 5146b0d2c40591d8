/*
 * Turns the text of a passport file into a map from field number to value, and supplies the help
 * text for that format. The file reader checks that the file opens and its size, then hands the
 * bytes to the text parser and puts the path before the parser's reason. Parsing stops at the
 * first bad line, and the caller's map is assigned only after the whole text has passed, so a
 * failure leaves it as it was.
 */
#include "cli/cli_passport.h"

#include <QFile>
#include <QStringDecoder>

#include "core/passport.h"

namespace cli {

namespace {

constexpr qint64 kMaxPassportBytes = 64 * 1024;

}  // namespace

bool parsePassportText(const QByteArray& text, PassportFields* out, QString* error) {
  // Stateless makes a multi-byte sequence cut off at the end of the text count as an error.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString all = utf8.decode(text);
  if (utf8.hasError()) {
    *error = QStringLiteral("the file is not UTF-8 text");
    return false;
  }
  PassportFields fields;
  int n = 0;
  bool headed = false;
  for (QString line : all.split(QLatin1Char('\n'))) {
    // Skipped lines count too, so the number in an error matches the line in an editor.
    ++n;
    if (n == 1 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);  // a byte-order mark
    // Also drops the '\r' of a CRLF ending.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
    // Accepted once and only before the first field; later it fails as a line without "=".
    if (line.compare(QLatin1String("[passport]"), Qt::CaseInsensitive) == 0 && !headed && fields.isEmpty()) {
      headed = true;
      continue;
    }
    // The first "=" splits the line, so a value may itself contain "=" or "#".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
      *error = QStringLiteral("line %1: expected KEY = value").arg(n);
      return false;
    }
    const QString key = line.left(eq).trimmed().toUpper();
    const QString value = line.mid(eq + 1).trimmed();
    if (key.isEmpty()) {
      *error = QStringLiteral("line %1: no key before \"=\"").arg(n);
      return false;
    }
    int field = -1;
    for (const InfoFieldDef& d : passport::fields())
      if (key == QLatin1String(d.name)) field = int(d.field);
    if (field < 0) {
      *error = QStringLiteral("line %1: unknown passport field \"%2\"").arg(n).arg(line.left(eq).trimmed());
      return false;
    }
    if (fields.contains(field)) {
      *error = QStringLiteral("line %1: %2 given twice").arg(n).arg(key);
      return false;
    }
    // Counted in UTF-8 bytes, not characters: 127 Cyrillic letters take 254 bytes.
    if (value.toUtf8().size() > INFO_FIELD_MAX) {
      *error = QStringLiteral("line %1: %2 is longer than %3 bytes").arg(n).arg(key).arg(INFO_FIELD_MAX);
      return false;
    }
    // An empty value is stored too, so contains() tells "USER =" from a missing USER.
    fields.insert(field, value);
  }
  *out = fields;
  return true;
}

bool readPassportFile(const QString& path, PassportFields* out, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return false;
  }
  // Tested before readAll() so that an oversized file is not loaded; exactly 65536 bytes still
  // passes.
  if (f.size() > kMaxPassportBytes) {
    *error = QStringLiteral("%1: not a passport file (larger than %2 bytes)").arg(path).arg(kMaxPassportBytes);
    return false;
  }
  QString why;
  if (!parsePassportText(f.readAll(), out, &why)) {
    *error = path + QStringLiteral(": ") + why;
    return false;
  }
  return true;
}

// The keys and the 254 are literal text here and must be kept in step with passport::fields() and
// INFO_FIELD_MAX.
QString passportFormatHelp() {
  return QStringLiteral(
      "Passport file: UTF-8 text, one KEY = value per line, '#' or ';' starts a comment.\n"
      "  KEY is a passport field: USER PHONE MAIL DEVNUM DEVDATE PLACEPS PLACEVL PLACEOW\n"
      "  COMPLECT PLACEDATE VENDOR FUNC LINE VERDATE CONFDATE (at most 254 bytes each).\n"
      "  DEVNUM answers the serial-number question and names the archive; fields left\n"
      "  out are filled as the window fills them (maker, firmware, unit).\n");
}

}  // namespace cli
