/*
 * Walks, checks, builds and cuts UTF-8 text. decodeUtf8At holds the rules for a well-formed
 * character; isUtf8 and the backward step decodeUtf8Before both rely on it, so they agree on what
 * is malformed. appendUtf8 encodes without such checks, and utf8Prefix looks just at the
 * continuation bits.
 */
#include "foundation/Utf8.h"

namespace foundation {

Utf8CodePoint decodeUtf8At(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; minimum = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; minimum = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; minimum = 0x10000; }
  else return {0xFFFD, 1};
  // The last byte needed is at i + extra, so a character cut off by the end reads as one malformed
  // byte.
  if (i + extra >= s.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed too: C0 80 yields 0, below
  // the two-byte minimum 0x80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, extra + 1};
}

bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto decoded = decodeUtf8At(s, i);
    // A real U+FFFD takes three bytes; one byte means a malformed one.
    if (decoded.value == 0xFFFD && decoded.length == 1) return false;
    i += decoded.length;
  }
  return true;
}

Utf8CodePoint decodeUtf8Before(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  // Step back over at most three continuation bytes to a lead byte.
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  const auto cp = decodeUtf8At(s, start);
  // For 41 80 the step back lands on 41, whose length 1 falls short of end, so the stray 80 counts
  // alone.
  if (start + cp.length == end) return cp;
  return {0xFFFD, 1};
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8Prefix(std::string_view s, std::size_t bytes) {
  if (s.size() <= bytes) return std::string(s);
  // s[end] is the first byte left out: E2 82 AC cut at 2 backs up to 0.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end));
}

} // namespace foundation
