// Content-blocking settings of the window: scoped changes, filter-list
// downloads, and the compiled rules handed to every page.
#include "browser-model/UnicodeText.h"
#include "contentblocking/AdBlockDownloadOutcome.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompileQueue.h"
#include "foundation/AsciiText.h"
#include "contentblocking/AdBlockSubscriptionDownloads.h"
#include "runtime/UserDefaults.h"
#include "workspace/BrowserWorkspace.h"

AdBlockDomainSettings BrowserWorkspace::adBlockDomainSettings(const std::string& domain) const {
  if (const auto it = adBlockState_.domainSettings.find(domain); it != adBlockState_.domainSettings.end())
    return it->second;
  return AdBlockDomainSettings{adBlockState_.isEnabled, adBlockState_.usesBuiltInRules, std::nullopt};
}

AdBlockSelection BrowserWorkspace::adBlockSelection(const std::optional<foundation::URL>& url) const {
  const auto global = adBlockState_.globallyEnabledSubscriptionIDs();
  const auto key = url ? UserAgentScope::domainFor(*url) : std::nullopt;
  const auto it = key ? adBlockState_.domainSettings.find(*key) : adBlockState_.domainSettings.end();
  if (it == adBlockState_.domainSettings.end())
    return AdBlockSelection{adBlockState_.isEnabled, adBlockState_.usesBuiltInRules, global, false};
  const auto& entry = it->second;
  const auto ids = entry.enabledSubscriptionIDs.value_or(global);
  const bool differs = entry.isEnabled != adBlockState_.isEnabled ||
                       entry.usesBuiltInRules != adBlockState_.usesBuiltInRules || ids != global;
  return AdBlockSelection{entry.isEnabled, entry.usesBuiltInRules, ids, differs};
}

void BrowserWorkspace::setAdBlockEnabled(bool enabled, const std::optional<AdBlockScope>& scope) {
  if (scope) {
    auto entry = adBlockDomainSettings(scope->domain);
    entry.isEnabled = enabled;
    adBlockState_.domainSettings[scope->domain] = entry;
  } else {
    adBlockState_.isEnabled = enabled;
    for (auto& [domain, entry] : adBlockState_.domainSettings) entry.isEnabled = enabled;
  }
  applyAdBlockChanges(true);
}

void BrowserWorkspace::setAdBlockUsesBuiltInRules(bool enabled, const std::optional<AdBlockScope>& scope) {
  if (scope) {
    auto entry = adBlockDomainSettings(scope->domain);
    entry.usesBuiltInRules = enabled;
    adBlockState_.domainSettings[scope->domain] = entry;
  } else {
    adBlockState_.usesBuiltInRules = enabled;
    for (auto& [domain, entry] : adBlockState_.domainSettings) entry.usesBuiltInRules = enabled;
  }
  applyAdBlockChanges(true);
}

void BrowserWorkspace::setAdBlockCustomRules(const std::string& rules) {
  adBlockState_.customRules = rules;
  applyAdBlockChanges(true);
}

void BrowserWorkspace::setAdBlockSubscription(const std::string& id, bool enabled,
                                              const std::optional<AdBlockScope>& scope) {
  auto* subscription = adBlockState_.subscription(id);
  if (!subscription) return;
  if (!enabled) adBlockDownloads->cancel({id});
  if (!scope) {
    subscription->isEnabled = enabled;
    for (auto& [domain, entry] : adBlockState_.domainSettings) entry.enabledSubscriptionIDs.reset();
  } else {
    auto entry = adBlockDomainSettings(scope->domain);
    auto ids = entry.enabledSubscriptionIDs ? *entry.enabledSubscriptionIDs
                                            : adBlockSelection(scope->url).enabledSubscriptionIDs;
    if (enabled) ids.insert(id);
    else ids.erase(id);
    entry.enabledSubscriptionIDs = ids;
    adBlockState_.domainSettings[scope->domain] = entry;
  }
  applyAdBlockChanges(true);
  if (enabled && !AdBlockRuleCache::hasCachedRules(id)) downloadAdBlockSubscriptions({id});
}

std::string BrowserWorkspace::addAdBlockSubscription(std::string_view name, const foundation::URL& url) {
  for (const auto& s : adBlockState_.subscriptions)
    if (s.url == url) return s.id;
  std::string id = foundation::asciiLowercased(foundation::UUID().uuidString());
  AdBlockSubscription subscription;
  subscription.id = id;
  subscription.name = std::string(ostrel::text::trimmingWhiteSpace(name));
  subscription.url = url;
  adBlockState_.subscriptions.push_back(std::move(subscription));
  applyAdBlockChanges(false);
  downloadAdBlockSubscriptions({id});
  return id;
}

void BrowserWorkspace::removeAdBlockSubscription(const std::string& id) {
  const auto* subscription = adBlockState_.subscription(id);
  if (!subscription || subscription->isBuiltIn) return;
  adBlockDownloads->cancel({id});
  std::erase_if(adBlockState_.subscriptions, [&](const auto& s) { return s.id == id; });
  AdBlockRuleCache::removeRules(id);
  for (auto& [domain, entry] : adBlockState_.domainSettings)
    if (entry.enabledSubscriptionIDs) entry.enabledSubscriptionIDs->erase(id);
  applyAdBlockChanges(true);
}

void BrowserWorkspace::downloadAdBlockSubscriptions(const std::set<std::string>& ids) {
  bool changed = false;
  for (const auto& id : ids) {
    if (adBlockDownloads->downloadingIDs().contains(id)) continue;
    const auto* subscription = adBlockState_.subscription(id);
    if (!subscription) continue;
    markDownloadStarted(adBlockState_, id);
    changed = true;
    adBlockDownloads->start(id, subscription->url.string());
  }
  if (changed) adBlockStateChanged.emit();
}

void BrowserWorkspace::cancelAdBlockSubscriptionDownloads(const std::set<std::string>& ids) {
  adBlockDownloads->cancel(ids);
}

void BrowserWorkspace::adBlockDownloadFinished(const std::string& id, const AdBlockDownloadOutcome& outcome) {
  if (!adBlockState_.subscription(id)) return;
  const bool reload =
      applyDownloadOutcome(adBlockState_, id, outcome, foundation::Date::now().timeIntervalSinceReferenceDate());
  applyAdBlockChanges(reload && outcome.kind != AdBlockDownloadOutcome::Kind::cancelled);
  if (outcome.kind == AdBlockDownloadOutcome::Kind::failed) adBlockDownloadFailed.emit(id, outcome.message);
}

void BrowserWorkspace::applyAdBlockChanges(bool reload) {
  adBlockState_.reconcileSubscriptionCaches();
  adBlockState_.save(runtime::UserDefaults::standard());
  adBlockStateChanged.emit();
  pushContentBlockingRules(reload);
}

void BrowserWorkspace::pushContentBlockingRules(bool reload) { ruleCompiler->request(adBlockState_, reload); }

bool BrowserWorkspace::isCompilingContentRules() const { return ruleCompiler->isCompiling(); }
