#pragma once
// The browser window's root view: it owns the window's models, restores and
// saves the window's session, routes URLs handed in from outside, and lays out
// the desktop chrome (toolbar and find bar), the selected tab's page (or the
// home placeholder), the notices and the panels over the page. It publishes
// the window's command context for the menu bar.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include "app/orientation/ScreenOrientationController.h"
#include "browser-model/BrowserIncomingURLQueue.h"
#include "browser-model/FlashStageOrientationPolicy.h"
#include "chrome/commands/DesktopBrowserCommandContext.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "runtime/MainLoop.h"
#include "web/contextmenu/WebContextMenuAction.h"
#include "web/contextmenu/WebContextMenuPresentation.h"
#include "window/BrowserClearData.h"
#include "window/BrowserCollectionPresentation.h"
#include "window/BrowserAdBlockSheet.h"
#include "window/BrowserAICenter.h"
#include "window/BrowserAISplits.h"
#include "window/BrowserAITasks.h"
#include "window/BrowserAddressSuggestions.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserDownloadNotices.h"
#include "window/BrowserDownloadsSection.h"
#include "window/BrowserEmulatorCover.h"
#include "window/BrowserEPUBExport.h"
#include "window/BrowserFindBar.h"
#include "window/BrowserHomePage.h"
#include "window/BrowserLibrarySheet.h"
#include "window/BrowserMoreMenu.h"
#include "window/BrowserNewsAnchorTask.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderBookshelf.h"
#include "window/BrowserReaderCover.h"
#include "window/BrowserReaderImport.h"
#include "window/BrowserReaderWifiTransfer.h"
#include "window/BrowserSavedPages.h"
#include "window/BrowserScanner.h"
#include "window/BrowserScreenshots.h"
#include "window/FlashOrientationSuspension.h"
#include "window/BrowserPageArea.h"
#include "window/BrowserPageSettingsPanels.h"
#include "window/BrowserSiteControls.h"
#include "window/BrowserTabCommands.h"
#include "window/BrowserToolbar.h"
#include "window/BrowserTouchPaging.h"
#include "window/BrowserTranslationPanels.h"
#include "window/BrowserUserScripts.h"
#include "window/BrowserVirtualController.h"
#include "readaloud/views/sheets/ReaderTTSPanelSheets.h"
#include "window/BrowserWebReadAloud.h"
#include "window/IncomingURLRoute.h"
#include "window/SceneSnapshotKeeper.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/BrowserWorkspace.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class BrowserDownloadManager;
class WebTranslationController;
class ExternalRedirectManager;
class TalvoAIStore;
class DesktopDownloadConfirmationHost;
class TalvoFindInPageBar;
struct WindowOverviewConfiguration;
class WebPageView;
class TalvoWebContextMenuView;
struct WebPageViewInputs;

// Two-way access to the window's incoming-URL queue, which the window's scene
// view owns: the root view only takes URLs out of it, and `appended` tells it
// that the scene view put new ones in.
struct BrowserIncomingURLsBinding {
  ostrel::BrowserIncomingURLQueue& queue;
  sigc::signal<void()>& appended;
};

class BrowserRootView : public Gtk::Box {
public:
  // The window that holds the view carries its scene identifier as object data under this key.
  static constexpr const char* sceneIdentifierKey = "talvo-scene-identifier";
  static constexpr const char* searchBaseURLString = "https://duckduckgo.com/";
  // Fixed texts of a failed submission.
  static constexpr const char* emptyInputMessage = "请输入网址或搜索词";
  static constexpr const char* unopenableAddressMessage = "无法打开该地址";

  explicit BrowserRootView(BrowserIncomingURLsBinding incomingURLs);
  ~BrowserRootView() override;

  BrowserWorkspace& workspace() { return *workspace_; }
  BrowserDownloadManager& downloadManager() { return *downloadManager_; }
  // The bookshelf: books made, appended to and opened from this window.
  ReaderLibraryStore& readerLibrary() { return *readerLibrary_; }
  ExternalRedirectManager& redirectManager() { return *redirectManager_; }
  // Reads the window's pages aloud; a failure to start shows as a notice.
  readaloud::ReaderSpeechController& webSpeechController() { return *webSpeechController_; }
  TalvoAIStore& aiStore() { return *aiStore_; }
  WebTranslationController& translationController() { return *translationController_; }
  BrowserNotices& notices() { return notices_; }
  const SceneSnapshotKeeper& sceneSnapshots() const { return snapshots; }

