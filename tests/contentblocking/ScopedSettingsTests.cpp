/*
 * Checks how ad-block settings resolve for one site, for another site and for all sites together.
 * Each table case starts from its own new state, applies one change to it, then compares the whole
 * selection for the scope it asks about. An empty scope stands for all sites, so the same setters
 * write either the global settings or one site's entry. The second test looks beneath the
 * selection, at whether a site entry holds its own set of lists or follows the global set.
 */
#include <gtest/gtest.h>

#include <functional>

#include "contentblocking/AdBlockState.h"

namespace {

using Site = std::optional<std::string>;
using IDs = std::set<std::string>;

const Site all = std::nullopt;
const Site site = std::string("example.com");
const Site other = std::string("other.example");

AdBlockState withCustomList() {
  AdBlockState state;
  AdBlockSubscription mine;
  mine.id = "mine";
  mine.name = "Mine";
  mine.url = foundation::URL::parse("https://lists.example/mine.txt").value();
  state.subscriptions.push_back(mine);
  return state;
}

struct Case {
  const char* name;
  std::function<void(AdBlockState&)> change;
  Site asked;
  AdBlockSelection expected;
};

TEST(AdBlockScopes, AllSitesAndThisSite) {
  // The expected values run: blocking on, built-in rules on, the enabled list IDs, and whether the
  // site's own choices are in force. The last is false again once a global change or a removal has
  // undone those choices.
  const std::vector<Case> cases{
      {"a site change applies there alone", [](auto& s) { s.setEnabled(true, site); }, site, {true, false, {}, true}},
      {"other sites keep the global settings", [](auto& s) { s.setEnabled(true, site); }, other,
       {false, false, {}, false}},
      {"the global view ignores site choices", [](auto& s) { s.setEnabled(true, site); }, all,
       {false, false, {}, false}},
      {"a global switch reaches every site",
       [](auto& s) {
         s.setEnabled(true, site);
         s.setEnabled(false, all);
       },
       site, {false, false, {}, false}},
      {"a new site entry copies the global switches",
       [](auto& s) {
         s.setUsesBuiltInRules(true, all);
         s.setEnabled(true, site);
       },
       site, {true, true, {}, true}},
      {"built-in rules per site", [](auto& s) { s.setUsesBuiltInRules(true, site); }, site,
       {false, true, {}, true}},
      {"a site list starts from the global lists",
       [](auto& s) {
         s.setSubscriptionEnabled("easylist", true, all, all);
         s.setSubscriptionEnabled("mine", true, site, site);
       },
       site, {false, false, IDs{"easylist", "mine"}, true}},
      {"a site list can switch off a global list",
       [](auto& s) {
         s.setSubscriptionEnabled("easylist", true, all, all);
         // The result is an empty set although easylist is on globally, so an empty site set means
         // no lists here, not a fallback to the global ones.
         s.setSubscriptionEnabled("easylist", false, site, site);
       },
       site, {false, false, IDs{}, true}},
      {"a global list change drops the site lists",
       [](auto& s) {
         s.setSubscriptionEnabled("mine", true, site, site);
         s.setSubscriptionEnabled("easylist", true, all, all);
       },
       site, {false, false, IDs{"easylist"}, false}},
      {"a site list starts from the opened page's site",
       [](auto& s) {
         s.setSubscriptionEnabled("mine", true, other, other);
         s.setEnabled(true, site);
         // The last argument supplies the starting lists when the site has none of its own. Here
         // they come from other, which has "mine", so adding easylist for site gives both.
         s.setSubscriptionEnabled("easylist", true, site, other);
       },
       site, {true, false, IDs{"easylist", "mine"}, true}},
      {"an unknown list changes nothing", [](auto& s) { EXPECT_FALSE(s.setSubscriptionEnabled("none", true, site, site)); },
       site, {false, false, {}, false}},
      {"a removed list leaves every site",
       [](auto& s) {
         s.setSubscriptionEnabled("mine", true, site, site);
         EXPECT_TRUE(s.removeSubscription("mine"));
       },
       site, {false, false, IDs{}, false}},
      {"built-in lists stay",
       [](auto& s) {
         s.setSubscriptionEnabled("easylist", true, all, all);
         EXPECT_FALSE(s.removeSubscription("easylist"));
       },
       all, {false, false, IDs{"easylist"}, false}},
  };
  for (const auto& c : cases) {
    auto state = withCustomList();
    c.change(state);
    EXPECT_EQ(state.selection(c.asked), c.expected) << c.name;
  }
}

TEST(AdBlockScopes, ASiteEntryWithoutItsOwnListsFollowsTheGlobalOnes) {
  auto state = withCustomList();
  state.setEnabled(true, site);
  // No value means the entry follows the global lists, which is why "mine" shows up for the site
  // after the global change below.
  EXPECT_FALSE(state.domainSettingsOrGlobal(*site).enabledSubscriptionIDs);
  state.setSubscriptionEnabled("mine", true, all, all);
  EXPECT_EQ(state.selection(site).enabledSubscriptionIDs, IDs{"mine"});
  EXPECT_FALSE(state.subscription("mine") == nullptr);
  EXPECT_EQ(state.domainSettingsOrGlobal(*other), (AdBlockDomainSettings{false, false, std::nullopt}));
}

} // namespace
