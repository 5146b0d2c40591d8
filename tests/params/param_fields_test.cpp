/*
 * Checks how bytes of the parameter records become control contents and come back. findRow turns a
 * control name into a table row, showField reads the read record, takeField writes what a control
 * holds into the edit copy, and fieldDiffers compares the two. Firmware version and unit kind,
 * passed as FieldFacts, choose the record and offset. Where a read byte is expected to be kept,
 * startEditCopies has to run before takeField.
 */
#include "params/param_fields.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

using namespace params;

namespace {

// A numbered name such as leF1num7 yields the row of its whole group, so the element index must be
// worked out separately. The name has to be in the table, as the result is a reference.
const FieldRow& row(const char* name) {
  const FieldRow* r = findRow(QLatin1String(name));
  EXPECT_NE(r, nullptr) << name;
  return *r;
}

FieldFacts at(int ver, bool rx = false) {
  FieldFacts f;
  f.verPo = ver;
  f.rxKind = rx;
  return f;
}

ControlValue text(const QString& t) {
  ControlValue v;
  v.text = t;
  return v;
}

}  // namespace

TEST(ParamFields, TableNamesAreUniqueAndCoverEveryPage) {
  QSet<QString> names;
  int perPage[PAGE_COUNT] = {};
  for (const FieldRow& r : fieldTable()) {
    // A row with count above 1 stands for a group of controls, and each element's name must lead
    // back to that row.
    for (int i = 0; i < r.count; ++i) {
      const QString n = controlName(r, i);
      EXPECT_FALSE(names.contains(n)) << n.toStdString();
      names.insert(n);
      EXPECT_EQ(findRow(n), &r) << n.toStdString();
    }
    perPage[r.page] += r.count;
  }
  // Page 0: 23 controls; page 1: 5 + 12 check lists + 96 edits; page 2: 20;
  // page 3: 3 + 12 + 160; page 4: 13; page 5: 18 bytes.
  const int want[PAGE_COUNT] = {23, 113, 20, 175, 13, 18};
  for (int p = 0; p < PAGE_COUNT; ++p) EXPECT_EQ(perPage[p], want[p]) << "page " << p;
}

// Number edits: default for unreadable text, low 8 bits, clamps as unsigned bytes.
TEST(ParamFields, NumberEditsTakeDefaultsAndClamps) {
  // 300 keeps its low byte, 300 - 256 = 44: leF1num7 stores that, while edDelay_OnPA clamps it to
  // 10. -1 becomes 255 and so ends at the upper bound, not at 0. Defaults differ by control:
  // unreadable text gives 0 for edDelay_OnPA and 30 for edDelay_PA.
  struct Case { const char* control; const char* text; int want; };
  const Case cases[] = {
      {"edDelay_OnPA", "300", 10}, {"edDelay_OnPA", "-1", 10},   {"edDelay_OnPA", "5", 5},
      {"edDelay_OnPA", "x", 0},    {"edDelay_PA", "abc", 30},    {"edDelay_PA", "29", 30},
      {"edDelay_PA", "101", 100},  {"edDelay_OffPA", "251", 250}, {"edSyn_PA", "33", 32},
      {"edTmax_LongPA", "16", 15}, {"leF1num7", "300", 44},      {"leF1num7", "", 0},
      {"edDelayPa", "0", 1},       {"edDelayPa", "", 1},         {"edDelayPa", "11", 10},
      {"edDlitPa", "", 50},        {"edDlitPa", "49", 50},       {"edSynPa", "40", 32},
      {"leCsNum32", " 12 ", 12},
  };
  for (const Case& c : cases) {
    TParamStore s;
    const FieldRow& r = row(c.control);
    // Names count from 1 and elements from 0: leF1num7 leaves "7" after the group name, hence
    // element 6.
    const int i = r.count > 1 ? QString::fromLatin1(c.control).mid(int(strlen(r.control))).toInt() - 1 : 0;
    takeField(s, r, i, text(QString::fromUtf8(c.text)), at(70));
    // true selects the edit copy, the one takeField has just written.
    EXPECT_EQ(*fieldByte(s, r, i, true, at(70)), c.want) << c.control << " '" << c.text << "'";
  }
}

