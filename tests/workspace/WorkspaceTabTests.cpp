/*
 * Takes a workspace's tabs through opening, selecting, closing, loading, saving and restoring, and
 * checks the session, the pages and the history after each step. Pages report their address and
 * title to the workspace, which passes them on to the tab and, for standard web tabs, to the
 * history; private tabs share one session and stay out of both the history and the saved page
 * histories. Loads run against a loopback server and end later, so a test waits for a visible
 * result before it goes on. State meant to be found at start, such as a stored history, has to be
 * saved before make().
 */
#include "WorkspaceFixture.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "support/RefusingPort.h"
#include "support/TestDocuments.h"
#include "support/TestImages.h"
#include "workspace/TabNeighbours.h"

#include <algorithm>

namespace workspacetest {
namespace {

using ostrel::TabPrivacy;

// A new workspace has one tab with a page ready for use, but no address and no load under way.
TEST_F(WorkspaceTest, StartsWithOneStandardTabWhosePageLoadsNothing) {
  auto workspace = make();
  ASSERT_EQ(workspace->tabs().session().tabs().size(), 1u);
  const auto selected = workspace->tabs().selectedTab();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->title, "New Tab");
  EXPECT_FALSE(selected->url);
  EXPECT_EQ(selected->privacy, TabPrivacy::standard);
  auto* page = workspace->tabs().page(selected->id);
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->isLoading());
  EXPECT_FALSE(page->currentURL());
}

// Restoring many tabs must not start many loads: the selected tab gets a page, the others get
// theirs when they are selected.
TEST_F(WorkspaceTest, RestoredSessionLoadsOnlyTheSelectedTab) {
  auto first = tab("First", url(server.url("/page")));
  auto second = tab("Second", url(server.url("/page?second")));
  auto session = ostrel::BrowserSession::restored({first, second}, second.id);
  auto workspace = make(session);
  // page() looks a page up and doesn't create one, so an empty result shows that the tab has none
  // yet.
  EXPECT_FALSE(workspace->tabs().page(first.id));
  auto* page = workspace->tabs().page(second.id);
  ASSERT_TRUE(page);
  // Both parts are needed: the address can be set while the load still runs, and a page that
  // hasn't started isn't loading either.
  TALVO_WAIT_UNTIL(page->currentURL() && page->currentURL()->string() == server.url("/page?second") &&
                   !page->isLoading());
  workspace->tabs().selectTab(first.id);
  EXPECT_TRUE(workspace->tabs().page(first.id));
}

// Each close works on what the last one left: a b c d, then a b c, a c, a, and finally one new
// tab.
TEST_F(WorkspaceTest, ClosingTabsSelectsTheNeighbour) {
  auto workspace = make();
  const auto a = workspace->tabs().selectedTab()->id;
  const auto b = workspace->tabs().addTab(TabPrivacy::standard);
  const auto c = workspace->tabs().addTab(TabPrivacy::standard);
  const auto d = workspace->tabs().addTab(TabPrivacy::standard);
  workspace->tabs().selectTab(b);
  workspace->tabs().closeTab(d); // background: selection stays
  EXPECT_EQ(workspace->tabs().session().selectedTabID(), b);
  workspace->tabs().closeTab(b); // selected middle: the right neighbour
  EXPECT_EQ(workspace->tabs().session().selectedTabID(), c);
  // The page goes with its tab; a lookup by the old id must find nothing.
  EXPECT_FALSE(workspace->tabs().page(b));
  workspace->tabs().closeTab(c); // selected last: the new last
  EXPECT_EQ(workspace->tabs().session().selectedTabID(), a);
  workspace->tabs().closeTab(a); // the only tab: a fresh one
  ASSERT_EQ(workspace->tabs().session().tabs().size(), 1u);
  EXPECT_NE(workspace->tabs().selectedTab()->id, a);
  EXPECT_EQ(workspace->tabs().selectedTab()->title, "New Tab");
  // The replacement tab needs a page of its own, or the window would have nothing to show.
  EXPECT_TRUE(workspace->tabs().page(workspace->tabs().selectedTab()->id));
  workspace->tabs().closeTab(foundation::UUID()); // unknown: nothing
  EXPECT_EQ(workspace->tabs().session().tabs().size(), 1u);
}

