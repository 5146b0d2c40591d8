#pragma once
// Measurement samples: the page scan, the rows and text lines of the list,
// the sample file (".br") and the text export (".csv").
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

#include "core/pix_records.h"

namespace pix {

// Header line of the text lines of a display.
extern const QString kTextHeader;
// Caption written at the top of the text export.
extern const QString kExportCaption;

// Largest sample file the loader accepts.
inline constexpr qint64 kMaxFileSize = 160000;

// One row of the measurement list.
struct PixRow {
  QString caption;  // "%6.4d" of NUM
  QString date;     // "dd\mm\yy", empty for an impossible date
  QString time;     // "hh:nn:ss.zzz", empty for an impossible time
  QString u, i, uprm;  // hundredths shown with two decimals in the locale
  QString crc;      // "ОК" / "не совпалает"
};
PixRow pixRow(const TPIX& s, const QLocale& locale = QLocale());
// The rows of a whole list (the locale asked once).
QVector<PixRow> pixRows(const QVector<TPIX>& list, const QLocale& locale = QLocale());
// caption; date; time; u; i; uprm;  (the CRC column is not part of it)
QString pixLine(const PixRow& r);
// The header and one line per sample.
QStringList pixTextLines(const QVector<TPIX>& list, const QLocale& locale = QLocale());
// The same from rows made already.
QStringList pixTextLines(const QVector<PixRow>& rows);

}  // namespace pix

// Appends the good samples of count bytes to list, stopping at the first
// slot whose CRC fails; all-zero bytes give nothing. Returns the number appended.
int CONVERT_BUF_TO_LIST(const uint8_t* buf, int count, QVector<TPIX>& list);

// The sample file: version, 4, count, samples. True when written whole.
bool WRITEPIXSTOFILE(const QString& dirName, const QString& fileName, int32_t ver, const QVector<TPIX>& list);
// Loads a sample file into list (emptied first). False, list untouched, for
// a missing file, a size outside 12..160000 bytes, a version outside 70..99,
// a second number other than 4 or a count that does not match the size;
// the reason then goes to *why.
bool READPIXSFROMFILE(const QString& dirName, const QString& fileName, QVector<TPIX>& list,
                      QString* why = nullptr);
// The text export. lines: the display lines, header first. False when the
// file cannot be created or written.
bool WRITETEXTPIX(const QString& dirName, const QString& fileName, int32_t ver, const QString& caption, bool brx,
                  bool btx, const QStringList& lines, const QDateTime& now = QDateTime::currentDateTime());
