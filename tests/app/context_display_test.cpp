/*
 * Exercises the step that turns a raw context reply into what the window shows. Tests build a
 * reply in memory, pass it to REFRESH_JKI with a TStore, channel facts, window facts and a locale,
 * then check both the returned ContextView and the store. The store carries the last shown clock,
 * the last version, the kind flags and the blink phase from one call to the next, so tests with
 * several calls depend on their order. An optional in the view that holds nothing means the widget
 * is left as it is. Smaller helpers, such as the version parser and the clock check, are tested
 * directly with tables.
 */
#include "app/context_display.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <cstring>

#include "app/monitor_texts.h"

using namespace monitor;

namespace {

// Narrows each number to its field without checking it, so a test can build impossible clocks such
// as day 0 or month 13. The year is counted from 2000: 26 stands for 2026.
TCLOCK clk(int d, int mo, int y, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TCLOCK t;
  t.DAY = uint8_t(d);
  t.MONTH = uint8_t(mo);
  t.YEAR = uint8_t(y);
  t.HOUR = uint8_t(h);
  t.MIN = uint8_t(mi);
  t.SEC = uint8_t(s);
  t.MSEC.set(uint16_t(ms));
  return t;
}

// Texts in a reply are windows-1251, one byte per character, so the number of letters in a literal
// is also the number of bytes it takes.
QByteArray cp1251(const QString& s) {
  QStringEncoder enc("windows-1251");
  return enc.encode(s);
}

// A 108-byte context reply built field by field.
struct Reply {
  // Starts zero-filled, so whatever a test does not set reads as 0: lamps off, empty lines, no
  // alternate text.
  QByteArray bytes = QByteArray(CONTEXT_REPLY_SIZE, '\0');

  // Copies at most 16 bytes to an offset counted from the start of the reply. Nothing is cleared
  // first: after a shorter text the bytes already there stay, which in a new Reply are zeros.
  void line(int offset, const QByteArray& text) {
    std::memcpy(bytes.data() + offset, text.constData(), size_t(std::min<qsizetype>(text.size(), 16)));
  }
  // A view into bytes, not a copy: writing through it changes the reply that is sent next. data()
  // detaches when the array is shared, so fetch the reference anew instead of keeping it across a
  // copy of bytes.
  TCONTEXT& ctx() { return *reinterpret_cast<TCONTEXT*>(bytes.data() + CONTEXT_REPLY_CONTEXT); }
  // Zeroes the field before writing, so a shorter text does not keep the tail of the previous one
  // and an empty string leaves ten zero bytes.
  void version(const QString& v) {
    std::memset(ctx().VERSION, 0, sizeof(ctx().VERSION));
    const QByteArray b = cp1251(v);
    // A text of ten characters or more fills the field and leaves no room for a terminating zero.
    std::memcpy(ctx().VERSION, b.constData(), size_t(std::min<qsizetype>(b.size(), 10)));
  }
};

// The baseline the tests alter: a plausible clock, a mode with a text and a transmitter of version
// 70.
Reply txReply() {
  Reply r;
  r.ctx().CLOCK = clk(5, 3, 26, 14, 7, 9);
  // The alarm bit is active low, so it has to be set for the baseline to show no lamp lit.
  r.ctx().SIGN = 0x80;
  r.ctx().REGIME = 2;
  r.version(QStringLiteral("Тх 7.0"));
  return r;
}

// Measurement texts take their decimal sign from the locale passed in; fixed locales keep the
// expected strings independent of the machine running the test.
QLocale dotLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
QLocale commaLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

}  // namespace

