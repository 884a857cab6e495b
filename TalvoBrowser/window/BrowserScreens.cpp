#include "window/BrowserScreens.h"

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/sheets/ReaderTTSPanelSheets.h"
#include "translation/WebTranslationController.h"
#include "web/WebPageView.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserAgentSessions.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserPageArea.h"
#include "workspace/BrowserWorkspace.h"

BrowserScreens::BrowserScreens(BrowserScreensInputs inputs)
    : in(std::move(inputs)),
      aiSplits_(BrowserAISplitsInputs{
          .tabs = in.workspace.tabs(),
          .store = in.aiStore,
          .updatePresentation = in.updatePresentation,
          .pageInputs = in.pageInputs,
          .pageAreaWidth = [this] { return in.pageArea.widget().get_width(); },
          .refreshPageArea = [this] { in.pageArea.refresh(); },
          .syncAddressText = [this] { in.address.syncAddressText(); },
          .pageViewLeaving = [this] { touchPaging_.pageViewLeaving(); },
          .showsAIChat = [this](const foundation::UUID& id) { return aiCenter_.hasAITab(id); },
          .openAIChatTab =
              [this](TalvoAIPageContext context, std::optional<foundation::UUID> actionID,
                     std::optional<std::string> prompt, bool isPrivate) {
                aiCenter_.openAIChatTab(std::move(context), actionID, std::move(prompt), isPrivate);
              },
          .makeAgentSession =
              [this](const TalvoAIPageContext& context, ostrel::TabPrivacy privacy, nembra::WebPageModel& page,
                     const foundation::UUID& tabID, TalvoAIClientOptions options) {
                return makeAgentSession(
                    {in.workspace.tabs(), in.workspace.siteSettings(), in.workspace.userScripts()}, context, privacy,
                    page, tabID, options,
                    [this](const std::string& text, const std::optional<std::string>& title, const foundation::URL& url,
                           bool isPrivate) { webReadAloud_.speakAgentText(text, title, url, isPrivate); });
              },
          .openScriptManager = [this] { userScripts_.showUserScripts(); },
      }),
      moreMenu_(BrowserMoreMenuInputs{
          .tabs = in.workspace.tabs(),
          .contentBlocking = in.workspace.contentBlocking(),
          .siteSettings = in.workspace.siteSettings(),
          .userScripts = in.workspace.userScripts(),
          .orientation = in.orientation,
          .panels = in.panels,
          .windowCommands = in.windowCommands,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .isWebContentActive = in.isWebContentActive,
          .refreshChrome = in.refreshChrome,
          .refreshPanels = in.refreshPanels,
          .showUserScripts = [this] { userScripts_.showUserScripts(); },
          .showAdBlock = [this] { adBlock_.showAdBlock(); },
          .showTranslation = [this] { translationPanels_.showTranslation(); },
          .isTranslationEnabled = [this] { return translationPanels_.isGloballyEnabled(); },
          .showClearData = [this] { clearData_.showClearData(); },
          .openDefaultBrowserSettings = [this] { homePage_.openDefaultBrowserSettings(); },
          .showUserAgent = [this] { pageSettings_.showUserAgent(); },
          .showWebFontSettings = [this] { pageSettings_.showWebFontSettings(); },
      }),
      userScripts_(BrowserUserScriptsInputs{
          .requests = in.workspace.requests(),
          .userScripts = in.workspace.userScripts(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .refreshPanels = in.refreshPanels,
          .openURL = [this](const foundation::URL& url) { in.address.openURLFromReader(url); },
      }),
      adBlock_(BrowserAdBlockSheetInputs{
          .contentBlocking = in.workspace.contentBlocking(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
      }),
      clearData_(BrowserClearDataInputs{
          .tabs = in.workspace.tabs(),
          .library = in.workspace.library(),
          .downloads = in.downloads,
          .redirects = in.redirects,
          .panels = in.panels,
          .notices = in.notices,
          .updatePresentation = in.updatePresentation,
          .refreshPanels = in.refreshPanels,
      }),
      epubExport_(BrowserEPUBExportInputs{
          .tabs = in.workspace.tabs(),
          .library = in.library,
          .panels = in.panels,
          .notices = in.notices,
          .defaults = runtime::UserDefaults::standard(),
          .readerSession = in.readerSession,
          .view = in.view,
          .updatePresentation = in.updatePresentation,
          .refreshPanels = in.refreshPanels,
          .dismissAddressInput = [this] { in.address.dismissAddressInput(); },
          .chooseSaveLocation =
              [this](const std::string& name, auto answered) {
                EPUBSaveLocationDialog::ask(window(), name, std::move(answered));
              },
          .openEPUBPicker = [this] { readerImport_.beginEPUBImport(); },
          .imageTLSDatabase = nullptr,
      }),
      readerCover_(BrowserReaderCoverInputs{
          .library = in.library,
          .panels = in.panels,
          .session = in.readerSession,
          .commandsChanged = in.publishCommandContext,
          .downloadsContent = [this] { return downloadsSection_.section().makeContent(); },
          .overviewConfiguration = in.overviewConfiguration,
          .showBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); },
      }),
      readerImport_(BrowserReaderImportInputs{
          .library = in.library,
          .panels = in.panels,
          .session = in.readerSession,
          .layers = in.pageOverlay,
          .view = in.view,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .unhideRecentEPUBBook = [this](const foundation::UUID& id) { epubExport_.unhideRecentEPUBBook(id); },
          .closeLibrarySheet = [this] { librarySheet_.close(); },
          .stopWifiTransfer = [this] { readerWifiTransfer_.stopWifiTransfer(); },
      }),
      readerBookshelf_(BrowserReaderBookshelfInputs{
          .library = in.library,
          .panels = in.panels,
          .session = in.readerSession,
          .updatePresentation = in.updatePresentation,
          .dismissAddressInput =
              [this] {
                if (in.presentation().isShowingAddressInput) in.address.dismissAddressInput();
              },
          .goHome = in.goHome,
          .importBook = [this] { readerImport_.showReaderImportSheet(); },
      }),
      homePage_(BrowserHomePageInputs{
          .tabs = in.workspace.tabs(),
          .library = in.workspace.library(),
          .search = in.workspace.search(),
          .panels = in.panels,
          .notices = in.notices,
          .readerSession = in.readerSession,
          .window = in.view,
          .updatePresentation = in.updatePresentation,
          .openShortcut = [this](const std::string& text) { openAddress(text); },
          .dismissAddressInput =
              [this] {
                if (in.presentation().isShowingAddressInput) in.address.dismissAddressInput();
              },
          .beginReaderImport = [this] { readerImport_.showReaderImportSheet(); },
          .showReaderBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); },
          .makeBookshelfCard =
              [this](HomeBookshelfCardInputs card) { return readerBookshelf_.makeHomeCard(std::move(card)); },
          .clearFocus =
              [this] {
                if (auto* root = in.view.get_root()) gtk_root_set_focus(root->gobj(), nullptr);
              },
      }),
      translationPanels_(BrowserTranslationPanelsInputs{
          .tabs = in.workspace.tabs(),
          .controller = in.translation,
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .refreshPanels = in.refreshPanels,
          .clearAddressFocus = [this] { in.address.dismissAddressInput(); },
          .notices = in.notices,
          .presentation = in.presentation,
      }),
      aiCenter_(BrowserAICenterInputs{
          .tabs = in.workspace.tabs(),
          .siteSettings = in.workspace.siteSettings(),
          .userScripts = in.workspace.userScripts(),
          .store = in.aiStore,
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .refreshPanels = in.refreshPanels,
          .refreshPageArea = [this] { in.pageArea.refresh(); },
          .syncAddressText = [this] { in.address.syncAddressText(); },
          .prepareAITab = [this] { in.address.prepareAITab(); },
          .closeTab = [this](const foundation::UUID& id) { in.tabs.closeTab(id); },
          .openActionInSplitScreen =
              [this](const TalvoAIPageContext& context, const foundation::UUID& actionID) {
                aiSplits_.openAISplit(context, actionID, std::nullopt);
              },
          .openScriptManager = [this] { userScripts_.showUserScripts(); },
          .speakAgentText = [this](const std::string& text, const std::optional<std::string>& title,
                                   const foundation::URL& url,
                                   bool isPrivate) { webReadAloud_.speakAgentText(text, title, url, isPrivate); },
      }),
      aiTasks_(BrowserAITasksInputs{
          .tabs = in.workspace.tabs(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .refreshPanels = in.refreshPanels,
          .revealToolbar =
              [this] {
                in.clearKeyFocus();
                in.notices.resetPageScrollTracker();
                in.notices.setAddressToolbarHiddenByPageScroll(false);
              },
          .showsAIChat = [this](const foundation::UUID& id) { return aiCenter_.hasAITab(id); },
          .openCustomTaskTab =
              [this](TalvoAIPageContext context, const std::string& instruction, bool isPrivate,
                     nembra::WebPageModel& page, const foundation::UUID& tabID) {
                aiCenter_.openCustomTaskTab(std::move(context), instruction, isPrivate, page, tabID);
              },
          // The menu closes, then the task starts.
          .runNewsAnchor =
              [this] {
                aiTasks_.closeTaskMenu();
                newsAnchor_.start();
              },
      }),
      newsAnchor_(BrowserNewsAnchorTaskInputs{
          .tabs = in.workspace.tabs(),
          .aiStore = in.aiStore,
          .host = aiTasks_.task(),
          .startReading =
              [this](const BrowserNewsAnchorReading& reading) {
                webReadAloud_.readArticles(reading.url, reading.pageTitle, reading.chunks, reading.chapters,
                                           reading.isPrivate);
              },
      }),
      savedPages_(BrowserSavedPagesInputs{
          .tabs = in.workspace.tabs(),
          .panels = in.panels,
          .notices = in.notices,
          .updatePresentation = in.updatePresentation,
          .syncAddressText = [this] { in.address.syncAddressText(); },
          .savingChanged = in.refreshChrome,
      }),
      scanner_(BrowserScannerInputs{
          .panels = in.panels,
          .notices = in.notices,
          .updatePresentation = in.updatePresentation,
          .openAddress = [this](const std::string& text) { openAddress(text); },
          .copyText = [this](const std::string& text) { in.view.get_clipboard()->set_text(text); },
      }),
      screenshots_(BrowserScreenshotsInputs{
          .tabs = in.workspace.tabs(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .window = [this] { return window(); },
      }),
      librarySheet_(BrowserLibrarySheetInputs{
          .tabs = in.workspace.tabs(),
          .library = in.workspace.library(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .openURL = [this](const foundation::URL& url) { in.address.openURLFromReader(url); },
          .syncAddressText = [this] { in.address.syncAddressText(); },
          .downloadsSection = [this] { return downloadsSection_.section(); },
          .enteredBackground = [this] { downloadsSection_.enteredBackground(); },
      }),
      downloadsSection_(BrowserDownloadsSectionInputs{
          .downloads = in.downloads,
          .layers = in.pageOverlay,
          .selectedWebView = [this]() -> WebKitWebView* {
            const auto tab = in.workspace.tabs().selectedTab();
            auto* page = tab ? in.workspace.tabs().page(tab->id) : nullptr;
            return page ? page->webView() : nullptr;
          },
          .openURL = [this](const foundation::URL& url) { in.address.openURLFromReader(url); },
          .closeSheet = [this] { librarySheet_.close(); },
          .showNotice = [this](const std::string& key) { in.notices.showConfirmationToast(key); },
          .openWithDesktop = {}, // the desktop's default application
          .share = in.shareFile,
          .openGame = [this](const foundation::URL& file) { emulatorCover_.openGameFile(file); },
          .openReaderBook = [this](const std::filesystem::path& file,
                                   const std::string& fileName) { readerImport_.importDownloadFile(file, fileName); },
      }),
      emulatorCover_(BrowserEmulatorCoverInputs{
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .hideContent = in.hideContent,
      }),
      virtualController_(BrowserVirtualControllerInputs{
          .tabs = in.workspace.tabs(),
          .pageOverlay = in.pageOverlay,
          .presentation = in.presentation,
          .showsWebPage = in.isWebContentActive,
          .coveringController = [this] { return emulatorCover_.shownController(); },
          .commandsChanged = in.publishCommandContext,
          .makeOverlay = standardVirtualControllerOverlay(),
      }),
      readerWifiTransfer_(BrowserReaderWifiTransferInputs{
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .importBook =
              [this](const std::filesystem::path& file, auto done) {
                readerImport_.importBook(file, [done](auto result) {
                  if (result)
                    done({});
                  else
                    done(std::unexpected(std::string(result.error().localizationKey())));
                });
              },
      }),
      pageSettings_(BrowserPageSettingsPanelsInputs{
          .siteSettings = in.workspace.siteSettings(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .refreshChrome = in.refreshChrome,
      }),
      webReadAloud_(BrowserWebReadAloudInputs{
          .tabs = in.workspace.tabs(),
          .controller = in.speech,
          .panels = in.panels,
          .notices = in.notices,
          .pageOverlay = in.pageOverlay,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .activeChanged = in.refreshChrome,
          .sheets = readerTTSPanelSheets(),
      }),
      siteControls_(BrowserSiteControlsInputs{
          .tabs = in.workspace.tabs(),
          .search = in.workspace.search(),
          .contentBlocking = in.workspace.contentBlocking(),
          .siteSettings = in.workspace.siteSettings(),
          .userScripts = in.workspace.userScripts(),
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .isShowingInternalHomePage = in.isShowingInternalHomePage,
          .dismissAddressInput = [this] { in.address.dismissAddressInput(); },
          .showSiteUserAgent =
              [this](const foundation::URL& url, const UserAgentSelection& selection) {
                pageSettings_.showSiteUserAgent(url, selection);
              },
          .showSiteUserScripts = [this](const UserScriptScope& scope) { userScripts_.showSiteUserScripts(scope); },
          .showSiteAdBlock = [this](const foundation::URL& url) { adBlock_.showSiteAdBlock(url); },
          .showSiteClearData = [this] { clearData_.showSiteClearData(); },
          .toggleBookmark = in.toggleBookmark,
          .showFindInPage =
              [this] {
                in.updatePresentation([](BrowserPresentationState& state) {
                  state.findInPageInitialQuery.clear();
                  state.isShowingFindInPage = true;
                });
              },
          // Whether pages of the address's site are translated.
          .isTranslationEnabled =
              [this](const foundation::URL& url) { return in.translation.effectivePreferences(url).isEnabled; },
          .showTranslation = [this](const foundation::URL& url,
                                    nembra::WebPageModel& page) { translationPanels_.showSiteTranslation(url, page); },
          .showAI = [this](const foundation::URL&, nembra::WebPageModel&) { aiCenter_.openPageAI(); },
          .readAloud = [this] { webReadAloud_.showSiteReadAloud(); },
      }),
      touchPaging_(BrowserTouchPagingInputs{
          .panels = in.panels,
          .updatePresentation = in.updatePresentation,
          .presentation = in.presentation,
          .shownPageView = [this] { return in.pageArea.shownPageView(); },
          .presentContextMenu =
              [this](const nembra::WebPageContextElement& element) { in.contextMenu.presentWebContextMenu(element); },
          .refreshChrome = in.refreshChrome,
          .clearKeyFocus = in.clearKeyFocus,
      }),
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
          .windowCommands = in.windowCommands,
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
          .showScanner = [this] { scanner_.showScanner(); },
          .rotateScreen = in.rotateScreen,
          .clearKeyFocus = in.clearKeyFocus,
          .isReadAloudActive = [this] { return in.speech.isActive(); },
          .translateCurrentPage =
              [this] { withSelectedPage([this](auto& page) { translationPanels_.translateCurrentPage(page); }); },
          .translateInPlace =
              [this] { withSelectedPage([this](auto& page) { translationPanels_.translateWithGoogleInPage(page); }); },
          .translateByParagraph =
              [this] { withSelectedPage([this](auto& page) { translationPanels_.translateByParagraph(page); }); },
          .showTranslationSettings =
              [this] { withSelectedPage([this](auto& page) { translationPanels_.showTranslationSettings(page); }); },
          .chatWithWeb = [this] { aiCenter_.chatWithWeb(); },
          .chatWithWebInSplitScreen = [this] { aiSplits_.chatWithWebInSplit(); },
          .readAloud = [this] { webReadAloud_.readAloud(); },
          .addressSwipeChanged =
              [this](const std::optional<foundation::UUID>& target, bool targetsNextTab, double offset) {
                in.pageArea.showAddressSwipe(target, targetsNextTab, offset);
              },
      }) {}

Gtk::Window* BrowserScreens::window() { return dynamic_cast<Gtk::Window*>(in.view.get_root()); }

void BrowserScreens::withSelectedPage(const std::function<void(nembra::WebPageModel&)>& action) {
  if (auto* page = in.workspace.tabs().selectedPage()) action(*page);
}

void BrowserScreens::openAddress(const std::string& text) {
  in.address.setAddressText(text);
  in.address.submitAddress();
}
