/*
 * Chooses http or https for an address typed without a scheme, and derives the http form of an
 * https URL. Local and single-label hosts, as judged by the HostScope checks, get http.
 */
#include "browser-model/TypedAddressScheme.h"

#include <string>

#include "browser-model/HostScope.h"
#include "foundation/AsciiText.h"

namespace ostrel {

namespace {

constexpr std::size_t maximumPortDigits = 5;

bool isLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

bool startsOverPlainHTTP(std::string_view host) {
  return isLoopbackHost(host) || isPrivateNetworkHost(host) || isSingleLabelHost(host);
}

bool isNameWithPort(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto name = text.substr(0, colon);
  const auto port = text.substr(colon + 1);
  if (port.empty() || port.size() > maximumPortDigits) return false;
  for (const char c : name)
    if (!isLabelCharacter(c)) return false;
  for (const char c : port)
    if (c < '0' || c > '9') return false;
  // The character checks let digits through, so this call is what rejects "1234:80", whose name is
  // a number.
  return isSingleLabelHost(name);
}

std::string withTypedScheme(std::string_view text) {
  const std::string secure = "https://" + std::string(text);
  // The https form is parsed first only to extract the host; if parsing fails or gives no host,
  // that form is returned.
  const auto url = foundation::URL::parse(secure);
  const auto host = url ? url->host() : std::nullopt;
  if (host && startsOverPlainHTTP(*host)) return "http://" + std::string(text);
  return secure;
}

std::optional<foundation::URL> plainHTTPForm(const foundation::URL& url) {
  if (url.lowercasedScheme() != "https") return std::nullopt;
  const auto& text = url.string();
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return foundation::URL::parse("http" + text.substr(colon));
}

} // namespace ostrel
