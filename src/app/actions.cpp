/*
 * Holds the main window's commands as one constant table and answers questions about it: which
 * rows form a menu or the tool bar, and whether a row is enabled or visible in a given state. A
 * caller takes a snapshot with fromStore, adds the fields the store does not hold, and passes it
 * to enabledBy and visibleBy, which call the rule functions named in the row. REFRESH_VIS_RULES
 * does this in one pass for the rows owned by REFRESH_VIS. The table is constant, so the answers
 * depend on the arguments alone.
 */
#include "app/actions.h"

#include <algorithm>
#include <array>

#include "core/store.h"

// The tests run from the strongest evidence to the weakest, so their order matters. A unit linked
// over Ethernet gives true even with VER_PO 50, because the firmware is not looked at while
// linked. Without a link, loaded journals that are not V7 give false even at VER_PO 72. With none
// loaded, 70 gives true and 69 false, while 0 counts as unknown and falls through to the link's
// mode.
bool actions::journalsV7(bool LINKED, TLoadedJournals loaded, int32_t VER_PO, bool ethernet) {
  if (LINKED) return ethernet;
  if (loaded != TLoadedJournals::None) return loaded == TLoadedJournals::V7;
  if (VER_PO > 0) return VER_PO >= 70;
  return ethernet;
}

// Builds a fresh snapshot, so later changes in the store do not reach it. ethernet, developer,
// oldJournalRows and v7Events come out with their start values (false or 0); the caller has to set
// them before evaluating rules that read them, such as v7Journals or oldJournalFilled.
ActionState ActionState::fromStore(const TStore& st) {
  ActionState s;
  s.LINKED = st.LINKED;
  s.REGIME = st.REGIME();
  s.VER_PO = st.VER_PO;
  s.FLAG_MIN_VIEW = st.FLAG_MIN_VIEW;
  s.FLAG_LOAD_PARAM = st.FLAG_LOAD_PARAM;
  s.FLAG_LOAD_ALL = st.FLAG_LOAD_ALL;
  s.FLAG_LOAD_XML = st.FLAG_LOAD_XML;
  s.FLAG_LOAD_BIN = st.FLAG_LOAD_BIN;
  s.loadedJournals = st.ARCHIVE.loadedJournals;
  // A non-empty name here is what makes enabledBy refuse the commands listed in startsJob.
  s.job = st.jobs.name();
  return s;
}

