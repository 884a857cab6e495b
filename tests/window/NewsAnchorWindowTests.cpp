// The news-anchor task in a real window: a loopback front page in a real web
// view, its articles read in hidden pages, the provider fake on loopback
// HTTPS answering index arrays and its key in a private keyring
// (tests/support/with-test-keyring.sh), and the window's speech controller.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ai/AIFakeProvider.h"
#include "ai/TalvoAIStore.h"
#include "ai/tasks/TalvoBrowserTaskProgressView.h"
#include "ai/tasks/TalvoTaskMenuView.h"
#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/BrowserNewsAnchorTask.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

using foundation::UUID;
using testsupport::LoopbackResponse;
using Status = TalvoBrowserTaskProgress::Status;
using testsupport::namedButton;

namespace {

// Used both to install the fake model's answer and to find or count its requests, so the two can't
// drift apart.
constexpr const char* chatPath = "/v1/chat/completions";

// The null check comes first because a string_view must not be built from a null pointer. Tests
// that save a provider key skip themselves when this is false.
bool inKeyring() {
  const char* value = std::getenv("TALVO_TEST_SECRET_SERVICE");
  return value && std::string_view(value) == "keyring";
}

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

std::string loc(std::string_view key) { return AppLanguage::localized(key); }

struct AnchorWindow : testsupport::ShownRootView {
  explicit AnchorWindow(const std::string& scene) : ShownRootView(scene, {1000, 700}) {
    // Set before a task can start, so that the requests to the fake provider accept the loopback
    // certificate. EXPECT is used because the fatal ASSERT macros can't be used in a constructor.
    root->screens().newsAnchorTask().setClientOptions({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
    EXPECT_TRUE(testsupport::spinUntil([&] { return root->sceneSnapshots().hasRestoredScene(); }));
  }
  // Waits for title and load state together, so the tab selected before doesn't count as the new
  // page. It returns a reference, which rules out the fatal ASSERT macros here as well.
  nembra::WebPageModel& openPage(const std::string& address, const std::string& title) {
    root->tabs().openURLInNewTab(url(address));
    EXPECT_TRUE(testsupport::spinUntil([&] {
      auto* page = workspace().tabs().selectedPage();
      return page && page->title() == title && !page->isLoading();
    }));
    return *workspace().tabs().selectedPage();
  }
  TalvoBrowserTaskHost& host() { return root->screens().aiTasks().task(); }
  const std::optional<TalvoBrowserTaskProgress>& progress() { return host().progress(); }
  // False when there is no progress at all, not just while running. After a card is dismissed, a
  // wait on this therefore lasts until the task reports its end again.
  bool ended() { return progress() && progress()->status != Status::running; }
  // For a wait that timed out: how far the task came.
  std::string stepsTaken() {
    if (!progress()) return "no task";
    std::string text;
    for (const auto& step : progress()->steps) text += step + "; ";
    return text;
  }
  readaloud::ReaderSpeechController& speech() { return root->webSpeechController(); }
};

class NewsAnchorWindowTest : public ::testing::Test {
protected:
  testsupport::LoopbackServer server;
  // The chat handler reads this when a request arrives, not when it is installed. A test can
  // change it between two starts, but must do so before the task asks the model.
  std::string reply = "[]";

  void SetUp() override {
    // Saved providers, AI history, selection, actions and the window session are all in the shared
    // defaults, so each test clears what the one before it may have left.
    for (auto key : {TalvoAIStore::providersKey, TalvoAIStore::historyKey, TalvoAIStore::selectedProviderKey,
                     TalvoAIStore::actionsKey, std::string_view(SceneSnapshotKeeper::regularSessionKey)})
      runtime::UserDefaults::standard().remove(key);
    // Offered in this order (the page's other links are not http or https and never reach the model):
    // 0 a1, 1 a2, 2 missing, 3 empty, 4 a1 again, 5 held.
    server.handle("/front.html", LoopbackResponse::html(
                                     "<title>Front Page</title><h1>News</h1>"
                                     "<a href='/a1.html'>First story</a> <a href='/a2.html'>Second story</a> "
                                     "<a href='/missing.html'>Gone</a> <a href='/empty.html'>Blank</a> "
                                     "<a href='/a1.html'>First story again</a> <a href='/held.html'>Slow one</a> "
                                     "<a href='file:///etc/hostname'>Local</a> <a href='data:text/html,hi'>Data</a> "
                                     "<a href='javascript:alert(1)'>Script</a>"));
    server.handle("/bare.html", LoopbackResponse::html("<title>Bare</title><p>No links here at all.</p>"));
    server.handle("/a1.html",
                  LoopbackResponse::html("<title>Herons</title><p>Herons wade in the shallows at dawn.</p>"));
    server.handle("/a2.html", LoopbackResponse::html("<title>Owls</title><p>Owls hunt over the fields at night.</p>"));
    server.handle("/missing.html", LoopbackResponse::withStatus(404));
    server.handle("/empty.html", LoopbackResponse::html("<title>Empty</title>"));
    auto held = LoopbackResponse::html("<title>Late</title><p>Late news.</p>");
    // A held response is kept back until release() is called, which lets a test act while an
    // article is still loading. The request is counted when it arrives, so the count tells that
    // the load is under way.
    held.held = true;
    server.handle("/held.html", held);
    server.handle(chatPath, [this](const testsupport::LoopbackRequest&) {
      // The reply is sent as a stream: one event with the whole text, then the end marker.
      return aitest::eventStream({aitest::openAIEvent(reply), "data: [DONE]\n\n"});
    });
  }

  void addProvider(AnchorWindow& shown) {
    const TalvoAIProvider provider{
        UUID::random(), TalvoAIProviderType::compatible, "Fake", server.httpsURL("/"), {"model-a"}, "model-a"};
    bool saved = false;
    // Saving answers through a callback that writes to a local variable, so the helper spins the
    // main loop until it has come. A save that fails leaves the flag false and the wait times out.
    shown.root->aiStore().saveProvider(provider, "sk-anchor", [&](auto result) { saved = result.has_value(); });
    ASSERT_TRUE(testsupport::spinUntil([&] { return saved; }));
  }

  std::string offeredPrompt() {
    // Searches from the newest request back, so after several tasks it gives the last prompt. The
    // links are in the final message of the conversation. The result is empty when the model was
    // not asked.
    for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
      if (it->path == chatPath) return nlohmann::json::parse(it->body)["messages"].back()["content"];
    return {};
  }
};

} // namespace

TEST(NewsAnchorRules, OnlyWebAddressesLoadAndTheTitleLeadsTheText) {
  for (const auto& [href, loads] : std::vector<std::pair<std::string, bool>>{
           {"https://news.example/a", true},
           {"HTTP://news.example/b", true},
           {"file:///etc/passwd", false},
           {"data:text/html,hi", false},
           {"javascript:alert(1)", false},
           {"ftp://news.example/c", false},
           {"https:///nohost", false},
           {"not a url", false},
       }) {
    EXPECT_EQ(BrowserNewsAnchorTask::articleAddress(href).has_value(), loads) << href;
  }
  // The title is joined to the text with a full stop and a space, so it is spoken as a sentence of
  // its own.
  EXPECT_EQ(BrowserNewsAnchorTask::articleText("Herons", "They wade."), "Herons. They wade.");
  EXPECT_EQ(BrowserWebReadAloud::displayTitle("  Front \n"), "Front");
  // A title of nothing but white space falls back to the localized name for the current page.
  EXPECT_EQ(BrowserWebReadAloud::displayTitle(" \t"), loc("webReadAloud.currentPage"));
}

TEST_F(NewsAnchorWindowTest, TheMenuRowRunsTheTaskAndSpeechStartsWithOneChapterPerArticle) {
  if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  AnchorWindow shown("news-anchor-1");
  addProvider(shown);
  shown.openPage(server.url("/front.html"), "Front Page");
  // 99 is out of range; the second 0 is the same number again.
  reply = "Here: [0, 2, 3, 1, 4, 0, 99]";

  shown.root->performPageTool(DesktopPageTool::tasks);
  auto* menu = dynamic_cast<TalvoTaskMenuView*>(shown.root->panels().shownPanel(BrowserPanel::taskMenu));
  ASSERT_NE(menu, nullptr);
  // The row must be sensitive first, because the signal is emitted directly and would not show
  // that a user could press it.
  ASSERT_TRUE(namedButton(*menu, "task.newsAnchor").get_sensitive());
  g_signal_emit_by_name(namedButton(*menu, "task.newsAnchor").gobj(), "clicked");
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::taskMenu) &&
                   shown.root->presentation().isShowing(BrowserPanel::browserTaskProgress));
  auto* card =
      dynamic_cast<TalvoBrowserTaskProgressView*>(shown.root->panels().shownPanel(BrowserPanel::browserTaskProgress));
  ASSERT_NE(card, nullptr);
  // The steps taken so far are added to the failure message, which shows where a stalled task
  // stopped.
  TALVO_WAIT_UNTIL(shown.ended()) << shown.stepsTaken();

