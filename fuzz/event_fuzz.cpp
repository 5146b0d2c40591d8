// The event unpacker: a version-7 block stream fed byte by byte into the
// three journals and the combined list, or old-ring pages for any firmware
// at any begin address, then the old display built from any tail.
#include "fuzz_support.h"
#include "journal/event_old.h"
#include "journal/journal_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TJournalStore* j = new TJournalStore;
  fuzz::Bytes in(data, size);
  const uint8_t mode = in.u8();
  if (mode & 1) {
    // Version-7 stream: the state persists over the blocks of one input.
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
  } else {
    // Old ring.
    *j = TJournalStore();
    const int verPo = 40 + in.u8() % 32;
    const uint8_t tail = in.u8();
    const bool btx = mode & 2, brx = mode & 4;
    while (in.left() > 0) {
      const uint16_t addr = in.u16();
      const QByteArray page = in.take(in.u8());
      storeOldPage(*j, verPo, addr, page);
    }
    (void)REFRESHEVENTS(*j, tail, btx, brx);
  }
  return 0;
}
