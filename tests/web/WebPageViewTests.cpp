/*
 * Drives a web page inside a shown window against loopback servers, and checks what the view
 * passes to its owner, what its error page displays and what still works once the view is off
 * screen or destroyed. Tests make the page first, then the view over it, then load. The view
 * reports into a recording owner, and tests compare its counters and lists. Loads finish
 * asynchronously, so a test runs the main loop until a condition holds before it checks the
 * outcome.
 */
#include "web/WebPageView.h"

#include "language/AppLanguage.h"
#include "runtime/ScopedConnection.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PlainHttpResponder.h"
#include "support/RefusingPort.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "support/FindWidget.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// Searches depth first, starting with the root itself, and returns the first match or null. It
// sees only widgets that are in the tree at the time of the call.
Gtk::Widget* widgetNamed(Gtk::Widget& root, const std::string& name) {
  if (root.get_name().raw() == name) return &root;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = widgetNamed(*child, name)) return found;
  return nullptr;
}

// Everything the view handed to its owner.
struct Calls : WebPageViewOwner {
  // Has to be set before the view reports anything, because each commit is compared with it.
  foundation::UUID tab;
  int loaded = 0;
  // Holds one entry per request, so its size also tells how many requests arrived.
  std::vector<bool> externalPrivateFlags;
  std::vector<std::string> newWindows;
  int commits = 0;
  int scrolls = 0;

  void requestExternalNavigation(const foundation::URL&, const std::optional<foundation::URL>&,
                                 bool isPrivate) override {
    externalPrivateFlags.push_back(isPrivate);
  }
  void requestNewWindow(const foundation::UUID&, const nembra::WebURLRequest& request) override {
    newWindows.push_back(request.url.string());
  }
  // A page's script window is refused, its address noted as a new window asked for.
  WebKitWebView* requestNewWebView(const foundation::UUID&, const nembra::WebViewConfiguration&,
                                   WebKitNavigationAction* action) override {
    newWindows.push_back(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;
  }
  // A commit carrying another tab's id fails the running test right here, even if that test never
  // looks at the commits.
  void shownPageCommitted(const foundation::UUID& id) override {
    EXPECT_EQ(id, tab);
    ++commits;
  }
  void requestContextMenu(const nembra::WebPageContextElement&) override {}
  void pageLoaded(nembra::WebPageModel&) override { ++loaded; }
  void pageScrolled(const foundation::UUID&, const nembra::WebPageScrollSample&) override { ++scrolls; }
};

// A 1x1 PNG.
const std::string
    pixelPNG("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
             "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae"
             "B`\x82",
             67);

// Accepts connections on 127.0.0.1, reads the request and resets the connection.
class ResettingListener {
public:
  ResettingListener() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then writes the chosen
    // port back into the same struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen");
    port = ntohs(address.sin_port);
    // Serves one connection at a time until accept fails, which is how the destructor ends the
    // thread.
    worker = std::thread([this] {
      for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[1024];
        (void)read(connection, buffer, sizeof buffer);
        // Lingering for zero seconds makes close send a reset instead of an orderly end, so the
        // browser sees a broken connection and not an empty reply.
        const linger abort{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(connection);
      }
    });
  }
  // The order matters: shutdown wakes the worker out of a blocking accept, which close alone need
  // not do. The join must come last and cannot be left out, as destroying a joinable thread
  // terminates the program.
  ~ResettingListener() {
    shutdown(listener, SHUT_RDWR);
    close(listener);
    worker.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/page"; }

private:
  int listener = -1;
  int port = 0;
  std::thread worker;
};

// Owns the server, the window, the page and the view for one test. The view refers to both the
// page and `calls`, so it has to be gone before either of them.
struct WebPageViewTest : ::testing::Test {
  LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<Gtk::Box> holderBox;
  Gtk::Box& holder() { return *holderBox; }
  std::unique_ptr<WebPageView> view;
  Calls calls;
  foundation::UUID tab = foundation::UUID::random();

