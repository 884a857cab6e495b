#include "window/BrowserPresentationState.h"

#include <algorithm>

#include "window/BrowserPanelTable.h"

namespace {

bool showsAny(const BrowserPresentationState& s, BrowserPanelBlocking blocking) {
  return std::ranges::any_of(browserPanelTable(), [&](const BrowserPanelDeclaration& row) {
    return row.blocksPage == blocking && row.isShown(s);
  });
}

} // namespace

bool isPresentingPanel(const BrowserPresentationState& s) {
  // Besides the panels: the file choosers and the page's context menu.
  return showsAny(s, BrowserPanelBlocking::panel) || s.isImportingReaderBook || s.isImportingDesktopReaderBook ||
         s.isImportingEPUB || s.isImportingWebFont || s.isShowingEPUBFileExporter || s.hasWebContextMenu;
}

bool isPageInteractive(const BrowserPresentationState& s) {
  // Besides the covers: prompts and sheets that are not panels of the window.
  return !(isPresentingPanel(s) || showsAny(s, BrowserPanelBlocking::cover) || s.hasDownloadConfirmation ||
           s.hasControllerSheet || s.hasWebContextSharePayload || s.hasEPUBRequest || s.hasErrorAlert);
}

bool isDesktopChromeEnabled(const BrowserPresentationState& s) {
  // A book over the page leaves the window's controls working (they leave the book first).
  auto beneath = s;
  beneath.hasReaderPresentation = false;
  return !s.isShowingDesktopHomeModal && isBrowserContentFrontmost(beneath);
}

bool showsDesktopChrome(const BrowserPresentationState& s, bool hasSelectedTab) {
  return !s.isFullscreen && !s.hasDesktopEmulatorGame && !s.isShowingToolbarConfiguration && hasSelectedTab;
}

bool showsNoticeLayer(const BrowserPresentationState& s) { return !s.isShowingAddressInput; }

std::vector<BrowserPanel> visiblePanels(const BrowserPresentationState& s) {
  std::vector<BrowserPanel> panels;
  for (const auto& row : browserPanelTable()) {
    if (row.isShown(s)) panels.push_back(row.panel);
  }
  return panels;
}

void dismissPanel(BrowserPresentationState& s, BrowserPanel panel) { s.hide(panel); }

bool BrowserPresentationState::isShowing(BrowserPanel panel) const {
  const auto* row = findBrowserPanelDeclaration(panel);
  return row && row->isShown(*this);
}

void BrowserPresentationState::show(BrowserPanel panel) {
  if (const auto* row = findBrowserPanelDeclaration(panel)) row->show(*this);
}

void BrowserPresentationState::hide(BrowserPanel panel) {
  if (const auto* row = findBrowserPanelDeclaration(panel)) row->dismiss(*this);
}
