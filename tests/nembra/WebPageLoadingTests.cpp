// Loading, navigation, published state, errors, windows, downloads and the
// handlers a page calls.
#include "runtime/ScopedConnection.h"
#include "support/PlainHttpResponder.h"
#include "support/RefusingPort.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"

#include <fmt/format.h>

#include <fstream>

using namespace pagetest;

namespace {

// What happened to a page has listeners and no answer; what it asks has one answer and no listeners.
template <class Event>
concept Answerable = requires(Event& event) { nembra::answerWith(event, {}); };
// Holds when connect() accepts a listener that takes any arguments, so the event's own signature
// does not matter. The expression is only checked by the compiler; nothing is connected.
template <class Event>
concept Connectable = requires(Event& event) { event.connect([](auto&&...) {}); };
using Events = nembra::WebPageEvents;
// Both halves are asserted, so an event that gains an answer or loses its listeners breaks the
// build instead of a test run.
static_assert(!Answerable<decltype(Events::navigationCommitted)> && Connectable<decltype(Events::navigationCommitted)>);
static_assert(!Answerable<decltype(Events::verticallyScrolled)> && Connectable<decltype(Events::verticallyScrolled)>);
static_assert(!Answerable<decltype(Events::downloadStarted)> && Connectable<decltype(Events::downloadStarted)>);
// The reverse for questions: with several listeners it would be unclear whose answer counts, so
// connect() must not compile.
static_assert(Answerable<decltype(Events::newWindowRequested)> && !Connectable<decltype(Events::newWindowRequested)>);
static_assert(Answerable<decltype(Events::userAgentAsked)> && !Connectable<decltype(Events::userAgentAsked)>);

} // namespace

// Walks one page through load, Back, Forward and reload, checking the published state at each
// stop. The order matters, as the later steps use the history that the first two loads leave.
TEST_F(PageTest, LoadsPublishStateAndNavigateBackAndForward) {
  server.handle("/one", LoopbackResponse::html("<title>One</title><a id=a href='/two'>two</a>"));
  server.handle("/two", LoopbackResponse::html("<title>Two</title>"));
  int titleChanges = 0, commits = 0;
  page->events().titleChanged.connect([&] { ++titleChanges; });
  runtime::ScopedConnection counting = page->events().navigationCommitted.connect([&] { ++commits; });
  EXPECT_FALSE(page->currentURL());
  EXPECT_FALSE(page->isLoading());

  ASSERT_TRUE(shown->loadAndWait(server.url("/one")));
  // Waited for rather than expected, because the title can reach the model after the load has
  // finished.
  TALVO_WAIT_UNTIL(page->title() == "One");
  EXPECT_EQ(page->currentURL(), url(server.url("/one")));
  EXPECT_EQ(page->sessionRestorationURL(), url(server.url("/one")));
  EXPECT_TRUE(page->shouldRecordCurrentVisit());
  EXPECT_DOUBLE_EQ(page->estimatedProgress(), 1.0);
  EXPECT_FALSE(page->errorMessage());
  // A load may change the title more than once, so only a lower bound holds here, while one load
  // commits exactly once.
  EXPECT_GE(titleChanges, 1);
  EXPECT_EQ(commits, 1);
  // Kept to show that a new document raises the revision by exactly one.
  const int revision = page->documentRevision();

  ASSERT_TRUE(shown->loadAndWait(server.url("/two")));
  EXPECT_EQ(page->documentRevision(), revision + 1);
  TALVO_WAIT_UNTIL(page->canGoBack());
  // Read before goBack(), so that a load which finishes quickly still counts as the next one. Read
  // afterwards, the count could already include it and the wait would look for a load that never
  // comes. The other waits in these tests take their count first for the same reason.
  int before = shown->loads->finished;
  page->goBack();
  ASSERT_TRUE(shown->waitForNextLoad(before));
  TALVO_WAIT_UNTIL(page->title() == "One");
  EXPECT_TRUE(page->canGoForward());
  before = shown->loads->finished;
  page->goForward();
  ASSERT_TRUE(shown->waitForNextLoad(before));
  TALVO_WAIT_UNTIL(page->title() == "Two");
  EXPECT_FALSE(page->navigationTransitionSnapshot()) << "the cover goes when the load is done";

  before = shown->loads->finished;
  page->reload();
  ASSERT_TRUE(shown->waitForNextLoad(before));
  EXPECT_FALSE(page->shouldRecordCurrentVisit()) << "a reload is not a new visit";
}

