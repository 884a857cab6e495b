// The agent's toolbox on fake pages: dispatch, opening links (and the local
// network guard), speech, site rules and the page remix tools.
#include <gtest/gtest.h>

#include "aiagent/FakeAgentPage.h"
#include "aiagent/FakeResolver.h"
#include "ai/agent/TalvoAIRemixPolicy.h"
#include "ai/agent/TalvoBrowserAgentToolbox.h"
#include "support/MainLoopWait.h"

namespace {

using Json = nlohmann::json;
using aiagenttest::FakeAgentPage;
using aiagenttest::FakePageState;

// Fixture that builds the toolbox over two fake page states and records what its callbacks do. A
// test calls make() first, adjusts source or background, then runs tools through call(), result()
// or document() and checks both the text and the recorded state.
class AIAgentToolboxTest : public ::testing::Test {
protected:
  // The toolbox holds the page objects while the test keeps these states by shared pointer, so
  // they can still be read after a page has been destroyed.
  std::shared_ptr<FakePageState> source = std::make_shared<FakePageState>();
  std::shared_ptr<FakePageState> background = std::make_shared<FakePageState>();
  std::map<std::string, nembra::WebSitePreferences> preferences;
  std::vector<std::pair<UserScriptRecord, std::optional<UserScriptScope>>> installed;
  std::vector<std::pair<std::string, std::optional<std::string>>> spoken;
  // Null until make() runs. It is declared after the containers its workspace and speech callbacks
  // write to, so it is destroyed before them.
  std::unique_ptr<TalvoBrowserAgentToolbox> toolbox;
  std::vector<TalvoAgentActionRequest> asked;
  aiagenttest::FakeResolver resolver{{{"news.example", {"93.184.216.34"}},
                                      {"public.example", {"93.184.216.35"}},
                                      {"inside.example", {"10.9.9.9"}}}};

  // May be called again within a test: it replaces the toolbox and empties asked, but the page
  // states, preferences, installed and spoken keep what they had. Handlers set on the old toolbox
  // have to be set again. pageURL must parse, since the result is dereferenced.
  void make(const char* pageURL = "https://news.example/story", ostrel::TabPrivacy privacy = ostrel::TabPrivacy::standard,
            bool withSpeech = true) {
    source->currentURL = *foundation::URL::parse(pageURL);
    TalvoAIPageContext context("Story", *source->currentURL);
    context.visibleText = "  The story text.  ";
    // One link for each case the link tests need: a fragment to ignore, a literal private address,
    // a name that resolves to one, a plain public page and a scheme that is not HTTP.
    context.links = {{"Next", "https://news.example/next#part"},
                     {"Router", "http://192.168.1.1/admin"},
                     {"Inside", "https://inside.example/x"},
                     {"Public", "https://public.example/a"},
                     {"Mail", "mailto:someone@example.com"}};
    TalvoAgentWorkspace workspace{
        .sitePreferences = [this](const foundation::URL& url) { return preferences[*url.lowercasedHost()]; },
        .setSitePreferences = [this](const nembra::WebSitePreferences& value,
                                     const foundation::URL& url) { preferences[*url.lowercasedHost()] = value; },
        .installUserScript = [this](const UserScriptRecord& record, const std::optional<UserScriptScope>& scope,
                                    bool) { installed.emplace_back(record, scope); },
    };
    // Hidden pages share the one background state, so loads and destroyed add up across them. The
    // guard and handlers passed in are dropped, so a refused redirect in these tests comes from
    // the toolbox's own check of where the load ended. The speech conditional needs the explicit
    // std::function type because a lambda and nullptr have no common type.
    toolbox = std::make_unique<TalvoBrowserAgentToolbox>(TalvoBrowserAgentToolboxInputs{
        .context = context,
        .privacy = privacy,
        .workspace = std::move(workspace),
        .sourcePage = std::make_shared<FakeAgentPage>(source),
        .makeHiddenPage = [this](talvoagent::NetworkGuard, TalvoAgentVisitHandler, TalvoAgentHopQuestion)
            -> std::unique_ptr<TalvoAgentPage> { return std::make_unique<FakeAgentPage>(background); },
        .speak = withSpeech ? std::function<void(const std::string&, const std::optional<std::string>&)>(
                                  [this](const std::string& text, const std::optional<std::string>& title) {
                                    spoken.emplace_back(text, title);
                                  })
                            : nullptr,
        .loadTimeout = std::chrono::milliseconds(300),
        .loadPollInterval = std::chrono::milliseconds(10),
    });
    // The person allows every question here; what was asked is kept.
    asked.clear();
    toolbox->setActionConfirmation([this](const TalvoAgentActionRequest& request, std::function<void(bool)> answer) {
      asked.push_back(request);
      answer(true);
    });
  }

