#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "chrome-suggestions/PressReturn.h"
#include "chrome-suggestions/SuggestionFixtures.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/SettingsReset.h"
#include "support/TempTalvoHome.h"
#include "web/WebPageView.h"
#include "window/BrowserAddressSuggestions.h"
#include "window/BrowserRootView.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Strings = std::vector<std::string>;

// A real window whose engine and pages all live on a loopback server.
struct AddressSuggestionWindowTest : ::testing::Test {
  // Each test starts from empty stores: no history, bookmarks or session of an earlier test's server.
  testsupport::TempTalvoHome home;
  LoopbackServer server;
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  void SetUp() override {
    runtime::UserDefaults::resetStandard();
    server.handle("/one", LoopbackResponse::html("<title>One &lt;b&gt;</title>"));
    server.handle("/two", LoopbackResponse::html("<title>Two</title>"));
    server.handle("/search", LoopbackResponse::html("<title>Results</title>"));
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup("suggestions"),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
    TALVO_WAIT_UNTIL(root->sceneSnapshots().hasRestoredScene());
    // An engine without a suggestion service: nothing is asked of the outside world.
    auto engine = root->workspace().search().addCustomEngine("Loop", server.url("/search?q=%s"));
    ASSERT_TRUE(engine);
    root->workspace().search().selectEngine(*engine);
  }
  void TearDown() override {
    window->unset_child();
    root.reset();
    window.reset();
    testsupport::resetSettingsOnceClosedWindowsAreGone();
  }

  void open(const std::string& path) {
    root->address().setAddressText(server.url(path));
    root->address().submitAddress();
    auto* page = root->workspace().tabs().selectedPage();
    TALVO_WAIT_UNTIL(page && page->currentURL() && page->currentURL()->string() == server.url(path) &&
                     !page->isLoading());
  }
  DesktopAddressTextField& field() { return root->desktopToolbar().addressField(); }
  void beginTyping(const std::string& text) {
    root->address().beginAddressInput();
    TALVO_WAIT_UNTIL(field().holdsFocus());
    field().set_text(text); // the field's own change signal, as a keystroke gives
  }
};

TEST_F(AddressSuggestionWindowTest, ListDropsUnderTheFieldAndARowOpensItsAddress) {
  open("/one");
  ASSERT_TRUE(root->workspace().tabs().bookmarkSelectedPage());
  open("/two");
  auto& suggestions = root->address().suggestions();

  // Focus alone, with the shown address, drops nothing.
  root->address().beginAddressInput();
  TALVO_WAIT_UNTIL(field().holdsFocus());
  EXPECT_FALSE(suggestions.isShown());

  field().set_text("127.0.0.1");
  EXPECT_TRUE(suggestions.isShown());
  EXPECT_NE(suggestions.list().engineHeaderText().find("Loop"), std::string::npos);
  // The bookmark first; the history entry of its address is left out.
  const auto rows = suggestions.list().rowTexts();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ((Strings{rows[0], rows[1], rows[2]}), (Strings{"127.0.0.1", server.url("/one"), server.url("/two")}));
  EXPECT_EQ(std::count(rows.begin(), rows.end(), server.url("/one")), 1);

  // A keyboard pick: the row takes the focus and is activated.
  ASSERT_TRUE(suggestions.list().focusFirstRow());
  EXPECT_TRUE(suggestions.isShown()); // the focus is still inside the field or list
  auto* bookmarkRow = suggestions.list().listBoxForTesting().get_row_at_index(1);
  ASSERT_TRUE(bookmarkRow->grab_focus());
  bookmarkRow->activate();
  EXPECT_FALSE(root->address().isShowingAddressInput());
  EXPECT_FALSE(suggestions.isShown());
  auto* page = root->workspace().tabs().selectedPage();
  TALVO_WAIT_UNTIL(page->currentURL() && page->currentURL()->string() == server.url("/one"));
}

