/*
 * Takes HTTP Basic sign-in through a real page load. The loopback server refuses a path until the
 * right credentials come, the page model reports each challenge as a request, and the fixture lays
 * a sign-in sheet over the page for it. The sheet's callbacks pass the answer back to the page
 * under the request's id and then remove the sheet. Tests act on the sheet's widgets and judge the
 * outcome by the page title, the recorded requests and the headers the server received.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "web/auth/TalvoHTTPAuthenticationView.h"

namespace {

using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::namedButton;
using testsupport::namedWidget;

// "ada:lovelace"
LoopbackResponse protectedPage(const LoopbackRequest& request) {
  if (request.header("Authorization") == "Basic YWRhOmxvdmVsYWNl")
    return LoopbackResponse::html("<title>inside</title>");
  // The titles differ so that a test can tell from the page alone whether it got in.
  auto refused = LoopbackResponse::withStatus(401, "<title>refused</title>");
  refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"Test\"");
  return refused;
}

// A page with the sheet laid over it while a challenge waits, wired the way a
// window wires it: the answer goes to the page, then the sheet is removed at once.
struct SignInPageTest : ::testing::Test {
  testsupport::LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Overlay overlay;
  std::unique_ptr<nembra::WebViewContainer> container;
  std::unique_ptr<TalvoHTTPAuthenticationView> sheet;
  // Every challenge in order, so its size tells how often the page has asked.
  std::vector<nembra::WebHTTPAuthenticationRequest> requests;

  void SetUp() override {
    server.handle("/private", protectedPage);
    page = std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false);
    container = std::make_unique<nembra::WebViewContainer>(*page, 0);
    overlay.set_child(*container);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
    window->set_child(overlay);
    window->present();
    nembra::answerWith(page->events().httpAuthenticationRequested,
                       [this](const nembra::WebHTTPAuthenticationRequest& request) {
                         requests.push_back(request);
                         // A new challenge replaces a sheet that is still up, so there is at most
                         // one.
                         removeSheet();
                         // Copied because the request is a reference to the caller's object, while
                         // the callbacks run long after this handler has returned.
                         const foundation::UUID id = request.id;
                         sheet = std::make_unique<TalvoHTTPAuthenticationView>(
                             request,
                             [this, id] {
                               page->signIn().cancel(id);
                               removeSheet();
                             },
                             [this, id](const std::string& username, const std::string& password) {
                               // The answer goes first: the strings are references and may belong
                               // to the sheet. Removing the sheet destroys the object that is
                               // running this callback, so nothing may follow it.
                               page->signIn().submit(id, username, password);
                               removeSheet();
                             });
                         overlay.add_overlay(*sheet);
                       });
  }
  void TearDown() override {
    // The sheet goes first, then the widgets are detached from their parents. The container was
    // built on the page, so it has to be released before the page.
    removeSheet();
    window->unset_child();
    overlay.unset_child();
    container.reset();
    page.reset();
    window.reset();
  }
  void removeSheet() {
    // Makes repeated calls harmless: the handler, the callbacks and the teardown all call this
    // without knowing whether a sheet is up.
    if (!sheet) return;
    overlay.remove_overlay(*sheet);
    sheet.reset();
  }
  void type(const std::string& username, const std::string& password) {
    namedWidget<Gtk::Entry>(*sheet, "authentication.username").set_text(username);
    namedWidget<Gtk::Entry>(*sheet, "authentication.password").set_text(password);
  }
};

TEST_F(SignInPageTest, WrongCredentialsAskAgainAndRightOnesOpenThePage) {
  page->load(foundation::URL::parse(server.url("/private")).value());
  // Waits for the focus and not just for the sheet, since the focus arrives only once the sheet is
  // shown.
  TALVO_WAIT_UNTIL(sheet && sheet->focusedField() == TalvoHTTPAuthenticationView::Field::username);
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.host").get_text(), "127.0.0.1");
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.realm").get_text(), "Test");
  EXPECT_FALSE(requests[0].retry);
  EXPECT_EQ(testsupport::findWidget(*sheet, "authentication.retry"), nullptr);

  type("ada", "wrong");
  // Emitting the signal runs its handlers before returning, so the sheet is already gone on the
  // next line without a wait.
  g_signal_emit_by_name(namedButton(*sheet, "authentication.confirm").gobj(), "clicked");
  EXPECT_FALSE(sheet);
  TALVO_WAIT_UNTIL(requests.size() == 2 && sheet);
  // The second refusal is a request of its own with a new id, not the first one reopened.
  EXPECT_NE(requests[1].id, requests[0].id);
  // The fresh sheet says the previous try was refused.
  EXPECT_TRUE(requests[1].retry);
  auto& refused = namedWidget<Gtk::Label>(*sheet, "authentication.retry");
  EXPECT_TRUE(refused.is_visible());
  EXPECT_EQ(std::string(refused.get_text()), AppLanguage::localized(l10nKey("authentication.retry")));
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_text(), "");
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.password").get_text(), "");
  const auto tried = server.requests().back().header("Authorization");
  EXPECT_EQ(tried, "Basic YWRhOndyb25n"); // "ada:wrong", sent as typed

  type("ada", "lovelace");
  g_signal_emit_by_name(namedWidget<Gtk::Entry>(*sheet, "authentication.password").gobj(), "activate");
  TALVO_WAIT_UNTIL(page->title() == "inside");
  EXPECT_FALSE(sheet);
  // Nothing is left waiting after success, and the request count shows that the right credentials
  // were not asked for again.
  EXPECT_TRUE(page->signIn().pendingRequests().empty());
  EXPECT_EQ(requests.size(), 2u);
}

TEST_F(SignInPageTest, EscapeDeclinesAndThePageGetsNoCredentials) {
  page->load(foundation::URL::parse(server.url("/private")).value());
  TALVO_WAIT_UNTIL(sheet && sheet->focusedField() == TalvoHTTPAuthenticationView::Field::username);

  // While the sheet is up the page below gets neither clicks nor keyboard focus.
  TALVO_WAIT_UNTIL(sheet->get_width() > 0);
  // In a window 900 wide a card of at most 460 starts near x = 220, so this point lies outside the
  // card. The sheet has to take clicks across its whole area, not just on the card.
  Gtk::Widget* picked = overlay.pick(5, 5);
  ASSERT_NE(picked, nullptr);
  EXPECT_TRUE(picked == sheet.get() || picked->is_ancestor(*sheet)) << G_OBJECT_TYPE_NAME(picked->gobj());
  namedButton(*sheet, "authentication.confirm").grab_focus();
  for (const auto direction : {Gtk::DirectionType::TAB_FORWARD, Gtk::DirectionType::TAB_BACKWARD}) {
    // Eight steps are more than the two fields and two buttons, so the focus must wrap around
    // inside the sheet in both directions instead of slipping to the page.
    for (int step = 0; step < 8; ++step) {
      window->child_focus(direction);
      Gtk::Widget* focus = window->get_focus();
      ASSERT_NE(focus, nullptr);
      EXPECT_TRUE(focus->is_ancestor(*sheet)) << G_OBJECT_TYPE_NAME(focus->gobj());
    }
  }
  // Filled in before Escape so that declining with credentials already typed is what gets tested;
  // the header check below would show them if they were sent.
  type("ada", "lovelace");
  EXPECT_TRUE(activateShortcut(*sheet, "Escape"));
  EXPECT_FALSE(sheet);
  EXPECT_TRUE(page->signIn().pendingRequests().empty());
  // The title is only worth checking once the load has ended. Declining must let it finish, not
  // leave it hanging.
  TALVO_WAIT_UNTIL(!page->isLoading());
  EXPECT_NE(page->title(), "inside");
  for (const auto& received : server.requests()) EXPECT_FALSE(received.header("Authorization"));
  EXPECT_EQ(requests.size(), 1u);
}

} // namespace
