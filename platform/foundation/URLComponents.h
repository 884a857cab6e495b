#pragma once
// Builds a URL from parts. Fields hold percent-encoded text; the setters that
// take plain text encode it for their component.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"

namespace foundation {

class URLComponents {
public:
  URLComponents() = default;
  explicit URLComponents(const URL& url);
  // Nullopt when the text is not a strict RFC 3986 reference or its port is not a number up to 65535.
  static std::optional<URLComponents> parse(std::string_view text);

  std::optional<std::string> scheme;
  std::optional<std::string> percentEncodedUser;
  std::optional<std::string> percentEncodedPassword;
  std::optional<std::string> percentEncodedHost; // present exactly when there is an authority
  std::optional<std::int64_t> port;
  std::string percentEncodedPath;
  std::optional<std::string> percentEncodedQuery;
  std::optional<std::string> percentEncodedFragment;

  void setHost(std::optional<std::string_view> host);
  void setPath(std::string_view path);
  void setQuery(std::optional<std::string_view> query);
  void setFragment(std::optional<std::string_view> fragment);

  // Nullopt when there is no query; items as URL::queryItems.
  std::optional<std::vector<URLQueryItem>> queryItems() const;
  // Names and values are encoded with the query-item set, so "&", "=", "+"
  // and "#" inside them become "%26", "%3D", "%2B" and "%23". Nullopt removes the query.
  void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

  // The text of the parts, or nullopt when they cannot form a valid reference
  // (a path not starting with "/" after a host, a path starting with "//"
  // without one, an invalid scheme or character).
  std::optional<std::string> string() const;
  std::optional<URL> url() const;

  bool operator==(const URLComponents&) const = default;
};

} // namespace foundation
