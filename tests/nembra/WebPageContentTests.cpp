// What the browser pushes into pages: content rules, user scripts, the user
// agent, font scale, night mode, acceleration and site preferences.
#include "nembra/ContentRuleListStore.h"
#include "runtime/AppFolders.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"

#include <fmt/format.h>

#include <filesystem>

using namespace pagetest;

namespace {
// The inline script at the end runs after the parser has loaded or been refused /ad.js, so the
// title settles on "ad ran" or "no ad". A test learns the outcome by waiting for the title alone.
const char* adPage = R"js(<html><head><title>ads</title>
<script src="/ad.js"></script></head>
<body><div class="banner" id="banner">buy now</div><p id="text">article</p>
<script>document.title = window.adLoaded ? 'ad ran' : 'no ad';</script></body></html>)js";
}

// Loads the page once without rules to prove that the script runs, then pushes rules that also
// reload it. The first load is the control: without it, "no ad" could just mean that /ad.js was
// never served properly.
TEST_F(PageTest, ContentRulesBlockAScriptAndHideAnElementOnlyAfterTheirCompile) {
  server.handle("/ads", LoopbackResponse::html(adPage));
  auto script = LoopbackResponse::text("window.adLoaded = true;");
  script.contentType = "application/javascript";
  server.handle("/ad.js", script);

  ASSERT_TRUE(shown->loadAndWait(server.url("/ads")));
  TALVO_WAIT_UNTIL(page->title() == "ad ran");

  // The raw string hands both backslashes to the JSON, which reads them as one, so the filter is
  // the regular expression ad\.js with a literal dot. The second rule matches every address, and
  // its selector alone limits what is hidden.
  const std::string rules = R"js([
    {"trigger": {"url-filter": "ad\\.js"}, "action": {"type": "block"}},
    {"trigger": {"url-filter": ".*"}, "action": {"type": "css-display-none", "selector": ".banner"}}
  ])js";
  int applied = 0;
  page->events().contentRulesApplied.connect([&] { ++applied; });
  // Read before the push, because the reload it causes may finish while the test is still waiting
  // for the applied signal.
  const int loadsBefore = shown->loads->finished;
  page->setContentBlockingRules(rules, true);
  EXPECT_TRUE(page->isCompilingContentRules());
  // The main loop has not run since the push, so a signal here would mean that the rules were
  // announced before their compile ended.
  EXPECT_EQ(applied, 0);
  TALVO_WAIT_UNTIL(applied == 1);
  ASSERT_TRUE(shown->waitForNextLoad(loadsBefore));
  TALVO_WAIT_UNTIL(page->title() == "no ad");
  // The one request comes from the first load, before there were rules. The reload's request was
  // refused before it reached the server.
  EXPECT_EQ(server.requestCount("/ad.js"), 1u);
  auto display = shown->evaluate("return getComputedStyle(document.getElementById('banner')).display;");
  EXPECT_EQ(display, nlohmann::json("none"));
  auto textDisplay = shown->evaluate("return getComputedStyle(document.getElementById('text')).display;");
  EXPECT_EQ(textDisplay, nlohmann::json("block"));

  // A second page with the same rules gets the compiled list without a compile.
  const auto compiles = nembra::ContentRuleListStore::shared().compileCount();
  // Shares the first page's data policy but is a page of its own, so whatever it gets without a
  // compile comes from the shared store.
  ShownPage other(policy);
  bool otherApplied = false;
  // Connected before the push because the signal comes inside that call; a handler connected
  // afterwards would miss it.
  other.page->events().contentRulesApplied.connect([&] { otherApplied = true; });
  other.page->setContentBlockingRules(rules, false);
  EXPECT_TRUE(otherApplied) << "known rules apply at once";
  EXPECT_EQ(nembra::ContentRuleListStore::shared().compileCount(), compiles);

  // No rules: the script runs again.
  page->setContentBlockingRules(std::nullopt, false);
  // The push above asked for no reload, so dropping the rules shows only with a new load.
  ASSERT_TRUE(shown->loadAndWait(server.url("/ads")));
  TALVO_WAIT_UNTIL(page->title() == "ad ran");
}

