/*
 * Cubic easing curves that clamp their input, so time outside 0...1 stays at an end value.
 */
#include "reader/textreader/pages/ReaderPageTransition.h"

#include <algorithm>
#include <cmath>

namespace reader {

double easeOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - std::pow(1 - t, 3);
}

double easeInOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

} // namespace reader
