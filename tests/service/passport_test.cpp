// The passport record, its mandatory fields, the defaults for a connected
// unit, the passport file and the per-field histories.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>

#include "core/passport.h"
#include "service/passport_controller.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Checks the passport record and the controller that fills, saves and loads it. The passport
// functions work on a bare TINFO: they trim and cut text, test the mandatory fields and keep the
// histories. PassportController applies them to the record in a shared TStore, where LINKED
// decides which fields are mandatory. A scripted prompt stands in for the user: its queued inputs
// and files are the answers, and the captions and messages it records show what was asked. File
// tests work in a temporary directory.
TEST(Passport, FieldLayout) {
  EXPECT_EQ(offsetof(TINFO, USER), 0u);
  EXPECT_EQ(offsetof(TINFO, DEVNUM), 765u);
  EXPECT_EQ(offsetof(TINFO, PLACEOW), 1785u);
  EXPECT_EQ(offsetof(TINFO, CONFDATE), 3570u);
  EXPECT_EQ(passport::STR_COMBO().size(), 15);
  EXPECT_EQ(passport::STR_COMBO().first(), QStringLiteral("combo_User"));
  EXPECT_EQ(passport::STR_COMBO().last(), QStringLiteral("combo_ConfDate"));
  TINFO info;
  passport::setFieldText(info, IF_DEVNUM, QStringLiteral("  Зарник-17 "));
  EXPECT_EQ(info.DEVNUM[0], 15);  // trimmed: six two-byte letters and "-17"
  EXPECT_EQ(passport::fieldText(info, IF_DEVNUM), QStringLiteral("Зарник-17"));
  EXPECT_EQ(info.PLACEPS[0], 0);
}

TEST(Passport, LongTextsAreCutAtWholeCharacters) {
  // A field is 255 bytes with the length in its first byte, so at most 254 bytes of UTF-8 fit. The
  // cut falls back to the last whole character: for "a" and two-byte letters that is 1 + 126*2 =
  // 253.
  struct Case {
    QString text;
    int bytes;
  } cases[] = {
      {QString(300, QLatin1Char('a')), 254},
      {QString(127, QChar(0x0416)), 254},                          // "Ж" x127: exactly 254 bytes
      {QStringLiteral("a") + QString(200, QChar(0x0416)), 253},    // the 128th letter would be split: dropped
      {QString(100, QChar(0x20AC)), 252},                          // three-byte "€": 84 whole ones
      {QStringLiteral("ab") + QString(100, QChar(0x1F600)), 254},  // four-byte: 2 + 63*4
  };
  for (const Case& c : cases) {
    TINFO info;
    passport::setFieldText(info, IF_USER, c.text);
    EXPECT_EQ(info.USER[0], c.bytes);
    const QString back = passport::fieldText(info, IF_USER);
    // What is read back must be an unchanged beginning of the input. A character cut in half would
    // decode to the replacement character, which the next check rules out.
    EXPECT_TRUE(c.text.startsWith(back));
    EXPECT_FALSE(back.contains(QChar::ReplacementCharacter));
  }
}

