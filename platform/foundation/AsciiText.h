#pragma once
// Locale-free ASCII text helpers: only 'A'-'Z' and 'a'-'z' change case, every
// other byte (UTF-8 sequences included) stays as it is. For Unicode case and
// white space use ICU or the Unicode text helpers instead.
#include <string>
#include <string_view>

namespace foundation {

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline constexpr std::string_view asciiWhiteSpace = " \t\n\v\f\r";

constexpr char asciiLowercased(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUppercased(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);

// `text` without the bytes of `characters` at either end.
std::string_view trimmingCharacters(std::string_view text, std::string_view characters);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool hasPrefixIgnoringAsciiCase(std::string_view text, std::string_view prefix);

} // namespace foundation
