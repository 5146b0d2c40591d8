#pragma once
// A unit's whole configuration as the XML and BIN configuration files carry
// it: the context, every parameter record, the passport strings and the
// old-format event ring. The file readers fill a fresh copy of this record
// and the caller takes it over only when the whole file was read.
#include <QString>
#include <array>

#include "common/records.h"
#include "journal/event_records.h"
#include "params/param_records.h"

// Passport fields, in record order.
enum InfoField : int {
  INFO_USER = 0,
  INFO_PHONE,
  INFO_MAIL,
  INFO_DEVNUM,
  INFO_DEVDATE,
  INFO_PLACEPS,
  INFO_PLACEVL,
  INFO_PLACEOW,
  INFO_COMPLECT,
  INFO_PLACEDATE,
  INFO_VENDOR,
  INFO_FUNC,
  INFO_LINE,
  INFO_VERDATE,
  INFO_CONFDATE,
  INFO_FIELD_COUNT
};

// Longest passport string, in bytes of UTF-8 text.
constexpr int INFO_TEXT_MAX = 254;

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
  std::array<QString, INFO_FIELD_COUNT> INFO{};
  std::array<TEVENT, MAX_EVENT> EVENTSY{};
};
