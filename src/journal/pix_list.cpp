/*
 * Converts samples between raw page bytes, table rows, text lines and the two file kinds.
 * CONVERT_BUF_TO_LIST turns a page into samples; pixRows and pixTextLines format them through the
 * same small writers, so table and export show equal values. WRITEPIXSTOFILE and READPIXSFROMFILE
 * share one binary layout and must change together. WRITETEXTPIX wraps ready lines in a heading
 * and does no sample formatting itself.
 */
#include "journal/pix_list.h"
#include "common/russian_locale.h"

#include "common/calendar.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstring>
#include "common/private_files.h"

namespace pix {

// The columns follow the order used by pixLine and line. This heading is the first entry of the
// text lines, so WRITETEXTPIX subtracts one when it counts samples.
const QString kTextHeader = QStringLiteral("  №;     Дата;   Время;     Uлф, В;   Iлф, В;   Uпрм, В;");
const QString kExportCaption = QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026");

namespace {

// A list of thousands of samples is formatted at once: the fields are written
// into a buffer on the stack and made a string in one piece.
class Text {
 public:
  // The decimal digits of v, at least minDigits of them (zeros in front).
  Text& number(unsigned v, int minDigits = 1) {
    // Digits are produced lowest first and put out in reverse: 7 with four digits is stored as 7,
    // 0, 0, 0 and comes out as "0007". Twelve places hold any 32-bit value, and minDigits must not
    // go beyond them. The do loop makes zero give "0".
    char16_t tmp[12];
    int n = 0;
    do {
      tmp[n++] = char16_t(u'0' + v % 10);
      v /= 10;
    } while (v != 0 || n < minDigits);
    while (n > 0) put(tmp[--n]);
    return *this;
  }
  Text& two(int v) { return number(unsigned(v), 2); }
  Text& put(char16_t c) {
    // Characters beyond the buffer are dropped, so an overlong line is cut short instead of
    // writing past the end.
    if (used_ < kSize) buf_[used_++] = c;
    return *this;
  }
  Text& put(QStringView s) {
    for (QChar c : s) put(c.unicode());
    return *this;
  }
  // A zero or negative count adds nothing, which putCaption relies on for long numbers.
  Text& spaces(int n) {
    while (n-- > 0) put(u' ');
    return *this;
  }
  int size() const { return used_; }
  QString text() const { return QStringView(buf_, used_).toString(); }