// Checks the two neighbour functions on plain lists, without a workspace. After a close the choice
// goes to the nearest later tab of the same kind, else the nearest earlier one; stepping to a
// neighbour wraps round at both ends.
TEST_F(WorkspaceTest, NeighboursWrapAndAClosedTabHandsTheSelectionToItsOwnKind) {
  const auto S = TabPrivacy::standard, P = TabPrivacy::privateBrowsing;
  // closing and expected are positions in kinds, since the tabs and their ids don't exist until
  // the loop builds them.
  struct Case {
    std::vector<TabPrivacy> kinds;
    int closing;
    int expected; // -1: none, the session decides
  };
  const std::vector<Case> cases{
      {{S, S, P}, 1, 0},       // a regular tab before a private one goes back to a regular one
      {{S, P, S}, 0, 2},       // the next regular one, past the private one
      {{P, S, P}, 2, 0},       // private to private, leftwards
      {{S, S, S}, 1, 2},       // one kind: the follower, as the session does
      {{S, S, S}, 2, 1},       // one kind, the last: the new last
      {{S, P, P, S, P}, 3, 0}, // nearest after first, else nearest before
      {{S, P}, 0, -1},         // no other regular tab
      {{S}, 0, -1},
  };
  for (const auto& c : cases) {
    std::vector<ostrel::BrowserTab> tabs;
    for (const auto kind : c.kinds) tabs.push_back(tab("t", std::nullopt, kind));
    // In the row S P P S P, closing position 3 finds just a private tab after it, so the search
    // turns back past both private ones to position 0.
    const auto chosen = tabSelectedAfterClosing(tabs, tabs[c.closing].id);
    if (c.expected < 0)
      EXPECT_FALSE(chosen) << "closing " << c.closing;
    else
      EXPECT_EQ(chosen, tabs[c.expected].id) << "closing " << c.closing;
  }

  std::vector<ostrel::BrowserTab> three{tab("A"), tab("B"), tab("C")};
  // true steps forward and false backward: from C forward wraps to A, from A backward wraps to C.
  EXPECT_EQ(neighbourTabID(three, three[2].id, true), three[0].id);
  EXPECT_EQ(neighbourTabID(three, three[2].id, false), three[1].id);
  EXPECT_EQ(neighbourTabID(three, three[0].id, false), three[2].id);
  // A lone tab has no neighbour, not even itself, and an id that isn't in the list gives none
  // either.
  EXPECT_FALSE(neighbourTabID({three[0]}, three[0].id, true));
  EXPECT_FALSE(neighbourTabID(three, foundation::UUID(), true));
}

// The private tab stands directly to the right of the closing one, so the plain rule of taking the
// right neighbour would reveal it. The regular tab on the left has to win.
TEST_F(WorkspaceTest, ClosingTheSelectedRegularTabNeverSelectsAPrivateOne) {
  auto workspace = make();
  const auto regular = workspace->tabs().selectedTab()->id;
  const auto closing = workspace->tabs().addTab(TabPrivacy::standard);
  const auto secret = workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  // The tab to be closed has to be the selected one; closing a background tab would leave the
  // selection alone and prove nothing.
  workspace->tabs().selectTab(closing);
  workspace->tabs().closeTab(closing);
  EXPECT_EQ(workspace->tabs().session().selectedTabID(), regular);
  EXPECT_TRUE(workspace->tabs().page(regular));
  // The last private tab closing hands over to a regular one.
  workspace->tabs().selectTab(secret);
  workspace->tabs().closeTab(secret);
  EXPECT_EQ(workspace->tabs().session().selectedTabID(), regular);
}

