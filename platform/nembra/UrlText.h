#pragma once
// Conversions between the engine's address strings and our URL values.
#include "foundation/URL.h"

#include <optional>

namespace nembra {

// None for a missing, empty or unparsable address.
inline std::optional<foundation::URL> urlFromEngine(const char* text) {
  if (!text || !*text) return std::nullopt;
  return foundation::URL::parse(text);
}

inline bool isWebURL(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme == "http" || scheme == "https";
}

} // namespace nembra
