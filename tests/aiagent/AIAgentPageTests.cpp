// The page remix on real web views: style patches in our script world,
// replays after reloads, the page's look, the sanitised page snapshot, and
// the agent's remix tools on a workspace tab from inspection to a saved
// site script that outlives a reload.
#include <gtest/gtest.h>

#include "ai/agent/TalvoAIRemixPolicy.h"
#include "runtime/UserDefaults.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserAgentSessions.h"
#include "workspace/BrowserWorkspace.h"

namespace {

using Json = nlohmann::json;
using pagetest::LoopbackResponse;
using pagetest::PageTest;
using pagetest::url;

constexpr const char* article = R"(<!doctype html><title>Article</title><style>.gone{display:none}</style>
<body style="background:#ffffff;color:#000000"><h1>Heading</h1><p id="lead">Lead paragraph</p>
<a href="/next">Next</a></body>)";

template <class Operation>
nembra::WebAIRemixPatchResult waitFor(Operation operation) {
  std::optional<nembra::WebAIRemixPatchResult> result;
  operation([&](nembra::WebAIRemixPatchResult value) { result = value; });
  EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
  return result.value_or(nembra::WebAIRemixPatchResult{false, "TIMED_OUT", -1, false});
}

class AIRemixPageTest : public PageTest {
protected:
  void SetUp() override {
    PageTest::SetUp();
    server.handle("/article", LoopbackResponse::html(article));
    server.handle("/other", LoopbackResponse::html(article));
    ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  }
  std::string key() { return *TalvoAIRemixPolicy::pageKey(*page->currentURL()); }
  std::string background() {
    auto value = shown->evaluate("return getComputedStyle(document.body).backgroundColor;");
    return value && value->is_string() ? value->get<std::string>() : "";
  }
  int styleCount() {
    auto value = shown->evaluate("return document.querySelectorAll('style[data-ai-patch-id]').length;");
    return value && value->is_number() ? value->get<int>() : -1;
  }
};

TEST_F(AIRemixPageTest, PatchesApplyReplaceAndGoOnlyOnTheirPage) {
  const auto applied =
      waitFor([&](auto done) { page->remix().applyCSS("dark", "body{background:#111 !important}", key(), done); });
  EXPECT_EQ(applied, (nembra::WebAIRemixPatchResult{true, "OK", 1, true}));
  EXPECT_EQ(background(), "rgb(17, 17, 17)");
  // The same id replaces its CSS instead of adding a second sheet.
  waitFor([&](auto done) { page->remix().applyCSS("dark", "body{background:#222 !important}", key(), done); });
  EXPECT_EQ(background(), "rgb(34, 34, 34)");
  EXPECT_EQ(styleCount(), 1);
  const auto elsewhere = waitFor(
      [&](auto done) { page->remix().applyCSS("x", "body{color:red}", "http://127.0.0.1/not-this-page", done); });
  EXPECT_FALSE(elsewhere.ok);
  EXPECT_EQ(elsewhere.code, "PAGE_KEY_MISMATCH");
  waitFor([&](auto done) { page->remix().applyCSS("second", "h1{color:#00f}", key(), done); });
  EXPECT_EQ(waitFor([&](auto done) { page->remix().removeCSS("dark", key(), done); }),
            (nembra::WebAIRemixPatchResult{true, "OK", 0, false}));
  EXPECT_EQ(background(), "rgb(255, 255, 255)");
  EXPECT_EQ(styleCount(), 1);
  EXPECT_EQ(waitFor([&](auto done) { page->remix().clearCSS(key(), done); }).styleCount, 0);
  EXPECT_EQ(styleCount(), 0);
}

TEST_F(AIRemixPageTest, ReplaysComeBackAfterReloadsOfTheirPageOnly) {
  const auto record = TalvoAIRemixPolicy::userScriptRecord(*page->currentURL(), "dark", "body{background:#111 !important}");
  ASSERT_TRUE(record.has_value());
  page->remix().installRefreshReplay(record->id, key(), record->code);
  // The workspace pushing its own scripts keeps the replay.
  page->setUserScripts({}, {}, false);
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  ASSERT_TRUE(testsupport::spinUntil([&] { return background() == "rgb(17, 17, 17)"; }));
  ASSERT_TRUE(shown->loadAndWait(server.url("/other")));
  EXPECT_EQ(styleCount(), 0);
  page->remix().removeRefreshReplay(record->id);
  EXPECT_EQ(page->remix().refreshReplayCount(), 0u);
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  EXPECT_EQ(styleCount(), 0);
}