// A restarted window's tab gets its history back before its page process runs:
// an address, Back or Forward asked at once must land where they point, not be
// lost to the restored entry's own load.
TEST_F(PageTest, NavigationsAskedBeforeARestoredHistoryLoadsAreTaken) {
  // `path + 1` skips the slash, so "/one" is served with the title "one"; the check at the end of
  // the test uses the same step on `lands`.
  for (const char* path : {"/one", "/two", "/three", "/typed"})
    server.handle(path, LoopbackResponse::html(fmt::format("<title>{}</title>", path + 1)));
  // Three loads and one Back leave the history standing on /two, with /one behind it and /three
  // ahead, so a restored page has somewhere to go both ways.
  for (const char* path : {"/one", "/two", "/three"}) ASSERT_TRUE(shown->loadAndWait(server.url(path)));
  int before = shown->loads->finished;
  page->goBack();
  ASSERT_TRUE(shown->waitForNextLoad(before));
  const auto history = page->sessionHistory();
  ASSERT_TRUE(history);

  // A typed host tried over https first, which a plain server answers only over http.
  testsupport::PlainHttpResponder plain;
  enum class Ask { back, forward, typed, typedWithFallback };
  struct Case {
    std::vector<Ask> asked;
    const char* lands;
  };
  // Steps count from the restored entry, /two. Back twice stops at /one, since nothing lies before
  // it, and Back then Forward returns to /two. A typed address followed by Back lands on /one, not
  // /two, because the typed page never loaded and so is no entry to go back from. Back followed by
  // a typed address ends at the address.
  for (const auto& [asked, lands] :
       {Case{{Ask::back}, "/one"}, Case{{Ask::forward}, "/three"}, Case{{Ask::back, Ask::back}, "/one"},
        Case{{Ask::back, Ask::forward}, "/two"}, Case{{Ask::typed}, "/typed"}, Case{{Ask::typed, Ask::back}, "/one"},
        Case{{Ask::back, Ask::typed}, "/typed"}, Case{{Ask::typedWithFallback}, "/typed"}}) {
    SCOPED_TRACE(lands);
    // A new page for each row, so nothing asked in one row is left waiting in the next.
    ShownPage restored(policy);
    auto& model = *restored.page;
    // No wait between this and the requests below: they have to arrive while the restored entry is
    // still to be loaded, which is the case under test.
    ASSERT_TRUE(model.restoreSessionHistory(*history, url(server.url("/two"))));
    for (const auto ask : asked) {
      if (ask == Ask::back) model.goBack();
      if (ask == Ask::forward) model.goForward();
      if (ask == Ask::typed) model.load(url(server.url("/typed")));
      // The second address is the fallback. The https attempt meets a server that speaks only
      // plain HTTP and fails, so the page has to move on to /typed without anyone asking again.
      if (ask == Ask::typedWithFallback) model.load(url(plain.url("https")), url(server.url("/typed")));
    }
    // Both conditions are needed, as the address can already be right while its load is still
    // running.
    TALVO_WAIT_UNTIL(model.currentURL() == url(server.url(lands)) && !model.isLoading());
    testsupport::spinFor(std::chrono::milliseconds(300)); // no later load takes it away
    EXPECT_EQ(model.currentURL(), url(server.url(lands)));
    EXPECT_EQ(model.title(), lands + 1);
  }
}