  ASSERT_EQ(shown.progress()->status, Status::done) << shown.progress()->detail.value_or("");
  EXPECT_EQ(shown.progress()->title, loc("task.newsAnchor"));
  // The reply names seven numbers; dropping 99 and the second 0 leaves 0, 2, 3, 1, 4, hence five
  // selected. Words before the array are tolerated. Number 4 stays although it has the same
  // address as 0, since duplicates are judged by number. The 404 page and the page without text
  // fail at places 2 and 3, and the rest keep their place out of five, so three articles are
  // queued.
  EXPECT_EQ(shown.progress()->steps,
            (std::vector<std::string>{loc("task.readingLinks"), loc("task.filteringLinks"),
                                      localizedCount("task.selectedLinks", 5),
                                      AppLanguage::localized("task.fetchingArticle", 1, 5, "First story"),
                                      AppLanguage::localized("task.fetchingArticle", 2, 5, "Gone"),
                                      AppLanguage::localized("task.articleFailed", 2),
                                      AppLanguage::localized("task.fetchingArticle", 3, 5, "Blank"),
                                      AppLanguage::localized("task.articleFailed", 3),
                                      AppLanguage::localized("task.fetchingArticle", 4, 5, "Second story"),
                                      AppLanguage::localized("task.fetchingArticle", 5, 5, "First story again")}));
  EXPECT_EQ(shown.progress()->detail, localizedCount("task.queuedArticles", 3));
  // The card is a view of its own and may catch up later than the host's progress, so it gets a
  // separate wait.
  TALVO_WAIT_UNTIL(card->progress().status == Status::done);

