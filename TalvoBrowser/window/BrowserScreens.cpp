/*
 * Builds the collaborators behind a window's panels, sheets and covers and ties them together in
 * two ways. A screen that works closely with another gets a direct reference to it in the
 * constructor, so the one referred to must be made first. Looser links go through the command
 * table: a screen calls run on the shared host with a BrowserScreenCommand, and the table
 * installed at the end of construction leads to the member function that answers it. The window's
 * models are only borrowed through the inputs, so they have to outlive this object.
 */
#include "window/BrowserScreens.h"

#include "app/style/WindowOf.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/sheets/ReaderTTSPanelSheets.h"
#include "translation/WebTranslationController.h"
#include "web/WebPageView.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserAgentSessions.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserPageArea.h"
#include "workspace/BrowserWorkspace.h"

using S = BrowserScreenCommand;

// Members are initialised in the order the class declares them, whatever order this list has, so a
// screen taken by reference must be declared before its user: epubExport_ before readerImport_,
// that before downloadsSection_, and that before readerCover_. Destruction runs the other way
// round, so a screen is gone before those it refers to. The initialisers read in and host, because
// the parameter has been moved from. Mind the similar names: in.workspace.tabs() is the
// workspace's tabs but in.tabs is the BrowserTabCommands, and in.library is the
// ReaderLibraryStore, not in.workspace.library().
BrowserScreens::BrowserScreens(BrowserScreensInputs inputs)
    : in(std::move(inputs)), switches_(host.commands, in.workspace.siteSettings()),
      touchPaging_({.host = host, .pageArea = in.pageArea, .contextMenu = in.contextMenu}),
      webReadAloud_({.host = host,
                     .tabs = in.workspace.tabs(),
                     .controller = in.speech,
                     .pageOverlay = in.pageOverlay,
                     .sheets = readerTTSPanelSheets()}),
      aiCenter_({.host = host,
                 .tabs = in.workspace.tabs(),
                 .siteSettings = in.workspace.siteSettings(),
                 .userScripts = in.workspace.userScripts(),
                 .store = in.aiStore,
                 .pageArea = in.pageArea,
                 .tabCommands = in.tabs,
                 .readAloud = webReadAloud_,
                 .pageViews = in.pageViews,
                 .touchPaging = touchPaging_}),
      aiTasks_({.host = host,
                .tabs = in.workspace.tabs(),
                .aiCenter = aiCenter_,
                .aiStore = in.aiStore,
                .readAloud = webReadAloud_}),
      userScripts_({.host = host, .requests = in.workspace.requests(), .userScripts = in.workspace.userScripts()}),
      adBlock_({.host = host, .contentBlocking = in.workspace.contentBlocking()}),
      clearData_({.host = host,
                  .tabs = in.workspace.tabs(),
                  .library = in.workspace.library(),
                  .downloads = in.downloads,
                  .redirects = in.redirects}),
      epubExport_({.host = host,
                   .tabs = in.workspace.tabs(),
                   .library = in.library,
                   .defaults = runtime::UserDefaults::standard(),
                   .readerSession = in.readerSession}),
      readerImport_({.host = host,
                     .library = in.library,
                     .session = in.readerSession,
                     .layers = in.pageOverlay,
                     .epubExport = epubExport_}),
      emulatorCover_({.host = host, .readerSession = in.readerSession}),
      downloadsSection_({.host = host,
                         .downloads = in.downloads,
                         .layers = in.pageOverlay,
                         .tabs = in.workspace.tabs(),
                         .emulator = emulatorCover_,
                         .readerImport = readerImport_}),
      readerBookshelf_({.host = host, .library = in.library, .session = in.readerSession}),
      readerCover_({.host = host,
                    .library = in.library,
                    .session = in.readerSession,
                    .downloads = downloadsSection_,
                    .bookshelf = readerBookshelf_}),
      homePage_({.host = host,
                 .tabs = in.workspace.tabs(),
                 .library = in.workspace.library(),
                 .search = in.workspace.search(),
                 .readerSession = in.readerSession,
                 .bookshelf = readerBookshelf_}),
      translationPanels_({.host = host, .tabs = in.workspace.tabs(), .controller = in.translation}),
      moreMenu_({.host = host,
                 .tabs = in.workspace.tabs(),
                 .contentBlocking = in.workspace.contentBlocking(),
                 .siteSettings = in.workspace.siteSettings(),
                 .userScripts = in.workspace.userScripts(),
                 .orientation = in.orientation,
                 .translation = translationPanels_}),
      savedPages_({.host = host, .tabs = in.workspace.tabs()}), scanner_({.host = host}),
      screenshots_({.host = host, .tabs = in.workspace.tabs()}), librarySheet_({.host = host,
                                                                                .tabs = in.workspace.tabs(),
                                                                                .library = in.workspace.library(),
                                                                                .downloads = downloadsSection_}),
      virtualController_({.tabs = in.workspace.tabs(),
                          .pageOverlay = in.pageOverlay,
                          .presentationHost = host.presentationHost,
                          .commandContext = host.commandContext,
                          .coveringController = [this] { return emulatorCover_.shownController(); },
                          .makeOverlay = standardVirtualControllerOverlay()}),
      readerWifiTransfer_({.host = host, .readerImport = readerImport_}),
      pageSettings_({.host = host, .siteSettings = in.workspace.siteSettings()}),
      siteControls_({.host = host,
                     .tabs = in.workspace.tabs(),
                     .search = in.workspace.search(),
                     .contentBlocking = in.workspace.contentBlocking(),
                     .siteSettings = in.workspace.siteSettings(),
                     .userScripts = in.workspace.userScripts(),
                     .translation = in.translation,
                     .pageSettings = pageSettings_,
                     .scriptManager = userScripts_,
                     .adBlock = adBlock_,
                     .translationPanels = translationPanels_}),
      configurableToolbar_({.host = host,
                            .workspaceTabs = in.workspace.tabs(),
                            .library = in.workspace.library(),
                            .search = in.workspace.search(),
                            .siteSettings = in.workspace.siteSettings(),
                            .downloads = in.downloads,
                            .tabs = in.tabs,
                            .touchPaging = touchPaging_,
                            .pageArea = in.pageArea,
                            .pageOverlay = in.pageOverlay,
                            .desktopConfiguredActions = in.desktopConfiguredActions,
                            .isReadAloudActive = [this] { return in.speech.isActive(); }}) {
  // Comes last because the table binds to the screens and to this object, and a command must not
  // reach a screen that is still being built. A screen's constructor therefore can't rely on
  // host.run to open another screen: the rows of this table are not there yet.
  installCommands();
}