TEST_F(AddressSuggestionWindowTest, ReturnSubmitsTheFieldAndLeavingClosesTheList) {
  open("/two");
  auto& suggestions = root->address().suggestions();
  beginTyping("tw");
  const auto rows = suggestions.list().rowTexts();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "tw");
  EXPECT_EQ(rows[1], server.url("/two"));

  // Leaving the field closes the list; coming back with typed text shows it again.
  gtk_root_set_focus(GTK_ROOT(window->gobj()), nullptr);
  TALVO_WAIT_UNTIL(!suggestions.isShown());
  ASSERT_TRUE(field().grab_focus());
  TALVO_WAIT_UNTIL(suggestions.isShown());

  // Cancelling address entry from the list closes it.
  ASSERT_TRUE(suggestions.list().focusFirstRow());
  root->commands().activate(BrowserWindowCommand::cancelAddress);
  EXPECT_FALSE(suggestions.isShown());

  // Return in the field submits its text unchanged: here a search with the loopback engine.
  beginTyping("  two words ");
  EXPECT_EQ(suggestions.list().rowTexts().front(), "two words");
  suggestiontest::pressReturn(GTK_WIDGET(field().gobj()));
  EXPECT_FALSE(suggestions.isShown());
  auto* page = root->workspace().tabs().selectedPage();
  TALVO_WAIT_UNTIL(page->currentURL() && page->currentURL()->path() == "/search");
  // The page, not the list, got the text: the search holds both words.
  EXPECT_NE(page->currentURL()->query().value_or("").find("two"), std::string::npos);
  EXPECT_NE(page->currentURL()->query().value_or("").find("words"), std::string::npos);
}

// Each visited page's row reads its address as the page had it: a site's root
// with one slash, an address typed without a path, paths, queries.
TEST_F(AddressSuggestionWindowTest, RowsReadEachVisitedAddressAsItWas) {
  server.handle("/", LoopbackResponse::html("<title>Harbour walk</title>"));
  server.handle("/walk/", LoopbackResponse::html("<title>Harbour walk, the path</title>"));
  server.handle("/walk", LoopbackResponse::html("<title>Harbour walk by day</title>"));
  const std::string origin = server.url("/").substr(0, server.url("/").size() - 1);
  struct Case {
    std::string typed; // submitted in the field
    std::string shown; // the row's address
    std::string title;
  };
  const Case cases[] = {
      {origin, origin + "/", "Harbour walk"},       // typed without a path: the engine adds its one slash
      {origin + "/", origin + "/", "Harbour walk"}, // the root as given
      {server.url("/walk/"), server.url("/walk/"), "Harbour walk, the path"},
      {server.url("/walk?day=1"), server.url("/walk?day=1"), "Harbour walk by day"},
  };
  const auto historyTitle = [&](const std::string& address) {
    for (const auto& entry : root->workspace().library().history())
      if (entry.url.string() == address) return entry.title;
    return std::string("<none>");
  };
  for (const auto& c : cases) {
    root->address().setAddressText(c.typed);
    root->address().submitAddress();
    auto* page = root->workspace().tabs().selectedPage();
    TALVO_WAIT_UNTIL(page && page->currentURL() && page->currentURL()->string() == c.shown && !page->isLoading());
    TALVO_WAIT_UNTIL(historyTitle(c.shown) == c.title) << historyTitle(c.shown);
  }
  beginTyping("harbour walk");
  auto& list = root->address().suggestions().list();
  TALVO_WAIT_UNTIL(list.rowTexts().size() == 4u) << testing::PrintToString(list.rowTexts());
  std::vector<std::string> details;
  const std::function<void(GtkWidget*)> collect = [&](GtkWidget* widget) {
    if (std::string_view(gtk_widget_get_name(widget)) == "addressInput.suggestionAddress")
      details.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      collect(child);
  };
  collect(GTK_WIDGET(list.gobj()));
  const auto rows = list.rowTexts();
  EXPECT_EQ(rows.front(), "harbour walk");
  const Strings local(rows.begin() + 1, rows.end());
  EXPECT_EQ(details, local);
  // One row per address, none with a doubled slash after its host.
  for (const auto& c : cases) EXPECT_EQ(std::count(local.begin(), local.end(), c.shown), 1) << c.shown;
  for (const auto& address : local) EXPECT_EQ(address.find("//", std::string("http://").size()), std::string::npos);
}

} // namespace
