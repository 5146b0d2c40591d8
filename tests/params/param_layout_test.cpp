// The parameter records field by field, against the offsets and sizes the
// unit's documentation gives them: transmitter and receiver configuration
// (current and old layouts), their command parameters, the local network
// and the Ethernet board. Each field is also found by its marker: a reply
// with the marker at the field's documented place in the transfer block is
// decoded by the program, the field holds the marker, and the write block
// made from the record puts it back at the same place.
#include <gtest/gtest.h>

#include "params/param_codec.h"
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

const zltest::FieldRow<TPARAMCOMMTX> kCommTx[] = {
    ZL_FIELD(TPARAMCOMMTX, DELAY_ONPA, 0, 1),   ZL_FIELD(TPARAMCOMMTX, DELAY_PA, 1, 1),
    ZL_FIELD(TPARAMCOMMTX, DELAY_OFFPA, 2, 1),  ZL_FIELD(TPARAMCOMMTX, SYN_PA, 3, 1),
    ZL_FIELD(TPARAMCOMMTX, PA_BLOCK, 4, 4),     ZL_FIELD(TPARAMCOMMTX, PA_LONG, 8, 4),
    ZL_FIELD(TPARAMCOMMTX, PA_CRETR, 12, 4),    ZL_FIELD(TPARAMCOMMTX, FREQ1PA, 16, 32),
    ZL_FIELD(TPARAMCOMMTX, FREQ2PA, 48, 32),    ZL_FIELD(TPARAMCOMMTX, TZKPA, 80, 32),
    ZL_FIELD(TPARAMCOMMTX, TMAX_LONGPA, 112, 1),
};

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

const zltest::FieldRow<TPARAMCOMMRX> kCommRx[] = {
    ZL_FIELD(TPARAMCOMMRX, DELAY_ONPA, 0, 1),    ZL_FIELD(TPARAMCOMMRX, DELAY_PA, 1, 1),
    ZL_FIELD(TPARAMCOMMRX, SYN_PA, 2, 1),        ZL_FIELD(TPARAMCOMMRX, PA_LONG, 3, 4),
    ZL_FIELD(TPARAMCOMMRX, PA_CCHAN, 7, 4),      ZL_FIELD(TPARAMCOMMRX, PA_CRETR, 11, 4),
    ZL_FIELD(TPARAMCOMMRX, FREQ1PA, 15, 32),     ZL_FIELD(TPARAMCOMMRX, FREQ2PA, 47, 32),
    ZL_FIELD(TPARAMCOMMRX, RELETOPA, 79, 32),    ZL_FIELD(TPARAMCOMMRX, TIMEOFFRELE, 111, 32),
    ZL_FIELD(TPARAMCOMMRX, SMPRCOMCS, 143, 32),
};

const zltest::FieldRow<TPARAMLNET> kLnet[] = {
    ZL_FIELD(TPARAMLNET, NETADDR, 0, 1),      ZL_FIELD(TPARAMLNET, PROFILLN, 1, 1),
    ZL_FIELD(TPARAMLNET, SINHRLN, 2, 1),      ZL_FIELD(TPARAMLNET, CNTADRASDU, 3, 1),
    ZL_FIELD(TPARAMLNET, LN_CHET, 4, 1),      ZL_FIELD(TPARAMLNET, LN_TDK_1, 5, 1),
    ZL_FIELD(TPARAMLNET, LN_TDK_2, 6, 1),     ZL_FIELD(TPARAMLNET, CNTCAUSE, 7, 1),
    ZL_FIELD(TPARAMLNET, CNTADRROBJ, 8, 1),   ZL_FIELD(TPARAMLNET, TIPTIMETDK1, 9, 1),
    ZL_FIELD(TPARAMLNET, TIPANSWITRG, 10, 1), ZL_FIELD(TPARAMLNET, CLS2POIZM, 11, 1),
    ZL_FIELD(TPARAMLNET, CNTADDRDL, 12, 1),
};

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
  zltest::expectMarkersDecoded<T>(
      rows, replySize, base,
      [&](const QByteArray& reply) {
        TParamStore s;
        decodeParamReply(s, block, reply, verPo, replySize);
        const QByteArray written = assembleWriteBlock(s, block, verPo).left(replySize);
        EXPECT_EQ(written.toHex(' ').toStdString(), reply.toHex(' ').toStdString()) << record << ": the write block moves a field";
        return pick(s);
      },
      record);
}

TEST(ParamLayout, TransmitterRecords) {
  zltest::expectLayout(kConfTx, 28, "TPARAMCONFTX");
  zltest::expectLayout(kConfTxOld, 24, "TPARAMCONFTX_OLD");
  zltest::expectLayout(kCommTx, 113, "TPARAMCOMMTX");
  // The transfer block: configuration at byte 0 (zero-padded to 32), commands at 32; 145 bytes.
  expectFoundByMarker<TPARAMCONFTX>(kConfTx, ParamBlock::Tx, 70, 0, 145,
                                    [](const TParamStore& s) -> const TPARAMCONFTX& { return s.PARAMCONFTX; },
                                    "TPARAMCONFTX");
  expectFoundByMarker<TPARAMCONFTX_OLD>(
      kConfTxOld, ParamBlock::Tx, 51, 0, 145,
      [](const TParamStore& s) -> const TPARAMCONFTX_OLD& { return s.PARAMCONFTX_OLD; }, "TPARAMCONFTX_OLD");
  expectFoundByMarker<TPARAMCOMMTX>(kCommTx, ParamBlock::Tx, 70, 32, 145,
                                    [](const TParamStore& s) -> const TPARAMCOMMTX& { return s.PARAMCOMMTX; },
                                    "TPARAMCOMMTX");
}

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
  expectFoundByMarker<TPARAMCOMMRX>(kCommRx, ParamBlock::Rx, 70, 32, 207,
                                    [](const TParamStore& s) -> const TPARAMCOMMRX& { return s.PARAMCOMMRX; },
                                    "TPARAMCOMMRX");
}

TEST(ParamLayout, LocalNetworkAndEthernetBoard) {
  zltest::expectLayout(kLnet, 13, "TPARAMLNET");
  zltest::expectLayout(kTcp, 18, "TPARAMTCP");
  expectFoundByMarker<TPARAMLNET>(kLnet, ParamBlock::Ln, 64, 0, 13,
                                  [](const TParamStore& s) -> const TPARAMLNET& { return s.PARAMLN; }, "TPARAMLNET");
  expectFoundByMarker<TPARAMTCP>(kTcp, ParamBlock::Tcp, 70, 0, 18,
                                 [](const TParamStore& s) -> const TPARAMTCP& { return s.PARAMTCP; }, "TPARAMTCP");
}

}  // namespace
