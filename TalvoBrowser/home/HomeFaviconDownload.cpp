// The network half of the favicon store: which icon addresses are worth
// asking for, the one request shape, the redirect rule and the image test.
#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "app/images/LimitedImageDecoding.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"
#include "home/HomeFaviconStore.h"
#include "runtime/BackgroundWork.h"

namespace {

using foundation::URL;
using foundation::URLComponents;

constexpr std::int64_t plainHttpPort = 80;

// A missing text becomes empty, which then matches no scheme.
std::string lowercased(const std::optional<std::string>& text) {
  return text ? foundation::asciiLowercased(*text) : std::string();
}

bool isWebScheme(const std::string& lowercasedScheme) {
  return lowercasedScheme == "https" || lowercasedScheme == "http";
}

// Four dot-separated decimal numbers from 0 to 255.
bool isDottedIPv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const auto dot = host.find('.');
    const auto part = host.substr(0, dot);
    int value = -1;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars may stop early, so the end is checked as well: "1a" parses as 1 but leaves a
    // letter over. A minus sign does parse, hence the lower bound.
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0 || value > 255)
      return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// One request after another, in list order; the first image wins.
struct DownloadAttempt : std::enable_shared_from_this<DownloadAttempt> {
  // The client goes with its owner; nothing more is sent or answered then.
  std::weak_ptr<runtime::HttpClient> client;
  std::vector<URL> candidates;
  std::optional<URL> referer;
  HomeFaviconStore::IconCompletion completion;
  std::size_t next = 0;

  // Skips addresses that are not https, then sends one request; every failure comes back here for
  // the next address. Once the list is used up the answer is nothing.
  void tryNext() {
    while (next < candidates.size() && lowercased(candidates[next].lowercasedScheme()) != "https") ++next;
    if (next >= candidates.size()) {
      finish(std::nullopt);
      return;
    }
    const auto sender = client.lock();
    if (!sender) return;
    // The index moves on before sending, so the next call cannot ask for the same address again.
    const URL& candidate = candidates[next++];
    runtime::HttpRequest request;
    request.url = candidate.string();
    request.headers = {{"Accept", HomeFaviconStore::acceptHeader}};
    if (auto sent = HomeFaviconStore::refererURL(candidate, referer))
      request.headers.emplace_back("Referer", sent->string());
    request.timeout = HomeFaviconStore::requestTimeout;
    request.maxBodyBytes = HomeFaviconStore::maximumIconBytes;
    request.maxRedirects = HomeFaviconStore::maximumRedirects;
    request.allowRedirect = &HomeFaviconStore::FaviconSecureRedirectDelegate::allowsRedirect;
    // The callback holds the attempt itself, which nothing else keeps alive once
    // downloadFirstImage has returned.
    sender->send(std::move(request), [self = shared_from_this()](runtime::HttpResult result) {
      // A transport error, an unsuccessful status and an oversize body are treated alike: on to
      // the next address.
      if (!result || !result->isSuccess() || result->body.size() > HomeFaviconStore::maximumIconBytes) {
        self->tryNext();
        return;
      }
      // Decoded off the main thread: an icon may be a large image.
      auto body = std::make_shared<std::string>(std::move(result->body));
      // Both callbacks share the one body; the second may move it out because the check has
      // finished by then.
      runtime::runInBackground([body] { return HomeFaviconStore::isDecodableImage(*body); },
                               [self, body](bool isImage) {
                                 if (isImage) {
                                   self->finish(std::move(*body));
                                 } else {
                                   self->tryNext();
                                 }
                               });
    });
  }

  void finish(std::optional<std::string> bytes) {
    // Emptying the member first means the completion runs at most once and what it captured is
    // released. The client is tested again because its owner may have gone while the image was
    // being checked.
    auto done = std::move(completion);
    completion = nullptr;
    if (done && !client.expired()) done(std::move(bytes));
  }
};

} // namespace

