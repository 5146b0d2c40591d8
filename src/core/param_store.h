#pragma once
// The parameter part of the global store: what was last read from the unit
// or loaded from a file (the read copies), the editor's edit copies, and the
// change-tracking state of the parameter window. One instance lives in TStore
// as TStore::params for the whole run; used on the GUI thread only.
#include <cstdint>
#include <cstring>

#include "core/param_records.h"

// Page indexes of the parameter window (also the indexes of FLAGS_EDIT).
enum ParamPage : int {
  PAGE_TX_CONF = 0,  // "Систем. парам. Tx"
  PAGE_TX_COMM = 1,  // "Парам. команд Tx"
  PAGE_RX_CONF = 2,  // "Систем. парам. Rx"
  PAGE_RX_COMM = 3,  // " Парам. команд Rx"
  PAGE_LN = 4,       // " Парам. локальной сети"
  PAGE_TCP = 5,      // "Парам. ПКД"
  PAGE_COUNT = 6,
};

// Where the read copies came from: the unit, or a file (.br archive, XML, BIN).
enum class TParamSource : uint8_t { None, Unit, File };

struct TParamStore {
  // --- read copies: last read from the unit or loaded from a file
  TPARAMCONFTX PARAMCONFTX{};
  TPARAMCONFTX_OLD PARAMCONFTX_OLD{};
  TPARAMCOMMTX PARAMCOMMTX{};
  TPARAMCONFRX PARAMCONFRX{};
  TPARAMCONFRX_OLD PARAMCONFRX_OLD{};
  TPARAMCOMMRX PARAMCOMMRX{};
  TPARAMLNET PARAMLN{};
  // The Ethernet board record has no edit copy: taking the page writes it.
  TPARAMTCP PARAMTCP{};
  // PARAMTCP holds what the board answered in this session (a new session
  // starts from a cleared store): only then is it saved as the board's file.
  bool boardRecordRead = false;
  // PARAMTCP came from a generated task template (the editor's defaults, no
  // board's own addresses): its first write asks for confirmation.
  bool boardFromTemplate = false;

  // --- edit copies: what the editor's values become when they are taken.
  // They start from the read copies (startEditCopies) so that a write never
  // changes a byte the editor does not show.
  TPARAMCONFTX WRPARAMCONFTX{};
  TPARAMCONFTX_OLD WRPARAMCONFTX_OLD{};
  TPARAMCOMMTX WRPARAMCOMMTX{};
  TPARAMCONFRX WRPARAMCONFRX{};
  TPARAMCONFRX_OLD WRPARAMCONFRX_OLD{};
  TPARAMCOMMRX WRPARAMCOMMRX{};
  TPARAMLNET WRPARAMLN{};

  TParamSource SOURCE = TParamSource::None;

  // --- change tracking of the window
  bool FLAGS_EDIT[PAGE_COUNT] = {};  // page edited since its last refresh
  int OLDACTIVEPAGEINDEX = 0;        // page being left

  // Copies the read records of a block into their edit copies.
  void startEditCopiesTx() {
    WRPARAMCONFTX = PARAMCONFTX;
    WRPARAMCONFTX_OLD = PARAMCONFTX_OLD;
    WRPARAMCOMMTX = PARAMCOMMTX;
  }
  void startEditCopiesRx() {
    WRPARAMCONFRX = PARAMCONFRX;
    WRPARAMCONFRX_OLD = PARAMCONFRX_OLD;
    WRPARAMCOMMRX = PARAMCOMMRX;
  }
  void startEditCopiesLn() { WRPARAMLN = PARAMLN; }
  void startEditCopies() {
    startEditCopiesTx();
    startEditCopiesRx();
    startEditCopiesLn();
  }
};

// Byte-wise equality of two records of one type.
template <typename T>
bool recordsEqual(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