namespace {

// Counts the web processes the engine starts for pages of one context.
struct WebProcessLaunches {
  // Borrowed, not referenced: the context has to outlive this counter, whose destructor still uses
  // it.
  WebKitWebContext* context;
  // The connection's id, kept because the destructor needs it to disconnect exactly this handler.
  gulong handler;
  int count = 0;
  // The signal is given this object's address, so the counter must stay where it was built. A copy
  // would not be counted into, and its destructor would disconnect the same handler a second time.
  explicit WebProcessLaunches(WebKitWebContext* context)
      : context(context),
        handler(g_signal_connect(
            context, "initialize-web-process-extensions",
            G_CALLBACK(+[](WebKitWebContext*, gpointer self) { ++static_cast<WebProcessLaunches*>(self)->count; }),
            this)) {}
  // Without this the context would go on calling the handler with the address of a counter that no
  // longer exists.
  ~WebProcessLaunches() { g_signal_handler_disconnect(context, handler); }
};

} // namespace

// The push asks for a reload although there is nothing to reload. The process count shows that the
// request is ignored, and the request counts show that it is not made up for later, after the
// first real load.
TEST_F(PageTest, RulesForAPageThatNeverLoadedApplyToItsFirstLoadWithoutAReload) {
  server.handle("/ads", LoopbackResponse::html(adPage));
  auto script = LoopbackResponse::text("window.adLoaded = true;");
  script.contentType = "application/javascript";
  server.handle("/ad.js", script);
  bool applied = false;
  page->events().contentRulesApplied.connect([&] { applied = true; });

  // Connected before the push, so that a web process started during the call is counted too.
  WebProcessLaunches webProcesses(webkit_web_view_get_context(page->webView()));
  EXPECT_FALSE(page->hasLoadedAnything());
  page->setContentBlockingRules(std::string(R"([{"trigger": {"url-filter": "ad\\.js"}, "action": {"type": "block"}}])"),
                                true);
  TALVO_WAIT_UNTIL(applied);
  // A reload could be queued by the same work that announces the rules. Running the queue first
  // gives it the chance to happen before the checks below say that it did not.
  ASSERT_TRUE(testsupport::runQueuedWork());
  EXPECT_FALSE(page->hasLoadedAnything());
  EXPECT_EQ(webProcesses.count, 0) << "a reload of nothing starts a web process for it";

  ASSERT_TRUE(shown->loadAndWait(server.url("/ads")));
  EXPECT_TRUE(page->hasLoadedAnything());
  TALVO_WAIT_UNTIL(page->title() == "no ad");
  // Zero, unlike a page that had loaded before its rules came: here even the first load is already
  // filtered.
  EXPECT_EQ(server.requestCount("/ad.js"), 0u);
  EXPECT_EQ(server.requestCount("/ads"), 1u) << "one load, no reload after it";
}

