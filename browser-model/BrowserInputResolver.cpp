/*
 * Decides whether typed text is an address or a search and builds the URL for it. Both resolve
 * overloads trim the text and pass it to addressFor, which answers with an error, a URL, or an
 * empty optional meaning "search for this". They differ in how the search URL is made: from a
 * template or from the stored base URL. choosesScheme runs the same steps, so its answer follows
 * the same address rules as resolve.
 */
#include "browser-model/BrowserInputResolver.h"

#include "browser-model/InternationalAddress.h"
#include "browser-model/TypedAddressScheme.h"
#include "browser-model/UnicodeText.h"
#include "foundation/PercentEncoding.h"
#include "foundation/URLComponents.h"
#include "foundation/Utf8.h"

namespace ostrel {
namespace {

using foundation::URL;

bool isWebScheme(const URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme == "http" || scheme == "https";
}

// An absolute http or https URL with an authority.
std::optional<URL> webAddress(std::string_view text) {
  auto url = URL::parse(text);
  if (!url || !isWebScheme(*url) || !url->hasAuthority()) return std::nullopt;
  return url;
}

bool looksLikeHost(std::string_view t) {
  std::string_view host = t;
  // Leading slashes are skipped, so "//example.com/a" is judged by "example.com". Text made of
  // slashes alone keeps them as its host and is turned down by the loop below.
  const auto first = t.find_first_not_of('/');
  if (first != std::string_view::npos) {
    host = t.substr(first);
    host = host.substr(0, host.find('/'));
  }
  if (host == "localhost" || host.find('.') != std::string_view::npos || isNameWithPort(host)) return true;
  for (std::size_t i = 0; i < host.size();) {
    const auto cp = foundation::decodeUtf8At(host, i);
    // Digits and colons alone count as a host, so "8080" is taken as an address, while "80a" is
    // not and becomes a search.
    if (cp.value != ':' && !text::isNumeric(cp.value)) return false;
    i += cp.length;
  }
  return true;
}

// Whether the host of an address made ASCII has a dot: ideographic and full-width dots ("例子。中国") are
// dots there, and full-width digits alone are no host.
bool hasDottedHost(std::string_view address) {
  const auto first = address.find_first_not_of('/');
  if (first == std::string_view::npos) return false;
  // When no delimiter follows, the count is still far larger than the text, and substr cuts it at
  // the end.
  const auto host = address.substr(first, address.find_first_of("/?#", first) - first);
  return host.find('.') != std::string_view::npos;
}

// The token must not be empty, or the loop would never advance. The search resumes after each
// token in the template, so a "%s" inside the replacement is not expanded again.
std::string replacingAll(std::string_view templateText, std::string_view token, std::string_view replacement) {
  std::string out;
  out.reserve(templateText.size() + replacement.size());
  std::size_t from = 0;
  while (true) {
    const auto at = templateText.find(token, from);
    if (at == std::string_view::npos) break;
    out.append(templateText.substr(from, at - from)).append(replacement);
    from = at + token.size();
  }
  out.append(templateText.substr(from));
  return out;
}

} // namespace

std::string_view toRaw(BrowserInputError error) {
  switch (error) {
  case BrowserInputError::emptyInput: return "emptyInput";
  case BrowserInputError::invalidSearchConfiguration: return "invalidSearchConfiguration";
  }
  return "emptyInput";
}

namespace {

// Steps shared by both entry points: empty text, typed web address, bare host.
std::expected<std::optional<URL>, BrowserInputError> addressFor(std::string_view trimmed) {
  if (trimmed.empty()) return std::unexpected(BrowserInputError::emptyInput);
  // A host in any script and a path in any language are typed as they read; the URL carries their ASCII form.
  const auto ascii = asciiAddressText(trimmed);
  const std::string_view address = ascii ? std::string_view(*ascii) : trimmed;
  if (auto url = webAddress(address)) return url;
  // White space rules out a bare host, so "what is example.com" is searched for. The test uses the
  // typed text, not its ASCII form.
  if (!text::containsWhiteSpace(trimmed) && (ascii ? hasDottedHost(*ascii) : looksLikeHost(trimmed))) {
    auto url = URL::parse(withTypedScheme(address));
    // Text that looked like a host but does not parse with a scheme falls through to a search
    // instead of an error.
    if (url && url->hasAuthority()) return url;
  }
  return std::optional<URL>();
}

} // namespace

bool BrowserInputResolver::choosesScheme(std::string_view input) {
  const auto trimmed = text::trimmingWhiteSpace(input);
  // Text that is already a full web address brought its own scheme. Below, empty input is an error
  // and a search is an empty optional, so both give false.
  if (webAddress(trimmed)) return false;
  const auto address = addressFor(trimmed);
  return address && address->has_value();
}

std::expected<URL, BrowserInputError> BrowserInputResolver::resolve(std::string_view input,
                                                                    std::string_view searchURLTemplate) const {
  const auto trimmed = text::trimmingWhiteSpace(input);
  auto address = addressFor(trimmed);
  if (!address) return std::unexpected(address.error());
  if (*address) return std::move(**address);

  // Checked after the address steps, so a typed address still opens when the template is unusable.
  if (searchURLTemplate.find("%s") == std::string_view::npos) {
    return std::unexpected(BrowserInputError::invalidSearchConfiguration);
  }
  const auto encoded = foundation::percentEncode(trimmed, foundation::URLCharacterSet::queryItem);
  // The filled-in template must itself be an http or https URL with an authority; anything else is
  // reported as a configuration error.
  auto url = webAddress(replacingAll(searchURLTemplate, "%s", encoded));
  if (!url) return std::unexpected(BrowserInputError::invalidSearchConfiguration);
  return std::move(*url);
}

std::expected<URL, BrowserInputError> BrowserInputResolver::resolve(std::string_view input) const {
  const auto trimmed = text::trimmingWhiteSpace(input);
  auto address = addressFor(trimmed);
  if (!address) return std::unexpected(address.error());
  if (*address) return std::move(**address);

  auto components = foundation::URLComponents::parse(searchBaseURLString);
  if (!components) return std::unexpected(BrowserInputError::invalidSearchConfiguration);
  // The text goes in unencoded here, unlike in the template overload, because the components build
  // the query. A query already in the base URL is replaced.
  components->setQueryItems(std::vector<foundation::URLQueryItem>{{"q", std::string(trimmed)}});
  auto url = components->url();
  if (!url) return std::unexpected(BrowserInputError::invalidSearchConfiguration);
  return std::move(*url);
}

} // namespace ostrel