TEST_F(PageTest, FailedLoadsReportTheirKindAndClearOnTheNextLoad) {
  const testsupport::RefusingPort refusing;
  // loadAndWait waits for the end of a load, not for its success, so it is true here as well; the
  // error is looked at separately.
  ASSERT_TRUE(shown->loadAndWait(refusing.url("/")));
  ASSERT_TRUE(page->errorMessage());
  EXPECT_EQ(page->errorKind(), nembra::WebPageErrorKind::connectionRefused);

  server.handle("/fine", LoopbackResponse::html("<title>fine</title>"));
  // The same page is used again, so this also shows that a good load removes the error left by the
  // failed one.
  ASSERT_TRUE(shown->loadAndWait(server.url("/fine")));
  EXPECT_FALSE(page->errorMessage());
  EXPECT_FALSE(page->errorKind());
}

// Three https addresses fail in different ways on one page: a reply that is not TLS, a certificate
// nobody vouches for, and a port where nothing listens. As the page is not renewed between rows,
// each load must also replace the error of the row before.
TEST_F(PageTest, SecureConnectionFailuresAreToldApartFromCertificateProblems) {
  testsupport::PlainHttpResponder plain;
  const testsupport::RefusingPort refusing;
  const std::string closedHTTPS = refusing.httpsURL("/");
  struct Load {
    const char* name;
    std::string address;
    nembra::WebPageErrorKind kind;
  };
  const Load loads[] = {
      // What a typed host:port resolved to https meets on a plain HTTP server.
      {"https to a plain HTTP server", plain.url("https"), nembra::WebPageErrorKind::tlsHandshake},
      {"self-signed certificate", server.httpsURL("/"), nembra::WebPageErrorKind::certificate},
      {"https to a closed port", closedHTTPS, nembra::WebPageErrorKind::connectionRefused},
  };
  for (const auto& load : loads) {
    ASSERT_TRUE(shown->loadAndWait(load.address)) << load.name;
    ASSERT_TRUE(page->loadError()) << load.name;
    EXPECT_EQ(page->loadError()->kind, load.kind) << load.name;
    EXPECT_EQ(page->errorKind(), load.kind) << load.name;
    // errorKind() and errorMessage() have to agree with loadError(), so that callers of either see
    // the same failure.
    EXPECT_EQ(page->errorMessage(), page->loadError()->detail) << load.name;
    EXPECT_FALSE(page->loadError()->detail.empty()) << load.name;
    // The address is the one that failed, although no document was ever shown for it.
    EXPECT_EQ(page->loadError()->address, url(load.address)) << load.name;
  }
  // Shows that the handshake error came from a real answer and not from a connection that failed
  // earlier. It is a lower bound because the engine may connect more than once.
  EXPECT_GE(plain.answered(), 1) << "the plain server answered the TLS greeting";
}

// A failed load leaves /page as the last document the engine showed, and the engine's own reload
// would fetch that one. The page has to remember the failed address and load it instead.
TEST_F(PageTest, AReloadAfterAFailedLoadTriesTheFailedAddressAgain) {
  testsupport::PlainHttpResponder plain;
  server.handle("/page", LoopbackResponse::html("<title>page</title>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/page")));
  ASSERT_TRUE(shown->loadAndWait(plain.url("https")));
  ASSERT_TRUE(page->loadError());
  // Both counts are taken after the failure, so whatever is added later comes from the reload.
  const int answered = plain.answered();
  const auto pageRequests = server.requestCount("/page");

  const int before = shown->loads->finished;
  page->reload();
  ASSERT_TRUE(shown->waitForNextLoad(before));
  EXPECT_GT(plain.answered(), answered);
  EXPECT_EQ(server.requestCount("/page"), pageRequests) << "not the page shown before the failure";
  ASSERT_TRUE(page->loadError());
  EXPECT_EQ(page->loadError()->kind, nembra::WebPageErrorKind::tlsHandshake);
}

