#pragma once
// What a game session's frame loop counted: frames shown, sound samples that
// were not silence and, in validation mode, the key masks the engine sampled
// with their times (for the validation report).
#include <cstdint>
#include <map>
#include <vector>

#include "emulator/EmulatorTypes.h"
#include "emulator/EmulatorValidationReport.h"

namespace emulator {

class EmulatorFrameCounters final {
public:
  explicit EmulatorFrameCounters(bool samplesInput) : samplesInput(samplesInput) {}

  std::int64_t frames() const { return frames_; }
  std::int64_t audibleSamples() const { return audibleSamples_; }
  const std::map<std::uint32_t, std::int64_t>& sampledMaskCounts() const { return sampledMaskCounts_; }
  const std::vector<EmulatorInputFrameSample>& recentInputSamples() const { return recentInputSamples_; }

  void count(const EmulatorFrame& frame);

private:
  bool samplesInput;
  std::int64_t frames_ = 0;
  std::int64_t audibleSamples_ = 0;
  std::map<std::uint32_t, std::int64_t> sampledMaskCounts_;
  std::vector<EmulatorInputFrameSample> recentInputSamples_;
};

} // namespace emulator
