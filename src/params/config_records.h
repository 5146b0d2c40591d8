#pragma once
// A unit's whole configuration as the XML and BIN configuration files carry
// it: the context, every parameter record, the passport strings and the
// old-format event ring. The file readers fill a fresh copy of this record
// and the caller takes it over only when the whole file was read.
#include <array>

#include "common/records.h"
#include "core/event_records.h"
#include "core/param_records.h"
#include "core/passport.h"

struct TConfigRecords {
  TCONTEXT CONTEXT{};
  TPARAMCONFTX PARAMCONFTX{};
  TPARAMCONFTX_OLD PARAMCONFTX_OLD{};
  TPARAMCOMMTX PARAMCOMMTX{};
  TPARAMCONFRX PARAMCONFRX{};
  TPARAMCONFRX_OLD PARAMCONFRX_OLD{};
  TPARAMCOMMRX PARAMCOMMRX{};
  TPARAMLNET PARAMLN{};
  TPARAMTCP PARAMTCP{};
  TINFO INFO{};
  std::array<TEVENT, MAX_EVENT> EVENTSY{};
};
