/*
 * Turns the unit's raw event bytes into records and merges them into one list by time.
 * UNPACK_VECT_EVENT() gathers bytes until a record's check sum fits, then hands the record to the
 * sink's journal and, through insertByTime(), to the combined list, where later stamps go first.
 * The ordering rests on clockMs(), milliseconds since 2000-01-01, with kInvalidKey for a stamp
 * that is no real date. TCombinedEvents stores chunks and copies them into flat vectors only when
 * list() or journals() is called.
 */
#include "core/event_core.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kChunkMax = 512;
// The fixed value an invalid stamp takes in the ordering.
constexpr qint64 kInvalidKey = 0;
// Subtracting this puts a QDate on the same day count as clockMs() / 86400000, with 2000-01-01 as
// day 0.
const qint64 kEpochJd = QDate(2000, 1, 1).toJulianDay();

}  // namespace

// A rough plausibility test, looser than clockMs(): 31 April passes here and is refused there.
// With yearNow 2026 a YEAR of 26 passes and 27 does not.
bool CHECKTIME(const TCLOCK& c, int yearNow) {
  if (c.DAY < 1 || c.DAY > 31) return false;
  if (c.MONTH < 1 || c.MONTH > 12) return false;
  if (int(c.YEAR) + 2000 > yearNow) return false;
  if (c.YEAR == 0 && c.HOUR == 0 && c.MIN == 0 && c.SEC == 0) return false;
  return true;
}

bool CHECKTIME(const TCLOCK& c) { return CHECKTIME(c, QDate::currentDate().year()); }

