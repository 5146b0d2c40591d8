// The unit's context reply, the context record with its clock, and the
// structure lengths, field by field against the offsets and sizes the
// unit's documentation gives them. Each field is also found by its marker:
// a context reply with the marker at the field's documented place is
// decoded by the program's context decoder; the structure lengths reach the
// request counts from their documented bytes; the clock write carries the
// PC's time in the clock's documented order.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstring>

#include "app/context_display.h"
#include "app/request_catalog.h"
#include "common/struct_lengths.h"
#include "core/param_records.h"
#include "support/layout_rows.h"

namespace {

// clang-format off
const zltest::FieldRow<TCLOCK> kClock[] = {
    ZL_FIELD(TCLOCK, DAY, 0, 1),   ZL_FIELD(TCLOCK, MONTH, 1, 1), ZL_FIELD(TCLOCK, YEAR, 2, 1),
    ZL_FIELD(TCLOCK, HOUR, 3, 1),  ZL_FIELD(TCLOCK, MIN, 4, 1),   ZL_FIELD(TCLOCK, SEC, 5, 1),
    ZL_FIELD(TCLOCK, MSEC, 6, 2),
};

const zltest::FieldRow<TCONTEXT> kContext[] = {
    ZL_FIELD(TCONTEXT, CLOCK, 0, 8),            ZL_FIELD(TCONTEXT, LAMP, 8, 4),
    ZL_FIELD(TCONTEXT, IZM_U, 12, 2),           ZL_FIELD(TCONTEXT, IZM_I, 14, 2),
    ZL_FIELD(TCONTEXT, SIGN, 16, 1),            ZL_FIELD(TCONTEXT, EV_EE_HEADRAM, 17, 1),
    ZL_FIELD(TCONTEXT, EV_EE_TAILRAM, 18, 1),   ZL_FIELD(TCONTEXT, EV_EE_LENGTHRAM, 19, 1),
    ZL_FIELD(TCONTEXT, VERSION, 20, 10),        ZL_FIELD(TCONTEXT, IZM_LF, 30, 2),
    ZL_FIELD(TCONTEXT, REGIME, 32, 1),          ZL_FIELD(TCONTEXT, RESERV, 33, 7),
    ZL_FIELD(TCONTEXT, NARAB, 40, 4),
};

const zltest::FieldRow<TLENGTHSTRUCTS> kLengths[] = {
    ZL_FIELD(TLENGTHSTRUCTS, TXLENGTHCONFIG, 0, 1),   ZL_FIELD(TLENGTHSTRUCTS, TXLENGTHCOMMAND, 1, 1),
    ZL_FIELD(TLENGTHSTRUCTS, TXLENGTHLOCNET, 2, 1),   ZL_FIELD(TLENGTHSTRUCTS, TXDATADOPNC3, 3, 1),
    ZL_FIELD(TLENGTHSTRUCTS, TXMAXEVSYS, 4, 1),       ZL_FIELD(TLENGTHSTRUCTS, TXDATADOPNC5, 5, 1),
    ZL_FIELD(TLENGTHSTRUCTS, TXDATADOPNC6, 6, 1),     ZL_FIELD(TLENGTHSTRUCTS, TXDATADOPNC7, 7, 1),
    ZL_FIELD(TLENGTHSTRUCTS, RXLENGTHCONFIG, 8, 1),   ZL_FIELD(TLENGTHSTRUCTS, RXLENGTHCOMMAND, 9, 1),
    ZL_FIELD(TLENGTHSTRUCTS, RXLENGTHLOCNET, 10, 1),  ZL_FIELD(TLENGTHSTRUCTS, RXDATADOPNC3, 11, 1),
    ZL_FIELD(TLENGTHSTRUCTS, RXMAXEVSYS, 12, 1),      ZL_FIELD(TLENGTHSTRUCTS, RXDATADOPNC5, 13, 1),
    ZL_FIELD(TLENGTHSTRUCTS, RXDATADOPNC6, 14, 1),    ZL_FIELD(TLENGTHSTRUCTS, RXDATADOPNC7, 15, 1),
};
// clang-format on

// The program's context decoder over a whole 108-byte reply.
TCONTEXT decodeContext(const QByteArray& reply) {
  TStore s;
  REFRESH_JKI(s, reply, monitor::ChannelFacts{});
  return s.CONTEXT;
}

TEST(ContextLayout, ClockAndContextRecords) {
  zltest::expectLayout(kClock, 8, "TCLOCK");
  zltest::expectLayout(kContext, 44, "TCONTEXT");
  // The context stands at byte 64 of the reply, its clock at the context's byte 0.
  zltest::expectMarkersDecoded<TCONTEXT>(kContext, 108, 64, decodeContext, "TCONTEXT");
  zltest::expectMarkersDecoded<TCLOCK>(
      kClock, 108, 64, [](const QByteArray& reply) { return decodeContext(reply).CLOCK; }, "TCLOCK");
}

// The reply of the context read: two display lines, their blinking
// alternates, the context record. The decoder shows the lines whole (16
// characters each) and takes the alternates only while the blink flag is set.
TEST(ContextLayout, ContextReplyLines) {
  struct Part {
    const char* name;
    int offset, size;
    int constant;  // the program's name for the place
  };
  const Part parts[] = {
      {"display line 1", 0, 16, CONTEXT_REPLY_LINE1}, {"display line 2", 16, 16, CONTEXT_REPLY_LINE2},
      {"alternate line 1", 32, 16, CONTEXT_REPLY_ALT1}, {"alternate line 2", 48, 16, CONTEXT_REPLY_ALT2},
      {"context", 64, 44, CONTEXT_REPLY_CONTEXT},
  };
  int next = 0;
  for (const Part& p : parts) {
    EXPECT_EQ(p.constant, p.offset) << p.name;
    EXPECT_EQ(p.offset, next) << p.name;
    next = p.offset + p.size;
  }
  EXPECT_EQ(next, 108);
  EXPECT_EQ(CONTEXT_REPLY_SIZE, 108);
  EXPECT_EQ(SIZE_CONTEXT, 44);

  QByteArray reply(108, '\0');
  reply.replace(0, 16, "first line  0001");
  reply.replace(16, 16, "second line 0002");
  reply.replace(32, 16, "blinking 1  0003");
  reply.replace(48, 16, "blinking 2  0004");
  for (bool blink : {false, true}) {
    TStore s;
    s.FLG_BLINK = blink;
    const monitor::ContextView v = REFRESH_JKI(s, reply, monitor::ChannelFacts{});
    EXPECT_EQ(v.lblStr1.value_or(QString()), QString::fromLatin1(blink ? "blinking 1  0003" : "first line  0001"));
    EXPECT_EQ(v.lblStr2.value_or(QString()), QString::fromLatin1(blink ? "blinking 2  0004" : "second line 0002"));
  }
}

// The clock write: day, month, year - 2000, hour, minute, second at bytes
// 0..5, the milliseconds (bytes 6 and 7) zero.
TEST(ContextLayout, ClockWriteCarriesTheClockLayout) {
  const QByteArray p = catalog::payloadWrClock(QDateTime(QDate(2025, 11, 27), QTime(22, 45, 58, 999)));
  EXPECT_EQ(p.toHex(' ').toStdString(), "1b 0b 19 16 2d 3a 00 00");
}

// The structure lengths as the unit reports them. The four lengths the
// program uses set the parameter request counts while they are in force:
// a marker at a length's documented byte comes out in its count.
TEST(ContextLayout, StructureLengths) {
  zltest::expectLayout(kLengths, 16, "TLENGTHSTRUCTS");
  EXPECT_EQ(SIZE_LEN_STRUCTS, 16);

  struct Case {
    const char* name;
    int offset;
    bool tx;
    int (*catalogCount)(const TStore&);
    int (*recordCount)(int verPo, bool tx, const TLENGTHSTRUCTS&);
    int fromMarker;  // the count a length of 0x40 gives
  };
  const Case cases[] = {
      {"TXLENGTHCOMMAND", 1, true, [](const TStore& s) { return catalog::paramTxCount(s); },
       [](int v, bool, const TLENGTHSTRUCTS& l) { return txParamCount(v, &l); }, 0x40 + 31},
      {"TXLENGTHLOCNET", 2, true, [](const TStore& s) { return catalog::paramLnCount(s).value_or(-1); },
       [](int v, bool tx, const TLENGTHSTRUCTS& l) { return lnetParamCount(v, tx, &l); }, 0x40 - 1},
      {"RXLENGTHCOMMAND", 9, false, [](const TStore& s) { return catalog::paramRxCount(s); },
       [](int v, bool, const TLENGTHSTRUCTS& l) { return rxParamCount(v, &l); }, 0x40 + 31},
      {"RXLENGTHLOCNET", 10, false, [](const TStore& s) { return catalog::paramLnCount(s).value_or(-1); },
       [](int v, bool tx, const TLENGTHSTRUCTS& l) { return lnetParamCount(v, tx, &l); }, 0x40 - 1},
  };
  for (const Case& c : cases) {
    QByteArray raw(16, '\0');
    raw[c.offset] = char(0x40);
    TStore s;
    s.VER_PO = 62;  // whose own counts (144, 207, 10) differ from the marker's
    s.BTX = c.tx;
    s.BRX = !c.tx;
    s.FLAG_CHECK_STRUCT = true;
    std::memcpy(s.LEN_STRS, raw.constData(), 16);
    EXPECT_EQ(c.catalogCount(s), c.fromMarker) << c.name;
    TLENGTHSTRUCTS l;
    std::memcpy(&l, raw.constData(), sizeof l);
    EXPECT_EQ(c.recordCount(62, c.tx, l), c.fromMarker) << c.name;
  }
}

}  // namespace
