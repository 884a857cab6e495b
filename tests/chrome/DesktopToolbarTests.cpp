#include <gtest/gtest.h>

#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "support/FindWidget.h"
#include "support/ShownWebPage.h"
#include "support/WindowCommandStandIn.h"

using testsupport::namedButton;

namespace {

struct ToolbarTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<pagetest::ShownPage> shown;
  std::unique_ptr<Gtk::Window> window;
  DesktopBrowserToolbar* toolbar = nullptr;
  std::vector<std::string> calls;
  std::string addressText;
  // The window's and the tab's commands the toolbar's buttons run.
  runtime::GObjectRef<GActionGroup> commands = testsupport::windowCommandStandIn({
      {BrowserWindowCommand::submitAddress, [this] { calls.push_back("submit:" + addressText); }},
      {BrowserWindowCommand::cancelAddress, [this] { calls.push_back("cancel"); }},
      {BrowserWindowCommand::focusAddress, [this] { calls.push_back("focusAddress"); }},
      {BrowserWindowCommand::newTab, [this] { calls.push_back("newTab"); }},
      {BrowserWindowCommand::showTabs, [this] { calls.push_back("showTabs"); }},
  });
  runtime::GObjectRef<GActionGroup> tabCommands = testsupport::tabCommandStandIn({
      {SelectedTabCommand::reload, [this] { calls.push_back("reload"); }},
  });

  void setEnabled(BrowserWindowCommand command, bool enabled) {
    testsupport::setStandInEnabled(commands, browserWindowCommands.name(command), enabled);
  }

  void SetUp() override {
    server.handle("/fast", testsupport::LoopbackResponse::html("<p>one</p>"));
    // Never answered: the test stops the load itself.
    server.handle("/slow", testsupport::LoopbackResponse::never());
    shown = std::make_unique<pagetest::ShownPage>();
    // One window only: two windows trade being active for a while after they
    // appear, and the entry selects everything again whenever its window
    // comes back, which is not what the focus checks are about.
    shown->window->hide();
    window = std::make_unique<Gtk::Window>();
    window->insert_action_group(std::string(browserWindowCommands.group), Glib::wrap(commands.get(), true));
    window->insert_action_group(std::string(selectedTabCommands.group), Glib::wrap(tabCommands.get(), true));
    toolbar = Gtk::make_managed<DesktopBrowserToolbar>();
    toolbar->addressTextChanged = [this](const std::string& text) { addressText = text; };
    window->set_child(*toolbar);
    window->present();
    // The page's window and this one take turns at being active for a while
    // after they appear; the address field only takes the caret in the
    // active window, and selects everything again whenever it comes back.
    testsupport::spinUntil([&] { return window->is_active(); }, std::chrono::seconds(3));
    testsupport::spinFor(std::chrono::milliseconds(500));
  }
  void TearDown() override {
    window.reset();
    shown.reset();
  }

  DesktopBrowserToolbarValues values(bool editing, std::int64_t focus = 0) {
    DesktopBrowserToolbarValues v;
    v.addressText = addressText;
    v.isEditingAddress = editing;
    v.addressFocusRequest = focus;
    v.isWebContentActive = true;
    v.canShowSiteControls = true;
    return v;
  }
};

TEST_F(ToolbarTest, StopReplacesReloadWhileThePageLoads) {
  ASSERT_TRUE(shown->loadAndWait(server.url("/fast")));
  toolbar->update(shown->page.get(), values(false));
  EXPECT_FALSE(toolbar->state().showsStop);
  EXPECT_FALSE(toolbar->loadingBarForTesting().get_visible());

  shown->page->load(foundation::URL::parse(server.url("/slow")).value());
  TALVO_WAIT_UNTIL(toolbar->state().showsStop);
  EXPECT_TRUE(toolbar->loadingBarForTesting().get_visible());
  g_signal_emit_by_name(namedButton(*toolbar, "desktop.reload").gobj(),
                        "clicked"); // Stop: goes to the page, not the window
  TALVO_WAIT_UNTIL(!shown->page->isLoading());
  EXPECT_FALSE(toolbar->state().showsStop);
  EXPECT_FALSE(toolbar->loadingBarForTesting().get_visible());
  EXPECT_TRUE(calls.empty());

  g_signal_emit_by_name(namedButton(*toolbar, "desktop.reload").gobj(), "clicked");
  EXPECT_EQ(calls, std::vector<std::string>{"reload"});
}

TEST_F(ToolbarTest, AddressFieldEditsSubmitsAndCancels) {
  addressText = "http://example.test/";
  toolbar->update(shown->page.get(), values(false));
  g_signal_emit_by_name(toolbar->addressButtonForTesting().gobj(), "clicked");
  EXPECT_EQ(calls, std::vector<std::string>{"focusAddress"});
  calls.clear();

  toolbar->update(shown->page.get(), values(true, 1));
  auto& field = toolbar->addressField();
  TALVO_WAIT_UNTIL(field.holdsFocus());
  int start = 0, end = 0;
  EXPECT_TRUE(field.get_selection_bounds(start, end));
  EXPECT_EQ(end - start, int(addressText.size())) << "the whole address is selected";

  field.set_text("talvo");
  EXPECT_EQ(addressText, "talvo");
  g_signal_emit_by_name(field.gobj(), "activate"); // Return
  field.cancel();                                  // Escape
  EXPECT_EQ(calls, (std::vector<std::string>{"submit:talvo", "cancel"}));
  EXPECT_TRUE(field.holdsFocus()) << "Return does not give up the focus";

  // The same text from the window leaves the caret alone; the same focus
  // request does not select again.
  // Checked without running the main loop: window activation events would
  // let the entry select everything on its own.
  field.select_region(1, 2);
  toolbar->update(shown->page.get(), values(true, 1));
  EXPECT_FALSE(field.hasPendingFocusRequest());
  EXPECT_TRUE(field.get_selection_bounds(start, end));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 2);

  // A window that takes no input disables the field and takes its focus.
  auto disabled = values(true, 2);
  disabled.isEnabled = false;
  toolbar->update(shown->page.get(), disabled);
  EXPECT_FALSE(field.holdsFocus());
  EXPECT_FALSE(field.is_sensitive());
}

// The buttons run the window's actions by name and show their enabled state;
// a command the window does not offer leaves its button off.
TEST_F(ToolbarTest, ButtonsRunTheWindowsActionsAndFollowTheirEnabledState) {
  toolbar->update(shown->page.get(), values(false));
  auto& tabs = namedButton(*toolbar, "desktop.tabs");
  auto& newTab = namedButton(*toolbar, "desktop.newTab");
  TALVO_WAIT_UNTIL(tabs.get_sensitive() && newTab.get_sensitive());
  EXPECT_FALSE(namedButton(*toolbar, "desktop.downloads").get_sensitive()) << "no such action";

  g_signal_emit_by_name(newTab.gobj(), "clicked");
  g_signal_emit_by_name(tabs.gobj(), "clicked");
  EXPECT_EQ(calls, (std::vector<std::string>{"newTab", "showTabs"}));

  setEnabled(BrowserWindowCommand::showTabs, false);
  TALVO_WAIT_UNTIL(!tabs.get_sensitive());
  EXPECT_TRUE(newTab.get_sensitive());
  calls.clear();
  g_signal_emit_by_name(tabs.gobj(), "clicked");
  EXPECT_TRUE(calls.empty()) << "a disabled action does not run";

  setEnabled(BrowserWindowCommand::showTabs, true);
  TALVO_WAIT_UNTIL(tabs.get_sensitive());
}

} // namespace