  // Session restore and save.
  void restoreSceneIfNeeded(const std::string& sceneIdentifier);
  void saveSceneSnapshot();

  // Set by a URL's control request.
  bool isFullscreenStatusBarVisible() const { return fullscreenStatusBarVisible; }

  // Address entry.
  const std::string& addressText() const { return addressText_; }
  void setAddressText(std::string text);
  void beginAddressInput();
  void dismissAddressInput();
  void submitAddress();
  bool isShowingAddressInput() const { return presentation_.isShowingAddressInput; }

  // Tabs.
  BrowserTabCommands& tabs() { return tabs_; }

  // The page's context menu for links and images.
  BrowserContextMenuHandling& contextMenu() { return contextMenu_; }

  // What lies over the page. Every change goes through updatePresentation so
  // the chrome, the panels and the published commands follow at once.
  const BrowserPresentationState& presentation() const { return presentation_; }
  void updatePresentation(const std::function<void(BrowserPresentationState&)>& change);
  // A panel of the shell laid over the page makes the page inert until it goes.
  void setPresentingPanel(bool presenting);

  const std::optional<BrowserCollectionPresentation>& collectionPresentation() const {
    return presentation_.collectionPresentation;
  }
  void setCollectionPresentation(std::optional<BrowserCollectionPresentation> presentation);
  void suspendAutomaticFlashOrientation();
  const std::optional<FlashOrientationSuspension>& flashOrientationSuspension() const { return suspension; }

  // The more menu, its panels and the text size of pages.
  BrowserMoreMenu& moreMenu() { return moreMenu_; }
  // The user-script manager.
  BrowserUserScripts& userScripts() { return userScripts_; }
  // Opens an address as typed text, leaving the reader and the collection panel.
  void openURLFromReader(const foundation::URL& url);
  // The content-blocking screen, global or for one site.
  BrowserAdBlockSheet& adBlock() { return adBlock_; }
  // Paging by clicks on regions of the page: the toolbar's touch and direction slots.
  BrowserTouchPaging& touchPaging() { return touchPaging_; }
  // The clear-data sheet and the clearing it runs.
  BrowserClearData& clearData() { return clearData_; }
  // EPUB books from the page: the sheet, the forms, the save dialog, the recent books.
  BrowserEPUBExport& epubExport() { return epubExport_; }
  // Books coming in: the chooser, incoming files, downloads, the import sheet, reader windows.
  BrowserReaderImport& readerImport() { return readerImport_; }
  // The bookshelf page and the home page's bookshelf card.
  BrowserReaderBookshelf& readerBookshelf() { return readerBookshelf_; }
  BrowserReaderCover& readerCover() { return readerCover_; }
  // The native home page, its settings sheet and the default-browser choice.
  BrowserHomePage& homePage() { return homePage_; }
  // The translation panels and the toolbar's translate actions.
  BrowserTranslationPanels& translationPanels() { return translationPanels_; }
  // The AI centre over the page and the AI tabs (page tool "AI", chat with the web).
  BrowserAICenter& aiCenter() { return aiCenter_; }
  // The AI pane beside a tab's page (chat with the web held down).
  BrowserAISplits& aiSplits() { return aiSplits_; }
  // The AI task menu (page tool "tasks"), the custom task and the task's progress card.
  BrowserAITasks& aiTasks() { return aiTasks_; }
  BrowserNewsAnchorTask& newsAnchorTask() { return newsAnchor_; }
  // Pages saved for later and their list.
  BrowserSavedPages& savedPages() { return savedPages_; }
  // The screenshot choices, captures and preview.
  BrowserScreenshots& screenshots() { return screenshots_; }
  // The configured toolbar: touch layout, desktop buttons and editor.
  BrowserToolbar& configurableToolbar() { return configurableToolbar_; }
  // The library sheet: bookmarks, history and downloads.
  BrowserLibrarySheet& librarySheet() { return librarySheet_; }
  // The library sheet's downloads section.
  BrowserDownloadsSection& downloadsSection() { return downloadsSection_; }
  // The Wi-Fi transfer of books into the bookshelf and its sheet.
  BrowserReaderWifiTransfer& readerWifiTransfer() { return readerWifiTransfer_; }
  // The game player over the whole window.
  BrowserEmulatorCover& emulatorCover() { return emulatorCover_; }
  // The site controls and the add-to-home sheet.
  BrowserSiteControls& siteControls() { return siteControls_; }
  // The on-screen controller over the page and its View menu command.
  BrowserVirtualController& virtualController() { return virtualController_; }
  // The user-agent, web font and bold weight panels.
  BrowserPageSettingsPanels& pageSettings() { return pageSettings_; }
  // Reading the page aloud: its panel, the floating pill and the agent's speak hook.
  BrowserWebReadAloud& webReadAloud() { return webReadAloud_; }

