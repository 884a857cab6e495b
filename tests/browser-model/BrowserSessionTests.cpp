/*
 * Checks that a browser session stays usable whatever happens to its tabs: the list must not be
 * empty, no id may occur twice, and the selected id must name a tab in the list. Sessions come
 * from a saved list, which is repaired on the way in, or from one tab, and are then changed by
 * closing, adding, selecting, updating and resetting. Times are mostly passed in as small fixed
 * dates, so that a changed access time shows at once; fresh replacement tabs take the clock's time
 * instead.
 */
#include <gtest/gtest.h>

#include "browser-model/BrowserSession.h"

using namespace ostrel;
using foundation::Date;
using foundation::URL;
using foundation::UUID;

namespace {
// Without an access time the tab takes its creation time, 100 by default, so a later value such as
// 500 can only come from the call under test.
BrowserTab makeTab(const std::string& title, TabPrivacy privacy = TabPrivacy::standard, double created = 100) {
  return BrowserTab(UUID(), title, URL::parse("https://" + title + ".example/"), privacy, Date(created), std::nullopt);
}

// Tabs A, B, C with the given one selected.
struct ThreeTabs {
  BrowserTab a = makeTab("a");
  // Private between two standard tabs, so that closing it moves the selection across privacy
  // kinds.
  BrowserTab b = makeTab("b", TabPrivacy::privateBrowsing);
  BrowserTab c = makeTab("c");
  // Each call builds a new session from the same three tabs, so their ids can be compared across
  // sessions.
  BrowserSession session(const BrowserTab& selected) const { return BrowserSession::restored({a, b, c}, selected.id); }
};

void expectInvariants(const BrowserSession& session) {
  // A failed ASSERT leaves this helper only, not the calling test.
  ASSERT_FALSE(session.tabs().empty());
  std::set<UUID> ids;
  for (const auto& tab : session.tabs()) EXPECT_TRUE(ids.insert(tab.id).second);
  EXPECT_TRUE(session.selectedTab());
}
} // namespace

TEST(BrowserTabTest, MissingAccessTimeTakesCreationTime) {
  const BrowserTab tab(UUID(), "t", std::nullopt, TabPrivacy::privateBrowsing, Date(5), std::nullopt);
  EXPECT_EQ(tab.lastAccessedAt, Date(5));
  EXPECT_TRUE(tab.isPrivate());
  auto later = tab;
  later.lastAccessedAt = Date(6);
  EXPECT_NE(tab, later);
  EXPECT_EQ(tabPrivacyFromRaw("privateBrowsing"), TabPrivacy::privateBrowsing);
  EXPECT_EQ(toRaw(TabPrivacy::standard), "standard");
  // Raw names must match exactly: case is not folded and blanks are not trimmed.
  EXPECT_FALSE(tabPrivacyFromRaw("Standard"));
  EXPECT_FALSE(tabPrivacyFromRaw(" standard"));
}

TEST(BrowserSessionTest, RestoreRepairsEmptyListsDuplicatesAndSelection) {
  const auto before = Date::now();
  const auto empty = BrowserSession::restored({}, UUID());
  ASSERT_EQ(empty.tabs().size(), 1u);
  const auto& fresh = empty.tabs().front();
  EXPECT_EQ(fresh.title, "New Tab");
  EXPECT_EQ(fresh.privacy, TabPrivacy::standard);
  EXPECT_FALSE(fresh.url);
  EXPECT_EQ(fresh.createdAt, fresh.lastAccessedAt);
  EXPECT_GE(fresh.createdAt, before);
  EXPECT_EQ(empty.selectedTabID(), fresh.id);

  const auto a = makeTab("a");
  const auto b = makeTab("b");
  // Same id as a, other title: the first tab with an id is kept, and selecting the duplicate's id
  // therefore lands on a.
  auto aPrime = a;
  aPrime.title = "other";
  const auto restored = BrowserSession::restored({a, b, aPrime}, aPrime.id);
  ASSERT_EQ(restored.tabs().size(), 2u);
  EXPECT_EQ(restored.tabs()[0], a);
  EXPECT_EQ(restored.tabs()[1], b);
  EXPECT_EQ(restored.selectedTab(), a);
  expectInvariants(restored);

  EXPECT_EQ(BrowserSession::restored({a, b}, std::nullopt).selectedTabID(), a.id);
  const auto unknown = BrowserSession::restored({a, b}, UUID());
  EXPECT_EQ(unknown.selectedTabID(), a.id);
  // Falling back to the first tab does not count as a visit, so its time stays.
  EXPECT_EQ(unknown.selectedTab()->lastAccessedAt, a.lastAccessedAt);
  EXPECT_EQ(BrowserSession::restored({a, b}, b.id).selectedTabID(), b.id);
}

