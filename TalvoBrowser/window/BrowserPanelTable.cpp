/*
 * Builds a constant table at compile time that ties each listed panel to functions reading and
 * changing the presentation state, and to its effect on the page. Most rows come from one template
 * over a bool member; rows that depend on an optional, or must clear more than a flag, are written
 * out. Callers either walk the table in stacking order or look up one panel's row, then call the
 * row's functions on a state of their own.
 */
#include "window/BrowserPanelTable.h"

#include <algorithm>
#include <array>

namespace {

// A panel that one flag of the window shows.
template <bool BrowserPresentationState::*flag>
constexpr BrowserPanelDeclaration shownByFlag(BrowserPanel which, BrowserPanelBlocking blocksPage) {
  // The member pointer is a template argument, so the lambdas can use it without capturing
  // anything. That matters because only captureless lambdas convert to the plain function pointers
  // the row holds.
  return {
      .panel = which,
      .isShown = [](const BrowserPresentationState& s) { return s.*flag; },
      .show = [](BrowserPresentationState& s) { s.*flag = true; },
      .dismiss = [](BrowserPresentationState& s) { s.*flag = false; },
      .blocksPage = blocksPage,
  };
}

// The sign-in prompt, legal documents and the other covers follow items kept
// elsewhere (the workspace's request, the shown document) that the window
// mirrors into the state.
consteval auto makePanelTable() {
  using enum BrowserPanelBlocking;
  using S = BrowserPresentationState;
  using P = BrowserPanel;
  // Row order is stacking order, so moving a row changes what covers what; the array's size
  // follows from the rows. The collection row's show does nothing, because that panel counts as
  // shown only while collectionPresentation holds a value, and the row has none to put there:
  // whoever opens it must set the value.
  return std::to_array<BrowserPanelDeclaration>({
      shownByFlag<&S::isShowingHomeBookshelf>(P::homeBookshelf, none),
      shownByFlag<&S::isShowingSearchSettings>(P::searchSettings, panel),
      shownByFlag<&S::isShowingWifiTransfer>(P::wifiTransfer, panel),
      shownByFlag<&S::isShowingTabs>(P::tabs, panel),
      {
          .panel = P::collection,
          .isShown = [](const S& s) { return s.collectionPresentation.has_value(); },
          .show = [](S&) {},
          .dismiss = [](S& s) { s.collectionPresentation.reset(); },
          .blocksPage = cover,
      },
      shownByFlag<&S::hasHTTPAuthenticationRequest>(P::httpAuthentication, cover),
      shownByFlag<&S::isShowingMoreMenu>(P::moreMenu, panel),
      shownByFlag<&S::isShowingFeedback>(P::feedback, panel),
      shownByFlag<&S::isShowingTouchPagingSettings>(P::touchPagingSettings, panel),
      shownByFlag<&S::isShowingHomeSettings>(P::homeSettings, panel),
      shownByFlag<&S::isShowingAdBlock>(P::adBlock, panel),
      {
          .panel = P::userScripts,
          .isShown = [](const S& s) { return s.isShowingUserScripts; },
          .show = [](S& s) { s.isShowingUserScripts = true; },
          .dismiss =
              [](S& s) {
                s.isShowingUserScripts = false;
                // The scope and address belong to one opening of the panel. The row's show sets
                // only the flag, so a scope left behind here would make the next plain opening
                // work on the previous site instead of on all sites.
                s.userScriptScope.reset();
                s.initialUserScriptURL.reset();
              },
          .blocksPage = panel,
      },
      shownByFlag<&S::isShowingSavedPages>(P::savedPages, panel),
      shownByFlag<&S::isShowingSchemeHelp>(P::schemeHelp, panel),
      shownByFlag<&S::hasLegalDocument>(P::legalDocument, cover),
      shownByFlag<&S::isShowingUserAgent>(P::userAgent, panel),
      shownByFlag<&S::isShowingOrientation>(P::orientation, panel),
      {
          .panel = P::acceleration,
          .isShown = [](const S& s) { return s.isShowingAcceleration; },
          .show = [](S& s) { s.isShowingAcceleration = true; },
          .dismiss =
              [](S& s) {
                s.isShowingAcceleration = false;
                // Cleared here because show does not touch it: after editing one tab's speed, the
                // next plain opening would otherwise still be in tab mode.
                s.isEditingTabAcceleration = false;
              },
          .blocksPage = panel,
      },
      shownByFlag<&S::isShowingLanguage>(P::language, panel),
      shownByFlag<&S::isShowingSiteControls>(P::siteControls, panel),
      shownByFlag<&S::hasAddHomeRequest>(P::addHome, cover),
      shownByFlag<&S::isShowingWebFontSettings>(P::webFontSettings, panel),
      shownByFlag<&S::isShowingWebBoldWeight>(P::webBoldWeight, panel),
      shownByFlag<&S::isShowingTranslation>(P::translation, panel),
      shownByFlag<&S::isShowingParagraphTranslationLanguage>(P::paragraphTranslationLanguage, panel),
      shownByFlag<&S::hasAIPageContext>(P::aiCenter, cover),
      shownByFlag<&S::isShowingWebReadAloud>(P::webReadAloud, panel),
      shownByFlag<&S::isShowingTaskMenu>(P::taskMenu, panel),
      shownByFlag<&S::isShowingCustomTask>(P::customTask, panel),
      shownByFlag<&S::hasBrowserTaskProgress>(P::browserTaskProgress, panel),
      shownByFlag<&S::isShowingScreenshotChoices>(P::screenshotChoices, panel),
      shownByFlag<&S::hasScreenshotResult>(P::screenshotResult, cover),
      shownByFlag<&S::isShowingScanner>(P::scanner, panel),
      shownByFlag<&S::hasExternalRedirectRequest>(P::externalRedirect, cover),
      shownByFlag<&S::isShowingClearData>(P::clearData, panel),
      shownByFlag<&S::hasReaderPresentation>(P::readerPresentation, cover),
      // The EPUB sheets lie over a request that already holds the page.
      shownByFlag<&S::isShowingEPUBOperation>(P::epubOperation, none),
      shownByFlag<&S::isShowingEPUBExport>(P::epubExport, none),
      shownByFlag<&S::isShowingEPUBAppend>(P::epubAppend, none),
      shownByFlag<&S::isExportingEPUB>(P::epubProgress, none),
      shownByFlag<&S::isShowingReaderImportSheet>(P::readerImportSheet, panel),
      shownByFlag<&S::isShowingToolbarConfiguration>(P::toolbarConfiguration, panel),
      shownByFlag<&S::hasDesktopEmulatorGame>(P::desktopEmulator, panel),
  });
}

// Being constexpr, the table needs no start-up initialization, so it can be read even while other
// static objects are being constructed.
constexpr auto panelTable = makePanelTable();

} // namespace

// The span points into static storage, so callers may keep it for as long as the program runs.
std::span<const BrowserPanelDeclaration> browserPanelTable() { return panelTable; }

// Compares the panel field of each row from the bottom up. A panel without a row gives null, so
// callers must check before using the result; a found row stays valid like the table itself.
const BrowserPanelDeclaration* findBrowserPanelDeclaration(BrowserPanel panel) {
  const auto it = std::ranges::find(panelTable, panel, &BrowserPanelDeclaration::panel);
  return it == panelTable.end() ? nullptr : &*it;
}