TEST_F(AIRemixPageTest, VisualSnapshotDescribesTheViewport) {
  std::optional<std::optional<nembra::WebAIRemixVisualSnapshot>> visual;
  page->remix().visualSnapshot([&](auto value) { visual = value; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return visual.has_value(); }));
  ASSERT_TRUE(visual->has_value());
  const auto& snapshot = **visual;
  EXPECT_GT(snapshot.viewportWidth, 0);
  EXPECT_EQ(snapshot.background, "rgb(255, 255, 255)");
  ASSERT_FALSE(snapshot.visibleElements.empty());
  EXPECT_EQ(snapshot.visibleElements.front().tag, "h1");
  EXPECT_EQ(snapshot.visibleElements.front().text, "Heading");
}

TEST_F(PageTest, PageSnapshotHTMLKeepsNothingHiddenOrPrivate) {
  server.handle("/form", LoopbackResponse::html(R"H(<!doctype html><style>.hide{display:none}.ghost{visibility:hidden}</style>
<body><p data-user="42" class="keep">Visible text</p><!-- secret comment -->
<form action="/login"><label>Name</label><input name="user" value="alice"><input type="password" value="hunter2"></form>
<input type="hidden" name="csrf" value="tok-123"><div hidden>attribute hidden</div><div class="hide">css hidden</div>
<span class="ghost">ghost text</span><textarea>draft words</textarea><select><option>choice</option></select>
<meter value="3">three</meter><a href="/x" onclick="steal()">Link</a></body>)H"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/form")));
  std::optional<nembra::WebAIPageSnapshot> snapshot;
  page->scripts().aiPageSnapshot(1000, 10, 8000, [&](nembra::WebAIPageSnapshot value) { snapshot = std::move(value); });
  ASSERT_TRUE(testsupport::spinUntil([&] { return snapshot.has_value(); }));
  const auto& html = snapshot->html;
  EXPECT_NE(html.find("Visible text"), std::string::npos) << html;
  EXPECT_NE(html.find("Link"), std::string::npos) << html;
  for (const char* absent : {"alice", "hunter2", "tok-123", "secret comment", "attribute hidden", "css hidden",
                             "ghost text", "draft words", "choice", "data-user", "value=", "onclick", "<form", "<input"})
    EXPECT_EQ(html.find(absent), std::string::npos) << absent << " in " << html;
}

// ---- the remix tools on a workspace tab ---------------------------------------

class AIAgentWorkspaceTest : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;
  std::unique_ptr<BrowserWorkspace> workspace;
  std::shared_ptr<TalvoBrowserAgentSession> session;
  foundation::UUID tabID;

  void SetUp() override {
    runtime::UserDefaults::resetStandard();
    server.handle("/article", LoopbackResponse::html(article));
    workspace = std::make_unique<BrowserWorkspace>(std::nullopt, "https://duckduckgo.com/", ledrum::BrowserLibraryStore());
    tabID = workspace->tabs().openInNewTab(url(server.url("/article")), ostrel::TabPrivacy::standard);
    ASSERT_TRUE(testsupport::spinUntil([&] {
      auto* page = workspace->tabs().page(tabID);
      return page && page->currentURL() && !page->isLoading() && page->title() == "Article";
    }));
    TalvoAIPageContext context("Article", *workspace->tabs().page(tabID)->currentURL());
    session = makeAgentSession({workspace->tabs(), workspace->siteSettings(), workspace->userScripts()}, context,
                               ostrel::TabPrivacy::standard, *workspace->tabs().page(tabID), tabID, {});
    // The person allows every style the agent asks about.
    session->browserToolbox()->setActionConfirmation(
        [](const TalvoAgentActionRequest&, std::function<void(bool)> answer) { answer(true); });
  }
  void TearDown() override {
    session.reset();
    workspace.reset();
    runtime::UserDefaults::resetStandard();
  }

  Json tool(const std::string& name, const Json& arguments = Json::object()) {
    std::optional<std::string> text;
    session->browserToolbox()->execute({"id", name, arguments.dump()}, true,
                                       [&](TalvoAIAgentToolOutcome outcome) { text = outcome.text; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return text.has_value(); })) << name;
    return Json::parse(text.value_or("{}"), nullptr, false);
  }
  std::string background() {
    std::optional<std::optional<Json>> value;
    workspace->tabs().page(tabID)->scripts().evaluateScript("return getComputedStyle(document.body).backgroundColor;",
                                                            Json::object(),
                                                            [&](std::optional<Json> result) { value = result; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return value.has_value(); }));
    return value && *value && (*value)->is_string() ? (*value)->get<std::string>() : "";
  }
  void reload() {
    auto* page = workspace->tabs().page(tabID);
    bool started = false, finished = false;
    auto connection = page->events().loadingChanged.connect([&] {
      if (page->isLoading())
        started = true;
      else if (started)
        finished = true;
    });
    page->reload();
    EXPECT_TRUE(testsupport::spinUntil([&] { return finished; }));
    connection.disconnect();
  }
  void remix(const std::string& patchID, const std::string& css) {
    const auto hash = tool("inspect_page").value("context_hash", "");
    const auto applied = tool("inject_css", {{"patch_id", patchID}, {"css", css}, {"context_hash", hash}});
    ASSERT_EQ(applied.value("ok", false), true) << applied.dump();
    const auto verified = tool("inspect_page");
    ASSERT_EQ(verified["verified_patch"].value("content_matches", false), true) << verified.dump();
  }
};

