/*
 * Filters cookies down to those one request may carry and turns a list of them into header text.
 * cookies() drops candidates by expiry, secure flag, domain and path and sorts the rest;
 * headerValue() writes its list in the order given, so it expects that sorted result. The cookie
 * pointers stay borrowed: nothing here copies or frees a cookie.
 */
#include "web/cookies/CookieURLMatcher.h"

#include <glib.h>

#include <algorithm>

#include "foundation/AsciiText.h"

namespace {

bool expiredAt(SoupCookie* cookie, foundation::Date moment) {
  GDateTime* expires = soup_cookie_get_expires(cookie);
  if (!expires) return false; // lives until the browser quits
  const double seconds =
      static_cast<double>(g_date_time_to_unix(expires)) + g_date_time_get_microsecond(expires) / 1'000'000.0;
  // An expiry equal to the moment already counts as expired.
  return seconds <= moment.timeIntervalSince1970();
}

// Counts UTF-8 characters, not bytes; a null path has length 0.
std::size_t characterCount(const char* text) { return text ? g_utf8_strlen(text, -1) : 0; }

} // namespace

std::vector<SoupCookie*> CookieURLMatcher::cookies(const foundation::URL& url,
                                                   const std::vector<SoupCookie*>& candidates,
                                                   foundation::Date moment) {
  const auto host = url.lowercasedHost();
  if (!host || host->empty()) return {};
  // The undecoded path stands in when decoding gives no value.
  std::string path = url.decodedPath().value_or(url.path());
  if (path.empty()) path = "/";
  const bool secureRequest = url.lowercasedScheme().value_or("") == "https";

  std::vector<SoupCookie*> kept;
  for (SoupCookie* cookie : candidates) {
    if (!cookie || expiredAt(cookie, moment)) continue;
    if (soup_cookie_get_secure(cookie) && !secureRequest) continue;
    const char* domain = soup_cookie_get_domain(cookie);
    if (!domainMatches(*host, domain ? domain : "")) continue;
    const char* cookiePath = soup_cookie_get_path(cookie);
    if (!pathMatches(path, cookiePath ? cookiePath : "")) continue;
    kept.push_back(cookie);
  }
  std::stable_sort(kept.begin(), kept.end(), [](SoupCookie* a, SoupCookie* b) {
    return characterCount(soup_cookie_get_path(a)) > characterCount(soup_cookie_get_path(b));
  });
  return kept;
}

bool CookieURLMatcher::domainMatches(std::string_view host, std::string_view cookieDomain) {
  // Read before the trim below takes the leading dot away.
  const bool coversSubdomains = cookieDomain.starts_with('.');
  const std::string domain = foundation::asciiLowercased(foundation::trimmingCharacters(cookieDomain, "."));
  if (domain.empty()) return false;
  if (host == domain) return true;
  // The suffix must begin at a label: for .example.com, a.example.com passes and badexample.com
  // does not.
  return coversSubdomains && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool CookieURLMatcher::pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  // An empty or relative cookie path counts as "/", which covers any path starting with a slash.
  const std::string_view prefix = cookiePath.starts_with('/') ? cookiePath : std::string_view("/");
  if (requestPath == prefix) return true;
  if (!requestPath.starts_with(prefix)) return false;
  if (prefix.ends_with('/')) return true;
  // Matches whole segments: /docs covers /docs/a but not /docsets. The index is in range, as equal
  // paths returned above.
  return requestPath[prefix.size()] == '/';
}

std::optional<std::string> CookieURLMatcher::headerValue(const std::vector<SoupCookie*>& cookies) {
  if (cookies.empty()) return std::nullopt;
  GSList* list = nullptr;
  // Prepending from the back leaves the list in the vector's order.
  for (auto it = cookies.rbegin(); it != cookies.rend(); ++it) list = g_slist_prepend(list, *it);
  char* header = soup_cookies_to_cookie_header(list);
  // Frees the list nodes only, not the cookies.
  g_slist_free(list);
  std::optional<std::string> value;
  if (header && *header) value = header;
  g_free(header);
  return value;
}