 private:
  // A line of a sample takes some sixty characters at most.
  static constexpr int kSize = 128;
  char16_t buf_[kSize];
  int used_ = 0;
};

// The samples are read by the thousand: the locale is asked once for what a
// hundredth below 1000 looks like (no group separator can appear there).
struct Hundredths {
  // Keeps a reference to the locale, so an object of this type must not outlive the locale it was
  // made from.
  explicit Hundredths(const QLocale& locale)
      : latinDigits(locale.zeroDigit() == QLatin1String("0") && locale.negativeSign() == QLatin1String("-")),
        point(locale.decimalPoint()),
        locale(locale) {}
  // The value is in hundredths: 1205 gives "12", the decimal point and "05". The largest 16-bit
  // value, 65535, gives 655.35. Locales with other digits or another minus sign take the slower
  // path.
  void put(Text& out, uint16_t v) const {
    if (latinDigits)
      out.number(v / 100u).put(point).two(v % 100);
    else
      out.put(locale.toString(double(v) / 100.0, 'f', 2));
  }
  bool latinDigits;
  QString point;
  const QLocale& locale;
};

// "%6.4d": at least four digits, right-aligned in six places.
void putCaption(Text& out, int num) {
  if (num < 0) {
    out.put(QString::asprintf("%6.4d", num));
    return;
  }
  // The digits go into a buffer of their own because their number must be known before the
  // padding: 42 becomes "0042" with two spaces in front, and 1234567 gets none.
  Text digits;
  digits.number(unsigned(num), 4);
  out.spaces(6 - digits.size()).put(digits.text());
}

// "dd\mm\yy", nothing for an impossible date.
void putDate(Text& out, const TCP56& t) {
  if (CHECK_DAY(t.DAY, t.MONTH, t.YEAR)) out.two(t.DAY).put(u'\\').two(t.MONTH).put(u'\\').two(t.YEAR % 100);
}

// "hh:nn:ss.zzz", nothing for an impossible time.
void putTime(Text& out, const TCP56& t) {
  // MSEC carries the seconds as well: 45678 is written as "45.678", and 60000 or more makes the
  // time empty.
  const int msec = t.MSEC.get();
  if (t.HOUR <= 23 && t.MIN <= 59 && msec / 1000 <= 59)
    out.two(t.HOUR).put(u':').two(t.MIN).put(u':').two(msec / 1000).put(u'.').number(unsigned(msec % 1000), 3);
}

template <typename Put>
QString field(Put put) {
  Text t;
  put(t);
  return t.text();
}

// Uses the same writers as line, so a cell and its place in the text export read alike. The CRC
// verdict appears only here.
PixRow row(const TPIX& s, const Hundredths& hundredths) {
  PixRow r;
  r.caption = field([&](Text& t) { putCaption(t, int(s.NUM.get())); });
  r.date = field([&](Text& t) { putDate(t, s.CP56); });
  r.time = field([&](Text& t) { putTime(t, s.CP56); });
  r.u = field([&](Text& t) { hundredths.put(t, s.U_LF.get()); });
  r.i = field([&](Text& t) { hundredths.put(t, s.I_LF.get()); });
  r.uprm = field([&](Text& t) { hundredths.put(t, s.U_PRM.get()); });
  r.crc = s.CRC_VALID ? QStringLiteral("ОК") : QStringLiteral("не совпалает");
  return r;
}

// The text line of a sample, as pixLine makes it of the sample's row.
QString line(const TPIX& s, const Hundredths& hundredths) {
  // Must give the same text as pixLine gives for the sample's row, including the separator at the
  // end; a change in one belongs in the other.
  const QStringView sep = u"; ";
  Text t;
  putCaption(t, int(s.NUM.get()));
  // put returns the same Text, so the separator is written before the field. An impossible date
  // leaves its place empty but keeps the separators, and the later columns do not shift.
  putDate(t.put(sep), s.CP56);
  putTime(t.put(sep), s.CP56);
  hundredths.put(t.put(sep), s.U_LF.get());
  hundredths.put(t.put(sep), s.I_LF.get());
  hundredths.put(t.put(sep), s.U_PRM.get());
  t.put(sep);
  return t.text();
}

}  // namespace

PixRow pixRow(const TPIX& s, const QLocale& locale) { return row(s, Hundredths(locale)); }

// One Hundredths serves the whole list, so the locale is asked once and not for every sample.
QVector<PixRow> pixRows(const QVector<TPIX>& list, const QLocale& locale) {
  const Hundredths hundredths(locale);
  QVector<PixRow> rows;
  rows.reserve(list.size());
  for (const TPIX& s : list) rows.append(row(s, hundredths));
  return rows;
}

QString pixLine(const PixRow& r) {
  const QLatin1String sep("; ");
  QString line;
  // The 12 is for six separators of two characters.
  line.reserve(r.caption.size() + r.date.size() + r.time.size() + r.u.size() + r.i.size() + r.uprm.size() + 12);
  line.append(r.caption).append(sep).append(r.date).append(sep).append(r.time).append(sep);
  line.append(r.u).append(sep).append(r.i).append(sep).append(r.uprm).append(sep);
  return line;
}

QStringList pixTextLines(const QVector<TPIX>& list, const QLocale& locale) {
  const Hundredths hundredths(locale);
  QStringList out;
  out.reserve(list.size() + 1);
  // The heading goes in first, so an empty list still gives one line.
  out << kTextHeader;
  for (const TPIX& s : list) out << line(s, hundredths);
  return out;
}

QStringList pixTextLines(const QVector<PixRow>& rows) {
  QStringList out;
  out.reserve(rows.size() + 1);
  out << kTextHeader;
  for (const PixRow& r : rows) out << pixLine(r);
  return out;
}

}  // namespace pix

// Appends the leading run of valid samples to the list and returns how many were added; what the
// list held before stays.
int CONVERT_BUF_TO_LIST(const uint8_t* buf, int count, QVector<TPIX>& list) {
  if (!buf || count <= 0) return 0;
  bool allZero = true;
  // An all-zero buffer counts as empty before any CRC is looked at, so the outcome does not depend
  // on whether a zero record would pass the check.
  for (int i = 0; i < count && allZero; ++i) allZero = buf[i] == 0;
  if (allZero) return 0;
  int added = 0;
  // The division drops an incomplete record at the end of a short reply.
  for (int slot = 0; slot < count / SIZE_PIX; ++slot) {
    const uint8_t* p = buf + slot * SIZE_PIX;
    // The first bad record ends the run: with slots 0 to 2 valid, 3 bad and 4 valid, three samples
    // are added and slot 4 is not looked at.
    if (!pixCrcValid(p)) break;
    TPIX s;
    std::memcpy(&s, p, SIZE_PIX);
    s.CRC_VALID = 1;
    list.append(s);
    ++added;
  }
  return added;
}

namespace {

// "a" and "a/" both lead to "a/f"; an empty directory leaves the bare file name.
QString joinPath(const QString& dir, const QString& file) {
  if (dir.isEmpty()) return file;
  return dir.endsWith(QLatin1Char('/')) ? dir + file : dir + QLatin1Char('/') + file;
}

}  // namespace

