// The simulated unit without any transport: request frames in, reply frames out.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstddef>
#include <vector>

#include "core/event_records.h"
#include "core/pix_records.h"
#include "common/crc16.h"
#include "core/param_records.h"
#include "raw_client.h"
#include "sim_framer.h"
#include "sim_unit.h"

using rawsim::request;
using rawsim::write;

#include "sim_unit_support.h"

using namespace simtest;

// These offsets are positions in the frames. Padding or a moved field would shift them, and reads
// of the context, samples and events would then land on the wrong bytes.
TEST(SimRecords, LayoutsMatchTheWire) {
  EXPECT_EQ(offsetof(TCONTEXT, VERSION), 20u);
  EXPECT_EQ(offsetof(TCONTEXT, REGIME), 32u);
  EXPECT_EQ(offsetof(TCONTEXT, NARAB), 40u);
  EXPECT_EQ(offsetof(TPARAMCONFTX, TAVTOREG), 27u);
  EXPECT_EQ(offsetof(TPARAMCOMMTX, TMAX_LONGPA), 112u);
  EXPECT_EQ(offsetof(TPARAMCOMMRX, SMPRCOMCS), 143u);
  EXPECT_EQ(offsetof(TPARAMCONFRX_OLD, GPS_SNH), 19u);
  EXPECT_EQ(offsetof(TPIX, U_LF), 9u);
  EXPECT_EQ(offsetof(TPIX, CRC_VALID), 15u);
  EXPECT_EQ(offsetof(TEVENT_V7, KS), 11u);
  EXPECT_EQ(offsetof(TLENGTHSTRUCTS, RXLENGTHCONFIG), 8u);

  // The event check sum is the byte sum modulo 256; the sample CRC is the frame CRC's low byte.
  TEVENT_V7 ev;
  ev.TIP = 0x41;
  ev.EVENT = 16;
  ev.DATA = 200;
  ev.CLOCK.YEAR = 26;
  ev.CLOCK.MSEC.set(999);
  setEventCheckSum(ev);
  // The sum is 65 + 16 + 200 + 26 + 231 + 3 = 541, stored as 541 - 512 = 29. The 999 enters as its
  // two bytes, 231 and 3.
  EXPECT_EQ(ev.KS, uint8_t(0x41 + 16 + 200 + 26 + (999 & 0xFF) + (999 >> 8)));
  EXPECT_TRUE(eventCheckSumValid(ev));
  ev.DATA ^= 1;
  EXPECT_FALSE(eventCheckSumValid(ev));

  uint8_t s[16];
  for (int i = 0; i < 16; ++i) s[i] = uint8_t(i * 17 + 3);
  setPixCrc(s);
  EXPECT_EQ(s[15], uint8_t(crc16Frame(s, 15) & 0xFF));
  EXPECT_TRUE(pixCrcValid(s));
  const uint8_t zeros[16] = {};
  // Readers stop at the first sample that fails, so fifteen zeros must not have a CRC whose low
  // byte is 0, or blank memory would pass as samples.
  EXPECT_FALSE(pixCrcValid(zeros));  // an empty slot never passes
}

TEST(SimRecords, TransferCountsByVersion) {
  // ver is ten times the firmware number, so 58 is 5.8; 0 gets the same counts as 70.
  struct Case {
    int ver, tx, ln;
  } cases[] = {{0, 145, 13},  {40, 112, 0},  {51, 112, 0},  {52, 112, 5},  {57, 112, 5}, {58, 112, 9},
               {61, 112, 9},  {62, 144, 10}, {63, 145, 12}, {64, 145, 13}, {70, 145, 13}, {71, 145, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ver);
    EXPECT_EQ(txParamCount(c.ver), c.tx);
    EXPECT_EQ(rxParamCount(c.ver), 207);
    EXPECT_EQ(lnetParamCount(c.ver, true), c.ln);
  }
  TLENGTHSTRUCTS lens;
  lens.TXLENGTHCOMMAND = 114;
  lens.RXLENGTHCOMMAND = 176;
  lens.TXLENGTHLOCNET = 14;
  lens.RXLENGTHLOCNET = 13;
  // Lengths reported by a unit win over the version: 62 alone gives 144, but with 114 reported it
  // is 32 + 114 - 1 = 145. Local net counts are the reported length less one, 14 giving 13.
  EXPECT_EQ(txParamCount(62, &lens), 145);
  EXPECT_EQ(rxParamCount(70, &lens), 207);
  EXPECT_EQ(lnetParamCount(63, true, &lens), 13);
  EXPECT_EQ(lnetParamCount(63, false, &lens), 12);
  EXPECT_EQ(lnetParamCount(45, true, &lens), 0);
  uint8_t set[4] = {};
  // Numbers start at 1: 17 becomes bit 16, the lowest bit of byte 2, and 32 becomes bit 31, the
  // highest bit of byte 3.
  paSetPut(set, 17, true);
  paSetPut(set, 32, true);
  EXPECT_EQ(set[2], 0x01);
  EXPECT_EQ(set[3], 0x80);
  EXPECT_TRUE(paSetHas(set, 17));
  EXPECT_FALSE(paSetHas(set, 16));
}

