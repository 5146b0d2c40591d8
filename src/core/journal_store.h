#pragma once
// The journal part of the global store: the version-7 lists read from the
// unit and loaded from files, the text lines of the last displays, the old
// 2048-byte ring, and the state of the unpacker and of the block reading.
#include <QDate>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/event_core.h"
#include "core/event_records.h"
#include "core/event_view.h"

// Index of the combined journal among the four lists.
constexpr int EV_PAGE_ALL = 3;

struct TJournalStore {
  // [0] trip, [1] operational, [2] technological journal; [3] combined list.
  std::vector<TEVENT_V7> EVENTS[MAX_PAGE_EV];
  TCombinedEvents EVENTS_ALL;
  std::vector<TEVENT_V7> EVENTSREAD[MAX_PAGE_EV];
  TCombinedEvents EVENTSREAD_ALL;
  // The last display of each list; its lines() are the export lines.
  TEvDisplay EVSTRLST[4];

  // The old ring: raw image and slots.
  uint8_t MEMORY_EVENTS[EVENT_SIZE] = {};
  TEVENT EVENTSY[MAX_EVENT];
  QStringList EVENTSSTRLST;
  uint8_t MASKEVENTS = MSK_EV_ALL;

  // Unpacker and block reading of the version-7 journals.
  TUnpacker UNPACKER;
  uint8_t ADDR_EVENT = 0;
  int32_t LENGTH_EVENT_DATA = 0;
  uint8_t OLD_PIX_PAGE = 0;
  // The PC's calendar year the stamp checks compare with.
  int yearNow = QDate::currentDate().year();

  TJournalStore() {
    for (TEVENT& e : EVENTSY) e = zeroSlot();
  }
  static TEVENT zeroSlot() {
    TEVENT e;
    std::fill(std::begin(e.RESERV), std::end(e.RESERV), uint8_t(0));
    return e;
  }

  // Number of events of list page 0..3, read (fromFile false) or loaded.
  int count(int page, bool fromFile) const {
    if (page == EV_PAGE_ALL) return fromFile ? EVENTSREAD_ALL.size() : EVENTS_ALL.size();
    if (page < 0 || page > EV_PAGE_ALL) return 0;
    return int(fromFile ? EVENTSREAD[page].size() : EVENTS[page].size());
  }
  // The events of list page 0..3 in list order.
  const std::vector<TEVENT_V7>& list(int page, bool fromFile) const {
    if (page == EV_PAGE_ALL) return fromFile ? EVENTSREAD_ALL.list() : EVENTS_ALL.list();
    return fromFile ? EVENTSREAD[page] : EVENTS[page];
  }
  // The journal each event of the combined list came from; nothing for the
  // three journals themselves.
  const std::vector<int8_t>* journals(int page, bool fromFile) const {
    if (page != EV_PAGE_ALL) return nullptr;
    return &(fromFile ? EVENTSREAD_ALL.journals() : EVENTS_ALL.journals());
  }
  // Sink of the unpacker for journal page.
  TEventSink sink(int page) { return TEventSink{&EVENTS[page], &EVENTS_ALL, yearNow, page}; }
};
