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
#include "runtime/MainLoop.h"
#include "web/contextmenu/WebContextMenuAction.h"
#include "web/contextmenu/WebContextMenuPresentation.h"
#include "window/BrowserCollectionPresentation.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/FlashOrientationSuspension.h"
#include "window/IncomingURLRoute.h"
#include "window/SceneSnapshotKeeper.h"
#include "workspace/BrowserWorkspace.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class BrowserDownloadManager;
class ExternalRedirectManager;
class DesktopDownloadConfirmationHost;
class TalvoDownloadCompletionView;
class TalvoDownloadFailureToast;
class TalvoFindInPageBar;
struct TalvoMoreMenuActions;
struct TalvoMoreMenuValues;
struct WindowOverviewConfiguration;
enum class TalvoLegalDocument;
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
  ExternalRedirectManager& redirectManager() { return *redirectManager_; }
  BrowserNotices& notices() { return notices_; }
  const SceneSnapshotKeeper& sceneSnapshots() const { return snapshots; }

  // Session restore and save.
  void restoreSceneIfNeeded(const std::string& sceneIdentifier);
  void saveSceneSnapshot();

  // URLs from outside and control requests.
  void drainIncomingURLs();
  void routeIncomingURL(const foundation::URL& url);
  void applyURLControlRequest(const URLControls& controls);
  bool isFullscreenStatusBarVisible() const { return fullscreenStatusBarVisible; }

  // Address entry.
  const std::string& addressText() const { return addressText_; }
  void setAddressText(std::string text);
  void beginAddressInput();
  void dismissAddressInput();
  void submitAddress();
  void syncAddressText();
  bool isShowingAddressInput() const { return presentation_.isShowingAddressInput; }

  // Tabs.
  void openURLInNewTab(const foundation::URL& url);
  void newTab();
  void newWindow();
  void togglePrivateBrowsing();
  void prepareNewTabInput();
  void selectTab(const foundation::UUID& id);
  void closeTab(const foundation::UUID& id);
  void closeCurrentTab();
  // The tab after (next) or before the selected one, wrapping round.
  std::optional<foundation::UUID> neighbourTabID(bool next) const;
  void showNeighbourTab(bool next);
  void goHome();
  // Tabs with an address.
  std::int64_t tabCount() const;
  void openPageRequestInNewTab(const nembra::WebURLRequest& request, const foundation::UUID& sourceTabID);
  WebKitWebView* openTargetBlank(const nembra::WebViewConfiguration& configuration, WebKitNavigationAction* action,
                                 const foundation::UUID& sourceTabID);
  void updateTabMetadata(const foundation::UUID& id, const std::string& title, const std::optional<foundation::URL>& url);
  void pageCommitted(const foundation::UUID& tabID);
  // A page started a download; a tab opened for a link that only led to a
  // file closes and the window goes back to the link's tab.
  void handleTabDownload(WebKitDownload* download, const foundation::UUID& tabID);
  void showDownloads();

  // Messages.
  void showConfirmationToast(const std::string& messageKey) { notices_.showConfirmationToast(messageKey); }
  void showScanToast(const std::string& text) { notices_.showScanToast(text); }
  void showInputError(const std::string& message, std::optional<std::chrono::milliseconds> clearAfter = std::nullopt) {
    notices_.showInputError(message, clearAfter);
  }
  void clearInputError() { notices_.clearInputError(); }

  // The page's context menu for links and images.
  void presentWebContextMenu(const nembra::WebPageContextElement& element);
  void performWebContextMenuAction(WebContextMenuAction action);
  void dismissWebContextMenu();
  const std::optional<WebContextMenuPresentation>& webContextMenu() const { return webContextMenu_; }
  TalvoWebContextMenuView* shownWebContextMenu() { return webContextMenuView.get(); }
  void copyContextText(const std::string& text);
  void shareContextElement(const nembra::WebPageContextElement& element);
  void saveContextImage(const WebContextMenuPresentation& presentation);
  void searchImageByURL(const foundation::URL& image);
  void scanQRCodeInImage(const std::optional<std::string>& qrText);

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

  // Text size of pages, in the more menu's steps, or back to normal.
  void stepTextSize(int steps);
  void setTextSize(int scale);

  // The title of the window: the selected tab's, with the program's name.
  std::string windowTitle() const;

  // Desktop chrome and commands.
  bool isShowingInternalHomePage();
  bool isWebContentActive();
  DesktopBrowserActions desktopBrowserActions();
  DesktopBrowserCommandContext desktopCommandContext();
  void performPageTool(DesktopPageTool tool);
  void toggleBookmarkForCurrentPage();
  void closeFindInPage();
  DesktopBrowserToolbar& desktopToolbar() { return toolbar; }
  TalvoFindInPageBar* findInPageBar() { return findBar.get(); }

  // What the page area shows now.
  WebPageView* shownPageView() { return pageView.get(); }
  bool isShowingHomePlaceholder() const { return homePlaceholder.get_visible(); }
  // The address of the tab whose page is shown, or "" while the home page shows.
  std::string shownURL() const;
  // The panel widget shown for a panel now, if any.
  Gtk::Widget* shownPanel(BrowserPanel panel);
  void closeTabOverview();
  void closeSearchSettings();
  void showLegalDocument(TalvoLegalDocument document);

