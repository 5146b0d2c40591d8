/*
 * Turns a raw poll reply into the stored context and a ContextView that tells the window what to
 * change; no widget is touched here. REFRESH_JKI copies the context out of the reply, lets
 * REFRESH_CONTEXT build the view from it, then adds the display lines. The store carries state
 * from poll to poll: OLD_TIME and OLD_VER_PO hold back repeats, and FLG_BLINK, toggled by
 * SET_FLASH_SEC, selects the alternate lines. Within a refresh the version text must be examined
 * first, since BTX, BRX and VER_PO decide which channel record the measurements follow.
 */
#include "app/context_display.h"

#include <QStringDecoder>
#include <cstring>

#include "app/monitor_texts.h"

namespace monitor {

namespace {

QString fromCp1251(const QByteArray& bytes) {
  QStringDecoder decoder("windows-1251");
  return decoder.decode(bytes);
}


// BTX is tested first, so the transmitter record would win if both flags were set. The null result
// is what makes the three predicates below answer false for an unknown unit kind.
const ChannelKind* kindInForce(const TStore& s, const ChannelFacts& f) {
  if (s.BTX) return &f.tx;
  if (s.BRX) return &f.rx;
  return nullptr;
}

}  // namespace

bool isHfChannel(const TStore& s, const ChannelFacts& f) {
  const ChannelKind* k = kindInForce(s, f);
  return k && k->hf;
}

bool isLfChannel(const TStore& s, const ChannelFacts& f) {
  const ChannelKind* k = kindInForce(s, f);
  return k && k->lf;
}

bool isFibreChannel(const TStore& s, const ChannelFacts& f) {
  const ChannelKind* k = kindInForce(s, f);
  return k && k->fibre;
}

QString decodeDisplayLine(const uint8_t* bytes, int count) {
  QByteArray raw;
  raw.reserve(count);
  // A zero byte is skipped and does not end the line: 41 00 42 gives "AB".
  for (int i = 0; i < count; ++i)
    if (bytes[i] != 0) raw.append(char(bytes[i]));
  return fromCp1251(raw);
}

QString versionText(const TCONTEXT& c) {
  const auto* p = reinterpret_cast<const char*>(c.VERSION);
  // The search stops at the size of the field, so a VERSION with no 0 byte is taken whole and
  // nothing behind it is read.
  const size_t n = strnlen(p, sizeof(c.VERSION));
  return fromCp1251(QByteArray(p, qsizetype(n)));
}

int32_t versionFromText(const QString& v) { return firmwareFromText(v); }

QString clockLabel(const TCLOCK& t) {
  // YEAR counts from 2000 and needs its leading zero: 5 becomes "05" and the label ends in 2005.
  const QString year = (t.YEAR < 10 ? QStringLiteral("0") : QString()) + QString::number(t.YEAR);
  return QString::asprintf("%2.2d : %2.2d : %2.2d      %d ", t.HOUR, t.MIN, t.SEC, t.DAY) +
         monthText(t.MONTH) + QStringLiteral(" 20") + year + QStringLiteral("г");
}

QString formatFixed(double value, int decimals, const QLocale& locale) {
  QString text = QString::number(value, 'f', decimals);
  // QString::number writes a "." whatever the locale, so this one character is all that has to be
  // swapped. With 0 decimals there is none and the text stays as it is.
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (dot >= 0) text.replace(dot, 1, locale.decimalPoint());
  return text;
}

ContextView noUnitView() {
  ContextView v;
  // Empty strings are assigned on purpose: an unset optional would leave the last unit's text
  // standing in the window.
  v.lblStr1 = QString();
  v.lblStr2 = QString();
  v.contextShown = true;
  v.lblDataTime = QString();
  v.lblVerPo = QString();
  v.lblRegime = QStringLiteral("Режим : нет связи");
  v.lblDeviceHeader = QStringLiteral("ZOD \"Зарник\"");
  v.lbl_U1 = QString();
  v.lbl_I1 = QString();
  v.lbl_I2 = QString();
  v.ledPa.fill(LampGray);
  return v;
}

}  // namespace monitor

using namespace monitor;

bool CHECK_TIME(const TCLOCK& t) {
  // Entry 0 only fills the place before January so that MONTH can index directly. The month test
  // below must stay ahead of the lookup, or a month of 13 would read past the table.
  static constexpr uint8_t kMonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.YEAR > 99) return false;
  if (t.MONTH < 1 || t.MONTH > 12) return false;
  if (t.DAY < 1 || t.DAY > kMonthDays[t.MONTH]) return false;
  return t.HOUR <= 23 && t.MIN <= 59 && t.SEC <= 59;
}

