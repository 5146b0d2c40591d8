#include "params/param_compare.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace params;

namespace {

ParamSet txSet(int ver = 70) {
  ParamSet s;
  s.name = QStringLiteral("A");
  s.tx = true;
  s.verPo = ver;
  return s;
}

ParamSet rxSet(int ver = 70) {
  ParamSet s;
  s.name = QStringLiteral("B");
  s.rx = true;
  s.verPo = ver;
  return s;
}

// "page | caption | left | right | state" of the rows that differ.
QStringList diffLines(const Comparison& c) {
  QStringList out;
  for (const CompareRow& r : c.shown(false))
    out << QStringLiteral("%1 | %2 | %3 | %4 | %5")
               .arg(comparePageCaption(r.page), r.caption, r.left, r.right, rowStateText(r.state));
  return out;
}

}  // namespace

// Known differences of two transmitters: a list, a spin with its unit, one
// command of a check list, one element of a per-command table and a byte no
// control shows. Exactly these rows differ, with the window's texts.
TEST(ParamCompare, ListsExactlyTheChangedFieldsWithTheEditorsTexts) {
  ParamSet a = txSet(), b = txSet();
  a.records.PARAMCONFTX.TDLITCF = 10;
  b.records.PARAMCONFTX.TDLITCF = 20;
  b.records.PARAMCONFTX.TELEMEH = 1;
  b.records.PARAMCOMMTX.PA_BLOCK[0] = 0x04;  // command 3
  b.records.PARAMCOMMTX.PA_BLOCK[3] = 0x80;  // command 32
  b.records.PARAMCOMMTX.FREQ1PA[4] = 7;
  b.records.PARAMCONFTX.COM232 = 1;
  a.records.PARAMCONFTX.HIGHFREQ = 1;  // "ВЧ-ЗАРНИК"
  b.records.PARAMCONFTX.OPTOCHAN = 1;  // "ВОЛС"
  b.records.PARAMTCP.IPADDR[3] = 9;
  b.records.PARAMLN.PROFILLN = 2;
  const Comparison c = compareParamSets(a, b);
  const QStringList want = {
      "Систем. парам. Tx | Длительность основной КЧ (0-50), мс | 10 мс | 20 мс | различается",
      "Систем. парам. Tx | Режим ПРД (канал связи) | ВЧ-ЗАРНИК | ВОЛС | различается",
      "Систем. парам. Tx | Телемеханика | Выкл | Вкл | различается",
      "Парам. команд Tx | Блокированные команды, команда 3 | нет | да | различается",
      "Парам. команд Tx | Блокированные команды, команда 32 | нет | да | различается",
      "Парам. команд Tx | Номер первой частоты, № 5 | 0 | 7 | различается",
      "Парам. локальной сети | Профиль данных класса 1 и класса 2 | ЗЛП | Выбор ASDU | различается",
      "Парам. ПКД | TCP адрес | 0.0.0.0 | 0.0.0.9 | различается",
      "Прочие байты | Конфигурация Tx, байт 15 | 0 | 1 | различается",
  };
  EXPECT_EQ(diffLines(c), want);
  EXPECT_EQ(c.differences(), want.size());
  EXPECT_FALSE(c.equal());
}

TEST(ParamCompare, EqualSetsHaveNoDifferencesButEveryRowOnRequest) {
  ParamSet a = txSet();
  a.records.PARAMCONFTX.QUANTIN = 3;
  a.records.PARAMCOMMTX.DELAY_PA = 50;
  const Comparison c = compareParamSets(a, a);
  EXPECT_TRUE(c.equal());
  EXPECT_TRUE(c.shown(false).empty());
  const std::vector<CompareRow> all = c.shown(true);
  // Page 0: 23 rows; page 1: 5 + 96 command items + 96 table elements;
  // local network 13; Ethernet board 4 addresses; one byte outside the table.
  EXPECT_EQ(all.size(), size_t(23 + 5 + 96 + 96 + 13 + 4 + 1));
  // Every row shows both values; a spin with its unit, a clamped edit as it is taken.
  auto find = [&](const QString& control) -> const CompareRow* {
    for (const CompareRow& r : all)
      if (r.control == control) return &r;
    return nullptr;
  };
  ASSERT_NE(find("spnQuantIn"), nullptr);
  EXPECT_EQ(find("spnQuantIn")->left, "3");
  EXPECT_EQ(find("edDelay_PA")->right, "50 мс");
  EXPECT_EQ(find("edDelay_OnPA")->left, "0 мс");
  EXPECT_EQ(find("edMac")->left, "$00:$00:$00:$00:$00:$00");
  // The page filter.
  EXPECT_EQ(c.shown(true, PAGE_LN).size(), size_t(13));
  EXPECT_EQ(c.shown(true, kOtherBytesPage).size(), size_t(1));
}

