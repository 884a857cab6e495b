/*
 * Reduces web addresses to a normalized origin and path and tests them against a rule. Matching is
 * plain string comparison, so both sides must be in the same normal form: pages are converted on
 * the way in, while a rule must already be stored that way, which isValid() enforces. originOf()
 * and normalizedPathPrefix() serve both sides and have to stay common to them.
 */
#include "controller/ControllerMatchRule.h"

#include <fmt/core.h>

#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"

namespace {

// Gives nothing for schemes other than http and https or for a missing host. A port is dropped
// only when it is the default of its own scheme: http on 80 loses it, http on 443 keeps ":443".
std::optional<std::string> originOf(const foundation::URLComponents& components) {
  if (!components.scheme) return std::nullopt;
  const std::string scheme = foundation::asciiLowercased(*components.scheme);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!components.percentEncodedHost) return std::nullopt;
  const std::string host = foundation::asciiLowercased(*components.percentEncodedHost);
  if (host.empty()) return std::nullopt;
  // An address carrying a user name or password has no origin here, so it matches no rule.
  if (components.percentEncodedUser || components.percentEncodedPassword) return std::nullopt;
  std::string origin = scheme + "://" + host;
  if (components.port) {
    const bool defaultPort = (scheme == "http" && *components.port == 80) || (scheme == "https" && *components.port == 443);
    if (!defaultPort) origin += fmt::format(":{}", *components.port);
  }
  return origin;
}

// The path as the page shows it: percent-decoded where that gives UTF-8.
std::string pagePath(const foundation::URL& url) { return url.decodedPath().value_or(url.path()); }

} // namespace

std::optional<std::string> ControllerMatchRule::normalizedOrigin(const foundation::URL& url) {
  return originOf(foundation::URLComponents(url.absoluteURL()));
}

std::optional<std::string> ControllerMatchRule::normalizedOrigin(std::string_view urlText) {
  const auto components = foundation::URLComponents::parse(urlText);
  if (!components) return std::nullopt;
  return originOf(*components);
}

// An empty path becomes "/", and "/play//" becomes "/play". The size test keeps the last
// character, so "///" ends as "/" and not as an empty string.
std::string ControllerMatchRule::normalizedPathPrefix(std::string_view path) {
  std::string result = path.empty() ? std::string("/") : std::string(path);
  while (result.size() >= 2 && result.back() == '/') result.pop_back();
  return result;
}

ControllerPageContext ControllerMatchRule::pageContext(const foundation::URL& url, bool includesPath) {
  ControllerPageContext context;
  context.origin = normalizedOrigin(url);
  if (context.origin && includesPath) context.path = normalizedPathPrefix(pagePath(url));
  return context;
}

bool ControllerMatchRule::isValid() const {
  if (origin.size() > maximumOriginBytes) return false;
  const auto components = foundation::URLComponents::parse(origin);
  if (!components) return false;
  const auto normalized = originOf(*components);
  // Normalizing again must change nothing, which refuses upper-case letters and a spelled-out
  // default port.
  if (!normalized || *normalized != origin) return false;
  if (!components->percentEncodedPath.empty() || components->percentEncodedQuery ||
      components->percentEncodedFragment)
    return false;
  if (pathPrefix) {
    const std::string& prefix = *pathPrefix;
    if (prefix.size() > maximumPathPrefixBytes || prefix.empty() || prefix.front() != '/') return false;
    if (prefix.find_first_of("?#") != std::string::npos) return false;
    // pathMatches() relies on this: it expects the slash right after the prefix, so a prefix
    // stored as "/play/" would miss "/play/1".
    if (normalizedPathPrefix(prefix) != prefix) return false;
  }
  return true;
}

// The prefix must end at a segment border: "/play" covers "/play" and "/play/1" but not "/player",
// whose character at index 5 is "e". A prefix of "/" returns early because the border test would
// look for a second slash.
bool ControllerMatchRule::pathMatches(std::string_view normalizedPath) const {
  if (!pathPrefix || *pathPrefix == "/") return true;
  const std::string& prefix = *pathPrefix;
  if (normalizedPath == prefix) return true;
  return normalizedPath.size() > prefix.size() && normalizedPath.substr(0, prefix.size()) == prefix &&
         normalizedPath[prefix.size()] == '/';
}

bool ControllerMatchRule::matches(const foundation::URL& page) const {
  // A decoded rule may not have been checked, so an invalid one matches no page.
  if (!isValid()) return false;
  const auto pageOrigin = normalizedOrigin(page);
  if (!pageOrigin || *pageOrigin != origin) return false;
  return pathMatches(normalizedPathPrefix(pagePath(page)));
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerMatchRule& rule) {
  auto object = encoder.object();
  object.encode("origin", rule.origin);
  object.encodeIfPresent("pathPrefix", rule.pathPrefix);
  return object.take();
}

ControllerMatchRule jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerMatchRule>) {
  return {decoder.decode<std::string>("origin"), decoder.decodeIfPresent<std::string>("pathPrefix")};
}
