// Measurement samples: the page scan and its stop rules, the rows of the
// list, the sample file and the text export, and the page reading against
// the simulated unit over TCP.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "journal/pix_controller.h"
#include "common/calendar.h"
#include "journal/pix_list.h"
#include "journal/pix_model.h"
#include "link/link_mb.h"
#include "link/request.h"
#include "link/transport_tcp.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Builds a sample with a fixed stamp, 5 March 2026 14:07, whose seconds come from msec: 5123 is
// second 5 and 123 ms. CRC_VALID is not marked as checked here, so a test that needs a checked
// sample sets it to 1 itself.
TPIX sample(int num, int uLf = 1234, int msec = 5123, bool good = true) {
  TPIX s;
  s.NUM.set(uint16_t(num));
  s.CP56.MSEC.set(uint16_t(msec));
  s.CP56.MIN = 7;
  s.CP56.HOUR = 14;
  s.CP56.DAY = 5;
  s.CP56.MONTH = 3;
  s.CP56.YEAR = 26;
  s.U_LF.set(uint16_t(uLf));
  s.I_LF.set(250);
  // The third value differs from sample to sample, so mixed-up rows show: number 7 gives 21, shown
  // as 0.21. The product is cut to 16 bits, so number 65535 stores 65533.
  s.U_PRM.set(uint16_t(num * 3));
  uint8_t* p = reinterpret_cast<uint8_t*>(&s);
  // The checksum goes in last because it covers the fields set above.
  setPixCrc(p);
  // XOR with a nonzero constant changes the byte whatever it was, so the spoiled sample can never
  // pass by chance.
  if (!good) p[15] ^= 0x5A;
  return s;
}

// A page of FRAM: `good` good samples, then (when bad) one with a spoiled CRC.
QByteArray page(int first, int good, bool badAfter = false) {
  // Slots that get no sample stay all zeros, which is how the tests picture empty FRAM.
  QByteArray b(SIZE_PIX_PAGE, '\0');
  for (int i = 0; i < good; ++i) {
    const TPIX s = sample(first + i);
    std::memcpy(b.data() + i * SIZE_PIX, &s, SIZE_PIX);
  }
  // A full page has no slot left for the spoiled sample, and without this check the copy would run
  // past the buffer.
  if (badAfter && good < PIX_PER_PAGE) {
    const TPIX s = sample(first + good, 1234, 5123, false);
    std::memcpy(b.data() + good * SIZE_PIX, &s, SIZE_PIX);
  }
  return b;
}

int convert(const QByteArray& b, QVector<TPIX>& list) {
  return CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()), list);
}

// The count in the head is independent of the samples actually appended, so a test can make a head
// that disagrees with the body. The head is three little-endian 32-bit numbers, 12 bytes, followed
// by 16 bytes per sample.
QByteArray fileBytes(int32_t ver, int32_t four, int32_t count, int samples) {
  QByteArray b(12 + 16 * samples, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(b.data());
  zl::putLE32(p, uint32_t(ver));
  zl::putLE32(p + 4, uint32_t(four));
  zl::putLE32(p + 8, uint32_t(count));
  for (int i = 0; i < samples; ++i) {
    TPIX s = sample(i);
    s.CRC_VALID = 1;
    std::memcpy(p + 12 + 16 * i, &s, 16);
  }
  return b;
}

// A short write counts as failure. The file is closed when f goes out of scope, so the bytes are
// on disk before the caller reads them back.
bool writeFile(const QString& path, const QByteArray& b) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

}  // namespace

// ---------------------------------------------------------------- page scan