// Scripts and site preferences pushed into a page that never loaded: nothing
// to reload, so no web process starts for it, and its first load runs them.
TEST_F(PageTest, ScriptsForAPageThatNeverLoadedStartNoWebProcessAndRunOnItsFirstLoad) {
  // The pushes read the fixture's page when they are called, not when the table is built, so each
  // one acts on the page the loop has just made. The name is there for the failure trace.
  const std::vector<std::pair<const char*, std::function<void()>>> pushes{
      {"user scripts", [&] { page->setUserScripts({}, {"document.title = 'scripted';"}, true); }},
      {"site preferences",
       [&] {
         // The entry is keyed by the host the loopback server is reached under; with another host
         // the first load would not pick up the script.
         nembra::WebSitePreferences site;
         site.postLoadJavaScript = "document.title = 'scripted';";
         page->setSitePreferencesScript(
             nembra::WebSitePreferencesScript::source({{"127.0.0.1", site}}, 100, std::nullopt, std::nullopt, 700),
             std::nullopt, std::nullopt, true);
       }},
  };
  server.handle("/plain", LoopbackResponse::html("<title>plain</title><p>text</p>"));
  for (const auto& [what, push] : pushes) {
    SCOPED_TRACE(what);
    // Each push needs a page that has never loaded, and the round before has loaded its own. The
    // page pointer refers to the destroyed page until it is set again two lines below.
    shown.reset();
    shown = std::make_unique<ShownPage>(policy);
    page = shown->page.get();
    // Lives for one round only, so it disconnects before the next round replaces the page.
    WebProcessLaunches webProcesses(webkit_web_view_get_context(page->webView()));
    push();
    ASSERT_TRUE(testsupport::runQueuedWork());
    EXPECT_FALSE(page->hasLoadedAnything());
    EXPECT_EQ(webProcesses.count, 0) << "a reload of nothing starts a web process for it";
    // The server is shared by the rounds and keeps counting: the first round starts at 0 and the
    // second at 1, so each compares with its own start.
    const auto before = server.requestCount("/plain");
    ASSERT_TRUE(shown->loadAndWait(server.url("/plain")));
    TALVO_WAIT_UNTIL(page->title() == "scripted");
    EXPECT_EQ(server.requestCount("/plain"), before + 1) << "one load, no reload after it";
  }
}

// The list is well-formed JSON with a number where the trigger's object belongs, so it is the
// rules that are refused and not the JSON syntax. The failure must also end the compiling state,
// or the page would look busy for good.
TEST_F(PageTest, RulesThatDoNotCompileKeepThePageAsItWas) {
  bool failed = false;
  page->events().contentRulesFailed.connect([&] { failed = true; });
  page->setContentBlockingRules(std::string("[{\"trigger\": 12}]"), false);
  TALVO_WAIT_UNTIL(failed);
  EXPECT_FALSE(page->isCompilingContentRules());
}