// Private tabs open at the same time share one session, which ends when the last of them closes.
// The next private tab then gets a new session, so it can't pick up data from the old one.
TEST_F(WorkspaceTest, PrivateSessionEndsWithItsLastTab) {
  auto workspace = make();
  const auto first = workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  const auto session = workspace->tabs().privateSessionID();
  ASSERT_TRUE(session);
  const auto second = workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  EXPECT_EQ(workspace->tabs().privateSessionID(), session);
  // The page's mode has to carry the same session id, since a matching id in the workspace alone
  // wouldn't show which session the page browses in.
  EXPECT_EQ(workspace->tabs().page(second)->mode(), sorvane::BrowsingMode::privateSession(*session));
  workspace->tabs().closeTab(first);
  EXPECT_EQ(workspace->tabs().privateSessionID(), session);
  workspace->tabs().closeTab(second);
  EXPECT_FALSE(workspace->tabs().privateSessionID());
  // The data store policy must drop the session as well, beyond the workspace forgetting its id.
  EXPECT_FALSE(workspace->tabs().dataStorePolicy().hasPrivateSession(*session));
  workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  ASSERT_TRUE(workspace->tabs().privateSessionID());
  EXPECT_NE(workspace->tabs().privateSessionID(), session);
}

// Typed text becomes either an address or a search with the selected engine. Blank text gives the
// emptyInput error and leaves the tab untouched.
TEST_F(WorkspaceTest, TypedTextLoadsAnAddressOrASearch) {
  auto workspace = make();
  const auto id = workspace->tabs().selectedTab()->id;
  for (const char* blank : {"", "   ", " \n\t"}) {
    EXPECT_EQ(workspace->tabs().submitAddress(blank), std::unexpected(ostrel::BrowserInputError::emptyInput));
    EXPECT_FALSE(workspace->tabs().selectedTab()->url);
  }
  ASSERT_TRUE(workspace->tabs().submitAddress(server.url("/page")));
  // Read right after the submit: until the page reports a title of its own, the tab is named after
  // the host.
  EXPECT_EQ(workspace->tabs().selectedTab()->title, "127.0.0.1");
  TALVO_WAIT_UNTIL(workspace->tabs().page(id)->currentURL() && !workspace->tabs().page(id)->isLoading());

  // The selected engine's template makes the search.
  auto engine = workspace->search().addCustomEngine("Loop", server.url("/search?q=%s"));
  ASSERT_TRUE(engine);
  ASSERT_TRUE(workspace->tabs().submitAddress("two words"));
  const auto address = workspace->tabs().selectedTab()->url->string();
  // Compares the address just up to the first word, because the space after it may be encoded in
  // more than one way.
  EXPECT_TRUE(address.starts_with(server.url("/search?q=two"))) << address;
}

// Four visits are reported and one is kept: the file address, the private tab and the unknown tab
// id are each turned away.
TEST_F(WorkspaceTest, VisitsAreRecordedForStandardWebTabsOnly) {
  auto workspace = make();
  const auto standard = workspace->tabs().selectedTab()->id;
  const auto incognito = workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  workspace->tabs().recordVisit(standard, "A", url("HTTP://Example.com/a"));
  workspace->tabs().recordVisit(standard, "F", url("file:///tmp/f.html"));
  workspace->tabs().recordVisit(incognito, "P", url("https://example.com/p"));
  workspace->tabs().recordVisit(foundation::UUID(), "U", url("https://example.com/u"));
  ASSERT_EQ(workspace->library().history().size(), 1u);
  workspace->tabs().recordVisit(standard, "B", url("https://example.com/b"));
  // The newest entry comes first, so after the visit to B the entry for A stands at position 1.
  const auto firstID = workspace->library().history()[1].id;
  // A repeated visit reuses its entry: the count stays at 2, the id is kept, and the entry moves
  // to the front under the new title.
  workspace->tabs().recordVisit(standard, "A again", url("HTTP://Example.com/a"));
  ASSERT_EQ(workspace->library().history().size(), 2u);
  EXPECT_EQ(workspace->library().history()[0].id, firstID);
  EXPECT_EQ(workspace->library().history()[0].title, "A again");
  // Four visits on one day count three.
  workspace->tabs().recordVisit(standard, "A", url("HTTP://Example.com/a"));
  // The first visit, "A again" and these two make the four.
  workspace->tabs().recordVisit(standard, "A", url("HTTP://Example.com/a"));
  EXPECT_EQ(workspace->library().history()[0].visitCount, 3);
  // Saved: a new window reads the same history.
  EXPECT_EQ(make()->library().history(), workspace->library().history());
}

