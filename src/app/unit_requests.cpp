/*
 * Sets up the five descriptors on one link and turns a catalogue id into a prepared request on
 * Req_def. The catalogue entry's direction decides whether the callback delivers a reply or asks
 * for write data.
 */
#include "app/unit_requests.h"

#include "app/main_controller_parts.h"
#include "app/request_catalog.h"

using namespace mainctl_detail;

UnitRequests::UnitRequests(TLink_mb& link)
    : Req_def(&link), Req_rdEEPROM(&link), Req_wrEEPROM(&link), Req_rdEventBuf(&link), Req_rdPix(&link) {
  initDescriptor(Req_def, QStringLiteral("req_default"), moRead, 2, 0, 32, 0, 20);
  initDescriptor(Req_rdEEPROM, QStringLiteral("rdEvent"), moRead, 0, 74, 128, 0, 20);
  initDescriptor(Req_wrEEPROM, QString(), moWrite, 250, 0, 0, 0, 0);
  initDescriptor(Req_rdEventBuf, QString(), moRead, 0, 75, 0, 0, 0);
  initDescriptor(Req_rdPix, QString(), moRead, 0, 59, 1024, 0, 0);
}

bool UnitRequests::queue(const char* id, int count) {
  const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id));
  if (!e) return false;
  // Both lambdas look their handler up when they run, so one installed after queueing still gets
  // called.
  if (e->direction == catalog::Direction::Read)
    prepare(Req_def, id, count, [this](bool& again) {
      if (onReply) onReply(again);
    });
  else {
    prepare(Req_def, id, count, [this](bool& send) {
      if (onWriteData) onWriteData(send);
    });
    // An installed queueWrite replaces WRITE_REQUEST below, and its result becomes the caller's.
    if (queueWrite) return queueWrite(Req_def);
  }
  Req_def.WRITE_REQUEST();
  return true;
}