// The compiler program crashing, hanging or missing: each is reported, and
// the page keeps blocking with the rules it had.
TEST_F(PageTest, AFailedCompileIsReportedAndTheRulesInForceStay) {
  // Puts one good list in force with the normal compiler, then swaps in compilers that fail in
  // different ways. After each failure a reload shows whether the good list still blocks.
  server.handle("/ads", LoopbackResponse::html(adPage));
  auto script = LoopbackResponse::text("window.adLoaded = true;");
  script.contentType = "application/javascript";
  server.handle("/ad.js", script);
  int applied = 0, failed = 0;
  page->events().contentRulesApplied.connect([&] { ++applied; });
  page->events().contentRulesFailed.connect([&] { ++failed; });
  page->setContentBlockingRules(std::string(R"([{"trigger": {"url-filter": "ad\\.js"}, "action": {"type": "block"}}])"),
                                false);
  TALVO_WAIT_UNTIL(applied == 1);
  ASSERT_TRUE(shown->loadAndWait(server.url("/ads")));
  TALVO_WAIT_UNTIL(page->title() == "no ad");

  testsupport::TempFolder folder;
  // Writes a small shell script and makes it executable. Without the permission the script could
  // not be started at all, and every case would shrink to the one of a program that cannot be run.
  auto program = [&](const char* name, const std::string& body) {
    const auto path = folder.write(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  };
  // In the first script the shell kills itself with a signal, so the program ends by a crash and
  // not with an exit code. In the second, exec puts sleep in the shell's own place, so ending the
  // process ends the sleep and leaves no child behind.
  const std::vector<std::filesystem::path> compilers = {
      program("crashes", "kill -SEGV $$"),
      program("hangs", "exec sleep 600"),
      folder.path() / "missing",
  };
  auto& store = nembra::ContentRuleListStore::shared();
  // Short enough that the hanging program, which would sleep for 600 seconds, is given up on
  // quickly.
  store.setCompileTimeLimit(std::chrono::milliseconds(300));
  for (std::size_t i = 0; i < compilers.size(); ++i) {
    // Set before the push, since the push is what starts the compile that has to use this program.
    g_setenv("TALVO_FILTER_COMPILER", compilers[i].c_str(), TRUE);
    // A list of its own each time, so each is compiled.
    page->setContentBlockingRules(
        fmt::format(R"([{{"trigger": {{"url-filter": "nothing{}\\.js"}}, "action": {{"type": "block"}}}}])", i), false);
    // Failures add up over the rounds: the first round waits for 1, the second for 2, the third
    // for 3. An exact count also shows that no round reports twice.
    TALVO_WAIT_UNTIL(failed == static_cast<int>(i) + 1);
    EXPECT_FALSE(page->isCompilingContentRules()) << compilers[i];
    // The title already reads "no ad" before the reload, so the title alone proves nothing.
    // Waiting for a load beyond this count makes sure the title belongs to the new document.
    const int loads = shown->loads->finished;
    page->reload();
    ASSERT_TRUE(shown->waitForNextLoad(loads));
    TALVO_WAIT_UNTIL(page->title() == "no ad");
  }
  // The variable and the time limit belong to the whole process, not to this page, so both are put
  // back for the tests that run after this one.
  g_unsetenv("TALVO_FILTER_COMPILER");
  store.setCompileTimeLimit(nembra::ContentRuleListStore::defaultCompileTimeLimit);
  // Still the one good list: a failed compile must not be announced as applied. The zero requests
  // below cover every reload made along the way.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(server.requestCount("/ad.js"), 0u);
}

TEST_F(PageTest, CompiledListsThatNoLongerApplyLeaveTheStore) {
  const auto folder = runtime::AppFolders::caches() / "ContentRuleLists";
  // Counts the folder's entries with "rules-" in their names; each comparison adds 1 or 0.
  auto storedLists = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      count += entry.path().filename().string().find("rules-") != std::string::npos;
    return count;
  };
  int applied = 0;
  page->events().contentRulesApplied.connect([&] { ++applied; });
  constexpr int lists = 6;
  for (int i = 0; i < lists; ++i) {
    // The doubled braces come out of the formatting as single ones and the lone pair takes the
    // number, so the filters run from stale0 to stale5. Different text makes six different lists.
    page->setContentBlockingRules(
        fmt::format(R"([{{"trigger": {{"url-filter": "stale{}\\.js"}}, "action": {{"type": "block"}}}}])", i), false);
    // Waits for each list before pushing the next, so that every one is compiled and applied in
    // its turn and not overtaken by its successor.
    TALVO_WAIT_UNTIL(applied == i + 1);
  }
  // Only the few lists kept loaded stay on disk.
  TALVO_WAIT_UNTIL(storedLists() < static_cast<std::size_t>(lists));
}

TEST_F(PageTest, UserScriptsRunAtDocumentStartAndEnd) {
  // The page's head script copies the start marker into the title, so the title tells whether the
  // user script came first: "late" means that the marker was not there yet.
  server.handle("/page", LoopbackResponse::html(
                             "<html><head><script>document.title = document.documentElement.dataset.start || 'late';"
                             "</script></head><body><p>x</p></body></html>"));
  // The second script needs the body to exist and records whether parsing was over when it ran.
  // Run too early, it would leave no marker or "false".
  page->setUserScripts({"document.documentElement.dataset.start = 'before page scripts';"},
                       {"document.body.dataset.end = String(document.readyState !== 'loading');"}, false);
  ASSERT_TRUE(shown->loadAndWait(server.url("/page")));
  TALVO_WAIT_UNTIL(page->title() == "before page scripts");
  EXPECT_EQ(shown->evaluate("return document.body.dataset.end;"), nlohmann::json("true"));

  // Empty lists with a reload: the marker went away with the old document and no script sets it
  // again, so the page's own fallback, "late", shows.
  page->setUserScripts({}, {}, true);
  TALVO_WAIT_UNTIL(page->title() == "late");
}

