/*
 * Drives user scripts end to end: real pages and downloads come from a loopback server, and the
 * workspace under test decides which scripts run where. The tests go from installing and switching
 * scripts, through what a page shows after loading, to downloads, stored state and the listing for
 * a site. Page and network work finishes asynchronously, so an outcome is waited for before it is
 * checked. Installing puts a script at the front of the list, and several checks that read the
 * first entry depend on that order.
 */
#include "WorkspaceFixture.h"

using namespace workspacetest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

namespace {

// Holds what the tests share: a page with a known title, a second host name for the same server,
// and helpers that turn callback results into return values.
class UserScriptTest : public WorkspaceTest {
protected:
  // The page's own title, "Page", is the baseline. A script that changes it shows up as a
  // different title, and getting "Page" back shows that the document was loaded again without the
  // script.
  UserScriptTest() {
    server.handle("/plain", LoopbackResponse::html("<title>Page</title><p>plain</p>"));
  }

  // The timeout goes in through the options given to the constructor, so a test that needs its own
  // limit builds its workspace here instead of with make().
  std::unique_ptr<BrowserWorkspace> makeWithTimeout(std::chrono::milliseconds timeout) {
    BrowserWorkspace::Options options;
    options.userScriptDownloadTimeout = timeout;
    return std::make_unique<BrowserWorkspace>(std::nullopt, "https://duckduckgo.com/", ledrum::BrowserLibraryStore(),
                                              options);
  }

  std::string localURL(const std::string& path) { return server.url(path, LoopbackServer::Scheme::http, "localhost"); }

  // Builds the record from real source text, so the header goes through the parser. value() throws
  // if the parser rejects it. The record starts enabled, and a test that wants it off must clear
  // isEnabled itself.
  UserScriptRecord script(const std::string& name, const std::string& match, const std::string& body) {
    return UserScriptRecord::fromSource("// ==UserScript==\n// @name " + name + "\n// @match " + match +
                                            "\n// ==/UserScript==\n" + body,
                                        "script.source.manual")
        .value();
  }

  // The document's title once the load of the address has ended.
  static std::string titleAfterLoad(nembra::WebPageModel& page, const std::string& address) {
    // An end of loading counts only after a start was seen, so a signal that arrives while the
    // page is idle can't be taken for the end of this load.
    bool started = false;
    bool finished = false;
    // Connect before load(), or the start could be missed and the wait would never finish.
    auto connection = page.events().loadingChanged.connect([&] {
      if (page.isLoading())
        started = true;
      else if (started)
        finished = true;
    });
    page.load(url(address));
    EXPECT_TRUE(testsupport::spinUntil([&] { return finished && !page.title().empty(); })) << address;
    // The handler refers to local variables, so it must be gone before the function returns. The
    // check above is an EXPECT, which lets a timed-out wait still reach this line.
    connection.disconnect();
    return page.title();
  }

  static std::optional<nlohmann::json> evaluate(nembra::WebPageModel& page, const std::string& body) {
    // The outer optional tells whether the callback has run, the inner one is what it delivered. A
    // script without a value therefore still ends the wait. After a timeout the caller gets
    // nullopt.
    std::optional<std::optional<nlohmann::json>> result;
    page.scripts().evaluateScript(body, nlohmann::json::object(), [&](auto value) { result = std::move(value); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); })) << body;
    return result.value_or(std::nullopt);
  }
};

} // namespace

