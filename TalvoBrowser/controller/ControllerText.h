#pragma once
// Small text helpers shared by the binding parsers and profile validation.
#include <cstddef>
#include <string>
#include <string_view>

namespace controllertext {

// Drops white space and line breaks (Unicode Z* categories, U+0009...U+000D,
// U+0085) from both ends.
std::string_view trimmed(std::string_view text);

// User-perceived characters (extended grapheme clusters). Invalid UTF-8
// counts each undecodable byte as one character.
std::size_t characterCount(std::string_view utf8);

// The first `count` user-perceived characters of the text (all of it when shorter).
std::string_view prefix(std::string_view utf8, std::size_t count);

} // namespace controllertext
