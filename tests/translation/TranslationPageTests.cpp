// Translation of real pages: WebKit pages from a loopback server, translated
// through loopback stand-ins of the translation services.
#include "TranslationServiceFakes.h"
#include "runtime/UserDefaults.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "translation/WebTranslationController.h"

using namespace pagetest;
using namespace std::chrono_literals;
using translationtest::TranslationServiceFakes;

namespace {

// Each element stands for one case. The inline tags cut a paragraph into several text nodes, the
// doubled spaces test white space, and the escaped markup reads as "Tricky <b> text". The pre,
// code, translate="no", notranslate, contenteditable, script and digits-only parts must come
// through untranslated.
constexpr const char* articlePage = R"(<!doctype html><html><head><title>Article</title>
<style>p { color: black }</style></head><body>
<h1>Hello world</h1>
<p>  First <b>bold</b> words.  </p>
<p>Tricky &lt;b&gt; text</p>
<pre>code stays</pre><code>x = 1</code>
<p translate="no">Brand name</p>
<p class="notranslate">Other brand</p>
<div contenteditable="true">Typed text</div>
<script>var s = "script stays";</script>
<ul><li>Item one</li><li>Item <em>two</em></li></ul>
<p>12345</p>
</body></html>)";

// Tests load a page from the loopback server, hand page->translation() to the controller, and read
// the result back through scripts run in the page. The folder is declared before defaults because
// the defaults file path is taken from it during construction.
struct TranslationPageTest : PageTest {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  TranslationServiceFakes fakes;
  std::unique_ptr<WebTranslationController> controller;

  void SetUp() override {
    PageTest::SetUp();
    // Both base addresses lead to the same fake server, which tells the two services apart by
    // request path. They are stored before the controller is built.
    defaults.setString(WebTranslationServices::webTranslateBaseKey, fakes.server.httpsURL("/"));
    defaults.setString(WebTranslationServices::translationMemoryBaseKey, fakes.server.httpsURL("/"));
    defaults.setString(WebTranslationController::languageKey, "de");
    WebTranslationController::Options options;
    options.http = TranslationServiceFakes::http();
    controller = std::make_unique<WebTranslationController>(defaults, options);
    server.handle("/article", LoopbackResponse::html(articlePage));
    server.handle("/empty", LoopbackResponse::html("<html><body><img alt=''></body></html>"));
  }
  void TearDown() override {
    // The controller goes first, so it no longer exists when the base fixture runs its own
    // teardown.
    controller.reset();
    PageTest::TearDown();
  }

  // Markup is what the exact comparisons use, since it shows white space, attributes and added
  // elements. A script without a result reads as an empty string.
  std::string bodyHTML() { return shown->evaluate("return document.body.innerHTML;").value_or("").get<std::string>(); }
  // innerText is the rendered text: runs of spaces collapse and paragraphs are parted by a blank
  // line, so "<p>One</p><p>Two</p>" reads "One\n\nTwo".
  std::string bodyText() { return shown->evaluate("return document.body.innerText;").value_or("").get<std::string>(); }
  bool bodyContains(const std::string& text) { return bodyText().find(text) != std::string::npos; }

  // Turns a callback-style call into a blocking one: start receives a callback that stores the
  // result, and the main loop spins until it has been called. On a timeout the test is marked
  // failed but goes on with a default-constructed T.
  template <typename T>
  T await(const std::function<void(std::function<void(T)>)>& start) {
    std::optional<T> value;
    start([&](T result) { value = std::move(result); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return value.has_value(); }));
    return value.value_or(T{});
  }
};

} // namespace

