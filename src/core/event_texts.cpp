/*
 * Turns an event record into a Russian description, with one builder for each pairing of unit kind
 * and record generation. A builder reduces the type byte to one class through eventClass, uses the
 * EVENT byte as an index into that class's table, and appends DATA where it carries a number. The
 * version-7 builders put a semicolon between description and number, the old ones run them
 * together. Table lookups are unchecked, so a builder tests the code's range first, and those
 * limits must agree with the asserted table sizes. No state is kept between calls.
 */
#include "core/event_texts.h"

namespace {

// ---------------------------------------------------------------- transmitter
const char* const kPrdSysV7[] = {
    "Старт процессора",
    "Ввод аппарата в работу",
    "Вывод аппарата из работы",
    "Отказ в доступе (неправильный ввод пароля)",
    "Доступ разрешён (правильный ввод пароля)",
    "Сброс индикаций",
    "",
    "Сохранение параметров",
    "Ручная смена времени",
    "Выключение аппарата",
    "Включение реле неисправности",
    "Выключение реле неисправности",
    "Загрузка ПО вер. ",
    "Переключение на ПО вер. ",
};
// Ends at code 11: the old builders have no case for codes 12 and 13, which report software
// loading and switching in version 7.
const char* const kPrdSysOld[] = {
    "Старт процессора",
    "Ввод аппарата в работу",
    "Вывод аппарата из работы",
    "Отказ в доступе (неправильный ввод пароля)",
    "Доступ разрешён (правильный ввод пароля)",
    "Сброс индикаций",
    "",
    "Сохранение параметров",
    "Ручная смена времени",
    "Выключение аппарата",
    "Включение реле аварии",
    "Выключение реле аварии",
};
// Shared by both transmitter generations, so a wording change shows in old and version-7 texts
// alike. The trailing space matters to the old form, which appends the number directly: code 0
// with data 5 gives "Начало передачи ПА 05".
const char* const kPrdPa[] = {
    "Начало передачи ПА ",
    "Конец  передачи  ПА ",
    "Начало передачи ретранслируемой ПА ",
    "Конец  передачи  ретранслируемой ПА ",
    "Принята к рассмотрению заблокированная ПА ",
    "Прохождение команды через ретрансляцию",
    "Начало режима форсировки",
    "Конец  режима форсировки",
    "Начало воздействия на входе № ",
    "Конец воздействия на входе № ",
};
// The position in the table is the event code, so an entry may be reworded but not moved. One text
// serves both the fault that appears and the fault that clears; the builder puts the prefix in
// front.
const char* const kPrdAlarmV7[] = {
    "Неисправность: Основной процессор",
    "Предупреждение: Дополнительный процессор",
    "Неисправность: Ошибка Контрольной Суммы",
    "Неисправность: блок ГЕН",
    "Предупреждение: блок ТЧ",
    "Предупреждение: Сигнал ЦС",
    "Предупреждение: компаратор Low",
    "Неисправность: блок КС",
    "Неисправность: Uref",
    "Неисправность: блок БП",
    "Неисправность: блок ВХ ",
    "Неисправность: вход № ",
    "Предупреждение: блок БИ",
    "Неисправность: шина ВУ",
    "Предупреждение: блок УМ",
    "Неисправность: Uвых равно нулю",
    "Предупреждение: Нагрузка выхода УМ",
    "Неисправность: перегрев радиаторов УМ",
    "Предупреждение: часы RTC",
    "Неисправность: сигнал ЦС",
    "Неисправность: блокировка входа передатчика",
    "Воздействие на блокированный вход ",
};
// Uses the same 22 codes as the version-7 table. The old builder adds the data without a
// separator, so code 10 with data 3 contains "Неисправен блок ВХ 3".
const char* const kPrdAlarmOld[] = {
    "Неисправность основного процессора блока ПРЦ",
    "Неисправность дополнительного процессора блока ПРЦ",
    "Ошибка контрольной суммы при чтении EEPROM",
    "Неисправен блок ГЕН",
    "Ошибка цифрового стыка или блока ТЧ",
    "Входящая линия цифрового стыка пуста",
    "В блоке ТЧ сработал компаратор \"Low\"",
    "Неисправен блок КС",
    "Ошибка формирования напряжения Uref",
    "БП выдал сигнал Fault",
    "Неисправен блок ВХ ",
    "Неисправен конкретный вход ",
    "Неисправен блок БИ",
    "Неисправна шина ВУ",
    "Неисправен блок УМ",
    "Выходное напряжение равно нулю",
    "Выходное напряжение не в норме",
    "Температура радиаторов вышла за пределы нормы",
    "Ошибка часов реального времени",
    "сигнал ЦС ",
    "блокировка входа передатчика",
    "Воздействие на блокированный вход ",
};

// ---------------------------------------------------------------- receiver
const char* const kPrmSysV7[] = {
    "Старт процессора",
    "Новый режим : ",
    "",
    "Отказ в доступе (неправильный ввод пароля)",
    "Доступ разрешён (правильный ввод пароля)",
    "Сброс индикаций",
    "При дублировании канала произошло переключение на ВЧ канал",
    "Сохранение параметров",
    "Ручная смена времени",
    "Выключение аппарата",
    "Включение реле неисправности",
    "Выключение реле неисправности",
    "Загрузка ПО вер. ",
    "Переключение на ПО вер. ",
};
const char* const kPrmSysOld[] = {
    "Старт процессора",
    "Новый режим : ",
    "",
    "Отказ в доступе (неправильный ввод пароля)",
    "Доступ разрешён (правильный ввод пароля)",
    "Сброс индикаций",
    "При дублировании канала произошло переключение на ВЧ канал",
    "Сохранение параметров",
    "Ручная смена времени",
    "Выключение аппарата",
    "Включение реле аварии",
    "Выключение реле аварии",
};
// Codes 8 and 9, a command relay closing and opening, exist only in this generation; the old
// receiver table stops at code 7.
const char* const kPrmPaV7[] = {
    "Начало приёма разрешённой ПА ",
    "Конец приёма разрешённой ПА ",
    "Начало передачи в ЦС разрешённой ПА ",
    "Конец передачи в ЦС разрешённой ПА ",
    "Принята к рассмотрению заблокированная ПА ",
    "Превышена длительность приёма команды ПА ",
    "Принята к рассмотрению при отсутствии КЧ частота КПА ",
    "Распознана КЧ ",
    "Замкнулось реле команды № ",
    "Разомкнулось реле команды № ",
};
const char* const kPrmPaOld[] = {
    "Начало приёма разрешённой ПА ",
    "Конец приёма разрешённой ПА ",
    "Начало передачи в ЦС разрешённой ПА ",
    "Конец передачи в ЦС разрешённой ПА ",
    "Принята к рассмотрению заблокированная ПА ",
    "Превышена длительность приёма команды ПА ",
    "Принята к рассмотрению при отсутствии КЧ частота КПА ",
    "Распознана КЧ ",
};
const char* const kPrmAlarmV7[] = {
    "Неисправность: Основной процессор",
    "Предупреждение: Дополнительный процессор",
    "Неисправность: Контрольная Сумма",
    "Неисправность: блок ГЕН",
    "Неисправность: Запрещённая F- ",
    "Неисправность: Длительная КПА ",
    "Неисправность: блок ТЧ",
    "Предупреждение: Ошибка ЦС",
    "Неисправность: блок КС",
    "Неисправность: Ошибка Uком",
    "Неисправность: Блок БП",
    "Неисправность: блок ВЫХ ",
    "Неисправность: Реле № ",
    "Неисправность: Шина ВУ",
    "Предупреждение: блок БИ",
    "Предупреждение: Отсутствие КЧ ",
    "Неисправность: Нет КЧ",
    "Предупреждение: компаратор High ",
    "Предупреждение: компаратор Low ",
    "Неисправность:  компаратор Low ",
    "Предупреждение: Часы RTC",
    "Предупреждение: Сигнал ЦС",
    "Неисправность:  Сигнал ЦС",
    "Предупреждение: переключение на ВЧ канал",
    "Предупреждение: канал ТПФ",
    " Помеха - шум на линии",
};
// Codes 15 and 16 have to stay on the two КЧ entries in both receiver alarm tables, because the
// builders test for these numbers to show the data as milliseconds.
const char* const kPrmAlarmOld[] = {
    "Неисправность основного процессора блока ПРЦ",
    "Неисправность дополнительного процессора блока ПРЦ",
    "Ошибка контрольной суммы при чтении EEPROM",
    "Неисправен блок ГЕН",
    "Пришла блокированная ПА ",
    "Команда затянулась ",
    "Неисправен блок ТЧ",
    "Ошибка при работе ЦС",
    "Неисправен блок КС",
    "Ошибка формирования напр. Ukom",
    "БП выдал сигнал Fault",
    "Неисправен блок ВЫХ ",
    "Неисправен конкретный выход реле ",
    "Неисправна шина ВУ",
    "Неисправен блок БИ",
    "Нет КЧ (предупреждение)",
    "Нет КЧ (авария)",
    "В блоке ТЧ сработал компаратор High ",
    "В блоке ТЧ сработал компаратор Low ",
    "В блоке ТЧ сработал компаратор Low! ",
    "ошибка часов реального времени",
    "Входящая линия ЦС пуста",
    "Входящая линия ЦС пуста (авария)",
    "При дублировании канала произошло переключение на ВЧ канал",
    "Шум в канала ТПФ",
    " Помеха - шум на линии",
};

// These counts repeat the limits written as plain numbers in the builders, such as code < 10 and
// code < 22. A table that changes length stops the build here, a reminder to change the matching
// range tests too.
static_assert(std::size(kPrdSysV7) == 14 && std::size(kPrdPa) == 10 && std::size(kPrdAlarmV7) == 22);
static_assert(std::size(kPrmSysV7) == 14 && std::size(kPrmPaV7) == 10 && std::size(kPrmAlarmV7) == 26);
static_assert(std::size(kPrdSysOld) == 12 && std::size(kPrdAlarmOld) == 22);
static_assert(std::size(kPrmSysOld) == 12 && std::size(kPrmPaOld) == 8 && std::size(kPrmAlarmOld) == 26);

// The spans refer to the static arrays above and copy no text.
const TEventTextTables kPrdV7{kPrdSysV7, kPrdPa, kPrdAlarmV7};
const TEventTextTables kPrdOld{kPrdSysOld, kPrdPa, kPrdAlarmOld};
const TEventTextTables kPrmV7{kPrmSysV7, kPrmPaV7, kPrmAlarmV7};
const TEventTextTables kPrmOld{kPrmSysOld, kPrmPaOld, kPrmAlarmOld};

QString u(const char* s) { return QString::fromUtf8(s); }
// There is no bounds check here or in pa and alarm: the caller must already know that i lies
// inside the table.
QString sys(const TEventTextTables& t, int i) { return u(t.ARRSYS[size_t(i)]); }
QString pa(const TEventTextTables& t, int i) { return u(t.ARRPA[size_t(i)]); }
QString alarm(const TEventTextTables& t, int i) { return u(t.ARRALARM[size_t(i)]); }

// Two-digit data: a leading "0" below 10.
QString twoDigit(uint8_t d) { return d < 10 ? QStringLiteral("0") + QString::number(d) : QString::number(d); }
QString hex2(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }
// Splits the byte at its decimal tens: 53 gives ";5 . 3". Above 99 the first part grows to two
// digits, so 255 gives ";25 . 5".
QString versionData(uint8_t d) { return QString::asprintf(";%d . %d", d / 10, d % 10); }

// The class that decides: the first of 0x10, 0x20, 0x40, 0x80 that is set.
uint8_t eventClass(uint8_t tip) {
  // The order settles type bytes with several class bits: 0x50 counts as a system event and 0xC0
  // as an alarm that appears. The low bits play no part, so 0x41 gives 0x40.
  for (uint8_t m : {MSK_EV_SYS, MSK_EV_KPA, MSK_EV_ALRM_ON, MSK_EV_ALRM_OFF})
    if (tip & m) return m;
  // Zero matches no case label, so a record without a class bit reaches the default branch of the
  // builder.
  return 0;
}

QString unknownRx(uint8_t tip, uint8_t code, uint8_t data) {
  // Fixed two-digit hex keeps the three bytes readable: type 0x10, code 2, data 0 ends in
  // "тип=$10, код=$02, данные=$00".
  return QStringLiteral("Неизвестное событие: тип=$") + hex2(tip) + QStringLiteral(", код=$") + hex2(code) +
         QStringLiteral(", данные=$") + hex2(data);
}

// Two flags are needed because the builders punctuate differently: the version-7 transmitter ends
// all these texts with a semicolon, the version-7 receiver only the password and unknown-data
// texts, and the old builders none. Data 1 to 3 extend table entry 7, while the other texts are
// fixed and the same for both unit kinds.
QString saveText(const TEventTextTables& t, uint8_t data, bool semicolonOnKinds, bool semicolonOnOthers) {
  const QString end = semicolonOnKinds ? QStringLiteral(";") : QString();
  const QString endOther = semicolonOnOthers ? QStringLiteral(";") : QString();
  switch (data) {
    case 1: return sys(t, 7) + QStringLiteral(" аппарата") + end;
    case 2: return sys(t, 7) + QStringLiteral(" команд") + end;
    case 3: return sys(t, 7) + QStringLiteral(" локальной сети") + end;
    case 4: return QStringLiteral("Сохранение нового пароля") + endOther;
    default: return QStringLiteral("Сохранение неизвестных данных") + endOther;
  }
}

}  // namespace

