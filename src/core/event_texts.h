#pragma once
// Russian texts of event records: the base-text tables per unit kind and
// record generation, and the routines that build one description.
#include <QString>
#include <span>

#include "core/event_records.h"

enum class TEventTextKind { Tx, Rx };
enum class TEventGen { V7, Old };

// Base texts of one unit kind and generation (UTF-8, verbatim).
struct TEventTextTables {
  std::span<const char* const> ARRSYS;
  std::span<const char* const> ARRPA;
  std::span<const char* const> ARRALARM;
};
const TEventTextTables& eventTextTables(TEventTextKind kind, TEventGen gen);

// Version-7 records.
QString STREVENTPRD(const TEVENT_V7& ev);
QString STREVENTPRM(const TEVENT_V7& ev);
// Old records.
QString STREVENTPRD(const TEVENT& ev);
QString STREVENTPRM(const TEVENT& ev);

// The text of the unit kind in force: transmitter when btx, else receiver
// when brx, else empty.
QString eventText(const TEVENT_V7& ev, bool btx, bool brx);
QString eventText(const TEVENT& ev, bool btx, bool brx);
