#pragma once
// Walks the lines of a UTF-8 text while keeping each line's UTF-16 offset.
// Lines end at LF, CR, CRLF (one terminator), U+2028 and U+2029, and also at
// U+0085 when asked. A text that ends with a terminator has no empty last line.
#include <cstddef>
#include <string_view>

namespace reader::text {

struct LineWalkOptions {
  bool nextLineEndsLine = false; // U+0085
};

// Calls visit(line, byteStart, utf16Start) for every line that starts before
// byteEnd, beginning at byteStart (which must be a line start) whose UTF-16
// offset is utf16Start. A visit returning false stops the walk.
template <class Visit>
void walkLines(std::string_view text, std::size_t byteStart, std::size_t byteEnd, std::size_t utf16Start,
               LineWalkOptions options, Visit visit) {
  std::size_t i = byteStart;
  std::size_t units = utf16Start;
  const std::size_t n = text.size();
  while (i < byteEnd && i < n) {
    const std::size_t lineStart = i;
    const std::size_t lineUnits = units;
    std::size_t lineEnd = n;
    std::size_t next = n;
    while (i < n) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x80) {
        if (b == '\n') { lineEnd = i; next = i + 1; break; }
        if (b == '\r') {
          lineEnd = i;
          next = (i + 1 < n && text[i + 1] == '\n') ? i + 2 : i + 1;
          break;
        }
        ++units;
        ++i;
        continue;
      }
      if (b == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
        lineEnd = i; next = i + 3; break;
      }
      if (options.nextLineEndsLine && b == 0xC2 && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0x85) {
        lineEnd = i; next = i + 2; break;
      }
      // Count this code point: a four-byte lead is a surrogate pair.
      std::size_t len = 1;
      if ((b & 0xE0) == 0xC0) len = 2;
      else if ((b & 0xF0) == 0xE0) len = 3;
      else if ((b & 0xF8) == 0xF0) len = 4;
      units += len == 4 ? 2 : 1;
      i += len;
    }
    if (i >= n) { lineEnd = n; next = n; }
    if (!visit(text.substr(lineStart, lineEnd - lineStart), lineStart, lineUnits)) return;
    // Terminators are one UTF-16 unit each, CRLF two.
    units += next - lineEnd == 3 ? 1 : (next - lineEnd);
    if (next - lineEnd == 2 && text[lineEnd] != '\r') units -= 1; // U+0085 is one unit
    i = next;
  }
}

} // namespace reader::text
