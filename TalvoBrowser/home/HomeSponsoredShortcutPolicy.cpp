/*
 * Builds the requests for sponsored tiles and their page titles, decides which addresses are
 * acceptable, and turns advertised entries into a short list with unique addresses and usable
 * names. Addresses pass through addressKey(), which identifies duplicates, while
 * isPublicHTTPSURL() guards title requests and one kind of redirect. merged() combines the entries
 * held with a new answer and hands the result to sanitized(), which has the last word on count,
 * duplicates and names. No state is kept between calls.
 */
#include "home/HomeSponsoredShortcutPolicy.h"

#include <cmath>
#include <set>

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/PercentEncoding.h"
#include "foundation/URLComponents.h"
#include "foundation/Utf8.h"
#include "home/HomeShortcutCatalog.h"

namespace {

using Policy = HomeSponsoredShortcutPolicy;

constexpr std::string_view wwwPrefix = "www.";
// Compared as endings with their dot, so "printer.local" matches but "mylocal.example" does not.
constexpr std::string_view localSuffixes[] = {".local", ".internal", ".test", ".invalid"};

// A missing part becomes empty text, so it fails a comparison with "https" instead of needing a
// check of its own.
std::string lowercased(const std::optional<std::string>& text) {
  return text ? foundation::asciiLowercased(*text) : std::string();
}

bool hasUserInfo(const foundation::URLComponents& components) {
  return components.percentEncodedUser || components.percentEncodedPassword;
}

// Every character outside A-Z, a-z, 0-9 and "-._~" as %XY per UTF-8 byte.
std::string encodedQueryValue(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (foundation::isUnreserved(c)) {
      out += c;
    } else {
      // Where char is signed, a byte above 0x7F would be negative and index outside the table,
      // hence the cast. "é" is the bytes C3 A9 and comes out as "%C3%A9".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    }
  }
  return out;
}

bool allNumericOrDots(std::string_view host) {
  for (std::size_t i = 0; i < host.size();) {
    const auto decoded = foundation::decodeUtf8At(host, i);
    if (decoded.value != U'.' && !ostrel::text::isNumeric(decoded.value)) return false;
    i += decoded.length;
  }
  return true;
}

} // namespace

