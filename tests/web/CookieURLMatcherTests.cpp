/*
 * Checks which cookies are picked for a URL and in what order, and that a weak reference empties
 * when its last owner goes. Cookies are owned by a vector of smart pointers and lent to the
 * matcher as raw pointers, so that vector has to outlive each call. Expiry is judged against one
 * fixed instant handed in as an argument, which keeps the results the same on any day.
 */
#include <gtest/gtest.h>

#include <memory>

#include "web/cookies/CookieURLMatcher.h"
#include "web/cookies/WeakReference.h"

namespace {

struct CookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using Cookie = std::unique_ptr<SoupCookie, CookieFree>;

const foundation::Date now(1'700'000'000);

// The max age of -1 makes a session cookie, so only a given `expires` lets it run out. The value
// is "1" throughout, which is what the header check below shows.
Cookie cookie(const char* name, const char* domain, const char* path, bool secure = false,
              std::optional<double> expires = std::nullopt) {
  Cookie made(soup_cookie_new(name, "1", domain, path, -1));
  soup_cookie_set_secure(made.get(), secure);
  if (expires) {
    // The cast drops any fraction of a second. The cookie keeps its own hold on the date, so the
    // local reference is released here.
    GDateTime* date = g_date_time_new_from_unix_utc(static_cast<gint64>(*expires));
    soup_cookie_set_expires(made.get(), date);
    g_date_time_unref(date);
  }
  return made;
}

// The address must parse, as the result is dereferenced unchecked. Names are copied into strings
// and do not depend on the cookies afterwards.
std::vector<std::string> namesFor(const std::string& address, const std::vector<Cookie>& cookies) {
  std::vector<SoupCookie*> candidates;
  for (const auto& each : cookies) candidates.push_back(each.get());
  std::vector<std::string> names;
  for (SoupCookie* kept : CookieURLMatcher::cookies(*foundation::URL::parse(address), candidates, now)) {
    names.push_back(soup_cookie_get_name(kept));
  }
  return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(CookieURLMatcher, DomainAndPathRules) {
  struct DomainCase {
    const char* host;
    const char* domain;
    bool matches;
  };
  // A leading dot admits the host itself and its subdomains, whatever the case; without one only
  // the same host matches. "badexample.com" ends in the right letters but not at a label boundary.
  // A trailing dot is ignored, while a domain that is empty or all dots matches nothing.
  const DomainCase domains[] = {
      {"example.com", ".example.com", true},
      {"a.example.com", ".example.com", true},
      {"b.a.example.com", ".Example.COM", true},
      {"badexample.com", ".example.com", false},
      {"example.com", "example.com", true},
      {"a.example.com", "example.com", false},
      {"example.com", "...", false},
      {"example.com", "", false},
      {"example.com", "example.com.", true},
  };
  for (const auto& each : domains) {
    EXPECT_EQ(CookieURLMatcher::domainMatches(each.host, each.domain), each.matches) << each.host << " " << each.domain;
  }
  struct PathCase {
    const char* request;
    const char* cookie;
    bool matches;
  };
  // A prefix counts only up to a slash: "/docs" covers "/docs/a" but not "/docsx". A cookie path
  // that does not start with a slash restricts nothing.
  const PathCase paths[] = {
      {"/docs", "/docs", true},   {"/docs/", "/docs", true},       {"/docs/a", "/docs", true},
      {"/docsx", "/docs", false}, {"/docs/a", "/docs/", true},     {"/docs", "/docs/", false},
      {"/anything", "", true},    {"/anything", "relative", true},
  };
  for (const auto& each : paths) {
    EXPECT_EQ(CookieURLMatcher::pathMatches(each.request, each.cookie), each.matches)
        << each.request << " " << each.cookie;
  }
}

TEST(CookieURLMatcher, PicksByHostSecurityExpiryAndOrdersLongestPathFirst) {
  std::vector<Cookie> cookies;
  cookies.push_back(cookie("root", "example.com", "/"));
  cookies.push_back(cookie("deep", "example.com", "/a/b"));
  cookies.push_back(cookie("mid", "example.com", "/a"));
  cookies.push_back(cookie("root2", ".example.com", "/"));
  cookies.push_back(cookie("secure", "example.com", "/", true));
  // An expiry equal to `now` already counts as expired; the next cookie, 60 seconds later, is
  // still kept.
  cookies.push_back(cookie("expiresNow", "example.com", "/", false, now.timeIntervalSince1970()));
  cookies.push_back(cookie("expiresLater", "example.com", "/", false, now.timeIntervalSince1970() + 60));
  cookies.push_back(cookie("sub", "a.example.com", "/"));

  EXPECT_EQ(namesFor("https://Example.com", cookies), (Names{"root", "root2", "secure", "expiresLater"}));
  EXPECT_EQ(namesFor("HTTPS://example.com/a/b/c", cookies),
            (Names{"deep", "mid", "root", "root2", "secure", "expiresLater"}));
  // For "/a" the path "/a/b" is too deep and the secure cookie needs https. "mid" leads with the
  // longer path, and cookies with equal paths stay in the order they were added.
  EXPECT_EQ(namesFor("http://example.com/a", cookies), (Names{"mid", "root", "root2", "expiresLater"}));
  EXPECT_EQ(namesFor("ftp://example.com/", cookies), (Names{"root", "root2", "expiresLater"}));
  EXPECT_EQ(namesFor("http://a.example.com/", cookies), (Names{"root2", "sub"}));
  // Neither address has a host for a cookie's domain to match.
  EXPECT_EQ(namesFor("data:text/plain,hi", cookies), Names{});
  EXPECT_EQ(namesFor("file:///a", cookies), Names{});

  // The header keeps the order it is given, here "mid" before "root". An empty list gives no
  // header at all, not an empty string.
  std::vector<SoupCookie*> two = {cookies[2].get(), cookies[0].get()};
  EXPECT_EQ(CookieURLMatcher::headerValue(two), "mid=1; root=1");
  EXPECT_EQ(CookieURLMatcher::headerValue({}), std::nullopt);
}

TEST(WeakReference, ValueIsGoneOnceTheOwnersAre) {
  auto object = std::make_shared<int>(7);
  WeakReference<int> reference(object);
  ASSERT_NE(reference.value(), nullptr);
  EXPECT_EQ(*reference.value(), 7);
  object.reset();
  EXPECT_EQ(reference.value(), nullptr);
}