  void SetUp() override {
    server.handle("/one",
                  LoopbackResponse::html("<title>One</title><link rel=icon href=/icon.png><a id=next href=/two>two</a>"
                                         "<a id=blank target=_blank href=/two>new</a>"));
    server.handle("/two", LoopbackResponse::html("<title>Two</title><p>second</p>"));
    server.handle("/icon.png", LoopbackResponse::png(pixelPNG));
    // A held answer is sent only after server.release("/slow"), so a test can decide when the load
    // ends.
    auto slow = LoopbackResponse::html("<title>Slow</title>");
    slow.held = true;
    server.handle("/slow", slow);
    holderBox = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(800, 600);
    window->set_child(*holderBox);
    window->present();
  }
  // Members would otherwise be destroyed in reverse order, taking `calls` away before the view and
  // the page that can still report to it. The view goes first, then the page, then the widgets
  // around them. The parent check covers tests that have already removed or destroyed the view.
  void TearDown() override {
    if (view && view->get_parent()) holder().remove(*view);
    view.reset();
    page.reset();
    window->unset_child();
    holderBox.reset();
    window.reset();
  }

  // Separate from showView so that a test can connect listeners to the page, or load it elsewhere,
  // before a view exists.
  void makePage(sorvane::BrowsingMode mode = sorvane::BrowsingMode::standard()) {
    page = std::make_unique<nembra::WebPageModel>(mode, policy, 100, false, false);
  }
  // `isPrivate` only tells the view; the page's own mode is chosen in makePage, so a private test
  // has to set both.
  void showView(bool isPrivate = false) {
    calls.tab = tab;
    view =
        std::make_unique<WebPageView>(*page, WebPageViewInputs{.owner = calls, .tabID = tab, .isPrivate = isPrivate});
    holder().append(*view);
    // The view listens to most page events only while it is on screen, so a load started before it
    // is mapped could go unheard.
    TALVO_WAIT_UNTIL(view->get_mapped());
  }
  // Counts the load's end as it is reported: a busy machine may hand over its
  // start and end in one turn of the main loop.
  bool loadAndWait(const std::string& address) {
    // True means that the load ended, not that it succeeded: tests also use this for addresses
    // that fail. Waiting for `isLoading` to be false would not be enough, since that already holds
    // before the load begins.
    int ended = 0;
    auto counting = page->events().loadingChanged.connect([&] {
      if (!page->isLoading()) ++ended;
    });
    page->load(url(address));
    const bool done = testsupport::spinUntil([&] { return ended > 0 && !page->isLoading(); });
    // The listener refers to the local counter, so it must be gone before this function returns.
    counting.disconnect();
    return done;
  }
};

TEST_F(WebPageViewTest, LoadAndCommitsReachTheOwner) {
  makePage();
  showView();
  ASSERT_TRUE(loadAndWait(server.url("/one")));
  EXPECT_TRUE(page->shouldRecordCurrentVisit());
  EXPECT_EQ(calls.loaded, 1);
  EXPECT_FALSE(view->isShowingErrorPage());

  // A followed link is a second visit; the commit reaches the owner with the tab.
  const int commitsBefore = calls.commits;
  // The script's own result is ignored; the second load reaching the owner shows that the click
  // worked.
  page->scripts().evaluateScript("document.getElementById('next').click(); return true;", nlohmann::json::object(),
                                 [](auto) {});
  TALVO_WAIT_UNTIL(calls.loaded == 2);
  EXPECT_EQ(page->currentURL()->string(), server.url("/two"));
  EXPECT_TRUE(page->shouldRecordCurrentVisit());
  EXPECT_GT(calls.commits, commitsBefore);
}

TEST_F(WebPageViewTest, ComingOnScreenOverALoadedPageReportsTheLoadOnce) {
  makePage();
  {
    // The page is loaded in a window of its own, with no WebPageView listening, and is taken out
    // again before the view under test adopts it.
    Gtk::Window offscreen;
    nembra::WebViewContainer container(*page, 0);
    offscreen.set_child(container);
    offscreen.present();
    ASSERT_TRUE(loadAndWait(server.url("/two")));
    offscreen.unset_child();
  }
  showView();
  // The finished load is caught up on when the view appears, but the commit happened earlier and
  // is not replayed.
  EXPECT_EQ(calls.loaded, 1);
  EXPECT_EQ(calls.commits, 0);
}

TEST_F(WebPageViewTest, FailedLoadShowsTheErrorPageAndReportsNothing) {
  const testsupport::RefusingPort refusing;
  const std::string closedAddress = refusing.url("/nothing");
  makePage();
  showView();
  // A refused connection ends the load too, so this passes; the failure itself is checked below.
  ASSERT_TRUE(loadAndWait(closedAddress));
  TALVO_WAIT_UNTIL(page->errorMessage().has_value());
  EXPECT_TRUE(view->isShowingErrorPage());
  EXPECT_EQ(calls.loaded, 0);
  const auto& shown = view->errorPage().values();
  // The page shows the address that failed, not what was current before.
  ASSERT_TRUE(shown.url);
  EXPECT_EQ(shown.url->string(), closedAddress);
  EXPECT_FALSE(shown.isRetrying);
}

// A page that allocates without end is ended by the engine at its memory
// limit (low for this test); the tab says so, nothing loads it again, and a
// page of another tab keeps working.
TEST_F(WebPageViewTest, APageOverTheMemoryLimitIsStoppedSaysSoAndIsNotLoadedAgain) {
  // Each step keeps another array of a million numbers and then yields through a timer, so memory
  // climbs in steps and not inside one endless script.
  server.handle("/grows", LoopbackResponse::html("<title>Grows</title><script>const kept = []; let i = 0;"
                                                 "function grow() { kept.push(new Array(1e6).fill(i++)); "
                                                 "setTimeout(grow, 0); } grow();</script>"));
  // The limit applies to pages made while it is set. It is lifted straight after makePage, so
  // `other` below and the pages of later tests do not get it.
  nembra::setPageMemoryLimitForNewPages(300);
  makePage();
  nembra::setPageMemoryLimitForNewPages(std::nullopt);
  showView();
  nembra::WebPageModel other(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  Gtk::Window otherWindow;
  nembra::WebViewContainer otherContainer(other, 0);
  otherWindow.set_child(otherContainer);
  otherWindow.present();

  page->load(url(server.url("/grows")));
  TALVO_WAIT_UNTIL(page->loadError() && page->loadError()->kind == nembra::WebPageErrorKind::memoryLimit);
  TALVO_WAIT_UNTIL(view->isShowingErrorPage());
  auto* message = dynamic_cast<Gtk::Label*>(widgetNamed(*view, "web.errorPage.message"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->get_text().raw(), AppLanguage::localized("webError.memoryLimit"));

  // The other page loads while the stopped one stays stopped.
  int otherEnded = 0;
  auto counting = other.events().loadingChanged.connect([&] {
    if (!other.isLoading()) ++otherEnded;
  });
  other.load(url(server.url("/two")));
  TALVO_WAIT_UNTIL(otherEnded > 0 && other.title() == "Two");
  counting.disconnect();
  // Keeps the main loop running for three seconds, so that an automatic reload would have time to
  // reach the server and raise the count above 1.
  testsupport::spinFor(std::chrono::seconds(3));
  EXPECT_EQ(server.requestCount("/grows"), 1u) << "nothing loads the stopped page again";
  EXPECT_TRUE(view->isShowingErrorPage());
  // Detaches the container from the window while both still exist; they are locals and the
  // container is destroyed first.
  otherWindow.unset_child();
}

TEST_F(WebPageViewTest, HttpsToAPlainHttpServerSaysTheSiteOffersNoSecureConnection) {
  testsupport::PlainHttpResponder plain;
  makePage();
  showView();
  // The address asks for https, but the server answers in plain text, so the handshake cannot
  // complete.
  ASSERT_TRUE(loadAndWait(plain.url("https")));
  TALVO_WAIT_UNTIL(view->isShowingErrorPage());
  EXPECT_EQ(view->errorPage().values().errorKind, nembra::WebPageErrorKind::tlsHandshake);
  auto* message = dynamic_cast<Gtk::Label*>(widgetNamed(*view, "web.errorPage.message"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->get_text().raw(), AppLanguage::localized("webError.tlsHandshake"));
  // The site presented no certificate here, so the message must not blame one.
  EXPECT_NE(message->get_text().raw(), AppLanguage::localized("webError.certificate"));

  // The page's own retry button reaches the server again and words the failure the same.
  auto* retry = dynamic_cast<Gtk::Button*>(widgetNamed(*view, "web.errorPage.retry"));
  ASSERT_NE(retry, nullptr);
  // The first attempt has already been counted, so the retry is recognised by a rise above this
  // number.
  const int answered = plain.answered();
  ASSERT_FALSE(page->currentURL()) << "nothing was committed: a retry must load the failed address itself";
  retry->activate();
  // This wait has to come first: the error left by the first attempt would satisfy the next one
  // before the retry had begun.
  TALVO_WAIT_UNTIL(plain.answered() > answered);
  TALVO_WAIT_UNTIL(!page->isLoading() && page->loadError().has_value());
  EXPECT_EQ(page->loadError()->kind, nembra::WebPageErrorKind::tlsHandshake);
  // Reads the label found before the retry, so the error page has to keep the same widget across
  // attempts.
  EXPECT_EQ(message->get_text().raw(), AppLanguage::localized("webError.tlsHandshake"));
}

// An address typed without a scheme falls back to plain http when the secure attempt finds a plain server.
TEST_F(WebPageViewTest, ATypedAddressWithoutTLSFallsBackToPlainHttpOnce) {
  testsupport::PlainHttpResponder plain;
  makePage();
  showView();
  // Counted by hand because loadAndWait takes a single address and cannot pass a fallback.
  int ended = 0;
  auto counting = page->events().loadingChanged.connect([&] {
    if (!page->isLoading()) ++ended;
  });
  // The second address is the fallback, tried when the first finds no TLS.
  page->load(url(plain.url("https", "/typed")), url(plain.url("http", "/typed")));
  // The secure attempt commits nothing, so a current URL appears only once the plain address has
  // answered.
  TALVO_WAIT_UNTIL(page->currentURL() && !page->isLoading());
  counting.disconnect();
  EXPECT_EQ(page->currentURL()->string(), plain.url("http", "/typed"));
  EXPECT_FALSE(page->loadError());
  EXPECT_FALSE(view->isShowingErrorPage());
  EXPECT_EQ(ended, 1) << "the failed secure attempt is no load of its own";
  // At least one connection for the failed handshake and one for the plain page; the engine may
  // open more.
  EXPECT_GE(plain.answered(), 2);
  EXPECT_TRUE(page->shouldRecordCurrentVisit());

  // Without a fallback (an address typed with https://) the failure stays.
  ASSERT_TRUE(loadAndWait(plain.url("https", "/explicit")));
  TALVO_WAIT_UNTIL(view->isShowingErrorPage());
  EXPECT_EQ(page->loadError()->kind, nembra::WebPageErrorKind::tlsHandshake);
  // A failed load leaves the current URL at the last page that was committed.
  EXPECT_EQ(page->currentURL()->string(), plain.url("http", "/typed"));
}

// A certificate the site presented is never a reason to drop to plain http.
TEST_F(WebPageViewTest, AnUntrustedCertificateIsNeverDowngraded) {
  LoopbackServer secure;
  secure.handle("/page", LoopbackResponse::html("<title>Secure</title>"));
  makePage();
  showView();
  // The fallback serves the same path over plain http, so a downgrade would work and raise the
  // request count checked below from zero.
  page->load(url(secure.httpsURL("/page")), url(secure.url("/page")));
  TALVO_WAIT_UNTIL(view->isShowingErrorPage());
  EXPECT_EQ(page->loadError()->kind, nembra::WebPageErrorKind::certificate);
  EXPECT_EQ(secure.requestCount("/page"), 0u);
}

TEST_F(WebPageViewTest, EveryLoopbackFailureShowsTheFullPageWithItsMessageAndAReadyGame) {
  const testsupport::RefusingPort refusing;
  const std::string closedAddress = refusing.url("/nothing");
  ResettingListener resetting;
  testsupport::PlainHttpResponder plain;
  makePage();
  showView();
  // The three addresses fail in different ways: refused, reset after the request, and answered
  // without TLS. One page and one view go through them in turn, so each failure also has to
  // replace what the previous one displayed.
  for (const auto& address : {closedAddress, resetting.url(), plain.url("https")}) {
    ASSERT_TRUE(loadAndWait(address)) << address;
    TALVO_WAIT_UNTIL(view->isShowingErrorPage());
    // The kind is taken from the page instead of being listed per address; what is checked is that
    // the page, the error view and the label agree on it.
    const auto kind = page->loadError()->kind;
    EXPECT_EQ(view->errorPage().values().errorKind, kind) << address;
    auto* message = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*view, "web.errorPage.message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->get_text().raw(), AppLanguage::localized(TalvoWebErrorView::messageKey(kind))) << address;
    auto* shownAddress = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*view, "web.errorPage.address"));
    ASSERT_NE(shownAddress, nullptr);
    EXPECT_EQ(shownAddress->get_text().raw(), address);
    // Drawable means both visible and mapped, so a part that exists but sits in a hidden parent
    // fails. The first lookup guards the second against null.
    for (const char* part : {"web.errorPage.mark", "web.errorPage.title", "web.errorPage.retry",
                             "web.errorPage.game.start", "web.errorPage.game.surface"})
      EXPECT_TRUE(testsupport::findWidget(*view, part) && testsupport::findWidget(*view, part)->is_drawable())
          << part << " at " << address;
    EXPECT_EQ(view->errorPage().game().status, MonkeyRunGame::Status::ready);
  }
}

TEST_F(WebPageViewTest, APageThatRecoversAndFailsAgainStartsANewGame) {
  const testsupport::RefusingPort refusing;
  const std::string closedAddress = refusing.url("/nothing");
  makePage();
  showView();
  ASSERT_TRUE(loadAndWait(closedAddress));
  TALVO_WAIT_UNTIL(view->isShowingErrorPage());
  auto* start = dynamic_cast<Gtk::Button*>(testsupport::findWidget(*view, "web.errorPage.game.start"));
  ASSERT_NE(start, nullptr);
  // Moves the game out of its ready state; otherwise finding it ready after the second failure
  // would prove nothing.
  start->activate();
  TALVO_WAIT_UNTIL(view->errorPage().game().status == MonkeyRunGame::Status::running);

  ASSERT_TRUE(loadAndWait(server.url("/one")));
  TALVO_WAIT_UNTIL(!view->isShowingErrorPage());
  ASSERT_TRUE(loadAndWait(closedAddress));
  TALVO_WAIT_UNTIL(view->isShowingErrorPage());
  EXPECT_EQ(view->errorPage().game().status, MonkeyRunGame::Status::ready);
  // The pointer dates from the first failure, so the button has to be the same widget, shown again
  // after it was used.
  EXPECT_TRUE(start->get_visible());
}

TEST(TalvoWebErrorViewTexts, EveryKindHasItsOwnMessageInEnglishAndChinese) {
  using K = nembra::WebPageErrorKind;
  // The loop covers only the kinds listed here, so a new kind needs its own row to be checked.
  const std::pair<K, const char*> rows[] = {
      {K::offline, "webError.offline"},
      {K::siteNotFound, "webError.siteNotFound"},
      {K::connectionRefused, "webError.connectionRefused"},
      {K::timedOut, "webError.timedOut"},
      {K::connectionReset, "webError.connectionReset"},
      {K::unreachable, "webError.unreachable"},
      {K::certificate, "webError.certificate"},
      {K::tlsHandshake, "webError.tlsHandshake"},
      {K::memoryLimit, "webError.memoryLimit"},
      {K::unresponsive, "webError.unresponsive"},
      {K::generic, "webError.generic"},
  };
  std::set<std::string> english;
  for (const auto& [kind, key] : rows) {
    EXPECT_EQ(TalvoWebErrorView::messageKey(kind), key);
    EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << key;
    // A Chinese text equal to the English one is taken as a missing translation.
    EXPECT_NE(AppLanguage::localizedIn("zh-Hans", key), AppLanguage::localizedIn("en", key))
        << key << " has no Chinese text";
    english.insert(AppLanguage::localizedIn("en", key));
  }
  // The set drops duplicates, so two kinds with the same English wording would leave it with 10
  // entries for the 11 rows.
  EXPECT_EQ(english.size(), std::size(rows)) << "no two kinds share a message";
  for (const char* key : {"webError.gameStart", "webError.gameOver", "webError.gameHint", "webError.gameRestartHint",
                          "webError.gameAccessibilityLabel"}) {
    EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << key;
    EXPECT_NE(AppLanguage::localizedIn("zh-Hans", key), AppLanguage::localizedIn("en", key))
        << key << " has no Chinese text";
  }
}

TEST_F(WebPageViewTest, PrivateTabFlagsExternalRequests) {
  makePage(sorvane::BrowsingMode::privateSession(foundation::UUID::random()));
  showView(true);
  ASSERT_TRUE(loadAndWait(server.url("/one")));
  // A mailto address is nothing the page can load, so it goes to the owner as an external request.
  page->scripts().evaluateScript("location.href = 'mailto:someone@example.com'; return true;", nlohmann::json::object(),
                                 [](auto) {});
  TALVO_WAIT_UNTIL(!calls.externalPrivateFlags.empty());
  EXPECT_TRUE(calls.externalPrivateFlags[0]);
}

TEST_F(WebPageViewTest, TargetBlankLinkBecomesANewWindowRequest) {
  makePage();
  showView();
  ASSERT_TRUE(loadAndWait(server.url("/one")));
  page->scripts().evaluateScript("document.getElementById('blank').click(); return true;", nlohmann::json::object(),
                                 [](auto) {});
  TALVO_WAIT_UNTIL(!calls.newWindows.empty());
  // Both kinds of new window request are noted in the same list, so this holds whichever one the
  // link causes.
  EXPECT_EQ(calls.newWindows[0], server.url("/two"));
}

TEST_F(WebPageViewTest, OffScreenPageKeepsOnlyTheExternalAnswer) {
  makePage();
  showView();
  // Leaving the box unmaps the view but does not destroy it, which is enough to drop the listeners
  // checked below.
  holder().remove(*view);
  EXPECT_FALSE(page->events().externalNavigationRequested.empty());
  EXPECT_TRUE(page->events().newWindowRequested.empty());
  EXPECT_TRUE(page->events().newWebViewRequested.empty());
  EXPECT_TRUE(page->events().contextMenuRequested.empty());
  // Emitting the event directly calls its listeners at once, so no wait is needed. The flag is
  // false because showView was called with its default.
  page->events().externalNavigationRequested.emit(url("mailto:a@example.com"), std::nullopt);
  EXPECT_EQ(calls.externalPrivateFlags, std::vector<bool>{false});

  // The answer outlives the view that gave it.
  view.reset();
  // The remaining listener has to work without the view. It still reports to `calls`, which
  // therefore has to outlive the page.
  page->events().externalNavigationRequested.emit(url("mailto:a@example.com"), std::nullopt);
  EXPECT_EQ(calls.externalPrivateFlags.size(), 2u);
}

// A happening has any number of listeners: the shown view hears a commit and a
// scroll beside a listener connected before it, and after it is unmapped only the
// other listener hears them.
TEST_F(WebPageViewTest, ShownViewHearsHappeningsBesideOtherListeners) {
  makePage();
  int otherCommits = 0;
  int otherScrolls = 0;
  runtime::ConnectionSet other;
  other += page->events().navigationCommitted.connect([&] { ++otherCommits; });
  other += page->events().verticallyScrolled.connect([&](const nembra::WebPageScrollSample&) { ++otherScrolls; });
  // Far taller than the 600 pixel window, so jumping to the bottom really scrolls.
  server.handle("/long", LoopbackResponse::html("<title>Long</title><div style='height:5000px'>long</div>"));
  showView();
  ASSERT_TRUE(loadAndWait(server.url("/long")));
  TALVO_WAIT_UNTIL(calls.commits == 1 && otherCommits == 1);
  page->scripts().jumpToBottom();
  TALVO_WAIT_UNTIL(calls.scrolls > 0 && otherScrolls > 0);

  holder().remove(*view);
  // One jump may report any number of scrolls, so the count is noted here and only has to stay
  // unchanged.
  const int shownScrolls = calls.scrolls;
  ASSERT_TRUE(loadAndWait(server.url("/one")));
  // Waiting for the other listener shows that the second commit was announced, so the view's count
  // of 1 means it did not hear it and not that it came too early.
  TALVO_WAIT_UNTIL(otherCommits == 2);
  EXPECT_EQ(calls.commits, 1);
  EXPECT_EQ(calls.scrolls, shownScrolls);
}

// The window hears of a load that ended off screen once the page is shown (its visit is the workspace's).
TEST_F(WebPageViewTest, LoadEndingWhileOffScreenIsReportedOnceShown) {
  makePage();
  showView();
  holder().remove(*view);
  page->load(url(server.url("/slow")));
  // The request must have arrived before it is released, so that the load is certainly under way
  // with the view off screen.
  TALVO_WAIT_UNTIL(page->isLoading() && server.requestCount("/slow") > 0);
  server.release("/slow");
  TALVO_WAIT_UNTIL(!page->isLoading());
  EXPECT_EQ(calls.loaded, 0);
  // Putting the same view back maps it again, and that makes it report the load it missed.
  holder().append(*view);
  TALVO_WAIT_UNTIL(calls.loaded == 1);
}

TEST_F(WebPageViewTest, InertPageTakesNoInput) {
  makePage();
  showView();
  // A widget that cannot be a target is skipped when GTK looks for what lies under the pointer.
  // Both the view and the web view inside it are switched off, and the inner one has to come back
  // when inertness ends.
  view->setInert(true);
  EXPECT_FALSE(gtk_widget_get_can_target(GTK_WIDGET(page->webView())));
  EXPECT_FALSE(view->get_can_target());
  view->setInert(false);
  EXPECT_TRUE(gtk_widget_get_can_target(GTK_WIDGET(page->webView())));
}

} // namespace
