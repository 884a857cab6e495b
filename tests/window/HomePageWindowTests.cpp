// The native home page in a real window: a site visited in the test comes
// back as a tile of a new tab and opens like typed input; a home modal turns
// the desktop chrome off until it goes; the share sheet copies the title and
// address; the home settings sheet stores the address as typed through the
// workspace; and the more menu's default-browser entry is enabled.
#include "window/BrowserRootView.h"

#include "home/HomePageSettings.h"
#include "home/HomeShortcutStorage.h"
#include "home/ShortcutContextMenu.h"
#include "home/ShortcutEditorView.h"
#include "home/TalvoHomeSettingsView.h"
#include "home/TalvoHomeView.h"
#include "language/AppLanguage.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/UserDefaults.h"
#include "support/ClipboardText.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;
using testsupport::namedWidget;

// Fixes the window at 1000 by 760 and wraps the steps that the tests share. Each test passes a
// scene name of its own.
struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {1000, 760}) {}
  // The cast gives null when the page area shows no home view, so the tests read a null here as "a
  // web page has taken its place".
  TalvoHomeView* home() { return dynamic_cast<TalvoHomeView*>(root->pageArea().shownHomeView()); }
  // Types and submits an address as a person would, then spins until the selected page reports it
  // and has stopped loading. The comparison is of plain strings, so the address has to be spelled
  // as the page will report it; an address that redirects would never match.
  void load(const std::string& address) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(root->workspace().tabs().selectedPage() && root->workspace().tabs().selectedPage()->currentURL() &&
                     root->workspace().tabs().selectedPage()->currentURL()->string() == address &&
                     !root->workspace().tabs().selectedPage()->isLoading());
  }
};

// The assertions return from this function only, not from the test that called it. A missing or
// disabled control is recorded as a failure and the caller carries on.
void press(Gtk::Widget& root, const char* name) {
  auto* control = testsupport::findWidget(root, name);
  ASSERT_NE(control, nullptr) << name;
  ASSERT_TRUE(control->get_sensitive()) << name;
  // Emitting the signal runs the handlers even on a disabled button, which is why sensitivity is
  // asserted first.
  g_signal_emit_by_name(control->gobj(), "clicked");
}

struct HomePageWindowTest : ::testing::Test {
  LoopbackServer server;
  void SetUp() override {
    auto& defaults = runtime::UserDefaults::standard();
    // A window alone falls back to the last saved session of any window; each test starts without one.
    defaults.remove(SceneSnapshotKeeper::regularSessionKey);
    // The standard defaults are shared by the tests in this process. Without these removals the
    // custom shortcut written by the share test, or a home address saved by the settings test,
    // could show up in another one.
    defaults.remove(HomeShortcutStorage::customShortcutsKey);
    defaults.remove(HomeShortcutStorage::hiddenShortcutsKey);
    defaults.remove(HomePageSettings::defaultsKey);
    server.handle("/often", LoopbackResponse::html("<title>Often Visited</title><p>often</p>"));
  }
};

TEST_F(HomePageWindowTest, VisitedSiteBecomesATileThatOpensLikeTypedInput) {
  ShownWindow shown("home-1");
  // The home page is asserted only after the restore, when the scene has settled on what it shows.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  ASSERT_NE(shown.home(), nullptr);
  const std::string often = server.url("/often");
  shown.load(often);
  EXPECT_EQ(shown.home(), nullptr);
  // The page's title reaches its history entry after the visit is recorded.
  TALVO_WAIT_UNTIL(!shown.root->workspace().library().history().empty() &&
                   shown.root->workspace().library().history().front().title == "Often Visited");

  shown.root->tabs().newTab();
  TALVO_WAIT_UNTIL(shown.home() != nullptr);
  HomeShortcutButton* tile = nullptr;
  // The tile is found by its address and not by its place, as the home page may show other tiles
  // too.
  for (auto* candidate : shown.home()->tiles())
    if (candidate->item().shortcut.input == often) tile = candidate;
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->item().shortcut.title, "Often Visited");
  g_signal_emit_by_name(tile->gobj(), "clicked");
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage() &&
                   shown.root->workspace().tabs().selectedPage()->currentURL() &&
                   shown.root->workspace().tabs().selectedPage()->currentURL()->string() == often);
  // One tab from the start, in which the site was first loaded, and one from newTab. A third would
  // mean that the tile had opened a tab of its own instead of loading in the selected one.
  EXPECT_EQ(shown.root->workspace().tabs().session().tabs().size(), 2u);
  EXPECT_FALSE(shown.root->address().isShowingAddressInput());
}

TEST_F(HomePageWindowTest, HomeModalTurnsTheDesktopChromeOffUntilItGoes) {
  ShownWindow shown("home-2");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene() && shown.home());
  EXPECT_TRUE(isDesktopChromeEnabled(shown.root->presentation()));
  // Signal handlers run before the emit returns, so the flag can be checked on the next line
  // without a wait.
  g_signal_emit_by_name(namedButton(*shown.home(), "home.addShortcut").gobj(), "clicked");
  EXPECT_TRUE(shown.root->presentation().isShowingDesktopHomeModal);
  EXPECT_FALSE(isDesktopChromeEnabled(shown.root->presentation()));
  press(*shown.home()->editor(), "home.shortcutEditor.cancel");
  EXPECT_FALSE(shown.root->presentation().isShowingDesktopHomeModal);

  // Leaving the home page while a modal is up clears the flag.
  shown.home()->presentEditor(std::nullopt);
  // Here the editor is opened through the view and not by the button; the flag has to go up by
  // this way as well.
  EXPECT_TRUE(shown.root->presentation().isShowingDesktopHomeModal);
  shown.load(server.url("/often"));
  EXPECT_FALSE(shown.root->presentation().isShowingDesktopHomeModal);
  EXPECT_TRUE(isDesktopChromeEnabled(shown.root->presentation()));
}