TEST_F(UserScriptTest, ScriptsRunOnTheirSiteAndFollowEveryChange) {
  auto workspace = make();
  const auto retitle =
      script("Retitle", "http://localhost:" + std::to_string(server.port()) + "/*", "document.title = 'script ran';");
  workspace->userScripts().install(retitle, std::nullopt, false);
  ASSERT_TRUE(workspace->userScripts().state().scripts.front().isEnabled);
  // Each host gets its own page: an engine process swap between sites in a page
  // that is in no window is not what this test is about.
  // The script's title can arrive just after the page's own.
  auto* first = workspace->tabs().selectedPage();
  titleAfterLoad(*first, localURL("/plain"));
  TALVO_WAIT_UNTIL(first->title() == "script ran");
  workspace->tabs().addTab(ostrel::TabPrivacy::standard);
  EXPECT_EQ(titleAfterLoad(*workspace->tabs().selectedPage(), server.url("/plain")), "Page");

  // A page made later starts with the current scripts.
  const auto second = workspace->tabs().openInNewTab(url(localURL("/plain")), ostrel::TabPrivacy::standard);
  auto* secondPage = workspace->tabs().page(second);
  ASSERT_TRUE(secondPage);
  TALVO_WAIT_UNTIL(secondPage->title() == "script ran");

  // Switching it off reloads open pages without it.
  workspace->userScripts().setEnabled(retitle.id, false, std::nullopt);
  // The waits from here on alternate between "Page" and "script ran", so none can pass on the
  // title left by the step before. Waiting for loading to end also keeps the next switch from
  // landing in the middle of this reload.
  TALVO_WAIT_UNTIL(secondPage->title() == "Page" && !secondPage->isLoading());

  // On for the site alone: the site's own set decides.
  const UserScriptScope site{"localhost", url(localURL("/plain"))};
  workspace->userScripts().setEnabled(retitle.id, true, site);
  EXPECT_TRUE(workspace->userScripts().selection(site).enabledScriptIDs.contains(retitle.id));
  TALVO_WAIT_UNTIL(secondPage->title() == "script ran");

  workspace->userScripts().remove(retitle.id, true);
  TALVO_WAIT_UNTIL(secondPage->title() == "Page" && !secondPage->isLoading());
  // Removing the script empties the site's set but keeps its entry. at() would throw if the entry
  // were gone.
  EXPECT_EQ(workspace->userScripts().state().domainEnabledScriptIDs.at("localhost"), std::set<std::string>{});
}

TEST_F(UserScriptTest, WrapperDecidesInThePage) {
  auto workspace = make();
  // Off globally but on for 127.0.0.1 by its own entry; values persist under the script's prefix.
  auto stored = script("Stored", "*://*/*",
                       "GM_setValue('n', {count: 2});\n"
                       "document.documentElement.dataset.stored = JSON.stringify([GM_getValue('n'), "
                       "GM_getValue('missing', 'fallback'), GM_info.script.name]);");
  stored.isEnabled = false;
  // The slashes make this a regular expression, and its group and bracket are never closed. Such a
  // rule must match nothing and leave the other scripts working.
  auto broken = script("Broken", "/([/", "document.documentElement.dataset.broken = 'ran';");
  auto thrower = script("Thrower", "*://*/*", "throw new Error('boom');");
  auto after = script("After", "*://*/*", "document.documentElement.dataset.after = 'ran';");
  // Newest goes first, so the list ends up as Stored, Broken, Thrower, After. Stored has to be
  // installed last because the checks below find it with front().
  workspace->userScripts().install(after, std::nullopt, false);
  workspace->userScripts().install(thrower, std::nullopt, false);
  workspace->userScripts().install(broken, std::nullopt, false);
  workspace->userScripts().install(stored, UserScriptScope{"127.0.0.1", url(server.url("/plain"))}, false);
  // Installing for a site turned the script on there without touching its global switch.
  EXPECT_FALSE(workspace->userScripts().state().scripts.front().isEnabled);

  auto* page = workspace->tabs().selectedPage();
  titleAfterLoad(*page, server.url("/plain"));
  // The page stored the output of JSON.stringify, so the expected value is one JSON string holding
  // that text, not an array.
  EXPECT_EQ(evaluate(*page, "return document.documentElement.dataset.stored;"),
            nlohmann::json(R"([{"count":2},"fallback","Stored"])"));
  EXPECT_EQ(evaluate(*page, "return document.documentElement.dataset.broken || 'no';"), nlohmann::json("no"));
  // Thrower's exception must not keep After from running.
  EXPECT_EQ(evaluate(*page, "return document.documentElement.dataset.after;"), nlohmann::json("ran"));
  const auto key = "talvo:user-script:" + workspace->userScripts().state().scripts.front().id + ":n";
  // dump() turns the key into a quoted JavaScript string literal. The stored value is the JSON
  // text of what GM_setValue was given.
  EXPECT_EQ(evaluate(*page, "return localStorage.getItem(" + nlohmann::json(key).dump() + ");"),
            nlohmann::json(R"({"count":2})"));

  workspace->tabs().addTab(ostrel::TabPrivacy::standard);
  auto* other = workspace->tabs().selectedPage();
  // localhost has no entry of its own, so the global switch, which is off, decides here.
  titleAfterLoad(*other, localURL("/plain"));
  EXPECT_EQ(evaluate(*other, "return document.documentElement.dataset.stored || 'no';"), nlohmann::json("no"));
}

