#pragma once
// What a browser window presents over its page: one flag or item per panel,
// cover and prompt, and the pure rules that decide from them whether the page
// takes input, whether the desktop chrome is shown and enabled, and in which
// order the panels stack. The root view keeps one value and redraws from it.
#include <optional>
#include <string>
#include <vector>

#include "foundation/URL.h"
#include "userscripts/UserScriptState.h"
#include "window/BrowserCollectionPresentation.h"

// The window's overlay panels. How each is shown, stacked and whether it holds
// the page is its row in BrowserPanelTable.
enum class BrowserPanel {
  homeBookshelf,  // the bookshelf page in place of the page content
  searchSettings, // a layer of the page area, under the window's own panels
  wifiTransfer,   // a layer of the page area, above search settings
  tabs,
  collection, // the library: a cover over the page area while collectionPresentation is set
  httpAuthentication,
  moreMenu,
  feedback,
  touchPagingSettings,
  homeSettings,
  adBlock,
  userScripts,
  savedPages,
  schemeHelp,
  legalDocument,
  userAgent,
  orientation,
  acceleration,
  language,
  siteControls,
  addHome,
  webFontSettings,
  webBoldWeight,
  translation,
  paragraphTranslationLanguage,
  aiCenter, // the AI centre over the page
  webReadAloud,
  taskMenu,
  customTask,
  browserTaskProgress, // the AI task's progress card
  screenshotChoices,
  screenshotResult, // progress, preview and error of a capture
  scanner,
  externalRedirect, // a page asks to open another application
  clearData,        // a cover over the whole page area
  readerPresentation,  // the book opened in the reader
  epubOperation,
  epubExport,
  epubAppend,
  epubProgress,
  readerImportSheet, // how a book comes in, over the whole browsing area
  toolbarConfiguration, // the toolbar editor, over the whole window
  desktopEmulator,      // the game player, over the whole window
};

struct BrowserPresentationState {
  // Panels and sheets.
  bool isShowingTabs = false;
  bool isShowingMoreMenu = false;
  bool isShowingSiteControls = false;
  bool isShowingUserAgent = false;
  bool isShowingOrientation = false;
  bool isShowingAcceleration = false;
  bool isEditingTabAcceleration = false;
  bool isShowingLanguage = false;
  bool isShowingClearData = false;
  bool isShowingReaderImportSheet = false;
  bool isShowingWifiTransfer = false;
  bool isShowingSavedPages = false;
  bool isShowingScreenshotChoices = false;
  bool isShowingScanner = false;
  bool isShowingSchemeHelp = false;
  bool isShowingFeedback = false;
  bool isShowingToolbarConfiguration = false;
  bool isShowingTouchPagingSettings = false;
  bool isShowingSearchSettings = false;
  bool isShowingHomeSettings = false;
  bool isShowingAdBlock = false;
  bool isShowingUserScripts = false;
  // The site the script manager works for (none: all sites) and an address it installs from.
  std::optional<UserScriptScope> userScriptScope;
  std::optional<foundation::URL> initialUserScriptURL;
  bool isShowingTaskMenu = false;
  bool isShowingCustomTask = false;
  bool isShowingWebReadAloud = false;
  bool isShowingTranslation = false;
  bool isShowingParagraphTranslationLanguage = false;
  bool isShowingWebFontSettings = false;
  bool isShowingWebBoldWeight = false;
  bool isImportingReaderBook = false;
  bool isImportingDesktopReaderBook = false;
  bool isImportingEPUB = false;
  bool isImportingWebFont = false;
  bool isShowingEPUBFileExporter = false;
  // The EPUB sheet, its two forms and the progress card over the window.
  bool isShowingEPUBOperation = false;
  bool isShowingEPUBExport = false;
  bool isShowingEPUBAppend = false;
  bool isExportingEPUB = false;
  bool hasDesktopEmulatorGame = false;
  bool hasWebContextMenu = false;
  bool hasBrowserTaskProgress = false;

  // Other presentations that take the page's input away.
  bool hasAIPageContext = false;
  bool hasHTTPAuthenticationRequest = false;
  std::optional<BrowserCollectionPresentation> collectionPresentation;
  bool hasReaderPresentation = false;
  bool hasLegalDocument = false;
  bool hasDownloadConfirmation = false;
  bool hasExternalRedirectRequest = false;
  bool hasScreenshotResult = false;    // share payload, artifact or capture under way
  bool hasControllerSheet = false;     // opacity sheet or controller settings
  bool hasWebContextSharePayload = false;
  bool hasAddHomeRequest = false;
  bool hasEPUBRequest = false;
  bool hasErrorAlert = false;          // reader import, EPUB export, web font import or screenshot error

  // Chrome.
  bool isFullscreen = false;
  bool isShowingAddressInput = false;
  bool isShowingDesktopHomeModal = false;
  bool isShowingHomeBookshelf = false;
  bool isShowingFindInPage = false;
  std::string findInPageInitialQuery;

  bool isShowing(BrowserPanel panel) const;
  void show(BrowserPanel panel);
  // Hides the panel with what only it uses.
  void hide(BrowserPanel panel);
  void setShowing(BrowserPanel panel, bool shown) { shown ? show(panel) : hide(panel); }

  bool operator==(const BrowserPresentationState&) const = default;
};

// A panel, importer, exporter, emulator game, context menu or task progress is up.
bool isPresentingPanel(const BrowserPresentationState& state);

// Nothing at all lies over the page: it takes clicks and keys.
bool isPageInteractive(const BrowserPresentationState& state);

// The window's own content is frontmost: the same test as the page's input.
inline bool isBrowserContentFrontmost(const BrowserPresentationState& state) { return isPageInteractive(state); }

// The desktop toolbar and find bar take input.
bool isDesktopChromeEnabled(const BrowserPresentationState& state);

// The toolbar (and find bar) stand above the page: not in fullscreen, not
// while a game or the toolbar editor covers the window, and only with a selected tab.
bool showsDesktopChrome(const BrowserPresentationState& state, bool hasSelectedTab);

// The notices show except while the address is being typed.
bool showsNoticeLayer(const BrowserPresentationState& state);

// The overlay panels that are up, bottom to top.
std::vector<BrowserPanel> visiblePanels(const BrowserPresentationState& state);

// Clears the flag (or item) that shows the panel.
void dismissPanel(BrowserPresentationState& state, BrowserPanel panel);