TEST(PixScan, StopRules) {
  struct Case {
    const char* name;
    QByteArray buf;
    int added;
  };
  // A scan keeps the samples before the first slot that fails and drops the rest. The last case
  // cuts the page to 53 bytes: three whole samples are taken and the 5-byte tail is ignored.
  const Case cases[] = {
      {"full page", page(0, 64), 64},
      {"sample 10 fails", page(0, 10, true), 10},
      {"first sample fails", page(0, 0, true), 0},
      {"all zeros", QByteArray(1024, '\0'), 0},
      {"empty slot after 8", page(0, 8), 8},
      {"short reply of 3 samples and a tail", page(0, 64).left(3 * 16 + 5), 3},
  };
  for (const Case& c : cases) {
    QVector<TPIX> list;
    EXPECT_EQ(convert(c.buf, list), c.added) << c.name;
    ASSERT_EQ(list.size(), c.added) << c.name;
    // sample() leaves the mark to others, so a 1 here shows that the scan itself set it.
    for (const TPIX& s : list) EXPECT_EQ(s.CRC_VALID, 1) << c.name;
  }
}

TEST(PixScan, SampleCrcIsComplementedFrameCrc) {
  // Bytes 0..14 of a known sample and the low byte of ~CRC16/Modbus.
  const uint8_t s[15] = {1, 0, 0x10, 0x27, 5, 14, 5, 3, 26, 0xD2, 4, 0xFA, 0, 3, 0};
  // The CRC is worked out bit by bit here, apart from the program's own routine, so an error there
  // cannot hide in both.
  uint16_t crc = 0xFFFF;
  for (uint8_t b : s) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  // The ~ operator works on int and sets the high bits too; without the cast the result would be
  // negative and equal no checksum.
  EXPECT_EQ(pixCrc(s), uint16_t(~crc));
}

// ---------------------------------------------------------------- rows and lines

// The rows are made by the thousand without asking the locale for every
// number; they must read exactly as the locale's own formatting, whatever
// its digits and separators.
TEST(PixRows, NumbersReadAsTheLocaleFormatsThem) {
  const QLocale locales[] = {QLocale(QLocale::C), QLocale(QLocale::Russian, QLocale::Russia),
                             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::India),
                             QLocale(QLocale::Arabic, QLocale::Egypt)};
  // The values sit where the text changes shape: 9 is 0.09, 10 is 0.10, 99 is 0.99, 100 is 1.00,
  // and 65535 is the 16-bit maximum, 655.35.
  const int values[] = {0, 1, 9, 10, 99, 100, 101, 999, 1000, 9999, 10000, 65535};
  for (const QLocale& loc : locales) {
    QVector<TPIX> list;
    // The same number serves as NUM and as voltage, so one value checks both the caption and the
    // formatted column.
    for (int v : values) list << sample(v, v);
    const QVector<pix::PixRow> rows = pix::pixRows(list, loc);
    ASSERT_EQ(rows.size(), list.size());
    for (int k = 0; k < rows.size(); ++k) {
      const int v = values[k];
      const QString where = loc.name() + QLatin1Char(' ') + QString::number(v);
      EXPECT_EQ(rows[k].u, loc.toString(v / 100.0, 'f', 2)) << qPrintable(where);
      // The cast repeats the 16-bit wrap made in sample(); for 65535 the expected value is 655.33.
      EXPECT_EQ(rows[k].uprm, loc.toString(uint16_t(v * 3) / 100.0, 'f', 2)) << qPrintable(where);
      // At least four digits, padded with spaces to six places: 1 reads "  0001" and 65535 reads "
      // 65535".
      EXPECT_EQ(rows[k].caption, QString::asprintf("%6.4d", v)) << qPrintable(where);
      EXPECT_EQ(rows[k].u, pix::pixRow(list[k], loc).u) << qPrintable(where);
    }
    // Lines made from ready rows must match lines made straight from the samples.
    EXPECT_EQ(pix::pixTextLines(rows), pix::pixTextLines(list, loc)) << qPrintable(loc.name());
  }
}

