#pragma once
// The catalogue of every request the program exchanges with the unit, as one
// table, and the payloads of the main window's writes. The table knows no
// link types: the main window prepares its descriptors from an entry.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "core/store.h"

namespace catalog {

// The main window's request descriptors.
enum class Descriptor { Req_def, Req_rdEEPROM, Req_wrEEPROM, Req_rdEventBuf, Req_rdPix };
const char* descriptorName(Descriptor d);

enum class Direction { Read, Write };

// Data handler of the descriptor.
enum class Handler { ONRDJKI, ONWRPARAM, ONRDEVENT };

// How the begin address is obtained.
enum class AddressRule {
  Fixed,         // `address`
  EventPage,     // "rdEvent": 0, then each next 128-byte page (eventPageAddress)
  JournalBlock,  // "rdEventBuf": journal number × 256 + block counter (eventBufAddress)
  PixPage,       // "rdPix": page 64, then each next page up to 191
  JournalTail,   // "wrEventTail": journal number × 256 (eventTailAddress)
};

// How the byte count is obtained.
enum class CountRule {
  Fixed,    // `count`
  ParamTx,  // by firmware version / structure lengths (paramTxCount); also "wrParamTx"
  ParamRx,  // paramRxCount; also "wrParamRx"
  ParamLn,  // paramLnCount; also "wrParamLn"
};

// Station addresses.
inline constexpr uint8_t STATION_HOST = 1;   // the unit's host processor
inline constexpr uint8_t STATION_PKD = 250;  // the Ethernet board ("ПКД")

// Function codes used by the catalogue.
inline constexpr uint8_t FN_WRITE_DATA_HOST_RAM = 67;
inline constexpr uint8_t FN_WRITE_DATA_HOST_EEPROM = 68;
inline constexpr uint8_t FN_READ_DATA_HOST_RAM = 73;
inline constexpr uint8_t FN_READ_DATA_HOST_EEPROM = 74;
inline constexpr uint8_t FN_READ_DATA_HOST_EVENT_BUF = 75;
inline constexpr uint8_t FN_WRITE_TAIL_EVENT_BUF = 86;
inline constexpr uint8_t FN_READ_DATA_SERIAL_FRAM = 89;

// Paging of the catalogue's paged reads.
inline constexpr int EVENT_PAGE_SIZE = 128;      // "rdEvent"
inline constexpr int EVENT_MEMORY_SIZE = 2048;   // old-format journal memory
inline constexpr int PIX_FIRST_PAGE = 64;        // "rdPix"
inline constexpr int PIX_LAST_PAGE = 191;

// Largest write blocks: the transfer block of Tx/Rx parameters and the
// local-network record.
inline constexpr int PARAM_BLOCK_SIZE = 256;
inline constexpr int PARAM_LNET_SIZE = 13;

struct CatalogEntry {
  const char* id;           // request identifier ("rdJKI", ...)
  Descriptor descriptor;
  uint8_t station;
  uint8_t function;
  AddressRule addressRule;
  uint16_t address;         // fixed address, or the first address of the rule
  CountRule countRule;
  uint16_t count;           // fixed count (0 when by rule)
  Direction direction;
  Handler handler;
  const char* content;      // what the request carries
};

// The whole catalogue, one row per identifier.
std::span<const CatalogEntry> requestCatalog();
// The entry of an identifier, nullptr when there is none.
const CatalogEntry* findRequest(const QString& id);

// Byte count of an entry for the current state; nullopt when the request must
// not be sent (local network below firmware 5.2, unknown kind with structure
// lengths in force, structure lengths that give no bytes). Write counts are
// limited to the block the program holds.
std::optional<int> requestCount(const CatalogEntry& e, const TStore& s);

// Transfer counts of the parameter blocks.
int paramTxCount(const TStore& s);
int paramRxCount(const TStore& s);
std::optional<int> paramLnCount(const TStore& s);

// Addresses of the paged and journal requests.
uint16_t eventPageAddress(int page);                          // page × 128
uint16_t eventBufAddress(int journal, uint8_t blockCounter);  // journal × 256 + counter
uint16_t eventTailAddress(int journal);                       // journal × 256

// Write payloads (byte 0 first, words low byte first).
// "wrClock": day, month, year − 2000, hour, minute, second, milliseconds 0.
QByteArray payloadWrClock(const QDateTime& now);
// "wrVivod": the service code.
QByteArray payloadWrVivod(uint16_t DEF_PAROLE);
// "wrTest": test kind, test action.
QByteArray payloadWrTest(uint8_t TESTERDATARAM, uint8_t TIPVOZDTESTERRAM);
// "wrCalibr": calibration value (16 bits), calibration action.
QByteArray payloadWrCalibr(uint16_t VALUECALIBRRAM, uint8_t TIPVOZDCALIBRRAM);
// "wrEventTail": 0 new events only, 1 all stored events.
QByteArray payloadWrEventTail(uint8_t source);

}  // namespace catalog
