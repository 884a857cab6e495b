/*
 * Byte-wise ASCII helpers: the string forms copy the text and apply the single-character versions
 * from the header, while trimming returns a view into the caller's bytes.
 */
#include "foundation/AsciiText.h"

#include <algorithm>

namespace foundation {

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLowercased(c);
  return out;
}

std::string asciiUppercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiUppercased(c);
  return out;
}

std::string_view trimmingCharacters(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  // Text made only of trimmed characters gives an empty view at its end.
  if (first == std::string_view::npos) return text.substr(text.size());
  // For " ab " first is 1 and last is 2, so two characters remain.
  const auto last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLowercased(x) == asciiLowercased(y); });
}

bool hasPrefixIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

} // namespace foundation
