#pragma once
// A session owns the unit: everything read from one unit (or loaded from its
// files) - parameter records and their edit copies, structure lengths, the
// journal and measurement lists, the serial number and the passport's device
// fields - belongs to one session. A new unit on the line is a new session,
// so nothing of one unit is ever shown or saved as another's.
#include <QByteArray>
#include <QString>

#include "core/store.h"

namespace session {

// Clears what the store holds of the last unit or file. What belongs to the
// engineer (the user, phone and e-mail fields of the passport, the user name,
// the service code, the view and the link settings) stays. The firmware
// version and the unit kind go back to unknown, so the next context reads
// the structure lengths and the parameters afresh.
void clearUnitData(TStore& s);

// Empties the lists a read-all fills (the three journals and their combined
// list, the old ring, the measurement samples and their text lines), so an
// archive never carries what an earlier read left behind.
void clearReadLists(TStore& s);

// What a reconnect is checked against: the same kind, firmware and parameter
// block keep the session; anything else is a new unit.
struct Identity {
  bool btx = false;
  bool brx = false;
  int verPo = 0;
  QString blockId;     // "rdParamTx" / "rdParamRx"
  QByteArray block;    // the transfer block as last read
  bool sameUnitAs(bool btx2, bool brx2, int verPo2) const { return btx == btx2 && brx == brx2 && verPo == verPo2; }
};

}  // namespace session
