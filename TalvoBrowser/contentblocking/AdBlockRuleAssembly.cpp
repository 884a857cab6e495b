// The whole settings to one content-rule list: built-in rules, custom rules,
// then every subscription, each limited to the domains where it applies, laid
// out by strength (AdBlockRuleTiers) so that every exception reaches every
// source's blocks.
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockRuleTiers.h"
#include "contentblocking/AdBlockState.h"

namespace {

// When the source applies everywhere, the inactive list holds its exceptions; otherwise the active
// list names the only sites it covers.
struct SourceDomains {
  bool appliesEverywhere = false;
  std::vector<std::string> active;
  std::vector<std::string> inactive;
};

// Keys the engine cannot take (a stray character, a broken IDN) are left out:
// that site's entry then cannot narrow or widen the source.
template <typename IsActive>
SourceDomains sourceDomains(const AdBlockState& state, bool appliesEverywhere, IsActive isActive) {
  SourceDomains domains;
  domains.appliesEverywhere = appliesEverywhere;
  // Every usable site key lands in exactly one list, decided by the caller's test on that site's
  // settings.
  for (const auto& [key, settings] : state.domainSettings) {
    const auto pattern = AdBlockRuleCompiler::domainPattern(key);
    if (!pattern) continue;
    (isActive(settings) ? domains.active : domains.inactive).push_back(*pattern);
  }
  return domains;
}

// The host is plain text whose dots builtInRules escapes, while the path is already a pattern and
// is appended unchanged.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> builtInHosts = {{
    {"doubleclick.net", "/.*"},
    {"googlesyndication.com", "/.*"},
    {"googleadservices.com", "/.*"},
    {"google-analytics.com", "/.*"},
    {"connect.facebook.net", "/.*/tr/.*"},
    {"connect.facebook.net", "/.*/signals/.*"},
    {"amazon-adsystem.com", "/.*"},
}};

} // namespace

void AdBlockRuleCompiler::builtInRules(std::vector<AdBlockContentRule>& rules, bool appliesEverywhere,
                                       const std::vector<std::string>& activeDomains,
                                       const std::vector<std::string>& inactiveDomains) {
  // A rule with neither domain list has no domain limit, so a source that is active nowhere must
  // return before adding any.
  if (!appliesEverywhere && activeDomains.empty()) return;
  for (const auto& [host, path] : builtInHosts) {
    AdBlockContentRule rule;
    // The optional group admits subdomains. The first entry becomes
    // .*://([^/]*\.)?doubleclick\.net/.* in full.
    rule.urlFilter = ".*://([^/]*\\.)?";
    for (char c : host) {
      if (c == '.') rule.urlFilter.push_back('\\');
      rule.urlFilter.push_back(c);
    }
    rule.urlFilter.append(path);
    if (appliesEverywhere)
      rule.unlessDomains = inactiveDomains;
    else
      rule.ifDomains = activeDomains;
    rules.push_back(std::move(rule));
  }
}

std::vector<AdBlockContentRule> AdBlockRuleCompiler::compileRules(const AdBlockState& state) {
  AdBlockRuleTiers tiers;

  // A site can switch the source on for itself while the global switch is off, so the global and
  // per-site answers are worked out separately.
  const auto builtIn = sourceDomains(state, state.isEnabled && state.usesBuiltInRules, [](const auto& settings) {
    return settings.isEnabled && settings.usesBuiltInRules;
  });
  if (state.usesBuiltInRules || !builtIn.active.empty())
    builtInRules(tiers.rules[AdBlockRuleTiers::blocks], builtIn.appliesEverywhere, builtIn.active, builtIn.inactive);

  const auto custom = sourceDomains(state, state.isEnabled, [](const auto& settings) { return settings.isEnabled; });
  appendRules(state.customRules, tiers, custom.appliesEverywhere, custom.active, custom.inactive);

  const auto globallyEnabled = state.globallyEnabledSubscriptionIDs();
  for (const auto& subscription : state.subscriptions) {
    const auto domains = sourceDomains(state, state.isEnabled && subscription.isEnabled, [&](const auto& settings) {
      // A site without its own set follows the global one; a set that is present but empty turns
      // every subscription off there.
      const auto& effective = settings.enabledSubscriptionIDs ? *settings.enabledSubscriptionIDs : globallyEnabled;
      return settings.isEnabled && effective.contains(subscription.id);
    });
    // Checked before the read, so a subscription that applies nowhere costs no file access.
    if (!domains.appliesEverywhere && domains.active.empty()) continue;
    const auto text = AdBlockRuleCache::cachedRules(subscription.id);
    // A list that cannot be read is passed over, and the other sources still compile.
    if (!text) continue;
    appendRules(*text, tiers, domains.appliesEverywhere, domains.active, domains.inactive);
    // Once the limit is reached, later subscriptions contribute nothing, exceptions included. The
    // total may already be above it, and ordered() does the trimming.
    if (tiers.size() >= ruleLimit) break;
  }
  // ordered() moves the rules out, so tiers is spent after this call.
  return std::move(tiers).ordered(ruleLimit);
}

std::optional<std::string> AdBlockRuleCompiler::compile(const AdBlockState& state) {
  const auto rules = compileRules(state);
  // No rules is reported as an absent value, which the compile queue passes on as a null list.
  if (rules.empty()) return std::nullopt;
  return serializeContentRules(rules);
}