TEST(ParamFields, RelayDelayInHundredthsWithTheLocaleSeparator) {
  const QLocale l;
  EXPECT_EQ(showDecimal100(150), l.toString(1.5, 'f', 3));
  struct Case { double v; int want; };
  // The value times 100 is stored in one byte. Halves go to the even neighbour: 12.5 gives 12 and
  // 13.5 gives 14. 3 becomes 300, of which the low byte 44 remains.
  const Case cases[] = {{0.125, 12}, {0.135, 14}, {2, 200}, {3, 44}, {1.5, 150}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(takeDecimal100(l.toString(c.v, 'f', 3)), c.want) << c.v;
  EXPECT_EQ(takeDecimal100(QStringLiteral("junk")), 0);
}

TEST(ParamFields, MacAndAddressBytes) {
  EXPECT_EQ(showHexByte(10), QStringLiteral("$0A"));
  // The dollar sign marks hexadecimal; without it the digits are decimal, so "10" is 10 and not
  // 16. The second argument is the result for unreadable text.
  EXPECT_EQ(takeHexByte(QStringLiteral("$0a"), 1), 10);
  EXPECT_EQ(takeHexByte(QStringLiteral("10"), 1), 10);
  EXPECT_EQ(takeHexByte(QStringLiteral("zz"), 187), 187);
  TParamStore s;
  const FieldRow& mac = row("edMac");
  // Defaults belong to the element, not to the row: 204 for MAC byte 2, and below 0 for mask byte
  // 3 but 255 for mask byte 0.
  takeField(s, mac, 2, text(QStringLiteral("??")), at(70));
  EXPECT_EQ(s.PARAMTCP.MACADDR[2], 204);
  const FieldRow& mask = row("edMask");
  takeField(s, mask, 3, text(QStringLiteral("")), at(70));
  EXPECT_EQ(s.PARAMTCP.NETMASK[3], 0);
  takeField(s, mask, 0, text(QStringLiteral("")), at(70));
  EXPECT_EQ(s.PARAMTCP.NETMASK[0], 255);
  // 513 = 2 * 256 + 1, so 1 is stored: the number is cut, not clamped. takeField writes PARAMTCP
  // directly here.
  takeField(s, row("edTcp"), 3, text(QStringLiteral("513")), at(70));
  EXPECT_EQ(s.PARAMTCP.IPADDR[3], 1);
}

TEST(ParamFields, ListsShowAndTake) {
  TParamStore s;
  // BASECF 0 or 3 shows КЧ1; КЧ1 stores 1.
  for (uint8_t b : {0, 3, 1}) {
    s.PARAMCONFTX.BASECF = b;
    EXPECT_EQ(showField(s, row("cbTx_base_kch"), 0, {}, at(70)).index, 0);
  }
  s.PARAMCONFTX.BASECF = 2;
  EXPECT_EQ(showField(s, row("cbTx_base_kch"), 0, {}, at(70)).index, 1);
  ControlValue first;
  first.index = 0;
  takeField(s, row("cbTx_base_kch"), 0, first, at(70));
  EXPECT_EQ(s.WRPARAMCONFTX.BASECF, 1);
  // A value beyond the list shows no selection, which keeps the stored byte (never 255);
  // a choice of the user is taken.
  ControlValue cur;
  cur.index = 1;
  s.PARAMCONFRX.DIGRETR = 2;
  s.PARAMCONFTX.NET485 = 3;
  s.startEditCopies();
  // cur holds index 1 as the control's earlier state. It must not come back for the unknown byte
  // 2, or the next take would overwrite that byte with 1.
  const ControlValue none = showField(s, row("cbRx_tran_sig"), 0, cur, at(70));
  EXPECT_EQ(none.index, -1);
  EXPECT_TRUE(none.text.isEmpty());
  takeField(s, row("cbRx_tran_sig"), 0, none, at(70));
  EXPECT_EQ(s.WRPARAMCONFRX.DIGRETR, 2);
  takeField(s, row("cbTx_net485"), 0, showField(s, row("cbTx_net485"), 0, cur, at(70)), at(70));
  EXPECT_EQ(s.WRPARAMCONFTX.NET485, 3);
  takeField(s, row("cbRx_tran_sig"), 0, cur, at(70));
  EXPECT_EQ(s.WRPARAMCONFRX.DIGRETR, 1);
  // The channel mode and the retransmission channel alike: an unknown coding stays whole.
  s.PARAMCONFTX.HIGHFREQ = 9;
  s.PARAMCONFTX.DIGRETR = 5;
  s.startEditCopies();
  for (const char* c : {"cbTx_ch_lihk", "cbTx_tran_sig"}) {
    // Each of these controls codes more than one byte, hence the whole-record comparison below.
    // Handing -1 on to retransBytes would write zero over the 5, so takeField must leave the bytes
    // alone.
    const ControlValue shown = showField(s, row(c), 0, cur, at(70));
    EXPECT_EQ(shown.index, -1) << c;
    takeField(s, row(c), 0, shown, at(70));
  }
  EXPECT_TRUE(recordsEqual(s.WRPARAMCONFTX, s.PARAMCONFTX));
  // By text: the trimmed text picks the item, none gives 0.
  takeField(s, row("cbTx_DRT"), 0, text(QStringLiteral(" Вкл. ")), at(70));
  EXPECT_EQ(s.WRPARAMCONFTX.TX_DRT, 1);
  // Without the final dot the text matches no item, and the resulting 0 replaces the 1 stored just
  // before.
  takeField(s, row("cbTx_DRT"), 0, text(QStringLiteral("Вкл")), at(70));
  EXPECT_EQ(s.WRPARAMCONFTX.TX_DRT, 0);
  // GPS with two items: the index both ways.
  s.PARAMCONFTX.GPS_SNH = 1;
  const ControlValue g = showField(s, row("cbGPSsnh_Tx"), 0, {}, at(58));
  EXPECT_EQ(g.index, 1);
  EXPECT_EQ(g.text, QStringLiteral("Вкл"));
  takeField(s, row("cbGPSsnh_Tx"), 0, g, at(58));
  EXPECT_EQ(s.WRPARAMCONFTX.GPS_SNH, 1);
}

TEST(ParamFields, SpinsShowAndWriteTheirRange) {
  TParamStore s;
  s.PARAMLN.CNTADRASDU = 0;
  ControlValue prev;
  prev.value = 2;
  // Shown only when 1 or 2: 0 leaves the previous value, taken as such.
  EXPECT_EQ(showField(s, row("spnCntAdrASDU"), 0, prev, at(70)).value, 2);
  // Copies the 0 into the edit copy, so the 2 below can only come from takeField.
  s.startEditCopies();
  takeField(s, row("spnCntAdrASDU"), 0, prev, at(70));
  EXPECT_EQ(s.WRPARAMLN.CNTADRASDU, 2);
  // An out-of-range byte shows as the bound and is written as what is shown.
  s.PARAMLN.CNTADDRDL = 0;
  s.startEditCopies();
  const ControlValue shown = showField(s, row("spnCntAddrDL"), 0, {}, at(70));
  EXPECT_EQ(shown.value, 1);
  takeField(s, row("spnCntAddrDL"), 0, shown, at(70));
  EXPECT_EQ(s.WRPARAMLN.CNTADDRDL, 1);
  // A field the version does not offer is shown but never taken: its byte stays.
  s.PARAMCONFRX.DLITOTSCF = 0;
  s.startEditCopies();
  // Showing raises 0 to 5 even at version 52. The same value is then ignored at 52 and written at
  // 55, so the version check acts on taking, not on showing.
  const ControlValue dlit = showField(s, row("spnRx_DlitOtsCF"), 0, {}, at(52, true));
  EXPECT_EQ(dlit.value, 5);
  takeField(s, row("spnRx_DlitOtsCF"), 0, dlit, at(52, true));
  EXPECT_EQ(s.WRPARAMCONFRX.DLITOTSCF, 0);
  takeField(s, row("spnRx_DlitOtsCF"), 0, dlit, at(55, true));
  EXPECT_EQ(s.WRPARAMCONFRX.DLITOTSCF, 5);
  ControlValue two;
  two.value = 2;
  takeField(s, row("spnCntAddrDL"), 0, two, at(70));
  EXPECT_EQ(s.WRPARAMLN.CNTADDRDL, 2);
}

TEST(ParamFields, VersionDecidesLayoutAndWhatIsTaken) {
  TParamStore s;
  ControlValue one;
  one.index = 1;
  // 4.5: REJM64K is not in the old layout; parity lives in the Tx record (offset 21).
  EXPECT_EQ(fieldByte(s, row("cbTx_Rejm64K"), 0, true, at(45)), nullptr);
  // At version 45 the unit kind decides between the Tx and the Rx record, and LN_CHET in WRPARAMLN
  // stays 0 after both calls.
  takeField(s, row("cbLN_Chet"), 0, one, at(45));
  EXPECT_EQ(s.WRPARAMCONFTX_OLD.LN_CHET, 1);
  takeField(s, row("cbLN_Chet"), 0, one, at(45, true));
  EXPECT_EQ(s.WRPARAMCONFRX_OLD.LN_CHET, 1);
  EXPECT_EQ(s.WRPARAMLN.LN_CHET, 0);
  // 5.5: class-1 ASDU is shown but not taken.
  takeField(s, row("cbLN_TDK_1"), 0, text(QStringLiteral("Масштабированный")), at(55));
  EXPECT_EQ(s.WRPARAMLN.LN_TDK_1, 0);
  takeField(s, row("cbLN_TDK_1"), 0, text(QStringLiteral("Масштабированный")), at(58));
  EXPECT_EQ(s.WRPARAMLN.LN_TDK_1, 2);
  // Old and current offsets of the same control.
  takeField(s, row("cbTx_tip_PA"), 0, one, at(51));
  EXPECT_EQ(s.WRPARAMCONFTX_OLD.TIPRELEPA, 1);
  EXPECT_EQ(s.WRPARAMCONFTX.TIPRELEPA, 0);
}

TEST(ParamFields, ChangeMarksCompareReadAndEditCopies) {
  TParamStore s;
  s.PARAMCONFTX.TELEMEH = 1;
  // Without this the edit copy would not hold the 1, and the field would count as changed before
  // anything was taken.
  s.startEditCopies();
  const FieldRow& r = row("cbTx_telemeh");
  EXPECT_FALSE(fieldDiffers(s, r, 0, at(70)));
  ControlValue off;
  off.index = 0;
  takeField(s, r, 0, off, at(70));
  EXPECT_TRUE(fieldDiffers(s, r, 0, at(70)));
  ControlValue on;
  on.index = 1;
  // The mark follows from comparing the bytes, not from a remembered edit: going back to 1 clears
  // it.
  takeField(s, r, 0, on, at(70));
  EXPECT_FALSE(fieldDiffers(s, r, 0, at(70)));
  // The channel mode differs when any of its four bytes differs.
  s.WRPARAMCONFTX.OPTOCHAN = 1;
  EXPECT_TRUE(fieldDiffers(s, row("cbTx_ch_lihk"), 0, at(70)));
}

TEST(ParamFields, EnableRules) {
  // fibre goes into ConfFacts, ver and dev into FieldFacts. cbTx_Rejm64K and cbPosledOK are off at
  // 70 but on at 45, while spnTx_avtoreg is off at 63 and on at 70. cbTx_Rejm64K is enabled at 45
  // although fieldByte finds no byte for it there, so enabled does not imply stored.
  struct Case { const char* control; bool fibre; bool dev; int ver; bool on; };
  const Case cases[] = {
      {"cbTx_retr", false, false, 70, false}, {"cbTx_retr", true, true, 70, true},
      {"cbTx_telemeh", true, true, 70, false}, {"cbTx_Rejm64K", false, false, 70, false},
      {"cbTx_Rejm64K", false, false, 45, true}, {"cbPosledOK", true, false, 70, false},
      {"cbPosledOK", true, false, 45, true},  {"spnTx_avtoreg", false, false, 63, false},
      {"spnTx_avtoreg", false, false, 70, true}, {"cbRx_Rejm64K", false, true, 70, true},
  };
  for (const Case& c : cases) {
    ConfFacts cf;
    cf.fibre = c.fibre;
    FieldFacts f = at(c.ver);
    f.developer = c.dev;
    EXPECT_EQ(rowEnabled(row(c.control), cf, f), c.on) << c.control << " ver " << c.ver;
  }
}