// Builds the fixed icon addresses at the site's root. Nothing means the page is not a web page
// with a host; an empty list means a plain http page whose host cannot be moved to https.
std::optional<std::vector<URL>> HomeFaviconStore::candidateURLs(const URL& page) {
  auto components = URLComponents::parse(page.string());
  if (!components || !components->scheme) return std::nullopt;
  const std::string scheme = lowercased(components->scheme);
  if (!isWebScheme(scheme)) return std::nullopt;
  if (!components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  if (scheme == "http") {
    if (!canUpgradeToHTTPS(*components->percentEncodedHost, components->port)) return std::vector<URL>{};
    components->scheme = "https";
    if (components->port == plainHttpPort) components->port.reset();
  }
  std::vector<URL> candidates;
  for (const char* name : fixedCandidateNames) {
    URLComponents candidate = *components;
    candidate.percentEncodedPath = std::string("/") + name;
    candidate.percentEncodedQuery.reset();
    candidate.percentEncodedFragment.reset();
    if (auto url = candidate.url()) candidates.push_back(std::move(*url));
  }
  return candidates;
}

// Says whether an http address may be asked for over https instead. Only a host name on the
// default port qualifies, not a local name or a bare IP address.
bool HomeFaviconStore::canUpgradeToHTTPS(std::string_view host, std::optional<std::int64_t> port) {
  if (port && *port != plainHttpPort) return false;
  const std::string lower = foundation::asciiLowercased(host);
  if (lower == "localhost" || lower.ends_with(".local")) return false;
  // The port is passed apart from the host, so a colon here means an IPv6 address.
  if (lower.find(':') != std::string::npos) return false;
  return !isDottedIPv4(lower);
}

// Returns an https address as it is and upgrades http where canUpgradeToHTTPS allows it; any other
// scheme, such as data, gives nothing.
std::optional<URL> HomeFaviconStore::secureIconURL(const URL& icon) {
  auto components = URLComponents::parse(icon.string());
  if (!components || !components->scheme) return std::nullopt;
  const std::string scheme = lowercased(components->scheme);
  if (scheme == "https") return icon;
  if (scheme != "http") return std::nullopt;
  if (!components->percentEncodedHost) return std::nullopt;
  if (!canUpgradeToHTTPS(*components->percentEncodedHost, components->port)) return std::nullopt;
  components->scheme = "https";
  if (components->port == plainHttpPort) components->port.reset();
  return components->url();
}

// Filters the icons a page declares, keeping their order. Nothing means the page itself is
// unsuitable; an empty list means no icon passed.
std::optional<std::vector<URL>> HomeFaviconStore::declaredCandidateURLs(const URL& page,
                                                                        const std::vector<URL>& iconURLs) {
  const std::string pageScheme = lowercased(page.lowercasedScheme());
  if (!isWebScheme(pageScheme)) return std::nullopt;
  const auto pageHost = page.lowercasedHost();
  if (!pageHost || pageHost->empty()) return std::nullopt;
  std::vector<URL> kept;
  for (const auto& icon : iconURLs) {
    const std::string scheme = lowercased(icon.lowercasedScheme());
    const auto host = icon.lowercasedHost();
    if (!isWebScheme(scheme) || !host || host->empty()) continue;
    // An https page gets no http icon, not even an upgraded one.
    if (pageScheme == "https" && scheme == "http") continue;
    // On an http page, an http icon must come from the page's own host; other hosts must already
    // use https.
    if (*host != *pageHost && scheme != "https") continue;
    auto secure = secureIconURL(icon);
    if (!secure) continue;
    // Compared after the upgrade, so the http and https forms of one address count once.
    const bool taken =
        std::any_of(kept.begin(), kept.end(), [&](const URL& url) { return url.string() == secure->string(); });
    if (!taken) kept.push_back(std::move(*secure));
  }
  // Cut last, so rejected and repeated addresses use up no places.
  if (kept.size() > maximumDeclaredIcons) kept.resize(maximumDeclaredIcons);
  return kept;
}

std::optional<URL> HomeFaviconStore::refererURL(const URL& candidate, const std::optional<URL>& page) {
  if (!page) return std::nullopt;
  const auto pageHost = page->lowercasedHost();
  if (!pageHost) return std::nullopt;
  if (candidate.lowercasedHost().value_or("") != *pageHost) return std::nullopt;
  auto components = URLComponents::parse(page->string());
  if (!components) return std::nullopt;
  components->percentEncodedPath = "/";
  components->percentEncodedQuery.reset();
  components->percentEncodedFragment.reset();
  return components->url();
}

bool HomeFaviconStore::isDecodableImage(std::string_view bytes) {
  // Empty input is refused without calling the decoder.
  if (bytes.empty()) return false;
  return static_cast<bool>(decodeImageWithinLimit(bytes, ImageSizeLimit{.maximumSide = maximumIconSide}));
}

// Judges only the target of the redirect; one that does not parse is refused.
bool HomeFaviconStore::FaviconSecureRedirectDelegate::allowsRedirect(const std::string&, const std::string& to) {
  const auto target = URL::parse(to);
  return target && target->lowercasedScheme() == "https";
}

// Starts an attempt that lives on in its own callbacks. With no https address in the list, the
// completion runs before this returns.
void HomeFaviconStore::downloadFirstImage(std::weak_ptr<runtime::HttpClient> client, std::vector<URL> candidates,
                                          std::optional<URL> referer, IconCompletion completion) {
  auto attempt = std::make_shared<DownloadAttempt>();
  attempt->client = std::move(client);
  attempt->candidates = std::move(candidates);
  attempt->referer = std::move(referer);
  attempt->completion = std::move(completion);
  attempt->tryNext();
}
