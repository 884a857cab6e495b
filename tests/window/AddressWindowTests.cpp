// What the address field, the window title and the history show as a person
// types addresses into a real window: addresses without a scheme, sites
// without TLS, loads that fail and titles that come late.
#include <gtest/gtest.h>

#include "OpenTextBook.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PlainHttpResponder.h"
#include "support/RefusingPort.h"
#include "support/ShownRootView.h"
#include "support/TestDocuments.h"
#include "web/WebPageView.h"
#include "window/SceneSnapshotKeeper.h"

#include <gtkmm/entry.h>

#include <algorithm>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

struct AddressWindowTest : ::testing::Test {
  LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/alpha", LoopbackResponse::html("<title>Alpha</title><p>a</p>"));
    server.handle("/bravo", LoopbackResponse::html("<title>Bravo</title><p>b</p>"));
    // The title arrives well after the load finished.
    server.handle("/late",
                  LoopbackResponse::html("<title>Early</title><script>addEventListener('load', () => "
                                         "setTimeout(() => { document.title = 'Late title'; }, 50));</script>"));
    // A scene of each test's own: a shared one restores the last test's tab, whose server is gone.
    shown = std::make_unique<testsupport::ShownRootView>(
        std::string("address-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TALVO_WAIT_UNTIL(root().sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  BrowserWorkspace& workspace() { return shown->workspace(); }
  nembra::WebPageModel* page() { return workspace().tabs().selectedPage(); }
  void type(const std::string& text) {
    root().address().setAddressText(text);
    root().address().submitAddress();
  }
  bool shows(const std::string& address) {
    auto* current = page();
    return current && current->currentURL() && current->currentURL()->string() == address && !current->isLoading();
  }
  std::string historyTitle(const std::string& address) {
    for (const auto& entry : workspace().library().history())
      if (entry.url.string() == address) return entry.title;
    return "<none>";
  }
  Gtk::Label& notSecureMark() {
    auto* mark = dynamic_cast<Gtk::Label*>(testsupport::findWidget(root().desktopToolbar(), "desktop.notSecure"));
    EXPECT_NE(mark, nullptr);
    return *mark;
  }
};

} // namespace

// A router, a development server: typed without a scheme they open over http at once, marked not secure.
TEST_F(AddressWindowTest, LocalAddressesTypedWithoutASchemeOpenOverPlainHttp) {
  const std::string typed = "127.0.0.1:" + std::to_string(server.port()) + "/alpha";
  type(typed);
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  EXPECT_EQ(server.requestCount("/alpha"), 1u);
  EXPECT_EQ(workspace().tabs().selectedTab()->url->string(), server.url("/alpha"));
  EXPECT_EQ(root().address().addressText(), server.url("/alpha"));
  TALVO_WAIT_UNTIL(notSecureMark().get_visible());
  EXPECT_EQ(notSecureMark().get_text().raw(), AppLanguage::localized("toolbar.notSecure"));

  // The field being edited hides the mark; a secure failure is no plain page.
  root().address().beginAddressInput();
  EXPECT_FALSE(notSecureMark().get_visible());
  root().address().dismissAddressInput();
  EXPECT_TRUE(notSecureMark().get_visible());
}

// An address typed with https:// means it: a plain server gives the error page, never a downgrade.
TEST_F(AddressWindowTest, AnExplicitHttpsAddressIsNeverDowngraded) {
  testsupport::PlainHttpResponder plain;
  type(plain.url("https", "/"));
  TALVO_WAIT_UNTIL(page() && page()->loadError().has_value());
  EXPECT_EQ(page()->loadError()->kind, nembra::WebPageErrorKind::tlsHandshake);
  EXPECT_FALSE(page()->currentURL());
  EXPECT_EQ(root().address().addressText(), plain.url("https", "/"));
  EXPECT_FALSE(notSecureMark().get_visible());
}

// After a failed load, reload and bookmarking act on the address that failed.
TEST_F(AddressWindowTest, AFailedLoadLeavesItsOwnAddressInTheFieldAndTitle) {
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  TALVO_WAIT_UNTIL(root().windowTitle() == "Alpha \u2014 TalvoBrowser");

  const testsupport::RefusingPort refusing;
  const std::string closed = refusing.url("/nothing");
  type(closed);
  TALVO_WAIT_UNTIL(page()->loadError().has_value());
  ASSERT_NE(root().pageArea().shownPageView(), nullptr);
  TALVO_WAIT_UNTIL(root().pageArea().shownPageView()->isShowingErrorPage());
  // Late reports of the page before must not win.
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(root().address().addressText(), closed);
  EXPECT_EQ(workspace().tabs().selectedTab()->url->string(), closed);
  EXPECT_EQ(root().windowTitle(), "127.0.0.1 \u2014 TalvoBrowser");
  EXPECT_EQ(historyTitle(server.url("/alpha")), "Alpha") << "the page before keeps its history title";
  EXPECT_EQ(historyTitle(closed), "<none>");

  ASSERT_TRUE(workspace().tabs().bookmarkSelectedPage());
  EXPECT_EQ(workspace().library().bookmarks().back().url.string(), closed);

  // Back on a page that loads, the field and the title follow it again.
  type(server.url("/bravo"));
  TALVO_WAIT_UNTIL(shows(server.url("/bravo")));
  TALVO_WAIT_UNTIL(root().windowTitle() == "Bravo \u2014 TalvoBrowser");
  EXPECT_EQ(root().address().addressText(), server.url("/bravo"));
}

// A host in another script is shown one way everywhere: as the address field
// shows it, in the window title and on the error page too.
TEST_F(AddressWindowTest, AHostInItsOwnScriptIsShownTheSameWayInTheTitleAndOnTheErrorPage) {
  // Nothing resolves the name: the load fails and the error page names it.
  type("http://例子.中国/walk");
  TALVO_WAIT_UNTIL(page() && page()->loadError().has_value() && !page()->isLoading());
  ASSERT_NE(root().pageArea().shownPageView(), nullptr);
  TALVO_WAIT_UNTIL(root().pageArea().shownPageView()->isShowingErrorPage());
  EXPECT_EQ(workspace().tabs().selectedTab()->url->string(), "http://xn--fsqu00a.xn--fiqs8s/walk");
  EXPECT_EQ(root().address().addressText(), "http://例子.中国/walk");
  TALVO_WAIT_UNTIL(root().windowTitle() == "例子.中国 \u2014 TalvoBrowser");
  auto& shownAddress =
      testsupport::namedWidget<Gtk::Label>(*root().pageArea().shownPageView(), "web.errorPage.address");
  EXPECT_EQ(std::string(shownAddress.get_text()), "http://例子.中国/walk");
}

// An address handed over from outside (a link clicked in another program)
// comes to the front: a book open over the pages closes first.
TEST_F(AddressWindowTest, AnAddressFromOutsideComesInFrontOfAnOpenBook) {
  testsupport::TempFolder files;
  ASSERT_NE(testsupport::openTextBook(*shown, files), nullptr);
  ASSERT_TRUE(root().presentation().isShowing(BrowserPanel::readerPresentation));
  shown->queue.append(*foundation::URL::parse(server.url("/alpha")));
  shown->appended.emit();
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  EXPECT_FALSE(root().presentation().isShowing(BrowserPanel::readerPresentation));
  EXPECT_EQ(root().screens().readerCover().shownView(), nullptr);
  EXPECT_EQ(workspace().tabs().selectedTab()->url->string(), server.url("/alpha"));
}

// A book handed over a page without TLS: the bar above the book names neither the page nor its security.
TEST_F(AddressWindowTest, ABookOverAPageShowsNotThePagesAddressOrSecurity) {
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  TALVO_WAIT_UNTIL(notSecureMark().get_visible());
  testsupport::TempFolder files;
  ASSERT_NE(testsupport::openTextBook(*shown, files), nullptr);
  ASSERT_TRUE(root().presentation().isShowing(BrowserPanel::readerPresentation));
  TALVO_WAIT_UNTIL(!notSecureMark().get_visible());
  EXPECT_FALSE(root().desktopToolbar().state().reloadEnabled);
  const auto* label = dynamic_cast<Gtk::Label*>(root().desktopToolbar().addressButtonForTesting().get_child());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::string(label->get_text()).find("127.0.0.1"), std::string::npos);
  // The book closed, the page's address and mark are back.
  root().readerSession().closeReader();
  TALVO_WAIT_UNTIL(notSecureMark().get_visible());
  EXPECT_NE(std::string(label->get_text()).find("127.0.0.1"), std::string::npos);
}