// Uses an address that is never answered, so a load can end only by its time limit or by stop();
// the two halves try one each.
TEST_F(PageTest, ARequestTimeOutStopsTheLoadAndStopEndsIt) {
  server.handle("/slow", LoopbackResponse::never());
  const int before = shown->loads->finished;
  // Long enough that a busy machine still sees the load running before it times out.
  page->load(nembra::WebURLRequest{url(server.url("/slow")), {{"X-Talvo-Test", "1"}}, std::chrono::seconds(10), {}});
  // Once the server has the request, the load is known to be waiting for an answer, and the
  // time-out that follows is not a failure to connect.
  TALVO_WAIT_UNTIL(server.requestCount("/slow") >= 1);
  EXPECT_TRUE(page->isLoading());
  ASSERT_TRUE(shown->waitForNextLoad(before));
  EXPECT_EQ(page->errorKind(), nembra::WebPageErrorKind::timedOut);
  // The header given with the request must reach the server; back() is the latest request it
  // received.
  EXPECT_EQ(server.requests().back().header("X-Talvo-Test"), "1");

  const int again = shown->loads->finished;
  // No time limit is given this time, so that stop() is what ends the load.
  page->load(url(server.url("/slow")));
  TALVO_WAIT_UNTIL(page->isLoading());
  page->stop();
  ASSERT_TRUE(shown->waitForNextLoad(again));
  // Says only that a stop is not reported as a time-out; whether some other error remains is left
  // open.
  EXPECT_NE(page->errorKind(), nembra::WebPageErrorKind::timedOut);
}

TEST_F(PageTest, LocalFilesLoadOnlyFromInsideTheirFolder) {
  testsupport::TempFolder folder;
  const auto inside = folder.write("book/page.html", "<title>local</title>");
  const auto bookFolder = foundation::URL::fileURL(inside.parent_path().string());
  // The file lies in book/, not in the folder named here, so loadFile must refuse and return
  // false. The count of finished loads is read only after this call, so it belongs to the second
  // attempt.
  EXPECT_FALSE(page->loadFile(foundation::URL::fileURL(inside.string()),
                              foundation::URL::fileURL((folder.path() / "other").string())));
  const int before = shown->loads->finished;
  ASSERT_TRUE(page->loadFile(foundation::URL::fileURL(inside.string()), bookFolder));
  ASSERT_TRUE(shown->waitForNextLoad(before));
  TALVO_WAIT_UNTIL(page->title() == "local");
  // Opening a local file is not recorded as a visit, unlike the first load of a web address.
  EXPECT_FALSE(page->shouldRecordCurrentVisit());
  // Being allowed to open one folder must not let a page's scripts read other files through file
  // addresses.
  EXPECT_FALSE(webkit_settings_get_allow_file_access_from_file_urls(webkit_web_view_get_settings(page->webView())));
}

// Two of the three handlers take over a link, so the page itself does not go there; the third is
// told of an address that the page loads as usual.
TEST_F(PageTest, OtherSchemesUserScriptLinksAndControlItemsReachTheirHandlers) {
  server.handle("/links", LoopbackResponse::html("<a id=mail href='mailto:someone@talvobrowser.example'>m</a>"
                                                 "<a id=script href='/tool.user.js'>s</a>"));
  server.handle("/tool.user.js", LoopbackResponse::text("// ==UserScript=="));
  server.handle("/control", LoopbackResponse::html("<title>control</title>"));
  std::vector<std::string> external, scripts, controls;
  nembra::answerWith(page->events().externalNavigationRequested,
                     [&](const foundation::URL& target, const std::optional<foundation::URL>& source) {
                       // The source is optional, so a navigation without a known page is written
                       // down as "none" instead of dereferencing nothing.
                       external.push_back(target.string() + " from " + (source ? source->string() : "none"));
                     });
  nembra::answerWith(page->events().userScriptRequested,
                     [&](const foundation::URL& target) { scripts.push_back(target.string()); });
  nembra::answerWith(page->events().urlControlRequested,
                     [&](const foundation::URL& target) { controls.push_back(target.string()); });

  ASSERT_TRUE(shown->loadAndWait(server.url("/links")));
  shown->evaluate("document.getElementById('mail').click(); return true;");
  TALVO_WAIT_UNTIL(external.size() == 1);
  EXPECT_EQ(external[0], "mailto:someone@talvobrowser.example from " + server.url("/links"));
  shown->evaluate("document.getElementById('script').click(); return true;");
  TALVO_WAIT_UNTIL(scripts.size() == 1);
  EXPECT_EQ(scripts[0], server.url("/tool.user.js"));
  // The script went to its handler before any request was made, so the server never saw it.
  EXPECT_EQ(server.requestCount("/tool.user.js"), 0u);

  // The control item in the query calls the handler once. It is checked without waiting, so the
  // call has to come before the load ends. The next address has an ordinary item and must leave
  // the count at one.
  ASSERT_TRUE(shown->loadAndWait(server.url("/control") + "?talvobrowser1fullscreen=1"));
  ASSERT_EQ(controls.size(), 1u);
  ASSERT_TRUE(shown->loadAndWait(server.url("/control") + "?plain=1"));
  EXPECT_EQ(controls.size(), 1u);
}

