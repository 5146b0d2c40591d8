#pragma once
// The unit's passport: fifteen short strings kept as one raw record, its
// field table, the mandatory-field check, the defaults for a connected unit,
// the per-field histories and the passport file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// One short string: byte 0 the length (0..254), then the UTF-8 text.
constexpr int INFO_FIELD_SIZE = 255;
constexpr int INFO_FIELD_MAX = 254;
constexpr int INFO_FIELD_COUNT = 15;

#pragma pack(push, 1)
struct TINFO {
  uint8_t USER[INFO_FIELD_SIZE] = {};       // 0
  uint8_t PHONE[INFO_FIELD_SIZE] = {};      // 255
  uint8_t MAIL[INFO_FIELD_SIZE] = {};       // 510
  uint8_t DEVNUM[INFO_FIELD_SIZE] = {};     // 765
  uint8_t DEVDATE[INFO_FIELD_SIZE] = {};    // 1020
  uint8_t PLACEPS[INFO_FIELD_SIZE] = {};    // 1275
  uint8_t PLACEVL[INFO_FIELD_SIZE] = {};    // 1530
  uint8_t PLACEOW[INFO_FIELD_SIZE] = {};    // 1785
  uint8_t COMPLECT[INFO_FIELD_SIZE] = {};   // 2040
  uint8_t PLACEDATE[INFO_FIELD_SIZE] = {};  // 2295
  uint8_t VENDOR[INFO_FIELD_SIZE] = {};     // 2550
  uint8_t FUNC[INFO_FIELD_SIZE] = {};       // 2805
  uint8_t LINE[INFO_FIELD_SIZE] = {};       // 3060
  uint8_t VERDATE[INFO_FIELD_SIZE] = {};    // 3315
  uint8_t CONFDATE[INFO_FIELD_SIZE] = {};   // 3570
};
#pragma pack(pop)
constexpr int SIZE_INFO = 3825;
static_assert(sizeof(TINFO) == SIZE_INFO);

// Fields in record order.
enum InfoField : int {
  IF_USER, IF_PHONE, IF_MAIL, IF_DEVNUM, IF_DEVDATE, IF_PLACEPS, IF_PLACEVL, IF_PLACEOW,
  IF_COMPLECT, IF_PLACEDATE, IF_VENDOR, IF_FUNC, IF_LINE, IF_VERDATE, IF_CONFDATE,
};

struct InfoFieldDef {
  InfoField field;
  const char* name;     // "DEVNUM"
  const char* label;    // caption in the passport window (UTF-8)
  const char* history;  // history key, STR_COMBO
  bool device;          // editable only while a unit is connected
  bool mandatoryOffline;  // red "*": required when no unit is connected
};

namespace passport {

const std::array<InfoFieldDef, INFO_FIELD_COUNT>& fields();
// The history keys in field order ("combo_User" ...).
QStringList STR_COMBO();

// Text of a field (the stored length, clamped to 254, decoded from UTF-8).
QString fieldText(const TINFO& info, InfoField f);
// Stores a text: trimmed, cut to 254 bytes at the last whole UTF-8 character.
void setFieldText(TINFO& info, InfoField f, const QString& text);
// The UTF-8 bytes of a text cut to at most max bytes without splitting a character.
QByteArray cutUtf8(const QString& text, int max = INFO_FIELD_MAX);

void CLEAR_INFO(TINFO& info);
// Mandatory fields missing: linked → DEVNUM; otherwise USER, PLACEPS, PLACEVL, PLACEOW.
bool missingMandatory(const TINFO& info, bool linked);
extern const char* const EMPTY_INFO_TEXT;  // "Не заполнены обязательные поля паспортизации!"

// Raw record <-> bytes.
QByteArray toBytes(const TINFO& info);
bool fromBytes(TINFO& info, const QByteArray& bytes);  // false unless exactly 3825 bytes

// History files: "Files/<key>.br", one value per line.
QStringList loadHistory(const QString& filesDir, const QString& key);
bool saveHistory(const QString& filesDir, const QString& key, const QStringList& items);
// ADD_USER_NAME on a plain list: the value (trimmed name, or the trimmed
// current text when the name is empty) is appended when no item matches it
// trimmed. Returns whether it was already there; *selected gets the value.
bool addToHistory(QStringList& items, const QString& name, const QString& currentText, QString* selected = nullptr);

}  // namespace passport