// Each row pairs a command with a call that takes no arguments. A screen's member that already has
// that shape is bound directly; the five translation commands that need the selected page go
// through the small members below. mem_fun refers to the object and does not copy it, so a row is
// valid only while this object and its screens live.
void BrowserScreens::installCommands() {
  using B = BrowserScreens;
  // For example, host.run(BrowserScreenCommand::showScanner) leads to BrowserScanner::showScanner,
  // which marks the scanner panel as shown, and the calling screen needs no reference to the
  // scanner. aiCenter_.splits() is evaluated once, here, so chatWithWebInSplit stays bound to the
  // object returned at this moment. A new BrowserScreenCommand has no effect through this table
  // until it gets a row.
  host.commands.install({
      {S::showUserScripts, sigc::mem_fun(userScripts_, &BrowserUserScripts::showUserScripts)},
      {S::showAllTabsAcceleration, sigc::mem_fun(moreMenu_, &BrowserMoreMenu::showAllTabsAcceleration)},
      {S::showAdBlock, sigc::mem_fun(adBlock_, &BrowserAdBlockSheet::showAdBlock)},
      {S::showClearData, sigc::mem_fun(clearData_, &BrowserClearData::showClearData)},
      {S::showSiteClearData, sigc::mem_fun(clearData_, &BrowserClearData::showSiteClearData)},
      {S::showUserAgent, sigc::mem_fun(pageSettings_, &BrowserPageSettingsPanels::showUserAgent)},
      {S::showWebFonts, sigc::mem_fun(pageSettings_, &BrowserPageSettingsPanels::showWebFontSettings)},
      {S::showTranslation, sigc::mem_fun(translationPanels_, &BrowserTranslationPanels::showTranslation)},
      {S::translatePage, sigc::mem_fun(*this, &B::translatePage)},
      {S::translateInPlace, sigc::mem_fun(*this, &B::translateInPlace)},
      {S::translateByParagraph, sigc::mem_fun(*this, &B::translateByParagraph)},
      {S::showTranslationSettings, sigc::mem_fun(*this, &B::showTranslationSettings)},
      {S::showParagraphLanguage, sigc::mem_fun(*this, &B::showParagraphLanguage)},
      {S::showScreenshots, sigc::mem_fun(screenshots_, &BrowserScreenshots::showScreenshotChoices)},
      {S::showScanner, sigc::mem_fun(scanner_, &BrowserScanner::showScanner)},
      {S::savePage, sigc::mem_fun(savedPages_, &BrowserSavedPages::saveCurrentPage)},
      {S::showDefaultBrowser, sigc::mem_fun(homePage_, &BrowserHomePage::openDefaultBrowserSettings)},
      {S::showReaderImport, sigc::mem_fun(readerImport_, &BrowserReaderImport::showReaderImportSheet)},
      {S::importEPUB, sigc::mem_fun(readerImport_, &BrowserReaderImport::beginEPUBImport)},
      {S::closeLibrary, sigc::mem_fun(librarySheet_, &BrowserLibrarySheet::close)},
      {S::stopWifiTransfer, sigc::mem_fun(readerWifiTransfer_, &BrowserReaderWifiTransfer::stopWifiTransfer)},
      {S::showPageAI, sigc::mem_fun(aiCenter_, &BrowserAICenter::openPageAI)},
      {S::chatWithWeb, sigc::mem_fun(aiCenter_, &BrowserAICenter::chatWithWeb)},
      {S::chatWithWebInSplit, sigc::mem_fun(aiCenter_.splits(), &BrowserAISplits::chatWithWebInSplit)},
      {S::showAITasks, sigc::mem_fun(aiTasks_, &BrowserAITasks::showTaskMenu)},
      {S::readAloud, sigc::mem_fun(webReadAloud_, &BrowserWebReadAloud::readAloud)},
      {S::showReadAloudSettings, sigc::mem_fun(webReadAloud_, &BrowserWebReadAloud::showReadAloudSettings)},
  });
}

