/*
 * Reads and writes the fields of the passport record and keeps the history lists offered for them.
 * A field is reached by its InfoField value as an offset into the raw record, and text passes
 * through cutUtf8() on the way in and a length clamp on the way out. Histories are plain string
 * lists: loadHistory() fills one, addToHistory() extends it in memory, and nothing reaches the
 * disk until saveHistory() is called.
 */
#include "core/passport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

#include "common/private_files.h"

namespace passport {

namespace {

// Rows follow InfoField order, which STR_COMBO() passes on to its callers. The mandatory flags
// repeat the offline list in missingMandatory(), so change both together.
const std::array<InfoFieldDef, INFO_FIELD_COUNT> kFields = {{
    {IF_USER, "USER", "Пользователь ( ник или ФИО)", "combo_User", false, true},
    {IF_PHONE, "PHONE", "Телефон пользователя", "combo_Phone", false, false},
    {IF_MAIL, "MAIL", "E-mail пользователя", "combo_Mail", false, false},
    {IF_DEVNUM, "DEVNUM", "Серийный (заводской) номер", "combo_DevNum", true, false},
    {IF_DEVDATE, "DEVDATE", "Дата изготовления", "combo_DevDate", true, false},
    {IF_PLACEPS, "PLACEPS", "Наименование ПС", "combo_PlacePs", false, true},
    {IF_PLACEVL, "PLACEVL", "Наименование ВЛ", "combo_PlaceVl", false, true},
    {IF_PLACEOW, "PLACEOW", "Энергосистема / собственник", "combo_PlaceOw", false, true},
    {IF_COMPLECT, "COMPLECT", "Вариант исполнения (комплектация, состав)", "combo_Complect", true, false},
    {IF_PLACEDATE, "PLACEDATE", "Дата ввода в эксплуатацию", "combo_PlaceDate", true, false},
    {IF_VENDOR, "VENDOR", "Изготовитель (контакты)", "combo_Vendor", true, false},
    {IF_FUNC, "FUNC", "Функциональность (число команд, функции)", "combo_Func", true, false},
    {IF_LINE, "LINE", "Тип и параметры линейных интерфейсов", "combo_Line", true, false},
    {IF_VERDATE, "VERDATE", "Версия ВПО и дата обновления", "combo_VerDate", true, false},
    {IF_CONFDATE, "CONFDATE", "Дата обновления параметров", "combo_ConfDate", true, false},
}};

// IF_DEVNUM is 3, so its field starts at byte 765. This holds only while TINFO stays packed, with
// equal-sized fields in enum order.
uint8_t* fieldPtr(TINFO& info, InfoField f) { return reinterpret_cast<uint8_t*>(&info) + f * INFO_FIELD_SIZE; }
const uint8_t* fieldPtr(const TINFO& info, InfoField f) {
  return reinterpret_cast<const uint8_t*>(&info) + f * INFO_FIELD_SIZE;
}

}  // namespace

const char* const EMPTY_INFO_TEXT = "Не заполнены обязательные поля паспортизации!";

const std::array<InfoFieldDef, INFO_FIELD_COUNT>& fields() { return kFields; }

QStringList STR_COMBO() {
  QStringList l;
  for (const InfoFieldDef& d : kFields) l << QString::fromLatin1(d.history);
  return l;
}

QString fieldText(const TINFO& info, InfoField f) {
  const uint8_t* p = fieldPtr(info, f);
  // The length byte can hold 255, but only 254 text bytes follow it; without the clamp the read
  // would run into the next field, or past the record for the last one.
  const int n = p[0] > INFO_FIELD_MAX ? INFO_FIELD_MAX : p[0];
  return QString::fromUtf8(reinterpret_cast<const char*>(p + 1), n);
}

QByteArray cutUtf8(const QString& text, int max) {
  QByteArray b = text.toUtf8();
  if (b.size() <= max) return b;
  // b[n] is the first byte dropped. One Latin letter followed by 127 Cyrillic ones takes 255
  // bytes: b[254] is a continuation byte, so n steps back to 253 and the last letter goes whole.
  int n = max;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (uchar(b[n]) & 0xC0) == 0x80) --n;
  b.truncate(n);
  return b;
}

void setFieldText(TINFO& info, InfoField f, const QString& text) {
  uint8_t* p = fieldPtr(info, f);
  const QByteArray b = cutUtf8(text.trimmed());
  // Clears the tail too, so a shorter text leaves no remains of the previous one in the bytes
  // toBytes() returns.
  std::memset(p, 0, INFO_FIELD_SIZE);
  p[0] = uint8_t(b.size());
  std::memcpy(p + 1, b.constData(), size_t(b.size()));
}

void CLEAR_INFO(TINFO& info) { info = TINFO{}; }

bool missingMandatory(const TINFO& info, bool linked) {
  // A field holding only blanks counts as empty.
  auto empty = [&](InfoField f) { return fieldText(info, f).trimmed().isEmpty(); };
  if (linked) return empty(IF_DEVNUM);
  return empty(IF_USER) || empty(IF_PLACEPS) || empty(IF_PLACEVL) || empty(IF_PLACEOW);
}

QByteArray toBytes(const TINFO& info) { return QByteArray(reinterpret_cast<const char*>(&info), SIZE_INFO); }

bool fromBytes(TINFO& info, const QByteArray& bytes) {
  // Checked before copying, so a refused array leaves info unchanged.
  if (bytes.size() != SIZE_INFO) return false;
  std::memcpy(&info, bytes.constData(), SIZE_INFO);
  return true;
}

QStringList loadHistory(const QString& filesDir, const QString& key) {
  QFile f(QDir(filesDir).filePath(key + QStringLiteral(".br")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList items;
  // The newline saveHistory() puts after the last value yields an empty final piece, which the
  // blank test below drops. Of identical lines the first is kept.
  for (const QByteArray& line : f.readAll().split('\n')) {
    QString s = QString::fromUtf8(line);
    if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
    if (!s.trimmed().isEmpty() && !items.contains(s)) items << s;
  }
  return items;
}

bool saveHistory(const QString& filesDir, const QString& key, const QStringList& items) {
  if (!privatefiles::makeDirs(filesDir)) return false;
  // Names and phone numbers: a new history file is for its user alone.
  const QString path = QDir(filesDir).filePath(key + QStringLiteral(".br"));
  // Looked up before commit() creates the file, so that only a new one gets owner-only permissions
  // here.
  const bool existed = QFileInfo::exists(path);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (!existed && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  for (const QString& s : items) {
    QString line = s;
    // A line break inside a value would come back from loadHistory() as two entries.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    f.write(line.toUtf8());
    f.write("\n");
  }
  // The old file is replaced only here; the earlier returns leave it as it was. A failed write
  // also makes commit() return false.
  return f.commit();
}

bool addToHistory(QStringList& items, const QString& name, const QString& currentText, QString* selected) {
  QString value = name.trimmed();
  if (value.isEmpty()) value = currentText.trimmed();
  // With both texts blank, *selected keeps its former value and the list is unchanged.
  if (value.isEmpty()) return false;
  if (selected) *selected = value;
  for (const QString& s : items)
    if (s.trimmed() == value) return true;
  items << value;
  return false;
}

}  // namespace passport