TEST(PixRows, Formatting) {
  const QLocale c(QLocale::C), ru(QLocale::Russian, QLocale::Russia);
  const pix::PixRow r = pix::pixRow(sample(7, 1234), c);
  EXPECT_EQ(r.caption, QStringLiteral("  0007"));
  EXPECT_EQ(r.date, QStringLiteral("05\\03\\26"));
  EXPECT_EQ(r.time, QStringLiteral("14:07:05.123"));
  EXPECT_EQ(r.u, QStringLiteral("12.34"));
  EXPECT_EQ(r.i, QStringLiteral("2.50"));
  TPIX unchecked = sample(7);
  unchecked.CRC_VALID = 0;
  EXPECT_EQ(pix::pixRow(unchecked, c).crc, QStringLiteral("не совпалает"));
  EXPECT_EQ(pix::pixRow(sample(7, 1234), ru).u, QStringLiteral("12,34"));
  EXPECT_EQ(pix::pixLine(r), QStringLiteral("  0007; 05\\03\\26; 14:07:05.123; 12.34; 2.50; 0.21; "));

  // Second 61 and 30 February are both impossible. Each empties its own cell, but the row is still
  // made.
  TPIX bad = sample(1, 100, 61000);
  bad.CP56.DAY = 30;
  bad.CP56.MONTH = 2;
  // The date was changed after the checksum was computed, yet the row reads as good: the CRC
  // column goes by this mark and does not recompute.
  bad.CRC_VALID = 1;
  const pix::PixRow b = pix::pixRow(bad, c);
  EXPECT_TRUE(b.time.isEmpty());
  EXPECT_TRUE(b.date.isEmpty());
  EXPECT_EQ(b.crc, QStringLiteral("ОК"));
}

TEST(PixRows, CheckDay) {
  EXPECT_TRUE(CHECK_DAY(29, 2, 24));
  EXPECT_FALSE(CHECK_DAY(29, 2, 23));
  EXPECT_FALSE(CHECK_DAY(31, 4, 24));
  EXPECT_FALSE(CHECK_DAY(0, 1, 24));
  EXPECT_FALSE(CHECK_DAY(1, 13, 24));
}

TEST(PixModelTest, ColumnsAndFind) {
  PixModel m;
  QVector<TPIX> list = {sample(1, 1234), sample(2, 999), sample(3, 1234)};
  m.setSamples(list, QLocale(QLocale::C));
  ASSERT_EQ(m.rowCount(), 3);
  ASSERT_EQ(m.columnCount(), 7);
  EXPECT_EQ(m.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Iлф, А"));
  EXPECT_EQ(PixModel::columnWidth(0), 0);
  EXPECT_EQ(m.data(m.index(1, PixModel::ColU)).toString(), QStringLiteral("9.99"));
  // The search matches part of a cell, so "12.3" finds 12.34 in rows 0 and 2, and it looks only in
  // the column given.
  EXPECT_EQ(m.findRows(QStringLiteral("12.3"), PixModel::ColU), (QList<int>{0, 2}));
  EXPECT_TRUE(m.findRows(QStringLiteral("12.3"), PixModel::ColTime).isEmpty());
}

// ---------------------------------------------------------------- files

TEST(PixFile, WriteReadRoundTrip) {
  QTemporaryDir dir;
  QVector<TPIX> list;
  for (int i = 0; i < 5; ++i) {
    TPIX s = sample(i);
    s.CRC_VALID = 1;
    list << s;
  }
  ASSERT_TRUE(WRITEPIXSTOFILE(dir.path(), QStringLiteral("izm_tx.br"), 70, list));
  QFile f(dir.filePath("izm_tx.br"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  ASSERT_EQ(b.size(), 12 + 16 * 5);
  // Little-endian 70, 4 and 5: the version passed in, the fixed second number and the sample
  // count.
  EXPECT_EQ(b.left(12), QByteArray::fromHex("460000000400000005000000"));
  EXPECT_EQ(std::memcmp(b.constData() + 12, list.constData(), 80), 0);
  QVector<TPIX> back;
  ASSERT_TRUE(READPIXSFROMFILE(dir.path(), QStringLiteral("izm_tx.br"), back));
  ASSERT_EQ(back.size(), 5);
  EXPECT_EQ(std::memcmp(back.constData(), list.constData(), 80), 0);
}

TEST(PixFile, CorruptFilesLoadNothing) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
    bool loads;
  };
  // Versions 70 and 99 load while 69 and 100 do not. The count must agree with the bytes that
  // follow, and 10000 samples make 160012 bytes, just over the limit.
  const Case cases[] = {
      {"5 samples, count 5", fileBytes(70, 4, 5, 5), true},
      {"5 samples, count 6", fileBytes(70, 4, 6, 5), false},
      {"version 69", fileBytes(69, 4, 5, 5), false},
      {"version 100", fileBytes(100, 4, 5, 5), false},
      {"second number 5", fileBytes(70, 5, 5, 5), false},
      {"negative count", fileBytes(70, 4, -1, 0).append(QByteArray(16, '\0')), false},
      {"shorter than 12 bytes", fileBytes(70, 4, 0, 0).left(11), false},
      {"empty list", fileBytes(99, 4, 0, 0), true},
      {"over 160000 bytes", fileBytes(70, 4, 10000, 10000), false},
  };
  const TPIX keep = sample(42);
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFile(dir.filePath("izm_tx.br"), c.bytes)) << c.name;
    // The list starts with sample 42, so a refused file can be seen to leave the caller's list as
    // it was, neither cleared nor partly filled.
    QVector<TPIX> list = {keep};
    EXPECT_EQ(READPIXSFROMFILE(dir.path(), QStringLiteral("izm_tx.br"), list), c.loads) << c.name;
    if (!c.loads) {
      ASSERT_EQ(list.size(), 1) << c.name;
      EXPECT_EQ(list[0].NUM.get(), 42) << c.name;
    }
  }
  QVector<TPIX> list;
  EXPECT_FALSE(READPIXSFROMFILE(dir.path(), QStringLiteral("missing.br"), list));
}

