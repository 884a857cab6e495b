/*
 * Estimates the seconds a download still needs from the bytes that arrive between observations,
 * smoothed for each record id. A record that is not downloading, lacks a count or total, or has
 * reached its total loses its pace, so a later run is measured afresh.
 */
#include "downloads/list/DownloadTimeLeft.h"

#include <cmath>

namespace {

// How much a new step's rate moves the smoothed one.
constexpr double newStepWeight = 0.3;

} // namespace

std::optional<std::int64_t> DownloadTimeLeft::observe(const ostrel::BrowserDownloadRecord& record,
                                                      Clock::time_point now) {
  const auto bytes = record.bytesDownloaded;
  const auto total = record.totalBytes;
  if (record.status != ostrel::BrowserDownloadStatus::downloading || !bytes || !total || *total <= *bytes) {
    paces.erase(record.id);
    return std::nullopt;
  }
  auto [found, isNew] = paces.try_emplace(record.id, Pace{*bytes, now, 0});
  Pace& pace = found->second;
  if (isNew || *bytes < pace.bytes) {
    // A new run, or one that started over.
    pace = Pace{*bytes, now, 0};
    return std::nullopt;
  }
  // A shorter step leaves bytes and at alone, so quick updates add up until 500 ms have passed.
  if (now - pace.at >= shortestStep) {
    const double seconds = std::chrono::duration<double>(now - pace.at).count();
    const double rate = static_cast<double>(*bytes - pace.bytes) / seconds;
    // The first rate is taken whole. Later 1000 smoothed and 2000 measured give 1000 * 0.7 + 2000
    // * 0.3 = 1300.
    pace.bytesPerSecond =
        pace.bytesPerSecond > 0 ? pace.bytesPerSecond * (1 - newStepWeight) + rate * newStepWeight : rate;
    pace.bytes = *bytes;
    pace.at = now;
  }
  if (pace.bytesPerSecond <= 0) return std::nullopt;
  const double left = std::ceil(static_cast<double>(*total - *bytes) / pace.bytesPerSecond);
  // Beyond a year the number says nothing.
  if (!(left < 365.0 * 24 * 3600)) return std::nullopt;
  return static_cast<std::int64_t>(left);
}
