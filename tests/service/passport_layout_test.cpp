// The passport record field by field: the documented offset and size of
// each of its fifteen short strings, the window label and history key of
// each, and which of them describe the device (editable only with a unit
// connected). Each field is found by its marker: a record with one short
// string at the field's documented offset reads back as that text in that
// field only, and storing the text gives the same record bytes.
#include <gtest/gtest.h>

#include <QString>
#include <iterator>

#include "core/passport.h"
#include "support/layout_rows.h"

namespace {

// clang-format off
const zltest::FieldRow<TINFO> kInfo[] = {
    ZL_FIELD(TINFO, USER, 0, 255),        ZL_FIELD(TINFO, PHONE, 255, 255),
    ZL_FIELD(TINFO, MAIL, 510, 255),      ZL_FIELD(TINFO, DEVNUM, 765, 255),
    ZL_FIELD(TINFO, DEVDATE, 1020, 255),  ZL_FIELD(TINFO, PLACEPS, 1275, 255),
    ZL_FIELD(TINFO, PLACEVL, 1530, 255),  ZL_FIELD(TINFO, PLACEOW, 1785, 255),
    ZL_FIELD(TINFO, COMPLECT, 2040, 255), ZL_FIELD(TINFO, PLACEDATE, 2295, 255),
    ZL_FIELD(TINFO, VENDOR, 2550, 255),   ZL_FIELD(TINFO, FUNC, 2805, 255),
    ZL_FIELD(TINFO, LINE, 3060, 255),     ZL_FIELD(TINFO, VERDATE, 3315, 255),
    ZL_FIELD(TINFO, CONFDATE, 3570, 255),
};

// The same fields in the same order: label, history key, device field.
struct InfoText {
  InfoField field;
  const char* label;
  const char* history;
  bool device;
};
const InfoText kInfoTexts[] = {
    {IF_USER,      "Пользователь ( ник или ФИО)",                 "combo_User",      false},
    {IF_PHONE,     "Телефон пользователя",                        "combo_Phone",     false},
    {IF_MAIL,      "E-mail пользователя",                         "combo_Mail",      false},
    {IF_DEVNUM,    "Серийный (заводской) номер",                  "combo_DevNum",    true},
    {IF_DEVDATE,   "Дата изготовления",                           "combo_DevDate",   true},
    {IF_PLACEPS,   "Наименование ПС",                             "combo_PlacePs",   false},
    {IF_PLACEVL,   "Наименование ВЛ",                             "combo_PlaceVl",   false},
    {IF_PLACEOW,   "Энергосистема / собственник",                 "combo_PlaceOw",   false},
    {IF_COMPLECT,  "Вариант исполнения (комплектация, состав)",   "combo_Complect",  true},
    {IF_PLACEDATE, "Дата ввода в эксплуатацию",                   "combo_PlaceDate", true},
    {IF_VENDOR,    "Изготовитель (контакты)",                     "combo_Vendor",    true},
    {IF_FUNC,      "Функциональность (число команд, функции)",    "combo_Func",      true},
    {IF_LINE,      "Тип и параметры линейных интерфейсов",        "combo_Line",      true},
    {IF_VERDATE,   "Версия ВПО и дата обновления",                "combo_VerDate",   true},
    {IF_CONFDATE,  "Дата обновления параметров",                  "combo_ConfDate",  true},
};
// clang-format on
static_assert(std::size(kInfo) == std::size(kInfoTexts));

TEST(PassportLayout, FieldsOffsetsAndTexts) {
  zltest::expectLayout(kInfo, 3825, "TINFO");
  EXPECT_EQ(SIZE_INFO, 3825);
  const auto& defs = passport::fields();
  ASSERT_EQ(defs.size(), std::size(kInfoTexts));
  for (size_t i = 0; i < defs.size(); ++i) {
    const InfoText& t = kInfoTexts[i];
    EXPECT_EQ(defs[i].field, t.field) << kInfo[i].name;
    EXPECT_STREQ(defs[i].name, kInfo[i].name);
    EXPECT_EQ(QString::fromUtf8(defs[i].label), QString::fromUtf8(t.label)) << kInfo[i].name;
    EXPECT_STREQ(defs[i].history, t.history) << kInfo[i].name;
    EXPECT_EQ(passport::STR_COMBO().value(int(i)), QLatin1String(t.history)) << kInfo[i].name;
    EXPECT_EQ(defs[i].device, t.device) << kInfo[i].name;
  }
}

// Byte 0 of a field is the text's length in bytes, the UTF-8 text follows.
TEST(PassportLayout, FieldsFoundByTheirMarkers) {
  for (size_t i = 0; i < std::size(kInfo); ++i) {
    const zltest::FieldRow<TINFO>& r = kInfo[i];
    const QString text = QStringLiteral("поле %1 №%2").arg(QLatin1String(r.name)).arg(i + 1);
    const QByteArray utf8 = text.toUtf8();
    QByteArray raw(3825, '\0');
    raw[r.offset] = char(utf8.size());
    raw.replace(r.offset + 1, int(utf8.size()), utf8);

    TINFO info;
    ASSERT_TRUE(passport::fromBytes(info, raw)) << r.name;
    for (size_t k = 0; k < std::size(kInfoTexts); ++k)
      EXPECT_EQ(passport::fieldText(info, kInfoTexts[k].field), k == i ? text : QString())
          << r.name << " read as " << kInfo[k].name;

    TINFO stored;
    passport::setFieldText(stored, kInfoTexts[i].field, text);
    EXPECT_TRUE(passport::toBytes(stored) == raw) << r.name << ": stored elsewhere";
  }
}

}  // namespace
