#pragma once
// Small Unicode helpers for book text held as UTF-8. Case mapping and folding
// never use the process locale, so a Turkish or Lithuanian locale cannot change
// how headings compare.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reader::text {

// Decodes the code point at byte i and advances i. Invalid bytes give U+FFFD
// over one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i);
// The code point that ends just before byte i; moves i back to its start.
char32_t previousCodePoint(std::string_view s, std::size_t& i);
void appendCodePoint(std::string& out, char32_t c);
inline std::size_t utf16UnitsOf(char32_t c) { return c >= 0x10000 ? 2 : 1; }

// White space and line breaks: general categories Zs, Zl, Zp, plus U+0009 to
// U+000D and U+0085 (U+3000 is a Zs space and so included).
bool isWhitespaceOrNewline(char32_t c);
bool isLetter(char32_t c);

// Trims code points accepted by the predicate from both ends.
template <class Pred>
std::string_view trim(std::string_view s, Pred pred) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!pred(nextCodePoint(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t prev = end;
    if (!pred(previousCodePoint(s, prev))) break;
    end = prev;
  }
  return s.substr(begin, end - begin);
}
std::string_view trimWhitespace(std::string_view s);

// The direction of the first strongly directional character within the first
// `limit` bytes: true for right-to-left (Hebrew, Arabic...), false for
// left-to-right; none when there is no such character there.
std::optional<bool> firstStrongIsRightToLeft(std::string_view s, std::size_t limit);
// Words split at white space, joined with single spaces.
std::string collapseWhitespace(std::string_view s);

// User-perceived characters (extended grapheme clusters). Counting stops once
// the count exceeds `limit`, so a check against a bound costs only the bound.
std::size_t graphemeCount(std::string_view s, std::size_t limit = SIZE_MAX);
// Byte length of the first grapheme of s (0 for an empty text).
std::size_t firstGraphemeLength(std::string_view s);
// Byte offset reached after advancing `count` graphemes from `from`, or the
// end of s when it has fewer.
std::size_t advanceGraphemes(std::string_view s, std::size_t from, std::size_t count);

std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
// Case folding plus canonical composition: two texts are equal ignoring case
// when their folded forms are equal.
std::string caseFolded(std::string_view s);
// Case and diacritic folding (marks removed after canonical decomposition).
std::string caseAndDiacriticFolded(std::string_view s);
std::string canonicalComposed(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool canonicallyEqual(std::string_view a, std::string_view b);

} // namespace reader::text