// A page that wants a window first asks for a web view. Only when nobody answers that is the
// address passed on as a plain request, so the test answers the first question, then withdraws the
// answer and tries again.
TEST_F(PageTest, NewWindowRequestsGoToTheWebViewHandlerOrTheNavigationHandler) {
  server.handle("/opener", LoopbackResponse::html("<a id=a target=_blank href='/child'>child</a>"));
  server.handle("/child", LoopbackResponse::html("<title>child</title>"));
  // window.open is called from an evaluated script, without a click by the user, and WebKit blocks
  // such windows unless this setting is on.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(page->webView()), TRUE);
  ASSERT_TRUE(shown->loadAndWait(server.url("/opener")));

  // Lives outside the handler, because the view it returns has to stay alive after the handler
  // ends.
  std::unique_ptr<ShownPage> child;
  nembra::answerWith(page->events().newWebViewRequested,
                     [&](const nembra::WebViewConfiguration& configuration, WebKitNavigationAction*) {
                       EXPECT_EQ(configuration.relatedView.get(), page->webView());
                       // The page is built from the given configuration, since WebKit wants the
                       // view returned for a new window to be related to the one that opened it.
                       child = std::make_unique<ShownPage>(policy, sorvane::BrowsingMode::standard(), configuration);
                       return child->page->webView();
                     });
  shown->evaluate("window.open('/child'); return true;");
  // `child` is null until the handler has run, so it is tested before its title is read.
  TALVO_WAIT_UNTIL(child && child->page->title() == "child");
  // Sharing the network session is what lets the new window see the opener's cookies.
  EXPECT_EQ(webkit_web_view_get_network_session(child->page->webView()),
            webkit_web_view_get_network_session(page->webView()));

  std::vector<std::string> requested;
  // The empty answer removes the handler above; with it still in place, the click would open
  // another child and newWindowRequested would not be asked.
  nembra::answerWith(page->events().newWebViewRequested, {});
  nembra::answerWith(page->events().newWindowRequested,
                     [&](const nembra::WebURLRequest& request) { requested.push_back(request.url.string()); });
  shown->evaluate("document.getElementById('a').click(); return true;");
  TALVO_WAIT_UNTIL(requested.size() == 1);
  EXPECT_EQ(requested[0], server.url("/child"));
}

