#pragma once
// The browser window's root view: it owns the window's models, restores and
// saves the window's session, routes URLs handed in from outside, and lays out
// the desktop chrome (toolbar and find bar), the selected tab's page (or the
// home placeholder), the notices and the panels over the page. It publishes
// the window's command context for the menu bar.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include "app/orientation/ScreenOrientationController.h"
#include "app/probes/WindowSceneProbe.h"
#include "app/style/FirstFrameWatch.h"
#include "browser-model/BrowserIncomingURLQueue.h"
#include "browser-model/FlashStageOrientationPolicy.h"
#include "chrome/commands/DesktopBrowserCommandContext.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "web/WebPageView.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserCollectionPresentation.h"
#include "window/BrowserCommandContextHost.h"
#include "window/BrowserContentCover.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserDeviceOperations.h"
#include "window/BrowserDownloadNotices.h"
#include "window/BrowserFindBar.h"
#include "window/BrowserFullscreen.h"
#include "window/BrowserLoadEscape.h"
#include "window/BrowserNotices.h"
#include "window/BrowserOverviewSource.h"
#include "window/BrowserPageArea.h"
#include "window/BrowserPageAreaScreens.h"
#include "window/BrowserPageViews.h"
#include "window/BrowserPresentationHost.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserTabCommands.h"
#include "window/BrowserWindowCommands.h"
#include "window/FlashOrientationSuspension.h"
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
class BrowserScreens;
struct BrowserScreensInputs;
class WebTranslationController;
class ExternalRedirectManager;
class TalvoAIStore;
class DesktopDownloadConfirmationHost;
class TalvoFindInPageBar;
struct WindowOverviewConfiguration;
class WebPageView;
class TalvoWebContextMenuView;

// Two-way access to the window's incoming-URL queue, which the window's scene
// view owns: the root view only takes URLs out of it, and `appended` tells it
// that the scene view put new ones in.
struct BrowserIncomingURLsBinding {
  ostrel::BrowserIncomingURLQueue& queue;
  sigc::signal<void()>& appended;
};

