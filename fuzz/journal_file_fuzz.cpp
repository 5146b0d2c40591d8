// Journal files of both kinds read from any bytes into a store kept from
// input to input (so that "unchanged" means something).
//
// Properties:
//  - an accepted file, written again by the program's writer from what was
//    read (same version and date-time), reads back equal: the lists, the
//    ring, the version, the tail, the kind and the date-time;
//  - a version-7 file's combined list is its three journals in file order;
//  - a refused file leaves the store as it was, except what the reader
//    documents: a page number out of order leaves the journals before it
//    (and the combined list) as the file has them, a file that ends before
//    what it declares leaves all file lists empty. An old file never touches
//    the version-7 lists, a version-7 file never the ring.
// The expected outcome of a version-7 file comes from a plain reading of its
// layout here, not from the reader. The run keeps a time zone with daylight
// saving, so that the date-times also cross the days the clocks change.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/bytes.h"
#include "fuzz_support.h"
#include "journal/journal_files.h"

namespace {

using List = std::vector<TEVENT_V7>;

bool sameList(const List& a, const List& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!fuzz::sameBytes(a[i], b[i])) return false;
  return true;
}

struct Snapshot {
  List read[MAX_PAGE_EV];
  List all;
  TEVENT ring[MAX_EVENT];
  explicit Snapshot(const TJournalStore& j) {
    for (int p = 0; p < MAX_PAGE_EV; ++p) read[p] = j.EVENTSREAD[p];
    all = j.EVENTSREAD_ALL.list();
    std::copy(std::begin(j.EVENTSY), std::end(j.EVENTSY), std::begin(ring));
  }
};

bool sameRing(const TEVENT* a, const TEVENT* b) { return std::memcmp(a, b, sizeof(TEVENT) * MAX_EVENT) == 0; }

// What a version-7 file must do to the lists, read plainly from its bytes.
struct V7Outcome {
  enum Kind { Accepted, Unchanged, PageOutOfOrder, Short } kind = Unchanged;
  int page = 0;             // PageOutOfOrder: the page whose number is wrong
  List pages[MAX_PAGE_EV];  // the journals read before the outcome
};

V7Outcome expectV7(const QByteArray& b) {
  V7Outcome o;
  if (b.size() < 4) return o;
  const auto* d = reinterpret_cast<const uint8_t*>(b.constData());
  const qint64 n = b.size();
  if (qint64(int32_t(zl::getLE32(d))) < n) return o;
  qint64 pos = 4;
  for (int p = 0; p < MAX_PAGE_EV; ++p) {
    if (pos + 4 > n) return o.kind = V7Outcome::Short, o;
    if (int32_t(zl::getLE32(d + pos)) != p) return o.kind = V7Outcome::PageOutOfOrder, o.page = p, o;
    pos += 4;
    if (pos + 4 > n) return o.kind = V7Outcome::Short, o;
    const int32_t count = int32_t(zl::getLE32(d + pos));
    pos += 4;
    if (count < 0 || pos + qint64(count) * SIZE_EVENT > n) return o.kind = V7Outcome::Short, o;
    for (int32_t i = 0; i < count; ++i, pos += SIZE_EVENT) o.pages[p].push_back(eventFromBytes(d + pos));
  }
  if (pos + 12 > n) return o.kind = V7Outcome::Short, o;
  o.kind = V7Outcome::Accepted;
  return o;
}

const char* kindName(int k) {
  static const char* const names[] = {"accepted", "refused unchanged", "refused at a page out of order",
                                      "refused as short"};
  return names[k];
}

// The first `pages` journals of a file combined as a live read combines
// them: journal by journal, each event by its time, newest first.
List combined(const TJournalStore& j, const List* journals, int pages) {
  TCombinedEvents all;
  for (int p = 0; p < pages; ++p)
    for (const TEVENT_V7& ev : journals[p]) all.insertByTime(ev, j.yearNow, p);
  return all.list();
}