// The reference is to a constant with static storage, so it stays valid while the program runs.
const TEventTextTables& eventTextTables(TEventTextKind kind, TEventGen gen) {
  if (kind == TEventTextKind::Tx) return gen == TEventGen::V7 ? kPrdV7 : kPrdOld;
  return gen == TEventGen::V7 ? kPrmV7 : kPrmOld;
}

// The semicolon inside the result separates the description column from the number column of the
// displayed line, so it is written even when no number follows. Unlike the receiver, this builder
// answers most unknown codes with an empty string.
QString STREVENTPRD(const TEVENT_V7& ev) {
  const TEventTextTables& t = kPrdV7;
  const int code = ev.EVENT;
  const uint8_t d = ev.DATA;
  switch (eventClass(ev.TIP)) {
    case MSK_EV_SYS:
      if (code <= 6 || (code >= 9 && code <= 11)) return sys(t, code) + QStringLiteral(";");
      if (code == 7) return saveText(t, d, true, true);
      if (code == 8) {
        if (d == 1) return sys(t, 8) + QStringLiteral(", старое время;");
        if (d == 2) return sys(t, 8) + QStringLiteral(", новое время;");
        // A time change is recorded with data 1 or 2 for the old and the new time; other data
        // gives no text.
        return QString();
      }
      if (code == 12 || code == 13) return sys(t, code) + versionData(d);
      return QString();
    case MSK_EV_KPA:
      if (code < 10) {
        QString s = pa(t, code) + QStringLiteral(";");
        // Numbers outside 1..64 are dropped and the column stays empty: data 5 adds "05", data 0
        // or 65 adds nothing.
        if (d >= 1 && d <= 64) s += twoDigit(d);
        return s;
      }
      return QString();
    case MSK_EV_ALRM_ON:
    case MSK_EV_ALRM_OFF: {
      // With both alarm bits set the event counts as appearing, in line with the order in
      // eventClass.
      const QString head = ev.TIP & MSK_EV_ALRM_ON ? QStringLiteral("появилась: ") : QStringLiteral("исчезла:  ");
      if (code < 22) {
        QString s = head + alarm(t, code) + QStringLiteral(";");
        if (d >= 1 && d <= 32) s += QString::number(d);
        return s;
      }
      // Here the number column carries the event code, not DATA: code 30 gives "Неизвестное
      // событие; 30;".
      return QString::asprintf("Неизвестное событие; %d;", code);
    }
    default:
      return QString();
  }
}

