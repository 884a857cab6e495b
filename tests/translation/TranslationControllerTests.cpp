// The translation controller and its runs, driven through a scripted page and
// loopback stand-ins of the translation services.
#include "ScriptedTranslationPage.h"
#include "TranslationServiceFakes.h"
#include "runtime/UserDefaults.h"
#include "support/BlockingSocketServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "translation/WebTranslationController.h"

#include <gtest/gtest.h>

using namespace translationtest;
using namespace std::chrono_literals;
using Keys = WebTranslationErrorKeys;
using Engine = WebTranslationEngine;

namespace {

// The folder comes before the defaults file kept in it, and the controller after the defaults and
// the services it uses, so it is destroyed before them. Pages are locals of the test bodies and so
// go before the controller does.
struct ControllerTest : ::testing::Test {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  TranslationServiceFakes fakes;
  std::unique_ptr<WebTranslationController> controller;

  // The service addresses have to be stored before the controller is built.
  void SetUp() override {
    defaults.setString(WebTranslationServices::webTranslateBaseKey, fakes.server.httpsURL("/"));
    defaults.setString(WebTranslationServices::translationMemoryBaseKey, fakes.server.httpsURL("/"));
    makeController();
  }

  // Replaces the controller, so what the old one knew of its pages and its signal connections is
  // gone and only the contents of `defaults` carry over. Tests that write settings directly call
  // this afterwards to have them read. The pauses are cut to milliseconds, and a run that shows
  // nothing is given up after 300 ms.
  void makeController() {
    WebTranslationController::Options options;
    options.http = TranslationServiceFakes::http();
    options.retryPause = 5ms;
    options.timing.pauseAfterBatch = 1ms;
    options.timing.pauseAfterEmptyBatch = 1ms;
    options.timing.firstResultDeadline = 300ms;
    controller = std::make_unique<WebTranslationController>(defaults, options);
  }

  RefusingAddress unreachable;

  // Both addresses are replaced; with one left in place, the fallback could still supply a
  // translation.
  void useUnreachableServices() {
    defaults.setString(WebTranslationServices::webTranslateBaseKey, unreachable.base());
    defaults.setString(WebTranslationServices::translationMemoryBaseKey, unreachable.base());
    makeController();
  }

  // Writes the stored setting instead of using the toggle, so to the new controller it is an
  // earlier choice and not a switch that starts a run.
  void enableGlobally() {
    defaults.setBool(WebTranslationController::globalEnabledKey, true);
    makeController();
  }

  // Refuses the texts at both services, since a refusal by the web service alone would be covered
  // by the memory. The set is captured by value because the handlers outlive this call.
  void failTexts(std::set<std::string> texts) {
    fakes.server.handle(webTranslatePath, [texts](const LoopbackRequest& request) {
      return texts.contains(queryOf(request)["q"]) ? LoopbackResponse::withStatus(500) : webTranslateEcho(request);
    });
    fakes.server.handle(translationMemoryPath, [texts](const LoopbackRequest& request) {
      return texts.contains(queryOf(request)["q"]) ? LoopbackResponse::withStatus(500) : translationMemoryEcho(request);
    });
  }
};

} // namespace

TEST_F(ControllerTest, StartsFromTheStoredSettingsWithTheirFallbacks) {
  EXPECT_EQ(controller->engine(), Engine::builtIn);
  EXPECT_EQ(controller->language().code, "zh-CN");
  EXPECT_EQ(controller->paragraphStyle(), nembra::WebParagraphTranslationStyle::dashedBorder);
  EXPECT_FALSE(controller->isGloballyEnabled());
  EXPECT_TRUE(controller->domainPreferences().empty());

  // Unknown values fall back one by one to the defaults. Case matters: "Bold" is refused here,
  // while "bold" is accepted below.
  defaults.setString(WebTranslationController::engineKey, "GoogleInPage");
  defaults.setString(WebTranslationController::languageKey, "xx");
  defaults.setString(WebTranslationController::paragraphStyleKey, "Bold");
  makeController();
  EXPECT_EQ(controller->engine(), Engine::builtIn);
  EXPECT_EQ(controller->language().code, "zh-CN");
  EXPECT_EQ(controller->paragraphStyle(), nembra::WebParagraphTranslationStyle::dashedBorder);

  defaults.setString(WebTranslationController::engineKey, "google");
  defaults.setString(WebTranslationController::languageKey, "ja");
  defaults.setString(WebTranslationController::paragraphStyleKey, "bold");
  makeController();
  EXPECT_EQ(controller->engine(), Engine::google);
  EXPECT_EQ(controller->language().code, "ja");
  EXPECT_EQ(controller->paragraphStyle(), nembra::WebParagraphTranslationStyle::bold);
}

