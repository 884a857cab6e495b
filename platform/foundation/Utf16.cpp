/*
 * Translates positions and text between UTF-8 and UTF-16. The position functions walk the UTF-8
 * text from its start, one code point at a time, so each call costs time linear in the distance
 * walked. Positions inside a code point round down to its start, and positions past the end give
 * the end.
 */
#include "foundation/Utf16.h"

#include "foundation/Utf8.h"

namespace foundation {
namespace {

std::size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

} // namespace

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeUtf8At(utf8, i);
    units += unitsOf(d.value);
    i += d.length;
  }
  return units;
}

std::size_t utf16OffsetToByte(std::string_view utf8, std::size_t utf16Offset) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto d = decodeUtf8At(utf8, i);
    // For "a", U+1F600, "b", offset 2 falls between the two surrogates: 1 + 2 > 2, so the result
    // is byte 1, where that character starts. Offset 3 gives byte 5.
    if (units + unitsOf(d.value) > utf16Offset) return i;
    units += unitsOf(d.value);
    i += d.length;
  }
  return i;
}

std::size_t byteToUtf16Offset(std::string_view utf8, std::size_t byteOffset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeUtf8At(utf8, i);
    // In the same text, byte 3 lies inside the four-byte character, and 1 + 4 > 3 returns unit 1.
    if (i + d.length > byteOffset) return units;
    units += unitsOf(d.value);
    i += d.length;
  }
  return units;
}

std::size_t utf16OffsetToCodePoint(std::string_view utf8, std::size_t utf16Offset) {
  std::size_t units = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeUtf8At(utf8, i);
    if (units + unitsOf(d.value) > utf16Offset) return points;
    units += unitsOf(d.value);
    ++points;
    i += d.length;
  }
  return points;
}

std::size_t codePointToUtf16Offset(std::string_view utf8, std::size_t codePointIndex) {
  std::size_t units = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i < utf8.size() && points < codePointIndex;) {
    const auto d = decodeUtf8At(utf8, i);
    units += unitsOf(d.value);
    ++points;
    i += d.length;
  }
  return units;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for valid text: one to three bytes make one unit, four bytes make two.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decodeUtf8At(utf8, i);
    if (d.value >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair 0xD83D
      // 0xDE00.
      const char32_t v = d.value - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.value));
    }
    i += d.length;
  }
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // The length test comes before the look at the next unit, so a high surrogate at the end is
    // treated as unpaired. Unpaired surrogates become U+FFFD one by one, and the unit after one is
    // still read on its own.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

} // namespace foundation