// Structure lengths and the parameter block as each firmware has them.
TEST(SimUnitMemory, StructureLengthsAndBlocksFollowTheVersion) {
  // The local net length a unit reports and the count it works with are separate: a 5.8 unit
  // reports 10 while its count is 13.
  struct Case {
    const char* ver;
    uint8_t txConf, txComm, rxConf, ln;
    int txCount, lnCount;
  } cases[] = {{"7.0", 29, 114, 25, 14, 145, 13}, {"6.4", 28, 114, 24, 14, 145, 13}, {"6.3", 28, 114, 24, 14, 145, 13},
               {"6.2", 28, 113, 23, 11, 144, 13}, {"5.8", 28, 81, 23, 10, 112, 13},  {"5.2", 25, 81, 21, 6, 112, 13},
               {"4.5", 25, 81, 21, 1, 112, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ver);
    SimUnit u(quiet(SimKind::Tx, c.ver));
    ASSERT_TRUE(u.valid());
    const Answer a = call(u, request(1, 73, 736, 16));
    ASSERT_EQ(a.data.size(), 16);
    EXPECT_EQ(uint8_t(a.data[0]), c.txConf);
    EXPECT_EQ(uint8_t(a.data[1]), c.txComm);
    EXPECT_EQ(uint8_t(a.data[2]), c.ln);
    EXPECT_EQ(uint8_t(a.data[8]), c.rxConf);
    EXPECT_EQ(uint8_t(a.data[9]), 176);
    EXPECT_EQ(uint8_t(a.data[10]), c.ln);
    EXPECT_EQ(u.profile().paramBlockCount(), c.txCount);
    EXPECT_EQ(u.profile().localNetCount(), c.lnCount);

    // Writes reach exactly as far as the firmware's block.
    const QByteArray block = call(u, request(1, 73, 144, uint16_t(c.txCount))).data;
    EXPECT_TRUE(isAck(call(u, write(1, 67, 144, block)), 67));
    EXPECT_TRUE(call(u, write(1, 67, 144, block + QByteArray(1, '\0'))).refused(2));
  }
  // Fields the firmware does not know are zero: TAVTOREG (7.0), TMAX_LONGPA (6.3), TIMEBLKIN (5.8).
  auto txByte = [](const char* ver, int off) {
    // Makes a unit of the given firmware and reads one byte of its parameter block, which starts
    // at host RAM address 144. The command structure begins 32 bytes into the block, so 32 + 112
    // is TMAX_LONGPA, the last of 145 bytes.
    SimUnit u(quiet(SimKind::Tx, ver));
    return uint8_t(u.hostRam(144 + off, 1)[0]);
  };
  EXPECT_NE(txByte("7.0", 27), 0);
  EXPECT_EQ(txByte("6.4", 27), 0);
  EXPECT_NE(txByte("6.3", 32 + 112), 0);
  EXPECT_EQ(txByte("6.2", 32 + 112), 0);
  EXPECT_NE(txByte("5.8", 23), 0);
  EXPECT_EQ(txByte("5.7", 23), 0);
  // Old layout below 5.2: NETADDR at 16.
  EXPECT_EQ(txByte("5.1", 16), 5);
}