TEST_F(ControllerTest, ALoadedPageOfAnEnabledSiteIsTranslatedAndThenWaitsForNewText) {
  enableGlobally();
  ScriptedTranslationPage page;
  page.batches.push_back(batchOf({"Hello", "World"}));
  controller->pageDidLoad(page);
  // Both flags are set before pageDidLoad returns, with no turn of the main loop in between.
  EXPECT_TRUE(controller->isTranslated());
  EXPECT_TRUE(controller->isLoading());
  TALVO_WAIT_UNTIL(page.count("release:") == 1);
  EXPECT_TRUE(controller->isTranslated());
  EXPECT_FALSE(controller->isLoading());
  EXPECT_EQ(controller->errorKey(), std::nullopt);
  // The page is cleared before the run begins, and the run asks for at most 12 items at a time.
  EXPECT_EQ(std::vector<std::string>(page.calls.begin(), page.calls.begin() + 3),
            (std::vector<std::string>{"clear", "begin", "batch:12"}));
  EXPECT_EQ(page.count("apply:1=zh-CN:Hello"), 1u);
  EXPECT_EQ(page.count("apply:2=zh-CN:World"), 1u);
  // No item failed, so the release list is empty. The request for the next batch may already have
  // been logged when the wait ends, so either call may be the last.
  EXPECT_EQ(page.calls.back() == "release:" || page.calls.back() == "batch:12", true);

  // Everything shows: no polling until the page reports more text.
  TALVO_WAIT_UNTIL(page.count("batch:") == 2);
  // 150 ms is many times the 1 ms pause between batches, so a run that went on polling would have
  // logged more requests by then.
  testsupport::spinFor(150ms);
  EXPECT_EQ(page.count("batch:"), 2u);
  // The identifier starts at 3 because 1 and 2 were used by the first batch, and the count of 2
  // stands for those two translated texts.
  page.addText(batchOf({"Later"}, 0, 2, 3));
  TALVO_WAIT_UNTIL(page.count("apply:3=zh-CN:Later") == 1);

  // A second load of the same document starts nothing.
  controller->pageDidLoad(page);
  testsupport::spinFor(50ms);
  // The revision has not changed, so the second load counts as the same document.
  EXPECT_EQ(page.count("begin"), 1u);
}

// Twelve texts fill exactly one batch. Three are refused by both services on both tries, which
// leaves 9 to apply and 3 to release in one call.
TEST_F(ControllerTest, ItemsThatFailTwiceAreReleasedTogetherAfterTheOthersAreApplied) {
  ScriptedTranslationPage page;
  std::vector<std::string> texts;
  for (int i = 1; i <= 12; ++i) texts.push_back("text" + std::to_string(i));
  page.batches.push_back(batchOf(texts));
  failTexts({"text2", "text5", "text11"});
  controller->translatePage(page);
  TALVO_WAIT_UNTIL(page.count("release:") == 1);
  EXPECT_EQ(page.count("apply:"), 9u);
  std::size_t releaseAt = 0;
  for (std::size_t i = 0; i < page.calls.size(); ++i)
    if (page.calls[i].starts_with("release:")) releaseAt = i;
  // Anything applied after the release would mean that the failed items were given back while
  // others were still being worked on.
  for (std::size_t i = releaseAt; i < page.calls.size(); ++i) EXPECT_FALSE(page.calls[i].starts_with("apply:"));
  auto released = page.calls[releaseAt];
  // The identifiers may come in any order, so each is looked for by itself; two commas then prove
  // that there are exactly three.
  for (const char* id : {"2", "5", "11"}) EXPECT_NE(released.find(id), std::string::npos) << released;
  EXPECT_EQ(std::count(released.begin(), released.end(), ','), 2);
  std::size_t text2Requests = 0;
  for (const auto& request : fakes.server.requests())
    if (request.path == webTranslatePath && queryOf(request)["q"] == "text2") ++text2Requests;
  // One web request for each try; the memory's requests have another path and are not counted.
  EXPECT_EQ(text2Requests, 2u);
}

