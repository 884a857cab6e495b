#include "foundation/Utf16.h"

namespace foundation {
namespace {

struct Decoded {
  char32_t codePoint;
  std::size_t byteLength; // at least 1
};

// Decodes one UTF-8 sequence; malformed input yields U+FFFD over one byte.
Decoded decodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; minimum = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; minimum = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; minimum = 0x10000; }
  else return {0xFFFD, 1};
  if (i + extra >= s.size()) return {0xFFFD, 1};
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, static_cast<std::size_t>(extra) + 1};
}

std::size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

} // namespace

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeAt(utf8, i);
    units += unitsOf(d.codePoint);
    i += d.byteLength;
  }
  return units;
}

std::size_t utf16OffsetToByte(std::string_view utf8, std::size_t utf16Offset) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto d = decodeAt(utf8, i);
    if (units + unitsOf(d.codePoint) > utf16Offset) return i;
    units += unitsOf(d.codePoint);
    i += d.byteLength;
  }
  return i;
}

std::size_t byteToUtf16Offset(std::string_view utf8, std::size_t byteOffset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeAt(utf8, i);
    if (i + d.byteLength > byteOffset) return units;
    units += unitsOf(d.codePoint);
    i += d.byteLength;
  }
  return units;
}

std::size_t utf16OffsetToCodePoint(std::string_view utf8, std::size_t utf16Offset) {
  std::size_t units = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeAt(utf8, i);
    if (units + unitsOf(d.codePoint) > utf16Offset) return points;
    units += unitsOf(d.codePoint);
    ++points;
    i += d.byteLength;
  }
  return points;
}

std::size_t codePointToUtf16Offset(std::string_view utf8, std::size_t codePointIndex) {
  std::size_t units = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i < utf8.size() && points < codePointIndex;) {
    const auto d = decodeAt(utf8, i);
    units += unitsOf(d.codePoint);
    ++points;
    i += d.byteLength;
  }
  return units;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeAt(utf8, i);
    if (d.codePoint >= 0x10000) {
      const char32_t v = d.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.codePoint));
    }
    i += d.byteLength;
  }
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

} // namespace foundation
