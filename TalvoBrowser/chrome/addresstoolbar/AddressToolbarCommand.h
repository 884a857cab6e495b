#pragma once
// The operations behind the configurable toolbar's buttons (the touch layout's
// address toolbar and the desktop toolbar's configured buttons). Each is an
// action of the window's "toolbar" group under one name here; a slot runs it
// by name, and a disabled or missing action leaves its button disabled. Page
// up and down and stopping a load act on the toolbar's page itself.
#include <gio/gio.h>

#include <array>
#include <string>
#include <string_view>

enum class AddressToolbarCommand {
  beginAddressInput,
  goBack,
  showRecentHistory,
  reload,
  showDownloads,
  goHome,
  showHomeSettings,
  goForward,
  showTabs,
  togglePrivateBrowsing,
  showSiteControls,
  showBookmarks,
  saveBookmark,
  showScreenshot,
  savePage,
  showSavedPages,
  newTab,
  closeCurrentTab,
  newWindow,
  showScanner,
  showBookshelf,
  showFindPage,
  showFullscreen,
  toggleTouchPaging,
  showTouchPagingSettings,
  toggleTouchPagingDirection,
  shareCurrentPage,
  copyCurrentPageLink,
  saveEPUB,
  showWebFontSettings,
  toggleReaderMode,
  toggleVerticalReaderMode,
  decreaseWebFont,
  increaseWebFont,
  rotateScreen,
  duplicateCurrentTab,
  toggleDesktopMode,
  toggleNightMode,
  chatWithWeb,
  chatWithWebInSplitScreen, // the held press: the chat opens beside the page
  showPageAI,
  showTasks,
  toggleWebBold,
  showWebBoldWeight,
  translateCurrentPage,
  translateWithGoogleInPage,
  translateByParagraph,
  showParagraphTranslationLanguage,
  showTranslationSettings,
  readAloud,
  showReadAloudSettings,
  toggleAudioOnlyMode,
  showMore,
  showToolbarConfiguration,
};

struct AddressToolbarCommandInfo {
  AddressToolbarCommand command;
  std::string_view name; // the action's name within the group
};

inline constexpr std::string_view addressToolbarCommandGroup = "toolbar";

inline constexpr std::array<AddressToolbarCommandInfo, 54> addressToolbarCommands{{
    {AddressToolbarCommand::beginAddressInput, "begin-address-input"},
    {AddressToolbarCommand::goBack, "go-back"},
    {AddressToolbarCommand::showRecentHistory, "show-recent-history"},
    {AddressToolbarCommand::reload, "reload"},
    {AddressToolbarCommand::showDownloads, "show-downloads"},
    {AddressToolbarCommand::goHome, "go-home"},
    {AddressToolbarCommand::showHomeSettings, "show-home-settings"},
    {AddressToolbarCommand::goForward, "go-forward"},
    {AddressToolbarCommand::showTabs, "show-tabs"},
    {AddressToolbarCommand::togglePrivateBrowsing, "toggle-private-browsing"},
    {AddressToolbarCommand::showSiteControls, "show-site-controls"},
    {AddressToolbarCommand::showBookmarks, "show-bookmarks"},
    {AddressToolbarCommand::saveBookmark, "save-bookmark"},
    {AddressToolbarCommand::showScreenshot, "show-screenshot"},
    {AddressToolbarCommand::savePage, "save-page"},
    {AddressToolbarCommand::showSavedPages, "show-saved-pages"},
    {AddressToolbarCommand::newTab, "new-tab"},
    {AddressToolbarCommand::closeCurrentTab, "close-current-tab"},
    {AddressToolbarCommand::newWindow, "new-window"},
    {AddressToolbarCommand::showScanner, "show-scanner"},
    {AddressToolbarCommand::showBookshelf, "show-bookshelf"},
    {AddressToolbarCommand::showFindPage, "show-find-page"},
    {AddressToolbarCommand::showFullscreen, "show-fullscreen"},
    {AddressToolbarCommand::toggleTouchPaging, "toggle-touch-paging"},
    {AddressToolbarCommand::showTouchPagingSettings, "show-touch-paging-settings"},
    {AddressToolbarCommand::toggleTouchPagingDirection, "toggle-touch-paging-direction"},
    {AddressToolbarCommand::shareCurrentPage, "share-current-page"},
    {AddressToolbarCommand::copyCurrentPageLink, "copy-current-page-link"},
    {AddressToolbarCommand::saveEPUB, "save-epub"},
    {AddressToolbarCommand::showWebFontSettings, "show-web-font-settings"},
    {AddressToolbarCommand::toggleReaderMode, "toggle-reader-mode"},
    {AddressToolbarCommand::toggleVerticalReaderMode, "toggle-vertical-reader-mode"},
    {AddressToolbarCommand::decreaseWebFont, "decrease-web-font"},
    {AddressToolbarCommand::increaseWebFont, "increase-web-font"},
    {AddressToolbarCommand::rotateScreen, "rotate-screen"},
    {AddressToolbarCommand::duplicateCurrentTab, "duplicate-current-tab"},
    {AddressToolbarCommand::toggleDesktopMode, "toggle-desktop-mode"},
    {AddressToolbarCommand::toggleNightMode, "toggle-night-mode"},
    {AddressToolbarCommand::chatWithWeb, "chat-with-web"},
    {AddressToolbarCommand::chatWithWebInSplitScreen, "chat-with-web-in-split-screen"},
    {AddressToolbarCommand::showPageAI, "show-page-ai"},
    {AddressToolbarCommand::showTasks, "show-tasks"},
    {AddressToolbarCommand::toggleWebBold, "toggle-web-bold"},
    {AddressToolbarCommand::showWebBoldWeight, "show-web-bold-weight"},
    {AddressToolbarCommand::translateCurrentPage, "translate-current-page"},
    {AddressToolbarCommand::translateWithGoogleInPage, "translate-with-google-in-page"},
    {AddressToolbarCommand::translateByParagraph, "translate-by-paragraph"},
    {AddressToolbarCommand::showParagraphTranslationLanguage, "show-paragraph-translation-language"},
    {AddressToolbarCommand::showTranslationSettings, "show-translation-settings"},
    {AddressToolbarCommand::readAloud, "read-aloud"},
    {AddressToolbarCommand::showReadAloudSettings, "show-read-aloud-settings"},
    {AddressToolbarCommand::toggleAudioOnlyMode, "toggle-audio-only-mode"},
    {AddressToolbarCommand::showMore, "show-more"},
    {AddressToolbarCommand::showToolbarConfiguration, "show-toolbar-configuration"},
}};

constexpr std::string_view addressToolbarCommandName(AddressToolbarCommand command) {
  for (const auto& info : addressToolbarCommands)
    if (info.command == command) return info.name;
  return {};
}

// The command's action is in the group and enabled.
bool isAddressToolbarCommandEnabled(GActionGroup* group, AddressToolbarCommand command);
// Runs the command when it is enabled; returns whether it ran.
bool activateAddressToolbarCommand(GActionGroup* group, AddressToolbarCommand command);