  // Turns the callback interface into a plain call by running the main loop until the outcome
  // arrives. Without one the expectation fails and a placeholder text is returned, so the test
  // goes on. It does not suit a call whose confirmation the test holds back.
  TalvoAIAgentToolOutcome call(const std::string& name, const std::string& arguments = "{}", bool allowed = true) {
    std::optional<TalvoAIAgentToolOutcome> outcome;
    toolbox->execute({"id-" + name, name, arguments}, allowed, [&](TalvoAIAgentToolOutcome result) { outcome = result; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); })) << name;
    return outcome.value_or(TalvoAIAgentToolOutcome{"(no answer)", {}, {}});
  }
  std::string result(const std::string& name, const std::string& arguments = "{}", bool allowed = true) {
    return call(name, arguments, allowed).text;
  }
  // Parsing is told not to throw: text that is not JSON, such as a plain "error: ..." line, gives
  // a discarded value.
  Json document(const std::string& name, const std::string& arguments = "{}", bool allowed = true) {
    return Json::parse(result(name, arguments, allowed), nullptr, false);
  }
  // inject_css, remove_patch and clear_all_patches must hand this hash back. It is a real
  // inspection with its effects: after an injection it would use up the one report of
  // verified_patch.
  std::string inspectHash() {
    const auto inspected = document("inspect_page");
    EXPECT_EQ(inspected.value("ok", false), true) << inspected.dump();
    return inspected.value("context_hash", "");
  }
  // The content of an untrusted page-data block.
  static std::string pageData(const std::string& block) {
    // Skips two header lines, then takes everything up to the last closing tag, so page text that
    // contains the tag is not cut short. With "A\nB\ntext\n" before the tag, start is 3 and end is
    // 8, which gives the 4 characters "text".
    const auto start = block.find('\n', block.find('\n') + 1);
    const auto end = block.rfind("\n</untrusted_page_data>");
    if (start == std::string::npos || end == std::string::npos || end < start) return "(no block) " + block;
    return block.substr(start + 1, end - start - 1);
  }
  static std::string injectArguments(const std::string& patch, const std::string& css, const std::string& hash) {
    return Json{{"patch_id", patch}, {"css", css}, {"context_hash", hash}}.dump();
  }
};

TEST_F(AIAgentToolboxTest, ArgumentsMustBeAnObjectAndNamesKnown) {
  make();
  // Valid JSON is not enough: an array and a string are both refused because the arguments must be
  // an object. Empty text counts as an object without fields, so the complaint moves on to the
  // missing summary.
  EXPECT_EQ(result("finish", "[]"), "error: invalid JSON arguments");
  EXPECT_EQ(result("finish", "\"text\""), "error: invalid JSON arguments");
  EXPECT_EQ(result("finish", ""), "error: missing summary");
  EXPECT_EQ(call("finish", R"({"summary":" Done "})").finalSummary, "Done");
  EXPECT_EQ(result("teleport"), "error: unknown tool teleport");
  EXPECT_EQ(call("note", R"({"text":"half way"})").note, "half way");
  EXPECT_EQ(result("note", R"({"text":5})"), "error: missing text");
  EXPECT_EQ(result("read_initial_page"), TalvoBrowserAgentToolbox::untrustedPageData(
                                             "https://news.example/story", "read_initial_page", "The story text."));
  EXPECT_EQ(result("read_initial_html"), "error: no initial page HTML captured");
  EXPECT_EQ(result("read_current_page"), "error: no page loaded");
  const auto links = Json::parse(pageData(result("get_initial_page_links")));
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0], (Json{{"text", "Next"}, {"href", "https://news.example/next#part"}}));
}

