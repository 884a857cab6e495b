/*
 * Turns arbitrary numbers into permitted percents; a stored value takes the same path as a new
 * one.
 */
#include "panels/H5SpeedSetting.h"

#include <algorithm>

#include "runtime/UserDefaults.h"

int H5SpeedSetting::clampedPercent(std::int64_t percent) {
  // Limit first so the arithmetic cannot overflow; the result is the same.
  const std::int64_t bounded = std::clamp<std::int64_t>(percent, -1'000'000, 1'000'000);
  // Adding 2 before the division rounds to the nearest step: 12 gives 14 / 5 = 2, so 10; 13 gives
  // 3, so 15.
  const std::int64_t steps = bounded >= 0 ? (bounded + 2) / 5 : -((-bounded + 2) / 5);
  return static_cast<int>(std::clamp<std::int64_t>(steps * 5, minimumPercent, maximumPercent));
}

int H5SpeedSetting::storedPercent() {
  auto& defaults = runtime::UserDefaults::standard();
  if (!defaults.contains(defaultsKey)) return 100;
  const double value = defaults.doubleValue(defaultsKey, 100);
  // Bounded before the cast, which is undefined for doubles too large for the integer.
  const double bounded = std::clamp(value, -1e6, 1e6);
  return clampedPercent(static_cast<std::int64_t>(bounded < 0 ? bounded - 0.5 : bounded + 0.5));
}
