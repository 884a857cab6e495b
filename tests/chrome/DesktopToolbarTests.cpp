#include <gtest/gtest.h>

#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "support/FindWidget.h"
#include "support/ShownWebPage.h"

using testsupport::namedButton;

namespace {

struct ToolbarTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<pagetest::ShownPage> shown;
  std::unique_ptr<Gtk::Window> window;
  DesktopBrowserToolbar* toolbar = nullptr;
  std::vector<std::string> calls;
  std::string addressText;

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

  DesktopBrowserActions actions() {
    DesktopBrowserActions a;
    a.submitAddress = [this] { calls.push_back("submit:" + addressText); };
    a.cancelAddress = [this] { calls.push_back("cancel"); };
    a.reload = [this] { calls.push_back("reload"); };
    a.focusAddress = [this] { calls.push_back("focusAddress"); };
    return a;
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
  toolbar->update(shown->page.get(), values(false), actions());
  EXPECT_FALSE(toolbar->state().showsStop);
  EXPECT_FALSE(toolbar->loadingBar().get_visible());

  shown->page->load(foundation::URL::parse(server.url("/slow")).value());
  TALVO_WAIT_UNTIL(toolbar->state().showsStop);
  EXPECT_TRUE(toolbar->loadingBar().get_visible());
  g_signal_emit_by_name(namedButton(*toolbar, "desktop.reload").gobj(),
                        "clicked"); // Stop: goes to the page, not the window
  TALVO_WAIT_UNTIL(!shown->page->isLoading());
  EXPECT_FALSE(toolbar->state().showsStop);
  EXPECT_FALSE(toolbar->loadingBar().get_visible());
  EXPECT_TRUE(calls.empty());

  g_signal_emit_by_name(namedButton(*toolbar, "desktop.reload").gobj(), "clicked");
  EXPECT_EQ(calls, std::vector<std::string>{"reload"});
}

TEST_F(ToolbarTest, AddressFieldEditsSubmitsAndCancels) {
  addressText = "http://example.test/";
  toolbar->update(shown->page.get(), values(false), actions());
  g_signal_emit_by_name(toolbar->addressButton().gobj(), "clicked");
  EXPECT_EQ(calls, std::vector<std::string>{"focusAddress"});
  calls.clear();

  toolbar->update(shown->page.get(), values(true, 1), actions());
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
  toolbar->update(shown->page.get(), values(true, 1), actions());
  EXPECT_FALSE(field.hasPendingFocusRequest());
  EXPECT_TRUE(field.get_selection_bounds(start, end));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 2);

  // A window that takes no input disables the field and takes its focus.
  auto disabled = values(true, 2);
  disabled.isEnabled = false;
  toolbar->update(shown->page.get(), disabled, actions());
  EXPECT_FALSE(field.holdsFocus());
  EXPECT_FALSE(field.is_sensitive());
}

} // namespace