void checkV7(TJournalStore& j, const QString& path, const QByteArray& bytes) {
  const Snapshot before(j);
  const V7Outcome want = expectV7(bytes);
  int32_t ver = 0;
  QDateTime dt;
  const TJournalLoad r = READEVENTSFROMFILE_V7(j, path, ver, dt);
  if ((r == TJournalLoad::Ok) != (want.kind == V7Outcome::Accepted))
    fuzz::fail("version-7 file %s by the reader, %s by its layout", r == TJournalLoad::Ok ? "accepted" : "refused",
               kindName(want.kind));
  if (!sameRing(before.ring, j.EVENTSY)) fuzz::fail("a version-7 file changed the old ring");

  if (r != TJournalLoad::Ok) {
    for (int p = 0; p < MAX_PAGE_EV; ++p) {
      const List* expected = &before.read[p];
      const List empty;
      if (want.kind == V7Outcome::Short) expected = &empty;
      if (want.kind == V7Outcome::PageOutOfOrder && p < want.page) expected = &want.pages[p];
      if (!sameList(j.EVENTSREAD[p], *expected)) fuzz::fail("refused version-7 file (%s): journal %d changed", kindName(want.kind), p);
    }
    List all = before.all;
    if (want.kind == V7Outcome::Short) all.clear();
    if (want.kind == V7Outcome::PageOutOfOrder) all = combined(j, want.pages, want.page);
    if (!sameList(j.EVENTSREAD_ALL.list(), all))
      fuzz::fail("refused version-7 file (%s): combined list changed", kindName(want.kind));
    return;
  }

  for (int p = 0; p < MAX_PAGE_EV; ++p)
    if (!sameList(j.EVENTSREAD[p], want.pages[p])) fuzz::fail("version-7 journal %d is not the file's", p);
  if (!sameList(j.EVENTSREAD_ALL.list(), combined(j, want.pages, MAX_PAGE_EV)))
    fuzz::fail("version-7 combined list is not the file's journals combined as the unit's read combines them");

  // Written again from what was read, with the same version and date-time.
  static TJournalStore* w = new TJournalStore;
  for (int p = 0; p < MAX_PAGE_EV; ++p) w->EVENTS[p] = j.EVENTSREAD[p];
  w->EVENTS_ALL.clear();
  const QString again = fuzz::writeScratchFile(QStringLiteral("again_v7.br"), eventsV7FileBytes(*w, ver, dt));
  static TJournalStore* k = new TJournalStore;
  int32_t ver2 = -1;
  QDateTime dt2;
  if (READEVENTSFROMFILE_V7(*k, again, ver2, dt2) != TJournalLoad::Ok)
    fuzz::fail("a version-7 file written from an accepted one is refused");
  for (int p = 0; p < MAX_PAGE_EV; ++p)
    if (!sameList(k->EVENTSREAD[p], j.EVENTSREAD[p])) fuzz::fail("written again, version-7 journal %d differs", p);
  if (!sameList(k->EVENTSREAD_ALL.list(), j.EVENTSREAD_ALL.list()))
    fuzz::fail("written again, the version-7 combined list differs");
  if (ver2 != ver) fuzz::fail("written again, the version reads %d instead of %d", ver2, ver);
  if (dt2 != dt || dt2.isValid() != dt.isValid())
    fuzz::fail("written again, the date-time reads %s instead of %s", qPrintable(dt2.toString(Qt::ISODateWithMs)),
               qPrintable(dt.toString(Qt::ISODateWithMs)));
}

void checkOld(TJournalStore& j, const QString& path) {
  const Snapshot before(j);
  int32_t ver = 0;
  QDateTime dt;
  uint8_t tail = 0;
  bool btx = false, brx = false;
  const TJournalLoad r = READEVENTSFROMFILE(j, path, ver, dt, tail, btx, brx);
  for (int p = 0; p < MAX_PAGE_EV; ++p)
    if (!sameList(j.EVENTSREAD[p], before.read[p])) fuzz::fail("an old file changed version-7 journal %d", p);
  if (!sameList(j.EVENTSREAD_ALL.list(), before.all)) fuzz::fail("an old file changed the version-7 combined list");
  if (r != TJournalLoad::Ok) {
    if (!sameRing(before.ring, j.EVENTSY)) fuzz::fail("a refused old file changed the ring");
    return;
  }
  if (btx == brx) fuzz::fail("an accepted old file gives no unit kind");
  const QString again =
      fuzz::writeScratchFile(QStringLiteral("again_old.br"), eventsOldFileBytes(j, ver, tail, btx, brx, dt));
  static TJournalStore* k = new TJournalStore;
  int32_t ver2 = -1;
  QDateTime dt2;
  uint8_t tail2 = 0;
  bool btx2 = false, brx2 = false;
  if (READEVENTSFROMFILE(*k, again, ver2, dt2, tail2, btx2, brx2) != TJournalLoad::Ok)
    fuzz::fail("an old file written from an accepted one is refused");
  if (!sameRing(k->EVENTSY, j.EVENTSY)) fuzz::fail("written again, the old ring differs");
  if (ver2 != ver || tail2 != tail || btx2 != btx || brx2 != brx)
    fuzz::fail("written again, version/tail/kind read %d/%d/%d%d instead of %d/%d/%d%d", ver2, tail2, btx2, brx2, ver,
               tail, btx, brx);
  if (dt2 != dt || dt2.isValid() != dt.isValid())
    fuzz::fail("written again, the old file's date-time reads %s instead of %s",
               qPrintable(dt2.toString(Qt::ISODateWithMs)), qPrintable(dt.toString(Qt::ISODateWithMs)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TJournalStore* j = new TJournalStore;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = fuzz::writeScratchFile(QStringLiteral("events.br"), bytes);
  checkV7(*j, path, bytes);
  checkOld(*j, path);
  return 0;
}
