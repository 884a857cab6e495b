/*
 * Checks which scripts are on, and which are listed, for one site or for all sites together. Each
 * selection case takes a fresh Fixture, applies its change to the state and compares the resulting
 * ids, along with a flag that is true when the site has choices of its own. An absent scope asks
 * for the global view. The listing test works on one Fixture and looks at match rules and order
 * instead of switches.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UserScriptTestValues.h"
#include "userscripts/UserScriptState.h"

namespace {

using IDs = std::set<std::string>;

// A script that matches *://<host>/* and nothing else.
UserScriptRecord script(const std::string& name, const std::string& host, bool enabled) {
  return userscripttest::scriptMatching(name, host, enabled);
}

using userscripttest::scope;

// "everywhere" (on, runs on every host), "shop" (off, shop.example only), "news" (on, news.example only).
struct Fixture {
  UserScriptRecord everywhere = script("Everywhere", "*", true);
  UserScriptRecord shop = script("Shop", "shop.example", false);
  UserScriptRecord news = script("News", "news.example", true);
  // Has to stay the last member, because it is initialised from copies of the three records above.
  // Changes to the state leave those records as they were, so their ids remain usable in
  // expectations.
  UserScriptState state{{everywhere, shop, news}, {}};
};

struct Case {
  const char* name;
  std::function<void(Fixture&)> change;
  std::optional<std::string> asked;
  // A function and not a value, because the ids come from the Fixture that is created when the
  // case runs.
  std::function<UserScriptSelection(const Fixture&)> expected;
};

TEST(UserScriptScopes, AllSitesAndThisSite) {
  // Most changes for a site give it a set of its own. The exception is a script whose rules lie
  // wholly within the site: shop switched on for shop.example turns up in the global view as well.
  const std::vector<Case> cases{
      {"no choices: the global switches", [](Fixture&) {}, "other.example",
       [](const Fixture& f) { return UserScriptSelection{IDs{f.everywhere.id, f.news.id}, false}; }},
      {"a site switch applies there alone", [](Fixture& f) { f.state.setScriptEnabled(f.everywhere.id, false, scope("a.example")); },
       "a.example", [](const Fixture& f) { return UserScriptSelection{IDs{f.news.id}, true}; }},
      {"other sites keep the global switches",
       [](Fixture& f) { f.state.setScriptEnabled(f.everywhere.id, false, scope("a.example")); }, "b.example",
       [](const Fixture& f) { return UserScriptSelection{IDs{f.everywhere.id, f.news.id}, false}; }},
      {"the global view ignores site choices",
       [](Fixture& f) { f.state.setScriptEnabled(f.everywhere.id, false, scope("a.example")); }, std::nullopt,
       [](const Fixture& f) { return UserScriptSelection{IDs{f.everywhere.id, f.news.id}, false}; }},
      {"a global switch reaches every site's own set",
       [](Fixture& f) {
         f.state.setScriptEnabled(f.everywhere.id, false, scope("a.example"));
         // The site's set is {news} at this point. The global switch adds shop to it, while
         // everywhere stays off there.
         f.state.setScriptEnabled(f.shop.id, true, std::nullopt);
       },
       "a.example", [](const Fixture& f) { return UserScriptSelection{IDs{f.news.id, f.shop.id}, true}; }},
      {"a script confined to the site follows its switch everywhere",
       [](Fixture& f) { f.state.setScriptEnabled(f.shop.id, true, scope("shop.example")); }, std::nullopt,
       [](const Fixture& f) { return UserScriptSelection{IDs{f.everywhere.id, f.news.id, f.shop.id}, false}; }},
      {"a reset site follows the global switches again",
       [](Fixture& f) {
         f.state.setScriptEnabled(f.everywhere.id, false, scope("a.example"));
         // Dropping the site's choices brings everywhere back and clears the flag.
         f.state.resetSite(scope("a.example"));
       },
       "a.example", [](const Fixture& f) { return UserScriptSelection{IDs{f.everywhere.id, f.news.id}, false}; }},
      {"a removed script leaves every site",
       [](Fixture& f) {
         f.state.setScriptEnabled(f.shop.id, true, scope("a.example"));
         // Before this the site has everywhere, news and shop on. What is left equals the global
         // selection, and the expected flag is false.
         f.state.removeScript(f.shop.id);
       },
       "a.example", [](const Fixture& f) { return UserScriptSelection{IDs{f.everywhere.id, f.news.id}, false}; }},
  };
  for (const auto& c : cases) {
    Fixture fixture;
    c.change(fixture);
    const auto asked = c.asked ? std::optional(scope(*c.asked)) : std::nullopt;
    EXPECT_EQ(fixture.state.selection(asked), c.expected(fixture)) << c.name;
  }
}

TEST(UserScriptScopes, TheScriptsListedForASite) {
  Fixture f;
  const auto names = [&](const std::optional<UserScriptScope>& asked) {
    std::vector<std::string> listed;
    for (const auto& record : f.state.scriptsFor(asked)) listed.push_back(record.name);
    return listed;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(std::nullopt), (Names{"Everywhere", "Shop", "News"}));
  // Shop is off and still listed, as the list goes by match rules and not by switches.
  EXPECT_EQ(names(scope("shop.example")), (Names{"Everywhere", "Shop"}));
  // Hosts count in both directions: the rule's host lies above the asked site here and below it in
  // the next check.
  EXPECT_EQ(names(scope("m.news.example")), (Names{"Everywhere", "News"}));
  EXPECT_EQ(names(scope("example")), (Names{"Everywhere", "Shop", "News"})); // both hosts lie under it
  // A domain of blanks and dots has nothing left after trimming, so the list is the same as for
  // the global view.
  EXPECT_EQ(names(UserScriptScope{" . ", foundation::URL::parse("https://x.example/").value()}),
            (Names{"Everywhere", "Shop", "News"}));

  auto updated = f.news;
  updated.name = "News 2";
  // The copy keeps its id, which is how the old record is found under a changed name. The
  // replacement moves to the front.
  f.state.replaceScript(updated);
  EXPECT_EQ(names(std::nullopt), (Names{"News 2", "Everywhere", "Shop"}));
}

} // namespace
