// The screens' entry points are actions of the window's "win" group: each row
// of the table names one, and activating it by that name, as a menu item or a
// toolbar button inside the window does, opens its screen.
#include "window/BrowserRootView.h"

#include "chrome/commands/BrowserScreenCommand.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/SceneSnapshotKeeper.h"

#include <gtest/gtest.h>

namespace {

struct ScreenCommandsWindowTest : ::testing::Test {
  // Clears the fallback session, so that each window starts without tabs from an earlier test.
  void SetUp() override { runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey); }
};

// Runs "win.<name>" from a widget inside the window, the way GTK resolves a button's action.
bool activateByName(BrowserRootView& root, BrowserScreenCommand command) {
  // The detailed name carries the group prefix, which GTK needs to pick the group while it walks
  // up from the widget.
  const auto name = browserScreenCommands.detailedName(command);
  // Returns false when no group with that action is found, so a mistyped or unregistered name
  // fails the test instead of doing nothing.
  return gtk_widget_activate_action(GTK_WIDGET(root.gobj()), name.c_str(), nullptr);
}

} // namespace

TEST_F(ScreenCommandsWindowTest, EveryScreenCommandIsAnActionOfTheWindowsGroup) {
  testsupport::ShownRootView shown("screen-commands-1");
  const auto group = shown.root->commands().windowGroup();
  // Walks the whole table, so a row added later is covered without a change here. The group is
  // asked for the bare name, without the prefix used in activateByName().
  for (const auto& row : browserScreenCommands) {
    EXPECT_TRUE(g_action_group_has_action(group.get(), std::string(row.name).c_str())) << row.name;
    EXPECT_TRUE(shown.root->commands().isEnabled(row.command)) << row.name;
  }
}

TEST_F(ScreenCommandsWindowTest, EachScreenOpensByItsName) {
  testsupport::ShownRootView shown("screen-commands-2", {900, 760});
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Pairs each command with its panel. Unlike the walk over the table, this list has to be
  // extended by hand for a new screen.
  const struct {
    BrowserScreenCommand command;
    BrowserPanel panel;
  } cases[] = {
      {BrowserScreenCommand::showUserScripts, BrowserPanel::userScripts},
      {BrowserScreenCommand::showAdBlock, BrowserPanel::adBlock},
      {BrowserScreenCommand::showClearData, BrowserPanel::clearData},
      {BrowserScreenCommand::showUserAgent, BrowserPanel::userAgent},
      {BrowserScreenCommand::showWebFonts, BrowserPanel::webFontSettings},
      {BrowserScreenCommand::showScanner, BrowserPanel::scanner},
      {BrowserScreenCommand::showReaderImport, BrowserPanel::readerImportSheet},
  };
  for (const auto& screen : cases) {
    SCOPED_TRACE(std::string(browserScreenCommands.name(screen.command)));
    ASSERT_TRUE(activateByName(*shown.root, screen.command));
    // No wait is needed: the panel must be showing as soon as the action returns.
    EXPECT_TRUE(shown.root->presentation().isShowing(screen.panel));
    EXPECT_NE(shown.root->panels().shownPanel(screen.panel), nullptr);
    // Hidden again before the next round, so that each screen opens from the plain window and not
    // over the one before.
    shown.root->updatePresentation([&](BrowserPresentationState& state) { state.hide(screen.panel); });
    EXPECT_FALSE(shown.root->presentation().isShowing(screen.panel));
  }
}

TEST_F(ScreenCommandsWindowTest, TheLibrarySheetClosesByName) {
  testsupport::ShownRootView shown("screen-commands-3", {900, 760});
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // Opened through a window command and closed through a screen command, so the two sets of
  // commands must act on the same presentation state.
  ASSERT_TRUE(shown.root->commands().activate(BrowserWindowCommand::showBookmarks));
  ASSERT_TRUE(shown.root->presentation().isShowing(BrowserPanel::collection));
  ASSERT_TRUE(activateByName(*shown.root, BrowserScreenCommand::closeLibrary));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::collection));
}
