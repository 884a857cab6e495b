#pragma once
// What an opened game reports, and one emulated frame.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grivlo/PictureFormat.h"

namespace emulator {

using EmulatorBytes = std::vector<std::uint8_t>;

struct GrivloInfo {
  double fps = 0;
  int sampleRate = 0;
  std::string version;
  std::optional<double> aspectRatio; // width / height; none when the core reports none

  bool operator==(const GrivloInfo&) const = default;
};

// A frame's picture: read where the engine drew it while that memory is not
// drawn in again, copied into bytes of its own once it is about to be (or
// from the start, for frames run off the main thread). Main thread only.
class EmulatorPixels {
public:
  explicit EmulatorPixels(EmulatorBytes own) : own_(std::move(own)), data_(own_.data()), size_(own_.size()) {}
  EmulatorPixels(const std::uint8_t* engineMemory, std::size_t size) : data_(engineMemory), size_(size) {}
  EmulatorPixels(const EmulatorPixels&) = delete;
  EmulatorPixels& operator=(const EmulatorPixels&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool inEngineMemory() const { return data_ != own_.data(); }
  // Takes the bytes out of the engine's memory before it draws there again.
  void keepOwnCopy() {
    if (!inEngineMemory()) return;
    own_.assign(data_, data_ + size_);
    data_ = own_.data();
  }
  bool operator==(const EmulatorPixels& other) const {
    return size_ == other.size_ && std::equal(data_, data_ + size_, other.data_);
  }

private:
  EmulatorBytes own_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct EmulatorFrame {
  std::shared_ptr<const EmulatorPixels> pixels; // width × height in `format`, packed rows top to bottom
  grivlo::PictureFormat format = grivlo::PictureFormat::rgba8888;
  int width = 0;                     // 1...512
  int height = 0;                    // 1...512
  std::vector<std::int16_t> samples; // interleaved stereo, left first; at most 8,192 values
  std::uint32_t inputMask = 0;       // the keys the core used for this frame
  std::optional<double> inputSystemUptime;

  bool operator==(const EmulatorFrame& other) const {
    return (pixels == other.pixels || (pixels && other.pixels && *pixels == *other.pixels)) && format == other.format &&
           width == other.width && height == other.height && samples == other.samples && inputMask == other.inputMask &&
           inputSystemUptime == other.inputSystemUptime;
  }
};

} // namespace emulator
