// An address pasted with the middle button over the shown address, as a person
// pastes what they selected in another program: it loads whole, or the field
// says why it was refused.
#include <gtest/gtest.h>

#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/XdotoolClick.h"
#include "window/BrowserAddressSuggestions.h"
#include "window/SceneSnapshotKeeper.h"

#include <gtkmm/entry.h>

#include <algorithm>

namespace {

using testsupport::LoopbackResponse;

struct AddressPasteWindowTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;
  std::vector<std::string> seen;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/alpha", LoopbackResponse::html("<title>Alpha</title><p>a</p>"));
    server.handle("/long", [this](const testsupport::LoopbackRequest& request) {
      seen.push_back(request.query);
      return LoopbackResponse::html("<title>Long</title><p>long</p>");
    });
    shown = std::make_unique<testsupport::ShownRootView>(
        std::string("address-paste-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TALVO_WAIT_UNTIL(root().sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  nembra::WebPageModel* page() { return shown->workspace().tabs().selectedPage(); }
  Gtk::Entry& field() { return testsupport::namedWidget<Gtk::Entry>(root().desktopToolbar(), "desktop.addressInput"); }
  // A page is shown, its address in the toolbar, and `text` is the selection of the moment.
  void showAlphaWithSelection(const std::string& text) {
    root().address().setAddressText(server.url("/alpha"));
    root().address().submitAddress();
    TALVO_WAIT_UNTIL(page() && page()->currentURL() && page()->currentURL()->string() == server.url("/alpha") &&
                     !page()->isLoading());
    TALVO_WAIT_UNTIL(!root().address().isShowingAddressInput());
    root().get_primary_clipboard()->set_text(text);
  }
  void middleClickTheAddress() {
    auto& shownAddress = testsupport::namedWidget<Gtk::Button>(root().desktopToolbar(), "desktop.address");
    TALVO_WAIT_UNTIL(shownAddress.get_mapped());
    ASSERT_TRUE(testsupport::clickOn(shownAddress, 2));
  }
};

} // namespace

// Clicking into the field first would select the shown address, which takes
// the selection's place: the middle click alone must bring the pasted text.
TEST_F(AddressPasteWindowTest, AMiddleClickPastesALongAddressThatLoadsWhole) {
  for (const std::size_t length : {2050u, 4000u}) {
    const std::string prefix = server.url("/long?q=");
    const std::string address = prefix + std::string(length - prefix.size(), 'x');
    SCOPED_TRACE(length);
    showAlphaWithSelection(address);
    middleClickTheAddress();
    TALVO_WAIT_UNTIL(std::string(field().get_text()) == address) << std::string(field().get_text()).substr(0, 80);
    g_signal_emit_by_name(field().gobj(), "activate");
    TALVO_WAIT_UNTIL(!seen.empty() && seen.back() == address.substr(address.find('?') + 1))
        << root().notices().inputError().value_or("");
  }
}

// Longer than the field holds: GTK cuts the paste, and the cut address is refused with the reason.
TEST_F(AddressPasteWindowTest, AnAddressTooLongForTheFieldIsRefusedWithTheReason) {
  const std::string prefix = server.url("/long?q=");
  showAlphaWithSelection(prefix + std::string(70000 - prefix.size(), 'y'));
  middleClickTheAddress();
  TALVO_WAIT_UNTIL(std::string(field().get_text()).starts_with(prefix + "yyy"));
  // Nothing is offered for the cut text: no search for it, no address completing it.
  EXPECT_FALSE(root().address().suggestions().isShown());
  g_signal_emit_by_name(field().gobj(), "activate");
  EXPECT_EQ(root().notices().inputError(), AppLanguage::localized("toolbar.addressTooLong"));
  EXPECT_FALSE(root().address().suggestions().isShown());
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(seen.empty());
}
