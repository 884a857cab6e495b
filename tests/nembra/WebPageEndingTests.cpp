// How pages end: a page over its memory limit is stopped by the engine and
// says so, and a closed page whose script never yields loses its process.
#include "nembra/ClosingWebViews.h"
#include "support/ShownWebPage.h"
#include "support/TestDocuments.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace pagetest;

namespace {

// The web processes under this test process (sandboxed ones sit a level or two
// further down), with the processor time each has used, in clock ticks.
std::map<int, unsigned long long> webProcesses() {
  struct Entry {
    int parent = 0;
    std::string name;
    char state = '?';
    unsigned long long ticks = 0;
  };
  std::map<int, Entry> entries;
  for (const auto& item : std::filesystem::directory_iterator("/proc")) {
    const std::string name = item.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(item.path() / "stat");
    std::string line;
    if (!std::getline(file, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    Entry entry;
    entry.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string skipped;
    unsigned long long user = 0, system = 0;
    rest >> entry.state >> entry.parent;
    for (int field = 0; field < 9; ++field) rest >> skipped;
    rest >> user >> system;
    entry.ticks = user + system;
    entries.emplace(std::stoi(name), entry);
  }
  std::map<int, unsigned long long> found;
  for (const auto& [pid, entry] : entries) {
    if (!entry.name.starts_with("WebKitWebProces") || entry.state == 'Z') continue;
    for (int up = entry.parent; up > 1;) {
      if (up == getpid()) {
        found.emplace(pid, entry.ticks);
        break;
      }
      const auto parent = entries.find(up);
      up = parent == entries.end() ? 0 : parent->second.parent;
    }
  }
  return found;
}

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

// A script that never yields keeps its process busy; after a load was tried
// in it and the page closed, the process ends.
TEST_F(PageTest, AClosedHungPageLosesItsProcess) {
  server.handle("/hang", LoopbackResponse::html("<title>Hang</title><script>addEventListener('load', () => "
                                                "setTimeout(() => { for (;;) {} }, 50));</script>"));
  server.handle("/next", LoopbackResponse::html("<title>Next</title>"));
  const auto before = webProcesses();
  ASSERT_TRUE(shown->loadAndWait(server.url("/hang")));
  int hung = 0;
  const auto second = static_cast<unsigned long long>(sysconf(_SC_CLK_TCK));
  TALVO_WAIT_UNTIL(([&] {
    for (const auto& [pid, ticks] : webProcesses())
      if (!before.contains(pid) && ticks > second) hung = pid;
    return hung != 0;
  }()));
  page->load(url(server.url("/next")));
  testsupport::spinFor(std::chrono::milliseconds(300));
  shown.reset();
  TALVO_WAIT_UNTIL(!webProcesses().contains(hung));
  TALVO_WAIT_UNTIL(nembra::ClosingWebViews::pending() == 0);
}

// A closed page that answers, even one that asks before it leaves, goes at
// once: nothing is left waiting for its process to be ended.
TEST_F(PageTest, AClosedPageThatAnswersGoesAtOnce) {
  server.handle("/asks", LoopbackResponse::html("<title>Asks</title><script>"
                                                "addEventListener('beforeunload', e => e.preventDefault());"
                                                "</script><p>text</p>"));
  TALVO_WAIT_UNTIL(nembra::ClosingWebViews::pending() == 0);
  ASSERT_TRUE(shown->loadAndWait(server.url("/asks")));
  shown.reset();
  TALVO_WAIT_UNTIL(nembra::ClosingWebViews::pending() == 0);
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
