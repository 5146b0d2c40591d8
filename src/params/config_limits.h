#pragma once
// The limits of the field table applied to a whole configuration (an XML or
// BIN file, or records about to be written): which values lie outside the
// range of their field, named by their XML path. The editor, the window's
// file loads and zarnik-cli's "params import" all judge by these.
#include <QString>
#include <vector>

#include "params/config_records.h"

namespace configlimits {

struct Issue {
  QString path;     // "ParamCommTx/Delay_OnPA", "ParamCommTx/Freq1PA[5]", "ParamConfTx/HighFreq+LowFreq+DigChan+OptoChan"
  QString value;    // "200", "1, 1, 0, 0"
  QString range;    // "0..10", or the codings of a combined list
  QString caption;  // the field's caption in the editor
};

// The unit the records are for.
struct Unit {
  bool tx = false;
  bool rx = false;
  int verPo = 0;
  // Bytes a write sends of the transmitter or receiver block and of the
  // local-network block (-1: all of the record); bytes beyond are never written.
  int blockCount = -1;
  int lnCount = -1;
};

// Fields of the unit's kind (and the local network) whose value lies
// outside the range, in the editor's page order.
std::vector<Issue> outOfRange(const TConfigRecords& r, const Unit& unit);

// "ParamCommTx/Delay_OnPA = 200 (0..10)".
QString issueText(const Issue& i);
// The first few issues on one line, "; " between them, "… и ещё N" after.
QString summary(const std::vector<Issue>& issues, int shown = 4);

}  // namespace configlimits
