#pragma once
// The rules of the sponsored tiles, as pure functions: which service is asked
// and how, what its answer may hold, how an entry is keyed and named, which
// redirects a fetch may follow, and how a new answer merges with the entries
// already held. Bad input gives nothing or an empty list, never an error.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"
#include "home/HomeSponsoredShortcut.h"
#include "runtime/HttpClient.h"

// Where the service lives and which hosts are the maker's own. The build
// names both; they are empty by default, and an empty service host turns the
// sponsored tiles off (nothing is asked, nothing is kept).
struct HomeSponsoredServiceSettings {
  std::string serviceHost; // "host" or "host:port"
  std::string makerDomain; // lower case; empty: no host is the maker's own

  static HomeSponsoredServiceSettings fromBuild();

  // "https://<serviceHost>/abcd/"; none when no host is set or it does not
  // form such an address on its own (user, path, query).
  std::optional<foundation::URL> endpointURL() const;
  // The host, lower-cased, is the maker's domain or ends with "." and it.
  bool isMakerHost(std::string_view host) const;
  // The address has a host that is one of the maker's own.
  bool isMakerAddress(std::string_view address) const;
};

// Which redirects a fetch may follow.
struct HomeSponsoredRedirectPolicy {
  enum class Kind { sameHTTPSHost, publicHTTPS };
  Kind kind = Kind::publicHTTPS;
  std::optional<std::string> expectedHost; // sameHTTPSHost: none lets no redirect pass

  static HomeSponsoredRedirectPolicy sameHTTPSHost(std::optional<std::string> host) {
    return {Kind::sameHTTPSHost, std::move(host)};
  }
  static HomeSponsoredRedirectPolicy publicHTTPS() { return {Kind::publicHTTPS, std::nullopt}; }

  bool allows(std::string_view url) const;
};

struct HomeSponsoredShortcutPolicy {
  static constexpr std::size_t maximumEntries = 2;
  static constexpr std::size_t maximumNameLength = 32; // grapheme clusters
  static constexpr std::uint64_t maximumBodyBytes = 131'072;
  static constexpr std::chrono::seconds exchangeTimeout{3};
  static constexpr int maximumRedirects = 10;
  static constexpr std::string_view endpointPath = "/abcd/";
  static constexpr std::string_view titleUserAgent = "Mozilla/5.0 AppleWebKit/605.1.15 Mobile/15E148 TalvoBrowser/1.0";

  // Lifetimes of a held answer, in seconds.
  static constexpr double defaultLifetime = 86'400;
  static constexpr double minimumLifetime = 600;
  static constexpr double maximumLifetime = 604'800;

  // The body of a good answer, its advertised entries validated but not named.
  struct Candidates {
    std::vector<HomeSponsoredShortcutCandidate> candidates;
    bool replace = false;
    std::optional<double> cacheTTL;

    bool operator==(const Candidates&) const = default;
  };

  // "zh" for exactly "zh", otherwise "other".
  static std::string languageGroup(std::string_view language);

  // The GET to the service: lang, then held1 and held2 (only unreserved
  // characters left unencoded). None without an endpoint.
  static std::optional<runtime::HttpRequest> makeRequest(const HomeSponsoredServiceSettings& settings,
                                                         std::string_view language, std::string_view acceptLanguage,
                                                         const std::vector<std::string>& held);
  // The GET for an advertised page's title; none unless it is a public https address.
  static std::optional<runtime::HttpRequest> makeTitleRequest(std::string_view address,
                                                              std::string_view acceptLanguage);

  static std::optional<Candidates> candidates(std::string_view body);

  // The body as text: the charset of the Content-Type when it is one of
  // UTF-8, ISO-8859-1 or Windows-1252 and decodes; else UTF-8; else Latin-1.
  static std::optional<std::string> decodeText(std::string_view bytes, std::optional<std::string_view> contentType);
  // The text of the page's first title element, references decoded; none without one.
  static std::optional<std::string> pageTitle(std::string_view html);
  // https, no user, a dotted name that is no number, no local or reserved suffix, no IPv6.
  static bool isPublicHTTPSURL(const foundation::URL& url);
  static bool isPublicHTTPSURL(std::string_view address);

  // Lower-cased http(s) scheme, host without one "www.", port, path and
  // query, without one trailing "/"; none with a user or password.
  static std::optional<std::string> addressKey(std::string_view address);
  // White space runs made one space, trimmed, cut at 32 characters; none when empty.
  static std::optional<std::string> cleanedName(std::string_view text);
  // The host without a leading "www.", cleaned.
  static std::optional<std::string> fallbackName(std::string_view address);
  // Named by the service, else by the title, else by the host.
  static std::optional<HomeSponsoredShortcut>
  makeShortcut(std::string_view configuredName, const std::optional<std::string>& title, std::string_view url);

  // Keyed, named, without repeats, at most two.
  static std::vector<HomeSponsoredShortcut> sanitized(const std::vector<HomeSponsoredShortcut>& shortcuts);
  // The maker's own held entries keep their place unless `replace`; the
  // other places are filled from the new answer.
  static std::vector<HomeSponsoredShortcut> merged(const std::vector<HomeSponsoredShortcut>& held,
                                                   const std::vector<HomeSponsoredShortcut>& incoming, bool replace,
                                                   const HomeSponsoredServiceSettings& settings);
  // The service's time-to-live as a lifetime: 600 s to 7 days, 1 day without one.
  static double cacheDuration(std::optional<double> cacheTTL);
};