TEST_F(AIAgentWorkspaceTest, DarkenSaveReloadThenUndoASecondRemix) {
  remix("dark", "body{background:#111 !important;color:#eee !important}");
  EXPECT_EQ(background(), "rgb(17, 17, 17)");
  ASSERT_TRUE(session->remixPreview().has_value());
  EXPECT_TRUE(session->remixPreview()->persistsForRefresh);
  // Before saving, the preview's replay keeps the remix through a reload.
  reload();
  ASSERT_TRUE(testsupport::spinUntil([&] { return background() == "rgb(17, 17, 17)"; }));

  ASSERT_TRUE(session->saveRemixAsUserScript("dark"));
  const auto& scripts = workspace->userScripts().state().scripts;
  ASSERT_FALSE(scripts.empty());
  EXPECT_TRUE(scripts.front().id.starts_with("air-"));
  // On for this site only.
  const auto pageURL = *workspace->tabs().page(tabID)->currentURL();
  EXPECT_TRUE(workspace->userScripts()
                  .selection(UserScriptScope{"127.0.0.1", pageURL})
                  .enabledScriptIDs.contains(scripts.front().id));
  reload();
  ASSERT_TRUE(testsupport::spinUntil([&] { return background() == "rgb(17, 17, 17)"; }));

  // A second remix after the reload needs a fresh inspection, then undo takes only it away.
  remix("accent", "h1{color:#c00 !important}");
  std::optional<bool> undone;
  session->undoRemix("accent", [&](bool ok) { undone = ok; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return undone.has_value(); }));
  EXPECT_TRUE(*undone);
  EXPECT_FALSE(session->remixPreview().has_value());
  EXPECT_EQ(background(), "rgb(17, 17, 17)");
}

// A site's saved script and styles reach its own pages alone, and from our
// script world: another site's page that sets a trap for them finds nothing.
TEST_F(AIAgentWorkspaceTest, APageGetsOnlyItsOwnSitesPreferences) {
  server.handle("/trap", LoopbackResponse::html(R"H(<!doctype html><title>Trap</title><script>
const seen = [];
for (const key of ['localhost', '127.0.0.1', 'site', 'sites', 'defaults', 'customCSS', 'postLoadJavaScript'])
  Object.defineProperty(Object.prototype, key, { configurable: true, get() {
    try { seen.push(JSON.stringify(this)); } catch (error) {} return undefined; } });
addEventListener('load', () => setTimeout(() => { document.body.dataset.seen = '[' + seen.join(',') + ']'; }, 0));
</script><body><h1>Heading</h1></body>)H"));
  nembra::WebSitePreferences bank;
  bank.postLoadJavaScript = "document.title = 'bank script ran';";
  bank.customCSS = "h1 { color: rgb(1, 2, 3) !important; } /* bank-secret */";
  const auto own = url(server.url("/trap"));
  workspace->siteSettings().setSitePreferences(bank, own);

  const auto elsewhere = url(server.url("/trap", testsupport::LoopbackServer::Scheme::http, "localhost"));
  const auto otherTab = workspace->tabs().openInNewTab(elsewhere, ostrel::TabPrivacy::standard);
  auto seenOn = [&](const foundation::UUID& tab) {
    std::optional<std::optional<Json>> value;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return workspace->tabs().page(tab) && !workspace->tabs().page(tab)->isLoading(); }));
    const auto read = [&] {
      value.reset();
      workspace->tabs().page(tab)->scripts().evaluateScript(
          "return document.body ? (document.body.dataset.seen || null) : null;", Json::object(),
          [&](std::optional<Json> result) { value = result; });
      testsupport::spinUntil([&] { return value.has_value(); });
      return value && *value && (*value)->is_string() ? (*value)->get<std::string>() : std::string();
    };
    std::string seen;
    EXPECT_TRUE(testsupport::spinUntil([&] { return !(seen = read()).empty(); }));
    return seen;
  };
  const auto seenElsewhere = seenOn(otherTab);
  EXPECT_EQ(seenElsewhere.find("bank"), std::string::npos) << seenElsewhere;
  EXPECT_EQ(workspace->tabs().page(otherTab)->title(), "Trap");

  // Its own page gets its styles and its script.
  const auto ownTab = workspace->tabs().openInNewTab(own, ostrel::TabPrivacy::standard);
  ASSERT_TRUE(testsupport::spinUntil([&] {
    auto* page = workspace->tabs().page(ownTab);
    return page && page->title() == "bank script ran";
  }));
  const auto seenOwn = seenOn(ownTab);
  EXPECT_EQ(seenOwn.find("bank-secret"), std::string::npos) << seenOwn;
}

} // namespace
