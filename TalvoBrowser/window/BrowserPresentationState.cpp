/*
 * Keeps the set of shown panels and works out from it, together with the flags for choosers and
 * prompts, what takes input and how panels stack. A second set marks panels opened while a book
 * was up; show and hide keep both sets in step, and visiblePanels uses the marks to lift those
 * panels above the book. The free functions only read the state.
 */
#include "window/BrowserPresentationState.h"

#include <algorithm>

namespace {

bool showsAny(const BrowserPresentationState& s, BrowserPanelBlocking blocking) {
  return std::ranges::any_of(everyBrowserPanel(),
                             [&](BrowserPanel panel) { return blocksPage(panel) == blocking && s.isShowing(panel); });
}

} // namespace

bool BrowserPresentationState::isShowing(BrowserPanel panel) const {
  return shownPanels.test(static_cast<std::size_t>(panel));
}

bool BrowserPresentationState::isOverBook(BrowserPanel panel) const {
  return openedOverBook.test(static_cast<std::size_t>(panel));
}

void BrowserPresentationState::show(BrowserPanel panel) {
  const auto index = static_cast<std::size_t>(panel);
  // Tested before the panel's own bit is set, so only a new opening is marked. A panel already up
  // when the book came stays beneath it, even if shown again.
  if (!shownPanels.test(index) && panel != BrowserPanel::readerPresentation &&
      isShowing(BrowserPanel::readerPresentation))
    openedOverBook.set(index);
  shownPanels.set(index);
}

void BrowserPresentationState::hide(BrowserPanel panel) {
  shownPanels.reset(static_cast<std::size_t>(panel));
  openedOverBook.reset(static_cast<std::size_t>(panel));
  // With the book gone, the remaining panels fall back to their fixed order.
  if (panel == BrowserPanel::readerPresentation) openedOverBook.reset();
  // What only the panel uses goes with it.
  if (panel == BrowserPanel::collection) collectionPresentation.reset();
  if (panel == BrowserPanel::userScripts) {
    userScriptScope.reset();
    initialUserScriptURL.reset();
  }
  if (panel == BrowserPanel::acceleration) isEditingTabAcceleration = false;
}

void BrowserPresentationState::showCollection(BrowserCollectionPresentation presentation) {
  // Calling this while the library is up swaps the collection but leaves its place in the stack.
  collectionPresentation = std::move(presentation);
  show(BrowserPanel::collection);
}

bool isPresentingPanel(const BrowserPresentationState& s) {
  // Besides the panels: the file choosers and the page's context menu.
  return showsAny(s, BrowserPanelBlocking::panel) || s.isImportingReaderBook || s.isImportingDesktopReaderBook ||
         s.isImportingEPUB || s.isImportingWebFont || s.isShowingEPUBFileExporter || s.hasWebContextMenu;
}

// Panels declared none do not count here; the EPUB sheets rely on hasEPUBRequest to hold the page.
bool isPageInteractive(const BrowserPresentationState& s) {
  // Besides the covers: prompts and sheets that are not panels of the window.
  return !(isPresentingPanel(s) || showsAny(s, BrowserPanelBlocking::cover) || s.hasDownloadConfirmation ||
           s.hasControllerSheet || s.hasWebContextSharePayload || s.hasEPUBRequest || s.hasErrorAlert);
}

bool isDesktopChromeEnabled(const BrowserPresentationState& s) {
  // A book over the page leaves the window's controls working (they leave the book first).
  auto beneath = s;
  // Hidden only in the copy, so the book's cover is ignored while any other panel or prompt still
  // disables the controls.
  beneath.hide(BrowserPanel::readerPresentation);
  return !s.isShowingDesktopHomeModal && isBrowserContentFrontmost(beneath);
}

bool showsDesktopChrome(const BrowserPresentationState& s, bool hasSelectedTab) {
  return !s.isFullscreen && !s.isShowing(BrowserPanel::desktopEmulator) &&
         !s.isShowing(BrowserPanel::toolbarConfiguration) && hasSelectedTab;
}

bool showsNoticeLayer(const BrowserPresentationState& s) { return !s.isShowingAddressInput; }

std::vector<BrowserPanel> visiblePanels(const BrowserPresentationState& s) {
  std::vector<BrowserPanel> panels;
  // The first pass takes unmarked panels, the second the marked ones. With tabs up, then a book,
  // then the more menu, the result is tabs, readerPresentation, moreMenu, though moreMenu is
  // declared before the book.
  for (const bool overBook : {false, true})
    for (const auto panel : everyBrowserPanel())
      if (s.isShowing(panel) && s.isOverBook(panel) == overBook) panels.push_back(panel);
  return panels;
}
