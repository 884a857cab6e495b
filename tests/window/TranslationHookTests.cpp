// The window hands every finished page load to its translation controller.
#include "window/BrowserRootView.h"

#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "translation/WebTranslationController.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// Checks that a page load alone starts translation when the stored preferences enable it for the
// page's site. The choices go into the process-wide defaults before the window exists, the page is
// opened through the address bar, and the test then polls the window's controller on the main
// loop, issuing no translate command.
struct TranslatingWindow : testsupport::ShownRootView {
  TranslatingWindow() : ShownRootView("scene-translation") {}
};

} // namespace

TEST(WindowTranslation, ALoadedPageOfASiteWithTranslationOnStartsItsRun) {
  LoopbackServer server;
  server.handle("/page", LoopbackResponse::html("<title>Page</title><p>Hello</p>"));
  auto& defaults = runtime::UserDefaults::standard();
  defaults.remove(SceneSnapshotKeeper::regularSessionKey);
  // The services are loopback addresses whose certificate the window does not trust: nothing leaves the machine.
  defaults.setString(WebTranslationServices::webTranslateBaseKey, server.httpsURL("/"));
  defaults.setString(WebTranslationServices::translationMemoryBaseKey, server.httpsURL("/"));
  // The key is the bare host; the port in the page's address plays no part in it.
  defaults.setData(WebTranslationDomainPreferences::defaultsKey, R"({"127.0.0.1":{"isEnabled":true}})");

  TranslatingWindow shown;
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  auto& controller = shown.root->translationController();
  // The baseline for the wait below, which must see this state change.
  EXPECT_FALSE(controller.isTranslated());
  shown.root->address().setAddressText(server.url("/page"));
  shown.root->address().submitAddress();
  auto* page = shown.root->workspace().tabs().selectedPage();
  ASSERT_TRUE(page);
  TALVO_WAIT_UNTIL(page->title() == "Page" && !page->isLoading());
  TALVO_WAIT_UNTIL(controller.isTranslated());
  EXPECT_TRUE(controller.isTranslated(page->translation()));

  // The defaults outlive the window, so a preference left here would reach later tests.
  defaults.remove(WebTranslationDomainPreferences::defaultsKey);
}