TEST(SimUnitMemory, RefusedRequestsAnswerWithAnExceptionCode) {
  SimUnit v7(quiet(SimKind::Tx, "7.0"));
  SimUnit old(quiet(SimKind::Rx, "5.8"));
  // Code 1 is a function the station does not have, 2 an address outside its memory or not open
  // for writing, 3 a size or value it does not take.
  struct Case {
    SimUnit* unit;
    QByteArray req;
    uint8_t code;
  } cases[] = {
      {&v7, request(1, 99, 0, 0), 1},                       // unknown function
      {&v7, request(1, 73, 1000, 100), 2},                  // beyond host RAM
      {&v7, request(1, 73, 0, 1025), 3},                    // more than a block
      {&v7, write(1, 67, 64, QByteArray(4, 'x')), 2},       // context is not writable
      {&v7, write(1, 67, 896, QByteArray(4, '\0')), 3},     // part of a clock
      {&v7, write(1, 68, 0, QByteArray(2, '\0')), 2},       // journal EEPROM is the unit's own
      {&v7, request(1, 75, 3 * 256, 1024), 2},              // no fourth journal
      {&v7, write(1, 86, 0, QByteArray(1, '\2')), 3},       // tail selection 0 or 1 only
      {&v7, request(1, 89, 256, 1024), 2},                  // beyond FRAM
      {&v7, request(250, 73, 0, 18), 1},                    // the board knows EEPROM only
      {&v7, request(250, 74, 250, 18), 2},                  // beyond its EEPROM
      {&old, request(1, 75, 0, 1024), 1},                   // no version-7 journals before 7.0
      {&old, write(1, 86, 0, QByteArray(1, '\1')), 1},
      {&old, request(1, 89, 64, 1024), 1},                  // no FRAM samples
      {&old, request(1, 74, 2000, 128), 2},                 // beyond the old ring
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.req.toHex().toStdString());
    const Answer a = call(*c.unit, c.req);
    // A refusal returns the request's function with the top bit set, 73 becoming 201, and one data
    // byte with the code.
    EXPECT_EQ(a.func, uint8_t(c.req[1]) | 0x80);
    EXPECT_TRUE(a.refused(c.code));
  }
  // No Ethernet board before 7.0, no other stations, no damaged frames: silence.
  EXPECT_FALSE(call(old, request(250, 74, 0, 18)).answered);
  EXPECT_FALSE(call(v7, request(2, 73, 0, 108)).answered);
  QByteArray bad = request(1, 73, 0, 108);
  bad[7] = char(bad[7] ^ 1);
  EXPECT_FALSE(call(v7, bad).answered);
  EXPECT_FALSE(call(v7, request(1, 73, 0, 108).left(7)).answered);
}

TEST(SimUnitMemory, ClockWriteAndOutOfService) {
  SimUnit u(quiet(SimKind::Rx, "7.0"));
  const QByteArray clk("\x05\x03\x1a\x0e\x07\x09\x00\x00", 8);  // 5 March 2026 14:07:09
  EXPECT_TRUE(isAck(call(u, write(1, 67, 896, clk)), 67));
  const TCLOCK c = u.clock();
  EXPECT_EQ(c.DAY, 5);
  EXPECT_EQ(c.MONTH, 3);
  EXPECT_EQ(c.YEAR, 26);
  EXPECT_EQ(c.HOUR, 14);
  EXPECT_EQ(c.MIN, 7);
  EXPECT_LE(c.SEC, 10);
  // 31 June is refused and changes nothing.
  EXPECT_TRUE(call(u, write(1, 67, 896, QByteArray("\x1f\x06\x1a\x0e\x07\x09\x00\x00", 8))).refused(3));
  EXPECT_EQ(u.clock().MONTH, 3);

  const int before = u.journal(1).size();
  EXPECT_TRUE(call(u, write(1, 67, 906, QByteArray("\x01\x00", 2))).refused(3));
  EXPECT_EQ(u.regime(), RGM_WORK);
  EXPECT_TRUE(isAck(call(u, write(1, 67, 906, QByteArray("\x39\x24", 2))), 67));  // 9273
  EXPECT_EQ(u.regime(), RGM_MENU);
  const auto j = u.journal(1);
  // The wrong code adds one record, the denial; the right one adds two, the grant and the mode
  // change. The starting count is taken after the clock writes, so anything they log does not
  // matter here.
  ASSERT_EQ(j.size(), before + 3);
  EXPECT_EQ(j[before].EVENT, EV_SYS_DENIED);
  EXPECT_EQ(j[before + 1].EVENT, EV_SYS_GRANTED);
  EXPECT_EQ(j[before + 2].EVENT, EV_SYS_MODE_ON);  // receiver: new mode, DATA = mode
  EXPECT_EQ(j[before + 2].DATA, 0);

  // The new service code replaces the old one: 9273 is refused from here on and 0x04d2 = 1234 is
  // taken. The regime is set back first, or the final check would hold without any write.
  u.setServiceCode(1234);
  u.setRegime(RGM_WORK);
  EXPECT_TRUE(call(u, write(1, 67, 906, QByteArray("\x39\x24", 2))).refused(3));
  EXPECT_TRUE(isAck(call(u, write(1, 67, 906, QByteArray("\xd2\x04", 2))), 67));
  EXPECT_EQ(u.regime(), RGM_MENU);
}

