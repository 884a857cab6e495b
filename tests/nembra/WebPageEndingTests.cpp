// How pages end and are named: a page over its memory limit is stopped by the
// engine and says so; a closed page ends, hung or not; a document without a
// title takes its file's name.
#include "nembra/ClosedPageEnding.h"
#include "support/FinalizationWatch.h"
#include "support/ShownWebPage.h"
#include "support/TestDocuments.h"
#include "support/WebProcesses.h"

using namespace pagetest;

namespace {

// Says so just before its script stops yielding: the load alone costs a new
// process as much time as the test waits for, and an address loaded before the
// loop began would leave a page that answers.
const char* const hangingPage = "<title>Hang</title><script>addEventListener('load', () => "
                                "setTimeout(() => { document.title = 'Hung'; "
                                "setTimeout(() => { for (;;) {} }, 0); }, 50));</script>";

} // namespace

// A page that allocates without end is ended at its (low, for the test) limit;
// the page says why, nothing loads it again, and another page keeps working.
TEST_F(PageTest, APageOverItsMemoryLimitIsStoppedAndSaysSo) {
  server.handle("/grows", LoopbackResponse::html("<title>Grows</title><script>const kept = []; let i = 0;"
                                                 "function grow() { kept.push(new Array(1e6).fill(i++)); "
                                                 "setTimeout(grow, 0); } grow();</script>"));
  server.handle("/plain", LoopbackResponse::html("<title>Plain</title><p>text</p>"));
  nembra::setPageMemoryLimitForNewPages(300);
  ShownPage limited(policy);
  nembra::setPageMemoryLimitForNewPages(std::nullopt);
  limited.page->load(url(server.url("/grows")));
  TALVO_WAIT_UNTIL(limited.page->loadError().has_value());
  EXPECT_EQ(limited.page->loadError()->kind, nembra::WebPageErrorKind::memoryLimit);

  ASSERT_TRUE(shown->loadAndWait(server.url("/plain")));
  TALVO_WAIT_UNTIL(page->title() == "Plain");
  testsupport::spinFor(std::chrono::seconds(2));
  EXPECT_EQ(server.requestCount("/grows"), 1u) << "nothing loads the stopped page again";
  EXPECT_EQ(limited.page->loadError()->kind, nembra::WebPageErrorKind::memoryLimit);
}

// The machine's share, within its floor and ceiling.
TEST(PageMemoryLimit, IsAShareOfTheMachineWithinItsBounds) {
  constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
  using L = nembra::PageMemoryLimit;
  EXPECT_EQ(L::megabytesFor(2 * gib), L::floorMegabytes);
  EXPECT_EQ(L::megabytesFor(8 * gib), 2048u);
  EXPECT_EQ(L::megabytesFor(24 * gib), L::ceilingMegabytes);
  EXPECT_EQ(L::megabytesFor(0), L::ceilingMegabytes);
}

// A script that never yields keeps its web process busy, and what the page was
// asked meanwhile is never answered (Back's snapshot holds the view). Whatever
// was tried in it, the closed page's view goes and its process ends.
TEST_F(PageTest, AClosedHungPageEndsWhateverWasTriedInIt) {
  server.handle("/alpha", LoopbackResponse::html("<title>Alpha</title>"));
  server.handle("/hang", LoopbackResponse::html(hangingPage));
  server.handle("/next", LoopbackResponse::html("<title>Next</title>"));
  enum class Ask { nothing, back, reload, typed };
  for (const auto& [ask, name] : {std::pair{Ask::nothing, "nothing"}, std::pair{Ask::back, "back"},
                                  std::pair{Ask::reload, "reload"}, std::pair{Ask::typed, "typed"}}) {
    SCOPED_TRACE(name);
    auto hung = std::make_unique<ShownPage>(policy);
    ASSERT_TRUE(hung->loadAndWait(server.url("/alpha")));
    ASSERT_TRUE(hung->loadAndWait(server.url("/hang")));
    TALVO_WAIT_UNTIL(hung->page->title() == "Hung");
    const auto hanging = testsupport::webProcesses();
    int busy = 0;
    TALVO_WAIT_UNTIL((busy = testsupport::busyWebProcess(hanging)) != 0);
    if (ask == Ask::back) hung->page->goBack();
    if (ask == Ask::reload) hung->page->reload();
    if (ask == Ask::typed) hung->page->load(url(server.url("/next")));
    testsupport::FinalizationWatch view(hung->page->webView());
    hung.reset();
    TALVO_WAIT_UNTIL(view.finalized());
    TALVO_WAIT_UNTIL(!testsupport::webProcesses().contains(busy));
  }
}

// A closed page that answers goes as soon as it answered, and ends nothing a
// page it opened still uses: the two share a web process.
TEST_F(PageTest, AClosedPageThatAnswersLeavesItsProcessToThePagesItOpened) {
  server.handle("/opener", LoopbackResponse::html("<title>opener</title>"));
  server.handle("/child", LoopbackResponse::html("<title>child</title>"));
  auto opener = std::make_unique<ShownPage>(policy);
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(opener->page->webView()),
                                                                TRUE);
  ASSERT_TRUE(opener->loadAndWait(server.url("/opener")));
  std::unique_ptr<ShownPage> child;
  nembra::answerWith(opener->page->events().newWebViewRequested,
                     [&](const nembra::WebViewConfiguration& configuration, WebKitNavigationAction*) {
                       child = std::make_unique<ShownPage>(policy, sorvane::BrowsingMode::standard(), configuration);
                       return child->page->webView();
                     });
  opener->evaluate("window.open('/child'); return true;");
  TALVO_WAIT_UNTIL(child && child->page->title() == "child");

  testsupport::FinalizationWatch view(opener->page->webView());
  opener.reset();
  TALVO_WAIT_UNTIL(view.finalized() && nembra::ClosedPageEnding::waiting() == 0);
  EXPECT_EQ(child->evaluate("return document.title;"), nlohmann::json("child"));
  EXPECT_FALSE(child->page->loadError());
}

// A PDF and a text file name themselves nothing: the page takes the file's name.
TEST_F(PageTest, AnUntitledDocumentTakesItsFileName) {
  auto pdf = LoopbackResponse::text(testsupport::untitledPDF());
  pdf.contentType = "application/pdf";
  server.handle("/one", LoopbackResponse::html("<title>One</title>"));
  server.handle("/files/report.pdf", pdf);
  server.handle("/files/notes.txt", LoopbackResponse::text("plain notes"));
  const std::pair<const char*, const char*> rows[] = {{"/files/report.pdf", "report.pdf"},
                                                      {"/files/notes.txt", "notes.txt"}};
  for (const auto& [path, name] : rows) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(shown->loadAndWait(server.url("/one")));
    TALVO_WAIT_UNTIL(page->title() == "One");
    ASSERT_TRUE(shown->loadAndWait(server.url(path)));
    TALVO_WAIT_UNTIL(page->title() == name) << page->title();
  }
}