TEST_F(TranslationPageTest, APageIsTranslatedInPlaceAndRestoredExactly) {
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  const auto original = bodyHTML();
  controller->translatePage(page->translation());
  // Text nodes are translated one by one in this mode, so "First <b>bold</b> words." gives three
  // translations instead of one sentence.
  const std::vector<std::string> translations{"de:Hello world",     "de:First",    "de:bold", "de:words.",
                                              "de:Tricky <b> text", "de:Item one", "de:two"};
  TALVO_WAIT_UNTIL(
      std::all_of(translations.begin(), translations.end(), [&](const auto& t) { return bodyContains(t); }));
  EXPECT_TRUE(controller->isTranslated());
  EXPECT_FALSE(controller->isLoading());
  const auto text = bodyText();
  // The line break in front of each kept text matters: a translated "12345" would read
  // "\nde:12345", and a search for "12345" alone would still find it.
  for (const char* kept : {"code stays", "x = 1", "Brand name", "Other brand", "Typed text", "12345"})
    EXPECT_NE(text.find(std::string("\n") + kept), std::string::npos) << kept;
  EXPECT_EQ(text.find("de:code"), std::string::npos);
  EXPECT_EQ(text.find("de:Brand"), std::string::npos);
  // White space around a text stays where it was.
  EXPECT_NE(bodyHTML().find("<p>  de:First <b>"), std::string::npos);
  // One script is what the page came with; a different number would mean that translating had
  // added or removed one.
  EXPECT_EQ(shown->evaluate("return document.querySelectorAll('script').length;"), 1);

  controller->restoreOriginal(page->translation());
  // The whole markup is compared, so a leftover attribute, a stray element or a changed space
  // would keep this wait from ending.
  TALVO_WAIT_UNTIL(bodyHTML() == original);
  EXPECT_FALSE(controller->isTranslated());
}

TEST_F(TranslationPageTest, ATranslationHoldingMarkupIsShownAsText) {
  // Replaces the fake's usual echo with a fixed reply. Inserted as markup it would create an image
  // whose failed load sets the title to "owned".
  fakes.server.handle(translationtest::webTranslatePath, [](const testsupport::LoopbackRequest&) {
    return translationtest::jsonReply({{"sentences", {{{"trans", "<img src=x onerror=\"document.title='owned'\">"}}}}});
  });
  server.handle("/one", LoopbackResponse::html("<title>safe</title><p>Only text</p>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/one")));
  controller->translatePage(page->translation());
  TALVO_WAIT_UNTIL(bodyContains("<img src=x"));
  // An image's error event arrives later than its insertion, so the page gets time to fire it
  // before the checks.
  testsupport::spinFor(200ms);
  EXPECT_EQ(shown->evaluate("return document.images.length;"), 0);
  EXPECT_EQ(page->title(), "safe");
}

