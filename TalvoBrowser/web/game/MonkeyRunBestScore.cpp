/*
 * Reads and writes one number in the user defaults, bounding it on reading.
 */
#include "web/game/MonkeyRunBestScore.h"

#include <algorithm>
#include <limits>

#include "runtime/UserDefaults.h"

int MonkeyRunBestScore::stored() {
  const std::int64_t value = runtime::UserDefaults::standard().integerValue(defaultsKey, 0);
  // Clamped while still 64 bits wide, so an oversized value becomes the largest int instead of
  // wrapping.
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

void MonkeyRunBestScore::store(int score) { runtime::UserDefaults::standard().setInteger(defaultsKey, score); }
