// Loading, saving and the fallback to built-in rules.
#include <glib.h>

#include <nlohmann/json.hpp>

#include "contentblocking/AdBlockCustomRulesFile.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"

namespace {

// Keeps an unreadable value before the next save replaces it: under the backup
// key, or beside it with the time when an older, different backup is there.
void keepUnreadable(runtime::UserDefaults& defaults, const nlohmann::json& value) {
  const auto existing = defaults.jsonValue(AdBlockState::unreadableBackupKey);
  if (existing && *existing == value) return;
  std::string key = AdBlockState::unreadableBackupKey;
  if (existing) key += fmt::format("-{}", g_get_real_time() / G_USEC_PER_SEC);
  defaults.setJson(key, value);
}

// The custom rules are the user's own writing: kept even from a value that
// cannot be read as a whole.
std::string salvageCustomRules(const std::string& bytes) {
  const auto root = nlohmann::json::parse(bytes, nullptr, false);
  if (root.is_object()) {
    const auto found = root.find("customRules");
    if (found != root.end() && found->is_string()) return found->get<std::string>();
  }
  return {};
}

} // namespace

AdBlockState AdBlockState::load(runtime::UserDefaults& defaults) {
  const auto rulesFile = AdBlockCustomRulesFile::beside(defaults);
  auto customRulesApart = AdBlockCustomRulesFile::read(rulesFile);
  // A file there that cannot be read (its permissions, its size, what a link
  // leads to) is the person's: shown as such, never written over.
  const auto withRulesFile = [&](AdBlockState state) {
    if (customRulesApart) {
      state.customRules = std::move(*customRulesApart);
    } else if (customRulesApart.error() != runtime::FileError::notFound) {
      g_warning("custom rules %s cannot be read; nothing is written over them", rulesFile.c_str());
      runtime::reportStoreUnreadable(runtime::StoredData::customRules, customRulesApart.error());
      state.customRules.clear();
      state.customRulesUnreadable = customRulesApart.error();
    }
    return state;
  };
  if (!defaults.contains(defaultsKey)) return withRulesFile(AdBlockState{});
  const auto bytes = defaults.dataValue(defaultsKey);
  if (!bytes) {
    if (const auto value = defaults.jsonValue(defaultsKey)) keepUnreadable(defaults, *value);
    return withRulesFile(AdBlockState{});
  }
  auto decoded = decode(*bytes);
  if (!decoded) {
    keepUnreadable(defaults, *defaults.jsonValue(defaultsKey));
    AdBlockState state;
    state.customRules = salvageCustomRules(*bytes);
    return withRulesFile(std::move(state));
  }
  AdBlockState state = withRulesFile(std::move(*decoded));
  std::set<std::string> ids;
  for (const auto& subscription : state.subscriptions) ids.insert(subscription.id);
  for (const auto& builtIn : AdBlockSubscription::builtIns())
    if (!ids.contains(builtIn.id)) state.subscriptions.push_back(builtIn);
  if (state.reconcileSubscriptionCaches()) state.save(defaults);
  return state;
}

void AdBlockState::save(runtime::UserDefaults& defaults) const {
  saveCustomRules(defaults);
  // Behind any write still waiting, so none lands after this one.
  AdBlockCustomRulesFile::flush();
  saveSettings(defaults);
}

void AdBlockState::saveSettings(runtime::UserDefaults& defaults) const { defaults.setData(defaultsKey, encode("")); }

void AdBlockState::saveCustomRules(runtime::UserDefaults& defaults) const {
  if (customRulesUnreadable) return;
  AdBlockCustomRulesFile::write(AdBlockCustomRulesFile::beside(defaults), customRules);
}

bool AdBlockState::reconcileSubscriptionCaches() {
  const bool hasCustomRules = AdBlockRuleCompiler::hasRule(customRules);
  std::set<std::string> cached;
  for (const auto& subscription : subscriptions)
    if (AdBlockRuleCache::hasCachedRules(subscription.id)) cached.insert(subscription.id);
  std::set<std::string> enabledCached;
  for (const auto& subscription : subscriptions)
    if (subscription.isEnabled && cached.contains(subscription.id)) enabledCached.insert(subscription.id);

  bool changed = false;
  if (isEnabled && !usesBuiltInRules && enabledCached.empty() && !hasCustomRules) {
    usesBuiltInRules = true;
    changed = true;
  }
  for (auto& [domain, settings] : domainSettings) {
    if (!settings.isEnabled || settings.usesBuiltInRules) continue;
    const auto& ids = settings.enabledSubscriptionIDs ? *settings.enabledSubscriptionIDs : enabledCached;
    const bool anyCached = std::any_of(ids.begin(), ids.end(), [&](const auto& id) { return cached.contains(id); });
    if (!anyCached && !hasCustomRules) {
      settings.usesBuiltInRules = true;
      changed = true;
    }
  }
  return changed;
}
