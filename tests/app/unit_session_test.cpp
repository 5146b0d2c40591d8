// The unit session: what a new connection clears of the unit (or file) seen
// before, what it keeps, and how the main controller tells another unit from
// the same one coming back.
#include <gtest/gtest.h>

#include "app/main_controller.h"
#include "app/unit_session.h"
#include "scripted_prompt.h"
#include "core/passport.h"

namespace {

// A store as a read-all of a 7.0 transmitter leaves it.
void fillAsAfterAReadAll(TStore& s) {
  s.UNIT_DATA = true;
  s.VER_PO = s.OLD_VER_PO = 70;
  s.BTX = true;
  s.CONTEXT.REGIME = 2;
  s.FLAG_CHECK_STRUCT = true;
  s.LEN_STRS[0] = 29;
  s.LEN_STRS[1] = 114;
  s.FLAG_READ_PARAM = true;
  s.params.PARAMCONFTX.QUANTIN = 32;
  s.params.WRPARAMCONFTX.QUANTIN = 31;
  s.params.PARAMLN.NETADDR = 7;
  s.params.FLAGS_EDIT[0] = true;
  s.JOURNAL.EVENTS[0].resize(250);
  s.JOURNAL.EVENTS[2].resize(3);
  s.JOURNAL.EVENTSSTRLST << QStringLiteral("old ring line");
  s.JOURNAL.ADDR_EVENT = 17;
  s.JOURNAL.LENGTH_EVENT_DATA = 1024;
  s.PIX.PIXLIST.resize(200);
  s.PIX.PIXSTRLST << QStringLiteral("header") << QStringLiteral("line");
  s.PIX.COUNT_PIX = 200;
  s.PIX.BUF_PIX[5] = 'x';
  s.PASSPORT.S_NUM = QStringLiteral("A-1");
  for (int f = IF_USER; f <= IF_CONFDATE; ++f)
    passport::setFieldText(s.PASSPORT.INFO, InfoField(f), QStringLiteral("поле %1").arg(f));
  s.S_USER = QStringLiteral("Иванов");
  s.DEF_PAROLE = 1111;
}

}  // namespace

TEST(UnitSession, ClearingTakesEverythingOfTheUnitAndKeepsTheEngineers) {
  TStore s;
  fillAsAfterAReadAll(s);
  session::clearUnitData(s);
  EXPECT_FALSE(s.UNIT_DATA);
  // The unit: unknown again, so the next context reads structure lengths and parameters.
  EXPECT_EQ(s.VER_PO, 0);
  EXPECT_EQ(s.OLD_VER_PO, 0);
  EXPECT_FALSE(s.BTX || s.BRX);
  EXPECT_EQ(s.CONTEXT.REGIME, 0);
  // The structure lengths of one firmware are never in force for another.
  EXPECT_FALSE(s.FLAG_CHECK_STRUCT);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.LEN_STRS), 16), QByteArray(16, '\0'));
  EXPECT_FALSE(s.FLAG_READ_PARAM);
  EXPECT_EQ(s.params.PARAMCONFTX.QUANTIN, 0);
  EXPECT_EQ(s.params.WRPARAMCONFTX.QUANTIN, 0);
  EXPECT_EQ(s.params.PARAMLN.NETADDR, 0);
  EXPECT_FALSE(s.params.FLAGS_EDIT[0]);
  for (int page = 0; page < 3; ++page) EXPECT_TRUE(s.JOURNAL.EVENTS[page].empty()) << page;
  EXPECT_EQ(s.JOURNAL.EVENTS_ALL.size(), 0);
  EXPECT_TRUE(s.JOURNAL.EVENTSSTRLST.isEmpty());
  EXPECT_EQ(s.JOURNAL.ADDR_EVENT, 0);
  EXPECT_EQ(s.JOURNAL.LENGTH_EVENT_DATA, 0);
  EXPECT_TRUE(s.PIX.PIXLIST.isEmpty());
  EXPECT_TRUE(s.PIX.PIXSTRLST.isEmpty());
  EXPECT_EQ(s.PIX.COUNT_PIX, 0);
  EXPECT_EQ(s.PIX.BUF_PIX, QByteArray(s.PIX.BUF_PIX.size(), '\0'));
  EXPECT_EQ(s.PIX.BUF_PIX.size(), PAGES_PIX * SIZE_PIX_PAGE);
  // The passport: the unit's fields and its serial number go; who serves it stays.
  EXPECT_TRUE(s.PASSPORT.S_NUM.isEmpty());
  for (int f = IF_USER; f <= IF_CONFDATE; ++f) {
    const bool engineers = f == IF_USER || f == IF_PHONE || f == IF_MAIL;
    EXPECT_EQ(passport::fieldText(s.PASSPORT.INFO, InfoField(f)).isEmpty(), !engineers) << f;
  }
  EXPECT_EQ(s.S_USER, QStringLiteral("Иванов"));
  EXPECT_EQ(s.DEF_PAROLE, 1111);
}

// A connection the user makes is a new session; the first one after start
// (nothing of a unit in the store) clears nothing, so a passport filled
// before connecting stays.
TEST(UnitSession, NewSessionClearsOnlyWhatAUnitOrFileLeft) {
  TStore s;
  ScriptedPrompt prompt;
  MainController ctl(s, prompt, QString());
  int started = 0;
  QObject::connect(&ctl, &MainController::sessionStarted, [&] { ++started; });
  passport::setFieldText(s.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("given"));
  ctl.newSession();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(passport::fieldText(s.PASSPORT.INFO, IF_DEVNUM), QStringLiteral("given"));
  fillAsAfterAReadAll(s);
  ctl.newSession();
  EXPECT_EQ(started, 2);
  EXPECT_EQ(ctl.sessionNumber(), 2);
  EXPECT_TRUE(passport::fieldText(s.PASSPORT.INFO, IF_DEVNUM).isEmpty());
  EXPECT_TRUE(s.JOURNAL.EVENTS[0].empty());
}