class BrowserRootView : public Gtk::Box,
                        private BrowserPresentationHost,
                        private BrowserCommandContextHost,
                        private BrowserContentCover,
                        private BrowserOverviewSource,
                        private BrowserDeviceOperations,
                        private BrowserTabCommandsOwner,
                        private BrowserAddressEntryOwner {
public:
  // The window that holds the view carries its scene identifier as object data under this key.
  static constexpr const char* sceneIdentifierKey = app::WindowSceneProbe::windowIdentifierKey;
  static constexpr const char* searchBaseURLString = "https://duckduckgo.com/";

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

  // The address field's text, its input and the suggestions under it.
  BrowserAddressEntry& address() { return address_; }

  // Tabs.
  BrowserTabCommands& tabs() { return tabs_; }

  // The page's context menu for links and images.
  BrowserContextMenuHandling& contextMenu() { return contextMenu_; }

  // What lies over the page. Every change goes through updatePresentation so
  // the chrome, the panels and the published commands follow at once.
  const BrowserPresentationState& presentation() const override { return presentation_; }
  void updatePresentation(const BrowserPresentationChange& change) override;
  // A panel of the shell laid over the page makes the page inert until it goes.
  void setPresentingPanel(bool presenting);

  const std::optional<BrowserCollectionPresentation>& collectionPresentation() const {
    return presentation_.collectionPresentation;
  }
  void setCollectionPresentation(std::optional<BrowserCollectionPresentation> presentation);
  FlashOrientationSuspension makeFlashOrientationSuspension();
  void cancelFlashOrientationTask();
  const std::optional<FlashOrientationSuspension>& flashOrientationSuspension() const { return suspension; }
  const ostrel::FlashStageOrientationPolicy& flashOrientationPolicy() const { return flashStagePolicy; }

  // The book open over the page and the import alert.
  BrowserReaderSession& readerSession() { return readerSession_; }
  // The screens over the page (the more menu, the sheets, the reader, the AI panes, the configured toolbar).
  BrowserScreens& screens() { return *screens_; }

  // The title of the window: the game's or the book's over the page, else the selected tab's, with the
  // program's name.
  // The selected tab's page is loading (a tab on the home page has none).
  bool isLoadingSelectedPage() const;
  std::string windowTitle() const;

  // The window's commands, the "win" and "tab" actions on this view; with a
  // book open, most leave the book first.
  BrowserWindowCommands& commands() { return commands_; }
  void performPageTool(DesktopPageTool tool);
  DesktopBrowserToolbar& desktopToolbar() { return toolbar; }
  // F11 and the toolbar's fullscreen action.
  void toggleFullscreen();
  BrowserFullscreen& fullscreen() { return fullscreen_; }
  TalvoFindInPageBar* findInPageBar() { return findBar.bar(); }

  // What the page area shows now.
  BrowserPageArea& pageArea() { return pageArea_; }
  // The panels over the page.
  BrowserPanelHost& panels() { return panelHost; }
  void closeTabOverview();
  void closeSearchSettings();

protected:
  // The window's actions join an application window's own.
  void root_vfunc() override;
  void unroot_vfunc() override;

private:
  // What a manual rotation leaves behind: automatic orientation suspended for the current page.
  void suspendAutomaticFlashOrientation();
  // The book the window showed when it went, shown again once its session is restored.
  void reopenShownBook();
  // The table of the window's commands (BrowserRootViewCommands.cpp): each row names its body below.
  void installCommands();
  void focusAddress();
  void submitAddress();
  void cancelAddress();
  void newTab();
  void newPrivateTab();
  void newWindow();
  void showTabs();
  void showSiteControls();
  void showSettings();
  void showTabAcceleration();
  void showDownloads();
  void showBookmarks();
  void showHistory();
  void showSavedPages();
  void showBookshelf();
  void importBook();
  void showToolbarConfiguration();
  void nextTab();
  void previousTab();
  void closeTab();
  void goBack();
  void goForward();
  void goHome();
  void reload();
  void findInPage();
  void textLarger();
  void textSmaller();
  void textReset();
  void runPageTool(DesktopPageTool tool);
  // What opens over the page leaves a book and the address field first.
  void leaveBookAndAddressInput();
  // Commands of screens this window cannot show are disabled.
  void refreshCommandStates();
  // URLs from outside and control requests.
  void drainIncomingURLs();
  void routeIncomingURL(const foundation::URL& url);
  void applyURLControlRequest(const URLControls& controls);
  // The home page in the selected tab.
  void loadHomePage();
  // The downloads list, as it is.
  void presentDownloads();
  // A download the window just started opens the list, unless a reader is up.
  void downloadStarted();
  void shareFile(const foundation::URL& file) override;
  bool isShowingInternalHomePage() override;
  bool isWebContentActive() override;
  DesktopBrowserCommandContext desktopCommandContext();
  void toggleBookmarkForCurrentPage();
  void buildLayout();
  // The address field and the window title follow a change of the selected tab.
  void followSelectedTab();
  void refreshWindowTitle();
  void refreshPageArea() override;
  // What the address field and the tab commands ask of the window.
  std::optional<std::string> sourceAddressFor(const foundation::URL& url) override;
  void clearAITabContent(const foundation::UUID& tab) override;
  void leaveBook() override;
  void syncAddressText() override;
  void prepareNewTabInput() override;
  void refreshNotices();
  // Shows what the stores could not save or read, once, in the first window.
  void showWaitingStoreNotices();
  void raiseStoreNotice();
  void refreshChrome() override;
  Gtk::Box& findBarPlace();
  void clearKeyFocus() override;
  void refreshPanels() override;
  void registerPanels();
  // The placeholder's own close goes through the state; the widget goes on the next refresh.
  void dismissPlaceholderPanel(BrowserPanel panel);
  void httpAuthenticationChanged();
  void externalRedirectChanged();
  WindowOverviewConfiguration overviewConfiguration() override;
  void publishCommandContext() override;
  bool acceptsCommands() override;
  void hideContent(bool hidden) override;
  void rotateScreen() override;
  void withdrawCommandContext();
  void connectModels();
  void observeSelectedPage(nembra::WebPageModel* page);
  // Everything that shows or watches the page lets go of it before the workspace destroys it.
  void releaseViewsOf(nembra::WebPageModel* page) override;
  // Keys go to the shown page, unless the user put them elsewhere.
  void returnFocusToPage();
  // Keys go to the book over the page, else to the page.
  void focusShownContent();
  void followMenuBarFocus();
  void focusShownPage() override;
  GtkWidget* keyFocus();
  // The window's keys are on this widget or inside it.
  bool keysAreIn(Gtk::Widget& area) override;
  std::size_t connectedWindowCount() const;
  BrowserScreensInputs screensInputs();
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
  // The snapshot taken as the window restores, written once the window has drawn:
  // the write ends in a disk flush its first frame does not need.
  std::unique_ptr<app::FirstFrameWatch> restoredSnapshotWrite;
  BrowserNotices notices_;
  BrowserPresentationState presentation_;
  BrowserPageAreaScreens pageAreaScreens{BrowserPageAreaScreensInputs{
      .pageViews = pageViews_,
      .presentationHost = *this,
      .view = *this,
      .screens = screens_,
  }};
  BrowserPageArea pageArea_;
  BrowserTabCommands tabs_;
  bool shellPanelPresented = false;
  BrowserAddressEntry address_;
  bool fullscreenStatusBarVisible = false;
  std::optional<FlashOrientationSuspension> suspension;
  // Kept for an automatic orientation of a page's player stage, which no page
  // feeds on the desktop: a manual rotation only clears them.
  std::optional<ScreenOrientationMode> orientationBeforeAutomaticFlash;
  runtime::SourceHandle flashOrientationTask;

  BrowserWindowCommands commands_{*this};
  // Tells the window's scene identifier once the view is in a window, and keeps that window at its minimum size.
  app::WindowSceneProbe sceneIdentityProbe{[this](const std::string& scene) { restoreSceneIfNeeded(scene); }};
  Gtk::Box chromeColumn{Gtk::Orientation::VERTICAL};
  DesktopBrowserToolbar toolbar;
  nembra::WebPageModel* toolbarPage = nullptr;
  BrowserFindBar findBar{BrowserFindBarInputs{
      .presentationHost = *this,
      .place = [this]() -> Gtk::Box& { return findBarPlace(); },
  }};
  BrowserLoadEscape loadEscape{BrowserLoadEscapeInputs{
      .root = *this,
      .presentationHost = *this,
      .tabs = workspace_->tabs(),
      .pageArea = pageArea_,
      .address = address_,
      .field = toolbar.addressField(),
  }};
  Gtk::Overlay pageOverlay;
  std::unique_ptr<DesktopDownloadConfirmationHost> downloadConfirmationHost;
  Gtk::Box noticeLayer{Gtk::Orientation::VERTICAL};
  Gtk::Label confirmationToastLabel;
  Gtk::Label scanToastLabel;
  Gtk::Label storeNoticeLabel;
  BrowserDownloadNotices downloadNotices{BrowserDownloadNoticesInputs{
      .downloads = *downloadManager_,
      .overlay = pageOverlay,
      .noticeLayer = noticeLayer,
      .anchor = toolbar.downloadsAnchor(),
      .showsChrome = [this] { return !presentation_.isFullscreen && !presentation_.isShowingAddressInput; },
      .showDownloads = [this] { presentDownloads(); },
  }};
  BrowserPanelHost panelHost{pageOverlay, [this](BrowserPanel panel) { dismissPlaceholderPanel(panel); }};
  BrowserContextMenuHandling contextMenu_{BrowserContextMenuInputs{
      .overlay = pageOverlay,
      .above = noticeLayer,
      .rootWidget = *this,
      .notices = notices_,
      .selectedPage = [this] { return workspace_->tabs().selectedPage(); },
      .openURLInNewTab = [this](const foundation::URL& url) { tabs_.openURLInNewTab(url); },
      .shownChanged =
          [this](bool shown) {
            updatePresentation([&](BrowserPresentationState& state) { state.hasWebContextMenu = shown; });
          },
  }};
  // What the pages ask of the window that needs the screen.
  BrowserPageViews pageViews_{BrowserPageViewsInputs{
      .tabs = workspace_->tabs(),
      .tabCommands = tabs_,
      .address = address_,
      .downloads = *downloadManager_,
      .redirects = *redirectManager_,
      .contextMenu = contextMenu_,
      .translation = *translationController_,
      .notices = notices_,
      .presentationHost = *this,
  }};
  BrowserFullscreen fullscreen_{BrowserFullscreenInputs{
      .pageOverlay = pageOverlay,
      .view = *this,
      .presentationHost = *this,
      .commands = commands_,
      .accelerationPercent = [this] { return workspace_->siteSettings().selectedTabAccelerationPercent(); },
  }};
  // Before the screens, which are given it.
  BrowserReaderSession readerSession_;
  // Made after the layers, the chrome and the panel host they use; they go before them.
  std::unique_ptr<BrowserScreens> screens_;
  nembra::WebPageModel* observedPage = nullptr;
  const void* publishedWindow = nullptr;
  runtime::ConnectionSet connections;
  runtime::ScopedConnection observedPageConnection;
  runtime::ScopedConnection observedPageFullscreen;
  // A closed menu of the menu bar gives the keys back to what is shown.
  runtime::ScopedConnection menuBarFocus;
};
