// The "all sites / this site" rules of the content-blocking settings.
#include <algorithm>

#include "contentblocking/AdBlockState.h"

// With no entry, the id set is left absent rather than filled with today's global ids, so a site
// first stored through a switch change keeps following the global lists.
AdBlockDomainSettings AdBlockState::domainSettingsOrGlobal(const std::string& domain) const {
  if (const auto it = domainSettings.find(domain); it != domainSettings.end()) return it->second;
  return AdBlockDomainSettings{isEnabled, usesBuiltInRules, std::nullopt};
}

// The flag at the end compares resolved values, not whether an entry exists: with global lists {a,
// b}, a site entry holding its own {a, b}, or none at all, does not differ as long as both
// switches match too.
AdBlockSelection AdBlockState::selection(const std::optional<std::string>& siteKey) const {
  const auto global = globallyEnabledSubscriptionIDs();
  const auto it = siteKey ? domainSettings.find(*siteKey) : domainSettings.end();
  if (it == domainSettings.end()) return AdBlockSelection{isEnabled, usesBuiltInRules, global, false};
  const auto& entry = it->second;
  const auto ids = entry.enabledSubscriptionIDs.value_or(global);
  const bool differs = entry.isEnabled != isEnabled || entry.usesBuiltInRules != usesBuiltInRules || ids != global;
  return AdBlockSelection{entry.isEnabled, entry.usesBuiltInRules, ids, differs};
}

void AdBlockState::setEnabled(bool enabled, const std::optional<std::string>& domain) {
  if (domain) {
    auto entry = domainSettingsOrGlobal(*domain);
    entry.isEnabled = enabled;
    domainSettings[*domain] = entry;
  } else {
    isEnabled = enabled;
    // Entries are overwritten in place and not removed, so a site keeps its built-in switch and
    // its own list ids.
    for (auto& [site, entry] : domainSettings) entry.isEnabled = enabled;
  }
}

void AdBlockState::setUsesBuiltInRules(bool enabled, const std::optional<std::string>& domain) {
  if (domain) {
    auto entry = domainSettingsOrGlobal(*domain);
    entry.usesBuiltInRules = enabled;
    domainSettings[*domain] = entry;
  } else {
    usesBuiltInRules = enabled;
    for (auto& [site, entry] : domainSettings) entry.usesBuiltInRules = enabled;
  }
}

bool AdBlockState::setSubscriptionEnabled(const std::string& id, bool enabled, const std::optional<std::string>& domain,
                                          const std::optional<std::string>& pageSiteKey) {
  auto* list = subscription(id);
  if (!list) return false;
  if (!domain) {
    list->isEnabled = enabled;
    // Drops each site's whole own set, not just this id: a site that had chosen {a} follows all
    // global lists again after any list is switched globally.
    for (auto& [site, entry] : domainSettings) entry.enabledSubscriptionIDs.reset();
    return true;
  }
  auto entry = domainSettingsOrGlobal(*domain);
  // The first change freezes the effective ids into an own set: with a and b applying, switching b
  // off stores {a}. Without this start, switching c on would store {c} alone and lose a and b.
  auto ids = entry.enabledSubscriptionIDs ? *entry.enabledSubscriptionIDs : selection(pageSiteKey).enabledSubscriptionIDs;
  if (enabled) ids.insert(id);
  else ids.erase(id);
  entry.enabledSubscriptionIDs = ids;
  domainSettings[*domain] = entry;
  return true;
}

bool AdBlockState::removeSubscription(const std::string& id) {
  const auto* list = subscription(id);
  if (!list || list->isBuiltIn) return false;
  std::erase_if(subscriptions, [&](const auto& s) { return s.id == id; });
  // A set emptied here stays present, so that site uses no lists instead of falling back to the
  // global ones.
  for (auto& [site, entry] : domainSettings)
    if (entry.enabledSubscriptionIDs) entry.enabledSubscriptionIDs->erase(id);
  return true;
}
