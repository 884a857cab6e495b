// libFuzzer harness for the addresses we ask for on a page's or a server's
// word: the icon addresses of a page (the fixed ones and those the page
// declares, with the referer sent to each) and the hop a redirect's Location
// leads to. Input: lines; the first is the page or the answering address,
// the second the Location, the rest declared icon addresses. Aborts on a
// broken promise:
// - every icon asked for is https, on the page's host for the fixed ones,
//   at most the declared limit and never twice;
// - a referer goes only to the page's own host;
// - a redirect hop is an absolute http(s) address with a host, and keeps
//   credentials only on the same host without leaving https.
#include "fuzz/FuzzCheck.h"
#include "foundation/URL.h"
#include "home/HomeFaviconStore.h"
#include "runtime/HttpRedirect.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < 40) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void checkIcons(const foundation::URL& page, const std::vector<std::string>& declared) {
  if (const auto fixed = HomeFaviconStore::candidateURLs(page)) {
    for (const auto& icon : *fixed) {
      fuzzCheck(icon.lowercasedScheme() == "https", "fixed icon over https");
      fuzzCheck(icon.lowercasedHost() == page.lowercasedHost(), "fixed icon on the page's host");
      if (const auto referer = HomeFaviconStore::refererURL(icon, page))
        fuzzCheck(referer->lowercasedHost() == page.lowercasedHost(), "referer only to the page's host");
    }
  }
  std::vector<foundation::URL> icons;
  for (const auto& line : declared)
    if (auto url = foundation::URL::parse(line)) icons.push_back(std::move(*url));
  if (const auto kept = HomeFaviconStore::declaredCandidateURLs(page, icons)) {
    fuzzCheck(kept->size() <= HomeFaviconStore::maximumDeclaredIcons, "declared icons within the limit");
    std::set<std::string> seen;
    for (const auto& icon : *kept) {
      fuzzCheck(icon.lowercasedScheme() == "https", "declared icon over https");
      fuzzCheck(seen.insert(icon.string()).second, "declared icon asked for once");
      if (const auto referer = HomeFaviconStore::refererURL(icon, page))
        fuzzCheck(referer->lowercasedHost() == icon.lowercasedHost(), "referer only to the page's host");
    }
  }
  for (const auto& icon : icons)
    if (const auto secure = HomeFaviconStore::secureIconURL(icon))
      fuzzCheck(secure->lowercasedScheme() == "https", "secure icon address is https");
}

void checkRedirect(const std::string& answered, const std::string& location) {
  const auto hop = runtime::httpRedirectHop(answered, location.c_str());
  if (!hop) return;
  GUri* next = runtime::parseWebURL(hop->url);
  fuzzCheck(next != nullptr, "a hop is an http(s) address with a host");
  GUri* current = runtime::parseWebURL(answered);
  if (hop->keepsCredentials) {
    fuzzCheck(current != nullptr, "credentials kept only from a web address");
    fuzzCheck(g_ascii_strcasecmp(g_uri_get_host(current), g_uri_get_host(next)) == 0, "credentials kept on one host");
    fuzzCheck(g_ascii_strcasecmp(g_uri_get_scheme(current), "https") != 0 ||
              g_ascii_strcasecmp(g_uri_get_scheme(next), "https") == 0,
          "credentials never leave https");
  }
  if (current) g_uri_unref(current);
  g_uri_unref(next);
  (void)HomeFaviconStore::FaviconSecureRedirectDelegate::allowsRedirect(answered, hop->url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = linesOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines.empty()) return 0;
  checkRedirect(lines[0], lines.size() > 1 ? lines[1] : std::string());
  if (const auto page = foundation::URL::parse(lines[0]))
    checkIcons(*page, std::vector<std::string>(lines.begin() + std::min<std::size_t>(2, lines.size()), lines.end()));
  return 0;
}
