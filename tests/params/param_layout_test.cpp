// The parameter records field by field, against the offsets and sizes the
// unit's documentation gives them: transmitter and receiver configuration
// (current and old layouts), their command parameters, the local network
// and the Ethernet board. Each field is also found by its marker: a reply
// with the marker at the field's documented place in the transfer block is
// decoded by the program, the field holds the marker, and the write block
// made from the record puts it back at the same place. The editor's
// controls, by their documented names and captions, reach the bytes at the
// documented offsets of their fields in both layouts.
#include <gtest/gtest.h>

#include "params/param_codec.h"
#include "params/param_fields.h"
#include "support/layout_rows.h"

using namespace params;

namespace {

// clang-format off
const zltest::FieldRow<TPARAMCONFTX> kConfTx[] = {
    ZL_FIELD(TPARAMCONFTX, QUANTIN, 0, 1),       ZL_FIELD(TPARAMCONFTX, BASECF, 1, 1),
    ZL_FIELD(TPARAMCONFTX, TDLITCF, 2, 1),       ZL_FIELD(TPARAMCONFTX, HIGHFREQ, 3, 1),
    ZL_FIELD(TPARAMCONFTX, LOWFREQ, 4, 1),       ZL_FIELD(TPARAMCONFTX, DIGCHAN, 5, 1),
    ZL_FIELD(TPARAMCONFTX, OPTOCHAN, 6, 1),      ZL_FIELD(TPARAMCONFTX, DUBLSDC, 7, 1),
    ZL_FIELD(TPARAMCONFTX, TELEMEH, 8, 1),       ZL_FIELD(TPARAMCONFTX, DIGRETR, 9, 1),
    ZL_FIELD(TPARAMCONFTX, LOWRETR, 10, 1),      ZL_FIELD(TPARAMCONFTX, RETRINF, 11, 1),
    ZL_FIELD(TPARAMCONFTX, CLOCKSNH, 12, 1),     ZL_FIELD(TPARAMCONFTX, SYMMETRLF, 13, 1),
    ZL_FIELD(TPARAMCONFTX, NET485, 14, 1),       ZL_FIELD(TPARAMCONFTX, COM232, 15, 1),
    ZL_FIELD(TPARAMCONFTX, TIPRELEPA, 16, 1),    ZL_FIELD(TPARAMCONFTX, TIPRELEALARM, 17, 1),
    ZL_FIELD(TPARAMCONFTX, TIPRELEWARN, 18, 1),  ZL_FIELD(TPARAMCONFTX, TXTOBMK, 19, 1),
    ZL_FIELD(TPARAMCONFTX, GPS_SNH, 20, 1),      ZL_FIELD(TPARAMCONFTX, IMIT_MAN, 21, 1),
    ZL_FIELD(TPARAMCONFTX, REJM64K, 22, 1),      ZL_FIELD(TPARAMCONFTX, TIMEBLKIN, 23, 1),
    ZL_FIELD(TPARAMCONFTX, NOTENU2, 24, 1),      ZL_FIELD(TPARAMCONFTX, POSLEDOK, 25, 1),
    ZL_FIELD(TPARAMCONFTX, TX_DRT, 26, 1),       ZL_FIELD(TPARAMCONFTX, TAVTOREG, 27, 1),
};

// The old record carries two local-network bytes that the current one lacks, and they shift what
// follows. NETADDR at 16 moves TIPRELEPA from 16 to 17, and LN_CHET at 21 moves GPS_SNH from 20 to
// 22. The fields after IMIT_MAN do not exist here, so the record ends at 24 bytes instead of 28.
const zltest::FieldRow<TPARAMCONFTX_OLD> kConfTxOld[] = {
    ZL_FIELD(TPARAMCONFTX_OLD, QUANTIN, 0, 1),      ZL_FIELD(TPARAMCONFTX_OLD, BASECF, 1, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, TDLITCF, 2, 1),      ZL_FIELD(TPARAMCONFTX_OLD, HIGHFREQ, 3, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, LOWFREQ, 4, 1),      ZL_FIELD(TPARAMCONFTX_OLD, DIGCHAN, 5, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, OPTOCHAN, 6, 1),     ZL_FIELD(TPARAMCONFTX_OLD, DUBLSDC, 7, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, TELEMEH, 8, 1),      ZL_FIELD(TPARAMCONFTX_OLD, DIGRETR, 9, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, LOWRETR, 10, 1),     ZL_FIELD(TPARAMCONFTX_OLD, RETRINF, 11, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, CLOCKSNH, 12, 1),    ZL_FIELD(TPARAMCONFTX_OLD, SYMMETRLF, 13, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, NET485, 14, 1),      ZL_FIELD(TPARAMCONFTX_OLD, COM232, 15, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, NETADDR, 16, 1),     ZL_FIELD(TPARAMCONFTX_OLD, TIPRELEPA, 17, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, TIPRELEALARM, 18, 1), ZL_FIELD(TPARAMCONFTX_OLD, TIPRELEWARN, 19, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, TXTOBMK, 20, 1),     ZL_FIELD(TPARAMCONFTX_OLD, LN_CHET, 21, 1),
    ZL_FIELD(TPARAMCONFTX_OLD, GPS_SNH, 22, 1),     ZL_FIELD(TPARAMCONFTX_OLD, IMIT_MAN, 23, 1),
};

// Four single bytes, three fields of 4 bytes, three tables of 32 and a last single byte: 4 + 12 +
// 96 + 1 = 113. There are no gaps, so each offset is the previous offset plus the previous size,
// as in FREQ2PA at 16 + 32 = 48.
const zltest::FieldRow<TPARAMCOMMTX> kCommTx[] = {
    ZL_FIELD(TPARAMCOMMTX, DELAY_ONPA, 0, 1),   ZL_FIELD(TPARAMCOMMTX, DELAY_PA, 1, 1),
    ZL_FIELD(TPARAMCOMMTX, DELAY_OFFPA, 2, 1),  ZL_FIELD(TPARAMCOMMTX, SYN_PA, 3, 1),
    ZL_FIELD(TPARAMCOMMTX, PA_BLOCK, 4, 4),     ZL_FIELD(TPARAMCOMMTX, PA_LONG, 8, 4),
    ZL_FIELD(TPARAMCOMMTX, PA_CRETR, 12, 4),    ZL_FIELD(TPARAMCOMMTX, FREQ1PA, 16, 32),
    ZL_FIELD(TPARAMCOMMTX, FREQ2PA, 48, 32),    ZL_FIELD(TPARAMCOMMTX, TZKPA, 80, 32),
    ZL_FIELD(TPARAMCOMMTX, TMAX_LONGPA, 112, 1),
};

// The first 12 bytes match the old receiver record field for field. From byte 12 on the two
// differ, so a reader must know the firmware version before it touches anything past COM232.
const zltest::FieldRow<TPARAMCONFRX> kConfRx[] = {
    ZL_FIELD(TPARAMCONFRX, TIMERST, 0, 1),       ZL_FIELD(TPARAMCONFRX, QUANTOUT, 1, 1),
    ZL_FIELD(TPARAMCONFRX, HIGHFREQ, 2, 1),      ZL_FIELD(TPARAMCONFRX, LOWFREQ, 3, 1),
    ZL_FIELD(TPARAMCONFRX, DIGCHAN, 4, 1),       ZL_FIELD(TPARAMCONFRX, OPTOCHAN, 5, 1),
    ZL_FIELD(TPARAMCONFRX, DUBLSDC, 6, 1),       ZL_FIELD(TPARAMCONFRX, DIGRETR, 7, 1),
    ZL_FIELD(TPARAMCONFRX, CLOCKSNH, 8, 1),      ZL_FIELD(TPARAMCONFRX, KORRSNH, 9, 1),
    ZL_FIELD(TPARAMCONFRX, NET485, 10, 1),       ZL_FIELD(TPARAMCONFRX, COM232, 11, 1),
    ZL_FIELD(TPARAMCONFRX, TIPRELEPA, 12, 1),    ZL_FIELD(TPARAMCONFRX, TIPRELEALARM, 13, 1),
    ZL_FIELD(TPARAMCONFRX, TIPRELEWARN, 14, 1),  ZL_FIELD(TPARAMCONFRX, NEWKS, 15, 1),
    ZL_FIELD(TPARAMCONFRX, PRM_GEN, 16, 1),      ZL_FIELD(TPARAMCONFRX, GPS_SNH, 17, 1),
    ZL_FIELD(TPARAMCONFRX, REJM64K, 18, 1),      ZL_FIELD(TPARAMCONFRX, CHANTPF, 19, 1),
    ZL_FIELD(TPARAMCONFRX, DLITOTSCF, 20, 1),    ZL_FIELD(TPARAMCONFRX, RX_DRT, 21, 1),
    ZL_FIELD(TPARAMCONFRX, AVTOVVOD, 22, 1),     ZL_FIELD(TPARAMCONFRX, TAVTOREG, 23, 1),
};

// NETADDR at 12 moves TIPRELEPA from 12 to 13, and LN_CHET at 18 moves GPS_SNH from 17 to 19. The
// current record's fields from REJM64K on are absent, which leaves 20 bytes.
const zltest::FieldRow<TPARAMCONFRX_OLD> kConfRxOld[] = {
    ZL_FIELD(TPARAMCONFRX_OLD, TIMERST, 0, 1),      ZL_FIELD(TPARAMCONFRX_OLD, QUANTOUT, 1, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, HIGHFREQ, 2, 1),     ZL_FIELD(TPARAMCONFRX_OLD, LOWFREQ, 3, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, DIGCHAN, 4, 1),      ZL_FIELD(TPARAMCONFRX_OLD, OPTOCHAN, 5, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, DUBLSDC, 6, 1),      ZL_FIELD(TPARAMCONFRX_OLD, DIGRETR, 7, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, CLOCKSNH, 8, 1),     ZL_FIELD(TPARAMCONFRX_OLD, KORRSNH, 9, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, NET485, 10, 1),      ZL_FIELD(TPARAMCONFRX_OLD, COM232, 11, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, NETADDR, 12, 1),     ZL_FIELD(TPARAMCONFRX_OLD, TIPRELEPA, 13, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, TIPRELEALARM, 14, 1), ZL_FIELD(TPARAMCONFRX_OLD, TIPRELEWARN, 15, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, NEWKS, 16, 1),       ZL_FIELD(TPARAMCONFRX_OLD, PRM_GEN, 17, 1),
    ZL_FIELD(TPARAMCONFRX_OLD, LN_CHET, 18, 1),     ZL_FIELD(TPARAMCONFRX_OLD, GPS_SNH, 19, 1),
};

// This is not the transmitter's order: there is no DELAY_OFFPA, so the first 4-byte field starts
// at 3, and PA_CCHAN stands between PA_LONG and PA_CRETR. Fields of 4 bytes at offsets 3, 7 and 11
// leave no room for alignment gaps. The last table ends at 143 + 32 = 175.
const zltest::FieldRow<TPARAMCOMMRX> kCommRx[] = {
    ZL_FIELD(TPARAMCOMMRX, DELAY_ONPA, 0, 1),    ZL_FIELD(TPARAMCOMMRX, DELAY_PA, 1, 1),
    ZL_FIELD(TPARAMCOMMRX, SYN_PA, 2, 1),        ZL_FIELD(TPARAMCOMMRX, PA_LONG, 3, 4),
    ZL_FIELD(TPARAMCOMMRX, PA_CCHAN, 7, 4),      ZL_FIELD(TPARAMCOMMRX, PA_CRETR, 11, 4),
    ZL_FIELD(TPARAMCOMMRX, FREQ1PA, 15, 32),     ZL_FIELD(TPARAMCOMMRX, FREQ2PA, 47, 32),
    ZL_FIELD(TPARAMCOMMRX, RELETOPA, 79, 32),    ZL_FIELD(TPARAMCOMMRX, TIMEOFFRELE, 111, 32),
    ZL_FIELD(TPARAMCOMMRX, SMPRCOMCS, 143, 32),
};

// Thirteen fields of one byte each. NETADDR and LN_CHET are the two that the old configuration
// records hold themselves, at 16 and 21 for a transmitter and at 12 and 18 for a receiver.
const zltest::FieldRow<TPARAMLNET> kLnet[] = {
    ZL_FIELD(TPARAMLNET, NETADDR, 0, 1),      ZL_FIELD(TPARAMLNET, PROFILLN, 1, 1),
    ZL_FIELD(TPARAMLNET, SINHRLN, 2, 1),      ZL_FIELD(TPARAMLNET, CNTADRASDU, 3, 1),
    ZL_FIELD(TPARAMLNET, LN_CHET, 4, 1),      ZL_FIELD(TPARAMLNET, LN_TDK_1, 5, 1),
    ZL_FIELD(TPARAMLNET, LN_TDK_2, 6, 1),     ZL_FIELD(TPARAMLNET, CNTCAUSE, 7, 1),
    ZL_FIELD(TPARAMLNET, CNTADRROBJ, 8, 1),   ZL_FIELD(TPARAMLNET, TIPTIMETDK1, 9, 1),
    ZL_FIELD(TPARAMLNET, TIPANSWITRG, 10, 1), ZL_FIELD(TPARAMLNET, CLS2POIZM, 11, 1),
    ZL_FIELD(TPARAMLNET, CNTADDRDL, 12, 1),
};

// The addresses are kept as plain bytes, 6 for the MAC and 4 for each of the others: 6 + 3 * 4 =
// 18.
const zltest::FieldRow<TPARAMTCP> kTcp[] = {
    ZL_FIELD(TPARAMTCP, MACADDR, 0, 6),   ZL_FIELD(TPARAMTCP, IPADDR, 6, 4),
    ZL_FIELD(TPARAMTCP, NETMASK, 10, 4),  ZL_FIELD(TPARAMTCP, GATEADDR, 14, 4),
};
// clang-format on

// Every field of a record that travels in `block` at `base`: a reply of
// replySize bytes with only the field's marker is decoded into the read copy
// (picked by `pick`) for firmware verPo; the field holds the marker, and the
// write block assembled from the edit copy carries it at the same place.
template <class T, size_t N>
void expectFoundByMarker(const zltest::FieldRow<T> (&rows)[N], ParamBlock block, int verPo, int base, int replySize,
                         const T& (*pick)(const TParamStore&), const char* record) {
  // The shared helper builds the replies and checks the returned record; the function passed to it
  // supplies the program's part, which is decoding, writing back and picking the record.
  zltest::expectMarkersDecoded<T>(
      rows, replySize, base,
      [&](const QByteArray& reply) {
        // A new store for each reply, so a marker from one field cannot linger and hide that the
        // next one was lost.
        TParamStore s;
        decodeParamReply(s, block, reply, verPo, replySize);
        // Nothing but the decoding has filled the edit copy this block is made from, so the
        // comparison also proves that a reply reaches both copies. The cut to replySize drops
        // whatever the write block carries beyond the reply; a block that is too short stays short
        // and fails.
        const QByteArray written = assembleWriteBlock(s, block, verPo).left(replySize);
        // The whole block is compared, not just the field, so a stray value in the padding or in a
        // neighbouring field fails too. Spaced hex makes the position of a difference easy to
        // count.
        EXPECT_EQ(written.toHex(' ').toStdString(), reply.toHex(' ').toStdString()) << record << ": the write block moves a field";
        // The record is returned by value, because no return type is given and the deduced one
        // drops the reference. That matters: s ends with this call, and a reference into it would
        // dangle.
        return pick(s);
      },
      record);
}

// The record type is named in each call because it can't be deduced from a lambda. The lambdas
// must also spell out their reference return type; without it they would return a copy and not
// convert to the function pointer that is expected.
TEST(ParamLayout, TransmitterRecords) {
  zltest::expectLayout(kConfTx, 28, "TPARAMCONFTX");
  zltest::expectLayout(kConfTxOld, 24, "TPARAMCONFTX_OLD");
  zltest::expectLayout(kCommTx, 113, "TPARAMCOMMTX");
  // The transfer block: configuration at byte 0 (zero-padded to 32), commands at 32; 145 bytes.
  expectFoundByMarker<TPARAMCONFTX>(kConfTx, ParamBlock::Tx, 70, 0, 145,
                                    [](const TParamStore& s) -> const TPARAMCONFTX& { return s.PARAMCONFTX; },
                                    "TPARAMCONFTX");
  // 51 is the highest version with the old layout. Its 24 bytes also start at byte 0, and the
  // zeros up to byte 32 must come back as zeros in the write block.
  expectFoundByMarker<TPARAMCONFTX_OLD>(
      kConfTxOld, ParamBlock::Tx, 51, 0, 145,
      [](const TParamStore& s) -> const TPARAMCONFTX_OLD& { return s.PARAMCONFTX_OLD; }, "TPARAMCONFTX_OLD");
  // With the base of 32, DELAY_ONPA is found at byte 32 of the block, FREQ1PA at 48 and
  // TMAX_LONGPA at 32 + 112 = 144, the last of the 145 bytes.
  expectFoundByMarker<TPARAMCOMMTX>(kCommTx, ParamBlock::Tx, 70, 32, 145,
                                    [](const TParamStore& s) -> const TPARAMCOMMTX& { return s.PARAMCOMMTX; },
                                    "TPARAMCOMMTX");
}

// Version 52 is the first with the current layout, so this pins the lower edge of the change,
// while the transmitter test pins the upper edge of the old layout with 51.
TEST(ParamLayout, ReceiverRecords) {
  zltest::expectLayout(kConfRx, 24, "TPARAMCONFRX");
  zltest::expectLayout(kConfRxOld, 20, "TPARAMCONFRX_OLD");
  zltest::expectLayout(kCommRx, 175, "TPARAMCOMMRX");
  // The transfer block: configuration at byte 0, commands at 32; 207 bytes.
  expectFoundByMarker<TPARAMCONFRX>(kConfRx, ParamBlock::Rx, 52, 0, 207,
                                    [](const TParamStore& s) -> const TPARAMCONFRX& { return s.PARAMCONFRX; },
                                    "TPARAMCONFRX");
  expectFoundByMarker<TPARAMCONFRX_OLD>(
      kConfRxOld, ParamBlock::Rx, 40, 0, 207,
      [](const TParamStore& s) -> const TPARAMCONFRX_OLD& { return s.PARAMCONFRX_OLD; }, "TPARAMCONFRX_OLD");
  // The commands start at 32 whichever layout the configuration has. The last table, SMPRCOMCS,
  // runs from 32 + 143 = 175 to 206 and fills the block of 207 bytes exactly.
  expectFoundByMarker<TPARAMCOMMRX>(kCommRx, ParamBlock::Rx, 70, 32, 207,
                                    [](const TParamStore& s) -> const TPARAMCOMMRX& { return s.PARAMCOMMRX; },
                                    "TPARAMCOMMRX");
}

// These two records travel alone: the block is the record itself, from byte 0 and without padding,
// so the reply sizes 13 and 18 equal the record sizes.
TEST(ParamLayout, LocalNetworkAndEthernetBoard) {
  zltest::expectLayout(kLnet, 13, "TPARAMLNET");
  zltest::expectLayout(kTcp, 18, "TPARAMTCP");
  expectFoundByMarker<TPARAMLNET>(kLnet, ParamBlock::Ln, 64, 0, 13,
                                  [](const TParamStore& s) -> const TPARAMLNET& { return s.PARAMLN; }, "TPARAMLNET");
  expectFoundByMarker<TPARAMTCP>(kTcp, ParamBlock::Tcp, 70, 0, 18,
                                 [](const TParamStore& s) -> const TPARAMTCP& { return s.PARAMTCP; }, "TPARAMTCP");
}

// ---------------------------------------------------------------- editor controls

enum class Rec { ConfTx, CommTx, ConfRx, CommRx, Ln, Tcp };

// A control (the first of a family of `count` numbered ones, element n at
// field byte n - 1), its caption, its record and field, the field's offset
// in the current layout and in the old one (-1: not in it); the two fields of
// the local-network page that below 5.2 live in the old configuration
// records have their old transmitter and receiver offsets.
struct EditorCase {
  // The name without its number: a family such as leF1num is looked up as leF1num1 to leF1num32,
  // and a single control by this text alone.
  const char* control;
  const char* caption;
  Rec rec;
  const char* field;
  // For the transmitter's and the receiver's own records offOld is enough, since such a record
  // belongs to one kind of unit. Only local-network rows use offOldRx: spnNetAddr is at 0 in its
  // current record, at 16 in the old transmitter configuration and at 12 in the old receiver one.
  // Offsets count from the start of the record, not of the transfer block.
  int off, offOld, offOldRx;
  // The number of consecutive bytes the control or family covers, which is also the length of the
  // marker placed in the reply.
  int count;
};

// clang-format off
const EditorCase kEditor[] = {
    // transmitter configuration
    {"spnQuantIn",      "Количество блоков ВХ",                         Rec::ConfTx, "QUANTIN",       0,  0, -1, 1},
    {"cbTx_base_kch",   "Основная контрольная частота",                 Rec::ConfTx, "BASECF",        1,  1, -1, 1},
    {"spnTx_Tdlit_CF",  "Длительность основной КЧ (0-50), мс",          Rec::ConfTx, "TDLITCF",       2,  2, -1, 1},
    {"cbTx_ch_lihk",    "Режим ПРД (канал связи)",                      Rec::ConfTx, "HIGHFREQ",      3,  3, -1, 1},
    {"cbTx_DublSDC",    "Резервирование ЦС - ВЧ",                       Rec::ConfTx, "DUBLSDC",       7,  7, -1, 1},
    {"cbTx_telemeh",    "Телемеханика",                                 Rec::ConfTx, "TELEMEH",       8,  8, -1, 1},
    {"cbTx_tran_sig",   "Трансляция (канал связи)",                     Rec::ConfTx, "DIGRETR",       9,  9, -1, 1},
    {"cbTx_retr",       "Передача местной КЧ",                          Rec::ConfTx, "RETRINF",       11, 11, -1, 1},
    {"cbTx_clock_sync", "Сигнал Тх для синхр. часов Rх ",               Rec::ConfTx, "CLOCKSNH",      12, 12, -1, 1},
    {"cbTx_symmetr_LF", "Симметричный ЛФ",                              Rec::ConfTx, "SYMMETRLF",     13, 13, -1, 1},
    {"cbTx_net485",     "Интерфейс локальной сети",                     Rec::ConfTx, "NET485",        14, 14, -1, 1},
    {"cbTx_tip_PA",     "Удержание реле сигнализации ПА",               Rec::ConfTx, "TIPRELEPA",     16, 17, -1, 1},
    {"cbTx_tip_Alarm",  "Удержание реле сигнализации НЕИСПР2",          Rec::ConfTx, "TIPRELEALARM",  17, 18, -1, 1},
    {"cbTx_tip_Warn",   "Удержание реле сигнализации ПРЕДУПР",          Rec::ConfTx, "TIPRELEWARN",   18, 19, -1, 1},
    {"cbTxToBMK",       "Режим передачи в БМК",                         Rec::ConfTx, "TXTOBMK",       19, 20, -1, 1},
    {"cbGPSsnh_Tx",     "Интерфейс синхронизации GPS",                  Rec::ConfTx, "GPS_SNH",       20, 22, -1, 1},
    {"cbImit_Man",      "Имитация манипуляции",                         Rec::ConfTx, "IMIT_MAN",      21, 23, -1, 1},
    {"cbTx_Rejm64K",    "Режим 64 команды",                             Rec::ConfTx, "REJM64K",       22, -1, -1, 1},
    {"spnTimeBlkIn",    "Длительность  воздействия по  входу, минут",   Rec::ConfTx, "TIMEBLKIN",     23, -1, -1, 1},
    {"cbTx_NotEnU2",    "Одинаковые уровни для ПА и КЧ",                Rec::ConfTx, "NOTENU2",       24, -1, -1, 1},
    {"cbPosledOK",      "Последовательная передача  ПА по ВОЛС",        Rec::ConfTx, "POSLEDOK",      25, -1, -1, 1},
    {"cbTx_DRT",        "Передача команд через ЦПП",                    Rec::ConfTx, "TX_DRT",        26, -1, -1, 1},
    {"spnTx_avtoreg",   "Период. авторегистрации, мин :",               Rec::ConfTx, "TAVTOREG",      27, -1, -1, 1},
    // transmitter commands
    {"edDelay_OnPA",    "Время включения команды, мс (1-10)",           Rec::CommTx, "DELAY_ONPA",    0,  0, -1, 1},
    {"edDelay_PA",      "Длительность команды, мс (30-100)",            Rec::CommTx, "DELAY_PA",      1,  1, -1, 1},
    {"edDelay_OffPA",   "Время выключение команды, мс (0-250)",         Rec::CommTx, "DELAY_OFFPA",   2,  2, -1, 1},
    {"edSyn_PA",        "Номер команды, задействованной для синхронизации часов (0..32)", Rec::CommTx, "SYN_PA", 3, 3, -1, 1},
    {"edTmax_LongPA",   "Ограничение длительности передачи сигнала команды с максимальным уровнем сек (0-15)",
                                                                        Rec::CommTx, "TMAX_LONGPA",   112, 112, -1, 1},
    {"clbPA_Block",     "Блокированные команды",                        Rec::CommTx, "PA_BLOCK",      4,  4, -1, 4},
    {"clbPA_Long",      "Длительные команды",                           Rec::CommTx, "PA_LONG",       8,  8, -1, 4},
    {"clbPA_CRetr",     "Транслированные команды",                      Rec::CommTx, "PA_CRETR",      12, 12, -1, 4},
    {"leF1num",         "Номер первой частоты",                         Rec::CommTx, "FREQ1PA",       16, 16, -1, 32},
    {"leF2num",         "Номер второй частоты",                         Rec::CommTx, "FREQ2PA",       48, 48, -1, 32},
    {"leTzkpa",         "Задержка включения  команд на передачу, мс (0-250)", Rec::CommTx, "TZKPA",   80, 80, -1, 32},
    // receiver configuration
    {"spnRx_time_out",  "Допустимое время перерыва питания, сек",       Rec::ConfRx, "TIMERST",       0,  0, -1, 1},
    {"spnQuantOut",     "Количество блоков ВЫХ",                        Rec::ConfRx, "QUANTOUT",      1,  1, -1, 1},
    {"cbRx_ch_lihk",    "Режим ПРМ (канал связи)",                      Rec::ConfRx, "HIGHFREQ",      2,  2, -1, 1},
    {"cbRx_DublSDC",    "Резервирование команд ЦС - ВЧ",                Rec::ConfRx, "DUBLSDC",       6,  6, -1, 1},
    {"cbRx_tran_sig",   "Трансляция ЦС",                                Rec::ConfRx, "DIGRETR",       7,  7, -1, 1},
    {"cbRx_clock_sync", "Синхр. часов Rх по сигналам Tх ",              Rec::ConfRx, "CLOCKSNH",      8,  8, -1, 1},
    {"spnRx_Korr_Snn",  "Время коррекции часов, мс",                    Rec::ConfRx, "KORRSNH",       9,  9, -1, 1},
    {"cbRx_net485",     "Интерфейс локальной сети",                     Rec::ConfRx, "NET485",        10, 10, -1, 1},
    {"cbRx_tip_PA",     "Удержание реле сигнализации ПА",               Rec::ConfRx, "TIPRELEPA",     12, 13, -1, 1},
    {"cbRx_tip_Alarm",  "Удержание реле сигнализации НЕИСПР2",          Rec::ConfRx, "TIPRELEALARM",  13, 14, -1, 1},
    {"cbRx_tip_Warn",   "Удержание реле сигнализации ПРЕДУПР",          Rec::ConfRx, "TIPRELEWARN",   14, 15, -1, 1},
    {"cbRx_new_ks",     "Запись КС с инверсией",                        Rec::ConfRx, "NEWKS",         15, 16, -1, 1},
    {"cbRx_prm_gen",    "ВЧ-ПРМ + ГЕН (совмещен с ГЕН)",                Rec::ConfRx, "PRM_GEN",       16, 17, -1, 1},
    {"cbGPSSnh_Rx",     "Интерфейс синхронизации GPS",                  Rec::ConfRx, "GPS_SNH",       17, 19, -1, 1},
    {"cbRx_Rejm64K",    "Режим 64 команды",                             Rec::ConfRx, "REJM64K",       18, -1, -1, 1},
    {"cbRx_ChanTPF",    "Канал ТПФ",                                    Rec::ConfRx, "CHANTPF",       19, -1, -1, 1},
    {"spnRx_DlitOtsCF", "Допустимое время отсутствия КЧ, сек",          Rec::ConfRx, "DLITOTSCF",     20, -1, -1, 1},
    {"cbRx_DRT",        "Приём команд через ЦПП",                       Rec::ConfRx, "RX_DRT",        21, -1, -1, 1},
    {"cbAvtoVvod",      "Авто. ввод при восстановлении КЧ",             Rec::ConfRx, "AVTOVVOD",      22, -1, -1, 1},
    {"spnRx_avtoreg",   "Период. авторегистрации, мин :",               Rec::ConfRx, "TAVTOREG",      23, -1, -1, 1},
    // receiver commands
    {"edDelayPa",       "Задержка на включение выходного реле команды, мс (1-10)", Rec::CommRx, "DELAY_ONPA", 0, 0, -1, 1},
    {"edDlitPa",        "Длительность команды, мс (50-100)",            Rec::CommRx, "DELAY_PA",      1,  1, -1, 1},
    {"edSynPa",         "Команда синхронизации времени (0-32)",         Rec::CommRx, "SYN_PA",        2,  2, -1, 1},
    {"clbCkEn",         "Разрешённые команды для ЦК",                   Rec::CommRx, "PA_CCHAN",      7,  7, -1, 4},
    {"clbDlitRx",       "Длительные команды",                           Rec::CommRx, "PA_LONG",       3,  3, -1, 4},
    {"clbTransCsRx",    "Транслированные команды ЦС",                   Rec::CommRx, "PA_CRETR",      11, 11, -1, 4},
    {"leF1numRx",       "Номер первой частоты (0-32)",                  Rec::CommRx, "FREQ1PA",       15, 15, -1, 32},
    {"leF2numRx",       "Номер второй частоты (1-32)",                  Rec::CommRx, "FREQ2PA",       47, 47, -1, 32},
    {"leReleNum",       "Номер команды, исполняемой данным реле (1-32)", Rec::CommRx, "RELETOPA",     79, 79, -1, 32},
    {"leDelayRele",     "Задержка выключения выходного реле, сек (0-1,5)", Rec::CommRx, "TIMEOFFRELE", 111, 111, -1, 32},
    {"leCsNum",         "Номер команды ВЧ/НЧ соответствует номеру транслированной команды в ЦС (1-32)",
                                                                        Rec::CommRx, "SMPRCOMCS",     143, 143, -1, 32},
    // local network
    {"spnNetAddr",      "Адрес в локальной сети",                       Rec::Ln, "NETADDR",           0,  16, 12, 1},
    {"cbProfilLN",      "Профиль данных класса 1 и класса 2",           Rec::Ln, "PROFILLN",          1,  -1, -1, 1},
    {"cbSinhrLN",       "Профиль данных синхронизации часов",           Rec::Ln, "SINHRLN",           2,  -1, -1, 1},
    {"spnCntAdrASDU",   "Количество байт в адресе ASDU",                Rec::Ln, "CNTADRASDU",        3,  -1, -1, 1},
    {"cbLN_Chet",       "Признак четности",                             Rec::Ln, "LN_CHET",           4,  21, 18, 1},
    {"cbLN_TDK_1",      "ASDU данных класса 1",                         Rec::Ln, "LN_TDK_1",          5,  -1, -1, 1},
    {"cbLN_TDK_2",      "ASDU данных класса 2",                         Rec::Ln, "LN_TDK_2",          6,  -1, -1, 1},
    {"spnCntCause",     "Количество байт причины передачи",             Rec::Ln, "CNTCAUSE",          7,  -1, -1, 1},
    {"spnCntAdrrObj",   "Количество байт адреса объекта информации",    Rec::Ln, "CNTADRROBJ",        8,  -1, -1, 1},
    {"cbTipTime",       "Тип метки времени данных класса 1",            Rec::Ln, "TIPTIMETDK1",       9,  -1, -1, 1},
    {"cbTipAnswItrg",   "Тип ответа на общий опрос",                    Rec::Ln, "TIPANSWITRG",       10, -1, -1, 1},
    {"cbCls2PoIzm",     "Данные класса 2 по изменениям",                Rec::Ln, "CLS2POIZM",         11, -1, -1, 1},
    {"spnCntAddrDL",    "Количество байт адреса станции",               Rec::Ln, "CNTADDRDL",         12, -1, -1, 1},
    // Ethernet board
    {"edMac",           "MAC адрес",                                    Rec::Tcp, "MACADDR",          0,  0, -1, 6},
    {"edTcp",           "TCP адрес",                                    Rec::Tcp, "IPADDR",           6,  6, -1, 4},
    {"edMask",          "Маска",                                        Rec::Tcp, "NETMASK",          10, 10, -1, 4},
    {"edGate",          "Шлюз",                                         Rec::Tcp, "GATEADDR",         14, 14, -1, 4},
};
// clang-format on

// Where a record's bytes travel: the block, the place in it, its length.
struct Carrier {
  ParamBlock block;
  int base;
  // The length of the whole reply for the block, not of the record: command records start at 32
  // but still name the full 145 or 207.
  int size;
};
// The kind of unit matters only for local-network fields below firmware 5.2. All other records
// have one carrier for both layouts, since the configuration starts at 0 and the commands at 32
// either way.
Carrier carrierOf(Rec rec, bool current, bool rx) {
  switch (rec) {
    case Rec::ConfTx: return {ParamBlock::Tx, 0, 145};
    case Rec::CommTx: return {ParamBlock::Tx, 32, 145};
    case Rec::ConfRx: return {ParamBlock::Rx, 0, 207};
    case Rec::CommRx: return {ParamBlock::Rx, 32, 207};
    case Rec::Ln:
      if (current) return {ParamBlock::Ln, 0, 13};
      // For example, the network address of a 5.1 receiver is byte 12 of the Rx block, that of a
      // 5.1 transmitter byte 16 of the Tx block, and from 5.2 it is byte 0 of the Ln block.
      return rx ? Carrier{ParamBlock::Rx, 0, 207} : Carrier{ParamBlock::Tx, 0, 145};
    case Rec::Tcp: return {ParamBlock::Tcp, 0, 18};
  }
  // No value of Rec gets here. The switch has no default, so a compiler that checks enum switches
  // can point out a newly added record without a case.
  return {ParamBlock::Tx, 0, 0};
}

// Each control, current layout (firmware 7.0) and old layout (5.1, for a
// transmitter and a receiver): a reply with the field's marker at its
// documented offset; the control's byte in the read copy and in the edit
// copy holds the marker, element by element.
TEST(ParamLayout, EditorControlsReachTheirFields) {
  // A numbered family is one row in both tables, so the counts compare directly. A control added
  // to the editor has to be added to kEditor as well, or this check fails.
  EXPECT_EQ(fieldTable().size(), std::size(kEditor)) << "a control of the editor is missing from this table";
  for (const EditorCase& c : kEditor) {
    const QString first = QString::fromUtf8(c.control) + (c.count > 1 ? QStringLiteral("1") : QString());
    // ASSERT and not EXPECT, because the row is used through the pointer right below; a missing
    // one ends the test here.
    const FieldRow* row = findRow(first);
    ASSERT_NE(row, nullptr) << c.control;
    EXPECT_EQ(QString::fromUtf8(row->caption), QString::fromUtf8(c.caption)) << c.control;
    EXPECT_EQ(row->count, c.count) << c.control;
    struct Layout {
      int verPo;
      bool rx;
      int off;
    };
    // Tells the lookup which kind of unit to assume. Local-network and Ethernet rows give false,
    // so their first two layouts are checked as on a transmitter, and the third entry covers the
    // receiver.
    const bool rxRec = c.rec == Rec::ConfRx || c.rec == Rec::CommRx;
    // Firmware 5.1: the old layout; the local-network fields then belong to
    // the transmitter's or the receiver's configuration record.
    const Layout layouts[] = {{70, rxRec, c.off}, {51, rxRec, c.offOld}, {51, true, c.offOldRx}};
    for (const Layout& l : layouts) {
      // The third layout is recognised by its address, which works only because the loop variable
      // is a reference into the array; a copy would never match. Rows outside the local network
      // have no separate receiver offset, so they skip it.
      if (&l == &layouts[2] && c.rec != Rec::Ln) continue;
      // The Ethernet rows repeat their current offsets in the old column, but they are checked
      // with the current layout only.
      if (c.rec == Rec::Tcp && l.verPo < 52) continue;
      FieldFacts f;
      f.verPo = l.verPo;
      f.rxKind = l.rx;
      TParamStore s;
      // A field that this layout lacks must give a null pointer and not some neighbouring byte.
      // cbTx_Rejm64K, for example, is at 22 on firmware 7.0, while at 5.1 byte 22 belongs to
      // GPS_SNH.
      if (l.off < 0) {
        EXPECT_EQ(fieldByte(s, *row, 0, false, f), nullptr) << c.control << " at firmware " << l.verPo;
        continue;
      }
      // From version 52 on, local-network fields come in a block of their own; at 51 they are
      // looked for in a configuration block.
      const Carrier k = carrierOf(c.rec, l.verPo >= 52, l.rx);
      QByteArray reply(k.size, '\0');
      // The marker is as long as the bytes it replaces, so the reply keeps its size. For leF2num
      // on firmware 7.0 it covers bytes 32 + 48 = 80 to 111, and the rest of the block stays zero.
      reply.replace(k.base + l.off, c.count, zltest::marker(c.count));
      decodeParamReply(s, k.block, reply, l.verPo, k.size);
      for (int n = 1; n <= c.count; ++n) {
        const QString name = c.count > 1 ? QString::fromUtf8(c.control) + QString::number(n) : first;
        // All names of a family must lead to the same row, not just to equal ones. The number in
        // the name then serves only to choose the byte: leF1num32 is element 31 of the row found
        // through leF1num1.
        ASSERT_EQ(findRow(name), row) << name.toStdString();
        // One decoded reply has to fill both copies, since the editor would otherwise start from
        // values other than those just read.
        for (bool edit : {false, true}) {
          const uint8_t* b = fieldByte(s, *row, n - 1, edit, f);
          ASSERT_NE(b, nullptr) << name.toStdString() << " at firmware " << l.verPo;
          // Each element holds its own value, from 0xA1 for the first to 0xC0 for the 32nd, so a
          // lookup that is off by one or ignores the element number fails. The zero background of
          // the reply can't match either.
          EXPECT_EQ(*b, uint8_t(0xA0 + n)) << name.toStdString() << " (" << c.field << ") at firmware " << l.verPo
                                           << (edit ? ", edit copy" : ", read copy");
        }
      }
    }
  }
}

// The controls that stand for several bytes: the channel mode (HIGHFREQ,
// LOWFREQ, DIGCHAN, OPTOCHAN) and the transmitter's retransmission channel
// (DIGRETR, LOWRETR), each byte set alone at its documented offset.
TEST(ParamLayout, ChannelListsReadTheirBytes) {
  struct Case {
    const char* control;
    ParamBlock block;
    int verPo;
    // Counted from the start of the transfer block. The bytes used here lie in the configuration
    // record, which starts at byte 0, so the same number is the offset in the record.
    int off;
    uint8_t value;
    // The text the list must show when this one byte is set and all others are zero.
    const char* shown;
  };
  // One control is fed by several bytes: on the transmitter, byte 3 selects among the
  // high-frequency texts by its value (1 and 4 here), while a 1 in byte 4, 5 or 6 selects a
  // different channel. For the retransmission list, byte 9 distinguishes 1 from 2 and byte 10
  // gives the low-frequency text. The same offsets serve firmware 5.1, because the layouts differ
  // only from byte 16 on the transmitter and byte 12 on the receiver.
  const Case cases[] = {
      {"cbTx_ch_lihk", ParamBlock::Tx, 70, 3, 1, "ВЧ-ЗАРНИК"}, {"cbTx_ch_lihk", ParamBlock::Tx, 70, 4, 1, "НЧ"},
      {"cbTx_ch_lihk", ParamBlock::Tx, 70, 5, 1, "ЦК"},        {"cbTx_ch_lihk", ParamBlock::Tx, 70, 6, 1, "ВОЛС"},
      {"cbTx_ch_lihk", ParamBlock::Tx, 51, 3, 4, "ВЧ-инверс"}, {"cbTx_ch_lihk", ParamBlock::Tx, 51, 6, 1, "ВОЛС"},
      {"cbRx_ch_lihk", ParamBlock::Rx, 70, 2, 2, "ВЧ-ВЧТО-1"}, {"cbRx_ch_lihk", ParamBlock::Rx, 70, 3, 1, "НЧ"},
      {"cbRx_ch_lihk", ParamBlock::Rx, 70, 4, 1, "ЦК"},        {"cbRx_ch_lihk", ParamBlock::Rx, 70, 5, 1, "ВОЛС"},
      {"cbRx_ch_lihk", ParamBlock::Rx, 51, 2, 3, "ВЧ-ВЧТО-2"}, {"cbRx_ch_lihk", ParamBlock::Rx, 51, 5, 1, "ВОЛС"},
      {"cbTx_tran_sig", ParamBlock::Tx, 70, 10, 1, "НЧ"},      {"cbTx_tran_sig", ParamBlock::Tx, 70, 9, 2, "61850"},
      {"cbTx_tran_sig", ParamBlock::Tx, 51, 10, 1, "НЧ"},      {"cbTx_tran_sig", ParamBlock::Tx, 51, 9, 1, "ЦС"},
  };
  for (const Case& c : cases) {
    QByteArray reply(c.block == ParamBlock::Tx ? 145 : 207, '\0');
    // Just one byte differs from zero, so the text can come from no other field; with two set, the
    // result would depend on which byte takes precedence.
    reply[c.off] = char(c.value);
    TParamStore s;
    decodeParamReply(s, c.block, reply, c.verPo, int(reply.size()));
    FieldFacts f;
    f.verPo = c.verPo;
    // The starting value passed in is blank, so the text that comes back has to be worked out from
    // the decoded bytes and can't be an earlier choice carried over.
    const ControlValue v = showField(s, *findRow(QLatin1String(c.control)), 0, ControlValue{}, f);
    EXPECT_EQ(v.text, QString::fromUtf8(c.shown)) << c.control << ": byte " << c.off << " = " << int(c.value)
                                                  << " at firmware " << c.verPo;
  }
}

}  // namespace
