#include "window/BrowserPresentationState.h"

#include <gtest/gtest.h>

#include "EveryWindowPanel.h"
#include "window/BrowserPanelTable.h"

namespace {

using Flag = bool BrowserPresentationState::*;

} // namespace

TEST(BrowserPresentationStateTest, AnythingOverThePageTakesItsInputAway) {
  EXPECT_TRUE(isPageInteractive({}));
  EXPECT_TRUE(isDesktopChromeEnabled({}));
  const std::vector<std::pair<const char*, Flag>> flags{
      {"tabs", &BrowserPresentationState::isShowingTabs},
      {"more menu", &BrowserPresentationState::isShowingMoreMenu},
      {"search settings", &BrowserPresentationState::isShowingSearchSettings},
      {"EPUB exporter", &BrowserPresentationState::isShowingEPUBFileExporter},
      {"context menu", &BrowserPresentationState::hasWebContextMenu},
      {"sign-in", &BrowserPresentationState::hasHTTPAuthenticationRequest},
      {"download confirmation", &BrowserPresentationState::hasDownloadConfirmation},
      {"error alert", &BrowserPresentationState::hasErrorAlert},
      {"add home", &BrowserPresentationState::hasAddHomeRequest},
  };
  for (const auto& [name, flag] : flags) {
    BrowserPresentationState state;
    state.*flag = true;
    EXPECT_FALSE(isPageInteractive(state)) << name;
    EXPECT_FALSE(isDesktopChromeEnabled(state)) << name;
  }
  BrowserPresentationState library;
  library.collectionPresentation = BrowserCollectionPresentation::history(6);
  EXPECT_FALSE(isPageInteractive(library));
  EXPECT_FALSE(isPresentingPanel(library)); // a cover, not a panel
}

TEST(BrowserPresentationStateTest, ChromeFollowsFullscreenGamesAndTheHomeModal) {
  BrowserPresentationState state;
  EXPECT_TRUE(showsDesktopChrome(state, true));
  EXPECT_FALSE(showsDesktopChrome(state, false));
  state.isFullscreen = true;
  EXPECT_FALSE(showsDesktopChrome(state, true));
  EXPECT_TRUE(showsNoticeLayer(state)); // notices stay in fullscreen
  state = {};
  state.hasDesktopEmulatorGame = true;
  EXPECT_FALSE(showsDesktopChrome(state, true));
  state = {};
  state.isShowingDesktopHomeModal = true;
  EXPECT_TRUE(isPageInteractive(state));
  EXPECT_FALSE(isDesktopChromeEnabled(state));
  state = {};
  state.isShowingAddressInput = true;
  EXPECT_TRUE(showsDesktopChrome(state, true));
  EXPECT_FALSE(showsNoticeLayer(state));
}

TEST(BrowserPresentationStateTest, PanelsStackInTheirFixedOrderAndDismissOneByOne) {
  BrowserPresentationState state;
  state.isShowingMoreMenu = true;
  state.isShowingTabs = true;
  state.isShowingAcceleration = true;
  state.isEditingTabAcceleration = true;
  EXPECT_EQ(visiblePanels(state),
            (std::vector{BrowserPanel::tabs, BrowserPanel::moreMenu, BrowserPanel::acceleration}));
  dismissPanel(state, BrowserPanel::acceleration);
  EXPECT_FALSE(state.isEditingTabAcceleration);
  dismissPanel(state, BrowserPanel::tabs);
  EXPECT_EQ(visiblePanels(state), std::vector{BrowserPanel::moreMenu});
  EXPECT_TRUE(state.isShowingMoreMenu);
}

TEST(BrowserPresentationStateTest, EveryPanelShowsOnceInItsRowsOrderAndItsDismissHidesIt) {
  BrowserPresentationState state;
  for (const auto& [name, flag] : testsupport::panelFlags) state.*flag = true;
  state.collectionPresentation = BrowserCollectionPresentation::history(6);
  std::vector<BrowserPanel> rows;
  for (const auto& row : browserPanelTable()) rows.push_back(row.panel);
  EXPECT_EQ(visiblePanels(state), rows);
  for (const auto& row : browserPanelTable()) {
    row.dismiss(state);
    EXPECT_FALSE(row.isShown(state)) << static_cast<int>(row.panel);
  }
  EXPECT_TRUE(visiblePanels(state).empty());
  // The book over the page is a cover: the keys stay where they are when it goes.
  state = {};
  state.hasReaderPresentation = true;
  EXPECT_FALSE(isPageInteractive(state));
  EXPECT_FALSE(isPresentingPanel(state));
  // The EPUB sheets leave the page to the request they belong to.
  state = {};
  state.isShowingEPUBExport = true;
  EXPECT_TRUE(isPageInteractive(state));
}
