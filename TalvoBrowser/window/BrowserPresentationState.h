#pragma once
// What a browser window presents over its page: the set of shown panels, the
// items some of them show, the prompts and choosers that are not panels, and
// the pure rules that decide from them whether the page takes input, whether
// the desktop chrome is shown and enabled, and in which order the panels
// stack. The root view keeps one value and redraws from it.
#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/URL.h"
#include "userscripts/UserScriptState.h"
#include "window/BrowserCollectionPresentation.h"
#include "window/BrowserPanel.h"

struct BrowserPresentationState {
  bool isShowing(BrowserPanel panel) const;
  void show(BrowserPanel panel);
  // Hides the panel with what only it uses.
  void hide(BrowserPanel panel);
  void setShowing(BrowserPanel panel, bool shown) { shown ? show(panel) : hide(panel); }
  // The library shows one collection at a time.
  void showCollection(BrowserCollectionPresentation presentation);

  // What the shown collection, script manager and page speed panels work on.
  std::optional<BrowserCollectionPresentation> collectionPresentation;
  // The site the script manager works for (none: all sites) and an address it installs from.
  std::optional<UserScriptScope> userScriptScope;
  std::optional<foundation::URL> initialUserScriptURL;
  bool isEditingTabAcceleration = false;

  // File choosers and the page's context menu.
  bool isImportingReaderBook = false;
  bool isImportingDesktopReaderBook = false;
  bool isImportingEPUB = false;
  bool isImportingWebFont = false;
  bool isShowingEPUBFileExporter = false;
  bool hasWebContextMenu = false;

  // Other presentations that take the page's input away.
  bool hasDownloadConfirmation = false;
  bool hasControllerSheet = false; // opacity sheet or controller settings
  bool hasWebContextSharePayload = false;
  bool hasEPUBRequest = false;
  bool hasErrorAlert = false; // reader import, EPUB export, web font import or screenshot error

  // Chrome.
  bool isFullscreen = false;
  bool isShowingAddressInput = false;
  bool isShowingDesktopHomeModal = false;
  bool isShowingFindInPage = false;
  std::string findInPageInitialQuery;

  bool operator==(const BrowserPresentationState&) const = default;

  // Shown panels opened while a book was up: they lie above the book, whatever their place in the order.
  bool isOverBook(BrowserPanel panel) const;

private:
  std::bitset<browserPanelCount> shownPanels;
  std::bitset<browserPanelCount> openedOverBook;
};

// A change to what lies over the page, made through the root view.
using BrowserPresentationChange = std::function<void(BrowserPresentationState&)>;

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

// The overlay panels that are up, bottom to top: in their fixed order, except
// that what was opened over a book lies above it.
std::vector<BrowserPanel> visiblePanels(const BrowserPresentationState& state);
