// The window's AI centre over a real page and its AI tabs: a loopback page in
// a real web view for the snapshot, the provider fake on loopback HTTPS and
// keys in a private keyring (tests/support/with-test-keyring.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ai/AIFakeProvider.h"
#include "ai/TalvoAIStore.h"
#include "ai/views/TalvoAICenterView.h"
#include "app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

using foundation::UUID;
using testsupport::findWidget;
using testsupport::LoopbackResponse;
using testsupport::namedWidget;

namespace {

// Drives one browser window through its AI panel and its AI tabs, checking the widgets as well as
// the state behind them. The fixture serves an article and a scripted model from one loopback
// server and clears the saved AI settings, the chat history and the saved session before a test
// runs. A test then builds its window under its own scene name, waits for the scene restore, opens
// the article and acts through view methods or buttons. Results that come later are waited for by
// spinning the main loop until a condition holds.
constexpr const char* chatPath = "/v1/chat/completions";
constexpr const char* article =
    "<!doctype html><title>Loopback article</title><body><p>Distinct body words about herons.</p>"
    "<a href='/next.html'>Next</a></body>";

// An unset variable and a value other than "keyring" both count as no private keyring.
bool inKeyring() {
  const char* value = std::getenv("TALVO_TEST_SECRET_SERVICE");
  return value && std::string_view(value) == "keyring";
}

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// The queue and the signal are declared before the root view that is built from them, so they are
// destroyed after it.
struct AIWindow {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  explicit AIWindow(const std::string& scene) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1100, 760);
    // The scene name is attached before the root view is built. The window gets its own copy
    // through g_strdup, freed with g_free when the window goes, so the caller's string need not
    // live on.
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    // Set before any chat starts: requests to the fake provider's HTTPS address need the loopback
    // server's own certificate database to pass the certificate check.
    root->screens().aiCenter().setClientOptions({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
    window->set_child(*root);
    window->present();
  }
  ~AIWindow() {
    // The root view is taken out of the window before it is destroyed, and the window goes last,
    // so the window does not hold a child that is already gone.
    window->unset_child();
    root.reset();
    window.reset();
  }
  BrowserWorkspace& workspace() { return root->workspace(); }
  BrowserAICenter& ai() { return root->screens().aiCenter(); }

  // Opens the address in a new tab (private or not) and waits for its title.
  nembra::WebPageModel& openPage(const std::string& address, bool isPrivate = false) {
    // The private path works on the workspace's tabs directly: the tab has to be added and
    // selected before the address is submitted, and the page area is then refreshed by hand.
    if (isPrivate) {
      const auto id = workspace().tabs().addTab(ostrel::TabPrivacy::privateBrowsing, false);
      workspace().tabs().selectTab(id);
      (void)workspace().tabs().submitAddress(address);
      root->pageArea().refresh();
    } else {
      root->tabs().openURLInNewTab(url(address));
    }
    // The title can be known while the page still loads, so both are required, and the null check
    // covers a tab without a page yet. EXPECT is used because ASSERT works only in functions that
    // return nothing.
    EXPECT_TRUE(testsupport::spinUntil([&] {
      auto* page = workspace().tabs().selectedPage();
      return page && page->title() == "Loopback article" && !page->isLoading();
    }));
    return *workspace().tabs().selectedPage();
  }
};

// The server belongs to the fixture, so it outlives the window that a test body holds as a local.
class AICenterWindowTest : public ::testing::Test {
protected:
  testsupport::LoopbackServer server;

  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test here has to ask for the
    // keyring again.
    if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
    // Old values would change results: one history entry left behind breaks the check for a size
    // of 1, and a saved session could bring back tabs.
    for (auto key : {TalvoAIStore::providersKey, TalvoAIStore::historyKey, TalvoAIStore::selectedProviderKey,
                     TalvoAIStore::actionsKey, std::string_view(SceneSnapshotKeeper::regularSessionKey)})
      runtime::UserDefaults::standard().remove(key);
    server.handle("/article.html", LoopbackResponse::html(article));
    server.handle("/next.html", LoopbackResponse::html("<title>Next page</title><p>next</p>"));
    // The chat streams; the browsing agent (its requests carry tools) gets one whole answer.
    server.handle(chatPath, [](const testsupport::LoopbackRequest& request) {
      // The search includes the quotes, so it finds the JSON key and not the bare word in a
      // prompt. Without the key the answer goes out as two pieces, "About " and "herons.", then
      // the end mark.
      if (request.body.find("\"tools\"") == std::string::npos)
        return aitest::eventStream({aitest::openAIEvent("About "), aitest::openAIEvent("herons."), "data: [DONE]\n\n"});
      auto answer = LoopbackResponse::text(R"({"choices":[{"message":{"content":"About herons."}}]})");
      answer.contentType = "application/json";
      return answer;
    });
  }

