#include "window/BrowserPresentationState.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Flag = bool BrowserPresentationState::*;

// Panels that a flag of the window shows. The sign-in prompt and legal
// documents follow items kept elsewhere (the workspace's request, the shown
// document) that the window mirrors into the state.
// Sized by its rows, so adding a panel is one line.
constexpr auto panelFlags = std::to_array<std::pair<BrowserPanel, Flag>>({
    {BrowserPanel::homeBookshelf, &BrowserPresentationState::isShowingHomeBookshelf},
    {BrowserPanel::searchSettings, &BrowserPresentationState::isShowingSearchSettings},
    {BrowserPanel::wifiTransfer, &BrowserPresentationState::isShowingWifiTransfer},
    {BrowserPanel::tabs, &BrowserPresentationState::isShowingTabs},
    {BrowserPanel::httpAuthentication, &BrowserPresentationState::hasHTTPAuthenticationRequest},
    {BrowserPanel::moreMenu, &BrowserPresentationState::isShowingMoreMenu},
    {BrowserPanel::feedback, &BrowserPresentationState::isShowingFeedback},
    {BrowserPanel::touchPagingSettings, &BrowserPresentationState::isShowingTouchPagingSettings},
    {BrowserPanel::homeSettings, &BrowserPresentationState::isShowingHomeSettings},
    {BrowserPanel::adBlock, &BrowserPresentationState::isShowingAdBlock},
    {BrowserPanel::userScripts, &BrowserPresentationState::isShowingUserScripts},
    {BrowserPanel::savedPages, &BrowserPresentationState::isShowingSavedPages},
    {BrowserPanel::schemeHelp, &BrowserPresentationState::isShowingSchemeHelp},
    {BrowserPanel::legalDocument, &BrowserPresentationState::hasLegalDocument},
    {BrowserPanel::userAgent, &BrowserPresentationState::isShowingUserAgent},
    {BrowserPanel::orientation, &BrowserPresentationState::isShowingOrientation},
    {BrowserPanel::acceleration, &BrowserPresentationState::isShowingAcceleration},
    {BrowserPanel::language, &BrowserPresentationState::isShowingLanguage},
    {BrowserPanel::siteControls, &BrowserPresentationState::isShowingSiteControls},
    {BrowserPanel::addHome, &BrowserPresentationState::hasAddHomeRequest},
    {BrowserPanel::webFontSettings, &BrowserPresentationState::isShowingWebFontSettings},
    {BrowserPanel::webBoldWeight, &BrowserPresentationState::isShowingWebBoldWeight},
    {BrowserPanel::translation, &BrowserPresentationState::isShowingTranslation},
    {BrowserPanel::paragraphTranslationLanguage, &BrowserPresentationState::isShowingParagraphTranslationLanguage},
    {BrowserPanel::aiCenter, &BrowserPresentationState::hasAIPageContext},
    {BrowserPanel::webReadAloud, &BrowserPresentationState::isShowingWebReadAloud},
    {BrowserPanel::taskMenu, &BrowserPresentationState::isShowingTaskMenu},
    {BrowserPanel::customTask, &BrowserPresentationState::isShowingCustomTask},
    {BrowserPanel::browserTaskProgress, &BrowserPresentationState::hasBrowserTaskProgress},
    {BrowserPanel::screenshotChoices, &BrowserPresentationState::isShowingScreenshotChoices},
    {BrowserPanel::screenshotResult, &BrowserPresentationState::hasScreenshotResult},
    {BrowserPanel::scanner, &BrowserPresentationState::isShowingScanner},
    {BrowserPanel::externalRedirect, &BrowserPresentationState::hasExternalRedirectRequest},
    {BrowserPanel::clearData, &BrowserPresentationState::isShowingClearData},
    {BrowserPanel::readerPresentation, &BrowserPresentationState::hasReaderPresentation},
    {BrowserPanel::epubOperation, &BrowserPresentationState::isShowingEPUBOperation},
    {BrowserPanel::epubExport, &BrowserPresentationState::isShowingEPUBExport},
    {BrowserPanel::epubAppend, &BrowserPresentationState::isShowingEPUBAppend},
    {BrowserPanel::epubProgress, &BrowserPresentationState::isExportingEPUB},
    {BrowserPanel::readerImportSheet, &BrowserPresentationState::isShowingReaderImportSheet},
    {BrowserPanel::toolbarConfiguration, &BrowserPresentationState::isShowingToolbarConfiguration},
    {BrowserPanel::desktopEmulator, &BrowserPresentationState::hasDesktopEmulatorGame},
});

} // namespace

bool isPresentingPanel(const BrowserPresentationState& s) {
  return s.isShowingTabs || s.isShowingMoreMenu || s.isShowingSiteControls || s.isShowingUserAgent ||
         s.isShowingOrientation || s.isShowingAcceleration || s.isShowingLanguage || s.isShowingClearData ||
         s.isShowingReaderImportSheet || s.isShowingWifiTransfer || s.isShowingSavedPages ||
         s.isShowingScreenshotChoices || s.isShowingScanner || s.isShowingSchemeHelp || s.isShowingFeedback ||
         s.isShowingToolbarConfiguration || s.isShowingTouchPagingSettings || s.isShowingSearchSettings ||
         s.isShowingHomeSettings || s.isShowingAdBlock || s.isShowingUserScripts || s.isShowingTaskMenu ||
         s.isShowingCustomTask || s.isShowingWebReadAloud || s.isShowingTranslation ||
         s.isShowingParagraphTranslationLanguage || s.isShowingWebFontSettings || s.isShowingWebBoldWeight ||
         s.isImportingReaderBook || s.isImportingDesktopReaderBook || s.isImportingEPUB || s.isImportingWebFont ||
         s.isShowingEPUBFileExporter || s.hasDesktopEmulatorGame || s.hasWebContextMenu || s.hasBrowserTaskProgress;
}

bool isPageInteractive(const BrowserPresentationState& s) {
  return !(isPresentingPanel(s) || s.hasAIPageContext || s.hasHTTPAuthenticationRequest ||
           s.collectionPresentation.has_value() || s.hasReaderPresentation || s.hasLegalDocument ||
           s.hasDownloadConfirmation || s.hasExternalRedirectRequest || s.hasScreenshotResult ||
           s.hasControllerSheet || s.hasWebContextSharePayload || s.hasAddHomeRequest || s.hasEPUBRequest || s.hasErrorAlert);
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
  for (const auto& [panel, flag] : panelFlags) {
    if (s.*flag) panels.push_back(panel);
  }
  // The library follows its presentation, not a flag: in its place in the stacking.
  if (s.collectionPresentation) {
    const auto above = std::find_if(panels.begin(), panels.end(), [](BrowserPanel p) { return p > BrowserPanel::collection; });
    panels.insert(above, BrowserPanel::collection);
  }
  return panels;
}

void dismissPanel(BrowserPresentationState& s, BrowserPanel panel) {
  for (const auto& [candidate, flag] : panelFlags) {
    if (candidate == panel) s.*flag = false;
  }
  if (panel == BrowserPanel::acceleration) s.isEditingTabAcceleration = false;
  if (panel == BrowserPanel::collection) s.collectionPresentation.reset();
  if (panel == BrowserPanel::userScripts) {
    s.userScriptScope.reset();
    s.initialUserScriptURL.reset();
  }
}
