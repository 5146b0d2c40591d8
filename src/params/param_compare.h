#pragma once
// Comparison of two parameter sets: the unit's records as this session read
// them, a read-all or parameter archive, a parameter folder, an XML task
// file or a BIN file. The rows come from the field table - the captions and
// values as the parameter window shows them - grouped by the window's pages;
// the bytes of the records no field covers are compared too, under "Прочие
// байты". The window, the service report, the command line and the fleet
// history all use this one routine; it needs nothing but QtCore.
#include <QString>
#include <QStringList>
#include <vector>

#include "core/param_store.h"

struct TStore;

namespace params {

// One side of a comparison.
struct ParamSet {
  QString name;       // what the side is: a file name, "аппарат"
  bool tx = false;    // unit kind; neither: both kinds' pages are compared
  bool rx = false;
  int verPo = 0;      // firmware version the records are laid out by
  QString firmware;   // version text of the context ("Тх 7.0"), may be empty
  QString serial;     // serial number of the passport, may be empty
  TParamStore records;  // the read copies hold the side's values
};

// The unit's records of a store (read copies, kind and version in force).
ParamSet paramSetFromStore(const TStore& s, const QString& name);

enum class RowState { Same, Differs, LeftOnly, RightOnly };
// The state as one word of the JSON output and the fleet's tables ("same", "differs", ...).
QString rowStateWord(RowState s);

// Page of the rows of bytes outside the field table.
constexpr int kOtherBytesPage = PAGE_COUNT;

struct CompareRow {
  int page = 0;          // ParamPage, or kOtherBytesPage
  QString control;       // "cbTx_telemeh", "leF1num3", "clbPA_Block:5", "PARAMCONFTX[15]"
  QString caption;       // as the window shows it; elements of a family name their command
  QString left, right;   // values as the window shows them; empty on a side without the field
  RowState state = RowState::Same;
  bool differs() const { return state != RowState::Same; }
};

struct Comparison {
  ParamSet left, right;  // names, kinds and versions of the sides (records as given)
  std::vector<CompareRow> rows;  // every row, page by page in the window's order
  int differences() const;
  bool equal() const { return differences() == 0; }
  // The rows that differ (all rows when all is set), of one page (-1: every page).
  std::vector<CompareRow> shown(bool all, int page = -1) const;
};

Comparison compareParamSets(const ParamSet& left, const ParamSet& right);

// Caption of a page: the window's tab text ("Систем. парам. Tx", ...,
// "Прочие байты").
QString comparePageCaption(int page);
// The text of a row's state ("различается", "только слева", ...).
QString rowStateText(RowState s);

// "Тх 7.0" → Tx, "Rх 6.3" → Rx: the kind a context version text names.
void kindFromVersionText(const QString& text, bool* tx, bool* rx);

}  // namespace params