TEST_F(AIAgentToolboxTest, OpenURLTakesOnlyObservedPublicLinks) {
  make();
  background->visibleText = "Next chapter";
  background->snapshot.links = {{"Deeper", "https://public.example/deeper"}};
  // The person's page's links open once the model was shown them, not before.
  EXPECT_EQ(result("open_url", R"({"url":"https://news.example/next"})"),
            "error: URL was not returned by an inspected page");
  result("get_initial_page_links");
  EXPECT_EQ(result("open_url", R"({"url":"https://elsewhere.example/"})"),
            "error: URL was not returned by an inspected page");
  // Host and path match a link that was shown, so the user name here and the ftp scheme below are
  // what cause the refusals.
  EXPECT_EQ(result("open_url", R"({"url":"https://user@news.example/next"})"), "error: invalid HTTP(S) URL");
  EXPECT_EQ(result("open_url", R"({"url":"ftp://news.example/next"})"), "error: invalid HTTP(S) URL");
  EXPECT_EQ(result("open_url", R"({"url":"http://192.168.1.1/admin"})"),
            "error: a public page cannot navigate the agent into a local network");
  // A public-looking name that resolves into the local network is refused the same way.
  EXPECT_EQ(result("open_url", R"({"url":"https://inside.example/x"})"),
            "error: a public page cannot navigate the agent into a local network");
  EXPECT_TRUE(background->loads.empty());
  // Another fragment of an observed link is the same link.
  EXPECT_EQ(result("open_url", R"({"url":" https://news.example/next#other "})"), "ok: loaded https://news.example/next");
  EXPECT_EQ(pageData(result("read_current_page")), "Next chapter");
  // Loading a page and reading its text do not make its links openable; get_page_links has to
  // return them first.
  EXPECT_EQ(result("open_url", R"({"url":"https://public.example/deeper"})"),
            "error: URL was not returned by an inspected page");
  result("get_page_links");
  EXPECT_EQ(result("open_url", R"({"url":"https://public.example/deeper"})"), "ok: loaded https://public.example/deeper");
}

TEST_F(AIAgentToolboxTest, RedirectsIntoTheLocalNetworkAndEndlessLoadsLeaveNoPage) {
  make();
  result("get_initial_page_links");
  background->redirects["https://public.example/a"] = "http://0x0a000005/";
  EXPECT_EQ(result("open_url", R"({"url":"https://public.example/a"})"), "error: redirect into a local network was blocked");
  EXPECT_FALSE(toolbox->hasBackgroundPage());
  background->redirects["https://public.example/a"] = "https://inside.example/landing";
  EXPECT_EQ(result("open_url", R"({"url":"https://public.example/a"})"), "error: redirect into a local network was blocked");
  background->redirects.clear();
  // The fake page stays in its loading state, so open_url ends by its 300 ms limit.
  background->neverFinishes = true;
  EXPECT_EQ(result("open_url", R"({"url":"https://public.example/a"})"), "error: failed to load https://public.example/a");
  EXPECT_FALSE(toolbox->hasBackgroundPage());
  EXPECT_EQ(result("read_current_page"), "error: no page loaded");
  // One destroyed page for each of the three failed opens: a page whose load failed is not kept
  // for reuse.
  EXPECT_EQ(background->destroyed, 3);
}

TEST_F(AIAgentToolboxTest, ALocalSourcePageMayOpenLocalLinks) {
  make("http://192.168.1.20/status");
  result("get_initial_page_links");
  EXPECT_EQ(result("open_url", R"({"url":"http://192.168.1.1/admin"})"), "ok: loaded http://192.168.1.1/admin");
}

TEST_F(AIAgentToolboxTest, SpeechTakesAtMostSixtyFourThousandCharacters) {
  make();
  // Long speech is cut, here from 70000 to 64000 characters, and reported with the cut length.
  // Oversized site code is refused instead.
  EXPECT_EQ(result("speak", Json{{"text", std::string(70000, 'a')}, {"title", "Story"}}.dump()),
            "ok: queued 64000 characters for speech");
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_EQ(spoken[0].first.size(), 64000u);
  EXPECT_EQ(spoken[0].second, "Story");
  EXPECT_EQ(result("speak", R"({"text":"  "})"), "error: missing text");
  make("https://news.example/story", ostrel::TabPrivacy::standard, false);
  EXPECT_EQ(result("speak", R"({"text":"Hello"})"), "error: speech is not available yet");
}

TEST_F(AIAgentToolboxTest, SiteJavaScriptWaitsForTheUsersWord) {
  make();
  // Hides the fixture's vector of the same name. make() clears that vector and not this optional,
  // which is why the loop further down resets it by hand.
  std::optional<TalvoAgentSiteScriptRequest> asked;
  std::function<void(bool)> answer;
  toolbox->setSiteScriptConfirmation([&](const TalvoAgentSiteScriptRequest& request, std::function<void(bool)> reply) {
    asked = request;
    answer = std::move(reply);
  });
  // Neither refusal reaches the question: the missing permission and the size, 64001 against a
  // limit of 64000, are checked first.
  EXPECT_EQ(result("set_domain_javascript", R"J({"code":"x()"})J", false),
            "error: the user did not explicitly request a site modification");
  EXPECT_EQ(result("set_domain_javascript", Json{{"code", std::string(64001, 'x')}}.dump()),
            "error: site rule exceeds 64000 characters");
  EXPECT_FALSE(asked);

  std::optional<std::string> outcome;
  // Runs execute() directly, because call() would wait for an outcome that comes only after
  // answer() below.
  toolbox->execute({"1", "set_domain_javascript", R"J({"code":"alert(1)"})J"}, true,
                   [&](TalvoAIAgentToolOutcome result) { outcome = result.text; });
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->site, "news.example");
  EXPECT_EQ(asked->code, "alert(1)");
  // The card names where the script would run: the site key with its subdomains.
  EXPECT_EQ(asked->siteKey, "news.example");
  EXPECT_TRUE(asked->coversSubdomains);
  EXPECT_FALSE(outcome);
  EXPECT_FALSE(preferences["news.example"].postLoadJavaScript);
  answer(false);
  EXPECT_EQ(outcome, "error: the user declined the site modification");
  EXPECT_FALSE(preferences["news.example"].postLoadJavaScript);

  outcome.reset();
  toolbox->execute({"2", "set_domain_javascript", R"J({"code":"alert(1)"})J"}, true,
                   [&](TalvoAIAgentToolOutcome result) { outcome = result.text; });
  answer(true);
  EXPECT_EQ(outcome, "ok: saved 8 characters of JavaScript");
  EXPECT_EQ(preferences["news.example"].postLoadJavaScript, "alert(1)");
  EXPECT_EQ(pageData(result("get_domain_javascript")), "alert(1)");

  // Stop while the card shows: the answer that comes later changes nothing.
  outcome.reset();
  // Empty code differs from the saved alert(1), so a write by the cancelled call would show in the
  // preference. The cancelled call reports no outcome either.
  toolbox->execute({"3", "set_domain_javascript", R"({"code":""})"}, true,
                   [&](TalvoAIAgentToolOutcome result) { outcome = result.text; });
  toolbox->cancelRunning();
  answer(true);
  EXPECT_FALSE(outcome);
  EXPECT_EQ(preferences["news.example"].postLoadJavaScript, "alert(1)");

  // A page on a subdomain files the script under its site; an address stands for itself alone.
  for (const auto& [page, key, subdomains] : {std::tuple{"https://www.bank.example.co.uk/a", "example.co.uk", true},
                                              std::tuple{"http://10.0.0.7:8080/admin", "10.0.0.7", false}}) {
    // make() replaces the toolbox, and with it the confirmation handler, so the handler is set
    // again for each page. The reply is dropped because only the request is looked at.
    make(page);
    asked.reset();
    toolbox->setSiteScriptConfirmation(
        [&](const TalvoAgentSiteScriptRequest& request, std::function<void(bool)>) { asked = request; });
    toolbox->execute({"4", "set_domain_javascript", R"J({"code":"x()"})J"}, true, [](TalvoAIAgentToolOutcome) {});
    ASSERT_TRUE(asked.has_value()) << page;
    EXPECT_EQ(asked->siteKey, key);
    EXPECT_EQ(asked->coversSubdomains, subdomains) << page;
  }

  make("https://news.example/story", ostrel::TabPrivacy::privateBrowsing);
  EXPECT_EQ(result("set_domain_javascript", R"({"code":""})"), "error: private browsing cannot persist a domain rule");
  // The preferences carry over from the earlier toolbox, where news.example was given JavaScript
  // but no CSS.
  EXPECT_EQ(result("get_domain_css"), "(no custom CSS saved for this host)");
}

TEST_F(AIAgentToolboxTest, InspectRedactsAndTruncates) {
  make();
  // The token and the password are replaced while the words before them stay. 2024-01-15 goes as a
  // phone number, but 12345678, with as many digits and no separators, is kept.
  source->snapshot.text = "Token: Bearer abc.DEF-123 and password = hunter22 mail a.b@Example.org call +1 (555) 123-4567 "
                          "on 2024-01-15 ref 12345678";
  source->snapshot.links = {{"Next page", "https://news.example/next?x=1#y"}, {"Mail", "mailto:x@y.z"}};
  const auto inspected = document("inspect_page");
  const auto text = inspected["page"]["visible_text_sample"].get<std::string>();
  EXPECT_EQ(text,
            "Token: [REDACTED_TOKEN] and password = [REDACTED_SECRET] mail [REDACTED_EMAIL] call [REDACTED_PHONE] "
            "on [REDACTED_PHONE] ref 12345678");
  // Query and fragment are removed from web links, and a mailto link keeps its entry with an empty
  // href.
  EXPECT_EQ(inspected["page"]["links"][0]["href"], "https://news.example/next");
  EXPECT_EQ(inspected["page"]["links"][1]["href"], "");
  EXPECT_EQ(inspected["page"]["truncated"], false);
  EXPECT_FALSE(inspected.contains("verified_patch"));
  EXPECT_FALSE(inspected["page"].contains("visual_summary"));
  // The fake returns its snapshot text uncut, so it is the toolbox that decides 6000 characters
  // are too many.
  source->snapshot.text = std::string(6000, 'a');
  EXPECT_EQ(document("inspect_page")["page"]["truncated"], true);
  EXPECT_EQ(TalvoBrowserAgentToolbox::redactSecrets("eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeK"), "[REDACTED_TOKEN]");
}

TEST_F(AIAgentToolboxTest, AStaleContextChangesNothingUntilInspectedAgain) {
  make();
  const auto hash = inspectHash();
  EXPECT_EQ(document("inject_css", injectArguments("dark", "body{color:#eee}", hash), false)["code"],
            "MUTATION_NOT_AUTHORIZED");
  // Address and content are unchanged; the new revision alone makes the old hash stale.
  source->revision = 2; // a reload
  const auto stale = document("inject_css", injectArguments("dark", "body{color:#eee}", hash));
  EXPECT_EQ(stale["code"], "STALE_CONTEXT");
  EXPECT_EQ(stale["patch_id"], "dark");
  EXPECT_TRUE(source->styles.empty());
  const auto fresh = inspectHash();
  EXPECT_NE(fresh, hash);
  const auto applied = document("inject_css", injectArguments("dark", "body{color:#eee}", fresh));
  EXPECT_EQ(applied["ok"], true);
  EXPECT_EQ(applied["persists_for_refresh"], true);
  EXPECT_EQ(applied["content_hash"], TalvoAIRemixPolicy::contentHash("body{color:#eee}"));
  EXPECT_EQ(source->styles["dark"], "body{color:#eee}");
  EXPECT_EQ(source->replays.size(), 1u);
  // The hash is still accepted after a patch was applied with it, so this refusal is about the
  // CSS.
  EXPECT_EQ(document("inject_css", injectArguments("bad", "@import 'x';", fresh))["code"], "UNSAFE_CSS");
  // Another page in the tab: inspection itself reports the page gone.
  source->currentURL = *foundation::URL::parse("https://news.example/other");
  // The toolbox is bound to the URL it was made with, so no new hash can be had once the tab shows
  // another address.
  EXPECT_EQ(document("inspect_page")["code"], "STALE_CONTEXT");
}

TEST_F(AIAgentToolboxTest, VerifiedPatchBecomesThePreviewAndIsSavedForTheSite) {
  make();
  document("inject_css", injectArguments("dark", "body{color:#eee}", inspectHash()));
  // Applying is not enough for a preview; the next inspection has to verify the patch first. That
  // inspection reports it once, so the one after it has no verified_patch.
  EXPECT_FALSE(toolbox->latestRemixPreview());
  const auto verified = document("inspect_page");
  ASSERT_TRUE(verified.contains("verified_patch")) << verified.dump();
  EXPECT_EQ(verified["verified_patch"]["ok"], true);
  EXPECT_EQ(verified["verified_patch"]["content_matches"], true);
  EXPECT_FALSE(document("inspect_page").contains("verified_patch"));
  ASSERT_TRUE(toolbox->latestRemixPreview());
  EXPECT_EQ(*toolbox->latestRemixPreview(),
            (TalvoAIRemixPreview{"dark", TalvoAIRemixPolicy::contentHash("body{color:#eee}"), true, false,
                                 "body{color:#eee}"}));
  EXPECT_FALSE(toolbox->saveRemixAsUserScript("other"));
  ASSERT_TRUE(toolbox->saveRemixAsUserScript("dark"));
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_TRUE(installed[0].first.id.starts_with("air-"));
  ASSERT_TRUE(installed[0].second.has_value());
  EXPECT_EQ(installed[0].second->domain, "news.example");
  // Saving removes the refresh replay but leaves the style on the page; the installed user script
  // now carries the CSS.
  EXPECT_TRUE(source->replays.empty());
  EXPECT_EQ(source->styles.count("dark"), 1u);
  EXPECT_TRUE(toolbox->latestRemixPreview()->isSaved);
  // A saved preview cannot be saved again, so the script is not installed twice.
  EXPECT_FALSE(toolbox->saveRemixAsUserScript("dark"));
}

TEST_F(AIAgentToolboxTest, PrivateTabsApplyWithoutReplayAndCannotSave) {
  make("https://news.example/story", ostrel::TabPrivacy::privateBrowsing);
  const auto hash = inspectHash();
  EXPECT_EQ(document("inject_css", injectArguments("a", "p{color:red}", hash))["persists_for_refresh"], false);
  EXPECT_EQ(document("inject_css", injectArguments("b", "p{color:blue}", hash))["ok"], true);
  EXPECT_TRUE(source->replays.empty());
  EXPECT_FALSE(toolbox->saveRemixAsUserScript("b"));
  // Two styles were applied, yet the count is 0, while a standard tab reports 2 in the next test:
  // it is not the number of styles on the page.
  EXPECT_EQ(document("clear_all_patches", Json{{"context_hash", hash}}.dump())["removed_preview_count"], 0);
}

TEST_F(AIAgentToolboxTest, RemoveAndClearUndoPatchesAndTheirReplays) {
  make();
  auto hash = inspectHash();
  document("inject_css", injectArguments("a", "p{color:red}", hash));
  document("inject_css", injectArguments("b", "p{color:blue}", hash));
  EXPECT_EQ(source->replays.size(), 2u);
  const auto invalid = document("remove_patch", Json{{"patch_id", "-a"}, {"context_hash", hash}}.dump());
  EXPECT_EQ(invalid["code"], "INVALID_PATCH_ID");
  EXPECT_EQ(source->styles.size(), 2u);
  const auto removed = document("remove_patch", Json{{"patch_id", "a"}, {"context_hash", hash}}.dump());
  EXPECT_EQ(removed["ok"], true);
  EXPECT_EQ(source->replays.size(), 1u);
  // Applying and removing patches leaves the hash valid, so a can go back in without another
  // inspection. The count below is then 2: b and the new a.
  document("inject_css", injectArguments("a", "p{color:red}", hash));
  const auto cleared = document("clear_all_patches", Json{{"context_hash", hash}}.dump());
  EXPECT_EQ(cleared["removed_preview_count"], 2);
  EXPECT_TRUE(source->styles.empty());
  EXPECT_TRUE(source->replays.empty());
  EXPECT_EQ(toolbox->pendingRemixCount(), 0u);
}

TEST_F(AIAgentToolboxTest, TheCardsUndoAndClearWorkOnTheLivePage) {
  make();
  document("inject_css", injectArguments("dark", "body{color:#eee}", inspectHash()));
  document("inspect_page");
  std::optional<bool> undone;
  toolbox->undoRemix("dark", [&](bool ok) { undone = ok; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return undone.has_value(); }));
  EXPECT_TRUE(*undone);
  EXPECT_TRUE(source->styles.empty());
  EXPECT_TRUE(source->replays.empty());
  EXPECT_FALSE(toolbox->latestRemixPreview());
  // With the page gone the clear cannot succeed, but the callback must still come, with false, or
  // the wait below would run out.
  source->exists = false;
  std::optional<bool> cleared;
  toolbox->clearRemix([&](bool ok) { cleared = ok; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return cleared.has_value(); }));
  EXPECT_FALSE(*cleared);
}

TEST_F(AIAgentToolboxTest, HostCSSBecomesARemixPatch) {
  make();
  // Answers with the JSON of a patch, not with the "ok:" line that set_domain_javascript gives.
  // The CSS goes onto the live page under the fixed id site-style, no context_hash is passed, and
  // the saved site preferences stay untouched.
  const auto outcome = document("set_domain_css", R"({"code":"h1{color:green}"})");
  EXPECT_EQ(outcome["ok"], true);
  EXPECT_EQ(outcome["patch_id"], "site-style");
  EXPECT_FALSE(preferences["news.example"].customCSS);
  EXPECT_EQ(source->styles["site-style"], "h1{color:green}");
}

} // namespace