TEST_F(UserScriptTest, DownloadsAreCheckedBeforeTheInstallScreenSeesThem) {
  const std::string good = "// ==UserScript==\n// @name Fetched\n// @namespace loop\n// ==/UserScript==\nrun();";
  server.handle("/good.user.js", LoopbackResponse::text(good));
  // The body is a valid script, so only the status can be the reason for refusing it.
  server.handle("/missing.user.js", LoopbackResponse::withStatus(404, good));
  server.handle("/nameless.user.js", LoopbackResponse::text("// ==UserScript==\n// @version 1\n// ==/UserScript=="));
  server.handle("/latin1.user.js", LoopbackResponse::text("// @name Caf\xe9\nrun();"));
  // The line break and two slashes add 3 bytes, so the result is exactly size bytes long and the
  // filler stays a comment. This puts one download right at the limit and the other a single byte
  // over it.
  auto padded = [&](std::size_t size) { return good + "\n//" + std::string(size - good.size() - 3, 'x'); };
  server.handle("/limit.user.js", LoopbackResponse::text(padded(WorkspaceUserScripts::maximumDownloadBytes)));
  server.handle("/over.user.js", LoopbackResponse::text(padded(WorkspaceUserScripts::maximumDownloadBytes + 1)));
  server.handle("/slow.user.js", [&](const testsupport::LoopbackRequest&) {
    auto response = LoopbackResponse::text(good);
    response.delay = std::chrono::seconds(30);
    return response;
  });
  server.handle("/loop.user.js", LoopbackResponse::redirect("/loop.user.js"));
  // Long enough for two megabytes on a busy machine, far shorter than the slow answer.
  auto workspace = makeWithTimeout(std::chrono::seconds(4));

  auto download = [&](const std::string& path) {
    std::optional<WorkspaceUserScripts::DownloadResult> result;
    workspace->userScripts().download(url(server.url(path)), [&](auto r) { result = std::move(r); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); })) << path;
    // If the wait runs out, the result reads as cancelled. No case below expects that, so it can't
    // pass for a real outcome.
    return result.value_or(std::unexpected(UserScriptDownloadError::cancelled));
  };
  // An empty error means the download must succeed.
  const std::vector<std::pair<std::string, std::optional<UserScriptDownloadError>>> cases = {
      {"/good.user.js", std::nullopt},
      {"/limit.user.js", std::nullopt},
      {"/missing.user.js", UserScriptDownloadError::cannotParseResponse},
      {"/nameless.user.js", UserScriptDownloadError::cannotParseResponse},
      {"/latin1.user.js", UserScriptDownloadError::cannotParseResponse},
      {"/over.user.js", UserScriptDownloadError::cannotParseResponse},
      {"/slow.user.js", UserScriptDownloadError::timedOut},
      {"/loop.user.js", UserScriptDownloadError::tooManyRedirects},
  };
  for (const auto& [path, error] : cases) {
    const auto result = download(path);
    if (error) {
      // Has to be an ASSERT, since error() may not be read from a result that holds a value.
      ASSERT_FALSE(result.has_value()) << path;
      EXPECT_EQ(result.error(), *error) << path;
    } else {
      EXPECT_TRUE(result.has_value()) << path;
    }
  }
  // The first request plus five followed redirects make 6; the next redirect ends the download
  // with tooManyRedirects.
  EXPECT_EQ(server.requestCount("/loop.user.js"), 6u);
  // Only the HTTP library's own agent, never the program's.
  for (const auto& request : server.requests())
    EXPECT_EQ(request.header("User-Agent").value_or("").find("TalvoBrowser"), std::string::npos) << request.path;

  // A new script arrives on; nothing is installed until the screen says so.
  const auto fresh = download("/good.user.js").value();
  EXPECT_TRUE(fresh.isEnabled);
  // The source is just the host of the address, while updateURL keeps the whole address.
  EXPECT_EQ(fresh.source, "127.0.0.1");
  EXPECT_EQ(fresh.updateURL->string(), server.url("/good.user.js"));
  EXPECT_EQ(workspace->userScripts().state().scripts, UserScriptState::seedScripts());

  // An update keeps the installed script's identity and its choice to be off.
  workspace->userScripts().install(fresh, std::nullopt, false);
  workspace->userScripts().setEnabled(fresh.id, false, std::nullopt);
  const auto update = download("/good.user.js").value();
  EXPECT_EQ(update.id, fresh.id);
  EXPECT_FALSE(update.isEnabled);
}

