// The AI pane beside a page and the AI tasks in a real window: loopback pages
// in real web views in two tabs, the provider fake on loopback HTTPS and keys
// in a private keyring (tests/support/with-test-keyring.sh) for the custom task.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ai/AIFakeProvider.h"
#include "ai/TalvoAIStore.h"
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "ai/split/TalvoAISplitView.h"
#include "ai/tasks/TalvoBrowserTaskProgressView.h"
#include "ai/tasks/TalvoCustomTaskInputView.h"
#include "ai/tasks/TalvoTaskMenuView.h"
#include "ai/views/TalvoAICenterView.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "web/WebPageView.h"
#include "window/BrowserAgentSessions.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

using foundation::UUID;
using testsupport::LoopbackResponse;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Runs the split pane, the agent's hidden page and the task panels of a real window against
// scripted pages and model answers. The window helper prepares both AI clients and waits for the
// scene restore, so a test can open pages at once and then look splits up by tab id. One chat
// handler plays the whole model, choosing its answer from what the request body holds. Tests that
// send a prompt save a provider first and are skipped without a private keyring; the others run
// without one.
constexpr const char* chatPath = "/v1/chat/completions";

// Asked by the two tests that save a provider key rather than in SetUp, so the rest still run
// without a keyring.
bool inKeyring() {
  const char* value = std::getenv("TALVO_TEST_SECRET_SERVICE");
  return value && std::string_view(value) == "keyring";
}

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// For moments with no condition to wait on, such as showing that something did not happen.
void settle() { testsupport::spinFor(std::chrono::milliseconds(30)); }

// Sends the signal straight to the handlers, which also works on an insensitive button, so a test
// that cares whether a button can be used has to check that itself. The click may close the view
// that holds the button, so the button is not touched afterwards.
void click(Gtk::Button& button) {
  g_signal_emit_by_name(button.gobj(), "clicked");
  settle();
}

