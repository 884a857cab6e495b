#pragma once
// Text measures of the browsing agent, in user-perceived characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace talvoagent {

std::size_t characterCount(std::string_view text);
// True when the text has more than `limit` characters; cheap for short texts.
bool exceedsCharacters(std::string_view text, std::size_t limit);
std::string firstCharacters(std::string_view text, std::size_t count);
// "sha256:" and 64 lower-case hexadecimal digits of the UTF-8 bytes.
std::string sha256Text(std::string_view bytes);
std::string lowercaseHex(const unsigned char* bytes, std::size_t count);

} // namespace talvoagent