  // The callback writes to a local, so the helper waits before it returns. A failed save leaves
  // the flag false and the wait runs out; that ASSERT ends this helper, not the calling test.
  void addProvider(AIWindow& shown) {
    const TalvoAIProvider provider{UUID::random(), TalvoAIProviderType::compatible, "Fake", server.httpsURL("/"),
                                   {"model-a"}, "model-a"};
    bool saved = false;
    shown.root->aiStore().saveProvider(provider, "sk-window", [&](auto result) { saved = result.has_value(); });
    ASSERT_TRUE(testsupport::spinUntil([&] { return saved; }));
  }
};

} // namespace

// The test spins no loop between the page tool and the first checks, so the panel, the title and
// the address have to be there at once, while the text and the links may come later.
TEST_F(AICenterWindowTest, ThePageToolOpensTheCentreAtOnceAndThePageTextFollows) {
  AIWindow shown("ai-window-1");
  // Tabs are opened after the restore has ended, since a restore still under way could change the
  // tab list under the test.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  addProvider(shown);
  auto& page = shown.openPage(server.url("/article.html"));

  shown.root->performPageTool(DesktopPageTool::ai);
  auto* center = shown.ai().centerView();
  ASSERT_NE(center, nullptr);
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::aiCenter));
  EXPECT_EQ(center->model().context().title(), "Loopback article");
  EXPECT_EQ(center->model().context().url(), *page.currentURL());
  TALVO_WAIT_UNTIL(center->model().context().visibleText.find("herons") != std::string::npos);
  EXPECT_FALSE(center->model().context().links.empty());

  // Asked through the real composer and button.
  auto* composer = dynamic_cast<Gtk::TextView*>(findWidget(*center, "ai.chat.prompt"));
  ASSERT_NE(composer, nullptr);
  composer->get_buffer()->set_text("What is it about?");
  click(*dynamic_cast<Gtk::Button*>(findWidget(*center, "ai.chat.send")));
  // Once the page's text is in, the centre has the browsing agent: the prompt goes to it.
  ASSERT_TRUE(shown.ai().agentSession());
  // SetUp emptied the history, so a size of 1 means this one exchange was recorded.
  TALVO_WAIT_UNTIL(shown.root->aiStore().history().size() == 1u);
  // The model's last request, whatever the page fetched meanwhile.
  const auto& requests = server.requests();
  const auto asked = std::find_if(requests.rbegin(), requests.rend(), [](const auto& r) { return r.path == chatPath; });
  ASSERT_NE(asked, requests.rend());
  // The tools key shows that the agent sent the request, and the title shows that the page's
  // context went with it.
  EXPECT_NE(asked->body.find("\"tools\""), std::string::npos);
  EXPECT_NE(asked->body.find("Loopback article"), std::string::npos);
  EXPECT_EQ(shown.root->aiStore().history().front().pageTitle, "Loopback article");

  click(*dynamic_cast<Gtk::Button*>(findWidget(*center, "ai.center.close")));
  TALVO_WAIT_UNTIL(shown.ai().centerView() == nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::aiCenter));
  EXPECT_FALSE(shown.ai().pageContext());
}

// First a finished private chat must leave the history empty, then a centre closed right after
// opening must stay empty.
TEST_F(AICenterWindowTest, APrivateTabsChatIsNotRecordedAndAClosedCentreTakesNoLateSnapshot) {
  AIWindow shown("ai-window-2");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  addProvider(shown);
  shown.openPage(server.url("/article.html"), true);
  shown.ai().openPageAI();
  auto* center = shown.ai().centerView();
  ASSERT_NE(center, nullptr);
  EXPECT_TRUE(center->model().isPrivate());
  center->model().send("Private question");
  // The two messages are the question and the answer. The answer's message may exist while it is
  // still being written, so the end of the response is awaited too; an empty history then does not
  // just mean that it was too early to look.
  TALVO_WAIT_UNTIL(center->model().messages().size() == 2 && !center->model().isResponding());
  EXPECT_TRUE(shown.root->aiStore().history().empty());

  shown.ai().closeAICenter();
  shown.ai().openPageAI();
  shown.ai().closeAICenter();
  // The second opening is closed with no loop turn between, so its snapshot can still be on the
  // way. There is no condition to wait for when nothing should happen, hence a fixed 300 ms.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(shown.ai().pageContext()) << "a snapshot arriving after the close fills nothing";
  EXPECT_EQ(shown.ai().centerView(), nullptr);
}