TEST_F(PageTest, UserAgentFollowsTheProviderThenTheCustomAgent) {
  // Echoes the request's header into the title, so what is checked is the agent that went over the
  // network and not just a setting.
  server.handle("/agent", [](const testsupport::LoopbackRequest& request) {
    return LoopbackResponse::html("<title>" + request.header("User-Agent").value_or("") + "</title>");
  });
  page->setCustomUserAgent(std::string("CustomAgent/1"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/agent")));
  TALVO_WAIT_UNTIL(page->title() == "CustomAgent/1");

  // Answers for one host and leaves the others open. With no answer the page falls back to its
  // custom agent, which the two loads below show by reaching the same server under two host names.
  nembra::answerWith(page->events().userAgentAsked, [](const foundation::URL& target) -> std::optional<std::string> {
    if (target.lowercasedHost() == "localhost") return std::string("SiteAgent/2");
    return std::nullopt;
  });
  ASSERT_TRUE(shown->loadAndWait(server.url("/agent", LoopbackServer::Scheme::http, "localhost")));
  TALVO_WAIT_UNTIL(page->title() == "SiteAgent/2");
  ASSERT_TRUE(shown->loadAndWait(server.url("/agent")));
  TALVO_WAIT_UNTIL(page->title() == "CustomAgent/1");

  // Without an agent the page sends the phone identity with the browser's feature code.
  page->setCustomUserAgent(std::nullopt);
  // The provider is still connected but has no answer for this host, so with the custom agent gone
  // only the default is left.
  ASSERT_TRUE(shown->loadAndWait(server.url("/agent")));
  TALVO_WAIT_UNTIL(page->title() == nembra::defaultUserAgent);
  EXPECT_TRUE(page->title().ends_with(std::string(" ") + nembra::defaultUserAgentFeatureCode));
}

TEST_F(PageTest, FontScaleNightModeAndSitePreferencesChangeThePage) {
  server.handle("/text", LoopbackResponse::html("<html><body style='font-size:20px'><p id=p>text</p></body></html>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/text")));
  // The scale is a percentage and the engine's zoom a factor, so 150 becomes 1.5. Values above the
  // range are clamped: 1000 is kept as 300.
  page->setWebFontScale(150);
  EXPECT_EQ(page->webFontScale(), 150);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(page->webView()), 1.5);
  page->setWebFontScale(1000);
  EXPECT_EQ(page->webFontScale(), 300);

  page->setNightModeEnabled(true);
  // Night mode is seen as a CSS filter on the root element. It reaches the page asynchronously, so
  // both directions are polled.
  TALVO_WAIT_UNTIL(shown->evaluate("return getComputedStyle(document.documentElement).filter;") !=
                   nlohmann::json("none"));
  page->setNightModeEnabled(false);
  TALVO_WAIT_UNTIL(shown->evaluate("return getComputedStyle(document.documentElement).filter;") ==
                   nlohmann::json("none"));

  nembra::WebSitePreferences preferences;
  preferences.fontFamily = nembra::WebSiteFontFamily::monospace;
  // A colour that no default style uses, so finding it can only mean that this CSS was applied.
  preferences.customCSS = "#p { color: rgb(1, 2, 3); }";
  const auto source =
      nembra::WebSitePreferencesScript::source({{"127.0.0.1", preferences}}, 100, std::nullopt, std::nullopt, 700);
  page->setSitePreferencesScript(source, std::nullopt, std::nullopt, true);
  TALVO_WAIT_UNTIL(shown->evaluate("return getComputedStyle(document.getElementById('p')).color;") ==
                   nlohmann::json("rgb(1, 2, 3)"));
  EXPECT_EQ(shown->evaluate("return getComputedStyle(document.getElementById('p')).fontFamily;"),
            nlohmann::json("monospace"));
}

TEST_F(PageTest, SitePreferencesProviderCanTurnOffPageScripts) {
  server.handle("/js", LoopbackResponse::html("<title>static</title><script>document.title = 'scripted';</script>"));
  // The provider is asked as a page loads, and its answer turns off the page's own script. The
  // title from the markup then stays as it was.
  nembra::answerWith(page->events().sitePreferencesAsked, [](const foundation::URL&) {
    nembra::WebSitePreferences preferences;
    preferences.javaScriptEnabled = false;
    return std::optional(preferences);
  });
  ASSERT_TRUE(shown->loadAndWait(server.url("/js")));
  TALVO_WAIT_UNTIL(page->title() == "static");
  // The same page and address load again with the provider's answer taken away. The script runs
  // now, so the earlier refusal did not stick to the page.
  nembra::answerWith(page->events().sitePreferencesAsked, {});
  ASSERT_TRUE(shown->loadAndWait(server.url("/js")));
  TALVO_WAIT_UNTIL(page->title() == "scripted");
}

