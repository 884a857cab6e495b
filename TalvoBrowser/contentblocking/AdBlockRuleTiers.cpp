#include "contentblocking/AdBlockRuleTiers.h"

#include <algorithm>
#include <unordered_set>

#include "contentblocking/AdBlockDomainPatternSet.h"

namespace {

// False when nothing is left of the rule.
bool applyHidingException(AdBlockContentRule& rule, const AdBlockRuleTiers::HidingException& exception) {
  if (exception.everywhere) return false;
  if (!rule.ifDomains.empty()) {
    // A site of the rule inside an exempt one goes; an exempt site inside a
    // site of the rule cannot be cut out of one trigger, and keeps its hiding.
    const AdBlockDomainPatternSet exempt(exception.domains);
    std::erase_if(rule.ifDomains, [&](const std::string& domain) { return exempt.firstCovering(domain).has_value(); });
    return !rule.ifDomains.empty();
  }
  std::unordered_set<std::string_view> present(rule.unlessDomains.begin(), rule.unlessDomains.end());
  std::vector<std::string> added;
  for (const auto& domain : exception.domains)
    if (present.insert(domain).second) added.push_back(domain);
  rule.unlessDomains.insert(rule.unlessDomains.end(), added.begin(), added.end());
  return true;
}

} // namespace

std::size_t AdBlockRuleTiers::size() const {
  std::size_t total = 0;
  for (const auto& tier : rules) total += tier.size();
  return total;
}

void AdBlockRuleTiers::addHidingException(const std::string& selector, const std::vector<std::string>& domains) {
  auto& exception = hidingExceptions[selector];
  if (domains.empty())
    exception.everywhere = true;
  else
    exception.domains.insert(exception.domains.end(), domains.begin(), domains.end());
}

std::vector<AdBlockContentRule> AdBlockRuleTiers::ordered(std::size_t limit) && {
  // A line may give several rules: what overshoots comes off the latest blocks, never an exception.
  for (std::size_t over = size() > limit ? size() - limit : 0; over > 0;) {
    auto& tier = !rules[blocks].empty()          ? rules[blocks]
                 : !rules[genericHiding].empty() ? rules[genericHiding]
                                                 : rules[siteHiding];
    if (tier.empty()) break;
    const std::size_t cut = std::min(over, tier.size());
    tier.resize(tier.size() - cut);
    over -= cut;
  }
  std::vector<AdBlockContentRule> list;
  list.reserve(std::min(size(), limit));
  for (std::size_t tier = 0; tier < tierCount; ++tier) {
    const bool hiding = tier == genericHiding || tier == siteHiding;
    for (auto& rule : rules[tier]) {
      if (list.size() >= limit) return list;
      if (hiding && !hidingExceptions.empty()) {
        const auto exception = hidingExceptions.find(rule.selector);
        if (exception != hidingExceptions.end() && !applyHidingException(rule, exception->second)) continue;
      }
      list.push_back(std::move(rule));
    }
  }
  return list;
}
