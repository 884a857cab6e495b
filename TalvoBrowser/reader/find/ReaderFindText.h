#pragma once
// Find's own text folding and matching. Both sides are folded the same way:
// canonical decomposition, nonspacing marks dropped, full case folding. Width
// is kept, so a full-width letter never matches its half-width form. Matches
// are reported as UTF-16 ranges of the text searched, and always start and end
// on whole characters of that text; marks dropped after a match's last letter
// belong to the match. Any thread.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "reader/layout/ReaderPageSlice.h"

namespace reader {

// The folded form of one code point (empty for a nonspacing mark).
std::u32string foldedForFind(char32_t codePoint);
// The folded form of a whole text.
std::u32string foldedForFind(std::string_view text);

class ReaderFindMatcher {
public:
  explicit ReaderFindMatcher(std::string_view query);

  // Nothing folded remains of the query: it matches nowhere.
  bool isEmpty() const { return pattern.empty(); }

  // The first (forwards) or last (backwards) occurrence lying wholly inside
  // the UTF-16 range [from, to) of the text; offsets are clamped to the text.
  std::optional<Utf16Range> find(std::string_view text, std::int64_t from, std::int64_t to, bool backwards) const;
  // The whole text.
  std::optional<Utf16Range> find(std::string_view text, bool backwards) const;
  // How many matches a forward walk through the text meets (each starting
  // after the last one's end), counting those that start before `before`.
  std::int64_t count(std::string_view text, std::int64_t before = std::numeric_limits<std::int64_t>::max()) const;

private:
  std::u32string pattern;
};

} // namespace reader
