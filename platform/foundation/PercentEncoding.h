#pragma once
// Percent-encoding per RFC 3986, by component. Encoders write upper-case hex
// digits and encode each UTF-8 byte of a character outside the allowed set.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

enum class URLCharacterSet {
  user,      // unreserved, sub-delims
  password,  // unreserved, sub-delims
  host,      // unreserved, sub-delims
  path,      // pchar and "/"
  query,     // pchar, "/" and "?"
  fragment,  // pchar, "/" and "?"
  queryItem, // query set without "&", "=" and "+", so items split and decode back exactly
};

bool isUnreserved(char c);
bool isSubDelimiter(char c);
bool isHexDigit(char c);
bool isAllowed(char c, URLCharacterSet set);

std::string percentEncode(std::string_view text, URLCharacterSet allowed);

// Decodes every "%XY" into text. Returns nullopt when a "%" is not followed by
// two hex digits or the decoded bytes are not valid UTF-8 (NUL included).
std::optional<std::string> percentDecode(std::string_view text);

// Decodes every "%XY" into the byte it names, whatever bytes result: for binary
// payloads such as data: images. Nullopt only when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecodeBytes(std::string_view text);

} // namespace foundation