TEST_F(PageTest, AccelerationScalesPageTimeForLaterLoads) {
  server.handle("/clock", LoopbackResponse::html("<title>clock</title>"));
  // Set before the load, because a document gets its factor when it is loaded.
  page->setAccelerationPercent(400);
  EXPECT_EQ(page->accelerationPercent(), 400);
  ASSERT_TRUE(shown->loadAndWait(server.url("/clock")));
  // The isolated world shares the DOM, so the page's own clock is read through it.
  auto factor = shown->evaluate(R"js(
    const s = document.createElement('script');
    s.textContent = "document.documentElement.dataset.factor = String(window.__talvoAcceleration)";
    document.documentElement.appendChild(s);
    return document.documentElement.dataset.factor;)js");
  // 400 percent is a factor of 4. The inserted script runs as soon as it is appended, so the
  // marker can be read on the next line, and a data attribute holds text, hence the string "4" and
  // not the number.
  EXPECT_EQ(factor, nlohmann::json("4"));
}

TEST(WebSitePreferences, CodingKeepsEveryFieldAndRejectsWrongTypes) {
  nembra::WebSitePreferences preferences;
  EXPECT_EQ(preferences.overrideCount(), 0);
  preferences.fontScale = 120;
  preferences.fontFamily = nembra::WebSiteFontFamily::rounded;
  // False is a chosen value, not a missing one, so it counts as an override: the five fields set
  // here give a count of 5.
  preferences.boldText = false;
  preferences.whiteBackground = true;
  preferences.postLoadJavaScript = "1";
  EXPECT_EQ(preferences.overrideCount(), 5);
  const nlohmann::json json = preferences;
  EXPECT_EQ(json.get<nembra::WebSitePreferences>(), preferences);
  // A field that was not set is left out of the JSON altogether, which lets a reader tell "not
  // set" from a value.
  EXPECT_FALSE(json.contains("viewportWidth"));
  // A wrong type and an unknown family name both throw; neither is quietly replaced by a default.
  EXPECT_THROW((void)nlohmann::json({{"fontScale", "big"}}).get<nembra::WebSitePreferences>(), std::exception);
  EXPECT_THROW((void)nlohmann::json({{"fontFamily", "comic"}}).get<nembra::WebSitePreferences>(), std::exception);
  EXPECT_EQ(nlohmann::json::object().get<nembra::WebSitePreferences>(), nembra::WebSitePreferences{});
}