TEST_F(UserScriptTest, UnreadableStoredScriptsAreKeptAside) {
  auto& defaults = runtime::UserDefaults::standard();
  // Cut-off JSON, put in place before the workspace is made so that it is what the workspace finds
  // when it loads its scripts.
  defaults.setData(UserScriptState::defaultsKey, "{\"scripts\": [");
  // Read now, because the first save replaces the value under this key.
  const auto damaged = defaults.jsonValue(UserScriptState::defaultsKey);
  auto workspace = make();
  EXPECT_EQ(workspace->userScripts().state().scripts, UserScriptState::seedScripts());
  // The first seed script starts off, so this is a real change and causes a save. That save must
  // move the damaged value to the backup key and write a state that loads back equal.
  workspace->userScripts().setEnabled(workspace->userScripts().state().scripts[0].id, true, std::nullopt);
  EXPECT_EQ(defaults.jsonValue(UserScriptState::unreadableBackupKey), damaged);
  EXPECT_EQ(UserScriptState::load(defaults), workspace->userScripts().state());
}

TEST_F(UserScriptTest, SelectionAndSiteListing) {
  auto workspace = make();
  const auto any = script("Any", "*://*/*", "");
  const auto wildcard = script("Wild", "*://*.example.com/*", "");
  const auto sub = script("Sub", "https://news.example.com/*", "");
  const auto elsewhere = script("Else", "https://other.org/*", "");
  auto none = script("None", "x", "");
  // The helper always writes a match line, so the rules are cleared afterwards to get a script
  // without any.
  none.matchRules.clear();
  for (const auto& record : {none, elsewhere, sub, wildcard, any})
    workspace->userScripts().install(record, std::nullopt, false);

  std::vector<std::string> listed;
  // The name is trimmed, lowercased and freed of its final dot, giving example.com. Wild covers
  // the bare domain too, and Sub is listed because its host lies below the site. Else and None are
  // left out.
  for (const auto& record :
       workspace->userScripts().scripts(UserScriptScope{" Example.com. ", url("https://example.com/")}))
    listed.push_back(record.name);
  std::vector<std::string> expected = {"Any", "Wild", "Sub"};
  for (const auto& seed : UserScriptState::seedScripts()) expected.push_back(seed.name);  // they run on every site
  EXPECT_EQ(listed, expected);
  // Nothing remains of " . " after the same cleaning, and without a site nothing is filtered: 5
  // installed scripts plus 3 seeds.
  EXPECT_EQ(workspace->userScripts().scripts(UserScriptScope{" . ", url("https://example.com/")}).size(), 5u + 3u);

  const UserScriptScope site{"example.com", url("https://example.com/")};
  const auto global = workspace->userScripts().selection(std::nullopt);
  // Until a site gets its own set, it follows the global one.
  EXPECT_EQ(workspace->userScripts().selection(site), global);
  const auto seedID = UserScriptState::seedScripts()[0].id;
  workspace->userScripts().setEnabled(seedID, true, site);
  auto selection = workspace->userScripts().selection(site);
  EXPECT_TRUE(selection.differsFromGlobal);
  // The site's set starts as a copy of the global one, so a single change adds one ID and loses
  // none.
  auto expectedIDs = global.enabledScriptIDs;
  expectedIDs.insert(seedID);
  EXPECT_EQ(selection.enabledScriptIDs, expectedIDs);
  // A script for every site keeps its global switch.
  for (const auto& record : workspace->userScripts().state().scripts)
    if (record.id == seedID) {
      EXPECT_FALSE(record.isEnabled);
    }

  // Global switches reach every site with its own set.
  workspace->userScripts().setEnabled(any.id, false, std::nullopt);
  EXPECT_FALSE(workspace->userScripts().selection(site).enabledScriptIDs.contains(any.id));
  workspace->userScripts().setEnabled(any.id, true, std::nullopt);
  EXPECT_TRUE(workspace->userScripts().selection(site).enabledScriptIDs.contains(any.id));

  // Drops the site's own set, and with it the seed script that was on only here.
  workspace->userScripts().reset(site);
  EXPECT_EQ(workspace->userScripts().selection(site), workspace->userScripts().selection(std::nullopt));

  // An edited script moves to the front.
  auto edited = workspace->userScripts().state().scripts.back();
  edited.version = "2";
  workspace->userScripts().update(edited, false);
  EXPECT_EQ(workspace->userScripts().state().scripts.front(), edited);
}
