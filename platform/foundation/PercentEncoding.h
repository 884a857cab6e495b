#pragma once
// Percent-encoding per RFC 3986, by component. Encoders write upper-case hex
// digits and encode each UTF-8 byte of a character outside the allowed set.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

enum class URLCharacterSet {
  user,       // unreserved, sub-delims
  password,   // unreserved, sub-delims
  host,       // unreserved, sub-delims
  path,       // pchar and "/"
  query,      // pchar, "/" and "?"
  fragment,   // pchar, "/" and "?"
  queryItem,  // query set without "&", "=" and "+", so items split and decode back exactly
};

bool isUnreserved(char c);
bool isSubDelimiter(char c);
bool isHexDigit(char c);
bool isAllowed(char c, URLCharacterSet set);

std::string percentEncode(std::string_view text, URLCharacterSet allowed);

// Decodes every "%XY". Returns nullopt when a "%" is not followed by two hex
// digits or the decoded bytes are not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

} // namespace foundation