TEST_F(PageTest, DownloadsStartedByThePageReachTheDownloadHandler) {
  auto file = LoopbackResponse::text("payload");
  file.contentType = "application/octet-stream";
  // Together with the binary content type this makes the engine download the response rather than
  // show it.
  file.headers.emplace_back("Content-Disposition", "attachment; filename=data.bin");
  server.handle("/data.bin", file);
  server.handle("/page", LoopbackResponse::html("<title>page</title>"));
  ASSERT_TRUE(shown->loadAndWait(server.url("/page")));
  TALVO_WAIT_UNTIL(page->title() == "page");

  // Another page on the same session must not receive this page's download.
  ShownPage other(policy);
  int otherDownloads = 0;
  // Listens on the second page before the download starts, so one delivered to the wrong page
  // would be counted.
  runtime::ScopedConnection otherListening =
      other.page->events().downloadStarted.connect([&](WebKitDownload*) { ++otherDownloads; });

  std::vector<std::string> downloads;
  // The address is noted first, then the download is cancelled, since the test only needs to know
  // that it arrived.
  runtime::ScopedConnection listening = page->events().downloadStarted.connect([&](WebKitDownload* download) {
    downloads.push_back(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    webkit_download_cancel(download);
  });
  // Waits for the handler and not for the load, because the response becomes a download instead of
  // a document.
  page->load(url(server.url("/data.bin")));
  TALVO_WAIT_UNTIL(downloads.size() == 1);
  EXPECT_EQ(downloads[0], server.url("/data.bin"));
  EXPECT_EQ(page->title(), "page") << "the page stays where it was";
  EXPECT_EQ(otherDownloads, 0);
}

// After prepareForDestruction() the page object still exists and can be called, but it must
// neither load nor notify anyone.
TEST_F(PageTest, PreparingForDestructionStopsHandlersAndLoads) {
  server.handle("/page", LoopbackResponse::html("<title>page</title>"));
  int commits = 0;
  runtime::ScopedConnection counting = page->events().navigationCommitted.connect([&] { ++commits; });
  page->prepareForDestruction();
  page->prepareForDestruction(); // twice is harmless
  // The listener connected above is dropped by the page, although the test still holds its
  // connection.
  EXPECT_TRUE(page->events().navigationCommitted.empty());
  page->load(url(server.url("/page")));
  // Something that must not happen cannot be waited for, so the test gives a wrongly started load
  // time to reach the server.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(server.requestCount("/page"), 0u);
  bool answered = false;
  // The callback must still run, with empty text, so that a caller is not left waiting. It also
  // has to run before visibleText returns: `answered` is checked straight afterwards, without
  // letting the main loop turn.
  page->scripts().visibleText(10, [&](std::string text) {
    answered = true;
    EXPECT_TRUE(text.empty());
  });
  EXPECT_TRUE(answered);
}

// Runs without the fixture because it needs a policy of its own, whose private session it can end
// halfway.
TEST(PrivateSessions, TabsOfOneSessionShareCookiesAndANewSessionStartsEmpty) {
  LoopbackServer server;
  server.handle("/set",
                LoopbackResponse::html("<script>document.cookie = 'secret=1; path=/';</script><title>set</title>"));
  server.handle("/read", LoopbackResponse::html("<script>document.title = 'cookies:' + document.cookie;</script>"));
  sorvane::WebsiteDataStorePolicy policy;
  const foundation::UUID session;
  const auto mode = sorvane::BrowsingMode::privateSession(session);
  {
    // Two pages of one private session and a standard page. The block closes all three before the
    // session is ended below, so no open page still uses it.
    ShownPage first(policy, mode), second(policy, mode), standard(policy);
    EXPECT_EQ(webkit_web_view_get_network_session(first.page->webView()),
              webkit_web_view_get_network_session(second.page->webView()));
    EXPECT_TRUE(webkit_network_session_is_ephemeral(webkit_web_view_get_network_session(first.page->webView())));
    ASSERT_TRUE(first.loadAndWait(server.url("/set")));
    ASSERT_TRUE(second.loadAndWait(server.url("/read")));
    // The second page never set the cookie, so it can only have it from the shared session; the
    // standard page, reading the same address, must get just "cookies:".
    TALVO_WAIT_UNTIL(second.page->title() == "cookies:secret=1");
    ASSERT_TRUE(standard.loadAndWait(server.url("/read")));
    TALVO_WAIT_UNTIL(standard.page->title() == "cookies:");
  }
  policy.endPrivateSession(session);
  // Uses the same mode and the same session id as before, so an empty cookie list shows that
  // ending the session dropped its data and not merely that another id was used.
  ShownPage later(policy, mode);
  ASSERT_TRUE(later.loadAndWait(server.url("/read")));
  TALVO_WAIT_UNTIL(later.page->title() == "cookies:");
}

TEST(WebPageModelDefaults, PreparingTwiceIsHarmless) {
  nembra::prepareWebContentProcessDefaults();
  nembra::prepareWebContentProcessDefaults();
  // The cache model belongs to the default web context, shared by the whole process, so it is read
  // there after the second call.
  EXPECT_EQ(webkit_web_context_get_cache_model(webkit_web_context_get_default()), WEBKIT_CACHE_MODEL_WEB_BROWSER);
}
