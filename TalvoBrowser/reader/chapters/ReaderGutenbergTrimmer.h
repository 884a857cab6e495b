#pragma once
// The part of a text the heading detector looks at: after a Project Gutenberg
// start marker, before its end marker, and before trailing back matter such as
// an index or a contents section.
#include <cstdint>
#include <string_view>

namespace reader {

struct ReaderGutenbergTrimmer {
  struct Range {
    std::int64_t start = 0;  // UTF-16 units
    std::int64_t length = 0; // UTF-16 units
    bool operator==(const Range&) const = default;
  };
  struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::int64_t utf16Start = 0;
  };

  static Range bodyRange(std::string_view text);
  // The same range in bytes of the UTF-8 text, with the UTF-16 offset of its start.
  static ByteRange bodyByteRange(std::string_view text);
};

} // namespace reader
