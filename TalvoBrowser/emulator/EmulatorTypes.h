#pragma once
// What an opened game reports, and one emulated frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emulator {

using EmulatorBytes = std::vector<std::uint8_t>;

struct GrivloInfo {
  double fps = 0;
  int sampleRate = 0;
  std::string version;
  std::optional<double> aspectRatio; // width / height; none when the core reports none

  bool operator==(const GrivloInfo&) const = default;
};

struct EmulatorFrame {
  EmulatorBytes pixels;              // width × height RGBA, rows top to bottom, not premultiplied
  int width = 0;                     // 1...512
  int height = 0;                    // 1...512
  std::vector<std::int16_t> samples; // interleaved stereo, left first; at most 8,192 values
  std::uint32_t inputMask = 0;       // the keys the core used for this frame
  std::optional<double> inputSystemUptime;

  bool operator==(const EmulatorFrame&) const = default;
};

} // namespace emulator
