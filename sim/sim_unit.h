#pragma once
// The simulated ZOD "Зарник" unit: its memories (host RAM, EEPROM, event
// buffers, FRAM, the Ethernet board's EEPROM) and the answers to request
// frames. Pure request handling, no I/O; safe to call from several threads.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <mutex>
#include <random>

#include "common/records.h"
#include "common/struct_lengths.h"
#include "core/event_records.h"
#include "core/param_records.h"
#include "sim_events.h"
#include "sim_profile.h"

// How a tail selection (function 86) reaches the version-7 journals.
enum class SimJournalSelection {
  PerJournal,  // only the journal its address names
  Shared,      // all three journals at once
};

// What a journal block read (function 75) repeated unchanged at once gets.
enum class SimRepeatedBlock {
  Same,  // the block sent before (the unit takes it for the master's resend)
  Next,  // a fresh read: the next block of the stream
};

struct SimOptions {
  SimKind kind = SimKind::Tx;
  QString version = QStringLiteral("7.0");
  uint16_t serviceCode = 9273;  // code of the out-of-service write
  int eventIntervalMs = 20000;  // mean time between spontaneous events; 0 = none
  int historyEvents = -1;       // happenings stored at start; -1 = default for the firmware
  int framSamples = 200;        // good measurement samples from FRAM page 64 on
  bool framBadTail = false;     // the slot after the last good sample fails its CRC (else it is empty)
  bool steadyReadings = false;  // the measured levels hold still (no noise from one context to the next)
  uint32_t seed = 1;
  SimJournalSelection journalSelection = SimJournalSelection::PerJournal;
  SimRepeatedBlock repeatedBlock = SimRepeatedBlock::Same;
  // The unit's clock at construction as an instant in ms since the epoch (the
  // clock shows its local time); 0 = the wall clock, read once. Everything the
  // unit holds at construction follows from the options and the seed alone.
  qint64 startMs = 0;
};

// Function codes the unit answers.
enum : uint8_t {
  FN_WRITE_DATA_HOST_RAM = 67,
  FN_WRITE_DATA_HOST_EEPROM = 68,
  FN_READ_DATA_HOST_RAM = 73,
  FN_READ_DATA_HOST_EEPROM = 74,
  FN_READ_DATA_HOST_EVENT_BUF = 75,
  FN_WRITE_TAIL_EVENT_BUF = 86,
  FN_READ_DATA_SERIAL_FRAM = 89,
};

// Exception codes of a refused request (reply function = request function | 0x80).
enum : uint8_t { SIM_EXC_FUNCTION = 1, SIM_EXC_ADDRESS = 2, SIM_EXC_VALUE = 3 };

// Host RAM map (station 1).
enum : int {
  RAM_SIZE = 1024,
  RAM_CONTEXT_REPLY = 0,   // 108 bytes: display lines and context
  RAM_PARAM_BLOCK = 144,
  RAM_LOCAL_NET = 592,
  RAM_LEN_STRUCTS = 736,
  RAM_CALIBR_CMD = 848,    // value (2 bytes) and action
  RAM_CALIBR_ANSWER = 851,
  RAM_TEST_CMD = 864,      // kind and action
  RAM_TEST_ANSWER = 866,
  RAM_CLOCK = 896,         // TCLOCK write
  RAM_VIVOD = 906,         // service code write
  PKD_EEPROM_SIZE = 256,
  FRAM_PAGES = 256,
};

// Answer bytes of the test and calibration dialogues.
enum : uint8_t {
  SIM_ANS_DONE = 0,        // finished
  SIM_ANS_REFUSED = 1,     // the unit is in service
  SIM_ANS_NOT_STARTED = 2, // a key without a running dialogue
  SIM_ANS_BAD = 3,         // unknown kind, action or value
  SIM_ANS_GOES_ON = 8,
};

// One host-RAM write as the unit received it.
struct SimRamWrite {
  int addr = 0;
  QByteArray data;
};