  // The title of the window: the selected tab's, with the program's name.
  std::string windowTitle() const;

  // Desktop chrome and commands.
  DesktopBrowserActions desktopBrowserActions();
  void performPageTool(DesktopPageTool tool);
  DesktopBrowserToolbar& desktopToolbar() { return toolbar; }
  // The list under the address field while the user types.
  BrowserAddressSuggestions& addressSuggestions() { return *addressSuggestions_; }
  TalvoFindInPageBar* findInPageBar() { return findBar.bar(); }

  // What the page area shows now.
  BrowserPageArea& pageArea() { return pageArea_; }
  // The panels over the page.
  BrowserPanelHost& panels() { return panelHost; }
  void closeTabOverview();
  void closeSearchSettings();

  // The QR scanner.
  BrowserScanner& scanner() { return scanner_; }

private:
  // URLs from outside and control requests.
  void drainIncomingURLs();
  void routeIncomingURL(const foundation::URL& url);
  void applyURLControlRequest(const URLControls& controls);
  void syncAddressText();
  void newWindow();
  void goHome();
  void showDownloads();
  // A download the window just started opens the list, unless a reader is up.
  void downloadStarted();
  void shareFile(const foundation::URL& file);
  bool isShowingInternalHomePage();
  bool isWebContentActive();
  DesktopBrowserCommandContext desktopCommandContext();
  void toggleBookmarkForCurrentPage();
  void buildLayout();
  // The address field and the window title follow a change of the selected tab.
  void followSelectedTab();
  void refreshWindowTitle();
  void refreshPageArea();
  void refreshNotices();
  void refreshChrome();
  Gtk::Box& findBarPlace();
  void clearKeyFocus();
  void refreshPanels();
  void registerPanels();
  // The placeholder's own close goes through the state; the widget goes on the next refresh.
  void dismissPlaceholderPanel(BrowserPanel panel);
  void httpAuthenticationChanged();
  void externalRedirectChanged();
  WindowOverviewConfiguration overviewConfiguration();
  void publishCommandContext();
  void withdrawCommandContext();
  void connectModels();
  void observeSelectedPage(nembra::WebPageModel* page);
  // Everything that shows or watches the page lets go of it before the workspace destroys it.
  void releaseViewsOf(nembra::WebPageModel* page);
  // Keys go to the shown page, unless the user put them elsewhere.
  void returnFocusToPage();
  void focusShownPage();
  GtkWidget* keyFocus();
  // The window's keys are on this widget or inside it.
  bool keysAreIn(Gtk::Widget& area);
  std::size_t connectedWindowCount() const;
  WebPageViewInputs pageInputs(const ostrel::BrowserTab& tab);
  void prepareNewTabInput();
  void prepareAITab();
  // Whether pages of the address's site are translated (the site controls' tile).
  bool isTranslationEnabled(const foundation::URL& url) const;
  // Runs the action on the selected tab's page, if there is one.
  void withSelectedPage(const std::function<void(nembra::WebPageModel&)>& action);
  DesktopBrowserToolbarValues toolbarValues();