// The translation tools act on the selected tab's page, if there is one.

void BrowserScreens::translatePage() {
  // The page is looked up when the command runs, not when it is bound, so it follows tab switches:
  // if the second tab is selected after installation, the second tab's page is translated. Without
  // a page the command does nothing.
  if (auto* page = in.workspace.tabs().selectedPage()) translationPanels_.translateCurrentPage(*page);
}

void BrowserScreens::translateInPlace() {
  // The command and the method it reaches have different names: translateInPlace ends in
  // translateWithGoogleInPage, so search for both when changing either.
  if (auto* page = in.workspace.tabs().selectedPage()) translationPanels_.translateWithGoogleInPage(*page);
}

void BrowserScreens::translateByParagraph() {
  // The panels take the page by reference, so the null test has to stay on this side of the call.
  if (auto* page = in.workspace.tabs().selectedPage()) translationPanels_.translateByParagraph(*page);
}

void BrowserScreens::showTranslationSettings() {
  // The settings are opened for a particular page. showTranslation, by contrast, is bound straight
  // to the panels and passes no such test here.
  if (auto* page = in.workspace.tabs().selectedPage()) translationPanels_.showTranslationSettings(*page);
}

void BrowserScreens::showParagraphLanguage() {
  // Uses the page selected at the moment of the call, so the language panel belongs to that page
  // even if the tab changes later.
  if (auto* page = in.workspace.tabs().selectedPage()) translationPanels_.showParagraphTranslationLanguage(*page);
}
