// (a) Ad-block filter lines to the engine's content-rule list: line parsing,
// domain conditions and the whole-settings assembly (custom rules only, so no
// file is read). Input: a few bytes of settings, then the filter text.
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include "contentblocking/AdBlockContentRule.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool isAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  AdBlockState state;
  state.subscriptions.clear(); // their lists live on disk
  state.isEnabled = in.ConsumeBool();
  state.usesBuiltInRules = in.ConsumeBool();
  for (int sites = in.ConsumeIntegralInRange(0, 3); sites > 0; --sites) {
    AdBlockDomainSettings settings;
    settings.isEnabled = in.ConsumeBool();
    settings.usesBuiltInRules = in.ConsumeBool();
    state.domainSettings[in.ConsumeRandomLengthString(40)] = settings;
  }
  state.customRules = in.ConsumeRemainingBytesAsString();

  // One line on its own, as the settings screen counts it.
  (void)AdBlockRuleCompiler::parseFilterLine(state.customRules);
  (void)AdBlockRuleCompiler::ruleCount(state.customRules);

  const auto rules = AdBlockRuleCompiler::compileRules(state);
  fuzzCheck(rules.size() <= AdBlockRuleCompiler::ruleLimit, "more rules than the limit");
  for (const auto& rule : rules) {
    fuzzCheck(rule.ifDomains.empty() || rule.unlessDomains.empty(), "a trigger with if-domain and unless-domain");
    fuzzCheck(!rule.urlFilter.empty(), "an empty url-filter");
    fuzzCheck(isAscii(rule.urlFilter), "a url-filter with non-ASCII bytes");
    for (const auto& domain : rule.ifDomains) fuzzCheck(isAscii(domain), "a non-ASCII if-domain");
    for (const auto& domain : rule.unlessDomains) fuzzCheck(isAscii(domain), "a non-ASCII unless-domain");
  }
  if (!rules.empty()) {
    const auto text = serializeContentRules(rules);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    fuzzCheck(!parsed.is_discarded(), "the serialised rule list is not valid JSON");
    fuzzCheck(parsed.is_array() && parsed.size() == rules.size(), "the serialised list lost rules");
  }
  return 0;
}