TEST_F(AICenterWindowTest, ChatWithTheWebOpensAnAITabThatKeepsItsChatAndBecomesAPageForALink) {
  AIWindow shown("ai-window-3");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.openPage(server.url("/article.html"));
  const auto pageTab = shown.workspace().tabs().selectedTab()->id;

  shown.ai().chatWithWeb();
  // Tabs are told apart by id: the page tab's id was kept, and the wait ends once another tab is
  // selected.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedTab()->id != pageTab);
  const auto aiTab = shown.workspace().tabs().selectedTab()->id;
  EXPECT_TRUE(shown.ai().hasAITab(aiTab));
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->title, AppLanguage::localized("ai.chat"));
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->url->string(), "about:blank");
  // Either no page at all or a page without an address passes.
  const auto* unused = shown.workspace().tabs().page(aiTab);
  EXPECT_FALSE(unused && unused->currentURL()) << "an AI tab's page loads nothing";
  EXPECT_EQ(shown.root->pageArea().shownPageView(), nullptr);
  auto* view = shown.ai().tabView(aiTab);
  ASSERT_NE(view, nullptr);
  // Drawable in GTK means visible and mapped, so this fails for a view that is built but not on
  // screen.
  EXPECT_TRUE(view->is_drawable());
  EXPECT_NE(view->model().context().visibleText.find("herons"), std::string::npos);

  // The chat survives a visit to another tab.
  namedWidget<Gtk::TextView>(view->chat(), "ai.chat.prompt").get_buffer()->set_text("Half-typed question");
  // The same view pointer is used before, during and after the switch, so the view has to be
  // hidden and shown again, not rebuilt.
  shown.root->tabs().selectTab(pageTab);
  EXPECT_FALSE(view->is_drawable());
  EXPECT_NE(shown.root->pageArea().shownPageView(), nullptr);
  shown.root->tabs().selectTab(aiTab);
  EXPECT_TRUE(view->is_drawable());
  EXPECT_EQ(namedWidget<Gtk::TextView>(view->chat(), "ai.chat.prompt").get_buffer()->get_text().raw(),
            "Half-typed question");

  // A link chosen there loads in the same tab, which is a page tab again.
  TalvoAIHistoryEntry entry{UUID::random(), foundation::Date::now(), "Next", server.url("/next.html"), "P", "m", {}};
  // The entry is made by hand and shown directly; it does not have to be in the saved history.
  view->showHistoryDetail(entry);
  click(*dynamic_cast<Gtk::Button*>(findWidget(*view, "ai.history.openPage")));
  // The tab has stopped being an AI tab, so the checks from here on go by its id and leave the old
  // view pointer alone.
  EXPECT_FALSE(shown.ai().hasAITab(aiTab));
  EXPECT_EQ(shown.workspace().tabs().selectedTab()->id, aiTab);
  TALVO_WAIT_UNTIL(shown.workspace().tabs().page(aiTab) &&
                   shown.workspace().tabs().page(aiTab)->title() == "Next page");
}

// Three ways of leaving run one after another in the same window, each from a fresh page and a
// fresh AI tab.
TEST_F(AICenterWindowTest, GoingHomeSubmittingAnAddressOrClosingDropsTheAITab) {
  AIWindow shown("ai-window-4");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // The tab's id is handed to the action, but only closing uses it; the other two act on the
  // selected tab. The flag says whether the tab itself outlives its AI view.
  struct Case {
    std::string name;
    std::function<void(const UUID&)> leave;
    bool tabStays;
  };
  for (const auto& c : std::vector<Case>{
           {"home", [&](const UUID&) { shown.root->commands().activate(SelectedTabCommand::goBack); }, true},
           {"address",
            [&](const UUID&) {
              shown.root->address().setAddressText(server.url("/next.html"));
              shown.root->address().submitAddress();
            },
            true},
           {"close", [&](const UUID& id) { shown.root->tabs().closeTab(id); }, false},
       }) {
    SCOPED_TRACE(c.name);
    shown.openPage(server.url("/article.html"));
    const auto pageTab = shown.workspace().tabs().selectedTab()->id;
    shown.ai().chatWithWeb();
    TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedTab()->id != pageTab);
    const auto aiTab = shown.workspace().tabs().selectedTab()->id;
    ASSERT_TRUE(shown.ai().hasAITab(aiTab));
    // The home case needs the bookshelf panel showing before the go-back command is run.
    if (c.name == "home") {
      shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::homeBookshelf); });
    }
    c.leave(aiTab);
    EXPECT_FALSE(shown.ai().hasAITab(aiTab));
    EXPECT_EQ(shown.ai().tabView(aiTab), nullptr);
    // Home and address expect true, as the tab lives on without its AI view; close expects false,
    // as the session no longer has that tab.
    EXPECT_EQ(shown.workspace().tabs().session().tab(aiTab).has_value(), c.tabStays);
  }
}