class SimUnit {
 public:
  explicit SimUnit(const SimOptions& options = {});
  // With its own time source in real milliseconds since the epoch, read once
  // here and whenever the unit acts (tests inject a clock they move by hand).
  SimUnit(const SimOptions& options, std::function<qint64()> nowMs);
  // Fails for an unusable version text; check valid() after construction.
  bool valid() const { return valid_; }

  // Answers one complete request frame; an empty result means no answer
  // (bad CRC, malformed frame, or a station that is not this unit).
  QByteArray handleFrame(const QByteArray& request);

  const SimProfile& profile() const { return profile_; }
  uint16_t serviceCode() const;
  void setServiceCode(uint16_t code);

  // Time source in real milliseconds since the epoch (tests may inject one).
  void setTimeSource(std::function<qint64()> nowMs);
  void setEventIntervalMs(int ms);

  // State as the unit holds it now.
  uint8_t regime() const;
  void setRegime(uint8_t regime);  // also journals the mode change
  TCLOCK clock() const;
  QByteArray hostRam(int addr, int n);  // context bytes refreshed first
  // Bytes of the host RAM set as the unit holds them (a unit whose memory
  // holds values the editor has no item for, or outside a field's range).
  void setHostRam(int addr, const QByteArray& data);
  QByteArray eeprom(int addr, int n) const;
  TPARAMTCP paramTcp() const;
  SimOldRing oldRing() const;
  QVector<TEVENT_V7> journal(int page) const;
  // Adds an event stamped with the unit's clock now (old ring or a journal by class).
  void addEvent(uint8_t tip, uint8_t code, uint8_t data);
  // Runs the spontaneous events that are due by now.
  void advance();

  // The host-RAM writes received lately, oldest first (the last 256).
  QVector<SimRamWrite> ramWrites() const;

  // Requests the unit refuses (answers with the function code OR 0x80), as
  // firmware that does not serve them would: rule(station, func, addr).
  // Unset: none beyond the unit's own.
  void setRefusal(std::function<bool(uint8_t station, uint8_t func, int addr)> rule);

  // Reply frames as the unit builds them (exposed for tests).
  static QByteArray makeReply(uint8_t station, uint8_t func, const QByteArray& data);
  static QByteArray makeException(uint8_t station, uint8_t func, uint8_t code);

 private:
  qint64 now() const;
  qint64 unitMs(qint64 realMs) const { return realMs + clockOffsetMs_; }
  void advanceLocked(qint64 realNow);
  void refreshContextLocked(qint64 realNow);
  QByteArray hostRequest(uint8_t func, int addr, int count, const QByteArray& data, qint64 realNow);
  QByteArray pkdRequest(uint8_t func, int addr, int count, const QByteArray& data);
  QByteArray writeHostRam(int addr, const QByteArray& data, qint64 realNow);
  void setRegimeLocked(uint8_t regime, qint64 realNow);
  void testStep(qint64 realNow);
  void calibrStep();
  void buildFram(qint64 unitNow);

  mutable std::mutex mu_;
  bool valid_ = false;
  SimOptions opt_;
  SimProfile profile_;
  std::function<qint64()> nowFn_;
  std::function<bool(uint8_t, uint8_t, int)> refusal_;
  qint64 clockOffsetMs_ = 0;
  qint64 startReal_ = 0;
  qint64 nextEventReal_ = 0;
  uint32_t narabBase_ = 0;

  QByteArray ram_;
  QByteArray pkdEeprom_;
  QVector<SimRamWrite> ramWrites_;
  QByteArray lastRequest_, lastReply_;  // a resent journal block read gets the same block
  QByteArray fram_;
  SimEventLog log_;
  SimEventGenerator gen_;
  SimLiveState live_;
  std::mt19937 noise_;

  struct Dialogue {
    bool active = false;
    uint8_t kind = 0;
    int step = 0;
    int steps = 0;
  } test_, calibr_;
};
