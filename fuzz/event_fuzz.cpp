// The version-7 event unpacker: blocks of a journal stream fed byte by byte
// into the three journals and the combined list, as the block reading does.
// Input: [journal][length][block bytes] ... ; the unpacker's state carries
// over the blocks of one input. The old ring has its own target (event_old).
#include "fuzz_support.h"
#include "journal/journal_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TJournalStore* j = new TJournalStore;
  fuzz::Bytes in(data, size);
  for (auto& l : j->EVENTS) l.clear();
  j->EVENTS_ALL.clear();
  j->UNPACKER.reset();
  while (in.left() > 0) {
    const int journal = in.u8() % 3;
    const QByteArray block = in.take(in.u8());
    TEventSink sink{&j->EVENTS[journal], &j->EVENTS_ALL, 2026};
    for (char c : block) UNPACK_VECT_EVENT(j->UNPACKER, uint8_t(c), sink);
  }
  if (!j->EVENTS_ALL.isEmpty()) (void)j->EVENTS_ALL.list();
  return 0;
}
