#pragma once
// Every panel and sheet the window's presentation shows plainly, named, for
// suites that open each of them in turn.
#include <utility>
#include <vector>

#include "window/BrowserPresentationState.h"

namespace testsupport {

// Every panel and sheet shown without an item of its own.
inline const std::vector<std::pair<const char*, BrowserPanel>> everyWindowPanel = {
    {"tabs", BrowserPanel::tabs},
    {"more menu", BrowserPanel::moreMenu},
    {"site controls", BrowserPanel::siteControls},
    {"user agent", BrowserPanel::userAgent},
    {"orientation", BrowserPanel::orientation},
    {"page speed", BrowserPanel::acceleration},
    {"language", BrowserPanel::language},
    {"clear data", BrowserPanel::clearData},
    {"reader import", BrowserPanel::readerImportSheet},
    {"Wi-Fi transfer", BrowserPanel::wifiTransfer},
    {"saved pages", BrowserPanel::savedPages},
    {"screenshot choices", BrowserPanel::screenshotChoices},
    {"scanner", BrowserPanel::scanner},
    {"scheme help", BrowserPanel::schemeHelp},
    {"feedback", BrowserPanel::feedback},
    {"toolbar editor", BrowserPanel::toolbarConfiguration},
    {"touch paging", BrowserPanel::touchPagingSettings},
    {"search settings", BrowserPanel::searchSettings},
    {"home settings", BrowserPanel::homeSettings},
    {"ad blocking", BrowserPanel::adBlock},
    {"user scripts", BrowserPanel::userScripts},
    {"task menu", BrowserPanel::taskMenu},
    {"custom task", BrowserPanel::customTask},
    {"read aloud", BrowserPanel::webReadAloud},
    {"translation", BrowserPanel::translation},
    {"paragraph translation", BrowserPanel::paragraphTranslationLanguage},
    {"web fonts", BrowserPanel::webFontSettings},
    {"bold weight", BrowserPanel::webBoldWeight},
    {"EPUB sheet", BrowserPanel::epubOperation},
    {"EPUB export", BrowserPanel::epubExport},
    {"EPUB append", BrowserPanel::epubAppend},
    {"bookshelf", BrowserPanel::homeBookshelf},
    // Sheets that follow an item of their own: shown while there is one, else nothing.
    {"AI centre", BrowserPanel::aiCenter},
    {"sign-in", BrowserPanel::httpAuthentication},
    {"legal document", BrowserPanel::legalDocument},
    {"add to home", BrowserPanel::addHome},
    {"other application", BrowserPanel::externalRedirect},
    {"screenshot result", BrowserPanel::screenshotResult},
    {"task progress", BrowserPanel::browserTaskProgress},
    {"EPUB progress", BrowserPanel::epubProgress},
    {"reader", BrowserPanel::readerPresentation},
    {"game player", BrowserPanel::desktopEmulator},
};

} // namespace testsupport
