/*
 * Drives a workspace from make() through its search, site settings, content blocking, page request
 * and detached page features, checking both what each one reports and what arrives at the pages. A
 * further make() inside a test builds another workspace over the same stored values, so a match
 * there proves that a setting was saved and not just held in memory. Loads and downloads finish
 * later, so those tests set up the loopback server first and then poll with TALVO_WAIT_UNTIL.
 * Steps within a test build on the state left by earlier ones, and several orders are deliberate,
 * such as a global switch thrown before or after a site's own choice.
 */
#include "WorkspaceFixture.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "home/HomePageSettings.h"
#include "sitesettings/H5SpeedSetting.h"
#include "sitesettings/NativeFlashSetting.h"
#include "sitesettings/SitePreferencesState.h"
#include "sitesettings/WebFontSettings.h"

namespace workspacetest {
namespace {

using ostrel::TabPrivacy;

// Follows a custom engine through refusal, adding, storing and removal. The three bad templates
// each fail for a different reason: no %s placeholder, an ftp scheme, and a space inside the host.
TEST_F(WorkspaceTest, SearchEnginesAddSelectAndRemove) {
  auto workspace = make();
  EXPECT_EQ(workspace->search().selectedEngine().id, "google");
  for (const char* bad : {"https://x.example/?q=", "ftp://x.example/?q=%s", "https://x .example/?q=%s"})
    EXPECT_FALSE(workspace->search().addCustomEngine("X", bad)) << bad;
  // A refused template must leave no entry behind, which the return value alone would not show.
  EXPECT_TRUE(workspace->search().customEngines().empty());
  // Blanks around the template are tolerated, unlike the one inside the host above. Adding also
  // selects the engine, so no selectEngine call is needed before the next check.
  const auto added = workspace->search().addCustomEngine("Mine", " https://mine.example/?q=%s ");
  ASSERT_TRUE(added);
  EXPECT_EQ(workspace->search().selectedEngine(), *added);
  EXPECT_EQ(make()->search().selectedEngine(), *added); // stored
  // An unknown id is ignored: the count stays at one and the added engine survives.
  workspace->search().removeCustomEngine("custom:unknown");
  EXPECT_EQ(workspace->search().customEngines().size(), 1u);
  // Removing the engine in use has to move the selection back to a built-in one, otherwise it
  // would name an engine that is no longer in the list.
  workspace->search().removeCustomEngine(added->id);
  EXPECT_EQ(workspace->search().selectedEngine().id, "google");
  EXPECT_TRUE(make()->search().customEngines().empty());
  // A copy of a real built-in engine with just its id changed, so the id is the one thing that can
  // get the selection refused.
  auto hidden = SearchEngineProfile::allBuiltIns().front();
  hidden.id = "not-offered";
  workspace->search().selectEngine(hidden);
  EXPECT_EQ(workspace->search().selectedEngine().id, "google");
}

// Text without a scheme is completed to a full address: a plain host name gets https, while a
// numeric address of the local network gets http. Text with a space in the host is refused with
// false.
TEST_F(WorkspaceTest, HomePageAddresses) {
  auto workspace = make();
  EXPECT_TRUE(workspace->search().usesDefaultHomePage());
  EXPECT_FALSE(workspace->search().setHomePageURLString("exa mple.com"));
  EXPECT_TRUE(workspace->search().setHomePageURLString("example.com/start"));
  EXPECT_EQ(workspace->search().homePageURLString(), "https://example.com/start");
  EXPECT_FALSE(workspace->search().usesDefaultHomePage());
  // A router or a server on this machine keeps to plain http.
  EXPECT_TRUE(workspace->search().setHomePageURLString("192.168.1.1/status"));
  EXPECT_EQ(workspace->search().homePageURLString(), "http://192.168.1.1/status");
  // The default address with a slash appended still counts as the default, so a plain text
  // comparison with the constant would not be enough unless the slash is dropped first.
  EXPECT_TRUE(workspace->search().setHomePageURLString(std::string(HomePageSettings::defaultURLString) + "/"));
  EXPECT_TRUE(workspace->search().usesDefaultHomePage());
}

// Percentages snap to the nearest step of 5 and are held between 10 and 5000: 12 goes down to 10,
// 13 up to 15, 99999 stops at 5000 and -40 at 10.
TEST_F(WorkspaceTest, AccelerationIsClampedAndReachesPages) {
  EXPECT_EQ(H5SpeedSetting::clampedPercent(12), 10);
  EXPECT_EQ(H5SpeedSetting::clampedPercent(13), 15);
  EXPECT_EQ(H5SpeedSetting::clampedPercent(99999), 5000);
  EXPECT_EQ(H5SpeedSetting::clampedPercent(-40), 10);
  auto workspace = make();
  const auto first = workspace->tabs().selectedTab()->id;
  // Applies to the selected tab alone. 203 becomes 205 on its page, while the tab added next
  // starts at the normal 100.
  workspace->siteSettings().setTabAccelerationPercent(203);
  EXPECT_EQ(workspace->tabs().page(first)->accelerationPercent(), 205);
  const auto second = workspace->tabs().addTab(TabPrivacy::standard);
  EXPECT_EQ(workspace->tabs().page(second)->accelerationPercent(), 100);
  // This call names no tab, yet the first tab's own 205 gives way to it: 13 rounds to 15 and
  // reaches that tab's page too.
  workspace->siteSettings().setAccelerationPercent(13);
  EXPECT_EQ(workspace->siteSettings().accelerationPercent(first), 15);
  EXPECT_EQ(workspace->tabs().page(first)->accelerationPercent(), 15);
  // The switch has to reach a page that already exists as well as one made afterwards, which take
  // different routes: an update now and a setting applied on creation.
  workspace->siteSettings().setNightModeEnabled(true);
  EXPECT_TRUE(workspace->tabs().page(second)->isNightModeEnabled());
  EXPECT_TRUE(workspace->tabs().page(workspace->tabs().addTab(TabPrivacy::standard))->isNightModeEnabled());
}

// The global scale is held between 50 and 300, and setting it wipes the scales of single sites,
// which would otherwise hide the new value there. Other preferences of those sites have to
// survive.
TEST_F(WorkspaceTest, FontScaleIsClampedAndClearsSiteScales) {
  auto workspace = make();
  // One site holds nothing but a scale, the other a viewport width as well. The pair tells
  // clearing a field apart from dropping a whole entry.
  nembra::WebSitePreferences onlyScale;
  onlyScale.fontScale = 150;
  nembra::WebSitePreferences scaleAndWidth = onlyScale;
  scaleAndWidth.viewportWidth = 800;
  workspace->siteSettings().setSitePreferences(onlyScale, url("https://a.example.com/"));
  workspace->siteSettings().setSitePreferences(scaleAndWidth, url("https://www.b.example.org/"));
  EXPECT_EQ(workspace->siteSettings().sitePreferences().bySite.size(), 2u);
  // 40 is raised to 50. Of the two entries, the one that held just a scale has nothing left and
  // goes, so the count falls from 2 to 1; the one with a width stays, without its scale.
  workspace->siteSettings().setGlobalWebFont(40, std::nullopt);
  EXPECT_EQ(workspace->siteSettings().font().scale, 50);
  EXPECT_EQ(WebFontSettings::scale(), 50);
  ASSERT_EQ(workspace->siteSettings().sitePreferences().bySite.size(), 1u);
  EXPECT_FALSE(workspace->siteSettings().sitePreferences().bySite.begin()->second.fontScale);
  // 320 is cut to 300, and the open page has the new scale as soon as the call returns.
  workspace->siteSettings().setGlobalWebFont(320, std::nullopt);
  EXPECT_EQ(workspace->siteSettings().font().scale, 300);
  EXPECT_EQ(workspace->tabs().selectedPage()->webFontScale(), 300);
  // Bold stays unset (not false) while the global switch is off.
  EXPECT_FALSE(workspace->siteSettings().effectiveSitePreferences(url("https://c.example/")).boldText);
  // With the switch on, a site that has no entry of its own takes bold from the global setting.
  workspace->siteSettings().toggleGlobalWebBold();
  EXPECT_EQ(workspace->siteSettings().effectiveSitePreferences(url("https://c.example/")).boldText, true);
  EXPECT_EQ(make()->siteSettings().sitePreferences().bySite, workspace->siteSettings().sitePreferences().bySite);
}

// Stored text that can't be parsed counts as no preferences, but it must not be lost when new ones
// are saved over it. It is written before make(), so that the workspace meets it on loading.
TEST_F(WorkspaceTest, UnreadableSitePreferencesAreKeptAside) {
  runtime::UserDefaults::standard().setData(SitePreferencesState::defaultsKey, "{not json");
  auto workspace = make();
  EXPECT_TRUE(workspace->siteSettings().sitePreferences().bySite.empty());
  nembra::WebSitePreferences preferences;
  preferences.fontScale = 120;
  // This save replaces the unreadable text under the normal key, so the check for the backup comes
  // after it.
  workspace->siteSettings().setSitePreferences(preferences, url("https://example.com/"));
  EXPECT_EQ(runtime::UserDefaults::standard().dataValue(SitePreferencesState::unreadableBackupKey), "{not json");
}

// An agent set for a site is shared by the hosts under its registrable domain and wins over the
// global one. The co.uk addresses matter: cutting a host to its last two labels would lump
// unrelated sites together.
TEST_F(WorkspaceTest, SiteUserAgentsOverrideTheGlobalOne) {
  auto workspace = make();
  const auto desktop = std::string(UserAgentSettings::desktopUserAgent);
  workspace->siteSettings().setGlobalUserAgent(desktop, false, false);
  // Set from the m host and read back through the www host. The text equals the global one, so the
  // mode is custom and yet nothing differs from the global choice.
  workspace->siteSettings().setSiteUserAgent(UserAgentMode::custom, desktop, url("https://m.example.co.uk/"));
  const auto same =
      workspace->siteSettings().userAgentSelection(url("https://www.example.co.uk/"), UserAgentMode::desktop, "");
  EXPECT_EQ(same.mode, UserAgentMode::custom);
  EXPECT_FALSE(same.differsFromGlobal);
  // Replaces the agent set through the m host, since both addresses belong to the same domain. The
  // blanks around the text are trimmed before it is used.
  workspace->siteSettings().setSiteUserAgent(UserAgentMode::custom, " Agent/1 ", url("https://example.co.uk/"));
  EXPECT_EQ(workspace->siteSettings().userAgent(url("https://a.example.co.uk/")), "Agent/1");
  EXPECT_EQ(workspace->siteSettings().userAgent(url("https://other.example/")), desktop);
  EXPECT_EQ(make()->siteSettings().userAgent(url("https://example.co.uk/")), "Agent/1");
  // Clears the global agent and the site ones along with it. The key itself has to leave the
  // defaults, not stay behind with an empty value.
  workspace->siteSettings().setGlobalUserAgent(std::nullopt, false, true);
  EXPECT_FALSE(workspace->siteSettings().userAgent(url("https://example.co.uk/")));
  EXPECT_FALSE(runtime::UserDefaults::standard().contains(UserAgentSettings::siteOverridesKey));
}

// github.io is a public suffix, so each name below it is a site of its own. User agent, page
// preferences and blocking all have to be keyed by the whole host, or one person's choice would
// reach the neighbours.
TEST_F(WorkspaceTest, ASettingForOneSiteUnderASharedSuffixStaysWithIt) {
  auto workspace = make();
  const auto alice = url("https://alice.github.io/");
  const auto bob = url("https://bob.github.io/");
  workspace->siteSettings().setSiteUserAgent(UserAgentMode::custom, "Alice/1", alice);
  nembra::WebSitePreferences larger;
  larger.fontScale = 140;
  workspace->siteSettings().setSitePreferences(larger, alice);
  // The global switch goes first because it also reaches sites with a choice of their own; thrown
  // after the next line, it would undo it.
  workspace->contentBlocking().setEnabled(false, std::nullopt);
  workspace->contentBlocking().setEnabled(true, AdBlockScope{*UserAgentScope::domainFor(alice), alice});

  EXPECT_EQ(workspace->siteSettings().userAgent(url("https://alice.github.io/post")), "Alice/1");
  EXPECT_NE(workspace->siteSettings().userAgent(bob), "Alice/1");
  EXPECT_TRUE(workspace->siteSettings().sitePreferences().bySite.contains("alice.github.io"));
  EXPECT_FALSE(workspace->siteSettings().sitePreferences().bySite.contains("github.io"));
  EXPECT_TRUE(workspace->contentBlocking().selection(alice).isEnabled);
  EXPECT_FALSE(workspace->contentBlocking().selection(bob).isEnabled);
}

// A site's own choice lasts until the global switch is thrown, and can then be made anew. The
// selection also tells whether it differs from the global state.
TEST_F(WorkspaceTest, AdBlockSelectionPerSite) {
  auto workspace = make();
  const AdBlockScope site{"example.com", url("https://example.com/")};
  workspace->contentBlocking().setEnabled(true, site);
  workspace->contentBlocking().setEnabled(false, std::nullopt); // the global switch reaches every site
  EXPECT_FALSE(workspace->contentBlocking().selection(url("https://example.com/")).isEnabled);
  workspace->contentBlocking().setEnabled(true, site);
  // The scope names the bare domain and the question comes from its www host, so this also shows
  // that the choice covers subdomains.
  const auto selection = workspace->contentBlocking().selection(url("https://www.example.com/"));
  EXPECT_TRUE(selection.isEnabled);
  EXPECT_TRUE(selection.differsFromGlobal);
  EXPECT_FALSE(workspace->contentBlocking().selection(std::nullopt).differsFromGlobal);
  EXPECT_FALSE(workspace->contentBlocking().selection(url("https://elsewhere.example/")).differsFromGlobal);
  // Rules compile and reach the pages.
  TALVO_WAIT_UNTIL(!workspace->contentBlocking().isCompiling() && workspace->contentBlocking().rules());
}

// A list whose first download fails stays known, with its error recorded, but is not enabled, and
// it remains until it is removed.
TEST_F(WorkspaceTest, FailedFilterListDownloadIsReported) {
  server.handle("/list.txt", testsupport::LoopbackResponse::withStatus(404, "gone"));
  auto workspace = make();
  std::string failedID;
  // Connected before the subscription is added, because adding starts the download and its failure
  // could otherwise go unheard.
  workspace->contentBlocking().downloadFailed.connect(
      [&](const std::string& id, const std::string&) { failedID = id; });
  const auto id = workspace->contentBlocking().addSubscription(" Mine ", url(server.url("/list.txt")));
  // The same address yields the same id and no second list. The first name stays too, trimmed to
  // "Mine", as checked further down.
  EXPECT_EQ(workspace->contentBlocking().addSubscription("Again", url(server.url("/list.txt"))), id);
  EXPECT_TRUE(workspace->contentBlocking().downloadingSubscriptionIDs().contains(id));
  TALVO_WAIT_UNTIL(failedID == id);
  const auto* subscription = workspace->contentBlocking().state().subscription(id);
  ASSERT_TRUE(subscription);
  EXPECT_EQ(subscription->name, "Mine");
  EXPECT_TRUE(subscription->lastError);
  EXPECT_FALSE(subscription->isEnabled);
  workspace->contentBlocking().removeSubscription(id);
  EXPECT_FALSE(workspace->contentBlocking().state().subscription(id));
}

// Unlike a first download that fails, a failed update of a list with cached rules leaves it
// enabled, both globally and for the site that chose it.
TEST_F(WorkspaceTest, AFailedUpdateKeepsACachedListAndItsSiteChoices) {
  server.handle("/cached.txt", testsupport::LoopbackResponse::withStatus(500, "down"));
  auto workspace = make();
  const auto id = workspace->contentBlocking().addSubscription("Cached", url(server.url("/cached.txt")));
  // The first download has to be over before the rules are stored by hand; its late failure could
  // otherwise be mistaken for that of the update below.
  TALVO_WAIT_UNTIL(workspace->contentBlocking().downloadingSubscriptionIDs().empty());
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||ads.example^\n", id));
  const AdBlockScope site{"example.com", url("https://example.com/")};
  workspace->contentBlocking().setSubscription(id, true, site);
  workspace->contentBlocking().setSubscription(id, true, std::nullopt);
  // Made again after the global choice, so that the site's own choice is the latest one when the
  // update fails.
  workspace->contentBlocking().setSubscription(id, true, site);
  std::string failed;
  // Connected after the first failure has passed, so the wait below can be met by the update
  // alone.
  workspace->contentBlocking().downloadFailed.connect(
      [&](const std::string& which, const std::string&) { failed = which; });
  // An id that matches no list is mixed in and must not keep the known one from being fetched.
  workspace->contentBlocking().downloadSubscriptions({id, "no-such-list"});
  TALVO_WAIT_UNTIL(failed == id);
  const auto* subscription = workspace->contentBlocking().state().subscription(id);
  EXPECT_TRUE(subscription->isEnabled);
  EXPECT_TRUE(subscription->lastError);
  EXPECT_TRUE(workspace->contentBlocking().selection(url("https://example.com/")).enabledSubscriptionIDs.contains(id));
}

// Without a window the question can't be shown, so the callback gets retry at once. With one, the
// answer waits until the dialog gets a response.
TEST_F(WorkspaceTest, EmbeddedPlayerMemoryAlert) {
  auto workspace = make();
  std::optional<nembra::FlashMemoryChoice> choice;
  workspace->requests().presentFlashMemoryAlert([&](nembra::FlashMemoryChoice c) { choice = c; });
  EXPECT_EQ(choice, nembra::FlashMemoryChoice::retry); // no window to show it on

  GtkWidget* window = gtk_window_new();
  gtk_window_present(GTK_WINDOW(window));
  // Clears the earlier retry, so that an empty value below proves that the second question is
  // still open.
  choice.reset();
  workspace->requests().presentFlashMemoryAlert([&](nembra::FlashMemoryChoice c) { choice = c; });
  EXPECT_FALSE(choice);
  GtkWindow* alert = WorkspacePageRequests::topmostWindow();
  ASSERT_NE(alert, GTK_WINDOW(window));
  EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(alert)), "flash-memory-alert");
  EXPECT_EQ(gtk_window_get_transient_for(alert), GTK_WINDOW(window));
  // Response 1 stands for the native player. It answers the callback and also stores the
  // preference, both before this call returns.
  gtk_dialog_response(GTK_DIALOG(alert), 1);
  EXPECT_EQ(choice, nembra::FlashMemoryChoice::useNative);
  EXPECT_TRUE(NativeFlashSetting::isPreferred());
  // GTK keeps a toplevel window until it is destroyed; one left over could serve a later test as
  // the window that the first part needs to be missing.
  gtk_window_destroy(GTK_WINDOW(window));
}