// The workspace hears every tab's page: a page that ends its load while no view shows it (a tab left for
// another before it finished) still gets its history entry and title, once; a reload adds no visit.
TEST_F(WorkspaceTest, APageRecordsItsVisitAndTitleWithoutBeingShown) {
  auto workspace = make();
  const auto id = workspace->tabs().selectedTab()->id;
  ASSERT_TRUE(workspace->tabs().submitAddress(server.url("/page")));
  // The entry may appear before the page's title is known, so the title gets a wait of its own
  // below.
  TALVO_WAIT_UNTIL(!workspace->library().history().empty());
  ASSERT_EQ(workspace->library().history().size(), 1u);
  EXPECT_EQ(workspace->library().history()[0].url.string(), server.url("/page"));
  TALVO_WAIT_UNTIL(workspace->library().history()[0].title == "Page");
  EXPECT_EQ(workspace->library().history()[0].visitCount, 1);

  auto* page = workspace->tabs().page(id);
  ASSERT_TRUE(page);
  // Taken before the reload, so that the wait can ask for a further request. Just after reload()
  // the page may not count as loading yet, and a check of isLoading alone could pass too early.
  const auto requests = server.requestCount("/page");
  page->reload();
  TALVO_WAIT_UNTIL(server.requestCount("/page") > requests && !page->isLoading());
  EXPECT_EQ(workspace->library().history()[0].visitCount, 1);

  // A private tab's page records nothing.
  const auto incognito = workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  workspace->tabs().page(incognito)->load(url(server.url("/page?private")));
  TALVO_WAIT_UNTIL(workspace->tabs().page(incognito)->currentURL() && !workspace->tabs().page(incognito)->isLoading());
  EXPECT_EQ(workspace->library().history().size(), 1u);
}

// The workspace hears every tab's page, shown or not: a tab left for another
// before its page finished takes the page's title and address, its history
// entry and icon; while a load into it fails it names the address that failed,
// and after Back the page it shows again.
TEST_F(WorkspaceTest, ATabInTheBackgroundFollowsItsPage) {
  auto held = testsupport::LoopbackResponse::html("<title>Icon</title><link rel=icon href=/site-icon.png>");
  // The server keeps this answer back until release(), which makes sure that the tab is in the
  // background when its page finishes.
  held.held = true;
  server.handle("/iconpage", held);
  server.handle("/site-icon.png", testsupport::LoopbackResponse::png(testsupport::plainImage(16, 16)));
  auto workspace = make();
  auto& tabs = workspace->tabs();
  const auto shown = tabs.selectedTab()->id;
  const auto background = tabs.openInNewTab(url(server.url("/iconpage")), TabPrivacy::standard);
  auto* page = tabs.page(background);
  ASSERT_TRUE(page);
  // The request has to arrive before the tab is left, so that a load is really under way at the
  // switch.
  TALVO_WAIT_UNTIL(server.requestCount("/iconpage") > 0);
  tabs.selectTab(shown);
  server.release("/iconpage");

  TALVO_WAIT_UNTIL(tabs.session().tab(background)->title == "Icon");
  EXPECT_EQ(tabs.session().tab(background)->url->string(), server.url("/iconpage"));
  TALVO_WAIT_UNTIL(!workspace->library().history().empty() && workspace->library().history()[0].title == "Icon");
  EXPECT_EQ(workspace->library().history()[0].url.string(), server.url("/iconpage"));
  // The icon is looked up by the host alone, without the port.
  TALVO_WAIT_UNTIL(HomeFaviconStore::shared().holdsInMemory("127.0.0.1"));

  const testsupport::RefusingPort refusing;
  // Nothing answers on this port, so the load fails. The tab should show the address that failed,
  // not the one it showed before.
  page->load(url(refusing.url("/nothing")));
  TALVO_WAIT_UNTIL(tabs.session().tab(background)->url->string() == refusing.url("/nothing"));
  TALVO_WAIT_UNTIL(!page->isLoading() && page->loadError());
  // The failed address supplies no title, so the tab falls back to the host; keeping "Icon" would
  // name a page that is no longer shown.
  EXPECT_EQ(tabs.session().tab(background)->title, "127.0.0.1");
  // Back from the failed load has to bring both the address and the title of the earlier page back
  // into the tab.
  page->goBack();
  TALVO_WAIT_UNTIL(tabs.session().tab(background)->url->string() == server.url("/iconpage"));
  EXPECT_EQ(tabs.session().tab(background)->title, "Icon");
  // None of the background loads may pull the selection away from the tab the user is looking at.
  EXPECT_EQ(tabs.session().selectedTabID(), shown);
  EXPECT_EQ(workspace->library().history().size(), 1u) << "a failed load is no visit";
}

