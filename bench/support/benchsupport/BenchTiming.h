#pragma once
// Durations and summaries of a benchmark's runs.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The middle of the sorted run (the upper middle for an even count).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The value at `fraction` of the sorted run (0.99 for the 99th percentile), the last one at most.
inline double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

} // namespace benchsupport
