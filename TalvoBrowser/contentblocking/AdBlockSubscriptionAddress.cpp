/*
 * Typed text is trimmed, parsed and then put through the same check as a stored address.
 */
#include "contentblocking/AdBlockSubscriptionAddress.h"

#include "browser-model/UnicodeText.h"

namespace {
constexpr std::string_view secureScheme = "https";
constexpr std::string_view plainScheme = "http";
} // namespace

bool isAdBlockSubscriptionAddress(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  if (!scheme || (*scheme != secureScheme && *scheme != plainScheme)) return false;
  const auto host = url.host();
  return host && !host->empty();
}

// Also false without a scheme or for other schemes, so false alone does not mean the address can
// be used.
bool isInsecureAdBlockSubscriptionAddress(const foundation::URL& url) { return url.lowercasedScheme() == plainScheme; }

std::optional<foundation::URL> adBlockSubscriptionAddress(std::string_view text) {
  auto url = foundation::URL::parse(ostrel::text::trimmingWhiteSpace(text));
  if (!url || !isAdBlockSubscriptionAddress(*url)) return std::nullopt;
  return url;
}
