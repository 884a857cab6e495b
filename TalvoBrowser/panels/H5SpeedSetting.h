#pragma once
// Page acceleration in percent: multiples of 5 from 10 to 5000.
#include <cstdint>

struct H5SpeedSetting {
  static constexpr const char* defaultsKey = "talvo.h5-speed.percent.v1";
  static constexpr int minimumPercent = 10;
  static constexpr int maximumPercent = 5000;

  // Divided by 5 with halves rounded away from zero, times 5, then limited.
  static int clampedPercent(std::int64_t percent);
  // The stored percent clamped, 100 when absent.
  static int storedPercent();
};
