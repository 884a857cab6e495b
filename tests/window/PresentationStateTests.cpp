/*
 * Pins the rules that turn one BrowserPresentationState value into what the window lets through
 * and draws: page input, desktop chrome, the notice layer and the order of the visible panels. The
 * tests change a plain state through show, hide, showCollection or a direct field write, then put
 * it to free functions such as isPageInteractive and visiblePanels, so no window or widget is
 * involved. Comparing with a default-built state at the end of a sequence shows that hiding also
 * removed the bookkeeping that visiblePanels does not reveal.
 */
#include "window/BrowserPresentationState.h"

#include <gtest/gtest.h>

#include "EveryWindowPanel.h"

namespace {

using Flag = bool BrowserPresentationState::*;

} // namespace

TEST(BrowserPresentationStateTest, AnythingOverThePageTakesItsInputAway) {
  // The untouched state is the baseline: without these two checks, functions that returned false
  // for everything would pass the rest of the test.
  EXPECT_TRUE(isPageInteractive({}));
  EXPECT_TRUE(isDesktopChromeEnabled({}));
  const std::vector<std::pair<const char*, BrowserPanel>> panels{
      {"tabs", BrowserPanel::tabs},
      {"more menu", BrowserPanel::moreMenu},
      {"search settings", BrowserPanel::searchSettings},
      {"sign-in", BrowserPanel::httpAuthentication},
      {"add home", BrowserPanel::addHome},
  };
  for (const auto& [name, panel] : panels) {
    // A fresh state in each pass, so that a panel without effect cannot pass on what the one
    // before it left behind.
    BrowserPresentationState state;
    state.show(panel);
    EXPECT_FALSE(isPageInteractive(state)) << name;
    EXPECT_FALSE(isDesktopChromeEnabled(state)) << name;
  }
  // These are plain bool fields with no show call of their own, so the table holds pointers to
  // members and the loop sets the field each row points to.
  const std::vector<std::pair<const char*, Flag>> flags{
      {"EPUB exporter", &BrowserPresentationState::isShowingEPUBFileExporter},
      {"context menu", &BrowserPresentationState::hasWebContextMenu},
      {"download confirmation", &BrowserPresentationState::hasDownloadConfirmation},
      {"error alert", &BrowserPresentationState::hasErrorAlert},
  };
  for (const auto& [name, flag] : flags) {
    BrowserPresentationState state;
    state.*flag = true;
    EXPECT_FALSE(isPageInteractive(state)) << name;
    EXPECT_FALSE(isDesktopChromeEnabled(state)) << name;
  }
  BrowserPresentationState library;
  library.showCollection(BrowserCollectionPresentation::history(6));
  EXPECT_FALSE(isPageInteractive(library));
  EXPECT_FALSE(isPresentingPanel(library)); // a cover, not a panel
}

TEST(BrowserPresentationStateTest, ChromeFollowsFullscreenGamesAndTheHomeModal) {
  BrowserPresentationState state;
  // The second argument can withhold the chrome by itself: the same untouched state gives true
  // with true and false with false. The later cases pass true, so a false there comes from the
  // state.
  EXPECT_TRUE(showsDesktopChrome(state, true));
  EXPECT_FALSE(showsDesktopChrome(state, false));
  state.isFullscreen = true;
  EXPECT_FALSE(showsDesktopChrome(state, true));
  EXPECT_TRUE(showsNoticeLayer(state)); // notices stay in fullscreen
  // Reset between cases: with isFullscreen still set, the next check would be false whatever
  // desktopEmulator did.
  state = {};
  state.show(BrowserPanel::desktopEmulator);
  EXPECT_FALSE(showsDesktopChrome(state, true));
  state = {};
  state.isShowingDesktopHomeModal = true;
  // The two answers part here: the page keeps its input while the chrome is disabled, so neither
  // function can stand in for the other.
  EXPECT_TRUE(isPageInteractive(state));
  EXPECT_FALSE(isDesktopChromeEnabled(state));
  state = {};
  state.isShowingAddressInput = true;
  // The reverse of fullscreen: the chrome stays and the notice layer goes.
  EXPECT_TRUE(showsDesktopChrome(state, true));
  EXPECT_FALSE(showsNoticeLayer(state));
}