TEST_F(ControllerTest, TheInPlaceEngineNeverAsksTheFallback) {
  defaults.setBool(WebTranslationController::globalEnabledKey, true);
  defaults.setData(WebTranslationDomainPreferences::defaultsKey, R"({"example.com":{"engine":"googleInPage"}})");
  makeController();
  ScriptedTranslationPage page;
  page.batches.push_back(batchOf({"Same", "Other"}));
  // "Same" comes back unchanged and so counts as failed. With no fallback both tries end that way,
  // and item 1 is released while item 2 is applied.
  fakes.server.handle(webTranslatePath, [](const LoopbackRequest& request) {
    auto q = queryOf(request)["q"];
    return q == "Same" ? jsonReply({{"sentences", {{{"trans", q}}}}}) : webTranslateEcho(request);
  });
  controller->pageDidLoad(page);
  TALVO_WAIT_UNTIL(page.count("release:1") == 1);
  EXPECT_EQ(page.count("apply:2=zh-CN:Other"), 1u);
  EXPECT_EQ(fakes.translationMemoryRequests(), 0u);
}

// Each row scripts a fresh page, and the one controller runs them in turn. What decides the ending
// is the begin answer and the idle batch's two counts: no pending and no translated text means
// there is nothing to do, pending text that never shows is a failure, and text already translated
// is a success.
TEST_F(ControllerTest, RunEndingsTable) {
  struct Case {
    const char* name;
    std::function<void(ScriptedTranslationPage&)> script;
    std::optional<std::string> errorKey;
    bool translated;
  };
  const Case cases[] = {
      {"refused begin", [](ScriptedTranslationPage& page) { page.beginAnswer = false; }, Keys::pageChanged, false},
      {"nothing to translate", [](ScriptedTranslationPage&) {}, Keys::noText, false},
      {"text pending, nothing shown in time", [](ScriptedTranslationPage& page) { page.idleBatch.pendingCount = 1; },
       Keys::failed, false},
      {"already translated text counts as shown",
       [](ScriptedTranslationPage& page) { page.idleBatch.translatedCount = 3; }, std::nullopt, true},
  };
  for (const auto& c : cases) {
    ScriptedTranslationPage page;
    c.script(page);
    controller->translatePage(page);
    // Relies on loading being set before translatePage returns; otherwise this wait would pass
    // before the run had started.
    TALVO_WAIT_UNTIL(!controller->isLoading());
    EXPECT_EQ(controller->errorKey(), c.errorKey) << c.name;
    EXPECT_EQ(controller->isTranslated(), c.translated) << c.name;
    if (c.errorKey == Keys::noText) {
      // An empty page is asked six times before the run settles on having no text.
      EXPECT_EQ(page.count("batch:"), 6u);
    }
    if (c.translated) {
      EXPECT_EQ(page.count("batch:"), 1u); // then waits for new text
    }
  }
}