// The caller's hold on a detached page keeps it alive past the workspace, so its events must no
// longer lead into destroyed objects.
TEST_F(WorkspaceTest, PagesOutliveTheirWorkspaceSafely) {
  auto workspace = make();
  auto page = workspace->tabs().makeDetachedPage(url("https://example.com/"), TabPrivacy::privateBrowsing);
  EXPECT_TRUE(workspace->tabs().privateSessionID());
  // Proves that a handler was connected; without this, the checks after the reset could pass for a
  // page that was never wired up.
  ASSERT_FALSE(page->events().userAgentAsked.empty());
  workspace.reset();
  // Either outcome is accepted: the handler is gone, or it is still connected and gives no answer.
  EXPECT_FALSE(!page->events().userAgentAsked.empty() &&
               page->events().userAgentAsked.emit(url("https://example.com/")));
  EXPECT_FALSE(!page->events().sitePreferencesAsked.empty() &&
               page->events().sitePreferencesAsked.emit(url("https://example.com/")));
}

// Loads a page outside the tabs and hands back its title and text, or an empty result when the
// time limit runs out first.
TEST_F(WorkspaceTest, DetachedPageTextIsReadAndThePageGoes) {
  server.handle("/slow", [](const testsupport::LoopbackRequest&) {
    auto r = testsupport::LoopbackResponse::html("late");
    // Far longer than the 300 ms limit given below, so the limit decides the outcome and not the
    // server.
    r.delay = std::chrono::seconds(5);
    return r;
  });
  auto workspace = make();
  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // title and text. A timeout thus shows as a set outer and an empty inner value.
  std::optional<std::optional<std::pair<std::string, std::string>>> result;
  workspace->tabs().loadDetachedPageText(url(server.url("/page")), TabPrivacy::standard, std::chrono::seconds(20), {},
                                         [&](auto r) { result = std::move(r); });
  TALVO_WAIT_UNTIL(result.has_value());
  ASSERT_TRUE(*result);
  EXPECT_EQ((*result)->first, "Page");
  EXPECT_NE((*result)->second.find("hello"), std::string::npos);

  // Empties the outer value, or the next wait would be met by the first result.
  result.reset();
  workspace->tabs().loadDetachedPageText(url(server.url("/slow")), TabPrivacy::standard, std::chrono::milliseconds(300),
                                         {}, [&](auto r) { result = std::move(r); });
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_FALSE(*result);
}

