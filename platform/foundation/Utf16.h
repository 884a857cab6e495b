#pragma once
// Text positions are counted in UTF-16 units across the program; Pango counts
// bytes and espeak-ng counts code points. Every conversion goes through here.
#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// Number of UTF-16 units needed for the UTF-8 text. Invalid bytes count as one
// unit each (they would be replaced by U+FFFD).
std::size_t utf16Length(std::string_view utf8);

// Byte offset in the UTF-8 text of the given UTF-16 offset. An offset inside a
// surrogate pair or past the end clamps to the start of that character / the end.
std::size_t utf16OffsetToByte(std::string_view utf8, std::size_t utf16Offset);

// UTF-16 offset of a byte offset (clamped to the end; a byte inside a
// character counts from that character's start).
std::size_t byteToUtf16Offset(std::string_view utf8, std::size_t byteOffset);

// Code point index of a UTF-16 offset, and back.
std::size_t utf16OffsetToCodePoint(std::string_view utf8, std::size_t utf16Offset);
std::size_t codePointToUtf16Offset(std::string_view utf8, std::size_t codePointIndex);

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

} // namespace foundation
