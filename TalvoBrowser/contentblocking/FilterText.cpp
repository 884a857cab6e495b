/*
 * Splits UTF-8 filter text into lines, trims white space and checks encodings without copying:
 * lines and trimmed texts are views into the caller's buffer and last as long as it does.
 * forEachNumberedLine does the splitting with breakLength, and forEachLine passes its lines on
 * without the number. trim and isSpace use GLib's character tables for text beyond ASCII.
 */
#include "contentblocking/FilterText.h"

#include <glib.h>

namespace adblocktext {
namespace {

// Length of the line break starting at i, or 0.
std::size_t breakLength(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  // LF, VT, FF and CR are the four bytes 0x0A to 0x0D.
  if (byte >= 0x0A && byte <= 0x0D) return 1;
  // U+0085 is encoded as C2 85, U+2028 as E2 80 A8 and U+2029 as E2 80 A9. The size checks keep a
  // sequence cut off at the end of the text from being read past it.
  if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if (third == 0xA8 || third == 0xA9) return 3;
  }
  return 0;
}

bool isSpace(gunichar c) {
  if (c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  // The remaining ASCII characters are no space, so the Unicode lookup is skipped for them.
  if (c < 0x80) return false;
  const auto type = g_unichar_type(c);
  return type == G_UNICODE_SPACE_SEPARATOR || type == G_UNICODE_LINE_SEPARATOR || type == G_UNICODE_PARAGRAPH_SEPARATOR;
}

} // namespace

void forEachNumberedLine(std::string_view text, const std::function<bool(std::string_view, std::size_t)>& visit) {
  std::size_t number = 1;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = breakLength(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    if (i > start && !visit(text.substr(start, i - start), number)) return;
    const char first = text[i];
    // VT, FF, U+0085 and U+2028 end a piece without raising the number, so the pieces on both
    // sides of them share one.
    const bool newLine =
        first == '\n' || first == '\r' || (length == 3 && static_cast<unsigned char>(text[i + 2]) == 0xA9);
    i += length;
    // CR LF is one break for filters and editors alike.
    if (first == '\r' && i < text.size() && text[i] == '\n') ++i;
    if (newLine) ++number;
    start = i;
  }
  if (start < text.size()) visit(text.substr(start), number);
}

void forEachLine(std::string_view text, const std::function<bool(std::string_view)>& visit) {
  forEachNumberedLine(text, [&visit](std::string_view line, std::size_t) { return visit(line); });
}

std::string_view trim(std::string_view text) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
      if (!isSpace(byte)) break;
      text.remove_prefix(1);
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    // Malformed or cut-off bytes (-1 and -2) end the trimming and stay in the result.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isSpace(c)) break;
    text.remove_prefix(static_cast<std::size_t>(g_utf8_skip[byte]));
  }
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    if (byte < 0x80) {
      if (!isSpace(byte)) break;
      text.remove_suffix(1);
      continue;
    }
    // Step back to the lead byte of the last character.
    std::size_t lead = text.size() - 1;
    while (lead > 0 && text.size() - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    const std::string_view last = text.substr(lead);
    const gunichar c = g_utf8_get_char_validated(last.data(), static_cast<gssize>(last.size()));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isSpace(c)) break;
    // The character found must reach the end of the text. For C2 A0 80 the step back lands on C2,
    // which decodes as the space U+00A0 but covers 2 of the 3 bytes, so nothing is cut.
    if (static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(last[0])]) != last.size()) break;
    text.remove_suffix(last.size());
  }
  return text;
}

bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool isUtf8(std::string_view text) {
  for (;;) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(text.data(), text.size(), &end)) return true;
    // GLib stops at a NUL byte: carry on after it.
    if (end == text.data() + text.size() || *end != '\0') return false;
    // For a, NUL, b the check stops at index 1, two bytes are removed and b is checked next. A NUL
    // at the very end leaves an empty view, which passes.
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  }
}

} // namespace adblocktext