// Records with no text of their own come back as a dump of their three bytes, so no receiver event
// is shown blank.
QString STREVENTPRM(const TEVENT_V7& ev) {
  const TEventTextTables& t = kPrmV7;
  const int code = ev.EVENT;
  const uint8_t d = ev.DATA;
  // Built before the switch because several branches return it.
  const QString unknown = unknownRx(ev.TIP, ev.EVENT, ev.DATA);
  switch (eventClass(ev.TIP)) {
    case MSK_EV_SYS:
      switch (code) {
        case 0: case 3: case 4: case 5: case 6: case 9: case 10: case 11:
          return sys(t, code) + QStringLiteral(";");
        case 1:
          if (d == 0) return sys(t, 1) + QStringLiteral(" - Выведен;");
          if (d == 1) return sys(t, 1) + QStringLiteral(" - Готов;");
          if (d == 2) return sys(t, 1) + QStringLiteral(" - Введён;");
          // Modes 3 and 4 have no name and appear as a bare number; higher values leave the number
          // column empty.
          if (d == 3 || d == 4) return sys(t, 1) + QStringLiteral(";") + QString::number(d);
          return sys(t, 1) + QStringLiteral(";");
        case 7:
          return saveText(t, d, false, true);
        case 8:
          if (d == 1) return sys(t, 8) + QStringLiteral(", старое время;");
          if (d == 2) return sys(t, 8) + QStringLiteral(", новое время;");
          return unknown;
        case 12: case 13:
          return sys(t, code) + versionData(d);
        default:
          return unknown;  // code 2 and 14 on
      }
    case MSK_EV_KPA:
      if (code < 10) {
        QString s = pa(t, code) + QStringLiteral(";");
        if (d >= 1 && d <= 64) s += twoDigit(d);
        return s;
      }
      return unknown;
    case MSK_EV_ALRM_ON:
    case MSK_EV_ALRM_OFF: {
      const bool on = ev.TIP & MSK_EV_ALRM_ON;
      // This test must come before the call to alarm, which would otherwise read past the 26
      // entries.
      if (code >= 26) return unknown;
      QString s = (on ? QStringLiteral("появилась:  ") : QStringLiteral("исчезла:    ")) + alarm(t, code) +
                  QStringLiteral(";");
      // The receiver shows alarm data only when the type byte's data flag is set; the transmitter
      // builders go by the range 1..32 alone.
      if ((ev.TIP & PRZN_DATA_EV) && d >= 1 && d <= 32) {
        // For these two codes DATA counts steps of 32 ms: 5 gives " 160 мс" and the largest
        // accepted value, 32, gives " 1024 мс". A cleared alarm also gets a closing semicolon.
        if (code == 15 || code == 16)
          s += on ? QString::asprintf(" %d мс", d * 32) : QString::asprintf(" %d мс;", d * 32);
        else
          s += on ? QString::asprintf(" %d", int(d)) : QString::asprintf(" %d;", int(d));
      }
      return s;
    }
    default:
      return unknown;
  }
}

