// Closing a tab in a real window ends its page: a page whose script never
// yields, after Back, Reload or another address were tried in its tab, loses
// its web process once the tab closes, and the window's other tabs go on.
#include "runtime/UserDefaults.h"
#include "support/FinalizationWatch.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/WebProcesses.h"
#include "window/SceneSnapshotKeeper.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;

struct TabClosingWindowTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/alpha", LoopbackResponse::html("<title>Alpha</title><p>a</p>"));
    server.handle("/bravo", LoopbackResponse::html("<title>Bravo</title><p>b</p>"));
    // Says so just before its script stops yielding: the load alone costs a new process as much time as the test
    // waits for, and an address typed before the loop began would leave a page that answers.
    server.handle("/hang", LoopbackResponse::html("<title>Hang</title><script>addEventListener('load', () => "
                                                  "setTimeout(() => { document.title = 'Hung'; "
                                                  "setTimeout(() => { for (;;) {} }, 0); }, 50));</script>"));
    shown = std::make_unique<testsupport::ShownRootView>(
        std::string("tab-closing-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TALVO_WAIT_UNTIL(root().sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  nembra::WebPageModel* page() { return shown->workspace().tabs().selectedPage(); }
  void type(const std::string& text) {
    root().address().setAddressText(text);
    root().address().submitAddress();
  }
  bool shows(const std::string& address, const std::string& title) {
    auto* current = page();
    return current && current->currentURL() && current->currentURL()->string() == address && current->title() == title;
  }
  // The window's own command, as its menu item or key runs it.
  bool run(const char* action) { return gtk_widget_activate_action(GTK_WIDGET(root().gobj()), action, nullptr); }
};

} // namespace

TEST_F(TabClosingWindowTest, AClosedTabEndsItsHungPageWhateverWasTriedInIt) {
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha"), "Alpha"));
  enum class Ask { back, reload, typed };
  for (const auto& [ask, name] :
       {std::pair{Ask::back, "back"}, std::pair{Ask::reload, "reload"}, std::pair{Ask::typed, "typed"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(run("win.new-tab"));
    type(server.url("/alpha"));
    TALVO_WAIT_UNTIL(shows(server.url("/alpha"), "Alpha") && !page()->isLoading());
    type(server.url("/hang"));
    TALVO_WAIT_UNTIL(shows(server.url("/hang"), "Hung"));
    const auto hanging = testsupport::webProcesses();
    int busy = 0;
    TALVO_WAIT_UNTIL((busy = testsupport::busyWebProcess(hanging)) != 0);
    if (ask == Ask::typed)
      type(server.url("/bravo"));
    else
      ASSERT_TRUE(run(ask == Ask::back ? "tab.go-back" : "tab.reload"));
    const auto tabs = shown->workspace().tabs().session().tabs().size();
    testsupport::FinalizationWatch view(page()->webView());
    ASSERT_TRUE(run("tab.close-tab"));
    // A loaded page is asked before its tab goes: the close may come a moment later.
    TALVO_WAIT_UNTIL(shown->workspace().tabs().session().tabs().size() == tabs - 1);
    TALVO_WAIT_UNTIL(view.finalized());
    TALVO_WAIT_UNTIL(!testsupport::webProcesses().contains(busy));
  }
  // The first tab's page still answers.
  TALVO_WAIT_UNTIL(shows(server.url("/alpha"), "Alpha"));
  type(server.url("/bravo"));
  TALVO_WAIT_UNTIL(shows(server.url("/bravo"), "Bravo"));
}