// A PDF, a picture and a text file give themselves no title: the tab and
// the history name them after their file, never after the page before.
TEST_F(WorkspaceTest, DocumentsWithoutATitleAreNamedAfterTheirFile) {
  auto pdfResponse = testsupport::LoopbackResponse::text(testsupport::untitledPDF());
  // The body is built as text, so the type has to be set afterwards for the engine to treat the
  // document as a PDF.
  pdfResponse.contentType = "application/pdf";
  server.handle("/files/report.pdf", pdfResponse);
  server.handle("/files/notes.txt", testsupport::LoopbackResponse::text("plain notes"));
  server.handle("/files/photo.png", testsupport::LoopbackResponse::png(testsupport::plainImage(4, 4)));
  server.handle("/files/", testsupport::LoopbackResponse::text("a folder's text"));
  auto workspace = make();
  auto& tabs = workspace->tabs();
  const auto id = tabs.selectedTab()->id;
  // Looks the tab up afresh on each call, as the wait repeats it while the session changes. The
  // title is compared by its start, which leaves room for anything added after the file name.
  const auto shows = [&](const std::string& address, const std::string& title) {
    const auto tab = tabs.session().tab(id);
    return tab && tab->url && tab->url->string() == address && tab->title.starts_with(title);
  };
  const std::pair<const char*, const char*> rows[] = {
      {"/files/report.pdf", "report.pdf"},
      {"/files/notes.txt", "notes.txt"},
      {"/files/photo.png", "photo.png"},
      {"/files/", "files"},
  };
  for (const auto& [path, name] : rows) {
    SCOPED_TRACE(path);
    // Each row starts from a page titled "Page", so a title left over from the page before would
    // be noticed.
    ASSERT_TRUE(tabs.submitAddress(server.url("/page")));
    TALVO_WAIT_UNTIL(shows(server.url("/page"), "Page"));
    ASSERT_TRUE(tabs.submitAddress(server.url(path)));
    TALVO_WAIT_UNTIL(shows(server.url(path), name)) << tabs.session().tab(id)->title;
    // Searches the whole history, because it also holds "/page" and the files of earlier rows.
    TALVO_WAIT_UNTIL(std::ranges::any_of(workspace->library().history(), [&](const auto& entry) {
      return entry.url.string() == server.url(path) && entry.title.starts_with(name);
    }));
  }
}

// The stored entries are dated 1000 - i, so entry 0 is the newest and 1999 the oldest. One more
// visit would make 2001 entries, so 1999 is dropped and 1998 ends the list.
TEST_F(WorkspaceTest, HistoryKeepsTheNewest2000) {
  ledrum::BrowserLibraryState state;
  for (int i = 0; i < 2000; ++i)
    state.history.emplace_back(foundation::UUID(), "e", url("https://example.com/" + std::to_string(i)), 1,
                               foundation::Date(1000.0 - i), std::map<std::int64_t, std::int64_t>{});
  // Saved before make(), so that the workspace starts with a full history.
  ASSERT_TRUE(ledrum::BrowserLibraryStore().save(state));
  auto workspace = make();
  workspace->tabs().recordVisit(workspace->tabs().selectedTab()->id, "new", url("https://example.com/new"));
  ASSERT_EQ(workspace->library().history().size(), 2000u);
  EXPECT_EQ(workspace->library().history().front().title, "new");
  EXPECT_EQ(workspace->library().history().back().url.string(), "https://example.com/1998");
}

