/*
 * Dresses looked-up texts for the pseudo-language. The text is walked once: placeholders and tags
 * are copied untouched, ASCII letters are swapped for accented ones, and padding is added by the
 * number of characters counted on the way. An environment switch decides whether callers get the
 * dressed text or the plain one.
 */
#include "language/PseudoText.h"

#include <glib.h>

#include <array>

namespace pseudotext {
namespace {

// One accented form for each ASCII letter, upper then lower case.
constexpr std::array<std::string_view, 26> upper{"Å", "Ɓ", "Ç", "Ð", "É", "Ƒ", "Ĝ", "Ĥ", "Î", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                                 "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
constexpr std::array<std::string_view, 26> lower{"å", "ƀ", "ç", "ð", "é", "ƒ", "ĝ", "ĥ", "î", "ĵ", "ķ", "ĺ", "ṁ",
                                                 "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ţ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž"};

constexpr double lengthening = 0.4;
constexpr std::string_view padding = "·";

// Length of a placeholder or tag starting at `at`, 0 when none starts there.
std::size_t protectedLength(std::string_view text, std::size_t at) {
  const char c = text[at];
  // Depth counting keeps a nested placeholder such as "{count, plural, other {# tabs}}" in one
  // piece. An opening sign that is never closed gives 0 and is treated as ordinary text.
  if (c == '{' || c == '<') {
    const char close = c == '{' ? '}' : '>';
    int depth = 0;
    for (std::size_t end = at; end < text.size(); ++end) {
      if (text[end] == c) ++depth;
      if (text[end] == close && --depth == 0) return end - at + 1;
    }
    return 0;
  }
  if (c == '%' && at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'd' || text[at + 1] == '@')) return 2;
  return 0;
}

} // namespace

bool enabled() {
  // The static keeps the first answer, so later changes to the variable have no effect; empty and
  // "0" both mean off.
  static const bool on = [] {
    const char* value = g_getenv(environmentVariable.data());
    return value && *value && std::string_view(value) != "0";
  }();
  return on;
}

std::string dressed(std::string_view text) {
  std::string result = "[";
  std::size_t letters = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t kept = protectedLength(text, at)) {
      result.append(text.substr(at, kept));
      at += kept;
      continue;
    }
    const char c = text[at++];
    if (c >= 'A' && c <= 'Z')
      result += upper[std::size_t(c - 'A')];
    else if (c >= 'a' && c <= 'z')
      result += lower[std::size_t(c - 'a')];
    else
      result += c;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters; // characters, not UTF-8 bytes
  }
  // Adding 0.5 rounds to the nearest whole number. "Open {0}" counts five characters, the space
  // included and the placeholder not, so it gets two dots: "[Öþéñ {0}··]".
  const auto extra = static_cast<std::size_t>(static_cast<double>(letters) * lengthening + 0.5);
  for (std::size_t index = 0; index < extra; ++index) result += padding;
  return result + "]";
}

std::string shown(std::string_view text) { return enabled() ? dressed(text) : std::string(text); }

} // namespace pseudotext
