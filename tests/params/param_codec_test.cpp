/*
 * Checks the conversion between parameter blocks as byte arrays and the records of a TParamStore,
 * in both directions. A request name selects the block, the firmware version selects the old or
 * current configuration layout, and decodeParamReply fills the read records and their edit copies;
 * assembleWriteBlock turns records back into a block. Configuration starts at byte 0 and command
 * data at byte 32, which explains many of the numbers below. The later tests cover the functions
 * that turn stored bytes into list items and back.
 */
#include "params/param_codec.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace params;

namespace {

// Byte i holds base + i modulo 256, so with the default base a value tells its offset: 33 comes
// from offset 32. Up to length 255 no byte is zero, which lets a zero in a record mean "not
// covered by the reply".
QByteArray ramp(int n, int base = 1) {
  QByteArray b(n, '\0');
  for (int i = 0; i < n; ++i) b[i] = char(uint8_t(base + i));
  return b;
}

const uint8_t* raw(const void* p) { return static_cast<const uint8_t*>(p); }

}  // namespace

TEST(ParamCodec, RequestIdentifiersNameTheirBlocks) {
  // b is compared only when known is true and is a filler in the rejected rows. The bare prefix
  // rdParam must be refused too.
  struct Case { const char* id; bool known; ParamBlock b; };
  const Case cases[] = {{"rdParamTx", true, ParamBlock::Tx},  {"wrParamTx", true, ParamBlock::Tx},
                        {"rdParamRx", true, ParamBlock::Rx},  {"wrParamRx", true, ParamBlock::Rx},
                        {"rdParamLn", true, ParamBlock::Ln},  {"wrParamLn", true, ParamBlock::Ln},
                        {"rdParamTcp", true, ParamBlock::Tcp}, {"wrParamTcp", true, ParamBlock::Tcp},
                        {"rdJKI", false, ParamBlock::Tx},     {"rdParam", false, ParamBlock::Tx}};
  for (const Case& c : cases) {
    ParamBlock b = ParamBlock::Tx;
    EXPECT_EQ(blockOfRequest(QLatin1String(c.id), &b), c.known) << c.id;
    if (c.known) {
      EXPECT_EQ(b, c.b) << c.id;
    }
  }
}

// A transmitter reply fills the layout of its firmware; record bytes the
// reply does not cover are zero, whatever an earlier unit left there.
TEST(ParamCodec, TransmitterReplyByVersion) {
  // commCovered is what the reply holds beyond offset 32: 112 - 32 = 80, 144 - 32 = 112, 145 - 32
  // = 113. Version 0 combines the old configuration with the full 145 bytes.
  struct Case { int ver; int count; bool old; int commCovered; };
  const Case cases[] = {
      {45, 112, true, 80}, {51, 112, true, 80}, {52, 112, false, 80}, {58, 112, false, 80},
      {62, 144, false, 112}, {63, 145, false, 113}, {70, 145, false, 113}, {0, 145, true, 113},
  };
  for (const Case& c : cases) {
    TParamStore s;
    std::memset(static_cast<void*>(&s.PARAMCOMMTX), 0xEE, sizeof s.PARAMCOMMTX);  // an earlier unit's record
    std::memset(static_cast<void*>(&s.PARAMCONFTX), 0xEE, sizeof s.PARAMCONFTX);
    std::memset(static_cast<void*>(&s.PARAMCONFTX_OLD), 0xEE, sizeof s.PARAMCONFTX_OLD);
    const QByteArray reply = ramp(c.count);
    const DecodeResult r = decodeParamReply(s, ParamBlock::Tx, reply, c.ver, c.count);
    EXPECT_FALSE(r.shortReply()) << c.ver;
    if (c.old) {
      EXPECT_EQ(0, std::memcmp(&s.PARAMCONFTX_OLD, reply.constData(), 24)) << c.ver;
      EXPECT_EQ(s.PARAMCONFTX.QUANTIN, 0xEE) << "the other layout is left alone, " << c.ver;
    } else {
      EXPECT_EQ(0, std::memcmp(&s.PARAMCONFTX, reply.constData(), 28)) << c.ver;
    }
    const uint8_t* comm = raw(&s.PARAMCOMMTX);
    for (int i = 0; i < 113; ++i) {
      const uint8_t want = i < c.commCovered ? uint8_t(1 + 32 + i) : 0;
      ASSERT_EQ(comm[i], want) << "ver " << c.ver << " byte " << i;
    }
    // All three pairs must match whichever layout was decoded. For version 45 the untouched
    // current record, still 0xEE, has to be copied too.
    EXPECT_TRUE(recordsEqual(s.PARAMCOMMTX, s.WRPARAMCOMMTX)) << "edit copy starts from the read record";
    EXPECT_TRUE(recordsEqual(s.PARAMCONFTX, s.WRPARAMCONFTX));
    EXPECT_TRUE(recordsEqual(s.PARAMCONFTX_OLD, s.WRPARAMCONFTX_OLD));
  }
}