// The reply is held for 200 ms so that the navigation falls between the request and its answer.
// The late translation belongs to the old document and has to be dropped without an error.
TEST_F(ControllerTest, ANavigationDuringARunEndsItSilentlyAndTheNewDocumentStartsFresh) {
  enableGlobally();
  ScriptedTranslationPage page;
  page.batches.push_back(batchOf({"Slow"}));
  fakes.server.handle(webTranslatePath, [](const LoopbackRequest& request) {
    auto reply = webTranslateEcho(request);
    reply.delay = 200ms;
    return reply;
  });
  controller->pageDidLoad(page);
  TALVO_WAIT_UNTIL(fakes.webTranslateRequests() == 1);
  page.navigate();
  // False as soon as the revision changes, before the old run has had a chance to notice.
  EXPECT_FALSE(controller->isTranslated(page));
  // Outlasts the 200 ms delay, so the late reply has arrived by the time the log is checked.
  testsupport::spinFor(400ms);
  EXPECT_EQ(page.count("apply:"), 0u);
  EXPECT_FALSE(controller->isLoading(page));

  controller->pageDidLoad(page);
  EXPECT_FALSE(controller->errorKey());
  EXPECT_TRUE(controller->isLoading());
  TALVO_WAIT_UNTIL(!controller->isLoading());
  // One begin for each document.
  EXPECT_EQ(page.count("begin"), 2u);
  EXPECT_EQ(controller->errorKey(), Keys::noText); // the new document has no text
}

// The refusal is still waiting in the page's timer when the page navigates, since the main loop
// has not run. It arrives during the 50 ms spin and must not put its error on the new document.
TEST_F(ControllerTest, ARunThatFailsOnAnOldDocumentLeavesTheNewOneAlone) {
  ScriptedTranslationPage page;
  page.beginAnswer = false;
  controller->translatePage(page);
  page.navigate();
  controller->attach(page);
  testsupport::spinFor(50ms);
  EXPECT_FALSE(controller->errorKey());
  EXPECT_FALSE(controller->isTranslated());
}

TEST_F(ControllerTest, PrivatePagesAreTranslatedOnlyOnRequest) {
  enableGlobally();
  ScriptedTranslationPage page("https://www.example.com/", true);
  page.batches.push_back(batchOf({"Hello"}));
  // The global switch is on, yet loading a private page does not so much as clear it; the explicit
  // request below does run.
  controller->pageDidLoad(page);
  testsupport::spinFor(50ms);
  EXPECT_TRUE(page.calls.empty());
  controller->translatePage(page);
  TALVO_WAIT_UNTIL(page.count("apply:1=zh-CN:Hello") == 1);

  // The site scope of a private page stores nothing.
  controller->setLanguage(WebTranslationLanguage::named("ja"), WebTranslationScope::domain(*page.currentURL()), page);
  // Checked both in the controller and in the stored defaults, so the choice leaves no trace in
  // either.
  EXPECT_TRUE(controller->domainPreferences().empty());
  EXPECT_FALSE(defaults.dataValue(WebTranslationDomainPreferences::defaultsKey));
}

TEST_F(ControllerTest, ManualTranslationRunsOnSitesThatAreOffAndPagesWithoutAddressesAreLeftAlone) {
  ScriptedTranslationPage page;
  page.batches.push_back(batchOf({"Hello"}));
  controller->pageDidLoad(page);
  testsupport::spinFor(30ms);
  EXPECT_TRUE(page.calls.empty());
  // An explicit request runs although neither the site nor the global switch is on.
  controller->translatePage(page, Engine::googleInPage);
  TALVO_WAIT_UNTIL(page.count("apply:") == 1);

  // With no address, neither kind of translation makes a single call on the page, not even the
  // clear that opens a run.
  ScriptedTranslationPage blank("");
  controller->translatePage(blank);
  controller->translateParagraphs(blank);
  testsupport::spinFor(30ms);
  EXPECT_TRUE(blank.calls.empty());
}

TEST_F(ControllerTest, TurningThePageOffWhileLoadingCancelsTheRunAndShowsTheOriginal) {
  ScriptedTranslationPage page;
  page.batches.push_back(batchOf({"Slow"}));
  fakes.server.handle(webTranslatePath, [](const LoopbackRequest& request) {
    auto reply = webTranslateEcho(request);
    reply.delay = 200ms;
    return reply;
  });
  controller->translatePage(page);
  TALVO_WAIT_UNTIL(fakes.webTranslateRequests() == 1);
  // While the run is loading the page scope already counts as enabled, so the toggle below turns
  // it off and does not start a second run.
  EXPECT_TRUE(controller->preferences(WebTranslationScope::page()).isEnabled);
  controller->toggleEnabled(WebTranslationScope::page(), page);
  EXPECT_FALSE(controller->isTranslated());
  EXPECT_FALSE(controller->isLoading());
  testsupport::spinFor(400ms);
  EXPECT_EQ(page.count("apply:"), 0u);
  // The delayed reply is due during the 400 ms spin, so a clear as the last call shows that
  // nothing was done with it.
  EXPECT_EQ(page.calls.back(), "clear");
}

