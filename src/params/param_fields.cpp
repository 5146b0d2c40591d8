/*
 * Drives the parameter window from one static table, where a row ties a control, or a family of
 * numbered controls, to its bytes in a parameter record. The version picks the record layout, and
 * from there showField turns stored bytes of the read copy into a control value while takeField
 * writes a control value into the edit copy. fieldDiffers compares the two copies, and the rule
 * functions decide which controls and groups are enabled. The range functions at the end check the
 * read copy against the same table and word the notes, so they have to agree with what showing and
 * taking do to a value.
 */
#include "params/param_fields.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "params/param_codec.h"

namespace params {

namespace {

using K = FieldKind;
using R = RecordId;
using E = EnableRule;

// The position in the list is the stored byte: "Выкл" is 0 and "Вкл" is 1. Reordering the items
// changes the meaning of bytes already stored.
const char* const kOnOff = "Выкл|Вкл";
// Used by ListByText rows, which are taken by comparing texts. The text in the control has to
// equal one of these items apart from outer spaces, dot included, or the byte is taken as 0.
const char* const kOnOffDot = "Выкл|Вкл.";
// Three items, so the valid bytes are 0, 1 and 2 in this order.
const char* const kNet485 = "Отсутствует|от блока ПРЦ|от блока БИ";

// One fallback byte per position, indexed by the element number in takeField. The array therefore
// needs at least as many bytes as the row's count, here 6.
const uint8_t kMacFallback[6] = {170, 187, 204, 221, 238, 255};
// A private-network address for the board, its mask and a gateway in the same network.
const uint8_t kIpFallback[4] = {192, 168, 1, 100};
// The fallback works per position: if just the fourth mask edit is unreadable it gives 0, and the
// other three bytes are still taken from their own edits.
const uint8_t kMaskFallback[4] = {255, 255, 255, 0};
const uint8_t kGateFallback[4] = {192, 168, 1, 1};

// Group captions (as the window shows them).
const char* const gTx41 = "Версии ВПО 4.1 и далее";
// Rows and groups are joined by comparing caption bytes, so the double space here is part of the
// key. Sharing one constant between both tables keeps them equal; a row whose caption matches no
// group would get minimum version 0 and lose its version limit.
const char* const gTx51 = "Дополнительно для версий  5.1 и далее";
const char* const gTx58 = "Дополнительно для версий 5.8 и далее";
const char* const gRx55 = "Дополнительно для версий  5.5 и далее";
const char* const gRx63 = "Дополнительно для версий 6.3 и далее";
const char* const gLn52 = "Для версий  5.2 и далее";
const char* const gLn62 = "Для версий  6.2 и далее";
const char* const gLn64 = "Для версий  6.4 и далее";
const char* const gTcp = "Параметры ПКД";

// page, control, caption, group, kind, items, lo, hi, def, record, off, offOld, offOldRx, count,
// takeFromVer, showOnlyInRange, compared, enable, fallback
const FieldRow kRows[] = {
    // ---------------- page 0: transmitter configuration
    {0, "spnQuantIn", "Количество блоков ВХ", gTx41, K::Spin, nullptr, 0, 4, 0, R::ConfTx, 0, 0, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_base_kch", "Основная контрольная частота", gTx41, K::BaseCf, "КЧ1|КЧ2", -1, -1, 0, R::ConfTx, 1, 1, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {0, "spnTx_Tdlit_CF", "Длительность основной КЧ (0-50), мс", gTx41, K::Spin, nullptr, 0, 50, 0, R::ConfTx, 2, 2, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_ch_lihk", "Режим ПРД (канал связи)", gTx41, K::ChannelMode, nullptr, -1, -1, 0, R::ConfTx, 3, 3, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_DublSDC", "Резервирование ЦС - ВЧ", gTx41, K::List, "Выкл|Вкл|", -1, -1, 0, R::ConfTx, 7, 7, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_telemeh", "Телемеханика", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 8, 8, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {0, "cbTx_tran_sig", "Трансляция (канал связи)", gTx41, K::Retrans, nullptr, -1, -1, 0, R::ConfTx, 9, 9, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {0, "cbTx_retr", "Передача местной КЧ", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 11, 11, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_clock_sync", "Сигнал Тх для синхр. часов Rх ", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 12, 12, -1, 1, 0, false, true, E::Always, nullptr},
    {0, "cbTx_symmetr_LF", "Симметричный ЛФ", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 13, 13, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_net485", "Интерфейс локальной сети", gTx41, K::List, kNet485, -1, -1, 0, R::ConfTx, 14, 14, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_tip_PA", "Удержание реле сигнализации ПА", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 16, 17, -1, 1, 0, false, true, E::Always, nullptr},
    {0, "cbTx_tip_Alarm", "Удержание реле сигнализации НЕИСПР2", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 17, 18, -1, 1, 0, false, true, E::Always, nullptr},
    {0, "cbTx_tip_Warn", "Удержание реле сигнализации ПРЕДУПР", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfTx, 18, 19, -1, 1, 0, false, true, E::Always, nullptr},
    {0, "cbTxToBMK", "Режим передачи в БМК", gTx51, K::List, kOnOff, -1, -1, 0, R::ConfTx, 19, 20, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {0, "cbGPSsnh_Tx", "Интерфейс синхронизации GPS", gTx51, K::Gps, nullptr, -1, -1, 0, R::ConfTx, 20, 22, -1, 1, 0, false, true, E::Always, nullptr},
    {0, "cbImit_Man", "Имитация манипуляции", gTx51, K::List, kOnOff, -1, -1, 0, R::ConfTx, 21, 23, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "cbTx_Rejm64K", "Режим 64 команды", gTx51, K::List, kOnOff, -1, -1, 0, R::ConfTx, 22, -1, -1, 1, 0, false, true, E::NotFibreDevCurrent, nullptr},
    {0, "spnTimeBlkIn", "Длительность  воздействия по  входу, минут", gTx58, K::Spin, nullptr, 0, 9, 0, R::ConfTx, 23, -1, -1, 1, 0, false, true, E::Always, nullptr},
    {0, "cbTx_NotEnU2", "Одинаковые уровни для ПА и КЧ", gTx58, K::List, kOnOff, -1, -1, 0, R::ConfTx, 24, -1, -1, 1, 0, false, true, E::HighFreq, nullptr},
    {0, "cbPosledOK", "Последовательная передача  ПА по ВОЛС", gTx58, K::ListByText, kOnOffDot, -1, -1, 0, R::ConfTx, 25, -1, -1, 1, 0, false, true, E::FibreDevCurrent, nullptr},
    {0, "cbTx_DRT", "Передача команд через ЦПП", gTx58, K::ListByText, kOnOffDot, -1, -1, 0, R::ConfTx, 26, -1, -1, 1, 0, false, true, E::Developer, nullptr},
    {0, "spnTx_avtoreg", "Период. авторегистрации, мин :", gTx58, K::Spin, nullptr, 0, 100, 0, R::ConfTx, 27, -1, -1, 1, 0, false, true, E::Version70, nullptr},

    // ---------------- page 1: transmitter commands
    {1, "edDelay_OnPA", "Время включения команды, мс (1-10)", "", K::Number, nullptr, -1, 10, 0, R::CommTx, 0, 0, -1, 1, 0, false, true, E::Always, nullptr},
    {1, "edDelay_PA", "Длительность команды, мс (30-100)", "", K::Number, nullptr, 30, 100, 30, R::CommTx, 1, 1, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {1, "edDelay_OffPA", "Время выключение команды, мс (0-250)", "", K::Number, nullptr, -1, 250, 0, R::CommTx, 2, 2, -1, 1, 0, false, true, E::NotFibreDeveloper, nullptr},
    {1, "edSyn_PA", "Номер команды, задействованной для синхронизации часов (0..32)", "", K::Number, nullptr, -1, 32, 0, R::CommTx, 3, 3, -1, 1, 0, false, true, E::Always, nullptr},
    {1, "edTmax_LongPA", "Ограничение длительности передачи сигнала команды с максимальным уровнем сек (0-15)", "", K::Number, nullptr, -1, 15, 0, R::CommTx, 112, 112, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {1, "clbPA_Block", "Блокированные команды", "Блокированные команды", K::CheckList, nullptr, -1, -1, 0, R::CommTx, 4, 4, -1, 4, 0, false, true, E::Always, nullptr},
    {1, "clbPA_Long", "Длительные команды", "Длительные команды", K::CheckList, nullptr, -1, -1, 0, R::CommTx, 8, 8, -1, 4, 0, false, true, E::Always, nullptr},
    {1, "clbPA_CRetr", "Транслированные команды", "Транслированные команды", K::CheckList, nullptr, -1, -1, 0, R::CommTx, 12, 12, -1, 4, 0, false, true, E::Always, nullptr},
    {1, "leF1num", "Номер первой частоты", "Номер первой частоты", K::Number, nullptr, -1, -1, 0, R::CommTx, 16, 16, -1, 32, 0, false, true, E::Always, nullptr},
    {1, "leF2num", "Номер второй частоты", "Номер второй частоты", K::Number, nullptr, -1, -1, 0, R::CommTx, 48, 48, -1, 32, 0, false, true, E::Always, nullptr},
    {1, "leTzkpa", "Задержка включения  команд на передачу, мс (0-250)", "Задержка включения  команд на передачу, мс (0-250)", K::Number, nullptr, -1, -1, 0, R::CommTx, 80, 80, -1, 32, 0, false, true, E::Always, nullptr},

    // ---------------- page 2: receiver configuration
    {2, "spnRx_time_out", "Допустимое время перерыва питания, сек", gTx41, K::Spin, nullptr, 1, 9, 0, R::ConfRx, 0, 0, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "spnQuantOut", "Количество блоков ВЫХ", gTx41, K::Spin, nullptr, 1, 4, 0, R::ConfRx, 1, 1, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_ch_lihk", "Режим ПРМ (канал связи)", gTx41, K::ChannelMode, nullptr, -1, -1, 0, R::ConfRx, 2, 2, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_DublSDC", "Резервирование команд ЦС - ВЧ", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfRx, 6, 6, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_tran_sig", "Трансляция ЦС", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfRx, 7, 7, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {2, "cbRx_clock_sync", "Синхр. часов Rх по сигналам Tх ", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfRx, 8, 8, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "spnRx_Korr_Snn", "Время коррекции часов, мс", gTx41, K::Spin, nullptr, 1, 10, 0, R::ConfRx, 9, 9, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_net485", "Интерфейс локальной сети", gTx41, K::List, kNet485, -1, -1, 0, R::ConfRx, 10, 10, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_tip_PA", "Удержание реле сигнализации ПА", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfRx, 12, 13, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "cbRx_tip_Alarm", "Удержание реле сигнализации НЕИСПР2", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfRx, 13, 14, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "cbRx_tip_Warn", "Удержание реле сигнализации ПРЕДУПР", gTx41, K::List, kOnOff, -1, -1, 0, R::ConfRx, 14, 15, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "cbRx_new_ks", "Запись КС с инверсией", gTx51, K::List, kOnOff, -1, -1, 0, R::ConfRx, 15, 16, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_prm_gen", "ВЧ-ПРМ + ГЕН (совмещен с ГЕН)", gTx51, K::List, kOnOff, -1, -1, 0, R::ConfRx, 16, 17, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbGPSSnh_Rx", "Интерфейс синхронизации GPS", gTx51, K::Gps, nullptr, -1, -1, 0, R::ConfRx, 17, 19, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "cbRx_Rejm64K", "Режим 64 команды", gTx51, K::List, "Выкл|Основной|Расширен.", -1, -1, 0, R::ConfRx, 18, -1, -1, 1, 0, false, true, E::NotFibreDeveloper, nullptr},
    {2, "cbRx_ChanTPF", "Канал ТПФ", gRx55, K::List, kOnOff, -1, -1, 0, R::ConfRx, 19, -1, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "spnRx_DlitOtsCF", "Допустимое время отсутствия КЧ, сек", gRx55, K::Spin, nullptr, 5, 15, 0, R::ConfRx, 20, -1, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbRx_DRT", "Приём команд через ЦПП", gRx55, K::ListByText, kOnOffDot, -1, -1, 0, R::ConfRx, 21, -1, -1, 1, 0, false, true, E::Developer, nullptr},
    {2, "cbAvtoVvod", "Авто. ввод при восстановлении КЧ", gRx63, K::ListByText, kOnOffDot, -1, -1, 0, R::ConfRx, 22, -1, -1, 1, 0, false, true, E::Always, nullptr},
    {2, "spnRx_avtoreg", "Период. авторегистрации, мин :", gRx63, K::Spin, nullptr, 0, 100, 0, R::ConfRx, 23, -1, -1, 1, 0, false, true, E::Version70, nullptr},

    // ---------------- page 3: receiver commands
    {3, "edDelayPa", "Задержка на включение выходного реле команды, мс (1-10)", "", K::Number, nullptr, 1, 10, 1, R::CommRx, 0, 0, -1, 1, 0, false, true, E::Always, nullptr},
    {3, "edDlitPa", "Длительность команды, мс (50-100)", "", K::Number, nullptr, 50, 100, 50, R::CommRx, 1, 1, -1, 1, 0, false, true, E::NotFibre, nullptr},
    {3, "edSynPa", "Команда синхронизации времени (0-32)", "", K::Number, nullptr, -1, 32, 0, R::CommRx, 2, 2, -1, 1, 0, false, true, E::Always, nullptr},
    {3, "clbCkEn", "Разрешённые команды для ЦК", "Разрешённые команды для ЦК", K::CheckList, nullptr, -1, -1, 0, R::CommRx, 7, 7, -1, 4, 0, false, true, E::Always, nullptr},
    {3, "clbDlitRx", "Длительные команды", "Длительные команды", K::CheckList, nullptr, -1, -1, 0, R::CommRx, 3, 3, -1, 4, 0, false, true, E::Always, nullptr},
    {3, "clbTransCsRx", "Транслированные команды ЦС", "Транслированные команды ЦС", K::CheckList, nullptr, -1, -1, 0, R::CommRx, 11, 11, -1, 4, 0, false, true, E::Always, nullptr},
    {3, "leF1numRx", "Номер первой частоты (0-32)", "Номер первой частоты (0-32)", K::Number, nullptr, -1, -1, 0, R::CommRx, 15, 15, -1, 32, 0, false, true, E::Always, nullptr},
    {3, "leF2numRx", "Номер второй частоты (1-32)", "Номер второй частоты (1-32)", K::Number, nullptr, -1, -1, 0, R::CommRx, 47, 47, -1, 32, 0, false, true, E::Always, nullptr},
    {3, "leReleNum", "Номер команды, исполняемой данным реле (1-32)", "Номер команды, исполняемой данным реле (1-32)", K::Number, nullptr, -1, -1, 0, R::CommRx, 79, 79, -1, 32, 0, false, true, E::Always, nullptr},
    {3, "leDelayRele", "Задержка выключения выходного реле, сек (0-1,5)", "Задержка выключения выходного реле, сек (0-1,5)", K::Decimal100, nullptr, -1, -1, 0, R::CommRx, 111, 111, -1, 32, 0, false, true, E::Always, nullptr},
    {3, "leCsNum", "Номер команды ВЧ/НЧ соответствует номеру транслированной команды в ЦС (1-32)", "Номер команды ВЧ/НЧ соответствует номеру транслированной команды в ЦС (1-32)", K::Number, nullptr, -1, -1, 0, R::CommRx, 143, 143, -1, 32, 0, false, true, E::Always, nullptr},

    // ---------------- page 4: local network (below 5.2 two fields live in the old configuration record)
    {4, "spnNetAddr", "Адрес в локальной сети", gLn52, K::Spin, nullptr, 1, 32, 0, R::Ln, 0, 16, 12, 1, 0, false, true, E::Always, nullptr},
    {4, "cbProfilLN", "Профиль данных класса 1 и класса 2", gLn52, K::List, "ЗЛП|Сокращённый|Выбор ASDU", -1, -1, 0, R::Ln, 1, -1, -1, 1, 0, false, true, E::Developer, nullptr},
    {4, "cbLN_TDK_1", "ASDU данных класса 1", gLn52, K::ListByText, "Одноэлементный|Одноэлементный +|Масштабированный", -1, -1, 0, R::Ln, 5, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "cbLN_TDK_2", "ASDU данных класса 2", gLn52, K::ListByText, "Одноэлементный|Масштабированный|Масштабированный +|Индикация|Комбинированный", -1, -1, 0, R::Ln, 6, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "cbSinhrLN", "Профиль данных синхронизации часов", gLn52, K::List, "ЗЛП|Совместимый", -1, -1, 0, R::Ln, 2, -1, -1, 1, 0, false, true, E::Developer, nullptr},
    {4, "spnCntAdrASDU", "Количество байт в адресе ASDU", gLn62, K::Spin, nullptr, 1, 2, 0, R::Ln, 3, -1, -1, 1, 0, true, true, E::Always, nullptr},
    {4, "spnCntCause", "Количество байт причины передачи", gLn62, K::Spin, nullptr, 1, 2, 0, R::Ln, 7, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "spnCntAdrrObj", "Количество байт адреса объекта информации", gLn62, K::Spin, nullptr, 1, 3, 0, R::Ln, 8, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "cbLN_Chet", "Признак четности", gLn62, K::List, "NONE (Выкл)|EVEN  (Вкл)", -1, -1, 0, R::Ln, 4, 21, 18, 1, 0, false, true, E::Always, nullptr},
    {4, "cbTipTime", "Тип метки времени данных класса 1", gLn62, K::ListByText, "CP 24|CP 56", -1, -1, 0, R::Ln, 9, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "cbTipAnswItrg", "Тип ответа на общий опрос", gLn62, K::ListByText, "1 кл.|2 кл.|1 + 2 кл.", -1, -1, 0, R::Ln, 10, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "cbCls2PoIzm", "Данные класса 2 по изменениям", gLn62, K::ListByText, kOnOff, -1, -1, 0, R::Ln, 11, -1, -1, 1, 58, false, true, E::Always, nullptr},
    {4, "spnCntAddrDL", "Количество байт адреса станции", gLn64, K::Spin, nullptr, 1, 2, 0, R::Ln, 12, -1, -1, 1, 58, false, true, E::Always, nullptr},

    // ---------------- page 5: Ethernet board (no change marks)
    {5, "edMac", "MAC адрес", gTcp, K::HexByte, nullptr, -1, -1, 0, R::Tcp, 0, 0, -1, 6, 0, false, false, E::Always, kMacFallback},
    {5, "edTcp", "TCP адрес", gTcp, K::DecByte, nullptr, -1, -1, 0, R::Tcp, 6, 6, -1, 4, 0, false, false, E::Always, kIpFallback},
    {5, "edMask", "Маска", gTcp, K::DecByte, nullptr, -1, -1, 0, R::Tcp, 10, 10, -1, 4, 0, false, false, E::Always, kMaskFallback},
    {5, "edGate", "Шлюз", gTcp, K::DecByte, nullptr, -1, -1, 0, R::Tcp, 14, 14, -1, 4, 0, false, false, E::Always, kGateFallback},
};

// A group's version limit works twice: groupEnabled uses it for the box, and groupMinVersion uses
// it to decide whether the rows inside are taken and range-checked. Rows with an empty group
// caption have no entry here and so no version limit.
const GroupRow kGroups[] = {
    {0, gTx41, 0, E::Always},
    {0, gTx51, 51, E::Always},
    {0, gTx58, 58, E::Always},
    {1, "Блокированные команды", 0, E::Developer},
    {1, "Длительные команды", 0, E::NotFibre},
    {1, "Транслированные команды", 0, E::NotFibreDeveloper},
    {1, "Номер первой частоты", 0, E::NotFibreDeveloper},
    {1, "Номер второй частоты", 0, E::NotFibreDeveloper},
    {1, "Задержка включения  команд на передачу, мс (0-250)", 0, E::NotFibreDeveloper},
    {2, gTx41, 0, E::Always},
    {2, gTx51, 51, E::Always},
    {2, gRx55, 55, E::Always},
    {2, gRx63, 63, E::Always},
    {3, "Разрешённые команды для ЦК", 0, E::Developer},
    {3, "Длительные команды", 0, E::NotFibre},
    {3, "Транслированные команды ЦС", 0, E::NotFibreDeveloper},
    {3, "Номер первой частоты (0-32)", 0, E::NotFibreDeveloper},
    {3, "Номер второй частоты (1-32)", 0, E::NotFibreDeveloper},
    {3, "Номер команды, исполняемой данным реле (1-32)", 0, E::Developer},
    {3, "Задержка выключения выходного реле, сек (0-1,5)", 0, E::Always},
    {3, "Номер команды ВЧ/НЧ соответствует номеру транслированной команды в ЦС (1-32)", 0, E::NotFibreDeveloper},
    {4, gLn52, 52, E::Always},
    {4, gLn62, 62, E::Always},
    {4, gLn64, 64, E::Always},
    {5, gTcp, 0, E::Always},
};

// Picks the record and writes the field's offset in it to *off. The offset can be -1 when the
// layout lacks the field, so a non-null result alone does not mean the field exists; fieldByte
// checks both.
uint8_t* recordBase(TParamStore& s, const FieldRow& r, bool edit, const FieldFacts& f, int* off) {
  // The layout changes at version 52 and shifts some fields. For example cbTx_tip_PA is byte 17 of
  // the old transmitter record at version 51 and byte 16 of the current one at version 52.
  const bool cur = currentLayout(f.verPo);
  *off = cur ? r.off : r.offOld;
  // The cases below that use the same record for both layouts put r.off back into *off, overriding
  // the choice just made.
  switch (r.rec) {
    case R::ConfTx:
      if (cur) return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCONFTX : &s.PARAMCONFTX);
      return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCONFTX_OLD : &s.PARAMCONFTX_OLD);
    case R::ConfRx:
      if (cur) return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCONFRX : &s.PARAMCONFRX);
      return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCONFRX_OLD : &s.PARAMCONFRX_OLD);
    // The command sets have a single layout, so the version plays no part and r.off is used
    // throughout.
    case R::CommTx: *off = r.off; return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCOMMTX : &s.PARAMCOMMTX);
    case R::CommRx: *off = r.off; return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCOMMRX : &s.PARAMCOMMRX);
    case R::Ln:
      // The network page has its own layout test, lnCurrent, instead of cur. rowInForce uses the
      // same test, and the two must stay in step so that a row in force also resolves to a real
      // offset.
      if (lnCurrent(f.verPo)) {
        *off = r.off;
        // The network record serves transmitter and receiver alike, so rxKind matters just for the
        // old layout below.
        return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMLN : &s.PARAMLN);
      }
      // Below 5.2 the network address and parity live in the configuration record.
      if (f.rxKind) {
        *off = r.offOldRx;
        // The receiver keeps the address at byte 12 and the parity at byte 18 of its old record.
        // These are gaps between the old offsets of the page 2 rows, so both pages can write the
        // same edit record without overlapping.
        return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCONFRX_OLD : &s.PARAMCONFRX_OLD);
      }
      *off = r.offOld;
      // In the old transmitter record the address is byte 16 and the parity byte 21, again
      // positions that no page 0 row uses. The other network rows have offset -1 here and end as
      // nullptr in fieldByte.
      return reinterpret_cast<uint8_t*>(edit ? &s.WRPARAMCONFTX_OLD : &s.PARAMCONFTX_OLD);
    // The Ethernet record has no separate edit copy: both values of edit give the same address.
    // Taking a field changes the record at once, and comparing the copies finds no difference.
    case R::Tcp: *off = r.off; return reinterpret_cast<uint8_t*>(&s.PARAMTCP);
  }
  // Reached just for a record value outside the enumeration; callers treat it as an absent field.
  return nullptr;
}


// Version a page's rows and groups are judged by: the local-network page
// takes the newest layout at version 0.
int pageVersion(int page, int verPo) { return page == PAGE_LN && verPo == 0 ? kNewestVersion : verPo; }

// The page has to match as well as the caption, because "Длительные команды" names a group on page
// 1 and another on page 3. With no match the result is 0, which means no version limit.
int groupMinVersion(const FieldRow& r) {
  for (const GroupRow& g : kGroups)
    if (g.page == r.page && std::strcmp(g.caption, r.group) == 0) return g.minVer;
  return 0;
}

// Names the kinds whose control can stand with no selection (index -1). takeField uses it to leave
// the stored byte alone, and outOfRangeNote uses it to choose the wording, so a new list kind has
// to be added here too.
bool listKind(FieldKind k) {
  return k == K::List || k == K::ListByText || k == K::Gps || k == K::BaseCf || k == K::ChannelMode ||
         k == K::Retrans;
}

// Text as a whole number: decimal, or hexadecimal after "$"; nullopt when unreadable.
std::optional<long long> parseInteger(const QString& text) {
  // Trimming comes first so that spaces before "$" do not hide the hexadecimal mark.
  const QString t = text.trimmed();
  bool ok = false;
  long long v = 0;
  // "$1F" gives 31. A lone "$" leaves an empty text, which fails to convert and counts as
  // unreadable.
  if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toLongLong(&ok, 16);
  else v = t.toLongLong(&ok, 10);
  // Empty text, stray characters and numbers too large for long long end here, and the caller then
  // applies its own default or fallback. Values beyond one byte are still returned whole;
  // narrowing is left to the callers.
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

// The span views static storage, so row references and pointers taken from it stay valid while the
// program runs.
std::span<const FieldRow> fieldTable() { return kRows; }
std::span<const GroupRow> groupTable() { return kGroups; }

// The pointers refer to the static table, not to copies, and keep the table's order. Moving a row
// within its page therefore changes the showing order.
std::vector<const FieldRow*> pageRows(int page) {
  std::vector<const FieldRow*> out;
  for (const FieldRow& r : kRows)
    if (r.page == page) out.push_back(&r);
  return out;
}

// Turns a control name back into its row, the reverse of controlName, but gives no element number.
// An unknown name gives nullptr.
const FieldRow* findRow(const QString& control) {
  for (const FieldRow& r : kRows) {
    const QString base = QString::fromUtf8(r.control);
    // The bare family name is accepted as well, so "clbPA_Block" finds its row although the
    // controls are numbered 1 to 4.
    if (control == base) return &r;
    // A matching prefix is not enough, as one family name can begin another. "leF1numRx5" starts
    // with "leF1num", but the rest "Rx5" is no number, so the search goes on until "leF1numRx"
    // leaves "5".
    if (r.count > 1 && control.startsWith(base)) {
      bool ok = false;
      const int n = control.mid(base.size()).toInt(&ok);
      // Numbers run from 1 to count: "leF1num32" is found, while "leF1num0" and "leF1num33" are
      // not.
      if (ok && n >= 1 && n <= r.count) return &r;
    }
  }
  return nullptr;
}

// Element indexes start at 0 but control names at 1, so element 0 of clbPA_Block is
// "clbPA_Block1". For a row with one control i is ignored.
QString controlName(const FieldRow& r, int i) {
  const QString base = QString::fromUtf8(r.control);
  return r.count > 1 ? base + QString::number(i + 1) : base;
}

// The three kinds in the switch have nullptr in the table and build their items elsewhere; the GPS
// list also depends on the version. Kinds without a list give an empty result.
QStringList rowItems(const FieldRow& r, int verPo) {
  switch (r.kind) {
    case K::ChannelMode: return channelModeItems();
    case K::Retrans: return retransItems();
    case K::Gps: return gpsItems(verPo);
    default: break;
  }
  if (!r.items) return {};
  // Empty parts are kept, so "Выкл|Вкл|" yields three items, the last one empty. The number of
  // items also sets the upper bound in rowRange.
  return QString::fromUtf8(r.items).split(QLatin1Char('|'));
}

// The combined kinds cover several neighbouring bytes that have to be compared, checked and
// reported as one value. Comparing just the first byte would miss a change in the others.
int rowWidth(const FieldRow& r) {
  switch (r.kind) {
    case K::ChannelMode: return 4;
    case K::Retrans: return 2;
    default: return 1;
  }
}

// The single way from a row to its bytes, shared by showing, taking, comparing and checking, so
// that all of them agree on the layout. For combined kinds the pointer is to the first of rowWidth
// bytes.
uint8_t* fieldByte(TParamStore& s, const FieldRow& r, int i, bool edit, const FieldFacts& f) {
  int off = -1;
  uint8_t* base = recordBase(s, r, edit, f, &off);
  // An offset of -1 marks a field the layout lacks: cbTx_Rejm64K at version 51 gives nullptr here.
  if (!base || off < 0) return nullptr;
  // Elements of a family lie in consecutive bytes: element 4 of leF1num is at 16 + 4 = 20. The
  // index is not checked, so callers keep it within 0..count-1.
  return base + off + (r.count > 1 ? i : 0);
}

// Works on a copy of the current control value and changes just the members its kind uses. The
// record is read from the read copy and is not written.
ControlValue showField(TParamStore& s, const FieldRow& r, int i, const ControlValue& current, const FieldFacts& f) {
  ControlValue v = current;
  const uint8_t* p = fieldByte(s, r, i, false, f);
  // A field absent from this version's layout leaves the control as it was.
  if (!p) return v;
  const uint8_t b = p[0];
  const QStringList items = rowItems(r, f.verPo);
  // Sets index and text together so they cannot disagree. An index outside the items gives an
  // empty text, which takeField reads as no selection.
  auto select = [&](int idx) {
    v.index = idx;
    v.text = idx >= 0 && idx < items.size() ? items[idx] : QString();
  };
  // A list that has no item for the stored value shows no selection: taking
  // it then keeps the stored byte (the window marks the control).
  switch (r.kind) {
    case K::Spin:
      // For a row so marked an out-of-range byte is not shown at all: with limits 1..2 a stored 0
      // leaves spnCntAdrASDU at its previous value instead of moving it to 1.
      if (r.showOnlyInRange && (b < r.lo || b > r.hi)) break;
      // With limits 0..50 a stored 60 shows as 50. The read copy still holds 60, so once 50 is
      // taken into the edit copy fieldDiffers reports a change.
      v.value = std::clamp<int>(b, r.lo, r.hi);
      v.text = QString::number(v.value);
      break;
    case K::List:
    case K::ListByText:
    case K::Gps:
      // The index is the byte itself. A byte of 2 in a two-item list selects nothing, and its
      // value survives a later take.
      select(b < items.size() ? int(b) : -1);
      break;
    // Item 1 stands for byte 2 and item 0 for every other byte, so unlike the other lists this one
    // never shows an empty selection.
    case K::BaseCf: select(b == 2 ? 1 : 0); break;
    case K::ChannelMode: select(channelModeItem({p[0], p[1], p[2], p[3]}, -1)); break;
    // Stepping back by 9 reaches the start of the record because the row sits at offset 9 in both
    // layouts. Moving that row means changing this number too. Offset 6 follows from the channel
    // mode row, which starts at 3 and has OPTOCHAN as its fourth byte.
    case K::Retrans: {
      // DIGRETR, LOWRETR; OPTOCHAN lies at offset 6 of both transmitter layouts.
      const uint8_t* conf = p - 9;
      select(retransItem(p[1], p[0], conf[6], -1));
      break;
    }
    // Showing goes through takeNumber so that the text and the byte written later are the same.
    // For edDelay_PA, with limits 30..100, a stored 20 shows as 30 and a stored 120 as 100.
    case K::Number:
      // The value the edit is taken as: a byte outside the clamps shows as the bound it is written as.
      v.text = QString::number(takeNumber(QString::number(b), r.def, r.lo, r.hi));
      break;
    case K::DecByte: v.text = QString::number(b); break;
    case K::CheckList: v.bits = b; break;
    case K::Decimal100: v.text = showDecimal100(b); break;
    case K::HexByte: v.text = showHexByte(b); break;
  }
  return v;
}

// Writes one control into the edit copy after three checks: the row is in force for the version,
// the field exists in the layout, and a list has something selected. If a check fails the edit
// copy keeps its bytes, so it has to be filled from the record before controls are taken.
void takeField(TParamStore& s, const FieldRow& r, int i, const ControlValue& v, const FieldFacts& f) {
  // An existing offset is not sufficient. At version 55 spnTimeBlkIn has byte 23 in the current
  // layout, but its group starts at 58, so the byte has to stay untouched.
  if (!rowInForce(r, f.verPo)) return;
  uint8_t* p = fieldByte(s, r, i, true, f);
  if (!p) return;
  const QStringList items = rowItems(r, f.verPo);
  // No selection: the list could not show the stored value, which stays (the edit copy holds it).
  if (listKind(r.kind) && v.index < 0 && (r.kind != K::ListByText || v.text.trimmed().isEmpty())) return;
  switch (r.kind) {
    case K::Spin:
      // What the spin shows is what is written: a stored value outside the
      // range shows, and is written, as the nearest bound.
      p[0] = uint8_t(std::clamp(v.value, r.lo, r.hi));
      break;
    case K::List:
    // The earlier check has excluded negative indexes, so the cast cannot turn "no selection" into
    // 255.
    case K::Gps: p[0] = uint8_t(v.index); break;
    // The index in v is ignored and the text is searched among this version's items, with outer
    // spaces dropped on both sides. "CP 56" gives 1; a text that matches no item gives 0. With
    // equal items the first one wins.
    case K::ListByText: {
      int idx = 0;
      const QString t = v.text.trimmed();
      for (int k = 0; k < items.size(); ++k) {
        if (items[k].trimmed() == t) {
          idx = k;
          break;
        }
      }
      p[0] = uint8_t(idx);
      break;
    }
    // The stored codes start at 1: item 0 writes 1 and item 1 writes 2. A stored byte other than 1
    // or 2 was shown as item 0 and so becomes 1 when taken.
    case K::BaseCf: p[0] = uint8_t(v.index + 1); break;
    // The four bytes form one choice and are written together; updating one alone could leave a
    // combination that no list item has. The present edit bytes are passed along with the index.
    case K::ChannelMode: {
      const ChannelBytes c = channelModeBytes(v.index, {p[0], p[1], p[2], p[3]});
      p[0] = c.HIGHFREQ;
      p[1] = c.LOWFREQ;
      p[2] = c.DIGCHAN;
      p[3] = c.OPTOCHAN;
      break;
    }
    // The arguments run against the record order: LOWRETR is p[1] and goes first, DIGRETR is p[0]
    // and goes second, as in the showing code. OPTOCHAN, which showing also reads, is not written
    // here because it belongs to the channel mode row.
    case K::Retrans: retransBytes(v.index, &p[1], &p[0]); break;
    case K::Number: p[0] = takeNumber(v.text, r.def, r.lo, r.hi); break;
    case K::CheckList: p[0] = v.bits; break;
    case K::Decimal100: p[0] = takeDecimal100(v.text); break;
    // The fallback is chosen by position, so an unreadable third edit of edMac gives the third
    // byte of its fallback array.
    case K::HexByte: p[0] = takeHexByte(v.text, r.fallback ? r.fallback[i] : 0); break;
    // These edits are decimal only. parseInteger would accept "$10", so the mark is tested
    // separately and such text gives the fallback for its position, just like unreadable text. A
    // larger number keeps its low 8 bits: "300" gives 44.
    case K::DecByte: {
      const auto n = parseInteger(v.text);
      const bool hex = v.text.trimmed().startsWith(QLatin1Char('$'));
      p[0] = n && !hex ? uint8_t(*n & 0xFF) : (r.fallback ? r.fallback[i] : 0);
      break;
    }
  }
}

// Compares all bytes the control covers, so changing any of the four channel mode bytes marks that
// one control. A field the layout lacks counts as equal, and so does an Ethernet field, since both
// pointers are then the same.
bool fieldDiffers(TParamStore& s, const FieldRow& r, int i, const FieldFacts& f) {
  const uint8_t* a = fieldByte(s, r, i, false, f);
  const uint8_t* b = fieldByte(s, r, i, true, f);
  if (!a || !b) return false;
  return std::memcmp(a, b, size_t(rowWidth(r))) != 0;
}

// The order matters: the default replaces unreadable text first, then the number is cut to a byte,
// and the limits come last. The default is therefore limited as well. With limits 30..100 and
// default 30, "abc" gives 30, "120" gives 100, and "-1" becomes 255 and then 100.
uint8_t takeNumber(const QString& text, int def, int lo, int hi) {
  const auto n = parseInteger(text);
  // The low 8 bits of the number, compared as unsigned with the clamps.
  uint8_t b = uint8_t((n ? *n : def) & 0xFF);
  // A negative limit means there is none, so a row with -1 for both accepts 0 to 255.
  if (lo >= 0 && b < lo) b = uint8_t(lo);
  if (hi >= 0 && b > hi) b = uint8_t(hi);
  return b;
}

// Uses the default locale's decimal sign, as takeDecimal100 does when reading, so a shown value
// can be taken back. A byte of 150 shows as 1.500 or 1,500.
QString showDecimal100(uint8_t v) { return QLocale().toString(v / 100.0, 'f', 3); }

// The reverse of showDecimal100: reads seconds in the default locale's notation and returns
// hundredths. Text the locale cannot read counts as 0.
uint8_t takeDecimal100(const QString& text) {
  bool ok = false;
  double d = QLocale().toDouble(text.trimmed(), &ok);
  // Infinity and NaN can parse successfully, yet have no meaningful integer value, so they are
  // turned into 0 before scaling.
  if (!ok || !std::isfinite(d)) d = 0;
  // Round half to even (the default rounding mode), then keep the low byte.
  const double scaled = std::nearbyint(std::clamp(d * 100.0, -1e9, 1e9));
  // The clamp to a billion either way keeps this conversion within long long for huge input. "1.5"
  // scales to 150; "0.125" scales to 12.5 and rounds to the even 12; "3" scales to 300 and keeps
  // 44.
  return uint8_t(static_cast<long long>(scaled) & 0xFF);
}

// Pads to two digits, so 10 gives "$0A". The leading "$" is needed for the way back: without it
// takeHexByte would read the digits as decimal.
QString showHexByte(uint8_t v) {
  return QStringLiteral("$") + QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Accepts both notations: "$10" gives 16 and "10" gives 10. The fallback applies to unreadable
// text, not to numbers above 255, which keep their low byte.
uint8_t takeHexByte(const QString& text, uint8_t fallback) {
  const auto n = parseInteger(text);
  return n ? uint8_t(*n & 0xFF) : fallback;
}

// Reads the read copies, so the enable rules follow the stored configuration and not a channel
// mode just taken into the edit copy.
ConfFacts confFacts(const TParamStore& s, bool rx, int verPo) {
  ConfFacts c;
  const bool cur = currentLayout(verPo);
  if (rx) {
    // Any non-zero byte counts as fibre, so an unusual OPTOCHAN value still switches the rules.
    c.fibre = (cur ? s.PARAMCONFRX.OPTOCHAN : s.PARAMCONFRX_OLD.OPTOCHAN) != 0;
    c.highFreq = (cur ? s.PARAMCONFRX.HIGHFREQ : s.PARAMCONFRX_OLD.HIGHFREQ) != 0;
    // The count is passed on as stored, without the limits of the spin control, so a user of
    // blocks may meet values outside 1..4.
    c.blocks = cur ? s.PARAMCONFRX.QUANTOUT : s.PARAMCONFRX_OLD.QUANTOUT;
  } else {
    c.fibre = (cur ? s.PARAMCONFTX.OPTOCHAN : s.PARAMCONFTX_OLD.OPTOCHAN) != 0;
    c.highFreq = (cur ? s.PARAMCONFTX.HIGHFREQ : s.PARAMCONFTX_OLD.HIGHFREQ) != 0;
    c.blocks = cur ? s.PARAMCONFTX.QUANTIN : s.PARAMCONFTX_OLD.QUANTIN;
  }
  return c;
}

namespace {
// Combines the channel facts, the developer view and the version into one answer, shared by rows
// and groups so that both read a rule alike.
bool ruleHolds(EnableRule e, const ConfFacts& c, const FieldFacts& f) {
  const bool cur = currentLayout(f.verPo);
  switch (e) {
    case E::Always: return true;
    case E::Developer: return f.developer;
    case E::NotFibre: return !c.fibre;
    case E::NotFibreDeveloper: return !c.fibre && f.developer;
    // The developer view is required just in the current layout. For a channel that is not fibre,
    // version 51 passes without it while version 52 needs it.
    case E::NotFibreDevCurrent: return !c.fibre && (f.developer || !cur);
    case E::FibreDevCurrent: return c.fibre && (f.developer || !cur);
    case E::HighFreq: return c.highFreq;
    // Tests the raw version, not pageVersion, so version 0 does not pass.
    case E::Version70: return f.verPo >= 70;
  }
  // Reached just for a value outside the enumeration, which leaves the control enabled.
  return true;
}
}  // namespace

// Looks at the row's rule alone. The version limit of its group is tested in groupEnabled, so a
// row can be enabled here while its group is not.
bool rowEnabled(const FieldRow& r, const ConfFacts& c, const FieldFacts& f) { return ruleHolds(r.enable, c, f); }

// Needs both the version and the rule: the 5.8 group of page 0 is disabled at version 55 even
// though its rule is Always. On the network page version 0 counts as the newest.
bool groupEnabled(const GroupRow& g, const ConfFacts& c, const FieldFacts& f) {
  return pageVersion(g.page, f.verPo) >= g.minVer && ruleHolds(g.enable, c, f);
}

// ---------------------------------------------------------------- limits

FieldRange rowRange(const FieldRow& r, int verPo) {
  // Gives the byte values regarded as valid, which can be narrower than what showing copes with:
  // BaseCf accepts 1 and 2, although any other byte shows as its first item. A missing number
  // limit becomes 0 or 255, and list bounds follow the number of items for the version.
  switch (r.kind) {
    case K::Spin: return {r.lo, r.hi};
    case K::Number: return {r.lo < 0 ? 0 : r.lo, r.hi < 0 ? 255 : r.hi};
    case K::List:
    case K::ListByText:
    case K::Gps: return {0, int(rowItems(r, verPo).size()) - 1};
    case K::BaseCf: return {1, 2};
    default: return {0, 255};
  }
}

namespace {
// Byte combinations the combined lists code, in record order.
const uint8_t kChannelCodes[8][4] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {0, 1, 0, 0},
                                     {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {4, 0, 0, 0}};
// DIGRETR, LOWRETR: "НЧ", "ЦС"/"ВОЛС", "Выкл", "61850".
const uint8_t kRetransCodes[4][2] = {{0, 1}, {1, 0}, {0, 0}, {2, 0}};
}  // namespace

// Reads rowWidth bytes from p. Combined kinds are checked as whole combinations, since each byte
// may look fine alone: channel mode 1,0,0,0 is valid, while 1,1,0,0 matches no code.
bool rowValueValid(const FieldRow& r, const uint8_t* p, int verPo) {
  if (r.kind == K::ChannelMode) {
    for (const auto& c : kChannelCodes)
      if (std::memcmp(c, p, 4) == 0) return true;
    return false;
  }
  if (r.kind == K::Retrans) {
    for (const auto& c : kRetransCodes)
      if (std::memcmp(c, p, 2) == 0) return true;
    return false;
  }
  // Combined kinds have returned by now, so one byte decides.
  const FieldRange g = rowRange(r, verPo);
  return p[0] >= g.lo && p[0] <= g.hi;
}

// Describes what rowValueValid accepts, from the same tables, so the text and the check stay in
// agreement. A spin gives "0..50"; a combined list gives its byte codes separated by bars.
QString rowRangeText(const FieldRow& r, int verPo) {
  QStringList codes;
  if (r.kind == K::ChannelMode) {
    for (const auto& c : kChannelCodes) codes << QStringLiteral("%1,%2,%3,%4").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]);
    return codes.join(QStringLiteral(" | "));
  }
  if (r.kind == K::Retrans) {
    for (const auto& c : kRetransCodes) codes << QStringLiteral("%1,%2").arg(c[0]).arg(c[1]);
    return codes.join(QStringLiteral(" | "));
  }
  const FieldRange g = rowRange(r, verPo);
  return QStringLiteral("%1..%2").arg(g.lo).arg(g.hi);
}

// Decides whether a row counts at this version, for taking as well as for range checks. It does
// not look at the enable rules, so a disabled control can still be taken.
bool rowInForce(const FieldRow& r, int verPo) {
  // Below 5.2 the address and parity of the old configuration record are the page's.
  if (r.rec == R::Ln && !lnCurrent(verPo)) return r.offOld >= 0;
  // On the network page version 0 becomes the newest version, so its rows pass both tests below.
  const int v = pageVersion(r.page, verPo);
  // A row can start later than its group: cbLN_TDK_1 stands in the 5.2 group but is taken from 58,
  // so at version 55 its byte is left alone.
  if (r.takeFromVer > 0 && v < r.takeFromVer) return false;
  return v >= groupMinVersion(r);
}

// Uses the current layout's offset whatever the version, unlike fieldByte. The third byte of
// clbPA_Long is at 8 + 2 = 10.
int rowRecordOffset(const FieldRow& r, int i) { return r.off + (r.count > 1 ? i : 0); }

// Command sets start PARAM_BLOCK_COMM_OFFSET bytes into their block, while the other records start
// at its beginning.
int rowBlockOffset(const FieldRow& r, int i) {
  const bool commands = r.rec == R::CommTx || r.rec == R::CommRx;
  return (commands ? PARAM_BLOCK_COMM_OFFSET : 0) + rowRecordOffset(r, i);
}

// Checks the read copy, so it reports what was stored and not what taking the controls has already
// limited. Each element of a family is reported by itself, with its index.
std::vector<OutOfRange> outOfRangeFields(TParamStore& s, int page, const FieldFacts& f) {
  std::vector<OutOfRange> out;
  for (const FieldRow* r : pageRows(page)) {
    if (!rowInForce(*r, f.verPo)) continue;
    for (int i = 0; i < r->count; ++i) {
      const uint8_t* p = fieldByte(s, *r, i, false, f);
      // A field with no place in the layout is skipped, as there is no byte to judge.
      if (!p || rowValueValid(*r, p, f.verPo)) continue;
      // The bytes are copied into the result, so it keeps the values found even if the record is
      // overwritten later. The row pointer refers to the static table.
      out.push_back({r, i, QByteArray(reinterpret_cast<const char*>(p), rowWidth(*r))});
    }
  }
  return out;
}

// The cast to unsigned matters where char is signed: without it a byte of 255 would print as -1.
// Combined values print as a list such as "1, 1, 0, 0".
QString valueText(const QByteArray& value) {
  QStringList parts;
  for (char c : value) parts << QString::number(uint8_t(c));
  return parts.join(QStringLiteral(", "));
}

// Tells the user what taking the control will do to the stored value. The shown argument has to be
// the result of showField for that same value, or the promised result will not match what is
// written.
QString outOfRangeNote(const FieldRow& r, const QByteArray& value, const ControlValue& shown, int verPo) {
  const QString v = valueText(value);
  if (!listKind(r.kind)) {
    // A spin is taken from its number and the other non-list kinds from their text, so the note
    // quotes the member that takeField will read.
    const QString written = r.kind == K::Spin ? QString::number(shown.value) : shown.text;
    return QStringLiteral("Значение %1 вне пределов %2: показано и будет записано %3")
        .arg(v, rowRangeText(r, verPo), written);
  }
  // With nothing selected takeField returns early, which is why the note can say that the stored
  // value is kept.
  if (shown.index < 0)
    return QStringLiteral("Значение %1 не входит в список: оно сохраняется, пока не выбран пункт списка").arg(v);
  // A list that still shows an item for an invalid value ends here, as BaseCf does: a stored 5
  // shows "КЧ1", and taking it writes 1.
  return QStringLiteral("Значение %1 вне пределов: показан и будет записан пункт «%2»").arg(v, shown.text);
}

}  // namespace params
