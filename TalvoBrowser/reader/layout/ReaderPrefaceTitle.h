#pragma once
// The title of the opening chapter of a book: whether a heading already names
// a preface, and what an unnamed opening chapter is called.
#include <string>
#include <string_view>

namespace reader {

bool isReaderPrefaceTitle(std::string_view title);
// "Preface" in English, or the Chinese word for Chinese texts, from the string
// tables; built-in words when a table lacks the key.
std::string localizedReaderPrefaceTitle(std::string_view text);

} // namespace reader