// Test and calibration: one write of the command bytes, then the answer byte.
TEST(SimUnitMemory, TestAndCalibrationDialogues) {
  // Answers as the rows below use them: 1 for a unit in service, 2 when no dialogue has been
  // started, 3 for a kind or value not accepted, 8 while it goes on, 0 when it is finished.
  struct Step {
    int addr;  // 864 test, 848 calibration
    QByteArray cmd;
    uint8_t answer;
  };
  // Each list gets a fresh unit, and its steps run on that unit in order, because an answer
  // depends on the steps before it.
  auto run = [](SimKind kind, bool outOfService, const std::vector<Step>& steps) {
    SimUnit u(quiet(kind, "7.0"));
    if (outOfService) u.setRegime(RGM_MENU);
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& s = steps[i];
      EXPECT_TRUE(isAck(call(u, write(1, 67, uint16_t(s.addr), s.cmd)), 67));
      // The answer byte lies right behind the command: two bytes at 864 put it at 866, three at
      // 848 put it at 851.
      const int answerAt = s.addr == 864 ? 866 : 851;
      EXPECT_EQ(uint8_t(call(u, request(1, 73, uint16_t(answerAt), 1)).data[0]), s.answer);
    }
  };
  auto t = [](uint8_t kind, uint8_t action, uint8_t ans) {
    QByteArray cmd;
    cmd.append(char(kind)).append(char(action));
    return Step{864, cmd, ans};
  };
  auto c = [](int value, uint8_t action, uint8_t ans) {
    QByteArray cmd;
    cmd.append(char(value & 0xFF)).append(char(value >> 8)).append(char(action));
    return Step{848, cmd, ans};
  };
  run(SimKind::Tx, false, {t(1, 0, 1)});                                    // in service: refused
  // Action 4 before the start, action 0, is answered 2. After the start the test goes on until
  // action 2 ends it, and a second 2 finds nothing running.
  run(SimKind::Tx, true, {t(1, 4, 2), t(1, 0, 8), t(1, 4, 8), t(1, 1, 8), t(1, 2, 0), t(1, 2, 2)});
  run(SimKind::Tx, true, {t(3, 0, 8), t(3, 4, 8), t(3, 4, 0)});             // two steps, then complete
  run(SimKind::Tx, true, {t(17, 0, 3)});                                    // receiver kind on a transmitter
  run(SimKind::Rx, true, {t(18, 0, 8), t(17, 4, 8), t(17, 2, 0)});          // kind switched during the test
  run(SimKind::Tx, false, {c(0, 0, 1)});
  run(SimKind::Tx, true, {c(0, 8, 2), c(0, 0, 8), c(0, 8, 8), c(2000, 8, 8), c(1500, 8, 8), c(0, 8, 0)});
  // A value of 0 is answered 3 here yet does not end the calibration: 50 and 600 are still taken
  // after it.
  run(SimKind::Rx, true, {c(0, 0, 8), c(0, 8, 3), c(50, 8, 8), c(600, 8, 8), c(0, 8, 0)});
  run(SimKind::Rx, true, {c(0, 0, 8), c(50, 8, 8), c(0, 34, 0), c(0, 34, 2)});
}


