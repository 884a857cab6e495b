#pragma once
// Picks the cookies a request the browser makes itself on a page's behalf
// must carry, from everything the page's cookie store holds, in the order
// they go into the Cookie header. Every cookie the browser attaches by its own
// code goes through here, so one rule holds for all of them. Pure functions;
// any thread.
#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/URL.h"

struct CookieURLMatcher {
  // The cookies that apply to the address at the given moment, longest path
  // first (equal lengths keep their given order). Returns the same objects.
  static std::vector<SoupCookie*> cookies(const foundation::URL& url, const std::vector<SoupCookie*>& candidates,
                                          foundation::Date moment);
  // host: already lower case. A leading "." makes a cookie for the domain and
  // every name below it; without one the cookie is for that host only.
  static bool domainMatches(std::string_view host, std::string_view cookieDomain);
  static bool pathMatches(std::string_view requestPath, std::string_view cookiePath);

  // The value of a Cookie header for the cookies, or none for an empty list.
  static std::optional<std::string> headerValue(const std::vector<SoupCookie*>& cookies);
};