// The day limit follows the month, but February allows 29 in year 25 too, so the check has no
// leap-year rule. The all-zero clock fails because day and month start at 1; a new store relies on
// this to hold no valid time.
TEST(ContextDisplay, CheckTime) {
  struct Case { TCLOCK t; bool ok; const char* what; };
  const Case cases[] = {
      {clk(31, 6, 26), false, "31 June"},
      {clk(30, 6, 26), true, "30 June"},
      {clk(30, 2, 26), false, "30 February"},
      {clk(29, 2, 25), true, "29 February, non-leap year"},
      {clk(29, 2, 24), true, "29 February, leap year"},
      {clk(31, 1, 26), true, "31 January"},
      {clk(31, 12, 99, 23, 59, 59), true, "upper bounds"},
      {clk(1, 1, 0), true, "lower bounds"},
      {clk(0, 1, 26), false, "day 0"},
      {clk(32, 1, 26), false, "day 32"},
      {clk(1, 0, 26), false, "month 0"},
      {clk(1, 13, 26), false, "month 13"},
      {clk(1, 1, 100), false, "year 100"},
      {clk(1, 1, 26, 24), false, "hour 24"},
      {clk(1, 1, 26, 0, 60), false, "minute 60"},
      {clk(1, 1, 26, 0, 0, 60), false, "second 60"},
      {TCLOCK{}, false, "all zero (start value)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CHECK_TIME(c.t), c.ok) << c.what;
}

// True means the clocks differ, the reverse of an equality test. Each clock in the list is one
// step away from base in a single field, so a field dropped from the comparison would be noticed.
TEST(ContextDisplay, ClockCompareIgnoresMilliseconds) {
  const TCLOCK base = clk(5, 3, 26, 14, 7, 9, 100);
  EXPECT_FALSE(CLOCKSTRUCTCOMPARE(base, clk(5, 3, 26, 14, 7, 9, 999)));
  const TCLOCK differing[] = {clk(6, 3, 26, 14, 7, 9), clk(5, 4, 26, 14, 7, 9), clk(5, 3, 27, 14, 7, 9),
                              clk(5, 3, 26, 15, 7, 9), clk(5, 3, 26, 14, 8, 9), clk(5, 3, 26, 14, 7, 10)};
  for (const TCLOCK& d : differing) EXPECT_TRUE(CLOCKSTRUCTCOMPARE(base, d));
}

// The second argument is a bit number from 0 to 7. Bit 8 lies outside the byte and gives false
// even for 0xFF.
TEST(ContextDisplay, ShowPa) {
  EXPECT_TRUE(SHOWPA(0x01, 0));
  EXPECT_FALSE(SHOWPA(0x01, 1));
  EXPECT_TRUE(SHOWPA(0x80, 7));
  EXPECT_FALSE(SHOWPA(0xFF, 8));
}

// The characters on either side of the first dot become tens and units: "5.8.1" gives 58, and a
// non-digit or missing neighbour gives 0. Without a dot the first character serves as both digits,
// so "7" and "7Тх" give 77, while "Тх7" starts with a letter and gives 0.
TEST(ContextDisplay, VersionFromText) {
  struct Case { const char* text; int32_t ver; };
  const Case cases[] = {
      {"Тх 7.0", 70}, {"Rх 5.8", 58}, {"Rх 6.3а", 63}, {"7", 77},   {"Тх7", 0},
      {"7Тх", 77},    {"Тх a.b", 0},  {"Тх 7.b", 0},    {"Тх a.0", 0}, {"", 0},
      {"x.y", 0},     {".5", 0},      {"7.", 0},        {"5.8.1", 58}, {"Тх 4.0", 40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(versionFromText(QString::fromUtf8(c.text)), c.ver) << c.text;
}

// Time parts are padded to two digits but the day is not, and 2000 is added to the year: YEAR 5
// reads 2005.
TEST(ContextDisplay, ClockLabel) {
  EXPECT_EQ(clockLabel(clk(5, 3, 26, 14, 7, 9)), QStringLiteral("14 : 07 : 09      5 марта 2026г"));
  EXPECT_EQ(clockLabel(clk(31, 12, 5, 0, 0, 0)), QStringLiteral("00 : 00 : 00      31 декабря 2005г"));
  EXPECT_EQ(clockLabel(clk(1, 1, 0, 9, 5, 1)), QStringLiteral("09 : 05 : 01      1 января 2000г"));
}

// Months count from 1. A mode or month outside its table yields an empty string, which callers can
// test for.
TEST(ContextDisplay, TextTables) {
  EXPECT_EQ(regimeText(0), QStringLiteral("Выведен"));
  EXPECT_EQ(regimeText(2), QStringLiteral("Введён"));
  EXPECT_TRUE(regimeText(3).isEmpty());
  EXPECT_EQ(monthText(1), QStringLiteral("января"));
  EXPECT_EQ(monthText(12), QStringLiteral("декабря"));
  EXPECT_TRUE(monthText(0).isEmpty());
}

TEST(ContextDisplay, FirstContextShowsClockThenRepeatedSecondLeavesLabel) {
  TStore s;
  Reply r = txReply();
  ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  ASSERT_TRUE(v.contextShown);
  ASSERT_TRUE(v.lblDataTime.has_value());
  EXPECT_EQ(*v.lblDataTime, QStringLiteral("14 : 07 : 09      5 марта 2026г"));
  // The store remembers the clock just shown; the next calls compare against it.
  EXPECT_EQ(s.OLD_TIME.SEC, 9);

  r.ctx().CLOCK.MSEC.set(500);  // same second, other milliseconds
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_FALSE(v.lblDataTime.has_value());

  r.ctx().CLOCK.SEC = 10;
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  ASSERT_TRUE(v.lblDataTime.has_value());
  EXPECT_TRUE(v.lblDataTime->startsWith(QStringLiteral("14 : 07 : 10")));

  // The second differs from the stored 10, so the label would change if the date were valid. The
  // rejected clock must not replace OLD_TIME either.
  r.ctx().CLOCK = clk(31, 6, 26, 14, 7, 11);  // implausible
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_FALSE(v.lblDataTime.has_value());
  EXPECT_EQ(s.OLD_TIME.SEC, 10);
}

// Lamp index is byte * 8 + bit, lowest bit first: LAMP[2] bit 0 is 16, LAMP[3] bit 7 is 3 * 8 + 7
// = 31. The printed number is one higher.
TEST(ContextDisplay, CommandLamps) {
  TStore s;
  Reply r = txReply();
  r.ctx().LAMP[0] = 0x01;  // ПА1
  r.ctx().LAMP[2] = 0x01;  // ПА17
  r.ctx().LAMP[3] = 0x80;  // ПА32
  const ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  for (int i = 0; i < 32; ++i) {
    const bool on = i == 0 || i == 16 || i == 31;
    EXPECT_EQ(v.ledPa[size_t(i)], on ? LampRed : LampGray) << "ПА" << i + 1;
  }
}

// Bit 0 lights led_kch green, bit 5 led_rele_pa red and bit 6 led_warn red. Bit 7 works the other
// way round, so the row 0x20 without 0x80 also expects a red alarm lamp.
TEST(ContextDisplay, SignalLamps) {
  struct Case { uint8_t sign; int kch, rele, warn, alarm; };
  const Case cases[] = {
      {0x00, LampGray, LampGray, LampGray, LampRed},  // "Неиспр 2" is active low
      {0x80, LampGray, LampGray, LampGray, LampGray},
      {0x01 | 0x80, LampGreen, LampGray, LampGray, LampGray},
      {0x20, LampGray, LampRed, LampGray, LampRed},
      {0x40 | 0x80, LampGray, LampGray, LampRed, LampGray},
      {0x1E | 0x80, LampGray, LampGray, LampGray, LampGray},  // bits 1-4 are not shown
  };
  for (const Case& c : cases) {
    TStore s;
    Reply r = txReply();
    r.ctx().SIGN = c.sign;
    const ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
    EXPECT_EQ(v.led_kch, c.kch) << int(c.sign);
    EXPECT_EQ(v.led_rele_pa, c.rele) << int(c.sign);
    EXPECT_EQ(v.led_warn, c.warn) << int(c.sign);
    EXPECT_EQ(v.led_alarm, c.alarm) << int(c.sign);
  }
}

TEST(ContextDisplay, KindHeaderVersionAndMode) {
  // A null header or mode stands for a label that must be left alone, and becomes an empty
  // optional below.
  struct Case { QString version; uint8_t regime; bool btx, brx; const char* header; const char* mode; };
  const Case cases[] = {
      {QStringLiteral("Тх 7.0"), 2, true, false, "ZOD \"Зарник\" Tx", "Режим : Введён"},
      {QStringLiteral("Rх 5.8"), 0, false, true, "ZOD \"Зарник\" Rx", "Режим : Выведен"},
      {QStringLiteral("Rх 6.3"), 1, false, true, "ZOD \"Зарник\" Rx", "Режим : Готов"},
      // Latin T-x is no transmitter mark, Cyrillic Er-ha no receiver mark.
      {QStringLiteral("Tx 7.0"), 3, false, false, nullptr, nullptr},
      {QStringLiteral("Рх 7.0"), 200, false, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TStore s;
    s.BTX = s.BRX = true;  // a context without a kind clears both
    Reply r = txReply();
    r.version(c.version);
    r.ctx().REGIME = c.regime;
    const ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
    EXPECT_EQ(s.BTX, c.btx) << c.version.toStdString();
    EXPECT_EQ(s.BRX, c.brx) << c.version.toStdString();
    EXPECT_EQ(v.txPagesEnabled, c.btx);
    EXPECT_EQ(v.rxPagesEnabled, c.brx);
    // The version label is filled even when the text names no kind.
    EXPECT_EQ(v.lblVerPo, QStringLiteral("ВЕРСИЯ ПО ") + c.version);
    const std::optional<QString> header = c.header ? std::optional(QString::fromUtf8(c.header)) : std::nullopt;
    const std::optional<QString> mode = c.mode ? std::optional(QString::fromUtf8(c.mode)) : std::nullopt;
    EXPECT_EQ(v.lblDeviceHeader, header) << "a version without a kind leaves the header";
    EXPECT_EQ(v.lblRegime, mode) << "mode > 2 leaves the label";
  }
}

TEST(ContextDisplay, VersionTextFullTenBytesAndCodePage) {
  TStore s;
  Reply r = txReply();
  // Exactly ten characters, so the field has no terminating zero and its length alone must end the
  // text. In windows-1251 the byte 0xFF is a letter, so reading on into the next field would show
  // up in the label.
  const QByteArray ten = cp1251(QStringLiteral("Тх 7.0 абв"));
  ASSERT_EQ(ten.size(), 10);
  std::memcpy(r.ctx().VERSION, ten.constData(), 10);
  r.ctx().IZM_LF.set(0xFFFF);  // the field after VERSION must not leak into the text
  const ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_EQ(v.lblVerPo, QStringLiteral("ВЕРСИЯ ПО Тх 7.0 абв"));
  EXPECT_EQ(s.VER_PO, 70);
}

// A version counts as changed when it differs from OLD_VER_PO, which then takes the new value. The
// change also clears FLAG_READ_PARAM.
TEST(ContextDisplay, VersionChangeReportedOnce) {
  TStore s;
  s.FLAG_READ_PARAM = true;
  Reply r = txReply();
  ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_TRUE(v.versionChanged);
  EXPECT_TRUE(v.ethernetWanted);
  EXPECT_EQ(s.VER_PO, 70);
  EXPECT_EQ(s.OLD_VER_PO, 70);
  EXPECT_FALSE(s.FLAG_READ_PARAM);

  // Set again by hand, so the next call shows that an unchanged version leaves the flag alone.
  s.FLAG_READ_PARAM = true;
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_FALSE(v.versionChanged);
  EXPECT_TRUE(s.FLAG_READ_PARAM);

  r.version(QStringLiteral("Rх 6.9"));  // another unit on the same port
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_TRUE(v.versionChanged);
  EXPECT_FALSE(v.ethernetWanted);
  EXPECT_EQ(s.OLD_VER_PO, 69);

  r.version(QString());  // unreadable version: 0 is a change as well
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_TRUE(v.versionChanged);
  EXPECT_EQ(s.VER_PO, 0);
}

// Transmitter values are hundredths: 1234 shows as 12.3 V and 250 as 2.50 A. A receiver shows
// three decimals and no current, with HF in hundredths (1234 is 12.340) but LF divided by 1600
// (1600 is 1.000). With both channels set, the transmitter's LF label wins.
TEST(ContextDisplay, Measurements) {
  struct Case {
    const char* what;
    const char* version;
    ChannelKind kind;
    uint16_t u, i;
    QLocale locale;
    std::optional<QString> u1, i1;
    // Three states: shown, hidden, or empty when the unit is neither kind and visibility is not
    // touched.
    std::optional<bool> u1Visible, i1Visible;
  };
  // Field order is HF, LF, fibre.
  const ChannelKind hf{true, false, false}, lf{false, true, false}, both{true, true, false},
      fibre{false, false, true};
  const Case cases[] = {
      {"Rx LF, dot", "Rх 7.0", lf, 1600, 0, dotLocale(), QStringLiteral("U нч = 1.000 В."), {}, true, false},
      {"Rx LF, comma", "Rх 7.0", lf, 1600, 0, commaLocale(), QStringLiteral("U нч = 1,000 В."), {}, true, false},
      {"Rx HF", "Rх 7.0", hf, 1234, 0, dotLocale(), QStringLiteral("U вч = 12.340 В."), {}, true, false},
      {"Rx fibre", "Rх 7.0", fibre, 1234, 0, dotLocale(), {}, {}, false, false},
      {"Tx HF, dot", "Тх 7.0", hf, 1234, 250, dotLocale(), QStringLiteral("U вч = 12.3 V."),
       QStringLiteral("I вч = 2.50 A."), true, true},
      {"Tx HF, comma", "Тх 7.0", hf, 1234, 250, commaLocale(), QStringLiteral("U вч = 12,3 V."),
       QStringLiteral("I вч = 2,50 A."), true, true},
      {"Tx LF before HF", "Тх 7.0", both, 123456 % 65536, 5, dotLocale(), QStringLiteral("U нч = 579.2 V."),
       QStringLiteral("I нч = 0.05 A."), true, true},
      {"Tx large value, no grouping", "Тх 7.0", hf, 65535, 65535, dotLocale(), QStringLiteral("U вч = 655.4 V."),
       QStringLiteral("I вч = 655.35 A."), true, true},
      {"Tx no channel", "Тх 7.0", {}, 1234, 250, dotLocale(), {}, {}, false, false},
      {"neither kind", "7.0", hf, 1234, 250, dotLocale(), {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    TStore s;
    Reply r = txReply();
    r.version(QString::fromUtf8(c.version));
    r.ctx().IZM_U.set(c.u);
    r.ctx().IZM_I.set(c.i);
    ChannelFacts f;
    // Both directions get the same channel, so the version text alone decides whether a row is
    // formatted as transmitter or receiver.
    f.tx = c.kind;
    f.rx = c.kind;
    const ContextView v = REFRESH_JKI(s, r.bytes, f, {}, c.locale);
    EXPECT_EQ(v.lbl_U1, c.u1) << c.what;
    EXPECT_EQ(v.lbl_I1, c.i1) << c.what;
    EXPECT_EQ(v.lbl_U1Visible, c.u1Visible) << c.what;
    EXPECT_EQ(v.lbl_I1Visible, c.i1Visible) << c.what;
  }
}

// The facts hold both directions at once; BTX or BRX in the store picks which is read. With
// neither set, the HF and LF tests answer false although the facts name such channels.
TEST(ContextDisplay, ChannelTestsFollowKindInForce) {
  TStore s;
  ChannelFacts f;
  f.tx = {true, false, false};
  f.rx = {false, true, true};
  EXPECT_FALSE(isHfChannel(s, f));
  EXPECT_FALSE(isLfChannel(s, f));
  s.BTX = true;
  EXPECT_TRUE(isHfChannel(s, f));
  EXPECT_FALSE(isFibreChannel(s, f));
  s.BTX = false;
  s.BRX = true;
  EXPECT_TRUE(isLfChannel(s, f));
  EXPECT_TRUE(isFibreChannel(s, f));
}

TEST(ContextDisplay, ChannelFactsFromRecords) {
  struct Tx { uint8_t HIGHFREQ, LOWFREQ, OPTOCHAN, SYMMETRLF; };
  struct Rx { uint8_t HIGHFREQ, LOWFREQ, OPTOCHAN; };
  // The arguments are the transmitter record, the transmitter record in the old layout, and the
  // receiver record. The second supplies symmetrLfOld. HIGHFREQ 4 counts as HF, whereas LOWFREQ 2
  // does not count as LF.
  const ChannelFacts f = channelFactsFrom(Tx{4, 0, 0, 1}, Tx{0, 0, 0, 0}, Rx{0, 2, 1});
  EXPECT_TRUE(f.tx.hf);
  EXPECT_FALSE(f.tx.lf);
  EXPECT_TRUE(f.symmetrLf);
  EXPECT_FALSE(f.symmetrLfOld);
  EXPECT_FALSE(f.rx.hf);
  EXPECT_FALSE(f.rx.lf) << "LF channel is LOWFREQ == 1 only";
  EXPECT_TRUE(f.rx.fibre);
}

// Which symmetry flag counts depends on the version: 70 looks at symmetrLf, 51 at symmetrLfOld,
// and the other flag is ignored. A receiver shows no second current even with both set. The raw
// value is in hundredths, 123 giving 1.23 A.
TEST(ContextDisplay, SecondHfCurrent) {
  struct Case { const char* version; bool sym, symOld; std::optional<QString> text; bool visible; };
  const Case cases[] = {
      {"Тх 7.0", true, false, QStringLiteral("I вч 2 = 1.23 A."), true},
      {"Тх 7.0", false, true, {}, false},
      {"Тх 5.1", false, true, QStringLiteral("I вч 2 = 1.23 A."), true},  // old layout below 5.2
      {"Тх 5.1", true, false, {}, false},
      {"Rх 7.0", true, true, {}, false},
  };
  for (const Case& c : cases) {
    TStore s;
    Reply r = txReply();
    r.version(QString::fromUtf8(c.version));
    r.ctx().IZM_LF.set(123);
    ChannelFacts f;
    f.symmetrLf = c.sym;
    f.symmetrLfOld = c.symOld;
    const ContextView v = REFRESH_JKI(s, r.bytes, f, {}, dotLocale());
    EXPECT_EQ(v.lbl_I2, c.text) << c.version << c.sym << c.symOld;
    EXPECT_EQ(v.lbl_I2Visible, c.visible) << c.version << c.sym << c.symOld;
  }
}

TEST(ContextDisplay, DisplayLinesAndBlink) {
  TStore s;
  Reply r = txReply();
  r.line(CONTEXT_REPLY_LINE1, cp1251(QStringLiteral("ГОТОВ")));
  // Zero bytes in the middle are dropped and do not end the text: three characters, two zeros and
  // three characters give "К1 вкл".
  QByteArray withZeros = cp1251(QStringLiteral("К1 ")) + QByteArray(2, '\0') + cp1251(QStringLiteral("вкл"));
  r.line(CONTEXT_REPLY_LINE2, withZeros);
  r.line(CONTEXT_REPLY_ALT1, cp1251(QStringLiteral("ВНИМАНИЕ")));
  // alternate line 2 all zero: line 2 never blinks

  s.FLG_BLINK = false;
  ContextView v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_EQ(v.lblStr1, QStringLiteral("ГОТОВ"));
  EXPECT_EQ(v.lblStr2, QStringLiteral("К1 вкл"));
  EXPECT_TRUE(v.panelBrightGreen);

  s.FLG_BLINK = true;
  v = REFRESH_JKI(s, r.bytes, {}, {}, dotLocale());
  EXPECT_EQ(v.lblStr1, QStringLiteral("ВНИМАНИЕ"));
  EXPECT_EQ(v.lblStr2, QStringLiteral("К1 вкл"));
}

// The return value tells whether the flag was toggled; a refused call leaves it as it was. The
// reference moves to the time of each toggle, so 2100 ms is measured from 1000, not from t0. As t0
// lies on a whole second, these steps fit both elapsed time and a change of clock second.
TEST(ContextDisplay, BlinkToggleOncePerSecond) {
  TStore s;
  const QDateTime t0(QDate(2026, 3, 5), QTime(14, 7, 9, 0));
  EXPECT_TRUE(SET_FLASH_SEC(s, t0));  // first read toggles
  EXPECT_TRUE(s.FLG_BLINK);
  EXPECT_FALSE(SET_FLASH_SEC(s, t0.addMSecs(30)));
  EXPECT_FALSE(SET_FLASH_SEC(s, t0.addMSecs(999)));
  EXPECT_TRUE(s.FLG_BLINK);
  EXPECT_TRUE(SET_FLASH_SEC(s, t0.addMSecs(1000)));
  EXPECT_FALSE(s.FLG_BLINK);
  EXPECT_EQ(s.DATE_TIME_OLD, t0.addMSecs(1000));
  EXPECT_FALSE(SET_FLASH_SEC(s, t0.addMSecs(1500)));
  EXPECT_TRUE(SET_FLASH_SEC(s, t0.addMSecs(2100)));
  EXPECT_TRUE(s.FLG_BLINK);
}

TEST(ContextDisplay, ShortReplyDropsContext) {
  struct Case { int size; bool lines; };
  // The display lines need 64 bytes, two lines and two alternates of 16 each. From 64 to 107 they
  // are shown while the context, still incomplete, is dropped as a whole.
  const Case cases[] = {{0, false}, {10, false}, {63, false}, {64, true}, {107, true}};
  for (const Case& c : cases) {
    TStore s;
    // Receiver values that clash with the transmitter 7.0 in the reply, so even a partial write to
    // the store would be seen.
    s.VER_PO = s.OLD_VER_PO = 58;
    s.BRX = true;
    s.CONTEXT.REGIME = 1;
    Reply r = txReply();
    r.line(CONTEXT_REPLY_LINE1, cp1251(QStringLiteral("СТРОКА")));
    const QByteArray shortReply = r.bytes.left(c.size);
    const ContextView v = REFRESH_JKI(s, shortReply, {}, {}, dotLocale());
    EXPECT_TRUE(v.shortReply) << c.size;
    EXPECT_FALSE(v.contextShown) << c.size;
    // These optionals are tested for holding a value, so a visibility set to false would fail here
    // as well.
    EXPECT_FALSE(v.lblDataTime || v.lblVerPo || v.lblRegime || v.lblDeviceHeader || v.lbl_U1 ||
                 v.lbl_U1Visible || v.lbl_I2Visible)
        << c.size;
    EXPECT_FALSE(v.versionChanged) << c.size;
    // store untouched
    EXPECT_EQ(s.VER_PO, 58);
    EXPECT_TRUE(s.BRX);
    EXPECT_FALSE(s.BTX);
    EXPECT_EQ(s.CONTEXT.REGIME, 1);
    // OLD_TIME still has its invalid start value, which shows that the clock in the cut reply was
    // not taken over.
    EXPECT_FALSE(CHECK_TIME(s.OLD_TIME));
    EXPECT_EQ(v.lblStr1.has_value(), c.lines) << c.size;
    if (c.lines) {
      EXPECT_EQ(*v.lblStr1, QStringLiteral("СТРОКА"));
    }
  }
}

// The extra bytes are non-zero, so any of them reaching the stored context would break the
// comparison at the end.
TEST(ContextDisplay, LongerReplyUsesFirst108Bytes) {
  TStore s;
  Reply r = txReply();
  QByteArray longer = r.bytes + QByteArray(20, '\x55');
  const ContextView v = REFRESH_JKI(s, longer, {}, {}, dotLocale());
  EXPECT_TRUE(v.contextShown);
  EXPECT_FALSE(v.shortReply);
  EXPECT_EQ(s.VER_PO, 70);
  EXPECT_EQ(std::memcmp(&s.CONTEXT, r.bytes.constData() + CONTEXT_REPLY_CONTEXT, sizeof(TCONTEXT)), 0);
}

TEST(ContextDisplay, TestViewAndFileTree) {
  // A true first flag asks for a refresh only. A false second flag asks for a refresh and for the
  // file tree to be filled.
  struct Case { WindowFacts w; bool refresh, refill; };
  const Case cases[] = {
      {{false, true}, false, false},
      {{true, true}, true, false},
      {{false, false}, true, true},
  };
  for (const Case& c : cases) {
    TStore s;
    Reply r = txReply();
    const ContextView v = REFRESH_JKI(s, r.bytes, {}, c.w, dotLocale());
    EXPECT_EQ(v.refreshVis, c.refresh);
    EXPECT_EQ(v.refillFileTree, c.refill);
  }
}

TEST(ContextDisplay, RefreshContextFromStoredContext) {
  // Loaders restore CONTEXT and redraw without a reply.
  TStore s;
  Reply r = txReply();
  std::memcpy(&s.CONTEXT, r.bytes.constData() + CONTEXT_REPLY_CONTEXT, sizeof(TCONTEXT));
  // Version and kind are worked out from the stored context just as from a reply, but with no
  // reply there are no display lines and the panel is not turned bright green.
  const ContextView v = REFRESH_CONTEXT(s, {}, {}, dotLocale());
  EXPECT_TRUE(v.contextShown);
  EXPECT_FALSE(v.lblStr1.has_value());
  EXPECT_FALSE(v.panelBrightGreen);
  EXPECT_TRUE(s.BTX);
  EXPECT_EQ(s.VER_PO, 70);
}
