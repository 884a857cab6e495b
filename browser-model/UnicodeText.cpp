/*
 * Tests and trims white space by decoding UTF-8 one code point at a time, and compares strings by
 * their NFC forms. Both comparisons skip normalisation for pure ASCII, which NFC leaves unchanged.
 */
#include "browser-model/UnicodeText.h"

#include "foundation/Utf8.h"

#include <memory>

#include <glib.h>
#include <unicode/uchar.h>

namespace ostrel::text {

bool isWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isNumeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  // Asks ICU, so non-ASCII digits and signs such as "½" (U+00BD) count too.
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Returns a view into `s`, so the caller must keep that text alive.
std::string_view trimmingWhiteSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const auto cp = foundation::decodeUtf8At(s, begin);
    if (!isWhiteSpace(cp.value)) break;
    begin += cp.length;
  }
  std::size_t end = s.size();
  // Stopping at `begin` makes all-blank text give an empty view.
  while (end > begin) {
    const auto cp = foundation::decodeUtf8Before(s, end);
    if (!isWhiteSpace(cp.value)) break;
    end -= cp.length;
  }
  return s.substr(begin, end - begin);
}

bool containsWhiteSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto cp = foundation::decodeUtf8At(s, i);
    if (isWhiteSpace(cp.value)) return true;
    i += cp.length;
  }
  return false;
}

namespace {
bool isAscii(std::string_view s) {
  for (char c : s) if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string normalized(std::string_view s) {
  std::unique_ptr<gchar, decltype(&g_free)> out(
      g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFC), g_free);
  // GLib returns null for invalid UTF-8; the raw bytes then stand in.
  return out ? std::string(out.get()) : std::string(s);
}
} // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
  // Identical bytes need no normalising; "é" as U+00E9 and as "e" plus U+0301 differ here but
  // match below.
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return normalized(a) == normalized(b);
}

// Only the sign of the result has meaning; zero means canonically equal.
int canonicalCompare(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return a.compare(b);
  // UTF-8 byte order is code point order.
  return normalized(a).compare(normalized(b));
}

} // namespace ostrel::text