TEST(SimUnitFram, SamplesFromPage64EndWithAFailingSlot) {
  // 200 samples end inside a page, at slot 8 of page 67; 128 fill two pages, so the end is the
  // first slot of page 66; 0 ends at the first slot read.
  struct Case {
    int samples;
    bool badTail;
  } cases[] = {{200, false}, {128, false}, {70, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    SimOptions o = quiet(SimKind::Tx, "7.0");
    o.framSamples = c.samples;
    o.framBadTail = c.badTail;
    SimUnit u(o);
    int good = 0, page = 64;
    bool ended = false;
    for (; page <= 191 && !ended; ++page) {
      const QByteArray d = call(u, request(1, 89, uint16_t(page), 1024)).data;
      ASSERT_EQ(d.size(), 1024);
      for (int s = 0; s < 64 && !ended; ++s) {
        const auto* p = reinterpret_cast<const uint8_t*>(d.constData()) + 16 * s;
        if (!pixCrcValid(p)) {
          ended = true;
          // The area ends at an all-zero slot or, with framBadTail, at one with content and a
          // failing CRC. A reader has to stop at both alike.
          const bool empty = QByteArray(reinterpret_cast<const char*>(p), 16) == QByteArray(16, '\0');
          EXPECT_EQ(empty, !c.badTail);
          break;
        }
        EXPECT_EQ(zl::getLE16(p), good + 1);  // numbered in order
        EXPECT_LT(zl::getLE16(p + 2), 60000);
        ++good;
      }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(good, c.samples);
  }
}

TEST(SimUnitOldRing, RingMatchesHeadTailAndLength) {
  // The ring holds at most 127 records in its 128 slots, so 400 events leave 127; with 128 the
  // head would equal the tail, as in an empty ring.
  struct Case {
    SimKind kind;
    const char* ver;
    int history;
  } cases[] = {{SimKind::Rx, "5.8", -1}, {SimKind::Tx, "4.5", 30}, {SimKind::Tx, "5.3", 400}, {SimKind::Rx, "6.3", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ver);
    SimOptions o = quiet(c.kind, c.ver);
    o.historyEvents = c.history;
    SimUnit u(o);
    QByteArray mem;
    for (int a = 0; a < 2048; a += 128) mem += call(u, request(1, 74, uint16_t(a), 128)).data;
    ASSERT_EQ(mem.size(), 2048);
    const QByteArray ctx = u.hostRam(64, 44);
    const int head = uint8_t(ctx[17]), tail = uint8_t(ctx[18]), len = uint8_t(ctx[19]);
    EXPECT_EQ((tail + len) % 128, head);
    EXPECT_LE(len, 127);
    if (c.history >= 127) {
      EXPECT_EQ(len, 127);
    }
    for (int i = 0; i < 128; ++i) {
      const auto* slot = reinterpret_cast<const uint8_t*>(mem.constData()) + 16 * ((tail + i) % 128);
      if (i < len) {
        EXPECT_TRUE(eventCheckSumValid(slot)) << i;
        EXPECT_NE(slot[0] & 0xF0, 0) << i;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slot) + 12, 4), QByteArray(4, char(0xFF)));
      } else {
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slot), 16), QByteArray(16, char(0xFF))) << i;
      }
    }
  }
}

TEST(SimFramer, SplitGarbageDamageAndStaleBytes) {
  // Bytes are fed together with a time; a gap longer than 100 makes the framer drop an unfinished
  // frame.
  SimFramer f(100);
  const QByteArray a = request(1, 73, 0, 108), w = write(1, 67, 896, QByteArray(8, '\1'));
  QByteArray out;
  f.feed(a.left(3), 0);
  EXPECT_FALSE(f.next(out));
  // One feed ends the first request and begins the second. The framer must give out the first and
  // hold the nine bytes of the second until the rest comes.
  f.feed(a.mid(3) + w.left(9), 10);
  ASSERT_TRUE(f.next(out));
  EXPECT_EQ(out, a);
  EXPECT_FALSE(f.next(out));
  f.feed(w.mid(9), 20);
  ASSERT_TRUE(f.next(out));
  EXPECT_EQ(out, w);
  // Leading garbage is skipped; a damaged frame is dropped; bytes left before a pause are dropped.
  QByteArray damaged = a;
  damaged[6] = char(damaged[6] ^ 0x10);
  f.feed(QByteArray("\x55\xAA\x00", 3) + damaged + a, 30);
  ASSERT_TRUE(f.next(out));
  EXPECT_EQ(out, a);
  EXPECT_EQ(f.pending(), 0);
  f.feed(a.left(5), 40);
  // This comes 460 after the five bytes, past the limit of 100, so they are dropped. Kept, they
  // would stand in front of this request as the start of another frame.
  f.feed(a, 500);
  ASSERT_TRUE(f.next(out));
  EXPECT_EQ(out, a);
}

namespace {

// Everything a unit holds that its start makes: context (clock, display,
// measurements, run time), the three journals, the old ring and all of FRAM,
// read through frames.
QByteArray heldBytes(SimUnit& u) {
  // The order matters to the callers: bytes 0 to 107 are the context and 108 to 2155 the old ring,
  // which they cut out with mid.
  QByteArray b = call(u, request(1, 73, 0, 108)).data + u.eeprom(0, 2048);
  for (int page = 0; page < 3; ++page) {
    const QVector<TEVENT_V7> j = u.journal(page);
    b += QByteArray(reinterpret_cast<const char*>(j.constData()), j.size() * SIZE_EVENT);
  }
  for (int page = 0; page < 256; ++page) {
    const Answer a = call(u, request(1, 89, uint16_t(page), 1024));
    // The function is kept with the data, so a unit without FRAM samples, which refuses these
    // reads, still gives bytes to compare.
    b += char(a.func) + a.data;
  }
  return b;
}

QDateTime clockOf(const TCLOCK& c) {
  return QDateTime(QDate(2000 + c.YEAR, c.MONTH, c.DAY), QTime(c.HOUR, c.MIN, c.SEC, c.MSEC.get()));
}

}  // namespace

