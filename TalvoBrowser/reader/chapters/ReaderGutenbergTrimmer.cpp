/*
 * Narrows a book text to its body by cutting at the Project Gutenberg markers and at a back matter
 * heading that stands alone on its line in the last quarter. bodyByteRange() does the work in
 * bytes: it finds the start marker, looks for the end marker from there on, then tries the back
 * matter headings in order until one moves the end forward in the book. bodyRange() converts that
 * result to UTF-16 units. The patterns are compiled once, on first use.
 */
#include "reader/chapters/ReaderGutenbergTrimmer.h"

#include "reader/text/ReaderRegex.h"
#include "reader/text/Unicode.h"

#include "foundation/Utf16.h"
#include "runtime/GLibOwnership.h"

#include <glib.h>

#include <string>
#include <vector>

namespace reader {
namespace {

using text::ReaderRegex;

ReaderRegex literal(std::string_view s) {
  // Without escaping, the asterisks of the markers would be read as regex operators. GLib is told
  // to measure the string itself (-1), hence the null-terminated copy, and the escaped string it
  // allocates is owned by the wrapper.
  const runtime::GLibText escaped(g_regex_escape_string(std::string(s).c_str(), -1));
  return ReaderRegex::caseless(escaped.view());
}

const ReaderRegex& startMarker() {
  static const ReaderRegex r = literal("*** START OF THE PROJECT GUTENBERG EBOOK");
  return r;
}
const ReaderRegex& endMarker() {
  static const ReaderRegex r = literal("*** END OF THE PROJECT GUTENBERG EBOOK");
  return r;
}

constexpr std::string_view backMatterHeadings[] = {"ÍNDICE", "INDICE", "CONTENTS", "TABLE OF CONTENTS", "訳者後記", "訳者あとがき"};

// Keeps the order of backMatterHeadings, because bodyByteRange() uses one index for both lists.
const std::vector<ReaderRegex>& backMatter() {
  static const std::vector<ReaderRegex> list = [] {
    std::vector<ReaderRegex> v;
    for (const auto h : backMatterHeadings) v.push_back(literal(h));
    return v;
  }();
  return list;
}

// Byte length of the line terminator at i, 0 when none starts there.
std::size_t terminatorLength(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == '\n') return 1;
  // A CR LF pair counts as one terminator, so the body does not start with a leftover line feed.
  if (b == '\r') return (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
  // The UTF-8 forms of U+2028 and U+2029; the two-byte case below is U+0085.
  if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
    return 3;
  if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
  return 0;
}

bool endsTerminator(std::string_view s, std::size_t i) {
  // Is there a terminator that ends exactly at byte i?
  if (i == 0) return false;
  const auto b = static_cast<unsigned char>(s[i - 1]);
  if (b == '\n' || b == '\r') return true;
  if (i >= 3 && (b == 0xA8 || b == 0xA9) && static_cast<unsigned char>(s[i - 2]) == 0x80 &&
      static_cast<unsigned char>(s[i - 3]) == 0xE2)
    return true;
  if (i >= 2 && b == 0x85 && static_cast<unsigned char>(s[i - 2]) == 0xC2) return true;
  return false;
}

// Steps back by whole code points, skipping continuation bytes, and returns i unchanged when a
// line already starts there.
std::size_t lineStartBefore(std::string_view s, std::size_t i) {
  while (i > 0 && !endsTerminator(s, i)) {
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  }
  return i;
}

// Going byte by byte is enough, since no terminator begins with a UTF-8 continuation byte.
std::size_t lineEndAfter(std::string_view s, std::size_t i) {
  while (i < s.size() && terminatorLength(s, i) == 0) ++i;
  return i;
}

// Byte offset of the first code point whose UTF-16 offset exceeds `units`.
std::size_t byteAfterUtf16(std::string_view s, std::size_t units) {
  // Counts the units before the code point at i. In "abcd" with units = 2, the offsets are 0, 1, 2
  // and 3, so the result is byte 3. Returns the size of the text when no code point lies that far
  // in.
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    const char32_t c = text::nextCodePoint(s, next);
    if (count > units) return i;
    count += text::utf16UnitsOf(c);
    i = next;
  }
  return i;
}

bool isPunctuationTrim(char32_t c) { return c == '.' || c == ':'; }

} // namespace

ReaderGutenbergTrimmer::ByteRange ReaderGutenbergTrimmer::bodyByteRange(std::string_view text) {
  std::size_t bodyStart = 0;
  if (const auto marker = startMarker().find(text)) {
    // The rest of the marker's line is skipped too, since the book's name usually follows the
    // marker there.
    std::size_t end = lineEndAfter(text, marker->second);
    bodyStart = end < text.size() ? end + terminatorLength(text, end) : text.size();
  }
  std::size_t bodyEnd = text.size();
  // Searching from bodyStart ignores an end marker that comes before the body.
  if (const auto marker = endMarker().find(text, bodyStart)) bodyEnd = marker->first;

  // Back matter only counts in the last quarter: an occurrence whose UTF-16
  // offset is above three quarters of the body end. The last occurrence
  // overall lies there exactly when one does, so only that part is searched.
  const std::size_t bodyEnd16 = foundation::utf16Length(text.substr(0, bodyEnd));
  const std::size_t from = byteAfterUtf16(text, (bodyEnd16 * 3) / 4);
  const std::string_view searchable = text.substr(0, bodyEnd);
  for (std::size_t h = 0; h < backMatter().size() && from < bodyEnd; ++h) {
    const auto& pattern = backMatter()[h];
    std::optional<std::size_t> last;
    std::size_t position = from;
    while (position < searchable.size()) {
      const auto found = pattern.find(searchable, position);
      if (!found) break;
      // Overwritten by each later hit, so only the last occurrence is judged below.
      last = found->first;
      std::size_t next = found->first;
      text::nextCodePoint(searchable, next);
      position = next;
    }
    if (!last) continue;
    const std::size_t lineStart = lineStartBefore(text, *last);
    const std::size_t lineEnd = lineEndAfter(text, *last);
    auto line = text::trimWhitespace(text.substr(lineStart, lineEnd - lineStart));
    line = text::trim(line, isPunctuationTrim);
    // The heading must be the whole line apart from spaces, dots and colons at its edges:
    // "Contents:" counts, "See Contents" does not. A line "TABLE OF CONTENTS" is also hit by the
    // "CONTENTS" pattern, fails here, and is accepted when its own heading comes up.
    if (text::equalsIgnoringCase(line, backMatterHeadings[h])) {
      bodyEnd = lineStart;
      break;
    }
  }
  ByteRange range;
  range.start = bodyStart;
  // With a start marker late in the text, the back matter line can lie before bodyStart; the range
  // is then empty instead of reversed.
  range.end = std::max(bodyEnd, bodyStart);
  range.utf16Start = static_cast<std::int64_t>(foundation::utf16Length(text.substr(0, bodyStart)));
  return range;
}

ReaderGutenbergTrimmer::Range ReaderGutenbergTrimmer::bodyRange(std::string_view text) {
  const auto bytes = bodyByteRange(text);
  Range r;
  r.start = bytes.utf16Start;
  r.length = static_cast<std::int64_t>(foundation::utf16Length(text.substr(bytes.start, bytes.end - bytes.start)));
  return r;
}

} // namespace reader
