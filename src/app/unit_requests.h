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
  // Queues the write prepared in a descriptor with its data fixed now;
  // false (nothing queued) when its data is not there in full. Unset: the
  // data is fetched when the write goes out.
  std::function<bool(TReq_mb& prepared)> queueWrite;

  // Queues the catalogue request `id` on Req_def with `count` bytes; false
  // for an identifier the catalogue does not know, or a write whose data is
  // not there.
  bool queue(const char* id, int count);
};