// A title often arrives after the visit was recorded, so updating the tab also has to rename the
// history entry with the same address.
TEST_F(WorkspaceTest, TabTitleUpdatesReachTheMatchingHistoryEntry) {
  auto workspace = make();
  const auto id = workspace->tabs().selectedTab()->id;
  const auto address = url("https://example.com/x");
  workspace->tabs().recordVisit(id, "Old", address);
  workspace->tabs().updateTab(id, "Fresh", address);
  EXPECT_EQ(workspace->tabs().selectedTab()->title, "Fresh");
  EXPECT_EQ(workspace->library().history()[0].title, "Fresh");
  workspace->tabs().updateTab(id, "", address); // a blank title (a page between two documents) names nothing
  EXPECT_EQ(workspace->tabs().selectedTab()->title, "Fresh");
  EXPECT_EQ(workspace->library().history()[0].title, "Fresh");
}

// Covers three ways to end up on another page: a duplicate of the current one, the home page, and
// the tab that replaces all closed ones.
TEST_F(WorkspaceTest, GoHomeDuplicateAndCloseAll) {
  auto workspace = make();
  ASSERT_TRUE(workspace->tabs().submitAddress(server.url("/page")));
  auto* page = workspace->tabs().selectedPage();
  // The duplicate is requested once the page has an address that a new tab can be opened with.
  TALVO_WAIT_UNTIL(page->sessionRestorationURL().has_value());
  const auto duplicate = workspace->tabs().reopenSelectedPageInNewTab();
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(workspace->tabs().selectedTab()->id, *duplicate);
  EXPECT_EQ(workspace->tabs().selectedTab()->url->string(), server.url("/page"));
  // With the default home page the tab has no address and is titled "Home", whereas a tab at start
  // is titled "New Tab".
  workspace->tabs().goHome();
  EXPECT_FALSE(workspace->tabs().selectedTab()->url);
  EXPECT_EQ(workspace->tabs().selectedTab()->title, "Home");
  // With an address of the user's own, the tab that replaces the closed ones opens it instead of
  // staying empty.
  ASSERT_TRUE(workspace->search().setHomePageURLString(server.url("/page?home")));
  workspace->tabs().closeAllTabs();
  ASSERT_EQ(workspace->tabs().session().tabs().size(), 1u);
  EXPECT_EQ(workspace->tabs().selectedTab()->url->string(), server.url("/page?home"));
}

// The page posts its form as soon as it has loaded, which puts an entry with a request body into
// the tab's back list. Such bodies can hold passwords, so the saved session must not contain them.
TEST_F(WorkspaceTest, ATabsSavedHistoryKeepsNoFormBodyAndPrivateTabsKeepNone) {
  server.handle("/form", testsupport::LoopbackResponse::html(
                             "<title>form</title><form method=post action=/posted>"
                             "<input name=secret value=hunter2-in-the-body></form>"
                             "<script>addEventListener('load', () => document.forms[0].submit())</script>"));
  server.handle("/posted", testsupport::LoopbackResponse::html("<title>posted</title>"));
  auto workspace = make();
  ASSERT_TRUE(workspace->tabs().submitAddress(server.url("/form")));
  const auto standardTab = workspace->tabs().selectedTab()->id;
  auto* page = workspace->tabs().selectedPage();
  // Waits for the page behind the form; a snapshot taken earlier would hold no posted entry.
  TALVO_WAIT_UNTIL(page->title() == "posted" && !page->isLoading());
  const auto privateTab = workspace->tabs().openInNewTab(url(server.url("/page")), TabPrivacy::privateBrowsing);
  auto* privatePage = workspace->tabs().page(privateTab);
  TALVO_WAIT_UNTIL(privatePage->currentURL() && !privatePage->isLoading());

  const auto saved = ledrum::BrowserSessionSnapshotCodec::decodeSnapshot(*workspace->tabs().sessionSnapshot());
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->histories.contains(standardTab));
  const auto& history = saved->histories.at(standardTab);
  // Comes first for a reason: once the posted page is known to be in the history, the missing
  // field value below means that the body was left out, not that nothing was saved.
  EXPECT_NE(history.find("/posted"), std::string::npos);
  EXPECT_EQ(history.find("hunter2-in-the-body"), std::string::npos);
  EXPECT_FALSE(saved->histories.contains(privateTab));
}