namespace {

using S = ActionState;

// --- rules
bool linked(const S& s) { return s.LINKED; }
bool notLinked(const S& s) { return !s.LINKED; }
// VER_PO 0 fails this test too, so the commands using it stay disabled on a linked unit until its
// version is filled in.
bool linkedVer70(const S& s) { return s.LINKED && s.VER_PO >= 70; }
bool linkedMenu(const S& s) { return s.LINKED && s.REGIME == 0; }
bool linkedWorking(const S& s) { return s.LINKED && s.REGIME != 0; }
bool inMenu(const S& s) { return s.REGIME == 0; }
// Data already loaded from a file is enough, no link is needed. An XML load alone does not pass
// here, while readParamAll accepts it; a BIN load alone passes neither.
bool saveParamZip(const S& s) { return s.LINKED || s.FLAG_LOAD_PARAM || s.FLAG_LOAD_ALL; }
bool readParamAll(const S& s) { return s.LINKED || s.FLAG_LOAD_ALL || s.FLAG_LOAD_PARAM || s.FLAG_LOAD_XML; }
// Three rows is the first count that passes: 2 gives false, 3 gives true.
bool oldJournalFilled(const S& s) { return s.oldJournalRows > 2; }
bool v7EventsRead(const S& s) { return s.v7Events; }
bool v7Journals(const S& s) { return actions::journalsV7(s.LINKED, s.loadedJournals, s.VER_PO, s.ethernet); }
bool serial(const S& s) { return !s.ethernet; }
bool ethernetLinked(const S& s) { return s.ethernet && s.LINKED; }
bool developer(const S& s) { return s.developer; }
// VER_PO 0 passes as well, so with the start values the old journal window is offered.
bool oldJournalUnit(const S& s) { return s.VER_PO < 70; }
// Wants some file load and no link: after an XML load the rule is true, and it turns false once
// LINKED is set even if the load flag still stands. Its row belongs to RefreshVis, so a change
// shows at the next REFRESH_VIS.
bool xmlToSave(const S& s) {
  return !s.LINKED && (s.FLAG_LOAD_PARAM || s.FLAG_LOAD_ALL || s.FLAG_LOAD_XML || s.FLAG_LOAD_BIN);
}

constexpr MenuId NoM = MenuId::None;
constexpr MenuId MFile = MenuId::File;
constexpr MenuId MCtl = MenuId::Control;
constexpr MenuId MSet = MenuId::Settings;
constexpr MenuId MView = MenuId::View;
constexpr MenuId MHelp = MenuId::Help;
// Any stands for VisOwner::None: visibleBy returns true for such a row without looking at its
// visible rule, so a rule entered there would have no effect.
constexpr VisOwner Any = VisOwner::None;
constexpr VisOwner Tab = VisOwner::Table;
constexpr VisOwner RV = VisOwner::RefreshVis;
constexpr VisOwner Win = VisOwner::Window;

// name, caption, hint, menu, menu pos, tool pos, checkable, enabled, visibility owner, visible, icon,
// mnemonic letters
const ActionDef kTable[] = {
    // --- files
    {"aExit", "Выйти", nullptr, MFile, 6, 1, false, nullptr, Any, nullptr, "exit", "В"},
    {"aFileLoadAll", "Загрузить всё", nullptr, MFile, 1, 0, false, nullptr, RV, notLinked, "loadAll", "З"},
    {"aFileSaveParam", "Сохранить параметры в ZIP файл", nullptr, NoM, 0, 0, false, saveParamZip, Any, nullptr, "save", "С"},
    {"aFileLoadParam", "Загрузить параметры из файла", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "open", "З"},
    {"aFileSaveEvent", "Сохранить файл событий", "Сохранить события", NoM, 0, 0, false, oldJournalFilled, Any, nullptr, "save", "С"},
    {"aFileLoadEvent", "Загрузить события из файла ", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "open", "З"},
    {"aFileSaveEvent_v7", "Сохранить файл событий вер.7", "Сохранить события вер.7", NoM, 0, 0, false, v7EventsRead, Tab, v7Journals, "save", "Ф"},
    {"aFileLoadEvent_v7", "Загрузить файл событий вер.7", "Загрузить события вер.7", NoM, 0, 0, false, nullptr, RV, v7Journals, "open", "З"},
    {"aFileSavePix", "Сохранить измерения", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "save", "С"},
    {"aFileLoadPix", "Загрузить измерения", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "open", "З"},
    {"aFileSaveXml", "Сохранить XML файл", nullptr, MFile, 4, 6, false, nullptr, RV, xmlToSave, "saveXml", "M"},
    {"aFileLoadXml", "Загрузить  XML файл", nullptr, MFile, 3, 5, false, nullptr, Any, nullptr, "openXml", "X"},
    {"aLoadBin", "Загрузить BIN файл", nullptr, MFile, 5, 7, false, nullptr, RV, notLinked, "openBin", "B"},
    {"aCloseParam", "Закрыть окно", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "close", "О"},
    {"aCloseEvent", "Закрыть окно", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "close", "О"},
    {"aCloseEvent_v7", "Закрыть окно", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "close", "О"},
    {"aCloseTest", "Закрыть окно", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "close", "О"},
    {"aCloseCalibr", "Закрыть окно", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "close", "О"},
    {"aCloseId", "Закрыть окно", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "close", "О"},
    // --- data
    {"aRead", "Читать Контекст", "Читать контекст", NoM, 0, 0, false, linked, Any, nullptr, "read", "К"},
    {"aReadParam", "Читать параметры из ПРЦ", nullptr, NoM, 0, 0, false, linked, Any, nullptr, "read", "Ч"},
    {"aReadParamLn", "Читать параметры локальной сети из ПРЦ", nullptr, NoM, 0, 0, false, linked, Any, nullptr, "read", "Л"},
    {"aReadParamTcp", "Читать параметры ПКД", nullptr, NoM, 0, 0, false, linkedVer70, Any, nullptr, "read", "К"},
    {"aWriteParam", "Записать параметры в ПРЦ", "Записать параметры  в ПРЦ", NoM, 0, 0, false, linkedMenu, Any, nullptr, "write", "З"},
    {"aWriteParamLn", "Записать параметры локальной сети в ПРЦ", nullptr, NoM, 0, 0, false, linkedMenu, Any, nullptr, "write", "С"},
    {"aWriteParamTcp", "Записать параметры ПКД", nullptr, NoM, 0, 0, false, linkedVer70, Any, nullptr, "write", "Д"},
    {"aReadParamAll", "Сохранить параметры в файл", nullptr, NoM, 0, 0, false, readParamAll, Any, nullptr, "save", "С"},
    {"aReadAll", "Сохранить всё", nullptr, MFile, 2, 0, false, nullptr, RV, linked, "saveAll", "С"},
    // --- events and measurements
    {"aReadEvent", "Читать события из ПРЦ", nullptr, NoM, 0, 0, false, linked, Any, nullptr, "read", "Ч"},
    {"aReadEventAll", "Сохранить файл событий", "Сохранить события", NoM, 0, 0, false, linked, Any, nullptr, "save", "С"},
    {"aReadEvent_v7", "читать события вер.7", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "read", "Ч"},
    {"aReadEventAll_v7", "Сохранить все события вер.7", nullptr, NoM, 0, 0, false, linked, RV, ethernetLinked, "save", "С"},
    {"aRefreshEvent_v7", "Обновить события вер.7", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "refresh", "О"},
    {"aWriteTailEvent", "События из буфера/из памяти", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "write", "Б"},
    {"aReadPix", "Читать измерения", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "read", "Ч"},
    {"aReadPixAll", "Читать измерения и сохранить", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "save", "С"},
    // --- control
    {"aWriteClock", "Синхронизировать часы", nullptr, MCtl, 1, 0, false, nullptr, RV, linked, "clock", "С"},
    {"aVivod", "Вывести", "Вывести из работы", MCtl, 2, 0, false, linkedWorking, Any, nullptr, "stop", "В"},
    {"aTest", "Тест", "Тест начать", NoM, 0, 0, false, linkedMenu, Any, nullptr, "test", "Т"},
    {"aLeft", "Влево", "Предыдущее действие", NoM, 0, 0, false, nullptr, Win, nullptr, "left", "Л"},
    {"aRight", "Вправо", "Следующее действие", NoM, 0, 0, false, nullptr, Win, nullptr, "right", "П"},
    {"aUp", "Вверх", "Выйти из теста", NoM, 0, 0, false, nullptr, Win, nullptr, "up", "Р"},
    {"aCalibr", "Калибровка", "Калибровка измерителя", NoM, 0, 0, false, inMenu, Any, nullptr, "calibr", "К"},
    {"aEnter", "Продолжить калибровку", nullptr, NoM, 0, 0, false, nullptr, Win, nullptr, "right", "П"},
    {"aShiftUp", "Окончить калибровку", nullptr, NoM, 0, 0, false, nullptr, Win, nullptr, "up", "О"},
    {"aLoadInfo", "Загрузить идент. файл", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "open", "З"},
    {"aSaveInfo", "Сохранить идент. файл", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "save", "С"},
    {"aClearInfo", "Очистить идент. поля ", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "clear", "О"},
    // --- options
    {"aLink", "Включить", "Подключить порт", MSet, 1, 0, true, nullptr, Any, nullptr, "link", "КО"},
    {"aEthernet", "Ethernet/СОМ", "Ethernet / СОМ", MSet, 2, 0, true, nullptr, RV, developer, "ethernet", "EU"},
    {"aLinkModeAsync", "Вкл.Асинхр.COM", "Вкл. Асинхронный COM'", MSet, 4, 2, true, nullptr, RV, serial, "async", "Х"},
    {"aSerLog", "Журнал связи", nullptr, MSet, 3, 3, true, nullptr, RV, developer, "serLog", "Ж"},
    {"aExtend", "разработчик/пользователь", nullptr, MSet, 5, 0, true, nullptr, Any, nullptr, "user", "РП"},
    {"aLenStruct", "Длина структур", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "read", "Д"},
    {"aReadTest", "Чтение теста", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "read", "Ч"},
    {"aWriteTest", "Запись теста", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "write", "З"},
    {"aReadCalibr", "Чтение калибровки", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "read", "Ч"},
    {"aWriteCalibr", "Запись калибровки", nullptr, NoM, 0, 0, false, nullptr, Any, nullptr, "write", "З"},
    // --- views and help
    {"aViewParam", "Окно параметров", nullptr, MView, 1, 0, false, nullptr, Any, nullptr, "viewParam", "П"},
    {"aViewEvent", "Окно событий", nullptr, MView, 2, 0, false, nullptr, Tab, oldJournalUnit, "viewEvent", "С"},
    {"aViewEvent_v7", "Окно событий вер.7", nullptr, MView, 3, 0, false, nullptr, RV, v7Journals, "viewEvent", "7"},
    {"aViewTest", "Окно теста", nullptr, MView, 4, 0, false, linked, RV, linked, "test", "Т"},
    {"aViewCalibr", "Окно калибровки", nullptr, MView, 5, 0, false, linked, RV, linked, "calibr", "Л"},
    {"aViewId", "Окно паспортизации", nullptr, MView, 6, 4, false, nullptr, Any, nullptr, "viewId", "А"},
    {"aAbout", "О программе", nullptr, MHelp, 1, 0, false, nullptr, Any, nullptr, "about", "О"},
};

}  // namespace