  // Only web links were offered to the model.
  const auto prompt = offeredPrompt();
  // Each offered link is a line of number, title and address with tabs between. This one is the
  // last web link, so its number 5 also shows that the numbering starts at 0.
  EXPECT_NE(prompt.find("5\tSlow one\t" + server.url("/held.html")), std::string::npos) << prompt;
  for (const char* other : {"file:", "data:", "javascript:"}) EXPECT_EQ(prompt.find(other), std::string::npos);
  // Being offered to the model doesn't load a link; the reply left out number 5, so its page was
  // not requested.
  EXPECT_EQ(server.requestCount("/held.html"), 0U);

  // One chapter per usable article, in the reply's order, the same article twice as two chapters.
  auto& speech = shown.speech();
  const auto& chunks = speech.chunks();
  ASSERT_EQ(chunks.size(), 3U);
  EXPECT_EQ(chunks[0], "Herons. Herons wade in the shallows at dawn.");
  EXPECT_EQ(chunks[1], "Owls. Owls hunt over the fields at night.");
  EXPECT_EQ(chunks[2], chunks[0]);
  // Each article fits in one chunk, so chapters and chunks start at the same indices.
  EXPECT_EQ(speech.progress().chapterStartIndices(), (std::vector<int>{0, 1, 2}));
  // The title shown while speaking is that of the front page, not of the article being read.
  EXPECT_EQ(speech.nowPlayingTitle(), "Front Page");
  EXPECT_EQ(speech.currentChunkIndex(), 0);
}

