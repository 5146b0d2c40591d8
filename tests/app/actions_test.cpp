#include <gtest/gtest.h>

#include <QSet>
#include <set>

#include "app/actions.h"
#include "core/store.h"

namespace {

ActionState linkedState(uint8_t regime = 1, int ver = 70) {
  ActionState s;
  s.LINKED = true;
  s.REGIME = regime;
  s.VER_PO = ver;
  return s;
}

TEST(ActionTable, NamesUniqueAndEveryCommandPresent) {
  const char* expected[] = {
      "aExit", "aFileLoadAll", "aFileSaveParam", "aFileLoadParam", "aFileSaveEvent", "aFileLoadEvent",
      "aFileSaveEvent_v7", "aFileLoadEvent_v7", "aFileSavePix", "aFileLoadPix", "aFileSaveXml", "aFileLoadXml",
      "aLoadBin", "aCloseParam", "aCloseEvent", "aCloseEvent_v7", "aCloseTest", "aCloseCalibr", "aCloseId", "aRead",
      "aReadParam", "aReadParamLn", "aReadParamTcp", "aWriteParam", "aWriteParamLn", "aWriteParamTcp",
      "aReadParamAll", "aReadAll", "aReadEvent", "aReadEventAll", "aReadEvent_v7", "aReadEventAll_v7",
      "aRefreshEvent_v7", "aWriteTailEvent", "aReadPix", "aReadPixAll", "aWriteClock", "aVivod", "aTest", "aLeft",
      "aRight", "aUp", "aCalibr", "aEnter", "aShiftUp", "aLoadInfo", "aSaveInfo", "aClearInfo", "aLink", "aEthernet",
      "aLinkModeAsync", "aSerLog", "aExtend", "aLenStruct", "aReadTest", "aWriteTest", "aReadCalibr",
      "aWriteCalibr", "aViewParam", "aViewEvent", "aViewEvent_v7", "aViewTest", "aViewCalibr", "aViewId", "aAbout"};
  std::set<QString> names;
  for (const ActionDef& d : actions::table()) {
    EXPECT_TRUE(names.insert(QString::fromLatin1(d.name)).second) << d.name;
    EXPECT_FALSE(d.captionText().isEmpty()) << d.name;
  }
  EXPECT_EQ(names.size(), std::size(expected));
  for (const char* n : expected) EXPECT_NE(actions::find(n), nullptr) << n;
  EXPECT_EQ(actions::find("aNoSuchAction"), nullptr);
}

TEST(ActionTable, CaptionsAndHints) {
  struct Case { const char* name; const char* caption; const char* hint; };
  const Case cases[] = {
      {"aFileSaveEvent", "Сохранить файл событий", "Сохранить события"},
      {"aFileLoadEvent", "Загрузить события из файла ", "Загрузить события из файла "},
      {"aFileLoadXml", "Загрузить  XML файл", "Загрузить  XML файл"},
      {"aRead", "Читать Контекст", "Читать контекст"},
      {"aWriteParam", "Записать параметры в ПРЦ", "Записать параметры  в ПРЦ"},
      {"aVivod", "Вывести", "Вывести из работы"},
      {"aLink", "Включить", "Подключить порт"},
      {"aEthernet", "Ethernet/СОМ", "Ethernet / СОМ"},
      {"aClearInfo", "Очистить идент. поля ", "Очистить идент. поля "},
      {"aCloseId", "Закрыть окно", "Закрыть окно"},
  };
  for (const Case& c : cases) {
    const ActionDef* d = actions::find(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->captionText(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(d->hintText(), QString::fromUtf8(c.hint)) << c.name;
  }
}

TEST(ActionTable, MenusAndToolBarInOrder) {
  auto names = [](const std::vector<const ActionDef*>& rows) {
    QStringList l;
    for (auto* d : rows) l << d->name;
    return l.join(',');
  };
  EXPECT_EQ(names(actions::menuRows(MenuId::File)), "aFileLoadAll,aReadAll,aFileLoadXml,aFileSaveXml,aLoadBin,aExit");
  EXPECT_EQ(names(actions::menuRows(MenuId::Control)), "aWriteClock,aVivod");
  EXPECT_EQ(names(actions::menuRows(MenuId::Settings)), "aLink,aEthernet,aSerLog,aLinkModeAsync,aExtend");
  EXPECT_EQ(names(actions::menuRows(MenuId::View)),
            "aViewParam,aViewEvent,aViewEvent_v7,aViewTest,aViewCalibr,aViewId");
  EXPECT_EQ(names(actions::menuRows(MenuId::Help)), "aAbout");
  EXPECT_EQ(names(actions::toolBarRows()), "aExit,aLinkModeAsync,aSerLog,aViewId,aFileLoadXml,aFileSaveXml,aLoadBin");
  QStringList titles;
  for (MenuId m : actions::menus()) titles << actions::menuTitle(m);
  EXPECT_EQ(titles.join(','), QStringLiteral("Файл,Управление,Настройки,Вид,Помощь"));
}

// Enable rules: (action, state, expected).
TEST(ActionRules, Enabled) {
  ActionState start;  // every state at its start value
  ActionState loadedParam;
  loadedParam.FLAG_LOAD_PARAM = true;
  ActionState loadedXml;
  loadedXml.FLAG_LOAD_XML = true;
  ActionState loadedAll;
  loadedAll.FLAG_LOAD_ALL = true;
  ActionState rows3;
  rows3.oldJournalRows = 3;
  ActionState rows2;
  rows2.oldJournalRows = 2;
  struct Case { const char* name; ActionState s; bool enabled; };
  const Case cases[] = {
      {"aRead", start, false},           {"aRead", linkedState(), true},
      {"aReadParam", start, false},      {"aReadParam", linkedState(), true},
      {"aReadParamLn", linkedState(), true},
      {"aReadParamTcp", linkedState(1, 69), false}, {"aReadParamTcp", linkedState(1, 70), true},
      {"aWriteParamTcp", linkedState(0, 63), false}, {"aWriteParamTcp", linkedState(2, 71), true},
      {"aWriteParam", linkedState(1), false}, {"aWriteParam", linkedState(0), true}, {"aWriteParam", start, false},
      {"aWriteParamLn", linkedState(2), false}, {"aWriteParamLn", linkedState(0), true},
      {"aVivod", linkedState(0), false}, {"aVivod", linkedState(1), true}, {"aVivod", linkedState(2), true},
      {"aVivod", start, false},
      {"aTest", linkedState(0), true},   {"aTest", linkedState(1), false}, {"aTest", start, false},
      {"aCalibr", start, true},          {"aCalibr", linkedState(2), false},
      {"aFileSaveParam", start, false},  {"aFileSaveParam", loadedParam, true}, {"aFileSaveParam", loadedAll, true},
      {"aFileSaveParam", loadedXml, false}, {"aFileSaveParam", linkedState(), true},
      {"aReadParamAll", start, false},   {"aReadParamAll", loadedXml, true}, {"aReadParamAll", loadedParam, true},
      {"aReadParamAll", loadedAll, true},
      {"aFileSaveEvent", start, false},  {"aFileSaveEvent", rows2, false}, {"aFileSaveEvent", rows3, true},
      {"aReadEvent", linkedState(), true}, {"aReadEventAll", start, false},
      {"aReadEventAll_v7", start, false}, {"aReadEventAll_v7", linkedState(), true},
      {"aViewTest", start, false},       {"aViewTest", linkedState(), true},
      {"aViewCalibr", start, false},     {"aViewCalibr", linkedState(), true},
      {"aExit", start, true},            {"aLink", start, true}, {"aExtend", start, true}, {"aAbout", start, true},
  };
  for (const Case& c : cases) {
    const ActionDef* d = actions::find(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(actions::enabledBy(*d, c.s), c.enabled) << c.name << " LINKED=" << c.s.LINKED
                                                      << " REGIME=" << int(c.s.REGIME) << " VER_PO=" << c.s.VER_PO;
  }
}

// Visibility that the periodic refresh owns, and the start state of the keys.
TEST(ActionRules, TableVisibility) {
  ActionState eth;
  eth.ethernet = true;
  ActionState v70;
  v70.VER_PO = 70;
  struct Case { const char* name; ActionState s; bool visible; VisOwner owner; };
  const Case cases[] = {
      {"aFileSaveEvent_v7", ActionState{}, false, VisOwner::Table}, {"aFileSaveEvent_v7", eth, true, VisOwner::Table},
      {"aViewEvent", ActionState{}, true, VisOwner::Table},         {"aViewEvent", v70, false, VisOwner::Table},
      {"aLeft", ActionState{}, false, VisOwner::Window},  {"aRight", ActionState{}, false, VisOwner::Window},
      {"aUp", ActionState{}, false, VisOwner::Window},    {"aEnter", ActionState{}, false, VisOwner::Window},
      {"aShiftUp", ActionState{}, false, VisOwner::Window},
      {"aReadParam", ActionState{}, true, VisOwner::None},
  };
  for (const Case& c : cases) {
    const ActionDef* d = actions::find(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->visOwner, c.owner) << c.name;
    EXPECT_EQ(actions::visibleBy(*d, c.s), c.visible) << c.name;
  }
}

// Which journal window is offered: a linked unit's is read through the
// link's mode; without a unit what the last file load filled decides, else
// the firmware last known, and the link's mode only while nothing is known.
TEST(ActionRules, JournalWindowFollowsTheLoadedFiles) {
  using L = TLoadedJournals;
  struct Case {
    const char* what;
    bool linked;
    L loaded;
    int ver;
    bool ethernet;
    bool v7;
  };
  const Case cases[] = {
      {"linked in Ethernet mode", true, L::None, 70, true, true},
      {"linked in serial mode", true, L::V7, 70, false, false},
      {"7.0 archive loaded in serial mode", false, L::V7, 70, false, true},
      {"5.8 archive loaded in Ethernet mode", false, L::Old, 58, true, false},
      {"BIN of a 7.0 unit: its event buffer is the old journal's", false, L::Old, 70, true, false},
      {"a 7.0 unit gone, serial mode", false, L::None, 70, false, true},
      {"a 5.8 unit gone, Ethernet mode", false, L::None, 58, true, false},
      {"nothing known, Ethernet mode", false, L::None, 0, true, true},
      {"nothing known, serial mode", false, L::None, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(actions::journalsV7(c.linked, c.loaded, c.ver, c.ethernet), c.v7) << c.what;
    ActionState s;
    s.LINKED = c.linked;
    s.loadedJournals = c.loaded;
    s.VER_PO = c.ver;
    s.ethernet = c.ethernet;
    for (const auto& [d, v] : actions::REFRESH_VIS_RULES(s, false).visible)
      if (QLatin1String(d->name) == QLatin1String("aViewEvent_v7") ||
          QLatin1String(d->name) == QLatin1String("aFileLoadEvent_v7")) {
        EXPECT_EQ(v, c.v7) << c.what << " " << d->name;
      }
    EXPECT_EQ(actions::visibleBy(*actions::find("aFileSaveEvent_v7"), s), c.v7) << c.what;
  }
}

TEST(RefreshVis, OwnsExactlyItsActions) {
  const auto r = actions::REFRESH_VIS_RULES(ActionState{}, false);
  QSet<QString> names;
  for (const auto& [d, v] : r.visible) names.insert(d->name);
  const QSet<QString> expected = {"aEthernet", "aSerLog", "aWriteClock", "aReadAll", "aFileLoadAll", "aLoadBin",
                                  "aReadEventAll_v7", "aFileLoadEvent_v7", "aViewEvent_v7", "aViewTest",
                                  "aViewCalibr", "aLinkModeAsync", "aFileSaveXml"};
  EXPECT_EQ(names, expected);
}

// REFRESH_VIS: visibilities by state and developer flag.
TEST(RefreshVis, Cases) {
  struct Case {
    const char* what;
    ActionState s;
    bool ext;
    QStringList shown;  // of the REFRESH_VIS actions, exactly these are visible
    bool gbIzm;
    const char* extendCaption;
  };
  ActionState start;
  ActionState linkedSerial = linkedState(1, 58);
  linkedSerial.FLAG_MIN_VIEW = false;
  ActionState linkedEth = linkedState(1, 70);
  linkedEth.ethernet = true;
  ActionState offlineEth;
  offlineEth.ethernet = true;
  offlineEth.VER_PO = 70;
  ActionState loaded;
  loaded.FLAG_LOAD_BIN = true;
  ActionState loadedLinked = linkedState();
  loadedLinked.FLAG_LOAD_XML = true;
  const Case cases[] = {
      {"start", start, false, {"aFileLoadAll", "aLoadBin", "aLinkModeAsync"}, false, "Пользователь"},
      {"start, developer", start, true, {"aEthernet", "aSerLog", "aFileLoadAll", "aLoadBin", "aLinkModeAsync"}, false,
       "Разработчик"},
      {"linked serial", linkedSerial, false, {"aWriteClock", "aReadAll", "aViewTest", "aViewCalibr", "aLinkModeAsync"},
       true, "Пользователь"},
      {"linked ethernet (start view)", linkedEth, false,
       {"aWriteClock", "aReadAll", "aReadEventAll_v7", "aFileLoadEvent_v7", "aViewEvent_v7", "aViewTest",
        "aViewCalibr"},
       false, "Пользователь"},
      {"offline ethernet", offlineEth, false, {"aFileLoadAll", "aLoadBin", "aFileLoadEvent_v7", "aViewEvent_v7"}, false,
       "Пользователь"},
      {"loaded offline", loaded, false, {"aFileLoadAll", "aLoadBin", "aLinkModeAsync", "aFileSaveXml"}, false,
       "Пользователь"},
      {"loaded, linked", loadedLinked, false,
       {"aWriteClock", "aReadAll", "aViewTest", "aViewCalibr", "aLinkModeAsync"}, false, "Пользователь"},
  };
  for (const Case& c : cases) {
    const auto r = actions::REFRESH_VIS_RULES(c.s, c.ext);
    QStringList shown;
    for (const auto& [d, v] : r.visible)
      if (v) shown << d->name;
    QStringList expected = c.shown;
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected) << c.what;
    EXPECT_EQ(r.gbIzmVisible, c.gbIzm) << c.what;
    EXPECT_EQ(r.extendCaption, QString::fromUtf8(c.extendCaption)) << c.what;
  }
}

TEST(ActionState, FromStore) {
  TStore st;
  st.LINKED = true;
  st.VER_PO = 63;
  st.CONTEXT.REGIME = 2;
  st.FLAG_MIN_VIEW = false;
  st.FLAG_LOAD_BIN = true;
  st.ARCHIVE.loadedJournals = TLoadedJournals::Old;
  const ActionState s = ActionState::fromStore(st);
  EXPECT_TRUE(s.LINKED);
  EXPECT_EQ(s.VER_PO, 63);
  EXPECT_EQ(s.REGIME, 2);
  EXPECT_FALSE(s.FLAG_MIN_VIEW);
  EXPECT_TRUE(s.FLAG_LOAD_BIN);
  EXPECT_EQ(s.loadedJournals, TLoadedJournals::Old);
  EXPECT_FALSE(s.ethernet);
}

TEST(ActionTable, LinkModeAsyncTexts) {
  EXPECT_EQ(actions::linkModeAsyncCaption(true), QStringLiteral("Вкл.Синхр.COM"));
  EXPECT_EQ(actions::linkModeAsyncHint(true), QStringLiteral("Вкл.Синхронный COM"));
  EXPECT_EQ(actions::linkModeAsyncCaption(false), QStringLiteral("Вкл.Асинхр.COM"));
  EXPECT_EQ(actions::linkModeAsyncHint(false), QStringLiteral("Вкл.Асинхронный COM"));
}

}  // namespace
