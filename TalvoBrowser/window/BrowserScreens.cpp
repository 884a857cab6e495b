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

BrowserScreens::BrowserScreens(BrowserScreensInputs inputs)
    : in(std::move(inputs)), host{in.panels,       in.notices,       in.commands,
                                  in.address,      in.view,          in.updatePresentation,
                                  in.presentation, in.refreshPanels, in.refreshChrome},
      aiSplits_(
          {.host = host,
           .tabs = in.workspace.tabs(),
           .store = in.aiStore,
           .pageInputs = in.pageInputs,
           .pageAreaWidth = [this] { return in.pageArea.widget().get_width(); },
           .refreshPageArea = [this] { in.pageArea.refresh(); },
           .pageViewLeaving = [this] { touchPaging_.pageViewLeaving(); },
           .showsAIChat = [this](const foundation::UUID& id) { return aiCenter_.hasAITab(id); },
           .openAIChatTab =
               [this](auto context, auto actionID, auto prompt, bool isPrivate) {
                 aiCenter_.openAIChatTab(std::move(context), actionID, std::move(prompt), isPrivate);
               },
           .makeAgentSession = [this](const auto& context, auto privacy, auto& page, const auto& tabID,
                                      auto options) { return agentSession(context, privacy, page, tabID, options); }}),
      moreMenu_(BrowserMoreMenuInputs{
          .tabs = in.workspace.tabs(),
          .contentBlocking = in.workspace.contentBlocking(),
          .siteSettings = in.workspace.siteSettings(),
          .userScripts = in.workspace.userScripts(),
          .orientation = in.orientation,
          .panels = in.panels,
          .windowCommands = in.commands,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .isWebContentActive = in.isWebContentActive,
          .refreshChrome = in.refreshChrome,
          .refreshPanels = in.refreshPanels,
          .showUserScripts = opener(S::showUserScripts),
          .showAdBlock = opener(S::showAdBlock),
          .showTranslation = opener(S::showTranslation),
          .isTranslationEnabled = [this] { return translationPanels_.isGloballyEnabled(); },
          .showClearData = opener(S::showClearData),
          .openDefaultBrowserSettings = opener(S::showDefaultBrowser),
          .showUserAgent = opener(S::showUserAgent),
          .showWebFontSettings = opener(S::showWebFonts),
      }),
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
                   .readerSession = in.readerSession,
                   .chooseSaveLocation =
                       [this](const std::string& name, auto answered) {
                         EPUBSaveLocationDialog::ask(windowOf(in.view), name, std::move(answered));
                       },
                   .imageTLSDatabase = nullptr}),
      readerCover_({.host = host,
                    .library = in.library,
                    .session = in.readerSession,
                    .commandsChanged = in.publishCommandContext,
                    .downloadsContent = [this] { return downloadsSection_.section().makeContent(); },
                    .overviewConfiguration = in.overviewConfiguration,
                    .showBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); }}),
      readerImport_(
          {.host = host,
           .library = in.library,
           .session = in.readerSession,
           .layers = in.pageOverlay,
           .unhideRecentEPUBBook = [this](const foundation::UUID& id) { epubExport_.unhideRecentEPUBBook(id); }}),
      readerBookshelf_({.host = host,
                        .library = in.library,
                        .session = in.readerSession,
                        .dismissAddressInput = [this] { dismissShownAddressInput(); },
                        .goHome = in.goHome}),
      homePage_({.host = host,
                 .tabs = in.workspace.tabs(),
                 .library = in.workspace.library(),
                 .search = in.workspace.search(),
                 .readerSession = in.readerSession,
                 .openShortcut = [this](const std::string& text) { openAddress(text); },
                 .dismissAddressInput = [this] { dismissShownAddressInput(); },
                 .showReaderBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); },
                 .makeBookshelfCard = [this](auto card) { return readerBookshelf_.makeHomeCard(std::move(card)); },
                 .clearFocus =
                     [this] {
                       if (auto* root = in.view.get_root()) gtk_root_set_focus(root->gobj(), nullptr);
                     }}),
      translationPanels_({.host = host, .tabs = in.workspace.tabs(), .controller = in.translation}),
      aiCenter_(
          {.host = host,
           .tabs = in.workspace.tabs(),
           .siteSettings = in.workspace.siteSettings(),
           .userScripts = in.workspace.userScripts(),
           .store = in.aiStore,
           .refreshPageArea = [this] { in.pageArea.refresh(); },
           .closeTab = [this](const foundation::UUID& id) { in.tabs.closeTab(id); },
           .openActionInSplitScreen =
               [this](const auto& context, const auto& actionID) {
                 aiSplits_.openAISplit(context, actionID, std::nullopt);
               },
           .speakAgentText = [this](const auto& text, const auto& title, const auto& url,
                                    bool isPrivate) { webReadAloud_.speakAgentText(text, title, url, isPrivate); }}),
      aiTasks_({.host = host,
                .tabs = in.workspace.tabs(),
                .revealToolbar = [this] { revealToolbar(); },
                .showsAIChat = [this](const foundation::UUID& id) { return aiCenter_.hasAITab(id); },
                .openCustomTaskTab =
                    [this](auto context, const auto& instruction, bool isPrivate, auto& page, const auto& tabID) {
                      aiCenter_.openCustomTaskTab(std::move(context), instruction, isPrivate, page, tabID);
                    },
                .runNewsAnchor = [this] { runNewsAnchor(); }}),
      newsAnchor_({.tabs = in.workspace.tabs(),
                   .aiStore = in.aiStore,
                   .host = aiTasks_.task(),
                   .startReading =
                       [this](const BrowserNewsAnchorReading& reading) {
                         webReadAloud_.readArticles(reading.url, reading.pageTitle, reading.chunks, reading.chapters,
                                                    reading.isPrivate);
                       }}),
      savedPages_({.host = host, .tabs = in.workspace.tabs(), .savingChanged = in.refreshChrome}),
      scanner_({.host = host}), screenshots_({.host = host, .tabs = in.workspace.tabs()}),
      librarySheet_({.host = host,
                     .tabs = in.workspace.tabs(),
                     .library = in.workspace.library(),
                     .downloadsSection = [this] { return downloadsSection_.section(); },
                     .enteredBackground = [this] { downloadsSection_.enteredBackground(); }}),
      downloadsSection_({.host = host,
                         .downloads = in.downloads,
                         .layers = in.pageOverlay,
                         .selectedWebView = [this] { return selectedWebView(); },
                         .showNotice = [this](const std::string& key) { in.notices.showConfirmationToast(key); },
                         .openWithDesktop = {}, // the desktop's default application
                         .share = in.shareFile,
                         .openGame = [this](const foundation::URL& file) { emulatorCover_.openGameFile(file); },
                         .openReaderBook = [this](const auto& file,
                                                  const auto& name) { readerImport_.importDownloadFile(file, name); }}),
      emulatorCover_({.host = host, .hideContent = in.hideContent}),
      virtualController_({.tabs = in.workspace.tabs(),
                          .pageOverlay = in.pageOverlay,
                          .presentation = in.presentation,
                          .showsWebPage = in.isWebContentActive,
                          .coveringController = [this] { return emulatorCover_.shownController(); },
                          .commandsChanged = in.publishCommandContext,
                          .makeOverlay = standardVirtualControllerOverlay()}),
      readerWifiTransfer_({.host = host,
                           .importBook = [this](const std::filesystem::path& file,
                                                auto done) { importWifiBook(file, std::move(done)); }}),
      pageSettings_({.host = host, .siteSettings = in.workspace.siteSettings()}),
      webReadAloud_({.host = host,
                     .tabs = in.workspace.tabs(),
                     .controller = in.speech,
                     .pageOverlay = in.pageOverlay,
                     .activeChanged = in.refreshChrome,
                     .sheets = readerTTSPanelSheets()}),
      siteControls_(
          {.host = host,
           .tabs = in.workspace.tabs(),
           .search = in.workspace.search(),
           .contentBlocking = in.workspace.contentBlocking(),
           .siteSettings = in.workspace.siteSettings(),
           .userScripts = in.workspace.userScripts(),
           .isShowingInternalHomePage = in.isShowingInternalHomePage,
           .showSiteUserAgent = [this](const auto& url,
                                       const auto& selection) { pageSettings_.showSiteUserAgent(url, selection); },
           .showSiteUserScripts = [this](const auto& scope) { userScripts_.showSiteUserScripts(scope); },
           .showSiteAdBlock = [this](const foundation::URL& url) { adBlock_.showSiteAdBlock(url); },
           .toggleBookmark = in.toggleBookmark,
           .showFindInPage = [this] { showFindInPage(); },
           // Whether pages of the address's site are translated.
           .isTranslationEnabled =
               [this](const auto& url) { return in.translation.effectivePreferences(url).isEnabled; },
           .showTranslation = [this](const auto& url,
                                     auto& page) { translationPanels_.showSiteTranslation(url, page); }}),
      touchPaging_(
          {.host = host,
           .shownPageView = [this] { return in.pageArea.shownPageView(); },
           .presentContextMenu = [this](const auto& element) { in.contextMenu.presentWebContextMenu(element); },
           .clearKeyFocus = in.clearKeyFocus}),
      configurableToolbar_(BrowserToolbarInputs{
          .workspaceTabs = in.workspace.tabs(),
          .library = in.workspace.library(),
          .search = in.workspace.search(),
          .siteSettings = in.workspace.siteSettings(),
          .downloads = in.downloads,
          .panels = in.panels,
          .notices = in.notices,
          .tabs = in.tabs,
          .touchPaging = touchPaging_,
          .windowCommands = in.commands,
          .pageOverlay = in.pageOverlay,
          .desktopConfiguredActions = in.desktopConfiguredActions,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .refreshChrome = in.refreshChrome,
          .acceptsCommands = in.acceptsCommands,
          .isInternalHomePage = in.isShowingInternalHomePage,
          .addressText = [this]() -> const std::string& { return in.address.addressText(); },
          .setAddressText = [this](std::string text) { in.address.setAddressText(std::move(text)); },
          .dismissAddressInput = [this] { in.address.dismissAddressInput(); },
          .submitAddress = [this] { in.address.submitAddress(); },
          .syncAddressText = [this] { in.address.syncAddressText(); },
          .showScanner = opener(S::showScanner),
          .rotateScreen = in.rotateScreen,
          .clearKeyFocus = in.clearKeyFocus,
          .isReadAloudActive = [this] { return in.speech.isActive(); },
          .translateCurrentPage = opener(S::translatePage),
          .translateInPlace = opener(S::translateInPlace),
          .translateByParagraph = opener(S::translateByParagraph),
          .showTranslationSettings = opener(S::showTranslationSettings),
          .chatWithWeb = opener(S::chatWithWeb),
          .chatWithWebInSplitScreen = opener(S::chatWithWebInSplit),
          .readAloud = opener(S::readAloud),
          .addressSwipeChanged =
              [this](const std::optional<foundation::UUID>& target, bool targetsNextTab, double offset) {
                in.pageArea.showAddressSwipe(target, targetsNextTab, offset);
              },
      }) {
  installCommands();
}

