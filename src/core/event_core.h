#pragma once
// Date checks of event stamps, the order of the combined journal, and the
// byte-wise unpacker that rebuilds 12-byte event records from the packed
// stream of a version-7 journal.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/calendar.h"
#include "core/event_records.h"

// ---------------------------------------------------------------- dates

// Plausible stamp: day 1..31, month 1..12, year not after yearNow, and not
// year 0 with 00:00:00. The day is not checked against the month.
bool CHECKTIME(const TCLOCK& c, int yearNow);
bool CHECKTIME(const TCLOCK& c);  // against the PC's current year
// Milliseconds since 2000-01-01 00:00:00.000 when the stamp is a valid date
// and time; nothing otherwise.
std::optional<qint64> clockMs(const TCLOCK& c);
// The stamp as a date-time (local time, milliseconds kept). An invalid stamp
// gives an invalid QDateTime and, when error is given, the text
// "неправильное время события от day=%d, month=%d, year=%d".
QDateTime CLOCKTODATETIME(const TCLOCK& c, QString* error = nullptr);
QString invalidStampText(const TCLOCK& c);
// -1, 0, 1: ev earlier, equal, later than other; 0 when ev has no plausible stamp.
int COMPARE_DATE_TIME(const TEVENT_V7& ev, const TEVENT_V7& other, int yearNow);
// Date filter: mode 1 same day, 2 same day or later, 3 same day or earlier,
// anything else true; events without a plausible stamp always pass.
bool COMPARE_DATE(const TEVENT_V7& ev, const QDate& date, int mode, int yearNow);

// ---------------------------------------------------------------- combined list

// The combined journal: kept newest first by ADD_EVN_LST_ALL's rule (a new
// event goes before the first stored event it is not earlier than; an event
// without a plausible stamp goes first). Each event keeps the journal it came
// from (0..2; kNoJournal when not told). Held in chunks so that an insertion
// into tens of thousands of events stays cheap; list() gives the flat order.
class TCombinedEvents {
 public:
  static constexpr int8_t kNoJournal = -1;
  void clear();
  int size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  // At the end, whatever the time.
  void append(const TEVENT_V7& ev, int journal = kNoJournal);
  // ADD_EVN_LST_ALL's rule.
  void insertByTime(const TEVENT_V7& ev, int yearNow, int journal = kNoJournal);
  // All events in list order (rebuilt after a change, then kept).
  const std::vector<TEVENT_V7>& list() const;
  const TEVENT_V7& at(int i) const { return list()[size_t(i)]; }
  // The journal of each event of list(), in the same order.
  const std::vector<int8_t>& journals() const;
  int journalAt(int i) const { return journals()[size_t(i)]; }

 private:
  struct Chunk {
    std::vector<TEVENT_V7> ev;
    std::vector<qint64> key;
    std::vector<int8_t> journal;
    qint64 minKey = 0;
  };
  static qint64 keyOf(const TEVENT_V7& ev);
  void insertAt(size_t chunk, size_t pos, const TEVENT_V7& ev, qint64 key, int8_t journal);
  void rebuild() const;
  std::vector<Chunk> chunks_;
  int size_ = 0;
  mutable std::vector<TEVENT_V7> flat_;
  mutable std::vector<int8_t> flatJournal_;
  mutable bool dirty_ = false;
};

// ---------------------------------------------------------------- unpacker

enum TUNPHASE : uint8_t { UNPHTIP = 0, UNPHEVENT = 1, UNPHDATA = 2, UNPHCLOCK = 3, UNPHKS = 4 };
enum TEVINDATA : uint8_t { INNOEVENT = 0, INEVENT = 1, INERRORKS = 2 };

// Unpacker state; it persists between blocks and between reads.
struct TUnpacker {
  uint8_t BUF_LIST_EV[SIZE_EVENT] = {};  // sliding window, oldest first
  int bufCount = 0;                      // bytes in the window
  uint8_t UNPHASE = UNPHTIP;
  int32_t KS = 0;
  int32_t UNINDEXEV = 0;
  TEVENT_V7 EVN;

  void reset() { *this = TUnpacker(); }
};

// Where finished records go: the journal list and the combined list.
struct TEventSink {
  std::vector<TEVENT_V7>* journal = nullptr;
  TCombinedEvents* combined = nullptr;
  int yearNow = 2000;
  int page = TCombinedEvents::kNoJournal;  // the journal's number, kept in the combined list
};

// Feeds one received byte to the unpacker.
TEVINDATA UNPACK_VECT_EVENT(TUnpacker& u, uint8_t byte, const TEventSink& sink);