  BrowserIncomingURLsBinding incomingURLs;
  // Per-window models, made once in this order.
  std::unique_ptr<BrowserWorkspace> workspace_;
  std::unique_ptr<BrowserDownloadManager> downloadManager_;
  std::unique_ptr<ReaderLibraryStore> readerLibrary_;
  std::unique_ptr<ExternalRedirectManager> redirectManager_;
  ScreenOrientationController orientationController;
  std::unique_ptr<TalvoAIStore> aiStore_;
  ostrel::FlashStageOrientationPolicy flashStagePolicy;
  std::unique_ptr<readaloud::ReaderSpeechController> webSpeechController_;
  std::unique_ptr<WebTranslationController> translationController_;

  SceneSnapshotKeeper snapshots;
  BrowserNotices notices_;
  BrowserPresentationState presentation_;
  BrowserPageArea pageArea_;
  BrowserTabCommands tabs_;
  // Made with the page area: its panes are the tabs' page views.
  BrowserAISplits aiSplits_;
  bool shellPanelPresented = false;
  std::string addressText_;
  std::optional<foundation::UUID> addressTabID;  // the tab whose address the field shows
  std::int64_t addressInputFocusRequest = 0;
  bool fullscreenStatusBarVisible = false;
  std::optional<FlashOrientationSuspension> suspension;

