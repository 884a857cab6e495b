#pragma once
// Strict RFC 3986 reference parser shared by URL and URLComponents. Spans are
// offsets into the parsed text so that parsed values stay valid when copied.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace foundation::detail {

struct Span {
  std::size_t begin = 0;
  std::size_t length = 0;
  bool present = false;

  std::string_view in(std::string_view text) const { return text.substr(begin, length); }
};

struct ReferenceParts {
  Span scheme;
  Span authority; // without the leading "//"; present when the reference has one
  Span user;
  Span password;
  Span host;
  Span port;
  Span path{0, 0, true}; // always present, may be empty
  Span query;
  Span fragment;
};

// Nullopt unless the whole text is a valid URI-reference: ASCII only, every
// character allowed in its component, every "%" followed by two hex digits.
std::optional<ReferenceParts> parseReference(std::string_view text);

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path);

} // namespace foundation::detail