bool CLOCKSTRUCTCOMPARE(const TCLOCK& a, const TCLOCK& b) {
  return a.DAY != b.DAY || a.MONTH != b.MONTH || a.YEAR != b.YEAR || a.HOUR != b.HOUR ||
         a.MIN != b.MIN || a.SEC != b.SEC;
}

bool SHOWPA(uint8_t value, int bit) {
  if (bit < 0 || bit > 7) return false;
  return (value >> bit) & 1u;
}

// The distance is taken without its sign, so a system clock set back by an hour toggles at once
// and the blink does not wait for the time to catch up. At 999 ms nothing changes, at 1000 ms it
// toggles.
bool SET_FLASH_SEC(TStore& s, const QDateTime& now) {
  // An unset DATE_TIME_OLD lies "long ago": the first read toggles.
  if (s.DATE_TIME_OLD.isValid() && qAbs(s.DATE_TIME_OLD.msecsTo(now)) < 1000) return false;
  s.DATE_TIME_OLD = now;
  s.FLG_BLINK = !s.FLG_BLINK;
  return true;
}

ContextView REFRESH_CONTEXT(TStore& s, const ChannelFacts& channel, const WindowFacts& window,
                            const QLocale& locale) {
  ContextView v;
  v.contextShown = true;
  const TCONTEXT& c = s.CONTEXT;

  // Clock: only a new, plausible time is shown.
  if (CLOCKSTRUCTCOMPARE(c.CLOCK, s.OLD_TIME) && CHECK_TIME(c.CLOCK)) {
    // Only a plausible time is remembered. A garbled one leaves OLD_TIME alone, and the label
    // keeps its last text.
    s.OLD_TIME = c.CLOCK;
    v.lblDataTime = clockLabel(c.CLOCK);
  }

  // Command lamps: ПА(8k + b + 1) is bit b of LAMP[k].
  for (int i = 0; i < 32; ++i) v.ledPa[size_t(i)] = SHOWPA(c.LAMP[i / 8], i % 8) ? LampRed : LampGray;

  // Signals; "Неиспр 2" is active low.
  v.led_kch = SHOWPA(c.SIGN, 0) ? LampGreen : LampGray;
  v.led_rele_pa = SHOWPA(c.SIGN, 5) ? LampRed : LampGray;
  v.led_warn = SHOWPA(c.SIGN, 6) ? LampRed : LampGray;
  v.led_alarm = SHOWPA(c.SIGN, 7) ? LampGray : LampRed;

  // Firmware text and mode.
  const QString ver = versionText(c);
  v.lblVerPo = QString::fromUtf8(kVersionCaption) + ver;
  // Modes of 3 and above leave the label unset, so the previous mode text remains.
  if (c.REGIME < 3) v.lblRegime = QString::fromUtf8(kRegimeCaption) + regimeText(c.REGIME);

  // Unit kind.
  if (ver.contains(QString::fromUtf8(kKindTx))) {
    v.lblDeviceHeader = QString::fromUtf8(kHeaderTx);
    s.BTX = true;
    s.BRX = false;
  } else if (ver.contains(QString::fromUtf8(kKindRx))) {
    v.lblDeviceHeader = QString::fromUtf8(kHeaderRx);
    s.BTX = false;
    s.BRX = true;
  } else {
    // With neither kind in the text the header keeps its caption, and both page flags come out
    // false at the end.
    s.BTX = false;
    s.BRX = false;
  }

  // Firmware version; a change re-reads structure lengths and parameters and
  // chooses the link mode.
  s.VER_PO = versionFromText(ver);
  if (s.VER_PO != s.OLD_VER_PO) {
    // Remembering the version makes the change a single event: the next poll with the same version
    // leaves versionChanged false.
    s.OLD_VER_PO = s.VER_PO;
    s.FLAG_READ_PARAM = false;
    v.versionChanged = true;
    // Version text 7.0 parses to 70 and asks for Ethernet, 6.9 parses to 69 and asks for serial.
    v.ethernetWanted = s.VER_PO >= 70;
  }

  // Test view and file tree.
  if (window.viewTestHidden) v.refreshVis = true;
  if (!window.treeHasTestNode) {
    v.refillFileTree = true;
    v.refreshVis = true;
  }

  // Measurements. The LF test comes before the HF test.
  const double u = c.IZM_U.get() / 100.0;
  // Raw readings are hundredths here: 1234 becomes 12.34. The receiver's LF voltage below has its
  // own divisor.
  const double i = c.IZM_I.get() / 100.0;
  // Both tests read BTX and BRX, so they have to follow the unit kind step; earlier they would use
  // the kind left by the previous poll.
  const bool lf = isLfChannel(s, channel);
  const bool hf = isHfChannel(s, channel);
  if (s.BTX) {
    if (lf) {
      v.lbl_U1 = QStringLiteral("U нч = ") + formatFixed(u, 1, locale) + QStringLiteral(" V.");
      v.lbl_I1 = QStringLiteral("I нч = ") + formatFixed(i, 2, locale) + QStringLiteral(" A.");
      v.lbl_U1Visible = true;
      v.lbl_I1Visible = true;
    } else if (hf) {
      v.lbl_U1 = QStringLiteral("U вч = ") + formatFixed(u, 1, locale) + QStringLiteral(" V.");
      v.lbl_I1 = QStringLiteral("I вч = ") + formatFixed(i, 2, locale) + QStringLiteral(" A.");
      v.lbl_U1Visible = true;
      v.lbl_I1Visible = true;
    } else {
      v.lbl_U1Visible = false;
      v.lbl_I1Visible = false;
    }
  } else if (s.BRX) {
    if (lf) {
      // This works from the raw reading, not from u: 800 / 1600 shows as 0.500.
      v.lbl_U1 = QStringLiteral("U нч = ") + formatFixed(c.IZM_U.get() / 1600.0, 3, locale) +
                 QStringLiteral(" В.");
      v.lbl_U1Visible = true;
    } else if (hf) {
      v.lbl_U1 = QStringLiteral("U вч = ") + formatFixed(u, 3, locale) + QStringLiteral(" В.");
      v.lbl_U1Visible = true;
    } else {
      v.lbl_U1Visible = false;
    }
    v.lbl_I1Visible = false;
  }

  // Second HF current of a transmitter with symmetric line output.
  const bool symmetric = s.VER_PO < 52 ? channel.symmetrLfOld : channel.symmetrLf;
  // VER_PO picks the record layout: 51 uses symmetrLfOld, 52 uses symmetrLf.
  if (s.BTX && symmetric) {
    v.lbl_I2 = QStringLiteral("I вч 2 = ") + formatFixed(c.IZM_LF.get() / 100.0, 2, locale) +
               QStringLiteral(" A.");
    v.lbl_I2Visible = true;
  } else {
    v.lbl_I2Visible = false;
  }

  v.txPagesEnabled = s.BTX;
  v.rxPagesEnabled = s.BRX;
  return v;
}

