/*
 * Builds one text key from an address's parts, refusing those without a web scheme or a host.
 */
#include "nembra/WebAIRemix.h"

namespace nembra {

std::optional<std::string> aiRemixPageKey(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  const auto host = url.lowercasedHost();
  if (!host || host->empty()) return std::nullopt;
  std::string key = *scheme + "://" + *host;
  if (const auto port = url.port()) {
    // For https, port 443 adds nothing, while 8443 adds ":8443".
    const bool isDefault = (*scheme == "http" && *port == 80) || (*scheme == "https" && *port == 443);
    if (!isDefault) key += ":" + std::to_string(*port);
  }
  // A path that cannot be decoded is used as written.
  const std::string path = url.decodedPath().value_or(url.path());
  key += path.empty() ? "/" : path;
  return key;
}

} // namespace nembra