// A page is handed its own site's preferences alone: each site's parts are
// allowed on that site and blocked on a nearer site with its own entry; only
// a post-load script runs in the page's world.
TEST(WebSitePreferences, EachSiteGetsOnlyItsOwnPartsOnItsOwnPages) {
  // One site lies inside another and the third is an address without subdomains, so nesting and
  // exact matching are both covered. Each has a different kind of preference, which makes its part
  // recognisable.
  nembra::WebSitePreferences site, shop, router;
  site.customCSS = "p { color: red; } /* site */";
  shop.postLoadJavaScript = "shopScript();";
  router.boldText = true;
  const auto script = nembra::WebSitePreferencesScript::source(
      {{"example.com", site}, {"shop.example.com", shop}, {"10.0.0.7", router}}, 100, std::nullopt, std::nullopt, 700);
  using Patterns = std::vector<std::string>;
  int pageWorldParts = 0;
  for (const auto& part : script.parts) {
    // The shop's script is the only post-load script, so only its part may be in the page's world,
    // and it must be allowed on the shop's pages alone.
    if (part.pageWorld) {
      ++pageWorldParts;
      EXPECT_NE(part.source.find("shopScript();"), std::string::npos);
      EXPECT_EQ(part.allowList, Patterns{"*://*.shop.example.com/*"});
      continue;
    }
    EXPECT_EQ(part.source.find("shopScript"), std::string::npos) << "display parts carry no script";
    // The outer site's pattern also matches the shop's pages, so the shop has to be blocked there.
    // The defaults have no allow list and would run everywhere; they block three patterns, one for
    // each site with an entry of its own.
    if (part.allowList == Patterns{"*://*.example.com/*"}) {
      EXPECT_EQ(part.blockList, Patterns{"*://*.shop.example.com/*"});
      EXPECT_NE(part.source.find("/* site */"), std::string::npos);
    } else if (part.allowList.empty()) {
      EXPECT_EQ(part.source.find("/* site */"), std::string::npos) << "the defaults' part";
      EXPECT_EQ(part.blockList.size(), 3u);
    } else {
      EXPECT_EQ(part.source.find("/* site */"), std::string::npos) << part.allowList.front();
    }
  }
  EXPECT_EQ(pageWorldParts, 1);
  // A numeric address has no subdomains, so its pattern has no "*." before the host and matches
  // that host only.
  EXPECT_EQ(nembra::WebSitePreferencesScript::sitePatterns("10.0.0.7"), Patterns{"*://10.0.0.7/*"});
  EXPECT_FALSE(nembra::WebSitePreferencesScript::coversSubdomains("10.0.0.7"));
  EXPECT_TRUE(nembra::WebSitePreferencesScript::coversSubdomains("example.com"));
  EXPECT_EQ(&script.displaySourceFor("www.shop.example.com"), &script.siteDisplay.at("shop.example.com"));
  // Host names are matched without regard to case, and a subdomain with no entry of its own falls
  // back to its parent's.
  EXPECT_EQ(&script.displaySourceFor("News.Example.com"), &script.siteDisplay.at("example.com"));
  EXPECT_EQ(&script.displaySourceFor("example.org"), &script.defaultDisplay);
  EXPECT_EQ(&script.displaySourceFor(std::nullopt), &script.defaultDisplay);
}

TEST_F(PageTest, RefusedImagesTakeNoRoomWhileBrokenOnesKeepTheirFrame) {
  // Covers a refused image in the markup, a good one, one the server has no answer for, and a
  // refused one added by script 50 ms later. The title changes only after the late image is in the
  // document.
  server.handle("/pictures",
                LoopbackResponse::html(
                    "<html><body><img id=banner src='/ad-banner.png' alt='Advert' width=300 height=250>"
                    "<img id=photo src='/photo.png' width=40 height=30>"
                    "<img id=missing src='/missing.png' alt='Missing' width=100 height=80>"
                    "<script>setTimeout(() => { const late = new Image(); late.id = 'late'; late.alt = 'Late advert';"
                    " late.src = '/ad-late.png'; document.body.append(late); document.title = 'added'; }, 50);</script>"
                    "</body></html>"));
  server.handle("/photo.png", LoopbackResponse::png(testsupport::plainImage(40, 30)));
  server.handle("/ad-banner.png", LoopbackResponse::png(testsupport::plainImage(300, 250)));
  bool applied = false;
  page->events().contentRulesApplied.connect([&] { applied = true; });
  page->setContentBlockingRules(
      std::string(R"js([{"trigger": {"url-filter": "/ad-"}, "action": {"type": "block"}}])js"), false);
  TALVO_WAIT_UNTIL(applied);
  ASSERT_TRUE(shown->loadAndWait(server.url("/pictures")));
  TALVO_WAIT_UNTIL(page->title() == "added");
  // Gives an object from each image's id to its width and height as laid out.
  const std::string boxes = "return Object.fromEntries([...document.images].map(image => [image.id, "
                            "[image.getBoundingClientRect().width, image.getBoundingClientRect().height]]));";
  const nlohmann::json expected = {{"banner", {0, 0}}, {"photo", {40, 30}}, {"missing", {100, 80}}, {"late", {0, 0}}};
  // Polled, because an image can lose its room after the title has already changed. The missing
  // one keeps the 100 by 80 of its attributes: it was asked for and failed, not refused.
  TALVO_WAIT_UNTIL(shown->evaluate(boxes) == expected);
  EXPECT_EQ(server.requestCount("/ad-banner.png"), 0u);
  EXPECT_EQ(server.requestCount("/missing.png"), 1u) << "a broken image is not fetched twice";

  // Without rules the same page shows every image again.
  page->setContentBlockingRules(std::nullopt, false);
  ASSERT_TRUE(shown->loadAndWait(server.url("/pictures")));
  TALVO_WAIT_UNTIL(page->title() == "added");
  auto banner = shown->evaluate("return document.getElementById('banner').getBoundingClientRect().height;");
  EXPECT_EQ(banner, nlohmann::json(250));
}

