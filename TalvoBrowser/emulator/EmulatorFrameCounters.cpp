/*
 * Adds each frame to running totals, keeping input samples only when sampling is on and the frame
 * carries an input time.
 */
#include "emulator/EmulatorFrameCounters.h"

#include <algorithm>

namespace emulator {

void EmulatorFrameCounters::count(const EmulatorFrame& frame) {
  ++frames_;
  if (samplesInput && frame.inputSystemUptime) {
    ++sampledMaskCounts_[frame.inputMask];
    // Dropping the oldest entry first keeps the list within the limit.
    if (recentInputSamples_.size() >= EmulatorValidationReport::recentSampleLimit)
      recentInputSamples_.erase(recentInputSamples_.begin());
    recentInputSamples_.push_back({frames_, frame.inputMask, *frame.inputSystemUptime});
  }
  audibleSamples_ += std::count_if(frame.samples.begin(), frame.samples.end(), [](std::int16_t v) { return v != 0; });
}

} // namespace emulator
