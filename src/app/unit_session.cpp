/*
 * Resets the store in place at two depths. clearReadLists empties the journal and measurement
 * lists; clearUnitData runs it first, then drops parameters, context, version, kind and the unit's
 * passport fields.
 */
#include "app/unit_session.h"

#include "core/passport.h"

namespace session {

void clearReadLists(TStore& s) {
  TJournalStore& j = s.JOURNAL;
  for (auto& l : j.EVENTS) l.clear();
  j.EVENTS_ALL.clear();
  for (auto& d : j.EVSTRLST) d = TEvDisplay{};
  std::fill(std::begin(j.MEMORY_EVENTS), std::end(j.MEMORY_EVENTS), uint8_t(0));
  for (TEVENT& e : j.EVENTSY) e = TJournalStore::zeroSlot();
  j.EVENTSSTRLST.clear();
  j.UNPACKER = TUnpacker{};
  j.LENGTH_EVENT_DATA = 0;
  s.PIX.PIXLIST.clear();
  s.PIX.PIXSTRLST.clear();
  s.PIX.BUF_PIX.fill('\0');
  s.PIX.COUNT_PIX = 0;
}

void clearUnitData(TStore& s) {
  clearReadLists(s);
  TJournalStore& j = s.JOURNAL;
  // clearReadLists alone leaves these two positions as they are.
  j.ADDR_EVENT = 0;
  j.OLD_PIX_PAGE = 0;
  s.params = TParamStore{};
  std::fill(std::begin(s.LEN_STRS), std::end(s.LEN_STRS), uint8_t(0));
  s.FLAG_CHECK_STRUCT = false;
  s.FLAG_READ_PARAM = false;
  s.FLAG_LOAD_PARAM = false;
  s.CONTEXT = TCONTEXT{};
  s.OLD_TIME = TCLOCK{};
  // UnitMonitor::routeContext sees another unit only when the earlier version was non-zero, so the
  // first context after this reset never counts as one.
  s.VER_PO = 0;
  s.OLD_VER_PO = 0;
  s.BTX = false;
  s.BRX = false;
  s.CNT_ERR_EV = 0;
  s.TEST_ANSWER = 0;
  s.CALIBR_ANSWER = 0;
  // The passport: the engineer's own fields stay, the unit's go.
  s.PASSPORT.S_NUM.clear();
  for (int f = IF_DEVNUM; f <= IF_CONFDATE; ++f) passport::setFieldText(s.PASSPORT.INFO, InfoField(f), QString());
  s.UNIT_DATA = false;
}

}  // namespace session
