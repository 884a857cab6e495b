#pragma once
// What the window hands the touch address toolbar (and the desktop
// toolbar's configured buttons): values, the selected page and one closure
// per effect. An empty closure stands for a screen the window cannot show
// yet: its button shows disabled.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chrome/addresstoolbar/TalvoToolbarAction.h"

namespace nembra {
class WebPageModel;
}

// The card of a neighbouring tab beside the capsule during a swipe.
struct AddressToolbarTabPreview {
  std::string addressText;
  bool isPrivate = false;
  bool showsDataButton = false;
  bool operator==(const AddressToolbarTabPreview&) const = default;
};

struct AddressToolbarValues {
  std::string addressText;
  bool isAddressFocused = false;
  bool isInternalHomePage = false;
  TalvoToolbarActions actions;
  std::int64_t tabCount = 0;
  bool isPrivate = false;
  bool isDarkScheme = false;
  bool hasDownloadChanges = false;
  bool canSwipeTabs = false;
  std::optional<AddressToolbarTabPreview> previousTabPreview;
  std::optional<AddressToolbarTabPreview> nextTabPreview;
  bool isSavingPage = false;
  bool isTouchPagingEnabled = false;
  bool isTouchPagingDirectionSwitched = false;
  std::int64_t webFontScale = 100;
  bool isDesktopModeEnabled = false;
  bool isNightModeEnabled = false;
  bool isWebBoldEnabled = false;
  bool isReadAloudActive = false;
  bool operator==(const AddressToolbarValues&) const = default;
};

struct AddressToolbarActions {
  std::function<void(double)> downloadAnchorChanged;
  std::function<bool(bool towardsNext)> beginAddressSwipe;
  std::function<void(double)> updateAddressSwipe;
  std::function<void(bool committed)> endAddressSwipe;
  std::function<void()> showPreviousTab;
  std::function<void()> showNextTab;

  std::function<void()> beginAddressInput;
  std::function<void()> goBack;
  std::function<void()> showRecentHistory;
  std::function<void()> reload;
  std::function<void()> showDownloads;
  std::function<void()> goHome;
  std::function<void()> showHomeSettings;
  std::function<void()> goForward;
  std::function<void()> showTabs;
  std::function<void()> togglePrivateBrowsing;
  std::function<void()> showSiteControls;
  std::function<void()> showBookmarks;
  std::function<void()> saveBookmark;
  std::function<void()> showScreenshot;
  std::function<void()> savePage;
  std::function<void()> showSavedPages;
  std::function<void()> newTab;
  std::function<void()> closeCurrentTab;
  std::function<void()> newWindow;
  std::function<void()> showScanner;
  std::function<void()> showBookshelf;
  std::function<void()> showFindPage;
  std::function<void()> showFullscreen;
  std::function<void()> toggleTouchPaging;
  std::function<void()> showTouchPagingSettings;
  std::function<void()> toggleTouchPagingDirection;
  std::function<void()> shareCurrentPage;
  std::function<void()> copyCurrentPageLink;
  std::function<void()> saveEPUB;
  std::function<void()> showWebFontSettings;
  std::function<void()> toggleReaderMode;
  std::function<void()> toggleVerticalReaderMode;
  std::function<void()> decreaseWebFont;
  std::function<void()> increaseWebFont;
  std::function<void()> rotateScreen;
  std::function<void()> duplicateCurrentTab;
  std::function<void()> toggleDesktopMode;
  std::function<void()> toggleNightMode;
  std::function<void()> chatWithWeb;
  std::function<void()> chatWithWebInSplitScreen;
  std::function<void()> showPageAI;
  std::function<void()> showTasks;
  std::function<void()> toggleWebBold;
  std::function<void()> showWebBoldWeight;
  std::function<void()> translateCurrentPage;
  std::function<void()> translateWithGoogleInPage;
  std::function<void()> translateByParagraph;
  std::function<void()> showParagraphTranslationLanguage;
  std::function<void()> showTranslationSettings;
  std::function<void()> readAloud;
  std::function<void()> showReadAloudSettings;
  std::function<void()> toggleAudioOnlyMode;
  std::function<void()> showMore;
  std::function<void()> showToolbarConfiguration;
};

// What the slots read of the selected page.
struct AddressToolbarPageState {
  bool isLoading = false;
  double loadingProgress = 0;
  bool canGoForward = false;
  bool hasURL = false;
  bool isReaderModeTransitioning = false;
  bool isReaderModeEnabled = false;
  bool isVerticalReaderModeEnabled = false;
  bool isAudioOnlyModeEnabled = false;
  std::string pageInfo;
  bool operator==(const AddressToolbarPageState&) const = default;
};
AddressToolbarPageState addressToolbarPageState(const nembra::WebPageModel* page);
