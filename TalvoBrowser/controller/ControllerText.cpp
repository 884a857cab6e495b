/*
 * Trims, counts and cuts UTF-8 text without copying it: GLib decodes single code points for
 * trimming, and ICU finds the character boundaries for counting and cutting. The returned views
 * point into the caller's bytes, so those must outlive them. If ICU cannot be set up, counting and
 * cutting fall back to bytes. The functions share no state.
 */
#include "controller/ControllerText.h"

#include <glib.h>
#include <memory>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace controllertext {
namespace {

bool isWhiteSpaceOrNewline(gunichar c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x2028 || c == 0x2029 || c == 0x202F ||
      c == 0x205F || c == 0x3000)
    return true;
  // The range ends at U+200A, so the zero-width space U+200B is not trimmed.
  return c >= 0x2000 && c <= 0x200A;
}

} // namespace

std::string_view trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const gunichar c = g_utf8_get_char_validated(text.data() + begin, static_cast<gssize>(text.size() - begin));
    // GLib returns -1 for an invalid sequence and -2 for one cut short. Either stops the trimming,
    // so undecodable bytes stay in the text.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isWhiteSpaceOrNewline(c)) break;
    begin = static_cast<std::size_t>(g_utf8_next_char(text.data() + begin) - text.data());
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // For "a" followed by U+3000 the bytes are 61 E3 80 80: start steps back from 3 to 1, the
    // three bytes decode as white space, and end drops from 4 to 1.
    const gunichar c = g_utf8_get_char_validated(text.data() + start, static_cast<gssize>(end - start));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isWhiteSpaceOrNewline(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view prefix(std::string_view utf8, std::size_t count) {
  // A character takes at least one byte, so a text of no more than count bytes is returned whole
  // without starting ICU.
  if (utf8.size() <= count) return utf8;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> text(
      utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), &utext_close);
  if (U_FAILURE(status)) return utf8.substr(0, count);
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
  if (U_FAILURE(status)) return utf8.substr(0, count);
  ubrk_setUText(breaks.get(), text.get(), &status);
  if (U_FAILURE(status)) return utf8.substr(0, count);
  ubrk_first(breaks.get());
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count; ++taken) {
    const int32_t next = ubrk_next(breaks.get());
    if (next == UBRK_DONE) return utf8;
    // Over a UTF-8 UText the boundaries are byte offsets, so they can be used for substr directly.
    end = static_cast<std::size_t>(next);
  }
  return utf8.substr(0, end);
}

std::size_t characterCount(std::string_view utf8) {
  if (utf8.empty()) return 0;
  bool asciiOnly = true;
  // Looks for a non-ASCII byte to see whether ICU is needed. CR LF is one character in two bytes:
  // "a\r\nb" has 4 bytes but 3 characters, so such text goes to ICU too.
  for (const char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) {
      asciiOnly = false;
      break;
    }
  // ASCII text without CR LF pairs has one character per byte.
  if (asciiOnly && utf8.find("\r\n") == std::string_view::npos) return utf8.size();

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> text(
      utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), &utext_close);
  if (U_FAILURE(status)) return utf8.size();
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
  if (U_FAILURE(status)) return utf8.size();
  ubrk_setUText(breaks.get(), text.get(), &status);
  if (U_FAILURE(status)) return utf8.size();
  std::size_t count = 0;
  // Starts at the boundary before the text; each further boundary closes one character.
  ubrk_first(breaks.get());
  while (ubrk_next(breaks.get()) != UBRK_DONE) ++count;
  return count;
}

} // namespace controllertext
