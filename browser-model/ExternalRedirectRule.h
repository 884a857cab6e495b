#pragma once
// Per-site record of pages trying to open other applications, and the whole set
// with the block-all switch.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"

namespace ostrel {

struct ExternalRedirectRule {
  std::string domain; // also the identity; kept as given, letter case included
  std::int64_t attemptCount = 0;
  bool isBlocked = false;
  std::optional<bool> allowsWhileGlobalBlocking; // true exempts the site from the block-all switch
  foundation::Date updatedAt;

  ExternalRedirectRule(std::string domain, std::int64_t attemptCount, bool isBlocked, bool allowsWhileGlobalBlocking,
                       foundation::Date updatedAt);

  const std::string& id() const { return domain; }

  bool operator==(const ExternalRedirectRule&) const = default;
};

struct ExternalRedirectRuleState {
  std::vector<ExternalRedirectRule> rules; // in stored order; uniqueness is the owner's task
  std::optional<bool> blocksAllSites;      // none reads as off

  ExternalRedirectRuleState(std::vector<ExternalRedirectRule> rules, bool blocksAllSites);

  bool operator==(const ExternalRedirectRuleState&) const = default;
};

// Keys "domain", "attemptCount", "isBlocked", "allowsWhileGlobalBlocking" (left
// out when none; may be missing or null), "updatedAt".
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ExternalRedirectRule& rule);
ExternalRedirectRule jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ExternalRedirectRule>);
// Keys "rules" and "blocksAllSites" (left out when none; may be missing or null).
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ExternalRedirectRuleState& state);
ExternalRedirectRuleState jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ExternalRedirectRuleState>);

} // namespace ostrel