// Restoring either replaces the whole session or, for text that can't be used, changes nothing at
// all.
TEST_F(WorkspaceTest, SnapshotsRoundTripAndBadTextChangesNothing) {
  auto workspace = make();
  // Gives the workspace a private session, so that the test can tell whether a restore keeps or
  // ends it.
  workspace->tabs().addTab(TabPrivacy::privateBrowsing);
  const auto privateSession = workspace->tabs().privateSessionID();
  const auto before = workspace->tabs().session();
  const auto snapshot = workspace->tabs().sessionSnapshot();
  ASSERT_TRUE(snapshot);
  // Four kinds of bad text: empty, broken JSON, valid JSON of the wrong shape, and a version that
  // isn't accepted.
  for (const char* bad : {"", "{", "[]", R"({"version":99,"tabs":[]})"}) {
    workspace->tabs().restoreSessionSnapshot(bad);
    EXPECT_EQ(workspace->tabs().session(), before) << bad;
    EXPECT_EQ(workspace->tabs().privateSessionID(), privateSession);
  }
  const auto target = tab("Restored", url(server.url("/page?restored")));
  const auto text = ledrum::BrowserSessionSnapshotCodec::encode(ostrel::BrowserSession(target));
  // The restored session has one standard tab, so the earlier tabs go and the private session ends
  // with them.
  workspace->tabs().restoreSessionSnapshot(*text);
  ASSERT_EQ(workspace->tabs().session().tabs().size(), 1u);
  EXPECT_EQ(workspace->tabs().selectedTab()->title, "Restored");
  EXPECT_FALSE(workspace->tabs().privateSessionID());
  EXPECT_TRUE(workspace->tabs().page(target.id));
  // The first control report of the restored page is ignored, the next applies.
  const auto controls = url(server.url("/page?talvobrowser1fullscreen=1"));
  workspace->requests().handleControlURL(controls, *workspace->tabs().page(target.id));
  EXPECT_FALSE(workspace->requests().urlControlRequest());
  workspace->requests().handleControlURL(controls, *workspace->tabs().page(target.id));
  EXPECT_TRUE(workspace->requests().urlControlRequest());
}

// Control items are taken from the address of the selected page; the same report from a page in
// the background is ignored.
TEST_F(WorkspaceTest, ControlItemsFromTheSelectedPage) {
  auto workspace = make();
  auto* selected = workspace->tabs().selectedPage();
  const auto background = workspace->tabs().makePage(workspace->tabs().addTab(TabPrivacy::standard, false));
  // Adding the second tab moved the selection there, so the first one is selected again before the
  // reports are sent.
  workspace->tabs().selectTab(workspace->tabs().session().tabs().front().id);
  const auto report = url("https://example.com/?talvobrowser1fullscreen=1&x=2&TalvoBrowser1flash=1"
                          "&talvobrowser1time&talvobrowser1orientation=");
  workspace->requests().handleControlURL(report, *background);
  EXPECT_FALSE(workspace->requests().urlControlRequest());
  workspace->requests().handleControlURL(report, *selected);
  ASSERT_TRUE(workspace->requests().urlControlRequest());
  // Of five items two remain, in their order: x lacks the prefix, TalvoBrowser1flash differs in
  // case, and talvobrowser1time has no equals sign. The orientation item does have one, so it is
  // kept with an empty value.
  const std::vector<std::pair<std::string, std::string>> expected = {{"talvobrowser1fullscreen", "1"},
                                                                     {"talvobrowser1orientation", ""}};
  EXPECT_EQ(workspace->requests().urlControlRequest()->controls, expected);

  // An override suppresses its names once.
  workspace->requests().overrideURLControls({"talvobrowser1fullscreen"});
  workspace->requests().handleControlURL(url("https://e.example/?talvobrowser1fullscreen=1&talvobrowser1time=1"),
                                         *selected);
  EXPECT_EQ(workspace->requests().urlControlRequest()->controls.size(), 1u);
  workspace->requests().handleControlURL(url("https://e.example/?talvobrowser1fullscreen=1&talvobrowser1time=1"),
                                         *selected);
  EXPECT_EQ(workspace->requests().urlControlRequest()->controls.size(), 2u);
  // A page made for an unknown tab belongs to the caller alone.
  std::weak_ptr<nembra::WebPageModel> orphan = workspace->tabs().makePage(foundation::UUID());
  // The pointer returned above was the last owner; had the workspace kept the page, it would still
  // be alive here.
  EXPECT_TRUE(orphan.expired());
}