TEST(ParamCodec, Version62LeavesMaxLongDurationUncovered) {
  TParamStore s;
  s.PARAMCOMMTX.TMAX_LONGPA = 9;
  const QByteArray reply = ramp(144);
  decodeParamReply(s, ParamBlock::Tx, reply, 62, 144);
  // Offset 32 carries 33. The last reply byte, offset 143 with value 144, lands at 143 - 32 = 111
  // in the record, which is TZKPA[31]; TMAX_LONGPA would need offset 144 and is cleared.
  EXPECT_EQ(s.PARAMCOMMTX.DELAY_ONPA, 33);
  EXPECT_EQ(s.PARAMCOMMTX.TZKPA[31], uint8_t(144));
  EXPECT_EQ(s.PARAMCOMMTX.TMAX_LONGPA, 0);
}

TEST(ParamCodec, ShortRepliesAreNeverReadPast) {
  struct Case { ParamBlock b; int ver; int expected; int got; };
  const Case cases[] = {{ParamBlock::Tx, 70, 145, 10}, {ParamBlock::Tx, 70, 145, 0}, {ParamBlock::Rx, 58, 207, 40},
                        {ParamBlock::Rx, 45, 207, 19}, {ParamBlock::Ln, 70, 13, 4}, {ParamBlock::Tcp, 70, 18, 17}};
  for (const Case& c : cases) {
    TParamStore s;
    std::memset(static_cast<void*>(&s), 0xEE, sizeof s);
    // Only `got` bytes exist: a separate allocation lets ASan see a read past it.
    const QByteArray reply = ramp(c.got);
    const DecodeResult r = decodeParamReply(s, c.b, QByteArray(reply.constData(), reply.size()), c.ver, c.expected);
    EXPECT_TRUE(r.shortReply());
    EXPECT_EQ(r.received, c.got);
    // Ten bytes end inside the configuration, so the command record must be cleared entirely, not
    // left at 0xEE.
    if (c.b == ParamBlock::Tx) {
      for (int i = 0; i < 28; ++i) ASSERT_EQ(raw(&s.PARAMCONFTX)[i], i < c.got ? uint8_t(1 + i) : 0);
      for (int i = 0; i < 113; ++i) ASSERT_EQ(raw(&s.PARAMCOMMTX)[i], 0);
    } else if (c.b == ParamBlock::Rx && c.ver > 51) {
      // With 40 bytes the 24-byte configuration is complete and 40 - 32 = 8 bytes reach the
      // command record, with values 33 to 40.
      for (int i = 0; i < 24; ++i) ASSERT_EQ(raw(&s.PARAMCONFRX)[i], uint8_t(1 + i));
      for (int i = 0; i < 175; ++i) ASSERT_EQ(raw(&s.PARAMCOMMRX)[i], i < 8 ? uint8_t(33 + i) : 0);
    } else if (c.b == ParamBlock::Rx) {
      for (int i = 0; i < 20; ++i) ASSERT_EQ(raw(&s.PARAMCONFRX_OLD)[i], i < 19 ? uint8_t(1 + i) : 0);
    } else if (c.b == ParamBlock::Ln) {
      for (int i = 0; i < 13; ++i) ASSERT_EQ(raw(&s.PARAMLN)[i], i < 4 ? uint8_t(1 + i) : 0);
    } else {
      for (int i = 0; i < 18; ++i) ASSERT_EQ(raw(&s.PARAMTCP)[i], i < 17 ? uint8_t(1 + i) : 0);
    }
  }
}