// Twins: two units made with the same options at different real moments hold
// the same bytes, start their clocks at startMs (its local time), and make the
// same spontaneous events as their time passes alike. Another start or seed
// gives another unit.
TEST(SimUnitStart, TwinsMadeAtDifferentMomentsHoldTheSameBytes) {
  struct Case {
    SimKind kind;
    const char* version;
    int history;
  } cases[] = {{SimKind::Tx, "7.0", -1}, {SimKind::Rx, "7.0", 400}, {SimKind::Tx, "6.3", -1},
               {SimKind::Rx, "5.8", 200}, {SimKind::Tx, "4.5", -1}};
  const QDateTime start(QDate(2026, 3, 5), QTime(14, 7, 9, 250));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind == SimKind::Tx ? "Tx " : "Rx ") + c.version);
    SimOptions o;
    o.kind = c.kind;
    o.version = QLatin1String(c.version);
    o.historyEvents = c.history;
    o.eventIntervalMs = 20000;
    o.seed = 5;
    o.startMs = start.toMSecsSinceEpoch();
    // The two sources lie about 16 minutes apart. The units read them by reference, so the test
    // moves their time by changing the variables.
    qint64 realA = 1'770'000'000'000, realB = realA + 987'654;
    SimUnit a(o, [&realA] { return realA; });
    SimUnit b(o, [&realB] { return realB; });
    EXPECT_EQ(clockOf(a.clock()), start);
    EXPECT_EQ(clockOf(b.clock()), start);
    const QByteArray held = heldBytes(a);
    EXPECT_EQ(heldBytes(b), held);

    // Ten minutes pass alike for both: the same events, stamped alike.
    int before = 0;
    for (int p = 0; p < 3; ++p) before += a.journal(p).size();
    // Both sources move in equal one-second steps, with advance called after each, so the units
    // get to make their events at the same points.
    for (int s = 0; s < 600; ++s) {
      realA += 1000;
      realB += 1000;
      a.advance();
      b.advance();
    }
    EXPECT_EQ(clockOf(b.clock()), start.addSecs(600));
    const QByteArray later = heldBytes(a);
    EXPECT_EQ(heldBytes(b), later);
    if (a.profile().isV7()) {
      int after = 0;
      for (int p = 0; p < 3; ++p) after += a.journal(p).size();
      EXPECT_GT(after, before);
    } else {
      // A ring that is already full keeps its length when events come, so older firmware is
      // checked by its bytes instead of a count.
      EXPECT_NE(a.eeprom(0, 2048), held.mid(108, 2048));
    }

    SimOptions later1s = o, seed6 = o;
    later1s.startMs += 1000;
    seed6.seed = 6;
    SimUnit c1(later1s, [&realA] { return realA; }), c2(seed6, [&realA] { return realA; });
    // The context is left out, since the clock in it would already tell the later start apart; the
    // difference has to show in the stored records or samples.
    EXPECT_NE(heldBytes(c1).mid(108), held.mid(108));
    EXPECT_NE(heldBytes(c2).mid(108), held.mid(108));
  }
}

// Without startMs the clock starts at the time source's reading, taken once:
// twins made with one reading are equal as well.
TEST(SimUnitStart, WithoutAStartTheClockStartsAtTheTimeSource) {
  const qint64 real = QDateTime(QDate(2025, 11, 30), QTime(23, 59, 58, 900)).toMSecsSinceEpoch();
  int reads = 0;
  // The comma expression counts the calls and returns the fixed reading. Construction must read
  // the source exactly once, or the clock and the history could start from different moments.
  SimUnit a(quiet(SimKind::Tx, "7.0"), [&] { return ++reads, real; });
  EXPECT_EQ(reads, 1);
  SimUnit b(quiet(SimKind::Tx, "7.0"), [&] { return real; });
  EXPECT_EQ(clockOf(a.clock()), QDateTime::fromMSecsSinceEpoch(real));
  EXPECT_EQ(heldBytes(a), heldBytes(b));
}