void BrowserScreens::installCommands() {
  // The translation tools act on the selected tab's page, if there is one.
  const auto onPage = [this](void (BrowserTranslationPanels::*tool)(nembra::WebPageModel&)) {
    return [this, tool] {
      if (auto* page = in.workspace.tabs().selectedPage()) (translationPanels_.*tool)(*page);
    };
  };
  in.commands.install({
      {S::showUserScripts, [this] { userScripts_.showUserScripts(); }},
      {S::showAdBlock, [this] { adBlock_.showAdBlock(); }},
      {S::showClearData, [this] { clearData_.showClearData(); }},
      {S::showSiteClearData, [this] { clearData_.showSiteClearData(); }},
      {S::showUserAgent, [this] { pageSettings_.showUserAgent(); }},
      {S::showWebFonts, [this] { pageSettings_.showWebFontSettings(); }},
      {S::showTranslation, [this] { translationPanels_.showTranslation(); }},
      {S::translatePage, onPage(&BrowserTranslationPanels::translateCurrentPage)},
      {S::translateInPlace, onPage(&BrowserTranslationPanels::translateWithGoogleInPage)},
      {S::translateByParagraph, onPage(&BrowserTranslationPanels::translateByParagraph)},
      {S::showTranslationSettings, onPage(&BrowserTranslationPanels::showTranslationSettings)},
      {S::showParagraphLanguage, onPage(&BrowserTranslationPanels::showParagraphTranslationLanguage)},
      {S::showScreenshots, [this] { screenshots_.showScreenshotChoices(); }},
      {S::showScanner, [this] { scanner_.showScanner(); }},
      {S::savePage, [this] { savedPages_.saveCurrentPage(); }},
      {S::showDefaultBrowser, [this] { homePage_.openDefaultBrowserSettings(); }},
      {S::showReaderImport, [this] { readerImport_.showReaderImportSheet(); }},
      {S::importEPUB, [this] { readerImport_.beginEPUBImport(); }},
      {S::closeLibrary, [this] { librarySheet_.close(); }},
      {S::stopWifiTransfer, [this] { readerWifiTransfer_.stopWifiTransfer(); }},
      {S::showPageAI, [this] { aiCenter_.openPageAI(); }},
      {S::chatWithWeb, [this] { aiCenter_.chatWithWeb(); }},
      {S::chatWithWebInSplit, [this] { aiSplits_.chatWithWebInSplit(); }},
      {S::showAITasks, [this] { aiTasks_.showTaskMenu(); }},
      {S::readAloud, [this] { webReadAloud_.readAloud(); }},
      {S::showReadAloudSettings, [this] { webReadAloud_.showReadAloudSettings(); }},
  });
}