ContextView REFRESH_JKI(TStore& s, const QByteArray& reply, const ChannelFacts& channel,
                        const WindowFacts& window, const QLocale& locale) {
  const auto* b = reinterpret_cast<const uint8_t*>(reply.constData());
  const qsizetype n = reply.size();

  ContextView v;
  if (n >= CONTEXT_REPLY_SIZE) {
    std::memcpy(&s.CONTEXT, b + CONTEXT_REPLY_CONTEXT, sizeof(TCONTEXT));
    // What is shown comes from a unit now, no longer from a loaded file.
    s.ARCHIVE.loadedJournals = TLoadedJournals::None;
    // This replaces the whole view, so the panel flag and display lines must be set after it or
    // they would be lost.
    v = REFRESH_CONTEXT(s, channel, window, locale);
  } else {
    // Never show bytes that did not arrive: the context stays as it was.
    v.shortReply = true;
  }

  // The unit answered: the display panel is lit again.
  v.panelBrightGreen = true;

  if (n >= CONTEXT_REPLY_CONTEXT) {
    // An alternate line that starts with a 0 byte counts as absent, and the main line then shows
    // in both blink phases. Both lines share FLG_BLINK, so they swap together when both have
    // alternates.
    const bool alt1 = b[CONTEXT_REPLY_ALT1] != 0 && s.FLG_BLINK;
    const bool alt2 = b[CONTEXT_REPLY_ALT2] != 0 && s.FLG_BLINK;
    v.lblStr1 = decodeDisplayLine(b + (alt1 ? CONTEXT_REPLY_ALT1 : CONTEXT_REPLY_LINE1), 16);
    v.lblStr2 = decodeDisplayLine(b + (alt2 ? CONTEXT_REPLY_ALT2 : CONTEXT_REPLY_LINE2), 16);
  }
  return v;
}