// A book over the page takes the pointer: the page below gets no hover, and so
// shows none of its tooltips, until the book closes.
TEST_F(AddressWindowTest, APageUnderAnOpenBookTakesNoPointer) {
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  auto* web = GTK_WIDGET(page()->webView());
  const auto pointerReachesPage = [&] {
    const graphene_point_t centre = GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(web)) / 2,
                                                        static_cast<float>(gtk_widget_get_height(web)) / 2);
    graphene_point_t inWindow;
    auto* window = GTK_WIDGET(shown->window->gobj());
    if (!gtk_widget_get_mapped(web) || !gtk_widget_compute_point(web, window, &centre, &inWindow)) return false;
    auto* picked = gtk_widget_pick(window, inWindow.x, inWindow.y, GTK_PICK_DEFAULT);
    return picked && (picked == web || gtk_widget_is_ancestor(picked, web));
  };
  TALVO_WAIT_UNTIL(pointerReachesPage());
  testsupport::TempFolder files;
  ASSERT_NE(testsupport::openTextBook(*shown, files), nullptr);
  EXPECT_FALSE(pointerReachesPage());
  EXPECT_FALSE(gtk_widget_get_can_target(web));
  root().readerSession().closeReader();
  TALVO_WAIT_UNTIL(pointerReachesPage());
}

