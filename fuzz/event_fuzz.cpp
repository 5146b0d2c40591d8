// The version-7 event unpacker: blocks of a journal stream fed byte by byte
// into the three journals and the combined list, as the block reading does.
// Input: [journal][length][block bytes] ... ; the unpacker's state carries
// over the blocks of one input. The old ring has its own target (event_old).
//
// Properties, checked against a plain model of the stream:
//  - a record is stored exactly where 12 received bytes in a row carry a
//    valid check sum (the window slides by one byte otherwise and starts
//    afresh after a record); it goes to the journal of the block in which its
//    last byte arrived, with the clock bytes reduced to their ranges, and its
//    check sum is the one received, valid for the bytes as received;
//  - the combined list holds exactly the events of the three journals, in
//    time order: each event, as it arrives, goes before the first event
//    already listed that is not later than it, and before everything when it
//    has no plausible stamp.
#include "fuzz_support.h"
#include "core/journal_store.h"

namespace {

constexpr int kYear = 2026;

// The record as stored: the clock bytes reduced to their ranges.
TEVENT_V7 reduced(const uint8_t* r) {
  TEVENT_V7 e = eventFromBytes(r);
  e.CLOCK.DAY = r[3] & 0x1F;
  e.CLOCK.MONTH = r[4] % 13;
  e.CLOCK.YEAR = r[5] % 100;
  e.CLOCK.HOUR = r[6] % 24;
  e.CLOCK.MIN = r[7] % 60;
  e.CLOCK.SEC = r[8] % 60;
  e.CLOCK.MSEC.set(uint16_t((r[10] * 256 + r[9]) % 1000));
  return e;
}

bool same(const TEVENT_V7& a, const TEVENT_V7& b) { return fuzz::sameBytes(a, b); }

// The combined list built one event at a time by the rule, in the simplest way.
void insertByRule(std::vector<TEVENT_V7>& all, const TEVENT_V7& ev) {
  size_t at = 0;
  while (at < all.size() && COMPARE_DATE_TIME(ev, all[at], kYear) < 0) ++at;
  all.insert(all.begin() + std::ptrdiff_t(at), ev);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TJournalStore* j = new TJournalStore;
  fuzz::Bytes in(data, size);
  for (auto& l : j->EVENTS) l.clear();
  j->EVENTS_ALL.clear();
  j->UNPACKER.reset();

  std::vector<TEVENT_V7> want[MAX_PAGE_EV];
  std::vector<TEVENT_V7> wantAll;
  std::vector<uint8_t> window;  // the model's window of received bytes
  while (in.left() > 0) {
    const int journal = in.u8() % 3;
    const QByteArray block = in.take(in.u8());
    TEventSink sink{&j->EVENTS[journal], &j->EVENTS_ALL, kYear};
    for (char c : block) {
      UNPACK_VECT_EVENT(j->UNPACKER, uint8_t(c), sink);
      window.push_back(uint8_t(c));
      if (window.size() < size_t(SIZE_EVENT)) continue;
      if (!eventCheckSumValid(window.data())) {
        window.erase(window.begin());
        continue;
      }
      const TEVENT_V7 e = reduced(window.data());
      window.clear();
      want[journal].push_back(e);
      insertByRule(wantAll, e);
    }
  }

  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    const std::vector<TEVENT_V7>& got = j->EVENTS[p];
    if (got.size() != want[p].size())
      fuzz::fail("journal %d holds %zu events, the stream carries %zu", p, got.size(), want[p].size());
    for (size_t i = 0; i < got.size(); ++i)
      if (!same(got[i], want[p][i])) fuzz::fail("journal %d, event %zu differs from the record received", p, i);
  }
  const std::vector<TEVENT_V7>& all = j->EVENTS_ALL.list();
  if (all.size() != wantAll.size())
    fuzz::fail("the combined list holds %zu events, the journals %zu", all.size(), wantAll.size());
  for (size_t i = 0; i < all.size(); ++i)
    if (!same(all[i], wantAll[i])) fuzz::fail("combined list, position %zu: not the journals merged in time order", i);
  // Where every stamp is plausible, the order is plainly newest first.
  bool plausible = true;
  for (const TEVENT_V7& e : all) plausible = plausible && CHECKTIME(e.CLOCK, kYear);
  for (size_t i = 1; plausible && i < all.size(); ++i)
    if (COMPARE_DATE_TIME(all[i - 1], all[i], kYear) < 0)
      fuzz::fail("combined list, position %zu: an earlier event before a later one", i);
  return 0;
}