std::optional<qint64> clockMs(const TCLOCK& c) {
  // Years 2000..2099: a year divisible by 4 is a leap year, so CHECK_DAY is
  // the calendar's own rule here.
  if (!CHECK_DAY(c.DAY, c.MONTH, c.YEAR)) return std::nullopt;
  const int ms = c.MSEC.get();
  if (c.HOUR > 23 || c.MIN > 59 || c.SEC > 59 || ms > 999) return std::nullopt;
  // Days since 2000-01-01 (days-from-civil, March-based year).
  const int y0 = 2000 + int(c.YEAR) - (c.MONTH <= 2 ? 1 : 0);
  // With March as month 0 the leap day ends the year. For 2000-01-01: y0 1999, era 4, yoe 399, mp
  // 10, doy 306, doe 146037, and 584388 + 146037 - 730425 = 0.
  const int era = y0 / 400;
  const int yoe = y0 - era * 400;
  const int mp = (c.MONTH + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + c.DAY - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const qint64 days = qint64(era) * 146097 + doe - 730425;  // 730425: 2000-01-01 from 0000-03-01
  return ((days * 24 + c.HOUR) * 60 + c.MIN) * 60000 + qint64(c.SEC) * 1000 + ms;
}

QString invalidStampText(const TCLOCK& c) {
  return QStringLiteral("неправильное время события от ") +
         QString::asprintf("day=%d, month=%d, year=%d", int(c.DAY), int(c.MONTH), int(c.YEAR) + 2000);
}

QDateTime CLOCKTODATETIME(const TCLOCK& c, QString* error) {
  if (!clockMs(c)) {
    if (error) *error = invalidStampText(c);
    return QDateTime();
  }
  return QDateTime(QDate(int(c.YEAR) + 2000, c.MONTH, c.DAY), QTime(c.HOUR, c.MIN, c.SEC, c.MSEC.get()));
}

// Only ev is tested for plausibility, so swapping the arguments can change more than the sign;
// this is not an ordering for std::sort.
int COMPARE_DATE_TIME(const TEVENT_V7& ev, const TEVENT_V7& other, int yearNow) {
  if (!CHECKTIME(ev.CLOCK, yearNow)) return 0;
  const qint64 a = clockMs(ev.CLOCK).value_or(kInvalidKey);
  const qint64 b = clockMs(other.CLOCK).value_or(kInvalidKey);
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool COMPARE_DATE(const TEVENT_V7& ev, const QDate& date, int mode, int yearNow) {
  if (!CHECKTIME(ev.CLOCK, yearNow)) return true;
  if (mode < 1 || mode > 3 || !date.isValid()) return true;  // no date: nothing to compare with
  const auto ms = clockMs(ev.CLOCK);
  // A plausible stamp that is no real date (31 April) orders as the fixed value.
  const qint64 day = ms ? *ms / 86400000 : kInvalidKey;
  const qint64 want = date.toJulianDay() - kEpochJd;
  switch (mode) {
    case 1: return day == want;
    case 2: return day >= want;
    case 3: return day <= want;
    default: return true;
  }
}

// ---------------------------------------------------------------- combined list

void TCombinedEvents::clear() {
  chunks_.clear();
  flat_.clear();
  flat_.shrink_to_fit();
  flatJournal_.clear();
  flatJournal_.shrink_to_fit();
  size_ = 0;
  dirty_ = false;
}

qint64 TCombinedEvents::keyOf(const TEVENT_V7& ev) { return clockMs(ev.CLOCK).value_or(kInvalidKey); }

// ci must name an existing chunk; pos may equal its size. The vectors ev, key and journal run in
// parallel: an insertion or split must treat all three alike, or an event gets another's key or
// journal. A chunk reaching 513 events is split into 256 and 257.
void TCombinedEvents::insertAt(size_t ci, size_t pos, const TEVENT_V7& ev, qint64 key, int8_t journal) {
  Chunk& c = chunks_[ci];
  c.ev.insert(c.ev.begin() + std::ptrdiff_t(pos), ev);
  c.key.insert(c.key.begin() + std::ptrdiff_t(pos), key);
  c.journal.insert(c.journal.begin() + std::ptrdiff_t(pos), journal);
  c.minKey = c.ev.size() == 1 ? key : std::min(c.minKey, key);
  ++size_;
  dirty_ = true;
  if (c.ev.size() > kChunkMax) {
    Chunk tail;
    const auto half = std::ptrdiff_t(c.ev.size() / 2);
    tail.ev.assign(c.ev.begin() + half, c.ev.end());
    tail.key.assign(c.key.begin() + half, c.key.end());
    tail.journal.assign(c.journal.begin() + half, c.journal.end());
    c.ev.resize(size_t(half));
    c.key.resize(size_t(half));
    c.journal.resize(size_t(half));
    c.minKey = *std::min_element(c.key.begin(), c.key.end());
    tail.minKey = *std::min_element(tail.key.begin(), tail.key.end());
    // Stays last: inserting into chunks_ can move its elements, after which c must not be used.
    chunks_.insert(chunks_.begin() + std::ptrdiff_t(ci) + 1, std::move(tail));
  }
}

namespace {
int8_t journalTag(int journal) {
  return journal >= 0 && journal < MAX_PAGE_EV ? int8_t(journal) : TCombinedEvents::kNoJournal;
}
}  // namespace

void TCombinedEvents::append(const TEVENT_V7& ev, int journal) {
  if (chunks_.empty()) chunks_.emplace_back();
  insertAt(chunks_.size() - 1, chunks_.back().ev.size(), ev, keyOf(ev), journalTag(journal));
}

void TCombinedEvents::insertByTime(const TEVENT_V7& ev, int yearNow, int journal) {
  const qint64 key = keyOf(ev);
  if (size_ == 0) {
    append(ev, journal);
    return;
  }
  if (!CHECKTIME(ev.CLOCK, yearNow)) {  // compares equal to everything: goes first
    insertAt(0, 0, ev, key, journalTag(journal));
    return;
  }
  // The first stored event whose stamp is not later than ev's.
  for (size_t ci = 0; ci < chunks_.size(); ++ci) {
    const Chunk& c = chunks_[ci];
    // A chunk whose smallest key is later than ev's cannot hold the place, so it is skipped whole.
    // Keys are scanned one by one because implausible stamps put at the front break the order.
    if (c.ev.empty() || c.minKey > key) continue;
    for (size_t i = 0; i < c.key.size(); ++i)
      if (c.key[i] <= key) {
        // An equal stamp goes ahead of the stored one: a new 200 among keys 300, 200, 100 lands at
        // index 1.
        insertAt(ci, i, ev, key, journalTag(journal));
        return;
      }
  }
  append(ev, journal);
}

// Fills both flat vectors in one pass, so journals()[i] belongs to list()[i]. Iterators into them
// do not survive an insertion followed by another list() or journals() call.
void TCombinedEvents::rebuild() const {
  if (!dirty_ && int(flat_.size()) == size_) return;
  flat_.clear();
  flatJournal_.clear();
  flat_.reserve(size_t(size_));
  flatJournal_.reserve(size_t(size_));
  for (const Chunk& c : chunks_) {
    flat_.insert(flat_.end(), c.ev.begin(), c.ev.end());
    flatJournal_.insert(flatJournal_.end(), c.journal.begin(), c.journal.end());
  }
  dirty_ = false;
}

const std::vector<TEVENT_V7>& TCombinedEvents::list() const {
  rebuild();
  return flat_;
}

const std::vector<int8_t>& TCombinedEvents::journals() const {
  rebuild();
  return flatJournal_;
}

// ---------------------------------------------------------------- unpacker

namespace {

void resetState(TUnpacker& u) {
  u.UNPHASE = UNPHTIP;
  u.KS = 0;
  u.UNINDEXEV = 0;
}

}  // namespace

// Feed it one byte at a time with the same u for the whole stream. INEVENT comes back both while a
// record is incomplete and when one has been delivered, so new events show only in the sink.
TEVINDATA UNPACK_VECT_EVENT(TUnpacker& u, uint8_t byte, const TEventSink& sink) {
  if (u.UNPHASE > UNPHKS) {
    resetState(u);
    return INERRORKS;
  }
  TEVINDATA result = INEVENT;
  u.BUF_LIST_EV[u.bufCount++] = byte;
  if (u.bufCount < SIZE_EVENT) return result;

  if (eventCheckSum(u.BUF_LIST_EV) != u.BUF_LIST_EV[SIZE_EVENT - 1]) {
    // Drops just the oldest byte, so after a lost or extra byte the window slides until it lines
    // up with a record again.
    std::memmove(u.BUF_LIST_EV, u.BUF_LIST_EV + 1, SIZE_EVENT - 1);
    --u.bufCount;
    return result;
  }

  for (int k = 0; k < SIZE_EVENT; ++k) {
    const uint8_t b = u.BUF_LIST_EV[k];
    switch (u.UNPHASE) {
      case UNPHTIP:
        resetState(u);
        u.EVN.TIP = b;
        u.UNPHASE = UNPHEVENT;
        break;
      case UNPHEVENT:
        u.EVN.EVENT = b;
        u.UNPHASE = UNPHDATA;
        break;
      case UNPHDATA:
        u.EVN.DATA = b;
        u.UNPHASE = UNPHCLOCK;
        break;
      case UNPHCLOCK: {
        TCLOCK& c = u.EVN.CLOCK;
        switch (u.UNINDEXEV) {
          // The masks and remainders limit what is stored, while KS sums the raw bytes, so they do
          // not disturb the check.
          case 0: c.DAY = b & 0x1F; break;
          case 1: c.MONTH = b % 13; break;
          case 2: c.YEAR = b % 100; break;
          case 3: c.HOUR = b % 24; break;
          case 4: c.MIN = b % 60; break;
          case 5: c.SEC = b % 60; break;
          case 6: c.MSEC.set(b); break;
          // The low byte came first: 44 and then 1 give 1 * 256 + 44 = 300 ms.
          default: c.MSEC.set(uint16_t((b * 256 + c.MSEC.get()) % 1000)); break;
        }
        ++u.UNINDEXEV;
        if (u.UNINDEXEV >= 8) u.UNPHASE = UNPHKS;
        break;
      }
      case UNPHKS:
      default:
        // KS is compared before this byte is added below, so it holds the sum of the bytes before
        // it, modulo 256.
        if (u.KS == b) {
          u.EVN.KS = b;
          if (sink.journal) sink.journal->push_back(u.EVN);
          if (sink.combined) sink.combined->insertByTime(u.EVN, sink.yearNow, sink.page);
          u.UNPHASE = UNPHTIP;
        } else {
          result = INERRORKS;
          const uint8_t cls = b & 0xF0;
          if (cls == 0x10 || cls == 0x20 || cls == 0x40 || cls == 0x80) {
            u.EVN.TIP = b;
            u.UNPHASE = UNPHEVENT;
          }
        }
        break;
    }
    u.KS = (u.KS + b) % 256;
  }
  u.bufCount = 0;
  return result;
}