TEST_F(NewsAnchorWindowTest, FailuresShowTheirTextAfterTheStepsTaken) {
  if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  AnchorWindow shown("news-anchor-2");
  shown.openPage(server.url("/front.html"), "Front Page");
  // No provider yet.
  shown.root->screens().newsAnchorTask().start();
  TALVO_WAIT_UNTIL(shown.ended()) << shown.stepsTaken();
  EXPECT_EQ(shown.progress()->status, Status::failed);
  // The missing provider is reported after the filtering step has been added, so the links are
  // read before a provider is looked for.
  EXPECT_EQ(shown.progress()->steps, (std::vector<std::string>{loc("task.readingLinks"), loc("task.filteringLinks")}));
  EXPECT_EQ(shown.progress()->detail, loc("ai.error.noProvider"));

  addProvider(shown);
  struct Case {
    std::string page;
    std::string reply;
    std::string detail;
  };
  // The front page offers six links, 0 to 5, so 6 is the first number out of range and -1 lies
  // below it. A reply without an array ends the same way. The bare page fails for having no links,
  // whatever the reply says.
  for (const auto& c : std::vector<Case>{
           {"front", "I would not pick any.", loc("task.noArticleLinks")},
           {"front", "[6, 7, 100, -1]", loc("task.noArticleLinks")},
           {"bare", "[0]", loc("task.noLinks")},
       }) {
    SCOPED_TRACE(c.page + " " + c.reply);
    // The first two cases share the front page, so it is not opened a second time; only a change
    // of page opens a new tab.
    if (shown.workspace().tabs().selectedPage()->title() != (c.page == "bare" ? "Bare" : "Front Page"))
      shown.openPage(server.url("/" + c.page + ".html"), c.page == "bare" ? "Bare" : "Front Page");
    reply = c.reply;
    shown.root->screens().newsAnchorTask().start();
    // start() replaces the old progress before it returns. Without that, the failed result of the
    // case before would satisfy the wait below at once.
    ASSERT_TRUE(shown.progress());
    EXPECT_EQ(shown.progress()->status, Status::running);
    TALVO_WAIT_UNTIL(shown.ended()) << shown.stepsTaken();
    EXPECT_EQ(shown.progress()->status, Status::failed);
    EXPECT_EQ(shown.progress()->detail, c.detail);
  }
  // Speech must stay untouched by all these failures, as it starts only when there is something to
  // read.
  EXPECT_TRUE(shown.speech().chunks().empty()) << "nothing was read";
}

