/*
 * Measures and cuts text by what a reader sees as one character, and writes bytes as hexadecimal
 * or as a SHA-256 label. Character counts come from ICU's break iterator, with shortcuts that
 * avoid it for plain ASCII and for texts whose byte length already settles the question.
 */
#include "ai/agent/TalvoAgentText.h"

#include <glib.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <array>

#include "ai/TalvoAIText.h"

namespace talvoagent {

std::size_t characterCount(std::string_view text) {
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // CR LF is one character even in ASCII.
  if (ascii && text.find('\r') == std::string_view::npos) return text.size();
  // ICU calls do nothing once status holds a failure, so one check after them is enough.
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) ubrk_setUText(iterator, utext, &status);
  std::size_t count = 0;
  if (U_SUCCESS(status)) {
    // Each boundary after the start closes one character: "a\r\nb" has 4 bytes and gives 3.
    ubrk_first(iterator);
    while (ubrk_next(iterator) != UBRK_DONE) ++count;
  } else {
    // Without ICU the byte count stands in; it can exceed the character count but not fall below
    // it.
    count = text.size();
  }
  if (iterator) ubrk_close(iterator);
  if (utext) utext_close(utext);
  return count;
}

bool exceedsCharacters(std::string_view text, std::size_t limit) {
  // A character is at least one byte.
  if (text.size() <= limit) return false;
  return characterCount(text) > limit;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
  return std::string(prefixOfCharacters(text, count));
}

std::string lowercaseHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t index = 0; index < count; ++index) {
    // High half first: 0xaf becomes "af".
    out += digits[bytes[index] >> 4];
    out += digits[bytes[index] & 0x0f];
  }
  return out;
}

std::string sha256Text(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  std::array<guint8, 32> digest{};
  // Goes in as the buffer's capacity and comes back as the digest's length, 32.
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  return "sha256:" + lowercaseHex(digest.data(), length);
}

} // namespace talvoagent