TEST(ParamCodec, WriteBlocksCarryTheLayoutInForce) {
  // Each record gets its own fill value, so a byte of the block shows which record it was copied
  // from.
  TParamStore s;
  std::memset(static_cast<void*>(&s.WRPARAMCONFTX), 0x11, sizeof s.WRPARAMCONFTX);
  std::memset(static_cast<void*>(&s.WRPARAMCONFTX_OLD), 0x22, sizeof s.WRPARAMCONFTX_OLD);
  std::memset(static_cast<void*>(&s.WRPARAMCOMMTX), 0x33, sizeof s.WRPARAMCOMMTX);
  std::memset(static_cast<void*>(&s.WRPARAMCONFRX), 0x44, sizeof s.WRPARAMCONFRX);
  std::memset(static_cast<void*>(&s.WRPARAMCONFRX_OLD), 0x55, sizeof s.WRPARAMCONFRX_OLD);
  std::memset(static_cast<void*>(&s.WRPARAMCOMMRX), 0x66, sizeof s.WRPARAMCOMMRX);
  std::memset(static_cast<void*>(&s.WRPARAMLN), 0x77, sizeof s.WRPARAMLN);
  // The Tcp block is built from PARAMTCP itself, not from an edit copy.
  std::memset(static_cast<void*>(&s.PARAMTCP), 0x88, sizeof s.PARAMTCP);
  struct Case { ParamBlock b; int ver; int confLen; char conf; int commLen; char comm; };
  const Case cases[] = {{ParamBlock::Tx, 70, 28, 0x11, 113, 0x33}, {ParamBlock::Tx, 51, 24, 0x22, 113, 0x33},
                        {ParamBlock::Tx, 0, 24, 0x22, 113, 0x33},  {ParamBlock::Rx, 52, 24, 0x44, 175, 0x66},
                        {ParamBlock::Rx, 40, 20, 0x55, 175, 0x66}, {ParamBlock::Ln, 70, 13, 0x77, 0, 0},
                        {ParamBlock::Tcp, 70, 18, char(0x88), 0, 0}};
  for (const Case& c : cases) {
    const QByteArray b = assembleWriteBlock(s, c.b, c.ver);
    // The size is 256 whatever the content. Gap and tail must be zero: for Tx at version 70 these
    // are bytes 28 to 31 and 145 to 255.
    ASSERT_EQ(b.size(), 256);
    for (int i = 0; i < 256; ++i) {
      char want = 0;
      if (i < c.confLen) want = c.conf;
      else if (c.commLen && i >= 32 && i < 32 + c.commLen) want = c.comm;
      ASSERT_EQ(b[i], want) << "ver " << c.ver << " byte " << i;
    }
  }
}

TEST(ParamCodec, TransmitterWriteLengthMustBeKnown) {
  // Without the flag, 0 and both ends of 40 to 71 are accepted, while 39 and 72 fall just outside.
  EXPECT_TRUE(txWriteLengthKnown(0, false));
  EXPECT_TRUE(txWriteLengthKnown(40, false));
  EXPECT_TRUE(txWriteLengthKnown(71, false));
  EXPECT_FALSE(txWriteLengthKnown(39, false));
  EXPECT_FALSE(txWriteLengthKnown(72, false));
  EXPECT_FALSE(txWriteLengthKnown(77, false));
  EXPECT_TRUE(txWriteLengthKnown(77, true));
}