TEST(PixFile, TextExport) {
  QTemporaryDir dir;
  // Neither folder exists yet, so the export has to create the whole path.
  const QString sub = dir.filePath("made/here");
  QVector<TPIX> list = {sample(1), sample(2)};
  // Two samples give three lines, because the column header comes first; lines[2] is therefore the
  // second sample.
  const QStringList lines = pix::pixTextLines(list, QLocale(QLocale::C));
  const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
  struct Case {
    bool brx, btx;
    const char* kindLine;
  };
  for (const Case& c : {Case{false, true, "    Журнал измерений ZOD ЗАРНИК Tx;"},
                        Case{true, false, "    Журнал измерений ZOD ЗАРНИК Rx;"},
                        Case{true, true, "    Журнал измерений ZOD ЗАРНИК "}}) {
    // Each pass writes the same file name, so the line count below also shows that the old text is
    // replaced, not appended to. Version 70 is printed as 7.0.
    ASSERT_TRUE(WRITETEXTPIX(sub, QStringLiteral("izm_tx_.csv"), 70, pix::kExportCaption, c.brx, c.btx, lines, at));
    QFile f(sub + QStringLiteral("/izm_tx_.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(got.size(), 8 + 3 + 1 + 1);  // 8 head lines, 3 list lines, the rule, the empty tail
    EXPECT_EQ(got[0], QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026;"));
    EXPECT_EQ(got[1], QStringLiteral("---------------------------------;"));
    EXPECT_EQ(got[2], QStringLiteral("    Версия ПО блока ПРЦ - 7.0;"));
    EXPECT_EQ(got[3], QString::fromUtf8(c.kindLine));
    EXPECT_TRUE(got[4].startsWith(QStringLiteral("    Дата сохранения:  четверг 05 марта 2026 года;"))) << qPrintable(got[4]);
    EXPECT_EQ(got[5], QStringLiteral("    Время сохранения: 14:07:09 сек.;"));
    EXPECT_EQ(got[6], QString());
    EXPECT_EQ(got[7], QStringLiteral("----- Журнал измерений из 2 событий -----;"));
    EXPECT_EQ(got[8], pix::kTextHeader);
    EXPECT_EQ(got[10], lines[2]);
    EXPECT_EQ(got[11], QStringLiteral("---------------------------------;"));
  }
  // Folders cannot be created under /proc, so the export must return false.
  EXPECT_FALSE(WRITETEXTPIX(QStringLiteral("/proc/zl-no-such/dir"), QStringLiteral("x.csv"), 70, QString(), false,
                            true, lines));
}