struct SplitWindow : testsupport::ShownRootView {
  explicit SplitWindow(const std::string& scene, Size size = {1000, 700}) : ShownRootView(scene, size) {
    // The centre and the splits take their client options separately, so both need the loopback
    // server's certificate database before a prompt is sent.
    root->screens().aiCenter().setClientOptions({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
    root->screens().aiSplits().setClientOptions({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()});
    // Waiting here spares the tests from repeating it. It is an EXPECT because ASSERT cannot be
    // used in a constructor.
    EXPECT_TRUE(testsupport::spinUntil([&] { return root->sceneSnapshots().hasRestoredScene(); }));
  }
  BrowserAISplits& splits() { return root->screens().aiSplits(); }

  // Opens the address in a new tab and waits until it has loaded with this title.
  nembra::WebPageModel& openPage(const std::string& address, const std::string& title) {
    root->tabs().openURLInNewTab(url(address));
    // The title alone could match while the page is still loading, so the end of loading is
    // awaited as well.
    EXPECT_TRUE(testsupport::spinUntil([&] {
      auto* page = workspace().tabs().selectedPage();
      return page && page->title() == title && !page->isLoading();
    }));
    return *workspace().tabs().selectedPage();
  }
  // Returned by value, so the id stays usable after another tab is selected or this one is closed.
  UUID selectedTabID() { return workspace().tabs().selectedTab()->id; }
  // Chat with the web held down, as the toolbar's long press calls it.
  TalvoAISplitView& openSplitFromToolbar() {
    // The id is read before the command runs, so the wait and the result both concern the tab that
    // the split was asked for.
    const auto id = selectedTabID();
    root->screens().configurableToolbar().activate(BrowserScreenCommand::chatWithWebInSplit);
    // A split can exist before it is on screen; being mapped is what the tests build on. The
    // returned reference is good while that split stays open.
    EXPECT_TRUE(testsupport::spinUntil([&] { return splits().splitView(id) && splits().splitView(id)->get_mapped(); }));
    return *splits().splitView(id);
  }
  // Looks up through all the parents, so depth does not matter. A GTK widget has one parent at a
  // time, so a true answer also means the web view is not shown in a place outside this holder.
  bool webViewIsIn(nembra::WebPageModel& page, Gtk::Widget& holder) {
    return gtk_widget_is_ancestor(GTK_WIDGET(page.webView()), holder.gobj());
  }
};

class AISplitWindowTest : public ::testing::Test {
protected:
  testsupport::LoopbackServer server;

  void SetUp() override {
    // Saved providers, history and tabs from an earlier test would otherwise be loaded by the next
    // window.
    for (auto key : {TalvoAIStore::providersKey, TalvoAIStore::historyKey, TalvoAIStore::selectedProviderKey,
                     TalvoAIStore::actionsKey, std::string_view(SceneSnapshotKeeper::regularSessionKey)})
      runtime::UserDefaults::standard().remove(key);
    // The link leads to the same address that the scripted model later asks to open.
    server.handle("/a.html", LoopbackResponse::html("<title>Page A</title><p>Herons wade in the shallows.</p>"
                                                    "<a href='/next.html'>Next</a>"));
    server.handle("/b.html", LoopbackResponse::html("<title>Page B</title><p>Owls hunt at night.</p>"));
    server.handle("/next.html", LoopbackResponse::html("<title>Next page</title><p>next</p>"));
    // The chat streams; the browsing agent (its requests carry tools) gets whole answers: asked to
    // read on, it reads the page's links, opens the next one in its hidden page, then finishes.
    server.handle(chatPath, [this](const testsupport::LoopbackRequest& request) {
      // A request without the tools key is a plain chat and gets a streamed answer.
      if (request.body.find("\"tools\"") == std::string::npos)
        return aitest::eventStream({aitest::openAIEvent("Done."), "data: [DONE]\n\n"});
      // The prompt stays in the conversation, so its words alone would bring tool calls in every
      // round. The first request has "Read on" and no tool result, so it gets the calls; the
      // second carries tool results, so it gets "Done." and the exchange ends after two requests.
      const bool opensLink = request.body.find("Read on") != std::string::npos &&
                             request.body.find("\"role\":\"tool\"") == std::string::npos;
      using Json = nlohmann::json;
      Json message = {{"content", "Done."}};
      if (opensLink) {
        // The arguments are JSON text inside a string, not a nested object, which is why the
        // second call's arguments go through dump().
        Json links = {{"name", "get_initial_page_links"}, {"arguments", "{}"}};
        Json function = {{"name", "open_url"}, {"arguments", Json{{"url", server.url("/next.html")}}.dump()}};
        // Both calls go out in one message with ids of their own. Split over two answers they
        // would take a third request, and the hidden page test waits for a count of two.
        Json calls = Json::array({{{"id", "l1"}, {"type", "function"}, {"function", links}},
                                  {{"id", "o1"}, {"type", "function"}, {"function", function}}});
        message = {{"content", nullptr}, {"tool_calls", calls}};
      }
      Json choice = {{"message", message}};
      auto answer = LoopbackResponse::text(Json{{"choices", Json::array({choice})}}.dump());
      answer.contentType = "application/json";
      return answer;
    });
  }

  // The provider is saved through this window's own store, so the window has to exist first. A
  // failed save leaves the flag false and shows up as a wait that runs out.
  void addProvider(SplitWindow& shown) {
    const TalvoAIProvider provider{
        UUID::random(), TalvoAIProviderType::compatible, "Fake", server.httpsURL("/"), {"model-a"}, "model-a"};
    bool saved = false;
    shown.root->aiStore().saveProvider(provider, "sk-split", [&](auto result) { saved = result.has_value(); });
    ASSERT_TRUE(testsupport::spinUntil([&] { return saved; }));
  }
};

} // namespace

// Follows one web view from the page area into the split and back, comparing pointers and widget
// parents so that a rebuilt page would be noticed.
TEST_F(AISplitWindowTest, ThePaneOpensBesideTheSameWebViewAndClosingGivesThePageBackUnreloaded) {
  SplitWindow shown("ai-split-1");
  auto& page = shown.openPage(server.url("/a.html"), "Page A");
  const auto tab = shown.selectedTabID();
  // Taken once the page has loaded, so the check at the end compares against a real count and one
  // more fetch would break it.
  const auto loads = server.requestCount("/a.html");

  auto& split = shown.openSplitFromToolbar();
  // The window is 1000 wide here; the test with a page area of 699 gets a stacked split instead.
  EXPECT_EQ(split.state().axis, TalvoAISplitAxis::sideBySide);
  auto* pane = shown.splits().centerView(tab);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->model().context().url(), *page.currentURL());
  // Read without a further wait: by the time the split is shown, its context already holds the
  // page's text.
  EXPECT_NE(pane->model().context().visibleText.find("Herons"), std::string::npos);
  // The page area's view is the one beside the pane, holding the tab's own web view.
  auto* beside = shown.root->pageArea().shownPageView();
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside, shown.splits().pageView(tab));
  EXPECT_TRUE(shown.webViewIsIn(page, split));
  EXPECT_FALSE(shown.root->pageArea().isShowingHomePlaceholder());
  // Its pane shows no close button of its own; the split's close is the way out.
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::aiCenter));

  click(namedButton(split, "ai.split.close"));
  TALVO_WAIT_UNTIL(!shown.splits().hasSplit(tab));
  auto* alone = shown.root->pageArea().shownPageView();
  ASSERT_NE(alone, nullptr);
  // Compares addresses, so a new page model with the same content would fail.
  EXPECT_EQ(&alone->page(), &page);
  EXPECT_TRUE(shown.webViewIsIn(page, *alone));
  // A reload would reach the server a little later, so the loop runs before the counts are
  // compared.
  settle();
  EXPECT_EQ(server.requestCount("/a.html"), loads);
}

