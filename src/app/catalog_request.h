#pragma once
// A request descriptor set from its entry of the request catalogue: the
// catalogue knows no link types, the main window's descriptors do.
#include <QString>
#include <cstdint>
#include <utility>

#include "app/request_catalog.h"
#include "link/request.h"

namespace catalog {

// Sets `d` to the entry's station, function and direction, at `address` for
// `count` bytes, named `id`, with `onData` as its data handler.
inline void prepare(TReq_mb& d, const CatalogEntry& e, const QString& id, uint16_t address, uint16_t count,
                    TEvent_Req onData) {
  if (e.direction == Direction::Read)
    SET_RD_REQ(d, e.station, e.function, address, count, id);
  else
    SET_WR_REQ(d, e.station, e.function, address, count, id);
  d.OnData_Req = std::move(onData);
}

}  // namespace catalog