std::optional<foundation::URL> HomeSponsoredServiceSettings::endpointURL() const {
  if (serviceHost.empty() || serviceHost.find_first_of("/?#@\\ ") != std::string::npos) return std::nullopt;
  auto components = foundation::URLComponents::parse("https://" + serviceHost + std::string(Policy::endpointPath));
  if (!components || !components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  return components->url();
}

bool HomeSponsoredServiceSettings::isMakerHost(std::string_view host) const {
  if (makerDomain.empty() || host.empty()) return false;
  const std::string lower = foundation::asciiLowercased(host);
  const std::string domain = foundation::asciiLowercased(makerDomain);
  // The added dot keeps the match on a label boundary: for the domain "example.com",
  // "ads.example.com" belongs to it and "myexample.com" does not.
  return lower == domain || lower.ends_with("." + domain);
}

bool HomeSponsoredServiceSettings::isMakerAddress(std::string_view address) const {
  const auto components = foundation::URLComponents::parse(address);
  return components && components->percentEncodedHost && isMakerHost(*components->percentEncodedHost);
}

// Two rules, chosen by kind: one accepts whatever isPublicHTTPSURL() accepts, the other needs
// https, no user or password, and the expected host exactly, ignoring ASCII case. A subdomain of
// the expected host is refused. Text that is not a URL is refused under both.
bool HomeSponsoredRedirectPolicy::allows(std::string_view url) const {
  const auto target = foundation::URL::parse(url);
  if (!target) return false;
  if (kind == Kind::publicHTTPS) return Policy::isPublicHTTPSURL(*target);
  if (lowercased(target->lowercasedScheme()) != "https" || target->user() || target->password()) return false;
  return lowercased(target->lowercasedHost()) == foundation::asciiLowercased(expectedHost.value_or(""));
}

// The comparison is exact, so "zh-Hant" falls into "other"; only the bare code selects "zh".
std::string HomeSponsoredShortcutPolicy::languageGroup(std::string_view language) {
  return language == "zh" ? "zh" : "other";
}

std::optional<runtime::HttpRequest>
HomeSponsoredShortcutPolicy::makeRequest(const HomeSponsoredServiceSettings& settings, std::string_view language,
                                         std::string_view acceptLanguage, const std::vector<std::string>& held) {
  const auto endpoint = settings.endpointURL();
  if (!endpoint) return std::nullopt;
  auto components = foundation::URLComponents::parse(endpoint->string());
  if (!components) return std::nullopt;
  std::string query = "lang=" + languageGroup(language);
  for (std::size_t i = 0; i < held.size() && i < maximumEntries; ++i) {
    const std::string encoded = encodedQueryValue(held[i]);
    // An empty entry is left out, but the number still follows its position. If the maximum allows
    // three, "a.example", "" and "b.example" give held1=a.example and held3=b.example, with no
    // held2.
    if (encoded.empty()) continue;
    query += "&held" + std::to_string(i + 1) + "=" + encoded;
  }
  // Set as already encoded text. encodedQueryValue() has turned "&" and "=" inside an entry into
  // %26 and %3D, so an entry cannot start a parameter of its own.
  components->percentEncodedQuery = query;
  const auto url = components->url();
  if (!url) return std::nullopt;
  runtime::HttpRequest request;
  request.url = url->string();
  request.headers = {{"Accept", "application/json"},
                     {"Accept-Language", std::string(acceptLanguage)},
                     {"Cache-Control", "no-cache, no-store"}};
  return request;
}

// The address comes from an advertisement, so it must pass isPublicHTTPSURL() before a request for
// its page is made.
std::optional<runtime::HttpRequest> HomeSponsoredShortcutPolicy::makeTitleRequest(std::string_view address,
                                                                                  std::string_view acceptLanguage) {
  const auto url = foundation::URL::parse(address);
  if (!url || !isPublicHTTPSURL(*url)) return std::nullopt;
  runtime::HttpRequest request;
  request.url = url->string();
  request.headers = {{"Accept", "text/html,application/xhtml+xml"},
                     {"Accept-Language", std::string(acceptLanguage)},
                     {"Cache-Control", "no-cache, no-store"}};
  return request;
}

bool HomeSponsoredShortcutPolicy::isPublicHTTPSURL(const foundation::URL& url) {
  if (lowercased(url.lowercasedScheme()) != "https") return false;
  if (url.user() || url.password()) return false;
  const auto host = url.lowercasedHost();
  if (!host || host->empty()) return false;
  if (host->find('.') == std::string::npos) return false;
  if (*host == "localhost") return false;
  for (const auto suffix : localSuffixes)
    if (host->ends_with(suffix)) return false;
  if (allNumericOrDots(*host)) return false;
  return host->find(':') == std::string::npos;
}

bool HomeSponsoredShortcutPolicy::isPublicHTTPSURL(std::string_view address) {
  const auto url = foundation::URL::parse(address);
  return url && isPublicHTTPSURL(*url);
}

// Addresses with a user or password get no key. The catalog's key is built without those parts, so
// such an address would otherwise count as the same page as the plain one.
std::optional<std::string> HomeSponsoredShortcutPolicy::addressKey(std::string_view address) {
  const auto components = foundation::URLComponents::parse(ostrel::text::trimmingWhiteSpace(address));
  if (!components || hasUserInfo(*components)) return std::nullopt;
  return HomeShortcutCatalog::addressKey(address);
}

std::optional<std::string> HomeSponsoredShortcutPolicy::fallbackName(std::string_view address) {
  const auto components = foundation::URLComponents::parse(address);
  if (!components || !components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  std::string host = *components->percentEncodedHost;
  // Only the copy being compared is lower-cased, so the remaining host keeps its spelling. The
  // prefix has the same length in both.
  if (foundation::asciiLowercased(host).starts_with(wwwPrefix)) host.erase(0, wwwPrefix.size());
  return cleanedName(host);
}

std::optional<HomeSponsoredShortcut> HomeSponsoredShortcutPolicy::makeShortcut(std::string_view configuredName,
                                                                               const std::optional<std::string>& title,
                                                                               std::string_view url) {
  if (!addressKey(url)) return std::nullopt;
  // Each source is tried only when the one before leaves no usable name: the service's name, then
  // the page title, then the host. If none works there is no shortcut, which keeps a tile from
  // having an empty name.
  auto name = cleanedName(configuredName);
  if (!name) name = cleanedName(title.value_or(""));
  if (!name) name = fallbackName(url);
  if (!name) return std::nullopt;
  return HomeSponsoredShortcut{std::move(*name), std::string(url)};
}

// Keeps the first entry for each address key, in order, and stops at the maximum. Names are
// cleaned again here, so entries from any source meet the same rules; one with no usable name
// falls back to its host, and is dropped if that fails too.
std::vector<HomeSponsoredShortcut>
HomeSponsoredShortcutPolicy::sanitized(const std::vector<HomeSponsoredShortcut>& shortcuts) {
  std::vector<HomeSponsoredShortcut> kept;
  std::set<std::string> seen;
  for (const auto& entry : shortcuts) {
    if (kept.size() == maximumEntries) break;
    auto key = addressKey(entry.url);
    if (!key || !seen.insert(std::move(*key)).second) continue;
    auto name = cleanedName(entry.name);
    if (!name) name = fallbackName(entry.url);
    if (!name) continue;
    kept.push_back({std::move(*name), entry.url});
  }
  return kept;
}

// Without replace, held entries at a maker address keep their positions and the other positions
// are refilled from the answer. With three places, held A, M, B, where only M is the maker's, and
// incoming M, C, D: M stays in the middle, the incoming M is skipped as used, and the result is C,
// M, D.
std::vector<HomeSponsoredShortcut>
HomeSponsoredShortcutPolicy::merged(const std::vector<HomeSponsoredShortcut>& held,
                                    const std::vector<HomeSponsoredShortcut>& incoming, bool replace,
                                    const HomeSponsoredServiceSettings& settings) {
  if (replace) return sanitized(incoming);
  std::optional<HomeSponsoredShortcut> places[maximumEntries];
  std::set<std::string> used;
  for (std::size_t i = 0; i < held.size() && i < maximumEntries; ++i) {
    if (!settings.isMakerAddress(held[i].url)) continue;
    places[i] = held[i];
    // Recorded before any place is filled, so the answer cannot bring in a second tile for a maker
    // entry further down.
    if (auto key = addressKey(held[i].url)) used.insert(std::move(*key));
  }
  std::size_t cursor = 0;
  for (auto& place : places) {
    if (place) continue;
    // The cursor is shared by all places, so each incoming entry is considered once and the
    // service's order is kept.
    while (cursor < incoming.size()) {
      const auto& next = incoming[cursor++];
      auto key = addressKey(next.url);
      if (!key || !used.insert(std::move(*key)).second) continue;
      place = next;
      break;
    }
  }
  // Places left empty when the answer runs out are closed up, so a kept entry may move forward.
  std::vector<HomeSponsoredShortcut> filled;
  for (auto& place : places)
    if (place) filled.push_back(std::move(*place));
  return sanitized(filled);
}

double HomeSponsoredShortcutPolicy::cacheDuration(std::optional<double> cacheTTL) {
  // NaN compares false with everything and would slip past the test for zero or less, so
  // finiteness is checked on its own. A missing, non-finite, zero or negative time gives the
  // default; others are held between the minimum and the maximum.
  if (!cacheTTL || !std::isfinite(*cacheTTL) || *cacheTTL <= 0) return defaultLifetime;
  return std::min(std::max(*cacheTTL, minimumLifetime), maximumLifetime);
}
