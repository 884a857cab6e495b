// How loads end in a real window, with real keys through the X server: every
// failed load settles on the error page, Escape stops a load and leaves the tab
// on the page still shown, a hung page says so and can be left, and a page
// stopped for its memory loads again with Reload.
#include <gtest/gtest.h>

#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "chrome/toolbar/DesktopAddressTextField.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "language/AppLanguage.h"
#include "nembra/WebEngineDefaults.h"
#include "nembra/WebPageModel.h"
#include "palvik/Tooltip.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PlainHttpResponder.h"
#include "support/RefusingPort.h"
#include "support/ShownRootView.h"
#include "support/WebProcesses.h"
#include "support/WindowMenuKeys.h"
#include "support/Xdotool.h"
#include "web/WebPageView.h"
#include "window/BrowserAddressSuggestions.h"
#include "window/SceneSnapshotKeeper.h"

#include <functional>

// Last: the X headers' macros would clash with the project's names.
#include <gdk/x11/gdkx.h>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// Its title first, then a script that never yields: the page stays loading and its process stops answering.
const char* const hungPage = "<title>Hung</title><script>setTimeout(() => { for (;;) {} }, 0);</script>";

struct PageLoadingWindowTest : ::testing::Test {
  LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/alpha", LoopbackResponse::html("<title>Alpha</title><p>a</p>"));
    server.handle("/next", LoopbackResponse::html("<title>Next</title><p>n</p>"));
    server.handle("/slow", LoopbackResponse::never());
    server.handle("/hang", LoopbackResponse::html(hungPage));
    // A scene of each test's own: a shared one restores the last test's tab, whose server is gone.
    shown = std::make_unique<testsupport::ShownRootView>(
        std::string("page-loading-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TALVO_WAIT_UNTIL(root().sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  nembra::WebPageModel* page() { return root().workspace().tabs().selectedPage(); }
  WebPageView* pageView() { return root().pageArea().shownPageView(); }
  void type(const std::string& text) {
    root().address().setAddressText(text);
    root().address().submitAddress();
  }
  bool shows(const std::string& address) {
    auto* current = page();
    return current && current->currentURL() && current->currentURL()->string() == address && !current->isLoading();
  }
  void open(const std::string& path) {
    type(server.url(path));
    TALVO_WAIT_UNTIL(shows(server.url(path)));
  }
  Gtk::Button& reloadButton() { return testsupport::namedButton(root().desktopToolbar(), "desktop.reload"); }
  // The toolbar's Reload (not Stop), able to run, with no progress shown.
  bool toolbarOffersReload() {
    auto& reload = reloadButton();
    return reload.get_sensitive() &&
           palvik::tooltipText(reload).raw() == AppLanguage::localized("toolbar.action.refresh") &&
           !root().desktopToolbar().loadingBarForTesting().get_visible();
  }
  bool errorPageOffersTryAgain() {
    auto* view = pageView();
    return view && view->isShowingErrorPage() &&
           testsupport::namedButton(*view, "web.errorPage.retry").get_sensitive() &&
           !view->errorPage().values().isRetrying;
  }
  std::string errorTitle() {
    return testsupport::namedWidget<Gtk::Label>(*pageView(), "web.errorPage.title").get_text().raw();
  }
  // Real keys go to this window, the keys inside it on `focus`.
  void giveKeysTo(GtkWidget* focus) {
    const auto xid = std::to_string(gdk_x11_surface_get_xid(shown->window->get_surface()->gobj()));
    ASSERT_TRUE(testsupport::xdotool({"windowfocus", "--sync", xid}));
    TALVO_WAIT_UNTIL(shown->window->is_active());
    gtk_widget_grab_focus(focus);
    // An entry hands the keys to the text inside it.
    auto* root = GTK_ROOT(shown->window->gobj());
    TALVO_WAIT_UNTIL(gtk_root_get_focus(root) &&
                     (gtk_root_get_focus(root) == focus || gtk_widget_is_ancestor(gtk_root_get_focus(root), focus)));
  }
  void press(const std::string& key) { ASSERT_TRUE(testsupport::xdotool({"key", key})); }
};

// Whatever way a load fails (a host in its own script typed as a person types
// it, its punycode form, a secure attempt that falls back to plain http, a
// redirect on the way), it ends on the error page: Reload and Try Again work
// and nothing is shown loading.
TEST_F(PageLoadingWindowTest, EveryFailedLoadEndsOnTheErrorPageWithReloadAndTryAgain) {
  testsupport::PlainHttpResponder plain;
  const testsupport::RefusingPort refusing;
  const std::string refusingAddress = "http://127.0.0.1:" + std::to_string(refusing.port());
  // A secure address written as typed addresses are (no path) redirects to a closed port.
  server.handle("/", LoopbackResponse::redirect(refusing.url("/gone")));
  const std::string secureHost = "https://127.0.0.1:" + std::to_string(server.port(LoopbackServer::Scheme::https));
  struct Case {
    const char* name;
    std::function<void()> load;
    nembra::WebPageErrorKind kind;
  };
  const auto typedWithFallback = [this](const std::string& secure, const std::string& plainAddress) {
    return [this, secure, plainAddress] {
      page()->load(*foundation::URL::parse(secure), *foundation::URL::parse(plainAddress));
    };
  };
  const Case cases[] = {
      {"a host in its own script", [this] { type("例子.测试"); }, nembra::WebPageErrorKind::siteNotFound},
      {"a host in punycode", [this] { type("xn--fsqu00a.xn--g6w251d"); }, nembra::WebPageErrorKind::siteNotFound},
      {"no secure connection, then plain http refused",
       typedWithFallback("https://127.0.0.1:" + std::to_string(plain.port()), refusingAddress),
       nembra::WebPageErrorKind::connectionRefused},
      {"a redirect of the secure attempt", typedWithFallback(secureHost, refusingAddress),
       nembra::WebPageErrorKind::connectionRefused},
  };
  open("/alpha");
  webkit_network_session_allow_tls_certificate_for_host(webkit_web_view_get_network_session(page()->webView()),
                                                        LoopbackServer::certificate(), "127.0.0.1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.load();
    TALVO_WAIT_UNTIL(page()->loadError() && !page()->isLoading());
    EXPECT_EQ(page()->loadError()->kind, c.kind);
    TALVO_WAIT_UNTIL(errorPageOffersTryAgain());
    EXPECT_TRUE(toolbarOffersReload());
    // Reload tries the failed address again and settles the same way.
    const auto failed = page()->loadError()->address;
    g_signal_emit_by_name(reloadButton().gobj(), "clicked");
    EXPECT_FALSE(page()->loadError()) << "Reload started no load";
    TALVO_WAIT_UNTIL(page()->loadError() && page()->loadError()->address == failed && !page()->isLoading());
    TALVO_WAIT_UNTIL(errorPageOffersTryAgain() && toolbarOffersReload());
  }
}

// Escape stops a load from the page, and from the address field once it shows
// the tab's address again; the tab is then the page still shown, not the
// address that never loaded.
TEST_F(PageLoadingWindowTest, EscapeStopsALoadAndTheTabStaysOnThePageShown) {
  open("/alpha");
  auto& field = root().desktopToolbar().addressField();
  enum class Keys { onPage, inField };
  for (const auto keys : {Keys::onPage, Keys::inField}) {
    SCOPED_TRACE(keys == Keys::onPage ? "keys on the page" : "keys in the address field");
    const auto asked = server.requestCount("/slow");
    type(server.url("/slow"));
    TALVO_WAIT_UNTIL(server.requestCount("/slow") > asked && page()->isLoading());
    if (keys == Keys::onPage) {
      giveKeysTo(GTK_WIDGET(page()->webView()));
    } else {
      root().commands().activate(BrowserWindowCommand::focusAddress);
      TALVO_WAIT_UNTIL(field.get_mapped());
      giveKeysTo(GTK_WIDGET(field.gobj()));
      press("k");
      TALVO_WAIT_UNTIL(field.get_text().raw() == "k" && root().address().suggestions().isShown());
      // The first Escape puts the shown address back, offering nothing for what was typed; the load goes on.
      press("Escape");
      TALVO_WAIT_UNTIL(field.get_text().raw() == server.url("/slow"));
      EXPECT_FALSE(root().address().suggestions().isShown());
      EXPECT_TRUE(page()->isLoading());
      EXPECT_TRUE(field.holdsFocus());
    }
    press("Escape");
    TALVO_WAIT_UNTIL(!page()->isLoading());
    TALVO_WAIT_UNTIL(root().address().addressText() == server.url("/alpha"));
    EXPECT_EQ(root().workspace().tabs().selectedTab()->url->string(), server.url("/alpha"));
    TALVO_WAIT_UNTIL(root().windowTitle() == "Alpha \u2014 TalvoBrowser");
    EXPECT_FALSE(page()->loadError());
    EXPECT_TRUE(toolbarOffersReload());
  }
}

// A page whose script never yields: the tab says it does not answer and offers
// to stop it; Back, Reload and a typed address end the hung process and go
// where they were asked to.
TEST_F(PageLoadingWindowTest, AHungPageSaysSoAndBackReloadOrAnAddressLeaveIt) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    std::string lands; // the path loaded after the hung page
  };
  const Case cases[] = {
      {"Back", [this] { root().commands().activate(SelectedTabCommand::goBack); }, "/alpha"},
      {"a typed address", [this] { type(server.url("/next")); }, "/next"},
      {"Reload", [this] { root().commands().activate(SelectedTabCommand::reload); }, "/hang"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open("/alpha");
    const auto hangRequests = server.requestCount("/hang");
    type(server.url("/hang"));
    TALVO_WAIT_UNTIL(page()->title() == "Hung");
    const auto before = testsupport::webProcesses();
    TALVO_WAIT_UNTIL(testsupport::busyWebProcess(before) != 0);
    const auto landRequests = server.requestCount(c.lands);
    c.leave();
    if (c.lands == "/hang") {
      TALVO_WAIT_UNTIL(server.requestCount(c.lands) > landRequests);
    } else {
      TALVO_WAIT_UNTIL(shows(server.url(c.lands)));
      EXPECT_TRUE(page()->isResponsive());
    }
    EXPECT_GT(server.requestCount("/hang"), hangRequests);
  }

  // Hung again: input the page cannot take makes the engine find it hung, and the tab says so.
  TALVO_WAIT_UNTIL(page()->title() == "Hung");
  auto* web = GTK_WIDGET(page()->webView());
  giveKeysTo(web);
  press("a");
  TALVO_WAIT_UNTIL(pageView() && pageView()->isShowingUnresponsiveNotice());
  EXPECT_EQ(testsupport::namedWidget<Gtk::Label>(*pageView(), "web.unresponsiveNotice.message").get_text().raw(),
            AppLanguage::localized("web.unresponsive.message"));
  testsupport::namedButton(*pageView(), "web.unresponsiveNotice.stop").activate();
  TALVO_WAIT_UNTIL(page()->loadError() && page()->loadError()->kind == nembra::WebPageErrorKind::unresponsive);
  TALVO_WAIT_UNTIL(errorPageOffersTryAgain() && toolbarOffersReload());
  EXPECT_FALSE(pageView()->isShowingUnresponsiveNotice());
  EXPECT_EQ(errorTitle(), AppLanguage::localized("webError.stoppedTitle"));
}

// A page stopped for its memory did open: the error page says it was stopped,
// and Reload, Ctrl+R among its keys, loads it again.
TEST_F(PageLoadingWindowTest, APageStoppedForItsMemoryLoadsAgainWithReload) {
  int served = 0;
  server.handle("/grows", [&served](const testsupport::LoopbackRequest&) {
    // Only the first visit grows without end.
    if (served++ > 0) return LoopbackResponse::html("<title>Again</title><p>calm</p>");
    return LoopbackResponse::html("<title>Grows</title><script>const kept = []; let i = 0;"
                                  "function grow() { kept.push(new Array(1e6).fill(i++)); "
                                  "setTimeout(grow, 0); } grow();</script>");
  });
  testsupport::WindowMenuKeys keys(*shown->window);
  // The new tab's page is made with the lower limit.
  nembra::setPageMemoryLimitForNewPages(300);
  root().commands().activate(BrowserWindowCommand::newTab);
  type(server.url("/grows"));
  nembra::setPageMemoryLimitForNewPages(std::nullopt);
  TALVO_WAIT_UNTIL(page()->loadError() && page()->loadError()->kind == nembra::WebPageErrorKind::memoryLimit);
  TALVO_WAIT_UNTIL(errorPageOffersTryAgain() && toolbarOffersReload());
  EXPECT_EQ(errorTitle(), AppLanguage::localized("webError.stoppedTitle"));

  giveKeysTo(GTK_WIDGET(root().desktopToolbar().addressButtonForTesting().gobj()));
  press("ctrl+r");
  TALVO_WAIT_UNTIL(shows(server.url("/grows")) && page()->title() == "Again");
  EXPECT_FALSE(page()->loadError());
  EXPECT_EQ(served, 2);
}

} // namespace