TEST(BrowserSessionTest, ClosingTheSelectedTabSelectsItsNeighbour) {
  const ThreeTabs t;
  {
    auto session = t.session(t.b);
    // The title is used only when the last tab closes and a new one takes its place.
    EXPECT_TRUE(session.closeTab(t.b.id, Date(500), "unused"));
    EXPECT_EQ(session.selectedTabID(), t.c.id); // the follower, whatever its privacy
    EXPECT_EQ(session.selectedTab()->lastAccessedAt, Date(500));
    expectInvariants(session);
  }
  {
    auto session = t.session(t.c);
    EXPECT_TRUE(session.closeTab(t.c.id, Date(500), "unused"));
    EXPECT_EQ(session.selectedTabID(), t.b.id); // last tab closed: the new last tab
    EXPECT_EQ(session.selectedTab()->lastAccessedAt, Date(500));
  }
  {
    auto session = t.session(t.b);
    EXPECT_TRUE(session.closeTab(t.a.id, Date(500), "unused"));
    EXPECT_EQ(session.selectedTabID(), t.b.id);
    EXPECT_EQ(session.tabs(), (std::vector<BrowserTab>{t.b, t.c})); // no time changed
  }
  {
    auto session = t.session(t.b);
    const auto before = session;
    EXPECT_FALSE(session.closeTab(UUID(), Date(500), "unused"));
    EXPECT_EQ(session, before);
  }
}

TEST(BrowserSessionTest, ClosingTheOnlyTabLeavesAFreshStandardTab) {
  const auto before = Date::now();
  BrowserSession session(makeTab("private", TabPrivacy::privateBrowsing, 1));
  const auto closedID = session.tabs().front().id;
  EXPECT_TRUE(session.closeTab(closedID, Date(7), "Home"));
  ASSERT_EQ(session.tabs().size(), 1u);
  const auto& tab = session.tabs().front();
  EXPECT_NE(tab.id, closedID);
  EXPECT_EQ(tab.title, "Home");
  // Privacy is not inherited: closing a private tab leads back to a standard one.
  EXPECT_EQ(tab.privacy, TabPrivacy::standard);
  EXPECT_FALSE(tab.url);
  EXPECT_EQ(session.selectedTabID(), tab.id);
  EXPECT_GE(tab.lastAccessedAt, before); // the current time, not accessedAt
  EXPECT_EQ(tab.createdAt, tab.lastAccessedAt);
}

TEST(BrowserSessionTest, AddAndSelect) {
  const ThreeTabs t;
  auto session = t.session(t.a);
  const auto id = session.addTab(TabPrivacy::privateBrowsing, "new");
  ASSERT_EQ(session.tabs().size(), 4u);
  EXPECT_EQ(session.tabs()[3].id, id);
  EXPECT_EQ(session.selectedTabID(), id);
  EXPECT_TRUE(session.selectedTab()->isPrivate());
  // The tab that loses the selection keeps its old access time.
  EXPECT_EQ(session.tab(t.a.id)->lastAccessedAt, t.a.lastAccessedAt);

  const auto before = session;
  session.selectTab(UUID(), Date(900));
  EXPECT_EQ(session, before);
  session.selectTab(id, Date(900));
  EXPECT_EQ(session.selectedTab()->lastAccessedAt, Date(900)); // selecting the selected tab again updates its time
  session.selectTab(t.b.id, Date(901));
  EXPECT_EQ(session.selectedTabID(), t.b.id);
  EXPECT_EQ(session.tab(t.b.id)->lastAccessedAt, Date(901));
  expectInvariants(session);
}

TEST(BrowserSessionTest, UpdateAndResetToHome) {
  const ThreeTabs t;
  auto session = t.session(t.a);
  const auto before = session;
  // An empty title and a missing one both mean keep what is there, and an unknown id changes
  // nothing.
  session.updateTab(t.b.id, std::string(), std::nullopt);
  session.updateTab(t.b.id, std::nullopt, std::nullopt);
  session.updateTab(UUID(), std::string("x"), URL::parse("https://x/"));
  EXPECT_EQ(session, before);

  session.updateTab(t.b.id, std::string("renamed"), std::nullopt);
  EXPECT_EQ(session.tab(t.b.id)->title, "renamed");
  EXPECT_EQ(session.tab(t.b.id)->url, t.b.url);
  session.updateTab(t.b.id, std::nullopt, URL::parse("https://moved/"));
  EXPECT_EQ(session.tab(t.b.id)->url, URL::parse("https://moved/"));
  EXPECT_EQ(session.tab(t.b.id)->lastAccessedAt, t.b.lastAccessedAt);
  EXPECT_EQ(session.selectedTabID(), t.a.id);

  // Unlike updateTab, this takes an empty title as given, and it can clear the URL, which
  // updateTab cannot, since there a missing URL means keep.
  session.resetTabToHome(t.b.id, "");
  EXPECT_EQ(session.tab(t.b.id)->title, "");
  EXPECT_FALSE(session.tab(t.b.id)->url);
}

TEST(BrowserSessionTest, EqualityIsOrderAndFieldSensitive) {
  const ThreeTabs t;
  EXPECT_EQ(t.session(t.a), t.session(t.a));
  EXPECT_NE(t.session(t.a), t.session(t.b));
  // Same tabs and same selection, but in another order, which restoring keeps.
  EXPECT_NE(t.session(t.a), BrowserSession::restored({t.b, t.a, t.c}, t.a.id));
}
