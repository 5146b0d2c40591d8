#pragma once
// The BIN configuration file: a raw image of a unit's parameter records, its
// old-format event ring and one context byte, written by other tools. Two
// generations: a current file that begins with its own length (and, when
// that length exceeds 100, the firmware version and unit kind), and a legacy
// file recognised by the firmware version in force and its size.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "params/config_records.h"

namespace configbin {

// Smallest file that is looked at.
constexpr int BIN_MIN_SIZE = 10;
// Bytes of one event in the file.
constexpr int BIN_EVENT_SIZE = 14;
// Bytes skipped at most while looking for the first event's type byte.
constexpr int BIN_EVENT_SEEK = 28;

// Version and kind in force before the load; the load replaces them when
// the file carries its own.
struct UnitFacts {
  int32_t VER_PO = 0;
  bool BTX = false;
  bool BRX = false;
};

struct BinResult {
  bool ok = false;
  bool missing = false;   // the file does not exist
  bool current = false;   // the file declared its own length
  UnitFacts unit;         // version and kind after the load
  QString error;          // why the file was refused
};

// Reads a BIN image into rec with the version and kind in force. All or
// nothing: a refused file changes neither rec nor the returned unit facts
// (they are those given).
BinResult loadParamBinData(const QByteArray& data, const UnitFacts& inForce, TConfigRecords& rec);

// LOADPARAMBIN: the same for a file.
BinResult LOADPARAMBIN(const QString& fileName, const UnitFacts& inForce, TConfigRecords& rec);

// Whether a byte starts the event ring of a BIN file.
bool isEventTypeByte(uint8_t b);

}  // namespace configbin