// Back from a failed load is the page the person was on: the page before the
// failure, or the home page when the tab's first load failed. Forward from
// there tries the failed address again.
TEST_F(AddressWindowTest, BackAfterAFailedLoadReturnsToThePageThePersonWasOn) {
  const testsupport::RefusingPort refusing;
  const std::string closed = refusing.url("/nothing");
  auto& back = testsupport::namedButton(root().desktopToolbar(), "desktop.back");
  auto failThenPressBack = [&] {
    type(closed);
    TALVO_WAIT_UNTIL(page()->loadError().has_value() && !page()->isLoading());
    TALVO_WAIT_UNTIL(back.get_sensitive());
    back.activate();
  };

  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  type(server.url("/bravo"));
  TALVO_WAIT_UNTIL(shows(server.url("/bravo")));
  failThenPressBack();
  TALVO_WAIT_UNTIL(!page()->loadError() && root().address().addressText() == server.url("/bravo"));
  ASSERT_NE(root().pageArea().shownPageView(), nullptr);
  EXPECT_FALSE(root().pageArea().shownPageView()->isShowingErrorPage());
  EXPECT_EQ(page()->currentURL()->string(), server.url("/bravo")) << "Back skipped the page the person was on";
  EXPECT_EQ(workspace().tabs().selectedTab()->url->string(), server.url("/bravo"));
  TALVO_WAIT_UNTIL(root().windowTitle() == "Bravo \u2014 TalvoBrowser");
  // Forward tries the failed address again, and Back leaves it once more.
  auto& forward = testsupport::namedButton(root().desktopToolbar(), "desktop.forward");
  TALVO_WAIT_UNTIL(forward.get_sensitive());
  forward.activate();
  TALVO_WAIT_UNTIL(page()->loadError() && page()->loadError()->address &&
                   page()->loadError()->address->string() == closed && !page()->isLoading());
  TALVO_WAIT_UNTIL(back.get_sensitive());
  back.activate();
  TALVO_WAIT_UNTIL(!page()->loadError() && root().address().addressText() == server.url("/bravo"));
  // The engine's own history goes on from there.
  back.activate();
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));

  // A new tab's first load fails: Back leads to its home page.
  root().commands().activate(BrowserWindowCommand::newTab);
  TALVO_WAIT_UNTIL(!workspace().tabs().selectedTab()->url);
  failThenPressBack();
  TALVO_WAIT_UNTIL(!workspace().tabs().selectedTab()->url);
  EXPECT_EQ(root().address().addressText(), "");
}