// A transmitter against a receiver: the pages of one kind are on one side only.
TEST(ParamCompare, FieldsOfOneSideOnlyAreListedAsSuch) {
  const Comparison c = compareParamSets(txSet(), rxSet());
  int left[PAGE_COUNT + 1] = {}, right[PAGE_COUNT + 1] = {}, same[PAGE_COUNT + 1] = {};
  for (const CompareRow& r : c.rows) {
    if (r.state == RowState::LeftOnly) {
      ++left[r.page];
      EXPECT_TRUE(r.right.isEmpty());
      EXPECT_FALSE(r.left.isEmpty());
    }
    if (r.state == RowState::RightOnly) ++right[r.page];
    if (r.state == RowState::Same) ++same[r.page];
  }
  EXPECT_EQ(left[PAGE_TX_CONF], 23);
  EXPECT_EQ(left[PAGE_TX_COMM], 5 + 96 + 96);
  EXPECT_EQ(right[PAGE_RX_CONF], 20);
  EXPECT_EQ(right[PAGE_RX_COMM], 3 + 96 + 160);
  EXPECT_EQ(same[PAGE_LN], 13);
  EXPECT_EQ(same[PAGE_TCP], 4);
  // COM232 of either configuration.
  EXPECT_EQ(left[kOtherBytesPage], 1);
  EXPECT_EQ(right[kOtherBytesPage], 1);
  EXPECT_FALSE(c.equal());
}

// Another firmware: fields it does not have are on one side only; below 5.2
// the old layout is read (the network address from the configuration record).
TEST(ParamCompare, FirmwareVersionsDecideWhichFieldsExist) {
  struct Case {
    int leftVer, rightVer;
    const char* control;
    RowState state;
    const char* left;
    const char* right;
  };
  ParamSet v70 = txSet(70), v58 = txSet(58), v51 = txSet(51);
  v70.records.PARAMCONFTX.TAVTOREG = 15;
  v70.records.PARAMLN.NETADDR = 5;
  v51.records.PARAMCONFTX_OLD.NETADDR = 5;
  v51.records.PARAMCONFTX_OLD.GPS_SNH = 1;
  v70.records.PARAMCONFTX.GPS_SNH = 1;
  const Case cases[] = {
      {58, 70, "spnTx_avtoreg", RowState::RightOnly, "", "15 мин"},
      {58, 70, "edTcp", RowState::RightOnly, "", "0.0.0.0"},
      {51, 70, "spnTimeBlkIn", RowState::RightOnly, "", "0 минут"},
      {51, 70, "spnNetAddr", RowState::Same, "5", "5"},
      {51, 70, "cbGPSsnh_Tx", RowState::Differs, "Вкл", "4800бит/с"},
      {51, 70, "PARAMCONFTX_OLD[15]", RowState::LeftOnly, "0", ""},
  };
  auto setOf = [&](int v) { return v == 70 ? v70 : v == 58 ? v58 : v51; };
  for (const Case& k : cases) {
    const Comparison c = compareParamSets(setOf(k.leftVer), setOf(k.rightVer));
    const CompareRow* found = nullptr;
    for (const CompareRow& r : c.rows)
      if (r.control == QLatin1String(k.control)) found = &r;
    ASSERT_NE(found, nullptr) << k.control;
    EXPECT_EQ(found->state, k.state) << k.control;
    EXPECT_EQ(found->left, QString::fromUtf8(k.left)) << k.control;
    EXPECT_EQ(found->right, QString::fromUtf8(k.right)) << k.control;
  }
}

// A stored value no list item codes is shown as its bytes; the same text from
// different bytes still differs.
TEST(ParamCompare, ValuesWithoutAnItemShowTheirBytes) {
  ParamSet a = rxSet(), b = rxSet();
  a.records.PARAMCONFRX.TIMERST = 0;   // shows 1 (clamped)
  b.records.PARAMCONFRX.TIMERST = 1;
  b.records.PARAMCONFRX.CLOCKSNH = 7;  // no item
  const Comparison c = compareParamSets(a, b);
  const QStringList want = {
      "Систем. парам. Rx | Допустимое время перерыва питания, сек | 1 сек (0) | 1 сек (1) | различается",
      "Систем. парам. Rx | Синхр. часов Rх по сигналам Tх | Выкл | нет пункта (7) | различается",
  };
  EXPECT_EQ(diffLines(c), want);
}

TEST(ParamCompare, KindFromTheVersionText) {
  struct Case { const char* text; bool tx, rx; };
  const Case cases[] = {{"Тх 7.0", true, false}, {"Rх 6.3", false, true}, {"7.0", false, false}, {"", false, false}};
  for (const Case& k : cases) {
    bool tx = true, rx = true;
    kindFromVersionText(QString::fromUtf8(k.text), &tx, &rx);
    EXPECT_EQ(tx, k.tx) << k.text;
    EXPECT_EQ(rx, k.rx) << k.text;
  }
}
