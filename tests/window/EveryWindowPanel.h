#pragma once
// Every panel and sheet a flag of the window's presentation shows, named, for
// suites that open each of them in turn.
#include <utility>
#include <vector>

#include "window/BrowserPresentationState.h"

namespace testsupport {

using Flag = bool BrowserPresentationState::*;

// Every panel and sheet a flag of the window shows.
inline const std::vector<std::pair<const char*, Flag>> panelFlags = {
    {"tabs", &BrowserPresentationState::isShowingTabs},
    {"more menu", &BrowserPresentationState::isShowingMoreMenu},
    {"site controls", &BrowserPresentationState::isShowingSiteControls},
    {"user agent", &BrowserPresentationState::isShowingUserAgent},
    {"orientation", &BrowserPresentationState::isShowingOrientation},
    {"page speed", &BrowserPresentationState::isShowingAcceleration},
    {"language", &BrowserPresentationState::isShowingLanguage},
    {"clear data", &BrowserPresentationState::isShowingClearData},
    {"reader import", &BrowserPresentationState::isShowingReaderImportSheet},
    {"Wi-Fi transfer", &BrowserPresentationState::isShowingWifiTransfer},
    {"saved pages", &BrowserPresentationState::isShowingSavedPages},
    {"screenshot choices", &BrowserPresentationState::isShowingScreenshotChoices},
    {"scanner", &BrowserPresentationState::isShowingScanner},
    {"scheme help", &BrowserPresentationState::isShowingSchemeHelp},
    {"feedback", &BrowserPresentationState::isShowingFeedback},
    {"toolbar editor", &BrowserPresentationState::isShowingToolbarConfiguration},
    {"touch paging", &BrowserPresentationState::isShowingTouchPagingSettings},
    {"search settings", &BrowserPresentationState::isShowingSearchSettings},
    {"home settings", &BrowserPresentationState::isShowingHomeSettings},
    {"ad blocking", &BrowserPresentationState::isShowingAdBlock},
    {"user scripts", &BrowserPresentationState::isShowingUserScripts},
    {"task menu", &BrowserPresentationState::isShowingTaskMenu},
    {"custom task", &BrowserPresentationState::isShowingCustomTask},
    {"read aloud", &BrowserPresentationState::isShowingWebReadAloud},
    {"translation", &BrowserPresentationState::isShowingTranslation},
    {"paragraph translation", &BrowserPresentationState::isShowingParagraphTranslationLanguage},
    {"web fonts", &BrowserPresentationState::isShowingWebFontSettings},
    {"bold weight", &BrowserPresentationState::isShowingWebBoldWeight},
    {"EPUB sheet", &BrowserPresentationState::isShowingEPUBOperation},
    {"EPUB export", &BrowserPresentationState::isShowingEPUBExport},
    {"EPUB append", &BrowserPresentationState::isShowingEPUBAppend},
    {"bookshelf", &BrowserPresentationState::isShowingHomeBookshelf},
    // Sheets that follow an item of their own: shown while there is one, else nothing.
    {"AI centre", &BrowserPresentationState::hasAIPageContext},
    {"sign-in", &BrowserPresentationState::hasHTTPAuthenticationRequest},
    {"legal document", &BrowserPresentationState::hasLegalDocument},
    {"add to home", &BrowserPresentationState::hasAddHomeRequest},
    {"other application", &BrowserPresentationState::hasExternalRedirectRequest},
    {"screenshot result", &BrowserPresentationState::hasScreenshotResult},
    {"task progress", &BrowserPresentationState::hasBrowserTaskProgress},
    {"EPUB progress", &BrowserPresentationState::isExportingEPUB},
    {"reader", &BrowserPresentationState::hasReaderPresentation},
    {"game player", &BrowserPresentationState::hasDesktopEmulatorGame},
};

} // namespace testsupport
