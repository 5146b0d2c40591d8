#pragma once
// The action list of the main window as one table: one row per command with
// its caption, hint, menu and tool-bar placement, check mark, enable rule and
// visible rule. Every window binds its buttons and menus to these actions.
//
// Rules are plain functions of ActionState. Who sets an action's visibility:
//   VisOwner::Table      - the periodic refresh (refreshActions) applies the
//                          row's visible rule;
//   VisOwner::RefreshVis - only REFRESH_VIS applies the row's visible rule;
//                          the periodic refresh leaves it alone, so what
//                          REFRESH_VIS set stays until the next REFRESH_VIS;
//   VisOwner::Window     - hidden at start; the window that uses it shows and
//                          hides it (test and calibration keys);
//   VisOwner::None       - always visible.
// Enable rules are applied by the periodic refresh only; a row without an
// enable rule is always enabled.
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "common/mnemonic.h"
#include "core/archive_state.h"

struct TStore;

// The state the rules look at. States that do not exist yet keep their
// start values.
struct ActionState {
  bool LINKED = false;
  uint8_t REGIME = 0;
  int32_t VER_PO = 0;
  bool ethernet = false;   // aEthernet checked
  bool developer = false;  // aExtend checked
  bool FLAG_MIN_VIEW = true;
  bool FLAG_LOAD_PARAM = false;
  bool FLAG_LOAD_ALL = false;
  bool FLAG_LOAD_XML = false;
  bool FLAG_LOAD_BIN = false;
  int oldJournalRows = 0;  // rows of the old-format journal grid
  bool v7Events = false;   // a version-7 journal read from the unit holds an event
  TLoadedJournals loadedJournals = TLoadedJournals::None;  // what the last file load filled
  QString job;             // the long job running now ("Сохранить всё"); empty when none

  // Fills the store-held fields; ethernet, developer and oldJournalRows
  // are left as they are.
  static ActionState fromStore(const TStore& s);
};

using ActionRule = bool (*)(const ActionState&);

namespace actions {
// Whether the windows offer the version-7 journals and the measurements
// (window "События вер.7") rather than the old journal ("События"). A
// linked unit is read through the link's mode, so it decides. Without a
// unit what is shown follows the files: the journals the last load filled,
// else the firmware of what was loaded or last read, whatever the link's
// mode; the link's mode only while nothing is known.
bool journalsV7(bool LINKED, TLoadedJournals loaded, int32_t VER_PO, bool ethernet);
}  // namespace actions

enum class MenuId : uint8_t { None, File, Control, Settings, View, Help };
enum class VisOwner : uint8_t { None, Table, RefreshVis, Window };

struct ActionDef {
  const char* name;     // "aReadParam"
  const char* caption;  // UTF-8
  const char* hint;     // UTF-8; nullptr: same as the caption
  MenuId menu;
  int menuPos;          // 1-based position inside its menu; 0: not in the menu
  int toolPos;          // 1-based position on the tool bar; 0: not there
  bool checkable;
  ActionRule enabled;   // nullptr: always enabled
  VisOwner visOwner;
  ActionRule visible;   // for VisOwner::Table and VisOwner::RefreshVis
  const char* icon;     // icon key for the widget layer; nullptr: none
  // Mnemonic letters, UTF-8, first choice first: the first one the caption
  // holds is marked (a caption changed at run time may hold another one).
  const char* keys = nullptr;

  QString captionText() const { return QString::fromUtf8(caption); }
  // The caption with its mnemonic marker, as menus and buttons show it.
  QString menuText() const { return menuText(captionText()); }
  QString menuText(const QString& shownCaption) const {
    return mnemonic::mark(shownCaption, QString::fromUtf8(keys ? keys : ""));
  }
  QString hintText() const { return QString::fromUtf8(hint ? hint : caption); }
};

namespace actions {

std::span<const ActionDef> table();
const ActionDef* find(const QString& name);

// Menu titles of the main menu, in order.
QString menuTitle(MenuId m);
std::vector<MenuId> menus();
// The rows of one menu / of the tool bar, in their order.
std::vector<const ActionDef*> menuRows(MenuId m);
std::vector<const ActionDef*> toolBarRows();

// What the periodic refresh sets: enabled for rows with an enable rule,
// visible for VisOwner::Table rows.
bool enabledBy(const ActionDef& d, const ActionState& s);
// Commands that start a long job (or send a request of their own to the
// unit, or load records a job is filling): refused while a job runs.
bool startsJob(const QString& name);
bool visibleBy(const ActionDef& d, const ActionState& s);

// REFRESH_VIS, the part that is not widgets: the visibilities it sets (rows
// owned by REFRESH_VIS, evaluated with developer = ext), the caption and
// hint of aExtend, and whether the measurement group is shown.
struct RefreshVisResult {
  QString extendCaption;  // "Разработчик" / "Пользователь" (also the hint)
  bool developer = false;
  std::vector<std::pair<const ActionDef*, bool>> visible;
  bool gbIzmVisible = false;
};
RefreshVisResult REFRESH_VIS_RULES(ActionState s, bool ext);

// Captions and hints of aLinkModeAsync by its mark.
QString linkModeAsyncCaption(bool checked);  // "Вкл.Синхр.COM" / "Вкл.Асинхр.COM"
QString linkModeAsyncHint(bool checked);     // "Вкл.Синхронный COM" / "Вкл.Асинхронный COM"

}  // namespace actions