// The script climbs from step 0 to 6, jumps back to 3 and climbs to 6 again before it sets the
// title "done". It listens for pageshow because that also fires for a page restored from the
// back-forward cache, where load does not.
TEST_F(WorkspaceTest, ADetachedPageNavigatingItselfBackAndForthKeepsTheBrowserUp) {
  // Six steps forward, three back, three forward again: each document moves on a moment after it shows.
  server.handle("/hop", testsupport::LoopbackResponse::html(R"(<title>hop</title><script>
    addEventListener('pageshow', () => setTimeout(() => {
      const step = Number(location.search.slice(1));
      if (sessionStorage.done) return;
      if (step < 6) location.href = '/hop?' + (step + 1);
      else if (!sessionStorage.wentBack) { sessionStorage.wentBack = 1; history.go(-3); }
      else { sessionStorage.done = 1; document.title = 'done'; }
    }, 30));
  </script>)"));
  auto workspace = make();
  auto page = workspace->tabs().makeDetachedPage(url(server.url("/hop?0")), TabPrivacy::standard);
  page->load(url(server.url("/hop?0")));
  TALVO_WAIT_UNTIL(page->title() == "done" && !page->isLoading());
  // And through the page's own Back and Forward.
  for (const auto& [forward, step] : std::vector<std::pair<bool, int>>{{false, 5}, {false, 4}, {true, 5}}) {
    // The walk starts at step 6: Back leads to 5 and 4, Forward to 5 again. The done mark in
    // sessionStorage keeps these pages from moving on by themselves.
    ASSERT_TRUE(forward ? page->canGoForward() : page->canGoBack());
    forward ? page->goForward() : page->goBack();
    TALVO_WAIT_UNTIL(page->currentURL() == url(server.url("/hop?" + std::to_string(step))) && !page->isLoading());
  }
  // The swipe back is there while the page is shown in a window, and only then.
  auto* view = page->webView();
  auto* settings = webkit_web_view_get_settings(view);
  EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
  GtkWidget* window = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  gtk_window_present(GTK_WINDOW(window));
  TALVO_WAIT_UNTIL(gtk_widget_get_realized(GTK_WIDGET(view)));
  EXPECT_TRUE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
  // Taking the view out of the window has to turn the gesture off within this call, since no wait
  // follows.
  gtk_window_set_child(GTK_WINDOW(window), nullptr);
  EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
  // The view was taken out beforehand, so it isn't destroyed along with the window while the page
  // still uses it.
  gtk_window_destroy(GTK_WINDOW(window));
  page->prepareForDestruction();
}

} // namespace
} // namespace workspacetest
