/*
 * Cuts text without splitting what a reader sees as a character: prefixOfCharacters counts
 * grapheme clusters with ICU, and boundedForDisplay counts bytes.
 */
#include "ai/TalvoAIText.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "foundation/Utf8.h"

std::string_view prefixOfCharacters(std::string_view text, std::size_t count) {
  // Each character is at least one byte.
  if (text.size() <= count) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) ubrk_setUText(iterator, utext, &status);
  // Stays the whole length when ICU fails or the text runs out first, so the text is then returned
  // uncut.
  std::size_t end = text.size();
  if (U_SUCCESS(status)) {
    std::size_t steps = 0;
    int32_t boundary = ubrk_first(iterator);
    // With count 2, "e" plus a combining accent (3 bytes) and then "ab" has boundaries 0, 3, 4 and
    // 5; two steps stop at 4.
    while (steps < count && boundary != UBRK_DONE) {
      boundary = ubrk_next(iterator);
      ++steps;
    }
    // UTF-8 UText indexes are byte offsets.
    if (boundary != UBRK_DONE) end = static_cast<std::size_t>(boundary);
  }
  if (iterator) ubrk_close(iterator);
  if (utext) utext_close(utext);
  return text.substr(0, std::min(end, text.size()));
}

std::string boundedForDisplay(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return foundation::utf8Prefix(text, limit) + "…";
}
