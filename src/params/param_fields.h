#pragma once
// The field table of the parameter window: one row per control (or per
// family of like controls: four check lists of a command set, 32 labelled
// edits of a per-command table, the bytes of an address). One generic routine
// shows a record field in a control value, one takes it back into the edit
// copy, one compares the read and edit copies, and the window enables its
// controls from the row's rule. No widgets here: a control is represented by
// its value (ControlValue).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

#include "core/param_store.h"

namespace params {

enum class FieldKind {
  Spin,         // integer spin edit: value kept within lo..hi
  List,         // combo box: shows item v, takes the index (none → 255)
  ListByText,   // combo box: shows item v, takes the index of the item whose text matches
  BaseCf,       // "КЧ1"/"КЧ2": item 1 for 2, else item 0; takes index + 1
  ChannelMode,  // HIGHFREQ, LOWFREQ, DIGCHAN, OPTOCHAN as one list
  Retrans,      // transmitter DIGRETR, LOWRETR as one list
  Gps,          // GPS list of the version
  Number,       // free text: decimal byte, default for unreadable text, clamps lo/hi
  CheckList,    // eight commands: one byte of a command set
  Decimal100,   // relay delay in 10 ms units shown as seconds with three decimals
  HexByte,      // "$XX"; taken as hexadecimal after "$", decimal otherwise
  DecByte,      // decimal byte with a fallback per position
};

enum class RecordId { ConfTx, CommTx, ConfRx, CommRx, Ln, Tcp };

// Final enable state of a control, after the editor's ordered rules.
enum class EnableRule {
  Always,
  Developer,            // developer view
  NotFibre,             // OPTOCHAN = 0 in the configuration in force
  NotFibreDeveloper,    // not fibre and developer view
  NotFibreDevCurrent,   // current layout: not fibre and developer; old layout: not fibre
  FibreDevCurrent,      // current layout: fibre and developer; old layout: fibre
  HighFreq,             // HIGHFREQ ≠ 0
  Version70,            // VER_PO ≥ 70
};

struct FieldRow {
  int page;               // ParamPage
  const char* control;    // control name; rows of several controls number them 1..count
  const char* caption;    // the control's caption (the group caption for families)
  const char* group;      // caption of the group holding the control
  FieldKind kind;
  const char* items;      // list items separated by '|'
  int lo, hi;             // spin range; number clamps (-1: none)
  int def;                // number: value of unreadable text
  RecordId rec;
  int off;                // offset in the current layout (-1: not in it)
  int offOld;             // offset in the old layout (-1: not in it); Ln rows: in the old Tx record
  int offOldRx;           // Ln rows living in the old layout: offset in the old Rx record
  int count;              // controls of the row
  int takeFromVer;        // taken only when VER_PO ≥ this (0: always)
  bool showOnlyInRange;   // spin: a value outside lo..hi leaves the control as it is
  bool compared;          // takes part in the change marks
  EnableRule enable;
  const uint8_t* fallback;  // HexByte/DecByte: value per position for unreadable text
};

// What a control holds.
struct ControlValue {
  int index = -1;   // list selection, -1 none
  int value = 0;    // spin value
  QString text;     // list text, edit text
  uint8_t bits = 0; // check list: bit j = item j checked
  bool operator==(const ControlValue&) const = default;
};

// Facts the routines look at.
struct FieldFacts {
  int verPo = 0;
  bool rxKind = false;     // the fields of the old layout on page 4 belong to the receiver
  bool developer = false;
};

std::span<const FieldRow> fieldTable();
// Rows of one page, in showing order.
std::vector<const FieldRow*> pageRows(int page);
const FieldRow* findRow(const QString& control);
// Control name of element i (0-based) of a row.
QString controlName(const FieldRow& r, int i);
// Items of a list row for the version.
QStringList rowItems(const FieldRow& r, int verPo);
// Bytes one control of the row covers.
int rowWidth(const FieldRow& r);

// Byte of element i in the read copy (edit = false) or the edit copy; nullptr
// when the field does not exist in the layout of the version.
uint8_t* fieldByte(TParamStore& s, const FieldRow& r, int i, bool edit, const FieldFacts& f);

// Shows the field of element i: the new value of the control.
ControlValue showField(TParamStore& s, const FieldRow& r, int i, const ControlValue& current, const FieldFacts& f);
// Takes the control's value into the edit copy (or PARAMTCP for the Ethernet page).
void takeField(TParamStore& s, const FieldRow& r, int i, const ControlValue& v, const FieldFacts& f);
// True when the read and edit copies differ at the control's bytes.
bool fieldDiffers(TParamStore& s, const FieldRow& r, int i, const FieldFacts& f);

// Number conversions of the edits.
uint8_t takeNumber(const QString& text, int def, int lo, int hi);
QString showDecimal100(uint8_t v);
uint8_t takeDecimal100(const QString& text);
QString showHexByte(uint8_t v);
uint8_t takeHexByte(const QString& text, uint8_t fallback);

// Configuration layout in force for showing and taking: current from 5.2.
inline bool currentLayout(int verPo) { return verPo >= 52; }

// Configuration record facts of the layout in force.
struct ConfFacts {
  bool fibre = false;
  bool highFreq = false;
  int blocks = 0;  // QUANTIN / QUANTOUT
};
ConfFacts confFacts(const TParamStore& s, bool rx, int verPo);

// Final enable state of a row's controls.
bool rowEnabled(const FieldRow& r, const ConfFacts& c, const FieldFacts& f);

// Group boxes of the pages with their enable rules.
struct GroupRow {
  int page;
  const char* caption;
  int minVer;          // enabled when VER_PO ≥ minVer
  EnableRule enable;
};
std::span<const GroupRow> groupTable();
bool groupEnabled(const GroupRow& g, const ConfFacts& c, const FieldFacts& f);

}  // namespace params
