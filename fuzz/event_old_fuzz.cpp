// The old event ring: pages for any firmware at any begin address stored
// into the 2048-byte ring, then the 127-row display built from any tail.
// Input: [flags: bit 1 transmitter, bit 2 receiver, bit 3 a mask byte follows]
// [firmware - 40][tail] ([mask]) then [address, 2 bytes][length][page] ...
#include "fuzz_support.h"
#include "journal/event_old.h"
#include "core/journal_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The store is kept between inputs; only the ring, its slots and the mask
  // are set afresh, which is all the ring's routines use.
  static TJournalStore* j = new TJournalStore;
  std::fill(std::begin(j->MEMORY_EVENTS), std::end(j->MEMORY_EVENTS), uint8_t(0));
  for (TEVENT& e : j->EVENTSY) e = TJournalStore::zeroSlot();
  fuzz::Bytes in(data, size);
  const uint8_t flags = in.u8();
  const int verPo = 40 + in.u8() % 32;
  const uint8_t tail = in.u8();
  j->MASKEVENTS = (flags & 8) ? in.u8() : MSK_EV_ALL;
  while (in.left() > 0) {
    const uint16_t addr = in.u16();
    const QByteArray page = in.take(in.u8());
    storeOldPage(*j, verPo, addr, page);
  }
  (void)REFRESHEVENTS(*j, tail, flags & 2, flags & 4);
  return 0;
}