// Follows the version-7 transmitter's branches with the old tables and no semicolons. Alarm codes
// from 22 on give an empty string here instead of the unknown-event text.
QString STREVENTPRD(const TEVENT& ev) {
  const TEventTextTables& t = kPrdOld;
  const int code = ev.EVENT;
  const uint8_t d = ev.DATA;
  switch (eventClass(ev.TIP)) {
    case MSK_EV_SYS:
      if (code <= 6 || (code >= 9 && code <= 11)) return sys(t, code);
      if (code == 7) return saveText(t, d, false, false);
      if (code == 8) {
        if (d == 1) return sys(t, 8) + QStringLiteral(", старое время");
        if (d == 2) return sys(t, 8) + QStringLiteral(", новое время");
      }
      // Reached by codes from 12 on, and by a time change whose data is neither 1 nor 2.
      return QString();
    case MSK_EV_KPA:
      if (code < 10) return pa(t, code) + (d >= 1 && d <= 64 ? twoDigit(d) : QString());
      return QString();
    case MSK_EV_ALRM_ON:
    case MSK_EV_ALRM_OFF:
      if (code < 22)
        return (ev.TIP & MSK_EV_ALRM_ON ? QStringLiteral("появилась: ") : QStringLiteral("исчезла:  ")) +
               alarm(t, code) + (d >= 1 && d <= 32 ? QString::number(d) : QString());
      return QString();
    default:
      return QString();
  }
}

