#pragma once
// The best score of the error page's game, kept in the user defaults.
#include <cstdint>

struct MonkeyRunBestScore {
  static constexpr const char* defaultsKey = "talvo.web-error.monkey-best.v1";

  // 0 when missing, not a whole number, or below 0.
  static int stored();
  static void store(int score);
};