// Titles that arrive after the first commit, and pages seen again, keep their history titles.
TEST_F(AddressWindowTest, HistoryKeepsTitlesOfRevisitedPagesAndLateTitles) {
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  type(server.url("/bravo"));
  // The title is a report of its own, which may come after the load ends on a busy machine.
  TALVO_WAIT_UNTIL(shows(server.url("/bravo")) && page()->canGoBack() && historyTitle(server.url("/bravo")) == "Bravo");
  page()->goBack();
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")) && workspace().tabs().selectedTab()->title == "Alpha");
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(historyTitle(server.url("/alpha")), "Alpha");
  EXPECT_EQ(historyTitle(server.url("/bravo")), "Bravo");

  type(server.url("/late"));
  TALVO_WAIT_UNTIL(historyTitle(server.url("/late")) == "Late title");
  EXPECT_EQ(root().windowTitle(), "Late title \u2014 TalvoBrowser");
}

// A PDF names itself nothing: the window, the tab, the history and a bookmark
// name it after its file, not after the page before it.
TEST_F(AddressWindowTest, AnUntitledDocumentIsNamedAfterItsFileEverywhere) {
  auto pdf = LoopbackResponse::text(testsupport::untitledPDF());
  pdf.contentType = "application/pdf";
  server.handle("/papers/report.pdf", pdf);
  type(server.url("/alpha"));
  TALVO_WAIT_UNTIL(shows(server.url("/alpha")));
  TALVO_WAIT_UNTIL(root().windowTitle() == "Alpha \u2014 TalvoBrowser");
  type(server.url("/papers/report.pdf"));
  TALVO_WAIT_UNTIL(shows(server.url("/papers/report.pdf")));
  TALVO_WAIT_UNTIL(root().windowTitle() == "report.pdf \u2014 TalvoBrowser") << root().windowTitle();
  EXPECT_EQ(workspace().tabs().selectedTab()->title, "report.pdf");
  TALVO_WAIT_UNTIL(historyTitle(server.url("/papers/report.pdf")) == "report.pdf");
  const auto bookmark = workspace().tabs().bookmarkSelectedPage();
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->title, "report.pdf");
}

// Long query strings are common: an address of thousands of characters typed
// into the field and entered loads, and the server sees all of it.
TEST_F(AddressWindowTest, LongAddressesTypedIntoTheFieldLoadWhole) {
  std::vector<std::string> seen;
  server.handle("/long", [&](const testsupport::LoopbackRequest& request) {
    seen.push_back(request.query);
    return LoopbackResponse::html("<title>Long</title><p>long</p>");
  });
  for (const std::size_t length : {2050u, 8200u, 65000u}) {
    const std::string prefix = server.url("/long?q=");
    const std::string query = "q=" + std::string(length - prefix.size(), 'x');
    const std::string address = prefix + query.substr(2);
    SCOPED_TRACE(address.size());
    root().address().beginAddressInput();
    auto& field = testsupport::namedWidget<Gtk::Entry>(root().desktopToolbar(), "desktop.addressInput");
    field.set_text(address);
    // Enter in the field.
    g_signal_emit_by_name(field.gobj(), "activate");
    TALVO_WAIT_UNTIL(!seen.empty() && seen.back() == query)
        << root().notices().inputError().value_or("")
        << (page() && page()->loadError() ? page()->loadError()->detail : std::string());
    TALVO_WAIT_UNTIL(shows(address));
  }
  // Longer than the field holds: GTK cuts it, and the cut address is refused with the reason instead of loaded.
  const std::string prefix = server.url("/long?q=");
  const std::string address = prefix + std::string(70000 - prefix.size(), 'y');
  root().address().beginAddressInput();
  auto& field = testsupport::namedWidget<Gtk::Entry>(root().desktopToolbar(), "desktop.addressInput");
  field.set_text(address);
  ASSERT_LT(std::string(field.get_text()).size(), address.size());
  g_signal_emit_by_name(field.gobj(), "activate");
  EXPECT_EQ(root().notices().inputError(), AppLanguage::localized("toolbar.addressTooLong"));
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(std::ranges::none_of(seen, [](const std::string& query) { return query.starts_with("q=y"); }));
}
