/*
 * Turns raw sign-in strings into text fit for display: a realm sent by a server, and captions in
 * the system's language. A realm passes through three steps in a fixed order: repair the UTF-8 and
 * strip characters, trim separators at both ends, then cut by grapheme cluster. The later steps
 * walk the bytes as UTF-8 without checking, so they rely on the first one having made them valid.
 */
#include "web/auth/HTTPAuthenticationText.h"

#include <glib.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "language/AppLanguage.h"
#include "language/StringTables.h"
#include "runtime/GLibOwnership.h"

namespace {

bool isControlOrFormat(gunichar c) {
  const GUnicodeType type = g_unichar_type(c);
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

bool isSpaceSeparator(gunichar c) {
  const GUnicodeType type = g_unichar_type(c);
  return type == G_UNICODE_SPACE_SEPARATOR || type == G_UNICODE_LINE_SEPARATOR ||
         type == G_UNICODE_PARAGRAPH_SEPARATOR;
}

// The realm comes from a header, so it may not be valid UTF-8: invalid bytes
// become U+FFFD rather than being dropped.
std::string withoutControlCharacters(std::string_view text) {
  // A NUL byte counts as invalid here and is replaced too, so the loop's stop at NUL is the real
  // end of the text.
  const runtime::GLibText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  std::string out;
  for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (isControlOrFormat(c)) continue;
    char buffer[6];
    // g_unichar_to_utf8 writes up to six bytes and no terminator, so the returned length is what
    // bounds the append.
    out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
  }
  return out;
}

// Needs valid UTF-8 and returns a view into text, whose owner must outlive it. Two spaces, "a" and
// one space give begin 2 and end 3, so one byte is left.
std::string_view trimmedSpaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const gunichar c = g_utf8_get_char(text.data() + begin);
    if (!isSpaceSeparator(c)) break;
    begin = static_cast<std::size_t>(g_utf8_next_char(text.data() + begin) - text.data());
  }
  std::size_t end = text.size();
  while (end > begin) {
    const gchar* previous = g_utf8_find_prev_char(text.data() + begin, text.data() + end);
    if (!previous || !isSpaceSeparator(g_utf8_get_char(previous))) break;
    end = static_cast<std::size_t>(previous - text.data());
  }
  return text.substr(begin, end - begin);
}

// Byte length of the first `limit` extended grapheme clusters of text.
std::size_t prefixOfCharacters(std::string_view text, std::size_t limit) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  // The full length stands when the text has fewer clusters than the limit.
  std::size_t end = text.size();
  if (U_SUCCESS(status)) {
    ubrk_setUText(breaks, utext, &status);
    std::size_t count = 0;
    ubrk_first(breaks);
    for (int32_t boundary = ubrk_next(breaks); U_SUCCESS(status) && boundary != UBRK_DONE;
         boundary = ubrk_next(breaks)) {
      // Boundaries are cluster ends: for "e", a combining acute accent and "x" with limit 1, the
      // first boundary is 3, so the accent stays with its letter.
      if (++count == limit) {
        end = static_cast<std::size_t>(boundary); // UTF-8 UText indexes are byte offsets
        break;
      }
    }
  }
  ubrk_close(breaks);
  utext_close(utext);
  return end;
}

} // namespace

std::optional<std::string> httpAuthenticationDisplayRealm(const std::optional<std::string>& realm) {
  if (!realm) return std::nullopt;
  // Stripping comes before trimming because an invisible character at the edge would otherwise
  // shield the spaces behind it. The string is a named local because trimmed points into it.
  const std::string cleaned = withoutControlCharacters(*realm);
  const std::string_view trimmed = trimmedSpaces(cleaned);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed.substr(0, prefixOfCharacters(trimmed, httpAuthenticationRealmCharacterLimit)));
}

std::string systemLanguageText(std::string_view key, std::string_view fallback) {
  const std::string tag = AppLanguage::resolvedTag("", AppLanguage::systemPreferredLanguages());
  const auto& table = stringtables::table(tag);
  // Only a missing key leads to the fallback; an entry that exists is returned as it is, even if
  // empty.
  if (auto found = table.find(key); found != table.end()) return found->second;
  return std::string(fallback);
}
