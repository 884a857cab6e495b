/*
 * Checks how built-in rules, the user's own lines, cached subscription lists and per-site settings
 * become one ordered rule list. Each test fills an AdBlockState, compiles it and compares counts,
 * positions and domain conditions. Lists must be stored in the cache before compiling, and the
 * fixture's temporary home holds that cache. A site entry shows up in the result as an ifDomains
 * or unlessDomains condition on the rules.
 */
#include <gtest/gtest.h>

#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"
#include "support/TempTalvoHome.h"

namespace {

class RuleAssembly : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;

  // Numbered from 0, so lines(40000, "a") runs from ||a0.net^ to ||a39999.net^ and a test can work
  // out which line stands at a given index.
  static std::string lines(int count, const char* prefix) {
    std::string text;
    for (int i = 0; i < count; ++i) text += fmt::format("||{}{}.net^\n", prefix, i);
    return text;
  }
};

using Domains = std::vector<std::string>;

TEST_F(RuleAssembly, DefaultStateHasNoRules) {
  EXPECT_FALSE(AdBlockRuleCompiler::compile(AdBlockState{}));
}

TEST_F(RuleAssembly, BuiltInRulesEverywhereOrPerSite) {
  AdBlockState state;
  state.isEnabled = true;
  state.usesBuiltInRules = true;
  auto rules = AdBlockRuleCompiler::compileRules(state);
  ASSERT_EQ(rules.size(), 7u);
  EXPECT_EQ(rules[0].urlFilter, R"(.*://([^/]*\.)?doubleclick\.net/.*)");
  EXPECT_EQ(rules[4].urlFilter, R"(.*://([^/]*\.)?connect\.facebook\.net/.*/tr/.*)");
  for (const auto& rule : rules) EXPECT_TRUE(rule.ifDomains.empty() && rule.unlessDomains.empty());

  state.customRules = "||a.net^\nb.com##.own";
  state.domainSettings["Example.COM"] = {false, true, std::nullopt};
  rules = AdBlockRuleCompiler::compileRules(state);
  // One hiding rule, seven built-in blocks and one custom block.
  ASSERT_EQ(rules.size(), 9u);
  // The hiding line goes before the blocks, on its own site.
  EXPECT_EQ(rules[0].ifDomains, Domains{"*b.com"});
  // Rule 0 is already bound to b.com, so it carries no exclusion. The key Example.COM comes out in
  // lower case with a star, which makes it cover subdomains too.
  for (int i = 1; i < 9; ++i) EXPECT_EQ(rules[i].unlessDomains, Domains{"*example.com"}) << i;

  AdBlockState off;
  // With blocking off by default, a site that switches it on gets the built-in rules bound to
  // itself instead of rules for everywhere.
  off.domainSettings["example.org"] = {true, true, std::nullopt};
  rules = AdBlockRuleCompiler::compileRules(off);
  ASSERT_EQ(rules.size(), 7u);
  for (const auto& rule : rules) EXPECT_EQ(rule.ifDomains, Domains{"*example.org"});
}

TEST_F(RuleAssembly, SubscriptionsFollowSiteEntries) {
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||list.net^", "easylist"));
  AdBlockState state;
  state.customRules = "||custom.net^";
  // The set names the subscriptions used on this site. Further down an empty set means none, so
  // the list's rule excludes quiet.com.
  state.domainSettings["site.com"] = {true, false, std::set<std::string>{"easylist"}};
  auto rules = AdBlockRuleCompiler::compileRules(state);
  ASSERT_EQ(rules.size(), 2u);
  for (const auto& rule : rules) EXPECT_EQ(rule.ifDomains, Domains{"*site.com"});
  EXPECT_EQ(rules[1].urlFilter, *AdBlockRuleCompiler::regex("||list.net^"));

  AdBlockState on;
  on.isEnabled = true;
  on.subscriptions[0].isEnabled = true;
  on.domainSettings["*Quiet.com"] = {true, false, std::set<std::string>{}};
  rules = AdBlockRuleCompiler::compileRules(on);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].unlessDomains, Domains{"*quiet.com"});
}

