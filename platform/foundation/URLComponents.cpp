/*
 * Converts between a URL and separately editable fields. The constructor and parse fill the fields
 * from a URL, the setters encode plain text into them, and string() joins them again. Direct
 * assignment to a field is unchecked, so string() refuses combinations that would read differently
 * and parses its own result to compare it with the fields.
 */
#include "foundation/URLComponents.h"

#include "foundation/PercentEncoding.h"

namespace foundation {

URLComponents::URLComponents(const URL& url)
    : scheme(url.scheme()),
      percentEncodedUser(url.user()),
      percentEncodedPassword(url.password()),
      percentEncodedHost(url.host()),
      port(url.port()),
      percentEncodedPath(url.path()),
      percentEncodedQuery(url.query()),
      percentEncodedFragment(url.fragment()) {}

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
  const auto url = URL::parse(text);
  if (!url) return std::nullopt;
  URLComponents components(*url);
  const auto parts = detail::parseReference(text);
  if (parts->port.present && parts->port.length > 0 && !components.port) return std::nullopt;
  return components;
}

void URLComponents::setHost(std::optional<std::string_view> host) {
  if (!host) {
    percentEncodedHost.reset();
    return;
  }
  percentEncodedHost = percentEncode(*host, URLCharacterSet::host);
}

void URLComponents::setPath(std::string_view path) { percentEncodedPath = percentEncode(path, URLCharacterSet::path); }

void URLComponents::setQuery(std::optional<std::string_view> query) {
  if (!query) {
    percentEncodedQuery.reset();
    return;
  }
  percentEncodedQuery = percentEncode(*query, URLCharacterSet::query);
}

void URLComponents::setFragment(std::optional<std::string_view> fragment) {
  if (!fragment) {
    percentEncodedFragment.reset();
    return;
  }
  percentEncodedFragment = percentEncode(*fragment, URLCharacterSet::fragment);
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
  if (!percentEncodedQuery) return std::nullopt;
  // The leading "?" makes a reference out of the query alone, so URL can do the splitting. A
  // present but empty query gives an empty list, not nullopt.
  const auto url = URL::parse("?" + *percentEncodedQuery);
  if (!url) return std::nullopt;
  return url->queryItems();
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
  if (!items) {
    percentEncodedQuery.reset();
    return;
  }
  // An empty list leaves a present but empty query, which string() writes as a bare "?".
  std::string query;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const auto& item = (*items)[i];
    if (i > 0) query.push_back('&');
    query += percentEncode(item.name, URLCharacterSet::queryItem);
    if (item.value) {
      query.push_back('=');
      query += percentEncode(*item.value, URLCharacterSet::queryItem);
    }
  }
  percentEncodedQuery = std::move(query);
}

std::optional<std::string> URLComponents::string() const {
  const bool hasAuthority = percentEncodedHost.has_value();
  if (hasAuthority && !percentEncodedPath.empty() && !percentEncodedPath.starts_with("/")) return std::nullopt;
  // Without a host, "//x" would be read back as an authority.
  if (!hasAuthority && percentEncodedPath.starts_with("//")) return std::nullopt;
  if (!hasAuthority && (percentEncodedUser || percentEncodedPassword || port)) return std::nullopt;
  if (!scheme && !hasAuthority) {
    // With neither scheme nor host, "a:b/c" would be read back as having the scheme "a". A colon
    // after the first slash, as in "a/b:c", cannot be mistaken for one.
    const auto firstSegment = std::string_view(percentEncodedPath).substr(0, percentEncodedPath.find('/'));
    if (firstSegment.find(':') != std::string_view::npos) return std::nullopt;
  }
  std::string text;
  if (scheme) {
    if (scheme->empty()) return std::nullopt;
    text += *scheme;
    text.push_back(':');
  }
  if (hasAuthority) {
    text += "//";
    if (percentEncodedUser || percentEncodedPassword) {
      text += percentEncodedUser.value_or("");
      if (percentEncodedPassword) text += ":" + *percentEncodedPassword;
      text.push_back('@');
    }
    text += *percentEncodedHost;
    if (port) text += ":" + std::to_string(*port);
  }
  text += percentEncodedPath;
  if (percentEncodedQuery) text += "?" + *percentEncodedQuery;
  if (percentEncodedFragment) text += "#" + *percentEncodedFragment;

  // The parts must come back out of the text unchanged.
  const auto reparsed = parse(text);
  // Catches delimiters stored inside a field: a query "a#b" comes back as query "a" and fragment
  // "b", and a host "h:80" as host "h" with a port. A negative or too large port already fails in
  // parse.
  if (!reparsed || reparsed->scheme != scheme || reparsed->percentEncodedHost != percentEncodedHost ||
      reparsed->percentEncodedPath != percentEncodedPath || reparsed->percentEncodedQuery != percentEncodedQuery ||
      reparsed->percentEncodedFragment != percentEncodedFragment || reparsed->port != port) {
    return std::nullopt;
  }
  return text;
}

std::optional<URL> URLComponents::url() const {
  const auto text = string();
  if (!text) return std::nullopt;
  return URL::parse(*text);
}

} // namespace foundation