TEST(BrowserPresentationStateTest, PanelsStackInTheirFixedOrderAndDismissOneByOne) {
  BrowserPresentationState state;
  // Shown as more menu, tabs, acceleration, but listed as tabs, more menu, acceleration: the order
  // of the calls does not count.
  state.show(BrowserPanel::moreMenu);
  state.show(BrowserPanel::tabs);
  state.show(BrowserPanel::acceleration);
  state.isEditingTabAcceleration = true;
  EXPECT_EQ(visiblePanels(state),
            (std::vector{BrowserPanel::tabs, BrowserPanel::moreMenu, BrowserPanel::acceleration}));
  // Hiding the panel must also clear the editing flag set by hand above, or the next opening would
  // start in editing.
  state.hide(BrowserPanel::acceleration);
  EXPECT_FALSE(state.isEditingTabAcceleration);
  state.hide(BrowserPanel::tabs);
  EXPECT_EQ(visiblePanels(state), std::vector{BrowserPanel::moreMenu});
  EXPECT_TRUE(state.isShowing(BrowserPanel::moreMenu));
}

TEST(BrowserPresentationStateTest, WhatOpensOverABookLiesAboveItUntilTheBookGoes) {
  BrowserPresentationState state;
  state.show(BrowserPanel::webReadAloud);
  state.show(BrowserPanel::readerPresentation);
  state.show(BrowserPanel::moreMenu);
  state.show(BrowserPanel::language);
  state.show(BrowserPanel::epubProgress);
  // What was up before the book keeps its place; what opened over it lies above it, in its order.
  EXPECT_EQ(visiblePanels(state),
            (std::vector{BrowserPanel::webReadAloud, BrowserPanel::readerPresentation, BrowserPanel::moreMenu,
                         BrowserPanel::language, BrowserPanel::epubProgress}));
  // Shown again while still up, a panel keeps its place.
  state.show(BrowserPanel::webReadAloud);
  // Looking at the front is enough: had the second show counted as opening over the book, the
  // panel would now lie above readerPresentation.
  EXPECT_EQ(visiblePanels(state).front(), BrowserPanel::webReadAloud);
  // Without the book the fixed order returns: webReadAloud moves from first place to between
  // language and epubProgress.
  state.hide(BrowserPanel::readerPresentation);
  EXPECT_EQ(visiblePanels(state), (std::vector{BrowserPanel::moreMenu, BrowserPanel::language,
                                               BrowserPanel::webReadAloud, BrowserPanel::epubProgress}));
  for (const auto panel : visiblePanels(state)) state.hide(panel);
  EXPECT_TRUE(state == BrowserPresentationState{}) << "nothing left over";
}

TEST(BrowserPresentationStateTest, EveryPanelShowsOnceInItsOrderAndHidesWithWhatOnlyItUses) {
  BrowserPresentationState state;
  // The book last: nothing opens over it, so every panel keeps its fixed place.
  for (const auto& [name, panel] : testsupport::everyWindowPanel)
    if (panel != BrowserPanel::readerPresentation) state.show(panel);
  // The collection and the script scope are set so that the hide loop has something to clear;
  // nothing below resets them directly.
  state.showCollection(BrowserCollectionPresentation::history(6));
  state.show(BrowserPanel::readerPresentation);
  state.userScriptScope = UserScriptScope{};
  const auto every = everyBrowserPanel();
  // Ties the two lists together: a panel in everyBrowserPanel that the test table left out would
  // not have been shown, and the comparison would fail.
  EXPECT_EQ(visiblePanels(state), std::vector(every.begin(), every.end()));
  for (const auto panel : every) {
    state.hide(panel);
    EXPECT_FALSE(state.isShowing(panel)) << static_cast<int>(panel);
  }
  EXPECT_FALSE(state.collectionPresentation);
  EXPECT_FALSE(state.userScriptScope);
  EXPECT_TRUE(state == BrowserPresentationState{}) << "nothing left over";
  EXPECT_TRUE(visiblePanels(state).empty());
  // The book over the page is a cover: the keys stay where they are when it goes.
  state = {};
  state.show(BrowserPanel::readerPresentation);
  EXPECT_FALSE(isPageInteractive(state));
  EXPECT_FALSE(isPresentingPanel(state));
  // The EPUB sheets leave the page to the request they belong to.
  state = {};
  state.show(BrowserPanel::epubExport);
  EXPECT_TRUE(isPageInteractive(state));
}
