#include "browser-model/UnicodeText.h"

#include <memory>

#include <glib.h>
#include <unicode/uchar.h>

namespace ostrel::text {

CodePoint decodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; minimum = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; minimum = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; minimum = 0x10000; }
  else return {0xFFFD, 1};
  if (i + static_cast<std::size_t>(extra) >= s.size()) return {0xFFFD, 1};
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, static_cast<std::size_t>(extra) + 1};
}

CodePoint decodeBefore(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  // Step back over at most three continuation bytes to a lead byte.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  const auto cp = decodeAt(s, start);
  if (start + cp.length == end) return cp;
  return {0xFFFD, 1};
}

bool isWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isNumeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string_view trimmingWhiteSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const auto cp = decodeAt(s, begin);
    if (!isWhiteSpace(cp.value)) break;
    begin += cp.length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const auto cp = decodeBefore(s, end);
    if (!isWhiteSpace(cp.value)) break;
    end -= cp.length;
  }
  return s.substr(begin, end - begin);
}

bool containsWhiteSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto cp = decodeAt(s, i);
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
  return out ? std::string(out.get()) : std::string(s);
}
} // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return normalized(a) == normalized(b);
}

int canonicalCompare(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return a.compare(b);
  // UTF-8 byte order is code point order.
  return normalized(a).compare(normalized(b));
}

} // namespace ostrel::text