// No step here spins the main loop, so each state checked was set within the call before it.
TEST_F(ControllerTest, TheGlobalSwitchDropsSiteOverridesAndActsOnPages) {
  ScriptedTranslationPage first("https://a.example.com/");
  ScriptedTranslationPage second("https://b.example.org/");
  controller->setLanguage(WebTranslationLanguage::named("fr"), WebTranslationScope::domain(*first.currentURL()), first);
  // The site's entry holds only what was chosen: enabled and French, with the engine left open to
  // follow the global setting. The host a.example.com is stored as example.com.
  EXPECT_EQ(controller->domainPreferences().at("example.com"),
            (WebTranslationDomainPreferences{true, std::nullopt, "fr"}));
  EXPECT_TRUE(controller->isTranslated(first)); // choosing a site language turns the site on
  controller->translatePage(second);

  controller->toggleEnabled(WebTranslationScope::global(), second); // on
  EXPECT_TRUE(controller->isGloballyEnabled());
  // Turning the global switch on empties the site map, so the French choice is gone.
  EXPECT_TRUE(controller->domainPreferences().empty());
  EXPECT_TRUE(defaults.boolValue(WebTranslationController::globalEnabledKey));

  controller->toggleEnabled(WebTranslationScope::global(), second); // off
  // Turning it off reaches pages beyond the one passed in: `first` is restored although the call
  // names `second`.
  EXPECT_FALSE(controller->isTranslated(first));
  EXPECT_FALSE(controller->isTranslated(second));
  EXPECT_EQ(first.calls.back(), "clear");
  EXPECT_EQ(second.calls.back(), "clear");
  EXPECT_EQ(WebTranslationDomainPreferences::loadMap(defaults), WebTranslationDomainMap{});
}

TEST_F(ControllerTest, SiteScopeChoicesAreStoredByTheSiteKey) {
  ScriptedTranslationPage page("https://news.example.co.uk/story");
  const auto scope = WebTranslationScope::domain(*page.currentURL());
  controller->setEngine(Engine::google, scope, page);
  // Choosing an engine for the site had already turned the site on, so this toggle turns it off
  // and the entry below reads false. The engine choice survives.
  controller->toggleEnabled(scope, page);
  // The key for news.example.co.uk is example.co.uk, since "co.uk" is itself a public suffix.
  EXPECT_EQ(controller->domainPreferences().at("example.co.uk"),
            (WebTranslationDomainPreferences{false, Engine::google, std::nullopt}));
  EXPECT_FALSE(controller->isTranslated(page));
  EXPECT_EQ(WebTranslationDomainPreferences::loadMap(defaults), controller->domainPreferences());
  EXPECT_FALSE(controller->preferences(scope).isEnabled);
  EXPECT_EQ(controller->preferences(scope).engine, Engine::google);

  // A file address has no site to store under, so the toggle leaves the map at its one entry.
  ScriptedTranslationPage file("file:///tmp/page.html");
  controller->toggleEnabled(WebTranslationScope::domain(*file.currentURL()), file);
  EXPECT_EQ(controller->domainPreferences().size(), 1u);
}

// Errors are kept by page, and attaching chooses whose state the controller shows: `other` shows
// none, and going back to `failing` brings its error back until it is cleared.
TEST_F(ControllerTest, AttachingAnotherPagePublishesItsState) {
  ScriptedTranslationPage failing;
  failing.beginAnswer = false;
  ScriptedTranslationPage other("https://other.test/");
  controller->translatePage(failing);
  TALVO_WAIT_UNTIL(controller->errorKey() == Keys::pageChanged);
  controller->attach(other);
  EXPECT_FALSE(controller->errorKey());
  controller->attach(failing);
  EXPECT_EQ(controller->errorKey(), Keys::pageChanged);
  controller->clearCurrentError();
  EXPECT_FALSE(controller->errorKey());
  failing.navigate();
  controller->attach(failing);
  // After a navigation the page starts without the state of its former document.
  EXPECT_FALSE(controller->isTranslated());
}