TEST_F(NewsAnchorWindowTest, CancelDismissAndASecondStartWhileAnArticleLoads) {
  if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  AnchorWindow shown("news-anchor-3");
  addProvider(shown);
  shown.openPage(server.url("/front.html"), "Front Page");
  // The held page comes first and a1 second, so a request for a1 would show that the task went on
  // after the cancellation.
  reply = "[5, 0]";

  // Cancel while the held article loads: the card goes and nothing is read, even after the page answers.
  shown.root->screens().newsAnchorTask().start();
  // Cancelling is only meaningful once the article's request has reached the server. The counts
  // are totals for the test, so the later runs wait for 2 and 3.
  TALVO_WAIT_UNTIL(server.requestCount("/held.html") == 1);
  shown.root->screens().aiTasks().cancelBrowserTask();
  EXPECT_FALSE(shown.progress());
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::browserTaskProgress));
  server.release("/held.html");
  // Nothing is expected to happen, so there is no condition to wait for; the loop runs for a while
  // to give a late answer the chance to do harm.
  testsupport::spinFor(std::chrono::milliseconds(400));
  EXPECT_FALSE(shown.progress());
  EXPECT_TRUE(shown.speech().chunks().empty());
  EXPECT_EQ(server.requestCount("/a1.html"), 0U) << "no further article after the cancellation";

  // A second start while the first waits: only the second one reports and reads.
  shown.root->screens().newsAnchorTask().start();
  TALVO_WAIT_UNTIL(server.requestCount("/held.html") == 2);
  // The first task already has its answer [5, 0], so the new value reaches the second task alone,
  // which reads the single article a2.
  reply = "[1]";
  shown.root->screens().newsAnchorTask().start();
  TALVO_WAIT_UNTIL(shown.ended()) << shown.stepsTaken();
  EXPECT_EQ(shown.progress()->status, Status::done);
  EXPECT_EQ(shown.progress()->detail, localizedCount("task.queuedArticles", 1));
  server.release("/held.html");
  testsupport::spinFor(std::chrono::milliseconds(400));
  // The first task's page has now answered too. The detail still says one article and speech holds
  // one chunk, so a replaced task can neither report nor add to the reading.
  EXPECT_EQ(shown.progress()->detail, localizedCount("task.queuedArticles", 1));
  ASSERT_EQ(shown.speech().chunks().size(), 1U);
  EXPECT_EQ(shown.speech().chunks()[0], "Owls. Owls hunt over the fields at night.");

  // The card dismissed mid-run: later steps are dropped, the end shows again with no steps.
  reply = "[5, 1]";
  shown.root->screens().newsAnchorTask().start();
  TALVO_WAIT_UNTIL(server.requestCount("/held.html") == 3);
  // Dismissing takes the card away but lets the task run on, unlike cancelling. The held page and
  // a2 both have text, so two articles are queued at the end.
  shown.root->screens().aiTasks().dismissBrowserTaskProgress();
  EXPECT_FALSE(shown.progress());
  server.release("/held.html");
  TALVO_WAIT_UNTIL(shown.ended()) << shown.stepsTaken();
  EXPECT_EQ(shown.progress()->status, Status::done);
  EXPECT_TRUE(shown.progress()->steps.empty());
  EXPECT_EQ(shown.progress()->detail, localizedCount("task.queuedArticles", 2));
}

TEST_F(NewsAnchorWindowTest, APrivateTabsArticlesLeaveNoHistory) {
  if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  AnchorWindow shown("news-anchor-4");
  addProvider(shown);
  // A new private tab, then the front page in it.
  shown.root->tabs().togglePrivateBrowsing();
  ASSERT_TRUE(shown.workspace().tabs().submitAddress(server.url("/front.html")));
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() &&
                   shown.workspace().tabs().selectedPage()->title() == "Front Page" &&
                   !shown.workspace().tabs().selectedPage()->isLoading());
  ASSERT_EQ(shown.workspace().tabs().selectedTab()->privacy, ostrel::TabPrivacy::privateBrowsing);
  reply = "[1]";
  shown.root->screens().newsAnchorTask().start();
  TALVO_WAIT_UNTIL(shown.ended()) << shown.stepsTaken();
  EXPECT_EQ(shown.progress()->status, Status::done);
  // Reply [1] picks a2, so its address is the one to look for. The loop also passes when the
  // history is empty.
  for (const auto& entry : shown.workspace().library().history())
    EXPECT_EQ(entry.url.string().find("/a2.html"), std::string::npos) << entry.url.string();
}

// Needs no keyring, because the task stops before a provider matters.
TEST_F(NewsAnchorWindowTest, NoPageMeansNoTask) {
  AnchorWindow shown("news-anchor-5");
  // The home page: no page with an address.
  shown.root->screens().newsAnchorTask().start();
  // Runs work that start() may have queued, so that a card or a request coming a moment later
  // would still be caught.
  testsupport::runQueuedWork();
  EXPECT_FALSE(shown.progress());
  EXPECT_EQ(server.requestCount(chatPath), 0U);
}
