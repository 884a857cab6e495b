#pragma once
// How long running downloads still need, from the pace of the updates the list
// is given: a smoothed rate of each download's growth. Kept by the list, not
// by the records: a pace means nothing once the program ends.
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "browser-model/BrowserDownloadRecord.h"

class DownloadTimeLeft {
public:
  using Clock = std::chrono::steady_clock;
  // Shorter steps than this are not measured: the rate of one tick is noise.
  static constexpr std::chrono::milliseconds shortestStep{500};

  // Takes a record at a moment; the seconds it still needs once a pace is
  // known, none for a record that does not run or has no known total.
  std::optional<std::int64_t> observe(const ostrel::BrowserDownloadRecord& record, Clock::time_point now);

private:
  struct Pace {
    std::int64_t bytes = 0;
    Clock::time_point at;
    double bytesPerSecond = 0;
  };
  std::unordered_map<foundation::UUID, Pace> paces;
};
