#pragma once
// Page acceleration in percent: multiples of 5 from 10 to 5000, 100 being
// normal speed. Every menu and panel goes through these three functions.
#include <cstdint>
#include <string>

struct H5SpeedSetting {
  static constexpr const char* defaultsKey = "talvo.h5-speed.percent.v1";
  static constexpr int minimumPercent = 10;
  static constexpr int maximumPercent = 5000;
  static constexpr int step = 5;

  // Divided by 5 with halves rounded away from zero, times 5, then limited.
  static int clampedPercent(std::int64_t percent);
  // The stored percent clamped, 100 when absent. A stored number counts
  // without its fraction, a stored text of digits is parsed, anything else
  // counts as 0.
  static int storedPercent();
  // "1.25x": the clamped percent over 100 with two decimals and a dot,
  // whatever the locale.
  static std::string label(std::int64_t percent);
};