// Follows a sign-in request from the server's 401 answer through a wrong and a right reply, then
// checks that closing its own tab withdraws it while closing another doesn't.
TEST_F(WorkspaceTest, SignInIsRaisedAnsweredAndCancelledWithItsTab) {
  server.handle("/private", [](const testsupport::LoopbackRequest& request) {
    if (request.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=") // user:secret
      return testsupport::LoopbackResponse::html("<title>In</title>welcome");
    auto r = testsupport::LoopbackResponse::withStatus(401, "no");
    // The engine asks for a name and password because of this header, and the realm in it is what
    // the request shows.
    r.headers = {{"WWW-Authenticate", "Basic realm=\"Test\""}};
    return r;
  });
  auto workspace = make();
  ASSERT_TRUE(workspace->tabs().submitAddress(server.url("/private")));
  TALVO_WAIT_UNTIL(workspace->requests().requestedHTTPAuthentication());
  EXPECT_EQ(workspace->requests().requestedHTTPAuthentication()->realm, "Test");
  workspace->requests().submitHTTPAuthentication("user", "wrong");
  // The reply has to clear the request at once, or the wait on the next line would be met by the
  // old one instead of the second question.
  EXPECT_FALSE(workspace->requests().requestedHTTPAuthentication());
  TALVO_WAIT_UNTIL(workspace->requests().requestedHTTPAuthentication()); // asked again
  workspace->requests().submitHTTPAuthentication("user", "secret");
  auto* page = workspace->tabs().selectedPage();
  TALVO_WAIT_UNTIL(page->title() == "In");

  // The new tab becomes the selected one, so the address submitted next goes into it and the
  // request belongs to it.
  const auto other = workspace->tabs().addTab(TabPrivacy::standard, false);
  // Another host, so no credential is reused.
  ASSERT_TRUE(
      workspace->tabs().submitAddress(server.url("/private", testsupport::LoopbackServer::Scheme::http, "localhost")));
  TALVO_WAIT_UNTIL(workspace->requests().requestedHTTPAuthentication());
  ASSERT_EQ(workspace->tabs().session().tabs().size(), 2u);
  EXPECT_EQ(workspace->tabs().selectedTab()->id, other);
  // The host tells this request apart from the one answered earlier for the same path.
  EXPECT_EQ(workspace->requests().requestedHTTPAuthentication()->host, "localhost");
  workspace->tabs().closeTab(workspace->tabs().session().tabs().front().id); // another tab (passed by a reference into
                                                                             // the tab list): stays pending
  EXPECT_TRUE(workspace->requests().requestedHTTPAuthentication());
  // The tab that raised the request is closed, so nobody is left to use an answer and the request
  // is withdrawn.
  workspace->tabs().closeTab(other);
  EXPECT_FALSE(workspace->requests().requestedHTTPAuthentication());
}

} // namespace
} // namespace workspacetest