private:
  void buildLayout();
  void applyTexts();
  // The address field and the window title follow a change of the selected tab.
  void followSelectedTab();
  void refreshWindowTitle();
  void refreshPageArea();
  void refreshNotices();
  void refreshDownloadNotices();
  void refreshCollectionCover();
  // Runs on the main loop after the current handler, unless this view is gone by then.
  void later(std::function<void()> work);
  void refreshChrome();
  void refreshFindBar(nembra::WebPageModel* page);
  void refreshPanels();
  void refreshPanelContents();
  void dropPanel(BrowserPanel panel);
  // Takes a widget off the page overlay and deletes it after the current handler.
  void retireOverlay(std::unique_ptr<Gtk::Widget> widget);
  void httpAuthenticationChanged();
  void externalRedirectChanged();
  WindowOverviewConfiguration overviewConfiguration();
  std::unique_ptr<Gtk::Widget> makeMenuPanel(BrowserPanel panel);
  TalvoMoreMenuValues moreMenuValues();
  TalvoMoreMenuActions moreMenuActions();
  void publishCommandContext();
  void withdrawCommandContext();
  void connectModels();
  void observeSelectedPage(nembra::WebPageModel* page);
  // Everything that shows or watches the page lets go of it before the workspace destroys it.
  void releaseViewsOf(nembra::WebPageModel* page);
  void setWebContextMenu(std::optional<WebContextMenuPresentation> presentation);
  // Keys go to the shown page, unless the user put them elsewhere.
  void returnFocusToPage();
  void focusShownPage();
  GtkWidget* keyFocus();
  // The window's keys are on this widget or inside it.
  bool keysAreIn(Gtk::Widget& area);
  void dropPageView();
  // A page loading off screen still names its tab: the shown page view
  // reports only for the selected tab.
  void followOffscreenPage(nembra::WebPageModel* page, const foundation::UUID& tabID);
  void stopFollowingOffscreenPage(nembra::WebPageModel* page);
  std::unique_ptr<Gtk::Widget> makePanel(BrowserPanel panel);
  // The panel has a real view here (others show a placeholder and their commands stay off).
  bool hasPanelContent(BrowserPanel panel) const;
  std::size_t connectedWindowCount() const;
  WebPageViewInputs pageInputs(const ostrel::BrowserTab& tab);
  void installTargetBlankHooks(const foundation::UUID& tabID, nembra::WebPageModel& page, const foundation::UUID& sourceTabID);
  DesktopBrowserToolbarValues toolbarValues();

  BrowserIncomingURLsBinding incomingURLs;
  // Per-window models, made once in this order.
  std::unique_ptr<BrowserWorkspace> workspace_;
  std::unique_ptr<BrowserDownloadManager> downloadManager_;
  std::unique_ptr<ExternalRedirectManager> redirectManager_;
  ScreenOrientationController orientationController;
  ostrel::FlashStageOrientationPolicy flashStagePolicy;

  SceneSnapshotKeeper snapshots;
  BrowserNotices notices_;
  BrowserPresentationState presentation_;
  bool shellPanelPresented = false;
  std::string addressText_;
  std::optional<foundation::UUID> addressTabID;  // the tab whose address the field shows
  std::int64_t addressInputFocusRequest = 0;
  bool fullscreenStatusBarVisible = false;
  std::optional<FlashOrientationSuspension> suspension;
  std::map<foundation::UUID, foundation::UUID> targetBlankSourceTabs;

  Gtk::Box chromeColumn{Gtk::Orientation::VERTICAL};
  DesktopBrowserToolbar toolbar;
  nembra::WebPageModel* toolbarPage = nullptr;
  std::unique_ptr<TalvoFindInPageBar> findBar;
  nembra::WebPageModel* findBarPage = nullptr;
  Gtk::Overlay pageOverlay;
  Gtk::Box pageArea{Gtk::Orientation::VERTICAL};
  std::unique_ptr<DesktopDownloadConfirmationHost> downloadConfirmationHost;
  std::unique_ptr<TalvoDownloadCompletionView> downloadCompletion;
  std::unique_ptr<TalvoDownloadFailureToast> downloadFailureToast;
  std::unique_ptr<Gtk::Widget> collectionCover;
  Gtk::Label homePlaceholder;
  std::unique_ptr<WebPageView> pageView;
  std::optional<foundation::UUID> shownTab;
  nembra::WebPageModel* shownPage = nullptr;
  bool pageHadFocus = false;  // the dropped page view held the keys
  std::map<nembra::WebPageModel*, std::vector<sigc::connection>> offscreenPages;
  Gtk::Box noticeLayer{Gtk::Orientation::VERTICAL};
  Gtk::Label confirmationToastLabel;
  Gtk::Label scanToastLabel;
  std::vector<std::pair<BrowserPanel, std::unique_ptr<Gtk::Widget>>> panels; // bottom to top
  std::optional<WebContextMenuPresentation> webContextMenu_;
  std::unique_ptr<TalvoWebContextMenuView> webContextMenuView;
  // Image loads, scans and saves outlive nothing: they check this first.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  std::optional<TalvoLegalDocument> legalDocument_;
  nembra::WebPageModel* observedPage = nullptr;
  sigc::connection observedPageConnection;
  const void* publishedWindow = nullptr;
  runtime::SourceHandle pendingPageCreation;
  runtime::SourceHandle pendingAddressInput;
  std::vector<sigc::connection> connections;
};
