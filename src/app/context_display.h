#pragma once
// Decoding of the unit's context reply and the main-window view it implies.
//
// The unit is polled with "rdJKI" (108 bytes from host RAM address 0): two
// front-panel display lines, their blinking alternates and the context
// record. REFRESH_JKI/REFRESH_CONTEXT update the store and return a
// ContextView that lists every change the main window has to make; the
// window applies it and issues the follow-up requests it asks for.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/store.h"
#include "common/records.h"

namespace monitor {

// Lamp states, numbered as the lamp control's TLED_SOST.
enum Lamp : int { LampGray = 0, LampRed = 1, LampGreen = 2, LampBlue = 3, LampYellow = 4 };

// Channel predicates of one configuration record (current layout).
struct ChannelKind {
  bool hf = false;     // HIGHFREQ > 0  ("ВЧ")
  bool lf = false;     // LOWFREQ == 1  ("НЧ")
  bool fibre = false;  // OPTOCHAN == 1 ("ВОЛС")
};

// What the display needs from the parameter records. The records stay zero
// until parameters are read or loaded; the caller fills this from them
// (channelFactsFrom below) and the display picks the kind in force.
struct ChannelFacts {
  ChannelKind tx;             // from PARAMCONFTX
  ChannelKind rx;             // from PARAMCONFRX
  bool symmetrLf = false;     // PARAMCONFTX.SYMMETRLF == 1
  bool symmetrLfOld = false;  // PARAMCONFTX_OLD.SYMMETRLF == 1 (firmware below 5.2)
};

// Builds ChannelFacts from the parameter records (any types with the fields
// HIGHFREQ, LOWFREQ, OPTOCHAN and, for the transmitter, SYMMETRLF).
template <class ConfTx, class ConfTxOld, class ConfRx>
ChannelFacts channelFactsFrom(const ConfTx& tx, const ConfTxOld& txOld, const ConfRx& rx) {
  ChannelFacts f;
  f.tx = {tx.HIGHFREQ > 0, tx.LOWFREQ == 1, tx.OPTOCHAN == 1};
  f.rx = {rx.HIGHFREQ > 0, rx.LOWFREQ == 1, rx.OPTOCHAN == 1};
  f.symmetrLf = tx.SYMMETRLF == 1;
  f.symmetrLfOld = txOld.SYMMETRLF == 1;
  return f;
}

// Channel tests for the unit kind in force (BTX: transmitter record, BRX:
// receiver record, neither: false).
bool isHfChannel(const TStore& s, const ChannelFacts& f);
bool isLfChannel(const TStore& s, const ChannelFacts& f);
bool isFibreChannel(const TStore& s, const ChannelFacts& f);

// Window state the context display looks at (step "test view").
struct WindowFacts {
  bool viewTestHidden = false;   // action aViewTest is hidden
  bool treeHasTestNode = true;   // the file tree has a node "Тест"
};

// Everything the main window changes after a context. Unset optionals mean
// "leave as it is".
struct ContextView {
  // Display lines (REFRESH_JKI only).
  std::optional<QString> lblStr1;
  std::optional<QString> lblStr2;
  bool panelBrightGreen = false;  // set Panel1 to RGB(0, 255, 0) unless it already is

  // True when a context was decoded and shown; all fields below apply only then.
  bool contextShown = false;
  // The reply was shorter than the 108-byte context reply: its context part was
  // dropped (store untouched); display lines are still shown when complete.
  bool shortReply = false;

  std::optional<QString> lblDataTime;
  std::optional<QString> lblVerPo;
  std::optional<QString> lblRegime;
  std::optional<QString> lblDeviceHeader;
  std::optional<QString> lbl_U1;
  std::optional<QString> lbl_I1;
  std::optional<QString> lbl_I2;
  std::optional<bool> lbl_U1Visible;
  std::optional<bool> lbl_I1Visible;
  std::optional<bool> lbl_I2Visible;

  std::array<int, 32> ledPa{};  // led_pa1 .. led_pa32 (Lamp values)
  int led_kch = LampGray;
  int led_rele_pa = LampGray;
  int led_warn = LampGray;
  int led_alarm = LampGray;

  // Firmware version changed: queue "rdLenStruct" (aLenStruct) and the
  // parameter read (aReadParam), then switch the link to Ethernet mode when
  // ethernetWanted, to serial mode otherwise.
  bool versionChanged = false;
  bool ethernetWanted = false;

  bool refreshVis = false;       // call REFRESH_VIS
  bool refillFileTree = false;   // FILLWINDOWSLIST(false) (before REFRESH_VIS)

  bool txPagesEnabled = false;   // the two transmitter pages of the parameter editor
  bool rxPagesEnabled = false;   // the two receiver pages
};

// What the display shows with no unit connected: no clock, no firmware, the
// mode "нет связи", blank display lines and measurements, every lamp grey.
ContextView noUnitView();

// Text of a display line: the bytes other than 0, converted from code page 1251.
QString decodeDisplayLine(const uint8_t* bytes, int count);
// Firmware version text of a context: VERSION up to its first 0 byte, from code page 1251.
QString versionText(const TCONTEXT& c);
// Version number from a version text: the characters before and after the
// first "." read as two decimal digits ("Тх 7.0" → 70). Without a point the
// first character is taken twice ("7" → 77); an empty text, letters or a
// point with no character after it give 0.
int32_t versionFromText(const QString& v);
// The clock label, e.g. «14 : 07 : 09      5 марта 2026г».
QString clockLabel(const TCLOCK& t);
// A fixed-point number with the locale's decimal separator and no grouping.
QString formatFixed(double value, int decimals, const QLocale& locale);

}  // namespace monitor

// True when t is a plausible clock (29 February accepted in every year).
bool CHECK_TIME(const TCLOCK& t);
// True when a and b differ in day, month, year, hour, minute or second.
bool CLOCKSTRUCTCOMPARE(const TCLOCK& a, const TCLOCK& b);
// True when bit `bit` (0..7) of value is set.
bool SHOWPA(uint8_t value, int bit);
// Blink toggle, run on every context read: when a whole second or more lies
// between now and DATE_TIME_OLD, DATE_TIME_OLD = now and FLG_BLINK inverts.
// Returns true when it toggled.
bool SET_FLASH_SEC(TStore& s, const QDateTime& now);

// Shows s.CONTEXT: updates OLD_TIME, VER_PO, OLD_VER_PO, BTX, BRX,
// FLAG_READ_PARAM and returns the window changes.
monitor::ContextView REFRESH_CONTEXT(TStore& s, const monitor::ChannelFacts& channel,
                                     const monitor::WindowFacts& window = {},
                                     const QLocale& locale = QLocale::system());

// Decodes a "rdJKI" reply (the bytes actually received): display lines, then
// the context (copied to s.CONTEXT) and REFRESH_CONTEXT. A reply shorter than
// 108 bytes leaves the context and the store alone; its display lines are
// shown only when all 64 line bytes arrived.
monitor::ContextView REFRESH_JKI(TStore& s, const QByteArray& reply,
                                 const monitor::ChannelFacts& channel,
                                 const monitor::WindowFacts& window = {},
                                 const QLocale& locale = QLocale::system());
