#pragma once
// Stores write instants as whole milliseconds in a signed 64-bit count; a
// decoder refuses any other instant before it is ever cast to one.
#include "foundation/Date.h"

namespace foundation {

// True when the instant, in milliseconds, fits a signed 64-bit count (about
// 292 million years either way); false for infinities and NaN.
constexpr bool fitsMilliseconds64(Date date) {
  constexpr double limit = 9223372036854775807.0 / 1000.0; // 2^63 ms, in seconds
  const double seconds = date.timeIntervalSince1970();
  return seconds > -limit && seconds < limit;
}

} // namespace foundation
