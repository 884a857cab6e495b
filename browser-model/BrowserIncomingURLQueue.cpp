/*
 * Keeps incoming URLs in a first-in, first-out queue and offers a separate check for web
 * addresses. The queue does not call that check, so callers have to apply it themselves.
 */
#include "browser-model/BrowserIncomingURLQueue.h"

namespace ostrel {

void BrowserIncomingURLQueue::append(foundation::URL url) { urls_.push_back(std::move(url)); }

std::optional<foundation::URL> BrowserIncomingURLQueue::takeNext(bool isReady) {
  if (!isReady || urls_.empty()) return std::nullopt;
  // Moved out first, because pop_front destroys the element.
  auto url = std::move(urls_.front());
  urls_.pop_front();
  return url;
}

std::optional<foundation::URL> BrowserIncomingWebURL::validated(const foundation::URL& url) {
  if (url.baseURL()) return std::nullopt;
  const auto scheme = url.lowercasedScheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const auto host = url.host();
  if (!host || host->empty()) return std::nullopt;
  return url;
}

} // namespace ostrel
