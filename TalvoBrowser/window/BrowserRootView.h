#pragma once
// The browser window's root view: it owns the window's models, restores and
// saves the window's session, routes URLs handed in from outside, and shows
// the selected tab's page (or the home placeholder), the address field, the
// input error and the window's toasts.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include "app/orientation/ScreenOrientationController.h"
#include "browser-model/BrowserIncomingURLQueue.h"
#include "browser-model/FlashStageOrientationPolicy.h"
#include "runtime/MainLoop.h"
#include "window/BrowserCollectionPresentation.h"
#include "window/BrowserNotices.h"
#include "window/FlashOrientationSuspension.h"
#include "window/IncomingURLRoute.h"
#include "window/SceneSnapshotKeeper.h"
#include "workspace/BrowserWorkspace.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class WebPageView;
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

  // Address field.
  const std::string& addressText() const { return addressText_; }
  void setAddressText(std::string text);
  void beginAddressInput();
  void submitAddress();
  void syncAddressText();

  // Tabs.
  void openURLInNewTab(const foundation::URL& url);
  void newTab();
  void togglePrivateBrowsing();
  void selectTab(const foundation::UUID& id);
  void closeTab(const foundation::UUID& id);
  void closeCurrentTab();
  void goHome();
  void openPageRequestInNewTab(const nembra::WebURLRequest& request, const foundation::UUID& sourceTabID);
  WebKitWebView* openTargetBlank(const nembra::WebViewConfiguration& configuration, WebKitNavigationAction* action,
                                 const foundation::UUID& sourceTabID);
  void updateTabMetadata(const foundation::UUID& id, const std::string& title, const std::optional<foundation::URL>& url);
  void pageCommitted(const foundation::UUID& tabID);

  // Messages.
  void showConfirmationToast(const std::string& messageKey) { notices_.showConfirmationToast(messageKey); }
  void showScanToast(const std::string& text) { notices_.showScanToast(text); }
  void showInputError(const std::string& message, std::optional<std::chrono::milliseconds> clearAfter = std::nullopt) {
    notices_.showInputError(message, clearAfter);
  }
  void clearInputError() { notices_.clearInputError(); }

  // A panel laid over the page makes the page inert until it goes.
  void setPresentingPanel(bool presenting);

  const std::optional<BrowserCollectionPresentation>& collectionPresentation() const { return collection; }
  void setCollectionPresentation(std::optional<BrowserCollectionPresentation> presentation) { collection = presentation; }
  void suspendAutomaticFlashOrientation();
  const std::optional<FlashOrientationSuspension>& flashOrientationSuspension() const { return suspension; }

  // What the page area shows now.
  WebPageView* shownPageView() { return pageView.get(); }
  bool isShowingHomePlaceholder() const { return homePlaceholder.get_visible(); }
  // The address of the tab whose page is shown, or "" while the home page shows.
  std::string shownURL() const;

private:
  void buildLayout();
  void applyTexts();
  void refreshPageArea();
  void refreshNotices();
  void connectModels();
  std::size_t connectedWindowCount() const;
  WebPageViewInputs pageInputs(const ostrel::BrowserTab& tab);
  void installTargetBlankHooks(const foundation::UUID& tabID, nembra::WebPageModel& page, const foundation::UUID& sourceTabID);

  BrowserIncomingURLsBinding incomingURLs;
  // Per-window models, made once in this order.
  std::unique_ptr<BrowserWorkspace> workspace_;
  ScreenOrientationController orientationController;
  ostrel::FlashStageOrientationPolicy flashStagePolicy;

  SceneSnapshotKeeper snapshots;
  BrowserNotices notices_;
  std::string addressText_;
  bool isShowingAddressInput = false;
  bool fullscreenStatusBarVisible = false;
  bool presentingPanel = false;
  std::optional<BrowserCollectionPresentation> collection;
  std::optional<FlashOrientationSuspension> suspension;
  std::map<foundation::UUID, foundation::UUID> targetBlankSourceTabs;

  Gtk::Box addressBar{Gtk::Orientation::HORIZONTAL};
  Gtk::Button newTabButton;
  Gtk::Button closeTabButton;
  Gtk::ToggleButton privateButton;
  Gtk::Entry addressField;
  Gtk::Button inputErrorBanner;
  Gtk::Label inputErrorLabel;
  Gtk::Overlay pageOverlay;
  Gtk::Box pageArea{Gtk::Orientation::VERTICAL};
  Gtk::Label homePlaceholder;
  std::unique_ptr<WebPageView> pageView;
  std::optional<foundation::UUID> shownTab;
  nembra::WebPageModel* shownPage = nullptr;
  Gtk::Box noticeLayer{Gtk::Orientation::VERTICAL};
  Gtk::Label confirmationToastLabel;
  Gtk::Label scanToastLabel;
  bool updatingAddressField = false;
  runtime::SourceHandle pendingPageCreation;
  std::vector<sigc::connection> connections;
};