// Where GL is software only, pages are drawn by the processor: they still paint
// what they load, and a WebGL canvas still draws.
TEST(PageWithoutGL, APageCompositedWithoutGLPaintsAndKeepsWebGL) {
  LoopbackServer server;
  server.handle("/red", LoopbackResponse::html(
                            "<html><body style='margin:0;background:rgb(255,0,0)'><canvas id=c width=8 height=8>"
                            "</canvas></body></html>"));
  sorvane::WebsiteDataStorePolicy policy;
  // The switch is for the whole process and takes effect when a page is made. It is turned back at
  // once, and the page made in between keeps its setting.
  nembra::setPagesCompositedWithGL(false);
  ShownPage shown(policy);
  nembra::setPagesCompositedWithGL(true);
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(shown.page->webView())),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  ShownPage withGL(policy);
  // Without GPU buffers (shared in memory) the engine's own default is NEVER too.
  const auto engineDefault = runtime::GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(withGL.page->webView())),
            webkit_settings_get_hardware_acceleration_policy(engineDefault.get()))
      << "pages made afterwards keep the engine's default";

  ASSERT_TRUE(shown.loadAndWait(server.url("/red")));
  // The canvas is cleared to opaque green and read back within the same script, before the drawing
  // buffer can be handed on and emptied. Without a context the answer is "none", which makes the
  // failure easy to read.
  EXPECT_EQ(
      shown.evaluate("const gl = document.getElementById('c').getContext('webgl');"
                     "if (!gl) return 'none';"
                     "gl.clearColor(0, 1, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
                     "const pixel = new Uint8Array(4); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);"
                     "return pixel.join(',');"),
      nlohmann::json("0,255,0,255"));

  // The body's colour below the canvas, at the page's right edge (BGRA in memory).
  const auto cornerIsRed = [&] {
    // Stays empty when no texture is delivered, so a failed snapshot counts as "not red" and is
    // tried again.
    std::optional<std::array<guchar, 4>> corner;
    bool done = false;
    shown.page->scripts().snapshot(nembra::WebSnapshotRegion::visible, [&](runtime::GObjectRef<GdkTexture> texture) {
      // Set before the texture is looked at, so that a snapshot without one also ends the wait
      // below.
      done = true;
      if (!texture) return;
      const int width = gdk_texture_get_width(texture.get()), height = gdk_texture_get_height(texture.get());
      std::vector<guchar> pixels(std::size_t(width) * height * 4);
      // Rows are packed without padding, four bytes a pixel, which the offset below relies on.
      gdk_texture_download(texture.get(), pixels.data(), std::size_t(width) * 4);
      corner.emplace();
      // The last pixel of the last row: for 10 by 5 pixels that is (4 * 10 + 9) * 4 = 196, the
      // final four of 200 bytes.
      std::copy_n(pixels.begin() + (std::size_t(height - 1) * width + (width - 1)) * 4, 4, corner->begin());
    });
    testsupport::spinUntil([&] { return done; });
    // Index 2 is red, 1 green and 0 blue. The limits leave some room for colour conversion but
    // still rule out a white, unpainted page.
    return corner && (*corner)[2] > 200 && (*corner)[1] < 60 && (*corner)[0] < 60;
  };
  // Each poll takes a new snapshot, since an early one may come before the page has painted.
  TALVO_WAIT_UNTIL(cornerIsRed());
}
