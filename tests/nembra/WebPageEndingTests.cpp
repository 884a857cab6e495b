// How pages end and are named: a page over its memory limit is stopped by the
// engine and says so; a document without a title takes its file's name.
#include "support/ShownWebPage.h"
#include "support/TestDocuments.h"

using namespace pagetest;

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