namespace actions {

// The span, and the row pointers the functions below return, refer to the constant table: they
// stay valid for the whole run and must not be freed. Within a row the enabled and visible rules
// share one type, as do menuPos and toolPos, so swapped columns compile and show only at run time.
std::span<const ActionDef> table() { return kTable; }

// Compares the whole name, case included. An unknown name gives nullptr, which the caller has to
// test. Names are compared as Latin-1, so they must stay plain ASCII, unlike the UTF-8 captions.
const ActionDef* find(const QString& name) {
  for (const auto& d : kTable)
    if (name == QLatin1String(d.name)) return &d;
  return nullptr;
}

QString menuTitle(MenuId m) {
  switch (m) {
    case MenuId::File: return QStringLiteral("Файл");
    case MenuId::Control: return QStringLiteral("Управление");
    case MenuId::Settings: return QStringLiteral("Настройки");
    case MenuId::View: return QStringLiteral("Вид");
    case MenuId::Help: return QStringLiteral("Помощь");
    case MenuId::None: break;
  }
  // MenuId::None ends here and gives a null string. The switch has no default, so compilers that
  // check enum switches can point out a newly added menu.
  return QString();
}

// A new MenuId has to be added both here and in menuTitle; neither follows the enum by itself.
std::vector<MenuId> menus() {
  return {MenuId::File, MenuId::Control, MenuId::Settings, MenuId::View, MenuId::Help};
}

// Rows are picked first and sorted afterwards, so the table need not be in menu order. In File,
// aExit stands first in the table but has position 6, so it comes out last, after aLoadBin at 5.
// MenuId::None gives an empty list.
std::vector<const ActionDef*> menuRows(MenuId m) {
  std::vector<const ActionDef*> r;
  for (const auto& d : kTable)
    if (d.menu == m && m != MenuId::None && d.menuPos > 0) r.push_back(&d);
  // Gaps in the positions do no harm, and a stable sort keeps table order for rows that share one.
  std::stable_sort(r.begin(), r.end(), [](auto a, auto b) { return a->menuPos < b->menuPos; });
  return r;
}

// Goes by toolPos across all menus and ignores menuPos: aExit is last in File yet first here with
// 1, followed by aLinkModeAsync from Settings with 2.
std::vector<const ActionDef*> toolBarRows() {
  std::vector<const ActionDef*> r;
  for (const auto& d : kTable)
    if (d.toolPos > 0) r.push_back(&d);
  std::stable_sort(r.begin(), r.end(), [](auto a, auto b) { return a->toolPos < b->toolPos; });
  return r;
}

// This list is kept by hand beside the table. A new command that starts a job has to be entered
// under its exact name, or enabledBy leaves it to its own rule while another job runs. That is
// intended for commands such as aExit and aLink.
bool startsJob(const QString& name) {
  static const char* const kStarters[] = {
      "aFileLoadAll",  "aFileSaveParam", "aFileLoadParam",   "aFileSaveEvent",   "aFileLoadEvent",
      "aFileSaveEvent_v7", "aFileLoadEvent_v7", "aFileSavePix", "aFileLoadPix",   "aFileSaveXml",
      "aFileLoadXml",  "aLoadBin",       "aReadParam",       "aReadParamLn",     "aReadParamTcp",
      "aWriteParam",   "aWriteParamLn",  "aWriteParamTcp",   "aReadParamAll",    "aReadAll",
      "aReadEvent",    "aReadEventAll",  "aReadEvent_v7",    "aReadEventAll_v7", "aRefreshEvent_v7",
      "aWriteTailEvent", "aReadPix",     "aReadPixAll",      "aWriteClock",      "aVivod",
      "aTest",         "aCalibr",        "aLenStruct",       "aReadTest",        "aWriteTest",
      "aReadCalibr",   "aWriteCalibr"};
  for (const char* k : kStarters)
    if (name == QLatin1String(k)) return true;
  return false;
}

bool enabledBy(const ActionDef& d, const ActionState& s) {
  // The running job is tested before the row's rule, so it also blocks rows that have none: during
  // "Сохранить всё", aFileLoadPix is disabled although its rule is nullptr. Once the job name is
  // empty, the rule decides again.
  if (!s.job.isEmpty() && startsJob(QLatin1String(d.name))) return false;
  return d.enabled ? d.enabled(s) : true;
}

bool visibleBy(const ActionDef& d, const ActionState& s) {
  switch (d.visOwner) {
    case VisOwner::None: return true;
    case VisOwner::Window: return false;  // the start value; the window decides later
    case VisOwner::Table:
    // Both owners are evaluated alike; they differ in who may apply the result. A periodic caller
    // has to check visOwner itself, or it would override what REFRESH_VIS set.
    case VisOwner::RefreshVis: return d.visible ? d.visible(s) : true;
  }
  return true;
}

RefreshVisResult REFRESH_VIS_RULES(ActionState s, bool ext) {
  // s is a copy, so the caller's state is untouched. This must come before the loop, because the
  // rules of aEthernet and aSerLog read developer and would otherwise follow the previous view.
  s.developer = ext;
  RefreshVisResult r;
  r.developer = ext;
  // The caption names the view that is on now, not the one a click leads to. The letters "РП" in
  // the row of aExtend cover one caption each.
  r.extendCaption = ext ? QStringLiteral("Разработчик") : QStringLiteral("Пользователь");
  for (const auto& d : kTable)
    if (d.visOwner == VisOwner::RefreshVis) r.visible.emplace_back(&d, visibleBy(d, s));
  // The start values, VER_PO 0 and FLAG_MIN_VIEW true, each hide the group on their own; both have
  // to change before it shows.
  r.gbIzmVisible = s.VER_PO >= 1 && !s.FLAG_MIN_VIEW;
  return r;
}

// The caption offers the mode a click would switch to, so it is the opposite of the current one:
// with the mark on it offers synchronous exchange. The text for false equals the caption in the
// table row.
QString linkModeAsyncCaption(bool checked) {
  return checked ? QStringLiteral("Вкл.Синхр.COM") : QStringLiteral("Вкл.Асинхр.COM");
}

QString linkModeAsyncHint(bool checked) {
  return checked ? QStringLiteral("Вкл.Синхронный COM") : QStringLiteral("Вкл.Асинхронный COM");
}

}  // namespace actions
