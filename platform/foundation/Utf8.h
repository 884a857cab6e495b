#pragma once
// UTF-8 code points, decoded leniently: a malformed byte reads as U+FFFD over
// one byte, so a damaged text still walks forward and backward.
#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

struct Utf8CodePoint {
  char32_t value;      // U+FFFD for a malformed byte
  std::size_t length;  // bytes, at least 1
};

// The code point starting at byte i (i < s.size()).
Utf8CodePoint decodeUtf8At(std::string_view s, std::size_t i);
// The code point ending just before byte end (end > 0).
Utf8CodePoint decodeUtf8Before(std::string_view s, std::size_t end);
void appendUtf8(std::string& out, char32_t c);
// Well-formed UTF-8 throughout (NUL included). The regular expression engine
// reads only such text: other bytes make it read past them.
bool isUtf8(std::string_view s);
// At most `bytes` bytes of s, cut before a character that would not fit whole.
std::string utf8Prefix(std::string_view s, std::size_t bytes);

} // namespace foundation
