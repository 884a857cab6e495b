/*
 * Saves and loads redirect rules and the switch that blocks all sites, mostly to see that an unset
 * optional value stays distinct from false. Files are also written by hand, once without the
 * optional keys and once as garbage, and two stores on one folder save in turn to show that their
 * changes are merged.
 */
#include <gtest/gtest.h>

#include "ledrum/ExternalRedirectRuleStore.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

using namespace ledrum;
using ostrel::ExternalRedirectRule;
using ostrel::ExternalRedirectRuleState;

TEST(ExternalRedirectRuleStore, StartsWithNothingAndRoundTripsOptionalFields) {
  testsupport::TempTalvoHome home;
  ExternalRedirectRuleStore store;
  const auto initial = store.load();
  // With no file yet the switch is unset rather than false.
  EXPECT_TRUE(initial.rules.empty());
  EXPECT_EQ(initial.blocksAllSites, std::nullopt);

  ExternalRedirectRuleState state({ExternalRedirectRule("b.example", 3, true, false, foundation::Date(1700000000.5)),
                                   ExternalRedirectRule("a.example", 1, false, true, foundation::Date(1700000001))},
                                  true);
  // One rule loses its optional value while the other keeps one, so the round trip covers both
  // forms.
  state.rules[0].allowsWhileGlobalBlocking.reset();
  ASSERT_TRUE(store.save(state));
  EXPECT_EQ(ExternalRedirectRuleStore().load(), state);
}

TEST(ExternalRedirectRuleStore, OldFileWithoutOptionalKeysLoadsAndGarbageIsSetAside) {
  testsupport::TempFolder folder;
  ExternalRedirectRuleStore store(folder.path());
  ASSERT_TRUE(runtime::writeFileAtomically(
      store.filePath(), R"({"rules":[{"domain":"x.example","attemptCount":2,"isBlocked":false,"updatedAt":5}]})"));
  auto state = store.load();
  ASSERT_EQ(state.rules.size(), 1u);
  EXPECT_EQ(state.rules[0].allowsWhileGlobalBlocking, std::nullopt);
  EXPECT_EQ(state.blocksAllSites, std::nullopt);
  // Absent optional keys are a normal state of the file: they load as unset and raise no issue,
  // unlike the garbage below.
  EXPECT_FALSE(store.lastIssue());

  ASSERT_TRUE(runtime::writeFileAtomically(store.filePath(), "\x89PNG garbage"));
  // The file was replaced without going through the first store, so a new one does the reading and
  // records the issue.
  ExternalRedirectRuleStore again(folder.path());
  EXPECT_TRUE(again.load().rules.empty());
  ASSERT_TRUE(again.lastIssue());
  EXPECT_EQ(runtime::readWholeFile(again.lastIssue()->movedTo.value()).value(), "\x89PNG garbage");
}

TEST(ExternalRedirectRuleStore, SwitchAndRulesFromAnotherWindowSurvive) {
  testsupport::TempFolder folder;
  ExternalRedirectRuleStore windowA(folder.path());
  ExternalRedirectRuleStore windowB(folder.path());
  auto a = windowA.load();
  auto b = windowB.load();

  a.blocksAllSites = true;
  ASSERT_TRUE(windowA.save(a));
  b.rules.emplace_back("b.example", 1, false, false, foundation::Date(10));
  // B's copy still has the switch unset, exactly as loaded. That must count as unchanged; written
  // as it stands, it would wipe the true that A saved.
  ASSERT_TRUE(windowB.save(b));  // B never touched the switch

  const auto merged = ExternalRedirectRuleStore(folder.path()).load();
  EXPECT_EQ(merged.blocksAllSites, std::optional(true));
  ASSERT_EQ(merged.rules.size(), 1u);
  EXPECT_EQ(merged.rules[0].domain, "b.example");
}