// The two splits get different settings, a moved divider and swapped panes in one and another axis
// in the other, so state leaking between tabs would show.
TEST_F(AISplitWindowTest, EachTabKeepsItsOwnSplitAcrossTabSwitches) {
  SplitWindow shown("ai-split-2");
  shown.openPage(server.url("/a.html"), "Page A");
  const auto first = shown.selectedTabID();
  auto& firstSplit = shown.openSplitFromToolbar();
  firstSplit.stepDivider(1);
  firstSplit.swapPanes();
  shown.openPage(server.url("/b.html"), "Page B");
  const auto second = shown.selectedTabID();
  auto& secondSplit = shown.openSplitFromToolbar();
  secondSplit.toggleAxis();

  // Only the selected tab's split is drawn and takes input; the other stays built.
  EXPECT_FALSE(firstSplit.get_visible());
  EXPECT_TRUE(secondSplit.get_visible());
  // Kept before the switch, to tell the same page view from a new one that looks alike.
  auto* firstPageView = shown.splits().pageView(first);
  shown.workspace().tabs().selectTab(first);
  // Both sides are awaited, since the first split being shown does not yet mean that the second is
  // hidden.
  TALVO_WAIT_UNTIL(firstSplit.get_mapped() && !secondSplit.get_visible());
  EXPECT_EQ(shown.splits().splitView(first), &firstSplit);
  EXPECT_EQ(shown.splits().pageView(first), firstPageView);
  EXPECT_EQ(shown.root->pageArea().shownPageView(), firstPageView);
  // One step of the divider must have left the fraction at 0.6; the tolerance allows for rounding
  // in the floating-point value.
  EXPECT_NEAR(firstSplit.state().splitFraction, 0.6, 1e-9);
  EXPECT_TRUE(firstSplit.state().isSwapped);
  EXPECT_EQ(firstSplit.state().axis, TalvoAISplitAxis::sideBySide);
  EXPECT_EQ(shown.splits().splitView(second)->state().axis, TalvoAISplitAxis::stacked);
}

TEST_F(AISplitWindowTest, PaneLinksLoadBesideItAndClosingTheTabDropsTheAgent) {
  SplitWindow shown("ai-split-3");
  auto& page = shown.openPage(server.url("/a.html"), "Page A");
  const auto tab = shown.selectedTabID();
  // No agent session is handed in here, unlike in the test for an AI tab, so the one found in the
  // pane was made on opening.
  shown.splits().openAISplit(TalvoAIPageContext("Page A", *page.currentURL()), std::nullopt, std::nullopt);
  TALVO_WAIT_UNTIL(shown.splits().splitView(tab) && shown.splits().splitView(tab)->get_mapped());
  // The split made the pane's agent for this tab's page.
  auto* pane = shown.splits().centerView(tab);
  ASSERT_NE(pane, nullptr);
  // A weak pointer watches the agent without keeping it alive; a shared one would make the expiry
  // check below fail.
  std::weak_ptr<TalvoBrowserAgentSession> agent = pane->model().agentSession();
  ASSERT_FALSE(agent.expired());

  shown.splits().openAISplitLink(url(server.url("/next.html")), tab);
  // The page reference dates from before the link, so the wait also shows that the link loaded in
  // the tab's own page and not in a new one.
  TALVO_WAIT_UNTIL(page.title() == "Next page" && !page.isLoading());
  EXPECT_TRUE(shown.splits().hasSplit(tab));
  EXPECT_EQ(shown.root->address().addressText(), server.url("/next.html"));
  EXPECT_TRUE(shown.webViewIsIn(page, *shown.splits().splitView(tab)));

  shown.root->tabs().closeTab(tab);
  // The split has to be gone first, as its pane is what holds the agent.
  TALVO_WAIT_UNTIL(!shown.splits().hasSplit(tab));
  EXPECT_TRUE(agent.expired()) << "nobody keeps a closed tab's agent";
}