TEST(Passport, MandatoryFields) {
  // Builds a record in which only the listed fields are filled, so a row states exactly what is
  // present.
  auto with = [](std::initializer_list<InfoField> filled) {
    TINFO i;
    for (InfoField f : filled) passport::setFieldText(i, f, QStringLiteral("x"));
    return i;
  };
  // Without a link USER, PLACEPS, PLACEVL and PLACEOW are all required and the serial number does
  // not help. With a link the serial number alone decides. Blanks count as empty because the text
  // is trimmed when stored.
  struct Case {
    const char* what;
    TINFO info;
    bool linked;
    bool missing;
  } cases[] = {
      {"offline, owner missing", with({IF_USER, IF_PLACEPS, IF_PLACEVL}), false, true},
      {"offline, all four", with({IF_USER, IF_PLACEPS, IF_PLACEVL, IF_PLACEOW}), false, false},
      {"offline, serial number does not count", with({IF_DEVNUM}), false, true},
      {"linked, serial number only", with({IF_DEVNUM}), true, false},
      {"linked, no serial number", with({IF_USER, IF_PLACEPS, IF_PLACEVL, IF_PLACEOW}), true, true},
      {"blank is empty", [] { TINFO i; passport::setFieldText(i, IF_DEVNUM, QStringLiteral("   ")); return i; }(), true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(passport::missingMandatory(c.info, c.linked), c.missing) << c.what;

  TStore store;
  ScriptedPrompt prompt;
  PassportController ctl(store, prompt, [] { return QString(); });
  // PLACEOW is left blank, so the check fails and shows one message. The same record passes once a
  // unit is linked and the serial number is set, and the message count stays at 1.
  store.PASSPORT.INFO = with({IF_USER, IF_PLACEPS, IF_PLACEVL});
  EXPECT_TRUE(ctl.EMPTY_INFO());
  EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Не заполнены обязательные поля паспортизации!")});
  store.LINKED = true;
  passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("5"));
  EXPECT_FALSE(ctl.EMPTY_INFO());
  EXPECT_EQ(prompt.messages.size(), 1);
}

TEST(Passport, DefaultsForConnectedUnit) {
  TStore store;
  ScriptedPrompt prompt;
  PassportController ctl(store, prompt, [] { return QString(); });
  store.LINKED = true;
  // This name does not survive: the record's USER is empty, so the call puts the unauthorised name
  // both here and in the record.
  store.S_USER = QStringLiteral("Петров");
  prompt.inputs.push_back({true, QStringLiteral(" 12345 ")});
  ctl.INFO_FROM_CONTEXT(QStringLiteral("Тх 7.0"), QStringLiteral("Передатчик"));
  // A reference, so the checks after the second call see the record as it is then.
  const TINFO& i = store.PASSPORT.INFO;
  EXPECT_EQ(store.S_USER, QStringLiteral("Неавторизованный пользователь"));  // USER was empty
  EXPECT_EQ(passport::fieldText(i, IF_USER), QStringLiteral("Неавторизованный пользователь"));
  EXPECT_EQ(prompt.inputCaptions, QStringList{QStringLiteral("Неавторизованный пользователь|Введите серийный номер")});
  EXPECT_EQ(store.PASSPORT.S_NUM, QStringLiteral("12345"));
  EXPECT_EQ(passport::fieldText(i, IF_DEVNUM), QStringLiteral("12345"));
  EXPECT_EQ(passport::fieldText(i, IF_VENDOR), QStringLiteral("ЗОЛОТНИКПРОМ"));
  EXPECT_EQ(passport::fieldText(i, IF_VERDATE), QStringLiteral("Тх 7.0"));
  EXPECT_EQ(passport::fieldText(i, IF_COMPLECT), QStringLiteral("Передатчик"));
  EXPECT_TRUE(prompt.messages.isEmpty());

  // Filled fields are kept; a second run asks nothing.
  passport::setFieldText(store.PASSPORT.INFO, IF_VENDOR, QStringLiteral("Другой"));
  // A different version text is passed on purpose: VERDATE was filled by the first call and has to
  // keep the old one.
  ctl.INFO_FROM_CONTEXT(QStringLiteral("Тх 7.1"), QStringLiteral("-"));
  EXPECT_EQ(passport::fieldText(i, IF_VENDOR), QStringLiteral("Другой"));
  EXPECT_EQ(passport::fieldText(i, IF_VERDATE), QStringLiteral("Тх 7.0"));
  EXPECT_EQ(prompt.inputCaptions.size(), 1);

  // Cancelling the serial-number prompt leaves it empty and says so.
  TStore s2;
  // No input is queued, so the prompt counts as cancelled.
  ScriptedPrompt p2;
  PassportController c2(s2, p2, [] { return QString(); });
  s2.S_USER = QStringLiteral("Иванов");
  passport::setFieldText(s2.PASSPORT.INFO, IF_USER, QStringLiteral("Иванов"));
  c2.INFO_FROM_CONTEXT(QString(), QString());
  EXPECT_EQ(passport::fieldText(s2.PASSPORT.INFO, IF_DEVNUM), QString());
  EXPECT_EQ(s2.PASSPORT.S_NUM, QString());
  EXPECT_EQ(p2.messages, QStringList{QStringLiteral("Не задан серийный номер")});
  EXPECT_EQ(p2.inputCaptions, QStringList{QStringLiteral("Иванов|Введите серийный номер")});
  // The field offers nothing made up: pressing OK on it names no archive.
  EXPECT_EQ(p2.inputDefaults, QStringList{QString()});
  // The number typed last for this unit is offered again.
  s2.PASSPORT.S_NUM = QStringLiteral("A-17");
  c2.INFO_FROM_CONTEXT(QString(), QString());
  EXPECT_EQ(p2.inputDefaults.value(1), QStringLiteral("A-17"));
}

// What the engineer typed in the passport stands: a fill from the context
// (the read-all's, the save offer's) touches only blank fields, and the
// serial number typed is the one that names the archive.
TEST(Passport, TypedFieldsStandAndTheTypedSerialNamesTheArchive) {
  TStore store;
  ScriptedPrompt prompt;
  PassportController ctl(store, prompt, [] { return QString(); });
  store.LINKED = true;
  store.S_USER = QStringLiteral("Неавторизованный пользователь");
  passport::setFieldText(store.PASSPORT.INFO, IF_USER, QStringLiteral("Иванов И.И."));
  passport::setFieldText(store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("SN-7001"));
  passport::setFieldText(store.PASSPORT.INFO, IF_COMPLECT, QStringLiteral("свой комплект"));
  // The second run shows that repeating the fill changes nothing, including the vendor that the
  // first run put in.
  for (int run = 0; run < 2; ++run) {
    ctl.INFO_FROM_CONTEXT(QStringLiteral("Тх 7.0"), QStringLiteral("Передатчик"));
    const TINFO& i = store.PASSPORT.INFO;
    EXPECT_EQ(passport::fieldText(i, IF_USER), QStringLiteral("Иванов И.И.")) << run;
    EXPECT_EQ(passport::fieldText(i, IF_DEVNUM), QStringLiteral("SN-7001")) << run;
    EXPECT_EQ(passport::fieldText(i, IF_COMPLECT), QStringLiteral("свой комплект")) << run;
    EXPECT_EQ(passport::fieldText(i, IF_VENDOR), QStringLiteral("ЗОЛОТНИКПРОМ")) << run;  // blank: filled
    // S_NUM is taken over from the typed DEVNUM without asking, so the record and the archive name
    // agree.
    EXPECT_EQ(store.PASSPORT.S_NUM, QStringLiteral("SN-7001")) << run;
    EXPECT_EQ(store.PASSPORT.nameSerial(true), QStringLiteral("SN-7001")) << run;
  }
  EXPECT_TRUE(prompt.inputCaptions.isEmpty()) << "a typed number is not asked for";
}

TEST(Passport, PassportFileOfExactSizeOnly) {
  QTemporaryDir tmp;
  const QString files = tmp.filePath(QStringLiteral("Files/"));
  TStore store;
  ScriptedPrompt prompt;
  PassportController ctl(store, prompt, [&] { return files; });
  passport::setFieldText(store.PASSPORT.INFO, IF_PLACEVL, QStringLiteral("ВЛ 110 кВ"));
  // Without a window the record is written as it stands.
  ASSERT_TRUE(ctl.FILESAVEINFO());
  QFile f(files + QStringLiteral("Info_id.br"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  f.close();
  // The file is the bare record with nothing before or after it, which is why its size alone can
  // reject a wrong file.
  EXPECT_EQ(saved, passport::toBytes(store.PASSPORT.INFO));

  // One byte short of 3825, one byte over, and an empty file. This loop has to come before the
  // good load, since that load raises FLAG_LOAD_PARAM and nothing here lowers it again.
  for (int size : {3824, 3826, 0}) {
    QFile bad(files + QStringLiteral("bad.br"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(size, 'z'));
    bad.close();
    const TINFO before = store.PASSPORT.INFO;
    // The name is given without an extension; the load adds ".br" itself.
    EXPECT_FALSE(ctl.FILELOADINFO(files, QStringLiteral("bad"))) << size;
    EXPECT_EQ(passport::toBytes(store.PASSPORT.INFO), passport::toBytes(before));
    EXPECT_FALSE(store.FLAG_LOAD_PARAM);
  }
  // Emptied first, so the text checked after the load can come only from the file.
  passport::CLEAR_INFO(store.PASSPORT.INFO);
  prompt.openFiles.push_back(files + QStringLiteral("Info_id.br"));
  EXPECT_TRUE(ctl.FILELOADINFO());
  EXPECT_EQ(prompt.openCaptions, QStringList{QStringLiteral("Загрузка файла паспортизации")});
  EXPECT_EQ(passport::fieldText(store.PASSPORT.INFO, IF_PLACEVL), QStringLiteral("ВЛ 110 кВ"));
  EXPECT_TRUE(store.FLAG_LOAD_PARAM);
  EXPECT_FALSE(ctl.FILELOADINFO());  // cancelled
}

TEST(Passport, HistoryAddsTrimmedValuesOnce) {
  QStringList items{QStringLiteral("Петров")};
  QString sel;
  // The result is true when the value is already in the list. False covers both a value just added
  // and a blank one that is ignored, so it does not by itself mean that the list grew.
  EXPECT_FALSE(passport::addToHistory(items, QString(), QStringLiteral("  Сидоров  "), &sel));
  EXPECT_EQ(sel, QStringLiteral("Сидоров"));
  EXPECT_TRUE(passport::addToHistory(items, QString(), QStringLiteral("Сидоров "), &sel));
  // The second argument wins when it is not blank: " Петров" is trimmed and found, and "other" is
  // not added, as the final list shows.
  EXPECT_TRUE(passport::addToHistory(items, QStringLiteral(" Петров"), QStringLiteral("other")));
  EXPECT_FALSE(passport::addToHistory(items, QString(), QStringLiteral("   ")));
  EXPECT_EQ(items, (QStringList{QStringLiteral("Петров"), QStringLiteral("Сидоров")}));

  QTemporaryDir tmp;
  // The directory does not exist yet, so saving has to create it.
  const QString dir = tmp.filePath(QStringLiteral("Files"));
  ASSERT_TRUE(passport::saveHistory(dir, QStringLiteral("combo_User"), items));
  EXPECT_EQ(passport::loadHistory(dir, QStringLiteral("combo_User")), items);
  // No file was written for this key, and loading it gives an empty list.
  EXPECT_EQ(passport::loadHistory(dir, QStringLiteral("combo_Phone")), QStringList());
}

}  // namespace
