// The BIN configuration file: current files (with their own length) and
// legacy files (by size and firmware version), the event ring they carry,
// and files that end early or are cut anywhere.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "common/bytes.h"
#include "params/config_bin.h"
#include "tests/params/config_fixtures.h"

using namespace configbin;
using cfgtest::sameRecords;

namespace {

// Builds a file image block by block and remembers where each block ends.
struct BinImage {
  QByteArray bytes;
  // Offsets just after each block, used to cut the image at record ends. Padding adds none, and
  // lead bytes before the events count towards the first event.
  std::vector<int> boundaries;

  // n bytes seed, seed+1, ...
  BinImage& block(int n, uint8_t seed) {
    // The value wraps at 256, and replacedPrefix computes its expected bytes with the same cast,
    // so the two must stay alike.
    for (int i = 0; i < n; ++i) bytes.append(char(uint8_t(seed + i)));
    boundaries.push_back(int(bytes.size()));
    return *this;
  }
  BinImage& raw(const QByteArray& b) {
    bytes.append(b);
    boundaries.push_back(int(bytes.size()));
    return *this;
  }
  // The header; LEN is patched by finishCurrent.
  BinImage& header(int32_t len, std::optional<int32_t> ver = {}, bool tx = false, bool rx = false) {
    // LEN takes bytes 0 to 3, the version 4 to 7, and the Tx and Rx flags bytes 8 and 9. Without a
    // version just the 4 bytes of LEN are written, and the first block starts at offset 4.
    uint8_t h[10] = {};
    zl::putLE32(h, uint32_t(len));
    if (ver) {
      zl::putLE32(h + 4, uint32_t(*ver));
      h[8] = tx;
      h[9] = rx;
    }
    return raw(QByteArray(reinterpret_cast<const char*>(h), ver ? 10 : 4));
  }
  // 128 events: event k has type 0x10/0x20/0x40/0x80 by k, code k, data k+1.
  BinImage& events(const QByteArray& lead = {}, uint8_t firstType = 0x10) {
    bytes.append(lead);
    for (int k = 0; k < MAX_EVENT; ++k) {
      const uint8_t types[4] = {0x10, 0x20, 0x40, 0x81};
      // The fields depend on k so that a shifted or swapped event shows. For k = 100: type 0x10,
      // code 100, data 101, day 1 + 100 % 28 = 17, milliseconds 100 + 2 * 256 = 612 (low byte
      // first), and 0xA0 + 100 % 16 = 0xA4.
      uint8_t e[BIN_EVENT_SIZE] = {k == 0 ? firstType : types[k % 4], uint8_t(k), uint8_t(k + 1), 0xEE,
                                   uint8_t(1 + k % 28), 3, 26, 12, 30, 45, uint8_t(k), 2, uint8_t(0xA0 + k % 16),
                                   0x5A};
      bytes.append(reinterpret_cast<const char*>(e), BIN_EVENT_SIZE);
      boundaries.push_back(int(bytes.size()));
    }
    return *this;
  }
  BinImage& padTo(int size) {
    // An image that is already long enough is left as it is. The filler is part of the file size,
    // by which legacy files are told apart.
    if (bytes.size() < size) bytes.append(QByteArray(size - bytes.size(), char(0x77)));
    return *this;
  }
  // Makes the file current: LEN = its size.
  BinImage& finishCurrent() {
    // Call it after the last block, since anything appended later makes LEN wrong and the file no
    // longer counts as current. It needs the header in place, as it overwrites the first 4 bytes.
    zl::putLE32(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    return *this;
  }
};

template <class T>
const uint8_t* bytesOf(const T& r) {
  return reinterpret_cast<const uint8_t*>(&r);
}

// True when the first n bytes of rec are seed, seed+1, ... and the rest equal `was`.
template <class T>
::testing::AssertionResult replacedPrefix(const T& rec, const T& was, int n, uint8_t seed) {
  // The loop runs over the whole record, so a write beyond n is caught as well as a missing one.
  // With n = 27 and seed 1, bytes 0 to 26 must be 1 to 27 and byte 27 onwards must be as before;
  // with n = 0 nothing may have changed.
  const uint8_t* a = bytesOf(rec);
  const uint8_t* b = bytesOf(was);
  for (int i = 0; i < int(sizeof(T)); ++i) {
    const uint8_t want = i < n ? uint8_t(seed + i) : b[i];
    if (a[i] != want)
      return ::testing::AssertionFailure() << "byte " << i << " is " << int(a[i]) << ", expected " << int(want);
  }
  return ::testing::AssertionSuccess();
}

// Records with a recognisable "before" state.
TConfigRecords before() {
  // Tests call this again to get the untouched state for comparison, so it has to give the same
  // contents each time. The tail of 99 differs from the 17 in the images, which shows whether the
  // tail was read.
  TConfigRecords r = cfgtest::sampleRecords(true, "Tx 5.5", 200);
  cfgtest::fillBytes(r.PARAMCONFTX_OLD, 150);
  cfgtest::fillBytes(r.PARAMCONFRX_OLD, 160);
  r.CONTEXT.EV_EE_TAILRAM = 99;
  return r;
}

void expectEvents(const TConfigRecords& r, uint8_t firstType = 0x10) {
  const uint8_t types[4] = {0x10, 0x20, 0x40, 0x81};
  // The formulas mirror BinImage::events and have to change together with it. A failed ASSERT
  // leaves just this helper; the calling test goes on.
  for (int k = 0; k < MAX_EVENT; ++k) {
    const TEVENT& e = r.EVENTSY[size_t(k)];
    ASSERT_EQ(e.TIP, k == 0 ? firstType : types[k % 4]) << k;
    ASSERT_EQ(e.EVENT, k);
    ASSERT_EQ(e.DATA, k + 1);
    ASSERT_EQ(e.CLOCK.DAY, 1 + k % 28);
    ASSERT_EQ(e.CLOCK.MONTH, 3);
    ASSERT_EQ(e.CLOCK.MSEC.get(), uint16_t(k | (2 << 8)));
    ASSERT_EQ(e.KS, 0xA0 + k % 16);
    ASSERT_EQ(e.RESERV[0], 0x5A);
    // An event in the file ends with one reserve byte, 0x5A; the remaining three of the record
    // have no source there and must come out as zero.
    ASSERT_EQ(e.RESERV[1], 0);
    ASSERT_EQ(e.RESERV[2], 0);
    ASSERT_EQ(e.RESERV[3], 0);
  }
}

// The current file of a version-5.5 transmitter.
BinImage current55() {
  BinImage b;
  // The blocks end at 10, 37, 117, 139, 314 and 323; the first event ends at 337, the last at 323
  // + 128 * 14 = 2115, and the tail byte makes 2116. The refusal texts tested below quote these
  // positions.
  b.header(0, 55, true, false).block(27, 1).block(80, 40).block(22, 130).block(175, 60).block(9, 240).events().block(1, 17);
  return b.finishCurrent(), b;
}

}  // namespace

TEST(ConfigBin, NineByteFileIsRefusedUntouched) {
  TConfigRecords r = before();
  const BinResult res = loadParamBinData(QByteArray(9, char(0x10)), {64, true, false}, r);
  EXPECT_FALSE(res.ok);
  EXPECT_FALSE(res.error.isEmpty());
  EXPECT_TRUE(sameRecords(r, before()));
  // Even a refusal returns a unit, here the one passed in.
  EXPECT_EQ(res.unit.VER_PO, 64);
}

TEST(ConfigBin, CurrentFileOfVersion55ReadsItsBlocksEventsAndTail) {
  const BinImage img = current55();
  ASSERT_EQ(img.bytes.size(), 10 + 27 + 80 + 22 + 175 + 9 + 128 * 14 + 1);
  TConfigRecords r = before();
  // Blocks can be shorter than their records, so the old contents are needed to check that the
  // bytes after each block were kept.
  const TConfigRecords was = r;
  // The unit passed in contradicts the file in version and in both flags, so the checks below pass
  // only if the header wins.
  const BinResult res = loadParamBinData(img.bytes, {70, false, true}, r);
  ASSERT_TRUE(res.ok) << res.error.toStdString();
  EXPECT_TRUE(res.current);
  EXPECT_EQ(res.unit.VER_PO, 55);
  EXPECT_TRUE(res.unit.BTX);
  EXPECT_FALSE(res.unit.BRX);
  EXPECT_TRUE(replacedPrefix(r.PARAMCONFTX, was.PARAMCONFTX, 27, 1));
  EXPECT_TRUE(replacedPrefix(r.PARAMCOMMTX, was.PARAMCOMMTX, 80, 40));
  EXPECT_TRUE(replacedPrefix(r.PARAMCONFRX, was.PARAMCONFRX, 22, 130));
  EXPECT_TRUE(replacedPrefix(r.PARAMCOMMRX, was.PARAMCOMMRX, 175, 60));
  EXPECT_TRUE(replacedPrefix(r.PARAMLN, was.PARAMLN, 9, 240));
  EXPECT_TRUE(cfgtest::sameBytes(r.PARAMCONFTX_OLD, was.PARAMCONFTX_OLD));
  EXPECT_TRUE(cfgtest::sameBytes(r.PARAMTCP, was.PARAMTCP));
  expectEvents(r);
  EXPECT_EQ(r.CONTEXT.EV_EE_TAILRAM, 17);
}

TEST(ConfigBin, CurrentFileBlockSizesFollowTheVersion) {
  struct Case {
    int ver;
    int confTx, commTx, confRx, ln;
    bool old;  // configuration blocks go into the old layouts
  };
  // A size of 0 means that the file has no such block and that the record must stay untouched.
  // Neighbouring versions show where a size changes: the Tx commands grow from 112 to 113 bytes
  // between 62 and 63, the last block from 10 to 13 between 63 and 64. Version 0 has the sizes of
  // 64, and 71 has just the 175-byte block before its events.
  const Case cases[] = {{0, 27, 113, 23, 13, false},  {45, 24, 80, 20, 0, true},    {52, 27, 80, 22, 9, false},
                        {58, 27, 80, 23, 9, false},   {62, 27, 112, 23, 10, false}, {63, 27, 113, 23, 10, false},
                        {64, 27, 113, 23, 13, false}, {70, 28, 113, 24, 13, false}, {71, 0, 0, 0, 0, false}};
  for (const Case& c : cases) {
    BinImage img;
    img.header(0, c.ver, false, true);
    if (c.confTx) img.block(c.confTx, 1);
    if (c.commTx) img.block(c.commTx, 40);
    if (c.confRx) img.block(c.confRx, 130);
    img.block(175, 60);
    if (c.ln) img.block(c.ln, 240);
    img.events().block(1, 17).finishCurrent();
    TConfigRecords r = before();
    const TConfigRecords was = r;
    const BinResult res = loadParamBinData(img.bytes, {}, r);
    ASSERT_TRUE(res.ok) << c.ver << ": " << res.error.toStdString();
    EXPECT_EQ(res.unit.VER_PO, c.ver);
    EXPECT_TRUE(res.unit.BRX);
    if (c.old) {
      EXPECT_TRUE(replacedPrefix(r.PARAMCONFTX_OLD, was.PARAMCONFTX_OLD, c.confTx, 1)) << c.ver;
      EXPECT_TRUE(replacedPrefix(r.PARAMCONFRX_OLD, was.PARAMCONFRX_OLD, c.confRx, 130)) << c.ver;
      // The block must land in one layout only, so the new one is checked to be unchanged when the
      // old one was filled.
      EXPECT_TRUE(cfgtest::sameBytes(r.PARAMCONFTX, was.PARAMCONFTX));
    } else {
      EXPECT_TRUE(replacedPrefix(r.PARAMCONFTX, was.PARAMCONFTX, c.confTx, 1)) << c.ver;
      EXPECT_TRUE(replacedPrefix(r.PARAMCONFRX, was.PARAMCONFRX, c.confRx, 130)) << c.ver;
    }
    EXPECT_TRUE(replacedPrefix(r.PARAMCOMMTX, was.PARAMCOMMTX, c.commTx, 40)) << c.ver;
    EXPECT_TRUE(replacedPrefix(r.PARAMCOMMRX, was.PARAMCOMMRX, 175, 60)) << c.ver;
    EXPECT_TRUE(replacedPrefix(r.PARAMLN, was.PARAMLN, c.ln, 240)) << c.ver;
    EXPECT_EQ(r.CONTEXT.EV_EE_TAILRAM, 17) << c.ver;
  }
}

TEST(ConfigBin, SmallLengthKeepsTheVersionAndKindInForce) {
  // LEN <= 100 carries no version: a legacy file of 2904 bytes read with version 6.4 in force.
  BinImage img;
  // LEN is 0 and does not match the file size, which makes the file legacy. Such a file holds both
  // layouts of each configuration, the old one first: 24 then 27 bytes for Tx, 24 then 22 for Rx.
  img.header(0).block(24, 150).block(27, 1).block(80, 40).block(24, 130).block(22, 100).block(175, 60).block(9, 240)
      .events().block(1, 17).padTo(2904);
  TConfigRecords r = before();
  const TConfigRecords was = r;
  const BinResult res = loadParamBinData(img.bytes, {64, false, true}, r);
  ASSERT_TRUE(res.ok) << res.error.toStdString();
  EXPECT_FALSE(res.current);
  EXPECT_EQ(res.unit.VER_PO, 64);
  EXPECT_FALSE(res.unit.BTX);
  EXPECT_TRUE(res.unit.BRX);
  EXPECT_TRUE(replacedPrefix(r.PARAMCONFTX_OLD, was.PARAMCONFTX_OLD, 24, 150));
  EXPECT_TRUE(replacedPrefix(r.PARAMCONFTX, was.PARAMCONFTX, 27, 1));
  // No trailing command record in a 2904-byte file: the 80 from step 3 stay.
  EXPECT_TRUE(replacedPrefix(r.PARAMCOMMTX, was.PARAMCOMMTX, 80, 40));
  // The old Rx block takes 24 bytes in the file but just 20 reach the record. The other four must
  // still be stepped over, or the 22-byte block after it would be read from the wrong place.
  EXPECT_TRUE(replacedPrefix(r.PARAMCONFRX_OLD, was.PARAMCONFRX_OLD, 20, 130));
  EXPECT_TRUE(replacedPrefix(r.PARAMCONFRX, was.PARAMCONFRX, 22, 100));
  EXPECT_TRUE(replacedPrefix(r.PARAMLN, was.PARAMLN, 9, 240));
  expectEvents(r);
  EXPECT_EQ(r.CONTEXT.EV_EE_TAILRAM, 17);

  // A current file with LEN <= 100 cannot hold its body: refused, nothing changes.
  BinImage tiny;
  // The size is 4 + 56 = 60 and LEN says the same, so the file counts as current. Being at most
  // 100, LEN also means that the version is taken from the argument, hence 64 below.
  tiny.header(0).block(56, 1).finishCurrent();
  TConfigRecords t = before();
  const BinResult tr = loadParamBinData(tiny.bytes, {64, true, false}, t);
  EXPECT_FALSE(tr.ok);
  EXPECT_TRUE(tr.current);
  EXPECT_EQ(tr.unit.VER_PO, 64);
  EXPECT_TRUE(sameRecords(t, before()));
}

TEST(ConfigBin, Legacy3017OfVersion62EndsWithTheWholeCommandRecord) {
  BinImage img;
  // The Tx commands occur twice: 80 bytes from seed 40 near the start and 112 from seed 9 after
  // the tail. The later record must win, so the check expects 9, 10 and so on over all 112 bytes.
  img.header(7).block(24, 150).block(27, 1).block(80, 40).block(24, 130).block(22, 100).block(175, 60)
      .block(10, 240).events().block(1, 17).block(112, 9).padTo(3017);
  TConfigRecords r = before();
  const TConfigRecords was = r;
  const BinResult res = loadParamBinData(img.bytes, {62, true, false}, r);
  ASSERT_TRUE(res.ok) << res.error.toStdString();
  EXPECT_TRUE(replacedPrefix(r.PARAMCOMMTX, was.PARAMCOMMTX, 112, 9));
  EXPECT_TRUE(replacedPrefix(r.PARAMLN, was.PARAMLN, 10, 240));
}

TEST(ConfigBin, LegacyTrailingCommandsForVersions63To69) {
  // Both images hold the same 2272 bytes of content, including the trailing 113-byte command
  // record; only the padding differs. Whether that record is read therefore depends on the file
  // size alone.
  auto image = [](int size) {
    BinImage img;
    img.header(1).block(24, 150).block(27, 1).block(80, 40).block(24, 130).block(22, 100).block(175, 60)
        .block(10, 240).events().block(1, 17).block(113, 9).padTo(size);
    return img.bytes;
  };
  for (int size : {2400, 2761}) {
    TConfigRecords r = before();
    const TConfigRecords was = r;
    ASSERT_TRUE(loadParamBinData(image(size), {63, true, false}, r).ok) << size;
    // At 2761 bytes the trailing record is ignored and the 80 bytes read earlier stay; at 2400 it
    // replaces them.
    if (size == 2761) EXPECT_TRUE(replacedPrefix(r.PARAMCOMMTX, was.PARAMCOMMTX, 80, 40));
    else EXPECT_TRUE(replacedPrefix(r.PARAMCOMMTX, was.PARAMCOMMTX, 113, 9));
  }
}

TEST(ConfigBin, EventRingStartsAtTheFirstTypeByte) {
  struct Case {
    QByteArray lead;
    uint8_t type;
  };
  // The lead bytes are values that are not event types, among them 0x12, which is close to 0x10,
  // and must be skipped. 27 is the longest lead that still leaves the type within the first 28
  // bytes.
  const Case cases[] = {{{}, 0x11}, {{}, 0x81}, {QByteArray(3, char(0)), 0x11}, {QByteArray(27, char(0x05)), 0x81},
                        {QByteArray(5, char(0x12)), 0x21}};
  for (const Case& c : cases) {
    BinImage img;
    img.header(0, 55, true, false).block(27, 1).block(80, 40).block(22, 130).block(175, 60).block(9, 240)
        .events(c.lead, c.type).block(1, 17).finishCurrent();
    TConfigRecords r = before();
    const BinResult res = loadParamBinData(img.bytes, {}, r);
    ASSERT_TRUE(res.ok) << int(c.type) << " after " << c.lead.size() << ": " << res.error.toStdString();
    expectEvents(r, c.type);
    EXPECT_EQ(r.CONTEXT.EV_EE_TAILRAM, 17);
  }
  // No type byte among 28: the 28th byte is the type.
  BinImage img;
  img.header(0, 55, true, false).block(27, 1).block(80, 40).block(22, 130).block(175, 60).block(9, 240);
  img.bytes.append(QByteArray(27, char(0x01)));
  // 0x07 is not an event type, yet after 27 skipped bytes it is taken as one, because the search
  // ends at the 28th byte. Had the search gone on, the events would be read out of step.
  img.events({}, 0x07).block(1, 17).finishCurrent();
  TConfigRecords r = before();
  ASSERT_TRUE(loadParamBinData(img.bytes, {}, r).ok);
  expectEvents(r, 0x07);
  // The bound has to be < and not <=, because a uint8_t cannot exceed 0xFF and the loop would not
  // end.
  for (uint8_t b = 0; b < 0xFF; ++b)
    EXPECT_EQ(isEventTypeByte(b), b == 0x10 || b == 0x11 || b == 0x20 || b == 0x21 || b == 0x40 || b == 0x41 ||
                                      b == 0x80 || b == 0x81)
        << int(b);
}

TEST(ConfigBin, FileCutAtAnyRecordBoundaryChangesNothing) {
  const BinImage img = current55();
  std::vector<int> cuts = img.boundaries;
  // The last boundary is the full length, where the file loads, so it is no cut.
  cuts.pop_back();  // the whole file
  for (int extra : {11, 200, 1000}) cuts.push_back(extra);  // inside blocks too
  const TConfigRecords was = before();
  for (int cut : cuts) {
    // Plain truncation (LEN no longer matches) and a length field that claims the cut size.
    for (bool claim : {false, true}) {
      QByteArray b = img.bytes.left(cut);
      // With LEN equal to the cut size the file passes as current and must be refused while its
      // blocks are read; without it the same bytes take the legacy path. Both ways are tried for
      // every cut.
      if (claim && cut >= 4) zl::putLE32(reinterpret_cast<uint8_t*>(b.data()), uint32_t(cut));
      TConfigRecords r = was;
      const BinResult res = loadParamBinData(b, {55, true, false}, r);
      EXPECT_FALSE(res.ok) << "cut " << cut << (claim ? " claimed" : "");
      EXPECT_FALSE(res.error.isEmpty());
      // Blocks before the cut are complete and could have been stored already, so this checks that
      // a load changes either all the records or none.
      EXPECT_TRUE(sameRecords(r, was)) << "cut " << cut;
      EXPECT_EQ(res.unit.VER_PO, 55);
    }
  }
  // Legacy files end early at a step: refused whole.
  BinImage legacy;
  legacy.header(0).block(24, 150).block(27, 1).block(80, 40).block(24, 130).block(22, 100).block(175, 60)
      .block(13, 240).events().block(1, 17);
  for (int cut : legacy.boundaries) {
    // The full image is skipped because it is not cut short.
    if (cut == legacy.bytes.size()) continue;
    TConfigRecords r = was;
    EXPECT_FALSE(loadParamBinData(legacy.bytes.left(cut), {70, true, false}, r).ok) << cut;
    EXPECT_TRUE(sameRecords(r, was)) << cut;
  }
}

TEST(ConfigBin, FileOnDisk) {
  QTemporaryDir dir;
  TConfigRecords r = before();
  const BinResult missing = LOADPARAMBIN(dir.filePath("none.bin"), {}, r);
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.missing);
  const QString path = dir.filePath("unit.bin");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(current55().bytes);
  // Closing flushes the buffered bytes; without it the loader could find an empty or partial file
  // under this path.
  f.close();
  const BinResult res = LOADPARAMBIN(path, {}, r);
  ASSERT_TRUE(res.ok) << res.error.toStdString();
  EXPECT_EQ(res.unit.VER_PO, 55);
  expectEvents(r);
}

