#pragma once
// Finds the UTF-8 byte offset of a UTF-16 offset in one long text without
// walking it from the start each time: a sample every few kilobytes, then a
// short walk. Samples are taken as far as look-ups reach, so a load that only
// needs the beginning of a book pays only for the beginning. One thread.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace reader::text {

class Utf16ByteIndex {
public:
  explicit Utf16ByteIndex(std::string_view text);

  std::int64_t utf16Length() const { return length; }
  // Offsets past the end give the end; one inside a surrogate pair gives that
  // character's start; negative ones give 0.
  std::size_t byteOffset(std::int64_t utf16Offset);

private:
  struct Sample {
    std::int64_t units;
    std::size_t byte;
  };
  void sampleBeyond(std::int64_t units);

  std::string_view text;
  std::vector<Sample> samples;
  std::int64_t length = 0;
};

} // namespace reader::text