TEST_F(HomePageWindowTest, ShareSheetCopiesTitleAndAddress) {
  // Stored before the window is built, so the shortcut is already there when the home page makes
  // its tiles. The test then expects it as the first tile.
  runtime::UserDefaults::standard().setString(
      HomeShortcutStorage::customShortcutsKey,
      HomeShortcutStorage::encodeShortcuts({{"Mine", "https://mine.test/", HomeShortcut::addedColorHex, true}})
          .value());
  ShownWindow shown("home-3");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene() && shown.home());
  auto* home = shown.home();
  ASSERT_EQ(home->tiles().front()->item().shortcut.title, "Mine");
  // Activates the tile's action by name, which opens the context menu without a pointer. The call
  // returns false if no such action is found from the tile.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(home->tiles().front()->gobj()), "tile.actions", nullptr));
  press(*home->contextMenu(), "home.shortcutAction.share");
  EXPECT_TRUE(shown.root->presentation().isShowingDesktopHomeModal);

  Gtk::Button* copy = nullptr;
  Gtk::Window* sheet = nullptr;
  // The sheet is a toplevel window of its own, so it is looked for by name among all toplevels,
  // leaving out the window under test. The search runs again on each check, and the wait ends only
  // when the copy button inside the sheet is found as well.
  TALVO_WAIT_UNTIL([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window != shown.window.get() && window->get_name() == "share.sheet") sheet = window;
    copy = sheet ? dynamic_cast<Gtk::Button*>(testsupport::findWidget(*sheet, "share.copy")) : nullptr;
    return copy != nullptr;
  }());
  // Plain text: Copy is all it offers.
  EXPECT_EQ(testsupport::findWidget(*sheet, "share.openWith"), nullptr);
  EXPECT_EQ(testsupport::findWidget(*sheet, "share.saveAs"), nullptr);
  g_signal_emit_by_name(copy->gobj(), "clicked");
  // The title and the address are joined by a single newline, with none at the end.
  EXPECT_EQ(testsupport::clipboardText(*shown.root), "Mine\nhttps://mine.test/");
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowingDesktopHomeModal);
}

TEST_F(HomePageWindowTest, HomeSettingsStoreTheAddressAsTypedThroughTheWorkspace) {
  ShownWindow shown("home-4");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server.url("/often"));

  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto* menu = shown.root->panels().shownPanel(BrowserPanel::moreMenu);
  ASSERT_NE(menu, nullptr);
  auto* defaultBrowser = testsupport::findWidget(*menu, "moreMenu.defaultBrowser");
  ASSERT_NE(defaultBrowser, nullptr);
  EXPECT_TRUE(defaultBrowser->get_sensitive());
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::moreMenu); });

  shown.root->screens().homePage().showHomeSettings();
  auto* sheet = dynamic_cast<TalvoHomeSettingsView*>(shown.root->panels().shownPanel(BrowserPanel::homeSettings));
  ASSERT_NE(sheet, nullptr);
  // SetUp removed the stored address, so the sheet must start on the default choice.
  EXPECT_EQ(sheet->choice(), TalvoHomeSettingsView::Choice::defaultHome);
  press(*sheet, "homeSettings.custom");
  // The space inside the host makes this text unusable as an address, and Save has to be disabled
  // while it stands in the field.
  namedWidget<Gtk::Entry>(*sheet, "homeSettings.customURL").set_text("exa mple.com");
  EXPECT_FALSE(namedButton(*sheet, "homeSettings.save").get_sensitive());
  // The capitals in scheme and host are deliberate: a normalised address would come back in lower
  // case and fail the comparisons below.
  namedWidget<Gtk::Entry>(*sheet, "homeSettings.customURL").set_text("HTTPS://Example.com/");
  press(*sheet, "homeSettings.save");
  EXPECT_EQ(shown.root->workspace().search().homePageURLString(), "HTTPS://Example.com/");
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(HomePageSettings::defaultsKey), "HTTPS://Example.com/");
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::homeSettings));
  // The state is cleared at once, but the view may stay a little longer. Without this wait,
  // shownPanel could hand back the sheet that is on its way out.
  TALVO_WAIT_UNTIL(shown.root->panels().shownPanel(BrowserPanel::homeSettings) == nullptr);

  shown.root->screens().homePage().showHomeSettings();
  sheet = dynamic_cast<TalvoHomeSettingsView*>(shown.root->panels().shownPanel(BrowserPanel::homeSettings));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "homeSettings.customURL").get_text().raw(), "HTTPS://Example.com/");
  // Choosing the default after a custom address must bring back defaultURLString, not an empty
  // text or the last address typed.
  press(*sheet, "homeSettings.default");
  press(*sheet, "homeSettings.save");
  EXPECT_EQ(shown.root->workspace().search().homePageURLString(), HomePageSettings::defaultURLString);
}

} // namespace
