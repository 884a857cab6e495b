/*
 * Turns a Location header into the next address to request and decides whether credentials may go
 * with it. The answered address and the resolved target pass the same parse, which accepts http or
 * https with a non-empty host, so the later host and scheme comparisons meet no null string.
 */
#include "runtime/HttpRedirect.h"

#include <libsoup/soup.h>

#include "runtime/GLibOwnership.h"

#include <memory>

namespace runtime {

namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using Uri = std::unique_ptr<GUri, UriUnref>;

Uri webURI(const std::string& text) { return Uri(parseWebURL(text)); }

} // namespace

GUri* parseWebURL(const std::string& text) {
  GUri* uri = g_uri_parse(text.c_str(), GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!uri) return nullptr;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  if (!web || !host || !*host) {
    g_uri_unref(uri);
    return nullptr;
  }
  return uri;
}

std::optional<HttpRedirectHop> httpRedirectHop(const std::string& answeredURL, const char* location) {
  if (!location || !*location) return std::nullopt;
  const GLibText resolved(g_uri_resolve_relative(answeredURL.c_str(), location, GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr));
  std::string next = resolved.str();
  const Uri nextURI = next.empty() ? nullptr : webURI(next);
  if (!nextURI) return std::nullopt;
  const Uri currentURI = webURI(answeredURL);
  // An answered address that does not parse leaves currentURI null, which makes sameHost false and
  // drops the credentials. Ports are not compared, so a hop to another port of the same host keeps
  // them, as does one from http to https.
  const bool sameHost =
      currentURI && g_ascii_strcasecmp(g_uri_get_host(currentURI.get()), g_uri_get_host(nextURI.get())) == 0;
  const bool leavesEncryption = currentURI && g_ascii_strcasecmp(g_uri_get_scheme(currentURI.get()), "https") == 0 &&
                                g_ascii_strcasecmp(g_uri_get_scheme(nextURI.get()), "https") != 0;
  return HttpRedirectHop{std::move(next), sameHost && !leavesEncryption};
}

bool isHttpRedirectStatus(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace runtime