TEST_F(RuleAssembly, MissingCacheIsSkippedAndTheLimitHolds) {
  ASSERT_TRUE(AdBlockRuleCache::storeRules(lines(40000, "a"), "easylist-china"));
  ASSERT_TRUE(AdBlockRuleCache::storeRules(lines(40000, "b"), "omvik-annoyance"));
  ASSERT_TRUE(AdBlockRuleCache::storeRules(lines(10, "c"), "easyprivacy"));
  AdBlockState state;
  state.isEnabled = true;
  state.usesBuiltInRules = true;
  state.customRules = "||mine.net^";
  for (auto& subscription : state.subscriptions) subscription.isEnabled = true; // easylist has no cache
  const auto rules = AdBlockRuleCompiler::compileRules(state);
  // Seven built-in rules and one custom line come first, so easylist-china starts at index 8 and
  // fills 40000 places. That leaves 45000 - 40008 = 4992 for omvik-annoyance, b0 to b4991, and
  // none for easyprivacy.
  ASSERT_EQ(rules.size(), AdBlockRuleCompiler::ruleLimit);
  EXPECT_EQ(rules[8].urlFilter, *AdBlockRuleCompiler::regex("||a0.net^"));
  EXPECT_EQ(rules.back().urlFilter, *AdBlockRuleCompiler::regex(fmt::format("||b{}.net^", 45000 - 8 - 40000 - 1)));
  const auto json = AdBlockRuleCompiler::compile(state);
  ASSERT_TRUE(json);
  EXPECT_EQ(nlohmann::json::parse(*json).size(), AdBlockRuleCompiler::ruleLimit);
}

// An ignore-previous-rules entry lifts only what stands before it, so exceptions must follow the
// blocks of every source: here the list's exception for doubleclick.net/ok.js can reach a built-in
// block. The twelve rules are one hiding rule, seven built-in blocks, one list block, two request
// exceptions and one page exemption.
TEST_F(RuleAssembly, ExceptionsReachEverySourcesBlocks) {
  ASSERT_TRUE(AdBlockRuleCache::storeRules("@@||doubleclick.net/ok.js\n||cdn.example^$script\n##.ad", "easylist"));
  AdBlockState state;
  state.isEnabled = true;
  state.usesBuiltInRules = true;
  state.subscriptions[0].isEnabled = true;
  state.customRules = "@@||cdn.example/lib.js\n@@||mine.example^$document";
  const auto rules = AdBlockRuleCompiler::compileRules(state);
  ASSERT_EQ(rules.size(), 12u);
  // The hiding first, then every block (built-in, then the list's), the
  // exceptions after them (the person's own first), the page exemptions last.
  EXPECT_EQ(rules[0].action, AdBlockRuleAction::cssDisplayNone);
  for (int i = 1; i < 9; ++i) EXPECT_EQ(rules[i].action, AdBlockRuleAction::block) << i;
  EXPECT_EQ(rules[8].urlFilter, *AdBlockRuleCompiler::regex("||cdn.example^"));
  EXPECT_EQ(rules[9].urlFilter, *AdBlockRuleCompiler::regex("||cdn.example/lib.js"));
  EXPECT_EQ(rules[10].urlFilter, *AdBlockRuleCompiler::regex("||doubleclick.net/ok.js"));
  EXPECT_EQ(rules[11].ifDomains, Domains{"*mine.example"});
  for (int i : {9, 10, 11}) EXPECT_EQ(rules[i].action, AdBlockRuleAction::ignorePreviousRules) << i;
}

// The engine takes domains in lower-case ASCII, so bücher.de has to appear as Punycode. The key
// with a space and a slash is dropped without costing the rule itself.
TEST_F(RuleAssembly, SiteKeysTheEngineCannotTakeAreLeftOut) {
  AdBlockState state;
  state.isEnabled = true;
  state.customRules = "||a.net^";
  state.domainSettings["bad key/with slash"] = {false, false, std::nullopt};
  state.domainSettings["bücher.de"] = {false, false, std::nullopt};
  const auto rules = AdBlockRuleCompiler::compileRules(state);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].unlessDomains, Domains{"*xn--bcher-kva.de"});
}

} // namespace