TEST_F(AISplitWindowTest, ThePanesAgentOpensALinkInItsHiddenPageAndTheSplitsCloseDropsIt) {
  if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  SplitWindow shown("ai-split-8");
  addProvider(shown);
  auto& page = shown.openPage(server.url("/a.html"), "Page A");
  const auto tab = shown.selectedTabID();
  auto& split = shown.openSplitFromToolbar();
  auto* pane = shown.splits().centerView(tab);
  ASSERT_NE(pane, nullptr);
  // A strong reference on purpose: the agent is asked about its state after the split has been
  // closed.
  const auto agent = pane->model().agentSession();
  ASSERT_TRUE(agent);
  ASSERT_NE(agent->browserToolbox(), nullptr);

  // Asked through the pane's own composer and button.
  namedWidget<Gtk::TextView>(pane->chat(), "ai.chat.prompt").get_buffer()->set_text("Read on from this page.");
  click(namedButton(pane->chat(), "ai.chat.send"));
  // Not responding is also true before the run has begun, and the count reaches two before the
  // last answer has been handled, so neither is enough alone.
  TALVO_WAIT_UNTIL(!pane->model().isResponding() && server.requestCount(chatPath) == 2u);
  EXPECT_TRUE(agent->browserToolbox()->hasBackgroundPage());
  // The single fetch comes from the hidden page; the checks that follow show that the visible page
  // did not move.
  EXPECT_EQ(server.requestCount("/next.html"), 1u);
  // The page beside the pane stayed where it was.
  EXPECT_EQ(page.title(), "Page A");
  EXPECT_TRUE(shown.webViewIsIn(page, split));

  click(namedButton(split, "ai.split.close"));
  TALVO_WAIT_UNTIL(!shown.splits().hasSplit(tab));
  // The session object still lives through the local pointer, so this shows that closing drops the
  // hidden page itself rather than waiting for the session to be destroyed.
  EXPECT_FALSE(agent->browserToolbox()->hasBackgroundPage());
  EXPECT_FALSE(agent->isRunning());
}

TEST_F(AISplitWindowTest, NoSplitOnAnAITabOrWithoutAPage) {
  SplitWindow shown("ai-split-4");
  auto& page = shown.openPage(server.url("/a.html"), "Page A");
  const auto pageTab = shown.selectedTabID();
  const TalvoAIPageContext context("Page A", *page.currentURL());
  shown.root->screens().aiCenter().openAIChatTab(context, std::nullopt, std::nullopt, false);
  // The new AI tab is already selected, so this id differs from the page tab's id read before.
  const auto aiTab = shown.selectedTabID();
  ASSERT_TRUE(shown.root->screens().aiCenter().hasAITab(aiTab));
  // Declared outside the block so that it can be read after the block's strong pointer is gone.
  std::weak_ptr<TalvoBrowserAgentSession> agent;
  {
    auto session =
        makeAgentSession({shown.workspace().tabs(), shown.workspace().siteSettings(), shown.workspace().userScripts()},
                         context, ostrel::TabPrivacy::standard, page, pageTab, {});
    agent = session;
    // The session is moved in, so the test keeps no strong pointer. With no split opened, nothing
    // should hold on to it.
    shown.splits().openAISplit(context, std::nullopt, std::nullopt, std::move(session));
  }
  settle();
  EXPECT_FALSE(shown.splits().hasSplit(aiTab));
  // Nobody keeps the agent.
  EXPECT_TRUE(agent.expired());
  // The toolbar's way in has to refuse an AI tab just as the direct call does.
  shown.root->screens().configurableToolbar().activate(BrowserScreenCommand::chatWithWebInSplit);
  settle();
  EXPECT_FALSE(shown.splits().hasSplit(aiTab));
}

TEST_F(AISplitWindowTest, ANarrowPageAreaStacksTheNewSplitAndWideningKeepsIt) {
  SplitWindow shown("ai-split-5", {699, 700});
  shown.openPage(server.url("/a.html"), "Page A");
  // Waits for the width the page area really got, not the one asked for, because the axis is
  // chosen when the split opens.
  TALVO_WAIT_UNTIL(shown.root->pageArea().widget().get_width() == 699);
  auto& split = shown.openSplitFromToolbar();
  EXPECT_EQ(split.state().axis, TalvoAISplitAxis::stacked);
  // 1100 is wider than the 1000 at which a new split opens side by side, so a split that chose its
  // axis again on resize would change here.
  shown.window->set_default_size(1100, 700);
  TALVO_WAIT_UNTIL(shown.root->pageArea().widget().get_width() == 1100);
  EXPECT_EQ(split.state().axis, TalvoAISplitAxis::stacked);
}