// Every refusal names its record in readable Russian: the texts reach the
// user's message box as they stand.
TEST(ConfigBin, RefusalTextsAreWholeRussian) {
  const QByteArray whole = current55().bytes;
  // Cuts the image and sets LEN to match, so that the loader treats it as a current file that is
  // too short for its blocks. The cut must be at least 4 bytes to hold LEN.
  auto claimed = [&](int cut) {
    QByteArray b = whole.left(cut);
    zl::putLE32(reinterpret_cast<uint8_t*>(b.data()), uint32_t(cut));
    return b;
  };
  BinImage unknown;
  // The file is 210 bytes long, so LEN is above 100 and the version 33 is read from the header. At
  // 100 or less, the 55 passed in would apply and this error would not arise.
  unknown.header(0, 33, true, false).block(200, 1).finishCurrent();
  BinImage legacy;
  legacy.header(0).block(24, 150).block(27, 1).block(80, 40);
  struct Case {
    QByteArray data;
    const char* error;
  };
  // For the cuts at 20 and 42, LEN is at most 100, so the blocks start at 4, and the Tx commands
  // at 4 + 27 = 31. From 120 on, the 10-byte header counts: 10 + 27 + 80 = 117 for the Rx
  // configuration, then 117 + 22 = 139 and 139 + 175 = 314. The cut at 337 keeps one whole event,
  // so the second is the one reported.
  const Case cases[] = {
      {QByteArray(9, char(0x10)), "файл короче 10 байт (9 байт)"},
      {unknown.bytes, "версия ПО 33 неизвестна программе"},
      {claimed(20), "файл кончается раньше данных (конфигурация Tx: нужно 27 байт с позиции 4, в файле 20 байт)"},
      {claimed(42), "файл кончается раньше данных (команды Tx: нужно 80 байт с позиции 31, в файле 42 байт)"},
      {claimed(120), "файл кончается раньше данных (конфигурация Rx: нужно 22 байт с позиции 117, в файле 120 байт)"},
      {claimed(140), "файл кончается раньше данных (команды Rx: нужно 175 байт с позиции 139, в файле 140 байт)"},
      {claimed(316), "файл кончается раньше данных (локальная сеть: нужно 9 байт с позиции 314, в файле 316 байт)"},
      {claimed(337), "файл кончается раньше данных (журнал событий: нужно 14 байт с позиции 337, в файле 337 байт)"},
      {claimed(int(whole.size()) - 1),
       "файл кончается раньше данных (хвост журнала: нужно 1 байт с позиции 2115, в файле 2115 байт)"},
      {whole.left(20), "файл короче ожидаемого (конфигурация Tx: нужно 30 байт, в файле 20 байт)"},
      {legacy.bytes, "файл короче ожидаемого (команды Tx: нужно 137 байт, в файле 135 байт)"},
  };
  for (const Case& c : cases) {
    TConfigRecords r = before();
    // The 55 passed in supplies the block sizes wherever the data carries no version of its own,
    // so the expected texts depend on it.
    const BinResult res = loadParamBinData(c.data, {55, true, false}, r);
    EXPECT_FALSE(res.ok) << c.error;
    EXPECT_EQ(res.error.toStdString(), std::string(c.error));
  }
  QTemporaryDir dir;
  TConfigRecords r = before();
  EXPECT_EQ(LOADPARAMBIN(dir.filePath(QStringLiteral("нет.bin")), {}, r).error, QStringLiteral("файл не найден"));
}