  Gtk::Box chromeColumn{Gtk::Orientation::VERTICAL};
  DesktopBrowserToolbar toolbar;
  nembra::WebPageModel* toolbarPage = nullptr;
  BrowserFindBar findBar{BrowserFindBarInputs{
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .place = [this]() -> Gtk::Box& { return findBarPlace(); },
      .holdsKeys = [this](Gtk::Widget& widget) { return keysAreIn(widget); },
      .focusShownPage = [this] { focusShownPage(); },
  }};
  std::unique_ptr<BrowserAddressSuggestions> addressSuggestions_;
  Gtk::Overlay pageOverlay;
  std::unique_ptr<DesktopDownloadConfirmationHost> downloadConfirmationHost;
  Gtk::Box noticeLayer{Gtk::Orientation::VERTICAL};
  Gtk::Label confirmationToastLabel;
  Gtk::Label scanToastLabel;
  BrowserDownloadNotices downloadNotices{BrowserDownloadNoticesInputs{
      .downloads = *downloadManager_,
      .overlay = pageOverlay,
      .noticeLayer = noticeLayer,
      .anchor = toolbar.downloadsAnchor(),
      .showsChrome = [this] { return !presentation_.isFullscreen && !presentation_.isShowingAddressInput; },
      .showDownloads = [this] { showDownloads(); },
  }};
  BrowserPanelHost panelHost{pageOverlay, [this](BrowserPanel panel) { dismissPlaceholderPanel(panel); }};
  BrowserMoreMenu moreMenu_{BrowserMoreMenuInputs{
      .workspace = *workspace_,
      .orientation = orientationController,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .isWebContentActive = [this] { return isWebContentActive(); },
      .refreshChrome = [this] { refreshChrome(); },
      .refreshPanels = [this] { refreshPanels(); },
      .showUserScripts = [this] { userScripts_.showUserScripts(); },
      .showAdBlock = [this] { adBlock_.showAdBlock(); },
      .showTranslation = [this] { translationPanels_.showTranslation(); },
      .isTranslationEnabled = [this] { return translationPanels_.isGloballyEnabled(); },
      .showClearData = [this] { clearData_.showClearData(); },
      .showScreenshot = [this] {
        updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = false; });
        screenshots_.showScreenshotChoices();
      },
      .showHomeSettings = [this] { homePage_.showHomeSettings(); },
      .openDefaultBrowserSettings = [this] { homePage_.openDefaultBrowserSettings(); },
      .showLibrary = [this] { librarySheet_.showBookmarks(); },
      .showUserAgent = [this] { pageSettings_.showUserAgent(); },
      .showWebFontSettings = [this] { pageSettings_.showWebFontSettings(); },
      .showReaderBookshelf = [this] {
        updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = false; });
        readerBookshelf_.showReaderBookshelf();
      },
  }};
  BrowserUserScripts userScripts_{BrowserUserScriptsInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .refreshPanels = [this] { refreshPanels(); },
      .openURL = [this](const foundation::URL& url) { openURLFromReader(url); },
  }};
  BrowserAdBlockSheet adBlock_{BrowserAdBlockSheetInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
  }};
  BrowserClearData clearData_{BrowserClearDataInputs{
      .workspace = *workspace_,
      .downloads = *downloadManager_,
      .redirects = *redirectManager_,
      .panels = panelHost,
      .notices = notices_,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .refreshPanels = [this] { refreshPanels(); },
  }};
  BrowserEPUBExport epubExport_{BrowserEPUBExportInputs{
      .workspace = *workspace_,
      .library = *readerLibrary_,
      .panels = panelHost,
      .notices = notices_,
      .defaults = runtime::UserDefaults::standard(),
      .window = [this] { return dynamic_cast<Gtk::Window*>(get_root()); },
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .refreshPanels = [this] { refreshPanels(); },
      .dismissAddressInput = [this] { dismissAddressInput(); },
      .chooseSaveLocation =
          [this](const std::string& name, auto answered) {
            EPUBSaveLocationDialog::ask(dynamic_cast<Gtk::Window*>(get_root()), name, std::move(answered));
          },
      .openEPUBPicker = [this] { readerImport_.beginEPUBImport(); },
      .readerPresentationChanged = [this] { readerCover_.readerPresentationChanged(); },
      .imageTLSDatabase = nullptr,
  }};
  BrowserReaderCover readerCover_{BrowserReaderCoverInputs{
      .library = *readerLibrary_,
      .panels = panelHost,
      .request = [this]() -> const std::optional<ReaderPresentationRequest>& { return epubExport_.readerPresentation(); },
      .closeReader = [this] { epubExport_.closeReader(); },
      .commandsChanged = [this] { publishCommandContext(); },
      .downloadsContent = [this] { return downloadsSection_.section().makeContent(); },
      .overviewConfiguration = [this] { return overviewConfiguration(); },
      .showBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); },
  }};
  BrowserReaderImport readerImport_{BrowserReaderImportInputs{
      .library = *readerLibrary_,
      .panels = panelHost,
      .window = [this] { return dynamic_cast<Gtk::Window*>(get_root()); },
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      // The reader screen takes the book from here once it exists.
      .openBook = [this](const ReaderBook& book, bool resumes) { return epubExport_.openBook(book, resumes); },
      .shownReaderBookID = [this] { return epubExport_.shownReaderBookID(); },
      .closeReader = [this] { epubExport_.closeReader(); },
      .unhideRecentEPUBBook = [this](const foundation::UUID& id) { epubExport_.unhideRecentEPUBBook(id); },
      .showImportError = [this](std::string message) { epubExport_.showReaderImportError(std::move(message)); },
      .closeLibrarySheet = [this] { librarySheet_.close(); },
      .stopWifiTransfer = [this] { readerWifiTransfer_.stopWifiTransfer(); },
  }};
  BrowserReaderBookshelf readerBookshelf_{BrowserReaderBookshelfInputs{
      .library = *readerLibrary_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .dismissAddressInput = [this] {
        if (presentation_.isShowingAddressInput) dismissAddressInput();
      },
      .goHome = [this] { goHome(); },
      .importBook = [this] { readerImport_.showReaderImportSheet(); },
      .openBook = [this](const ReaderBook& book) { return epubExport_.openBook(book, false); },
      .showImportError = [this](std::string message) { epubExport_.showReaderImportError(std::move(message)); },
  }};
  BrowserHomePage homePage_{BrowserHomePageInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .notices = notices_,
      .window = *this,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .openShortcut = [this](const std::string& text) {
        setAddressText(text);
        submitAddress();
      },
      .dismissAddressInput = [this] {
        if (presentation_.isShowingAddressInput) dismissAddressInput();
      },
      .openBook = [this](const ReaderBook& book) {
        if (auto opened = epubExport_.openBook(book, false); !opened)
          epubExport_.showReaderImportError(opened.error().localizedDescription());
      },
      .beginReaderImport = [this] { readerImport_.showReaderImportSheet(); },
      .showReaderBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); },
      .makeBookshelfCard = [this](HomeBookshelfCardInputs card) { return readerBookshelf_.makeHomeCard(std::move(card)); },
      .clearFocus = [this] {
        if (auto* root = get_root()) gtk_root_set_focus(root->gobj(), nullptr);
      },
  }};
  BrowserTranslationPanels translationPanels_{BrowserTranslationPanelsInputs{
      .workspace = *workspace_,
      .controller = *translationController_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .refreshPanels = [this] { refreshPanels(); },
      .clearAddressFocus = [this] { dismissAddressInput(); },
  }};
  BrowserAICenter aiCenter_{BrowserAICenterInputs{
      .workspace = *workspace_,
      .store = *aiStore_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .refreshPanels = [this] { refreshPanels(); },
      .refreshPageArea = [this] { refreshPageArea(); },
      .syncAddressText = [this] { syncAddressText(); },
      .prepareAITab = [this] { prepareAITab(); },
      .closeTab = [this](const foundation::UUID& id) { tabs_.closeTab(id); },
      .openActionInSplitScreen = [this](const TalvoAIPageContext& context, const foundation::UUID& actionID) {
        aiSplits_.openAISplit(context, actionID, std::nullopt);
      },
      .openScriptManager = [this] { userScripts_.showUserScripts(); },
      .speakAgentText = [this](const std::string& text, const std::optional<std::string>& title,
                               const foundation::URL& url, bool isPrivate) {
        webReadAloud_.speakAgentText(text, title, url, isPrivate);
      },
  }};
  BrowserAITasks aiTasks_{BrowserAITasksInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .refreshPanels = [this] { refreshPanels(); },
      .revealToolbar = [this] {
        clearKeyFocus();
        notices_.resetPageScrollTracker();
        notices_.setAddressToolbarHiddenByPageScroll(false);
      },
      .showsAIChat = [this](const foundation::UUID& id) { return aiCenter_.hasAITab(id); },
      .openCustomTaskTab = [this](TalvoAIPageContext context, const std::string& instruction, bool isPrivate,
                                  nembra::WebPageModel& page, const foundation::UUID& tabID) {
        aiCenter_.openCustomTaskTab(std::move(context), instruction, isPrivate, page, tabID);
      },
      // The menu closes, then the task starts.
      .runNewsAnchor = [this] {
        aiTasks_.closeTaskMenu();
        newsAnchor_.start();
      },
  }};
  BrowserNewsAnchorTask newsAnchor_{BrowserNewsAnchorTaskInputs{
      .workspace = *workspace_,
      .aiStore = *aiStore_,
      .host = aiTasks_.task(),
      .startReading = [this](const BrowserNewsAnchorReading& reading) {
        webReadAloud_.readArticles(reading.url, reading.pageTitle, reading.chunks, reading.chapters, reading.isPrivate);
      },
  }};
  BrowserSavedPages savedPages_{BrowserSavedPagesInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .notices = notices_,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .syncAddressText = [this] { syncAddressText(); },
      .savingChanged = [this] { refreshChrome(); },
  }};
  BrowserScanner scanner_{BrowserScannerInputs{
      .panels = panelHost,
      .notices = notices_,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .openAddress = [this](const std::string& text) {
        setAddressText(text);
        submitAddress();
      },
      .copyText = [this](const std::string& text) { get_clipboard()->set_text(text); },
  }};
  BrowserScreenshots screenshots_{BrowserScreenshotsInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .window = [this] { return dynamic_cast<Gtk::Window*>(get_root()); },
  }};
  BrowserLibrarySheet librarySheet_{BrowserLibrarySheetInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .openURL = [this](const foundation::URL& url) { openURLFromReader(url); },
      .syncAddressText = [this] { syncAddressText(); },
      .downloadsSection = [this] { return downloadsSection_.section(); },
      .enteredBackground = [this] { downloadsSection_.enteredBackground(); },
  }};
  // The library sheet's downloads section and the downloads it starts.
  BrowserDownloadsSection downloadsSection_{BrowserDownloadsSectionInputs{
      .downloads = *downloadManager_,
      .layers = pageOverlay,
      .selectedWebView = [this]() -> WebKitWebView* {
        const auto tab = workspace_->selectedTab();
        auto* page = tab ? workspace_->page(tab->id) : nullptr;
        return page ? page->webView() : nullptr;
      },
      .openURL = [this](const foundation::URL& url) { openURLFromReader(url); },
      .closeSheet = [this] { librarySheet_.close(); },
      .showNotice = [this](const std::string& key) { notices_.showConfirmationToast(key); },
      .openWithDesktop = {},  // the desktop's default application
      .share = [this](const foundation::URL& file) { shareFile(file); },
      .openGame = [this](const foundation::URL& file) { emulatorCover_.openGameFile(file); },
      .openReaderBook = [this](const std::filesystem::path& file, const std::string& fileName) {
        readerImport_.importDownloadFile(file, fileName);
      },
  }};
  BrowserEmulatorCover emulatorCover_{BrowserEmulatorCoverInputs{
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .hideContent = [this](bool hidden) {
        for (Gtk::Widget* content : {static_cast<Gtk::Widget*>(&chromeColumn), pageOverlay.get_child(),
                                     static_cast<Gtk::Widget*>(&noticeLayer)})
          if (content)
            gtk_accessible_update_state(GTK_ACCESSIBLE(content->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, hidden, -1);
      },
  }};
  BrowserVirtualController virtualController_{BrowserVirtualControllerInputs{
      .workspace = *workspace_,
      .pageOverlay = pageOverlay,
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .showsWebPage = [this] { return isWebContentActive(); },
      .coveringController = [this] { return emulatorCover_.shownController(); },
      .commandsChanged = [this] { publishCommandContext(); },
      .makeOverlay = standardVirtualControllerOverlay(),
  }};
  BrowserReaderWifiTransfer readerWifiTransfer_{BrowserReaderWifiTransferInputs{
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .importBook = [this](const std::filesystem::path& file, auto done) {
        readerImport_.importBook(file, [done](auto result) {
          if (result) done({});
          else done(std::unexpected(result.error().localizedDescription()));
        });
      },
  }};
  BrowserPageSettingsPanels pageSettings_{BrowserPageSettingsPanelsInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .refreshChrome = [this] { refreshChrome(); },
  }};
  BrowserWebReadAloud webReadAloud_{BrowserWebReadAloudInputs{
      .workspace = *workspace_,
      .controller = *webSpeechController_,
      .panels = panelHost,
      .notices = notices_,
      .pageOverlay = pageOverlay,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .activeChanged = [this] { refreshChrome(); },
      .sheets = readerTTSPanelSheets(),
  }};
  BrowserSiteControls siteControls_{BrowserSiteControlsInputs{
      .workspace = *workspace_,
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .isShowingInternalHomePage = [this] { return isShowingInternalHomePage(); },
      .dismissAddressInput = [this] { dismissAddressInput(); },
      .showSiteUserAgent = [this](const foundation::URL& url, const UserAgentSelection& selection) {
        pageSettings_.showSiteUserAgent(url, selection);
      },
      .showSiteUserScripts = [this](const UserScriptScope& scope) { userScripts_.showSiteUserScripts(scope); },
      .showSiteAdBlock = [this](const foundation::URL& url) { adBlock_.showSiteAdBlock(url); },
      .showSiteClearData = [this] { clearData_.showSiteClearData(); },
      .toggleBookmark = [this] { toggleBookmarkForCurrentPage(); },
      .showFindInPage = [this] {
        updatePresentation([](BrowserPresentationState& state) {
          state.findInPageInitialQuery.clear();
          state.isShowingFindInPage = true;
        });
      },
      .isTranslationEnabled = [this](const foundation::URL& url) { return isTranslationEnabled(url); },
      .showTranslation = [this](const foundation::URL& url, nembra::WebPageModel& page) {
        translationPanels_.showSiteTranslation(url, page);
      },
      .showAI = [this](const foundation::URL&, nembra::WebPageModel&) { aiCenter_.openPageAI(); },
      .readAloud = [this] { webReadAloud_.showSiteReadAloud(); },
  }};
  BrowserContextMenuHandling contextMenu_{BrowserContextMenuInputs{
      .overlay = pageOverlay,
      .above = noticeLayer,
      .window = *this,
      .notices = notices_,
      .selectedPage = [this] { return workspace_->selectedPage(); },
      .openURLInNewTab = [this](const foundation::URL& url) { tabs_.openURLInNewTab(url); },
      .shownChanged = [this](bool shown) {
        updatePresentation([&](BrowserPresentationState& state) { state.hasWebContextMenu = shown; });
      },
  }};
  BrowserTouchPaging touchPaging_{BrowserTouchPagingInputs{
      .panels = panelHost,
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .shownPageView = [this] { return pageArea_.shownPageView(); },
      .presentContextMenu = [this](const nembra::WebPageContextElement& element) {
        contextMenu_.presentWebContextMenu(element);
      },
      .refreshChrome = [this] { refreshChrome(); },
      .clearKeyFocus = [this] { clearKeyFocus(); },
  }};
  BrowserToolbar configurableToolbar_{BrowserToolbarInputs{
      .workspace = *workspace_,
      .downloads = *downloadManager_,
      .panels = panelHost,
      .notices = notices_,
      .tabs = tabs_,
      .touchPaging = touchPaging_,
      .pageOverlay = pageOverlay,
      .desktopConfiguredActions = toolbar.configuredActionsArea(),
      .updatePresentation = [this](const auto& change) { updatePresentation(change); },
      .presentation = [this]() -> const BrowserPresentationState& { return presentation_; },
      .refreshChrome = [this] { refreshChrome(); },
      .acceptsCommands = [this] { return isDesktopChromeEnabled(presentation_) && !shellPanelPresented; },
      .isInternalHomePage = [this] { return isShowingInternalHomePage(); },
      .addressText = [this]() -> const std::string& { return addressText_; },
      .setAddressText = [this](std::string text) { setAddressText(std::move(text)); },
      .beginAddressInput = [this] { beginAddressInput(); },
      .dismissAddressInput = [this] { dismissAddressInput(); },
      .submitAddress = [this] { submitAddress(); },
      .syncAddressText = [this] { syncAddressText(); },
      .goHome = [this] { goHome(); },
      .showDownloads = [this] { showDownloads(); },
      .newWindow = [this] { newWindow(); },
      .showFindPage = [this] { desktopBrowserActions().findInPage(); },
      .showScanner = [this] { scanner_.showScanner(); },
      .toggleBookmark = [this] { toggleBookmarkForCurrentPage(); },
      .rotateScreen = [this] {
        suspendAutomaticFlashOrientation();
        orientationController.resetMode(snapshots.sceneIdentifier());
      },
      .clearKeyFocus = [this] { clearKeyFocus(); },
      .isReadAloudActive = [this] { return webSpeechController_->isActive(); },
      .translateCurrentPage = [this] { withSelectedPage([this](auto& page) { translationPanels_.translateCurrentPage(page); }); },
      .translateInPlace = [this] { withSelectedPage([this](auto& page) { translationPanels_.translateWithGoogleInPage(page); }); },
      .translateByParagraph = [this] { withSelectedPage([this](auto& page) { translationPanels_.translateByParagraph(page); }); },
      .showTranslationSettings = [this] { withSelectedPage([this](auto& page) { translationPanels_.showTranslationSettings(page); }); },
      .showParagraphTranslationLanguage =
          [this] { withSelectedPage([this](auto& page) { translationPanels_.showParagraphTranslationLanguage(page); }); },
      .showScreenshot = [this] { screenshots_.showScreenshotChoices(); },
      .savePage = [this] { savedPages_.saveCurrentPage(); },
      .showSavedPages = [this] { savedPages_.showSavedPages(); },
      .showPageAI = [this] { aiCenter_.openPageAI(); },
      .chatWithWeb = [this] { aiCenter_.chatWithWeb(); },
      .chatWithWebInSplitScreen = [this] { aiSplits_.chatWithWebInSplit(); },
      .showTasks = [this] { aiTasks_.showTaskMenu(); },
      .saveEPUB = [this] { performPageTool(DesktopPageTool::exportEPUB); },
      .showSiteControls = [this] { siteControls_.showSiteControls(); },
      .readAloud = [this] { webReadAloud_.readAloud(); },
      .showReadAloudSettings = [this] { webReadAloud_.showReadAloudSettings(); },
      .showBookshelf = [this] { readerBookshelf_.showReaderBookshelf(); },
  }};
  nembra::WebPageModel* observedPage = nullptr;
  sigc::connection observedPageConnection;
  const void* publishedWindow = nullptr;
  runtime::SourceHandle pendingAddressInput;
  std::vector<sigc::connection> connections;
};