TEST(ParamCodec, ChannelModeCoding) {
  // A first byte of 1 to 4 decides alone and gives items 0, 1, 2 and 7. At 0 the others count in
  // order: {0, 2, 1, 0} stops at the second byte and gives 3, {0, 0, 1, 1} at the third and gives
  // 4. All zero is an item of its own, 6.
  struct Case { ChannelBytes c; int current; int item; };
  const Case cases[] = {
      {{1, 0, 0, 0}, 5, 0}, {{2, 0, 0, 0}, 5, 1}, {{3, 0, 0, 0}, 5, 2}, {{4, 0, 0, 0}, 5, 7},
      {{9, 1, 1, 1}, 5, 5},  // unknown HF value leaves the list
      {{0, 1, 0, 0}, 0, 3}, {{0, 2, 1, 0}, 0, 3}, {{0, 0, 1, 1}, 0, 4}, {{0, 0, 0, 1}, 0, 5}, {{0, 0, 0, 0}, 0, 6},
      {{1, 1, 1, 1}, 6, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(channelModeItem(c.c, c.current), c.item)
        << int(c.c.HIGHFREQ) << int(c.c.LOWFREQ) << int(c.c.DIGCHAN) << int(c.c.OPTOCHAN);
  // Each item round-trips; no selection keeps the bytes.
  for (int item = 0; item < 8; ++item) {
    // The decoding below gets -1 as current, so bytes that code no item would give -1 and fail.
    const ChannelBytes b = channelModeBytes(item, {7, 7, 7, 7});
    EXPECT_EQ(channelModeItem(b, -1), item);
  }
  const ChannelBytes keep = channelModeBytes(-1, {7, 6, 5, 4});
  EXPECT_EQ(keep.HIGHFREQ, 7);
  EXPECT_EQ(keep.OPTOCHAN, 4);
  EXPECT_EQ(channelModeItems().size(), 8);
  EXPECT_EQ(channelModeItems()[7], QStringLiteral("ВЧ-инверс"));
}

TEST(ParamCodec, RetransmissionCoding) {
  // low = 1 gives item 0 whatever dig and opto hold. Otherwise dig decides: 0 gives 2, 2 gives 4,
  // and 1 gives 1 or, with opto set, 3. low = 2 does not count as 1, so {2, 1, 0} gives item 1.
  struct Case { uint8_t low, dig, opto; int current; int item; };
  const Case cases[] = {
      {1, 0, 0, 2, 0}, {1, 2, 1, 2, 0}, {0, 0, 0, 1, 2}, {0, 1, 0, 2, 1}, {0, 1, 1, 2, 3},
      {0, 2, 0, 0, 4}, {0, 2, 1, 0, 4}, {0, 3, 0, 1, 1}, {0, 3, 1, 1, 3}, {2, 1, 0, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(retransItem(c.low, c.dig, c.opto, c.current), c.item);
  // Items 1 and 3 store the same bytes, so opto is needed to tell them apart when reading. Item -1
  // writes zeros as item 2 does: unlike channelModeBytes, retransBytes keeps nothing when there is
  // no selection.
  struct Enc { int item; uint8_t low, dig; };
  const Enc enc[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}, {4, 0, 2}, {-1, 0, 0}};
  for (const Enc& e : enc) {
    uint8_t low = 9, dig = 9;
    retransBytes(e.item, &low, &dig);
    EXPECT_EQ(low, e.low) << e.item;
    EXPECT_EQ(dig, e.dig) << e.item;
  }
  // "ВОЛС" stored, shown back: "ВОЛС" only while the channel is fibre.
  uint8_t low = 0, dig = 0;
  retransBytes(3, &low, &dig);
  EXPECT_EQ(retransItem(low, dig, 1, -1), 3);
  EXPECT_EQ(retransItem(low, dig, 0, -1), 1);
}

TEST(ParamCodec, GpsListByVersion) {
  struct Case { int ver; int items; };
  // Four items apply to version 0 and to 63, 64 and 70. Version 71 is back to two, so the check
  // has an upper bound as well.
  const Case cases[] = {{0, 4}, {45, 2}, {51, 2}, {62, 2}, {63, 4}, {64, 4}, {70, 4}, {71, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(gpsItems(c.ver).size(), c.items) << c.ver;
    EXPECT_EQ(gpsHasSpeeds(c.ver), c.items == 4) << c.ver;
  }
  EXPECT_EQ(gpsItems(70)[3], QStringLiteral("38400бит/с"));
  EXPECT_EQ(gpsItems(58)[1], QStringLiteral("Вкл"));
}

TEST(ParamCodec, ProgressScales) {
  // The scales equal the full reply lengths: 32 + 113 = 145 for Tx and 32 + 175 = 207 for Rx. A
  // change of record size must be carried over here.
  EXPECT_EQ(progressScale(ParamBlock::Tx), 145);
  EXPECT_EQ(progressScale(ParamBlock::Rx), 207);
  EXPECT_EQ(progressScale(ParamBlock::Ln), 13);
  EXPECT_EQ(progressScale(ParamBlock::Tcp), 18);
}