// The page is destroyed while its request is in flight. Its destructor emits the going signal, so
// the flags have to be down as soon as the block ends, with no turn of the main loop.
TEST_F(ControllerTest, APageThatGoesTakesItsStateAndRunWithIt) {
  int published = 0;
  controller->publishedStateChanged.connect([&] { ++published; });
  {
    ScriptedTranslationPage page;
    page.batches.push_back(batchOf({"Slow"}));
    controller->translatePage(page);
    TALVO_WAIT_UNTIL(fakes.webTranslateRequests() == 1);
    EXPECT_TRUE(controller->isLoading());
  }
  EXPECT_FALSE(controller->isLoading());
  EXPECT_FALSE(controller->isTranslated());
  controller->restoreAllPages(); // nothing left to touch
  // Gives the late reply time to arrive, when there is no page left to receive it.
  testsupport::spinFor(50ms);
  // A lower bound, because the number of steps a run publishes is not fixed.
  EXPECT_GE(published, 2);
}

TEST_F(ControllerTest, ServicesThatNeverAnswerTheHandshakeAreUnreachableAndTheChosenLanguageStays) {
  // Takes each connection and says nothing, as a host behind a dropping firewall would.
  testsupport::BlockingSocketServer mute([](GSocketConnection* connection) {
    auto* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[1024];
    // Reads and discards until the client closes (0) or the connection breaks (negative). The TCP
    // connection thus succeeds but the TLS handshake gets no answer, which is neither a refusal
    // nor a failed request.
    while (g_input_stream_read(input, buffer, sizeof buffer, nullptr, nullptr) > 0) {}
  });
  const auto base = "https://127.0.0.1:" + std::to_string(mute.port()) + "/";
  defaults.setString(WebTranslationServices::webTranslateBaseKey, base);
  defaults.setString(WebTranslationServices::translationMemoryBaseKey, base);
  makeController();
  // Set without a scope, so it goes to the global setting; unlike a switch that started a run, it
  // is not taken back when the services cannot be reached.
  controller->setLanguage(WebTranslationLanguage::named("ja"));
  ScriptedTranslationPage page;
  page.segments = {"One"};
  controller->translateParagraphs(page);
  // Each service is given up once its connection limit passes, well before the request's own limit.
  TALVO_WAIT_UNTIL(!controller->isLoading(), 2 * translationRequestTimeout - 1s);
  EXPECT_EQ(controller->errorKey(), Keys::unreachable);
  EXPECT_EQ(controller->language().code, "ja");
  EXPECT_EQ(defaults.stringValue(WebTranslationController::languageKey), "ja");
}