// Layout: version at byte 0, the number 4 at byte 4, the sample count at byte 8, records from byte
// 12. The directory must already exist.
bool WRITEPIXSTOFILE(const QString& dirName, const QString& fileName, int32_t ver, const QVector<TPIX>& list) {
  QByteArray b(12 + SIZE_PIX * list.size(), '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(b.data());
  zl::putLE32(p, uint32_t(ver));
  zl::putLE32(p + 4, 4);
  zl::putLE32(p + 8, uint32_t(list.size()));
  // The list is copied as one block, which requires a TPIX to take exactly SIZE_PIX bytes in
  // memory.
  if (!list.isEmpty()) std::memcpy(p + 12, list.constData(), size_t(list.size()) * SIZE_PIX);
  // The target name is replaced only on commit, so a failed write leaves an earlier file as it
  // was.
  QSaveFile f(joinPath(dirName, fileName));
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(b) != b.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// The list is touched only after every check has passed; until then a refusal just puts its reason
// in *why.
bool READPIXSFROMFILE(const QString& dirName, const QString& fileName, QVector<TPIX>& list, QString* why) {
  auto refused = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  QFile f(joinPath(dirName, fileName));
  if (!f.exists()) return refused(QStringLiteral("файл отсутствует"));
  const qint64 size = f.size();
  // The size is tested before the file is opened, so an oversized one is not read into memory.
  if (size < 12 || size > pix::kMaxFileSize)
    return refused(QStringLiteral("размер %1 байт вне 12..%2").arg(size).arg(pix::kMaxFileSize));
  if (!f.open(QIODevice::ReadOnly)) return refused(f.errorString());
  const QByteArray b = f.readAll();
  if (b.size() != size) return refused(QStringLiteral("файл прочитан не полностью"));
  const uint8_t* p = reinterpret_cast<const uint8_t*>(b.constData());
  const int32_t ver = int32_t(zl::getLE32(p));
  const int32_t four = int32_t(zl::getLE32(p + 4));
  const int32_t count = int32_t(zl::getLE32(p + 8));
  if (ver < 70 || ver > 99) return refused(QStringLiteral("версия ПО %1 вне 70..99").arg(ver));
  if (four != 4) return refused(QStringLiteral("второе число %1 вместо 4").arg(four));
  // The size must match exactly: a count of 2 needs 12 + 2 * SIZE_PIX bytes, and extra bytes are
  // refused too. The 64-bit product keeps a huge count from wrapping round to a matching size.
  if (count < 0 || 12 + qint64(SIZE_PIX) * count != size)
    return refused(QStringLiteral("объявлено %1 отсчётов, а размер файла %2 байт").arg(count).arg(size));
  list.clear();
  list.resize(count);
  if (count > 0) std::memcpy(list.data(), p + 12, size_t(count) * SIZE_PIX);
  return true;
}

// The flags come as brx, then btx; swapped, they would change the journal kind in the heading. An
// empty dirName skips making the folder.
bool WRITETEXTPIX(const QString& dirName, const QString& fileName, int32_t ver, const QString& caption, bool brx,
                  bool btx, const QStringList& lines, const QDateTime& now) {
  if (!dirName.isEmpty() && !privatefiles::makeDirs(dirName)) return false;
  QSaveFile f(joinPath(dirName, fileName));
  if (!f.open(QIODevice::WriteOnly)) return false;
  QString kind;
  // Without brx the kind is "Tx;", with brx alone "Rx;", and with both it stays empty.
  if (!brx) kind = QStringLiteral("Tx;");
  else if (!btx) kind = QStringLiteral("Rx;");
  const QString rule = QStringLiteral("---------------------------------;");
  QStringList out;
  // The version is held in tenths: 75 is printed as 7.5. The sample count leaves out the column
  // heading and is held at zero for an empty list.
  out << caption + QLatin1Char(';') << rule
      << QStringLiteral("    Версия ПО блока ПРЦ - ") + QString::number(ver / 10) + QLatin1Char('.') +
             QString::number(ver % 10) + QLatin1Char(';')
      << QStringLiteral("    Журнал измерений ZOD ЗАРНИК ") + kind
      << QStringLiteral("    Дата сохранения:  ") + russianLocale().toString(now.date(), QStringLiteral("dddd dd MMMM yyyy")) +
             QStringLiteral(" года;")
      << QStringLiteral("    Время сохранения: ") + now.time().toString(QStringLiteral("hh:mm:ss")) +
             QStringLiteral(" сек.;")
      << QString()
      << QStringLiteral("----- Журнал измерений из ") + QString::number(std::max<qsizetype>(lines.size() - 1, 0)) +
             QStringLiteral(" событий -----;");
  out << lines << rule;
  QByteArray b;
  // Lines are joined by hand with a plain LF, since the file is not opened in text mode.
  for (const QString& l : out) {
    b += l.toUtf8();
    b += '\n';
  }
  if (f.write(b) != b.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}