// Follows a custom task from the page tool through the menu and the input panel to the agent of a
// new tab.
TEST_F(AISplitWindowTest, TheTasksToolOpensTheMenuWhoseCustomTaskRunsInANewAITab) {
  if (!inKeyring()) GTEST_SKIP() << "needs tests/support/with-test-keyring.sh";
  SplitWindow shown("ai-split-6");
  addProvider(shown);
  shown.openPage(server.url("/a.html"), "Page A");
  const auto pageTab = shown.selectedTabID();

  shown.root->performPageTool(DesktopPageTool::tasks);
  // The cast gives null both for a panel that is not shown and for one of another type, so the
  // ASSERT covers both.
  auto* menu = dynamic_cast<TalvoTaskMenuView*>(shown.root->panels().shownPanel(BrowserPanel::taskMenu));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(namedButton(*menu, "task.newsAnchor").get_sensitive()) << "the window runs the news anchor";
  click(namedButton(*menu, "task.custom"));
  TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(BrowserPanel::customTask));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::taskMenu));
  auto* input = dynamic_cast<TalvoCustomTaskInputView*>(shown.root->panels().shownPanel(BrowserPanel::customTask));
  ASSERT_NE(input, nullptr);
  // The spaces in front and the line break at the end must be gone from the message checked below.
  input->editor().get_buffer()->set_text("  List the birds on this page.\n");
  click(namedButton(*input, "task.run"));

  // The input panel closing and the new tab being selected are separate effects, so both are
  // awaited.
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::customTask) && shown.selectedTabID() != pageTab);
  const auto aiTab = shown.selectedTabID();
  ASSERT_TRUE(shown.root->screens().aiCenter().hasAITab(aiTab));
  auto* chat = shown.root->screens().aiCenter().tabView(aiTab);
  ASSERT_NE(chat, nullptr);
  EXPECT_NE(chat->model().context().visibleText.find("Herons"), std::string::npos);
  // The tab's agent runs the trimmed instruction.
  ASSERT_TRUE(chat->model().agentSession());
  // Before the run starts the model is not responding either, so a first message is required too.
  TALVO_WAIT_UNTIL(!chat->model().messages().empty() && !chat->model().isResponding());
  EXPECT_EQ(chat->model().messages().front().content, "List the birds on this page.");
  // The instruction lacks "Read on", so the handler answers "Done." in the first round and one
  // request is all there is.
  ASSERT_EQ(server.requestCount(chatPath), 1U);
  EXPECT_NE(server.requests().back().body.find("\"tools\""), std::string::npos);
  EXPECT_NE(server.requests().back().body.find("List the birds on this page."), std::string::npos);
}

// Needs neither pages nor a model: the test plays the task itself by calling the report.
TEST_F(AISplitWindowTest, TheProgressCardFollowsTheScriptedTaskAndItsControls) {
  SplitWindow shown("ai-split-7");
  auto& host = shown.root->screens().aiTasks().task();
  int stops = 0;
  std::optional<TalvoBrowserTaskReport> report;
  // Stands in for the task's work. It keeps the report so the test can send steps by hand, and
  // gives back the function to run on a stop, which here only counts.
  auto body = [&](TalvoBrowserTaskReport given) {
    report = given;
    return std::function<void()>([&] { ++stops; });
  };
  host.start("Scripted task", "Reading the links", body);
  ASSERT_TRUE(shown.root->presentation().isShowing(BrowserPanel::browserTaskProgress));
  auto* card =
      dynamic_cast<TalvoBrowserTaskProgressView*>(shown.root->panels().shownPanel(BrowserPanel::browserTaskProgress));
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(report);
  report->appendStep("Chose 3 links");
  settle();
  // The text given to start counts as the first step, and the appended one follows it.
  EXPECT_EQ(card->shownSteps(), (std::vector<std::string>{"Reading the links", "Chose 3 links"}));
  // On a running task the button stops it, taking the count from 0 to 1, and closes the card.
  click(namedButton(*card, "task.progress.action"));
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::browserTaskProgress));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(shown.root->panels().shownPanel(BrowserPanel::browserTaskProgress), nullptr);

  // The second start calls the body again, which replaces the stored report, so finish reaches the
  // new run.
  host.start("Scripted task", "Reading the links", body);
  report->finish("3 articles");
  settle();
  // The card is looked up again because the first one was gone after the stop.
  card =
      dynamic_cast<TalvoBrowserTaskProgressView*>(shown.root->panels().shownPanel(BrowserPanel::browserTaskProgress));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->progress().status, TalvoBrowserTaskProgress::Status::done);
  click(namedButton(*card, "task.progress.action"));
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::browserTaskProgress));
  // On a finished task the same button only closes the card, so the count stays at 1.
  EXPECT_EQ(stops, 1);
}