TEST_F(TranslationPageTest, EachNewDocumentOfAnEnabledSiteIsTranslatedOnItsOwn) {
  // The flag is stored before a new controller is built in place of the fixture's, which was made
  // while the flag was not set.
  defaults.setBool(WebTranslationController::globalEnabledKey, true);
  WebTranslationController::Options options;
  options.http = TranslationServiceFakes::http();
  controller = std::make_unique<WebTranslationController>(defaults, options);
  server.handle("/second", LoopbackResponse::html("<p>Second page</p>"));

  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  // The test reports the finished load itself. There is no translatePage call here: the stored
  // flag alone makes the controller start.
  controller->pageDidLoad(page->translation());
  TALVO_WAIT_UNTIL(bodyContains("de:Hello world"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/second")));
  // The state belongs to the document: after the navigation the controller reads untranslated
  // until the new load is reported.
  EXPECT_FALSE(controller->isTranslated());
  controller->pageDidLoad(page->translation());
  TALVO_WAIT_UNTIL(bodyContains("de:Second page"));
  // Restoring concerns the document at hand only. The article loaded next is translated again,
  // although this page was just put back.
  controller->restoreOriginal(page->translation());
  TALVO_WAIT_UNTIL(bodyText() == "Second page");
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  controller->pageDidLoad(page->translation());
  TALVO_WAIT_UNTIL(bodyContains("de:Hello world"));
}

TEST_F(TranslationPageTest, ANavigationDuringARunEndsItWithoutTouchingTheNewDocument) {
  fakes.server.handle(translationtest::webTranslatePath, [](const testsupport::LoopbackRequest& request) {
    auto reply = translationtest::webTranslateEcho(request);
    // Holding each answer for half a second keeps the run open long enough to navigate away in the
    // middle of it.
    reply.delay = 500ms;
    return reply;
  });
  // The text equals the article's heading on purpose: a late answer matched by its text would turn
  // it into "de:Hello world".
  server.handle("/next", LoopbackResponse::html("<p>Hello world</p>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  controller->translatePage(page->translation());
  TALVO_WAIT_UNTIL(fakes.webTranslateRequests() > 0);
  ASSERT_TRUE(shown->loadAndWait(server.url("/next")));
  EXPECT_FALSE(controller->isLoading());
  // Longer than the 500 ms delay, so answers still held back at the navigation have time to come
  // in before the text is checked.
  testsupport::spinFor(800ms);
  EXPECT_EQ(bodyText(), "Hello world");
  // A run ended by a navigation does not count as a failure, so no error is left behind.
  EXPECT_FALSE(controller->errorKey());
}

TEST_F(TranslationPageTest, TextTheScriptAddsLaterIsTranslatedWhenThePageReportsIt) {
  server.handle("/live", LoopbackResponse::html("<p>Start</p><div id=more></div>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/live")));
  controller->translatePage(page->translation());
  // Waiting for the run to end as well keeps its own requests out of the count taken next.
  TALVO_WAIT_UNTIL(bodyContains("de:Start") && !controller->isLoading());
  const auto requestsBefore = fakes.webTranslateRequests();
  shown->evaluate("const p = document.createElement('p'); p.textContent = 'Arrived later';"
                  "document.getElementById('more').appendChild(p); return true;");
  // No controller call comes between the script and this wait; the page's own report of the change
  // starts the translation.
  TALVO_WAIT_UNTIL(bodyContains("de:Arrived later"));
  // Exactly one more request: the new text is sent, while "Start", already translated, is not sent
  // again.
  EXPECT_EQ(fakes.webTranslateRequests(), requestsBefore + 1);
  // A text the page rewrites is translated again.
  shown->evaluate("document.querySelector('#more p').firstChild.data = 'Rewritten'; return true;");
  TALVO_WAIT_UNTIL(bodyContains("de:Rewritten"));
}

TEST_F(TranslationPageTest, AndPagesWithoutTextEndWithNoText) {
  WebTranslationController::Options options;
  options.http = TranslationServiceFakes::http();
  // A page without text yields empty batches, so a short pause after them keeps the two runs
  // brief.
  options.timing.pauseAfterEmptyBatch = 10ms;
  controller = std::make_unique<WebTranslationController>(defaults, options);
  ASSERT_TRUE(shown->loadAndWait(server.url("/empty")));
  controller->translatePage(page->translation());
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_EQ(controller->errorKey(), WebTranslationErrorKeys::noText);
  // The paragraph mode must reach the same error by its own run.
  controller->translateParagraphs(page->translation());
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_EQ(controller->errorKey(), WebTranslationErrorKeys::noText);
}

TEST_F(TranslationPageTest, ParagraphTranslationsGoUnderTheirParagraphsInTheChosenStyle) {
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  const auto original = bodyHTML();
  controller->setParagraphStyle(nembra::WebParagraphTranslationStyle::verticalLine);
  controller->translateParagraphs(page->translation());
  TALVO_WAIT_UNTIL(!controller->isLoading());
  EXPECT_TRUE(controller->isTranslated());
  // Inserted translations are found by their marker attribute. The parent's tag shows where each
  // one landed, and the left border shows that the chosen style was applied.
  auto inserted = shown->evaluate("return [...document.querySelectorAll('[data-talvo-translation]')].map(e => "
                                  "[e.parentElement.tagName, e.textContent, "
                                  "e.lang, e.style.getPropertyValue('border-left-style')]);");
  ASSERT_TRUE(inserted);
  // Here a paragraph is translated as a whole, with inline tags dropped and spaces collapsed:
  // "First bold words." is one text, where the in-place mode makes three.
  const nlohmann::json expected = {{"H1", "de:Hello world", "de", "solid"},
                                   {"P", "de:First bold words.", "de", "solid"},
                                   {"P", "de:Tricky <b> text", "de", "solid"},
                                   {"LI", "de:Item one", "de", "solid"},
                                   {"LI", "de:Item two", "de", "solid"}};
  EXPECT_EQ(*inserted, expected);
  controller->restoreOriginal(page->translation());
  TALVO_WAIT_UNTIL(bodyHTML() == original);
}

TEST_F(TranslationPageTest, PageOperationsHandOutItemsAndLeaveChangedTextAlone) {
  server.handle("/two", LoopbackResponse::html("<p>One</p><p>Two</p><p>Three</p>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/two")));
  // From here on the page operations are called directly, without the controller, so each step of
  // the hand-out can be checked.
  EXPECT_TRUE(await<bool>([&](auto done) { page->translation().beginIncrementalTranslation(done); }));
  // A limit of 2 out of three texts hands out "One" and "Two" and leaves "Three" as the one
  // pending.
  auto batch = await<nembra::WebTranslationWorkBatch>(
      [&](auto done) { page->translation().nextIncrementalTranslationBatch(2, done); });
  ASSERT_EQ(batch.items.size(), 2u);
  EXPECT_EQ(batch.items[0].text, "One");
  EXPECT_EQ(batch.pendingCount, 1);
  shown->evaluate("document.querySelectorAll('p')[1].firstChild.data = 'Changed'; return true;");
  const int applied = await<int>([&](auto done) {
    // Each entry carries the text as it was handed out. The second paragraph no longer reads
    // "Two", so "Zwei" is not written and only one entry counts as applied.
    page->translation().applyIncrementalTranslations(
        {{batch.items[0].identifier, "One", "Eins"}, {batch.items[1].identifier, "Two", "Zwei"}}, done);
  });
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(bodyText(), "Eins\n\nChanged\n\nThree");
  auto next = await<nembra::WebTranslationWorkBatch>(
      [&](auto done) { page->translation().nextIncrementalTranslationBatch(12, done); });
  EXPECT_EQ(next.translatedCount, 1);
  std::vector<std::string> texts;
  for (const auto& item : next.items) texts.push_back(item.text);
  // The changed text is handed out anew, with its current wording, after the one that was still
  // waiting.
  EXPECT_EQ(texts, (std::vector<std::string>{"Three", "Changed"}));
  await<bool>([&](auto done) {
    // The release callback takes no argument, so it is wrapped to give await a value. The first
    // item here is "Three".
    page->translation().releaseIncrementalTranslationItems({next.items[0].identifier}, [done] { done(true); });
  });
  next = await<nembra::WebTranslationWorkBatch>(
      [&](auto done) { page->translation().nextIncrementalTranslationBatch(12, done); });
  EXPECT_TRUE(next.items.empty());
  EXPECT_EQ(next.pendingCount, 1); // the released item stays untranslated and counts as text to come
  // Only "Eins" has an original to return to, hence 1; "Changed" is the page's own text and stays.
  EXPECT_EQ(await<int>([&](auto done) { page->translation().clearPageTranslation(done); }), 1);
  EXPECT_EQ(bodyText(), "One\n\nChanged\n\nThree");
}

TEST_F(TranslationPageTest, ThePagesOwnScriptsCannotReachTheTranslationMessages) {
  // The inline script runs as the page's own code and writes what it sees into the title, which
  // reads "object" if the handler is within its reach.
  server.handle("/probe",
                LoopbackResponse::html(
                    "<p>Text</p><script>document.title = typeof (window.webkit && window.webkit.messageHandlers "
                    "&& window.webkit.messageHandlers.talvoTranslation);</script>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/probe")));
  TALVO_WAIT_UNTIL(!page->title().empty());
  EXPECT_EQ(page->title(), "undefined");
}
