#pragma once
// Text helpers of the filter translator: line splitting and trimming by the
// Unicode break and space classes, working on UTF-8 bytes.
#include <functional>
#include <string_view>

namespace adblocktext {

// Calls visit for every non-empty line; a CR LF pair is one break. Stops early
// when visit returns false.
void forEachLine(std::string_view text, const std::function<bool(std::string_view)>& visit);

// The same, with the number (from 1) of the line an editor shows it on: only
// LF, CR, CR LF and U+2029 start a new one there.
void forEachNumberedLine(std::string_view text, const std::function<bool(std::string_view, std::size_t)>& visit);

// Without white space, line breaks and Unicode space separators at either end.
std::string_view trim(std::string_view text);

bool isAscii(std::string_view text);

// Well-formed UTF-8; unlike GLib's check, U+0000 is a character like any other.
bool isUtf8(std::string_view text);

} // namespace adblocktext
