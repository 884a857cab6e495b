/*
 * Stores redirect rules, and the state that holds their list, as JSON. Both types have a flag that
 * may be absent, and absence is kept apart from false through a save and reload. The constructors
 * take plain booleans, so the decoders build the object first and then overwrite the flag with
 * what was read.
 */
#include "browser-model/ExternalRedirectRule.h"

namespace ostrel {

ExternalRedirectRule::ExternalRedirectRule(std::string domain, std::int64_t attemptCount, bool isBlocked,
                                           bool allowsWhileGlobalBlocking, foundation::Date updatedAt)
    : domain(std::move(domain)),
      attemptCount(attemptCount),
      isBlocked(isBlocked),
      allowsWhileGlobalBlocking(allowsWhileGlobalBlocking),
      updatedAt(updatedAt) {}

ExternalRedirectRuleState::ExternalRedirectRuleState(std::vector<ExternalRedirectRule> rules, bool blocksAllSites)
    : rules(std::move(rules)), blocksAllSites(blocksAllSites) {}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ExternalRedirectRule& rule) {
  auto object = encoder.object();
  object.encode("domain", rule.domain);
  object.encode("attemptCount", rule.attemptCount);
  object.encode("isBlocked", rule.isBlocked);
  // An absent flag writes no key at all, so reading it back gives absent again, not false.
  object.encodeIfPresent("allowsWhileGlobalBlocking", rule.allowsWhileGlobalBlocking);
  object.encode("updatedAt", rule.updatedAt);
  return object.take();
}

ExternalRedirectRule jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ExternalRedirectRule>) {
  auto domain = decoder.decode<std::string>("domain");
  const auto attemptCount = decoder.decode<std::int64_t>("attemptCount");
  const auto isBlocked = decoder.decode<bool>("isBlocked");
  const auto allows = decoder.decodeIfPresent<bool>("allowsWhileGlobalBlocking");
  const auto updatedAt = decoder.decode<foundation::Date>("updatedAt");
  // The false is a placeholder, replaced on the next line. Passing allows.value_or(false) instead
  // would turn a missing key into a stored false on the next save.
  ExternalRedirectRule rule(std::move(domain), attemptCount, isBlocked, false, updatedAt);
  rule.allowsWhileGlobalBlocking = allows;
  return rule;
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ExternalRedirectRuleState& state) {
  auto object = encoder.object();
  object.encode("rules", state.rules);
  object.encodeIfPresent("blocksAllSites", state.blocksAllSites);
  return object.take();
}

ExternalRedirectRuleState jsonDecode(const foundation::JsonDecoder& decoder,
                                     std::type_identity<ExternalRedirectRuleState>) {
  // Same two steps as for a rule: false holds the place until the optional value is assigned. The
  // "rules" key is required, though its list may be empty.
  ExternalRedirectRuleState state(decoder.decode<std::vector<ExternalRedirectRule>>("rules"), false);
  state.blocksAllSites = decoder.decodeIfPresent<bool>("blocksAllSites");
  return state;
}

} // namespace ostrel