// Differs from the version-7 receiver in more than punctuation: an unrecognised code gives an
// empty string, not the byte dump.
QString STREVENTPRM(const TEVENT& ev) {
  const TEventTextTables& t = kPrmOld;
  const int code = ev.EVENT;
  const uint8_t d = ev.DATA;
  switch (eventClass(ev.TIP)) {
    case MSK_EV_SYS:
      switch (code) {
        case 0: case 3: case 4: case 5: case 6: case 9: case 10: case 11:
          return sys(t, code);
        case 1:
          if (d == 0) return sys(t, 1) + QStringLiteral(" - \"Выведен\"");
          if (d == 1) return sys(t, 1) + QStringLiteral(" - \"Готов\"");
          if (d == 2) return sys(t, 1) + QStringLiteral(" - \"Введён\"");
          if (d == 3 || d == 4) return sys(t, 1) + QString::number(d);
          return sys(t, 1);
        case 7:
          return saveText(t, d, false, false);
        case 8:
          if (d == 1) return sys(t, 8) + QStringLiteral(", старое время");
          if (d == 2) return sys(t, 8) + QStringLiteral(", новое время");
          return QString();
        default:
          return QString();
      }
    case MSK_EV_KPA:
      // The limit is 8, not 10, because kPrmPaOld is two entries shorter than the other command
      // tables.
      if (code < 8) return pa(t, code) + (d >= 1 && d <= 64 ? twoDigit(d) : QString());
      return QString();
    case MSK_EV_ALRM_ON:
    case MSK_EV_ALRM_OFF: {
      if (code >= 26) return QString();
      QString s = (ev.TIP & MSK_EV_ALRM_ON ? QStringLiteral("появилась:  ") : QStringLiteral("исчезла:    ")) +
                  alarm(t, code);
      // The same flag, range and 32 ms step as in version 7, but the unit is written alike for
      // appearing and cleared alarms: code 16 with data 3 ends in " 96 мс".
      if ((ev.TIP & PRZN_DATA_EV) && d >= 1 && d <= 32)
        s += (code == 15 || code == 16) ? QString::asprintf(" %d мс", d * 32) : QString::asprintf(" %d", int(d));
      return s;
    }
    default:
      return QString();
  }
}

// The record's type picks the generation by overload, so passing a record through eventToOld first
// also changes its wording.
QString eventText(const TEVENT_V7& ev, bool btx, bool brx) {
  if (btx) return STREVENTPRD(ev);
  if (brx) return STREVENTPRM(ev);
  return QString();
}

QString eventText(const TEVENT& ev, bool btx, bool brx) {
  if (btx) return STREVENTPRD(ev);
  if (brx) return STREVENTPRM(ev);
  return QString();
}
