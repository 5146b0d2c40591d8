#pragma once
// The main window's five request descriptors, bound to the link, and the
// queueing of a catalogue request on the shared one. Replies and the data of
// writes go to the handlers the reply router installs.
#include <QString>
#include <functional>

#include "link/link_mb.h"
#include "link/request.h"

class UnitRequests {
 public:
  explicit UnitRequests(TLink_mb& link);

  TReq_mb Req_def;
  TReq_mb Req_rdEEPROM;
  TReq_mb Req_wrEEPROM;
  TReq_mb Req_rdEventBuf;
  TReq_mb Req_rdPix;

  // Reply of a read (and `again` to repeat it); data of a write (and `send`
  // cleared when it is not to go out).
  std::function<void(bool& again)> onReply;
  std::function<void(bool& send)> onWriteData;

  // Queues the catalogue request `id` on Req_def with `count` bytes; false
  // for an identifier the catalogue does not know.
  bool queue(const char* id, int count);
};
