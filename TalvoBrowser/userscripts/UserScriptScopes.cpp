// The "all sites / this site" rules of the installed scripts.
#include <algorithm>

#include "userscripts/UserScriptState.h"

// The result's flag compares contents, not whether the site has an entry. With {a, b} on globally,
// a site set of {b} gives {b} and true, while a site set of {a, b} gives false, although that site
// still ignores later changes made only to the records' own switches.
UserScriptSelection UserScriptState::selection(const std::optional<UserScriptScope>& scope) const {
  const auto global = globallyEnabledScriptIDs();
  if (!scope) return UserScriptSelection{global, false};
  const auto it = domainEnabledScriptIDs.find(scope->domain);
  if (it == domainEnabledScriptIDs.end()) return UserScriptSelection{global, false};
  return UserScriptSelection{it->second, it->second != global};
}

std::vector<UserScriptRecord> UserScriptState::scriptsFor(const std::optional<UserScriptScope>& scope) const {
  if (!scope) return scripts;
  const auto domain = UserScriptRecord::normalizedDomain(scope->domain);
  if (!domain) return scripts;
  std::vector<UserScriptRecord> listed;
  for (const auto& record : scripts) {
    const bool concerns = std::any_of(record.matchRules.begin(), record.matchRules.end(), [&](const auto& rule) {
      const auto host = UserScriptRecord::matchPatternHost(rule);
      return !host || *host == *domain || host->ends_with("." + *domain) || domain->ends_with("." + *host);
    });
    if (concerns) listed.push_back(record);
  }
  return listed;
}

void UserScriptState::setScriptEnabled(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope) {
  const auto script =
      std::find_if(scripts.begin(), scripts.end(), [&](const auto& record) { return record.id == id; });
  if (scope) {
    // The set starts as a copy of what is in force here, so the first switch on a site without an
    // entry freezes the global choices of that moment into its own set.
    auto ids = selection(scope).enabledScriptIDs;
    if (enabled) ids.insert(id);
    else ids.erase(id);
    domainEnabledScriptIDs[scope->domain] = std::move(ids);
    // A script that runs on this site alone follows the site's switch everywhere.
    if (script != scripts.end() && script->isConfined(scope->domain)) script->isEnabled = enabled;
  } else if (script != scripts.end()) {
    script->isEnabled = enabled;
    // Only sites that already have an entry need the change; the rest read the records' switches.
    for (auto& [domain, ids] : domainEnabledScriptIDs) {
      if (enabled) ids.insert(id);
      else ids.erase(id);
    }
  }
}

void UserScriptState::resetSite(const UserScriptScope& scope) { domainEnabledScriptIDs.erase(scope.domain); }

void UserScriptState::replaceScript(const UserScriptRecord& record) {
  std::erase_if(scripts, [&](const auto& r) { return r.id == record.id; });
  scripts.insert(scripts.begin(), record);
}

void UserScriptState::removeScript(const std::string& id) {
  std::erase_if(scripts, [&](const auto& r) { return r.id == id; });
  for (auto& [domain, ids] : domainEnabledScriptIDs) ids.erase(id);
}
