/*
 * Builds the locale identifier for the consent gate and tests it for Chinese in mainland China.
 */
#include "app/consent/ConsentGate.h"

#include <algorithm>

#include "language/LocaleIdentifier.h"

std::string preferredLocaleIdentifier(const std::vector<std::string>& preferredLanguages,
                                      std::string_view currentLocaleIdentifier, std::string_view currentRegion) {
  std::string candidate = preferredLanguages.empty() ? std::string(currentLocaleIdentifier) : preferredLanguages.front();
  // A region already named wins over the current one: with current region CN, "zh-Hans" becomes
  // "zh-Hans-CN", but "zh-TW" stays as it is.
  if (!parseLocaleIdentifier(candidate).region.empty()) return candidate;
  if (currentRegion.empty()) return candidate;
  return candidate + "-" + std::string(currentRegion);
}

bool shouldShowPrivacyConsent(bool hasAcceptedPrivacyConsent, std::string_view localeIdentifier) {
  if (hasAcceptedPrivacyConsent) return false;
  std::string identifier(localeIdentifier);
  // Underscore forms are brought to hyphens before parsing, so "zh_CN" is read as "zh-CN".
  std::replace(identifier.begin(), identifier.end(), '_', '-');
  const LocaleParts parts = parseLocaleIdentifier(identifier);
  return parts.language == "zh" && parts.region == "CN";
}
