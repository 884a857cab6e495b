#include "window/IncomingURLRoute.h"

#include "browser-model/BrowserIncomingURLQueue.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"

#include <algorithm>

namespace {

// A link from outside may name a page only: addresses of other schemes
// (local files, inline data, scripts) never load from outside input.
bool isRefusedLink(std::string_view link) {
  auto url = foundation::URL::parse(link);
  if (!url) return false;
  auto scheme = url->lowercasedScheme();
  if (!scheme || *scheme == "http" || *scheme == "https") return false;
  static constexpr std::array<std::string_view, 6> refused = {"file", "data", "javascript", "blob", "about", "view-source"};
  if (std::find(refused.begin(), refused.end(), *scheme) != refused.end()) return true;
  // "host:port" reads as a scheme without an authority; a real other-scheme address has one.
  return url->host().has_value();
}

} // namespace

IncomingURLRoute routeIncomingURL(const foundation::URL& url) {
  if (url.isFileURL()) return {IncomingURLRoute::Kind::file, url, std::nullopt, {}};
  if (auto page = ostrel::BrowserIncomingWebURL::validated(url)) {
    return {IncomingURLRoute::Kind::webPage, *page, std::nullopt, {}};
  }
  auto components = foundation::URLComponents::parse(url.string());
  if (!components) return {};
  const std::string scheme = foundation::asciiLowercased(components->scheme.value_or(""));
  if (scheme != "talvo" && scheme != "talvos") return {};
  if (!components->percentEncodedHost || url.lowercasedHost().value_or("") != "open") return {};

  IncomingURLRoute route;
  route.kind = IncomingURLRoute::Kind::ownScheme;
  const auto items = components->queryItems().value_or(std::vector<foundation::URLQueryItem>{});
  for (const auto& item : items) {
    if (item.name == "url") {
      if (item.value)
        route.link = std::string(foundation::trimmingCharacters(*item.value, foundation::asciiWhiteSpace));
      break;
    }
  }
  for (const auto& item : items) {
    if (!item.value) continue;
    if (std::find(urlControlNames.begin(), urlControlNames.end(), item.name) == urlControlNames.end()) continue;
    route.controls.emplace_back(item.name, *item.value);
  }
  if (route.link && isRefusedLink(*route.link)) return {};
  return route;
}

URLControlEffects urlControlEffects(const URLControls& controls) {
  URLControlEffects effects;
  for (const auto& [name, value] : controls) {
    if (name == "talvobrowser1flash") {
      if (value == "1") effects.nativeFlashLoading = true;
      else if (value == "0") effects.nativeFlashLoading = false;
    } else if (name == "talvobrowser1time") {
      if (value == "1") effects.fullscreenStatusBarVisible = true;
      else if (value == "0") effects.fullscreenStatusBarVisible = false;
    }
    // Full screen ("1"/"0") and orientation ("landscape"/"portrait"/"auto")
    // are accepted names that change nothing in a desktop window.
  }
  return effects;
}