TEST_F(ControllerTest, UnreachableServicesEndTheRunAtOnceAndTurnOffTheSwitchThatStartedIt) {
  useUnreachableServices();
  std::vector<std::string> failures;
  controller->failed.connect([&](const std::string& key) { failures.push_back(key); });
  ScriptedTranslationPage sitePage("https://news.example.org/");
  // The global switch goes first, then the site's. Each pass toggles its switch on, which starts
  // the run, and expects the failure to turn it off again.
  for (const auto& scope : {WebTranslationScope::global(), WebTranslationScope::domain(*sitePage.currentURL())}) {
    ScriptedTranslationPage page("https://news.example.org/");
    page.batches.push_back(batchOf({"Hello", "World"}));
    page.idleBatch.pendingCount = 2; // the page still has the text: only the services' silence ends the run
    controller->toggleEnabled(scope, page);
    EXPECT_TRUE(controller->preferences(scope).isEnabled);
    TALVO_WAIT_UNTIL(!controller->isLoading());
    EXPECT_EQ(controller->errorKey(), Keys::unreachable);
    EXPECT_FALSE(controller->isTranslated());
    EXPECT_FALSE(controller->preferences(scope).isEnabled);
    EXPECT_EQ(page.calls.back(), "clear");
    // A single batch request: the run stops at the first batch that cannot reach a service and
    // does not go on asking for the pending text.
    EXPECT_EQ(page.count("batch:"), 1u);
  }
  // Both reads default to true, so the settings must really be stored as off, not just be absent.
  EXPECT_FALSE(defaults.boolValue(WebTranslationController::globalEnabledKey, true));
  EXPECT_FALSE(WebTranslationDomainPreferences::loadMap(defaults).at("example.org").isEnabled.value_or(true));
  // One signal for each of the two switches that were turned back off.
  EXPECT_EQ(failures, (std::vector<std::string>{Keys::unreachable, Keys::unreachable}));

  ScriptedTranslationPage paragraphs;
  paragraphs.segments = {"One"};
  controller->translateParagraphs(paragraphs);
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_EQ(controller->errorKey(), Keys::unreachable);

  // A setting the person made earlier stays: a page loaded while offline only says so in its state.
  enableGlobally();
  failures.clear();
  // Connected again because enableGlobally built a new controller; the first connection belonged
  // to the old one.
  controller->failed.connect([&](const std::string& key) { failures.push_back(key); });
  // This page is on example.com, so the entry that switched example.org off above does not keep it
  // from being translated.
  ScriptedTranslationPage loaded;
  loaded.batches.push_back(batchOf({"Hello"}));
  controller->pageDidLoad(loaded);
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_EQ(controller->errorKey(), Keys::unreachable);
  EXPECT_TRUE(controller->isGloballyEnabled());
  EXPECT_TRUE(failures.empty()) << "no toast on every page loaded while offline";
}

TEST_F(ControllerTest, ParagraphRunsTable) {
  using Style = nembra::WebParagraphTranslationStyle;
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    int marked;
    bool clientFails;
    std::optional<std::string> errorKey;
  };
  // In the second column from the left of the outcome, -1 lets the page mark as many paragraphs as
  // it gets and 0 makes it mark none, which is reported as a changed page.
  const Case cases[] = {
      {"translated", {"One", "Two"}, -1, false, std::nullopt},
      {"no paragraphs", {}, -1, false, Keys::noText},
      {"page no longer matches", {"One"}, 0, false, Keys::pageChanged},
      {"client fails", {"One", "Broken"}, -1, true, Keys::failed},
  };
  controller->setLanguage(WebTranslationLanguage::named("de"));
  for (const auto& c : cases) {
    ScriptedTranslationPage page;
    page.segments = c.segments;
    page.paragraphsMarked = c.marked;
    if (c.clientFails) failTexts({"Broken"});
    controller->translateParagraphs(page);
    TALVO_WAIT_UNTIL(!controller->isLoading());
    EXPECT_EQ(controller->errorKey(), c.errorKey) << c.name;
    // Made a std::string so that the text is compared and not the two pointers.
    if (c.name == std::string("translated")) {
      // The logged call reads as language, style, then the translations joined by "|"; the "de:"
      // before each text is added by the web service's fake.
      EXPECT_EQ(page.calls.back(), "paragraphs:de:dashedBorder:de:One|de:Two");
    }
    // One failed text fails the whole run: "One" could be translated, but nothing is applied and
    // the page is cleared.
    if (c.clientFails) {
      EXPECT_EQ(page.count("paragraphs:"), 0u);
      EXPECT_EQ(page.calls.back(), "clear");
    }
  }

  // The style in force when the translations arrive is the one used.
  fakes.server.handle(webTranslatePath, [](const LoopbackRequest& request) {
    auto reply = webTranslateEcho(request);
    reply.delay = 150ms;
    return reply;
  });
  ScriptedTranslationPage page;
  page.segments = {"One"};
  controller->translateParagraphs(page);
  TALVO_WAIT_UNTIL(fakes.webTranslateRequests() >= 1);
  // The reply is held for 150 ms, so the style changes from dashedBorder to bold after the run has
  // begun and before its translation arrives.
  controller->setParagraphStyle(Style::bold);
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_EQ(page.calls.back(), "paragraphs:de:bold:de:One");
  EXPECT_EQ(defaults.stringValue(WebTranslationController::paragraphStyleKey), "bold");
}