std::function<void()> BrowserScreens::opener(BrowserScreenCommand command) const {
  return [this, command] { host.run(command); };
}

std::function<void(const foundation::URL&)> BrowserScreens::openURL() {
  return [this](const foundation::URL& url) { in.address.openURLFromReader(url); };
}

void BrowserScreens::openAddress(const std::string& text) {
  in.address.setAddressText(text);
  in.address.submitAddress();
}

void BrowserScreens::dismissShownAddressInput() {
  if (in.presentation().isShowingAddressInput) in.address.dismissAddressInput();
}

void BrowserScreens::showFindInPage() {
  in.updatePresentation([](BrowserPresentationState& state) {
    state.findInPageInitialQuery.clear();
    state.isShowingFindInPage = true;
  });
}

void BrowserScreens::revealToolbar() {
  in.clearKeyFocus();
  in.notices.resetPageScrollTracker();
  in.notices.setAddressToolbarHiddenByPageScroll(false);
}

void BrowserScreens::runNewsAnchor() {
  // The menu closes, then the task starts.
  aiTasks_.closeTaskMenu();
  newsAnchor_.start();
}

WebKitWebView* BrowserScreens::selectedWebView() {
  auto* page = in.workspace.tabs().selectedPage();
  return page ? page->webView() : nullptr;
}

std::shared_ptr<TalvoBrowserAgentSession>
BrowserScreens::agentSession(const TalvoAIPageContext& context, ostrel::TabPrivacy privacy, nembra::WebPageModel& page,
                             const foundation::UUID& tabID, TalvoAIClientOptions options) {
  return makeAgentSession({in.workspace.tabs(), in.workspace.siteSettings(), in.workspace.userScripts()}, context,
                          privacy, page, tabID, options,
                          [this](const std::string& text, const std::optional<std::string>& title,
                                 const foundation::URL& url,
                                 bool isPrivate) { webReadAloud_.speakAgentText(text, title, url, isPrivate); });
}

void BrowserScreens::importWifiBook(const std::filesystem::path& file,
                                    std::function<void(ReaderWifiImportService::UploadResult)> done) {
  readerImport_.importBook(file, [done = std::move(done)](auto result) {
    if (result)
      done({});
    else
      done(std::unexpected(std::string(result.error().localizationKey())));
  });
}
