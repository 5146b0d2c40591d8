#pragma once
// Helpers of the link's own sources.
#include <cstdint>
#include <utility>

namespace linkdetail {

// Calls a callback through a copy, so that a callback that replaces or clears
// itself (or clears the queue slot it lives in) does not destroy the running
// function object.
template <class F, class... A>
void fire(const F& f, A&&... args) {
  if (!f) return;
  F copy = f;
  copy(std::forward<A>(args)...);
}

inline int clampWidth(uint8_t w) { return w > 2 ? 2 : w; }

}  // namespace linkdetail
