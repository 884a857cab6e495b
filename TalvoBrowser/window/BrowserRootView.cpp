#include "window/BrowserRootView.h"

#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "app/compat/OpenURL.h"
#include "downloads/views/DesktopDownloadConfirmationHost.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "downloads/views/TalvoDownloadCompletionView.h"
#include "downloads/views/TalvoNoticeToasts.h"
#include "web/WebPageView.h"
#include "web/contextmenu/TalvoWebContextMenuView.h"
#include "web/find/TalvoFindInPageBar.h"
#include "window/BrowserWindowTitle.h"
#include "workspace/TabNeighbours.h"

#include <algorithm>

namespace {

bool isWebScheme(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme && (*scheme == "http" || *scheme == "https");
}

} // namespace

BrowserRootView::BrowserRootView(BrowserIncomingURLsBinding urls)
    : Gtk::Box(Gtk::Orientation::VERTICAL), incomingURLs(urls),
      workspace_(std::make_unique<BrowserWorkspace>(std::nullopt, searchBaseURLString, ledrum::BrowserLibraryStore())),
      downloadManager_(std::make_unique<BrowserDownloadManager>(ledrum::BrowserDownloadStore())),
      redirectManager_(std::make_unique<ExternalRedirectManager>(ledrum::ExternalRedirectRuleStore(), openExternalURL)),
      snapshots(ledrum::BrowserSceneSessionStore(), runtime::UserDefaults::standard()) {
  set_name("browser-root");
  set_hexpand(true);
  set_vexpand(true);
  buildLayout();
  connectModels();
  applyTexts();
  refreshPageArea();
  refreshNotices();
  syncAddressText();
  // The window tells its scene identifier once the view is in it.
  signal_map().connect([this] {
    publishCommandContext();
    refreshWindowTitle();
    later([this] { returnFocusToPage(); });
    if (snapshots.hasRestoredScene()) return;
    std::string scene;
    if (auto* root = dynamic_cast<Gtk::Window*>(get_root())) {
      if (auto* data = static_cast<const char*>(g_object_get_data(G_OBJECT(root->gobj()), sceneIdentifierKey))) scene = data;
    }
    restoreSceneIfNeeded(scene);
  });
}

BrowserRootView::~BrowserRootView() {
  *alive = false;
  withdrawCommandContext();
  for (auto& connection : connections) connection.disconnect();
  observedPageConnection.disconnect();
  while (!offscreenPages.empty()) stopFollowingOffscreenPage(offscreenPages.begin()->first);
  // Views go before the models and pages they show.
  panels.clear();
  if (webContextMenuView) pageOverlay.remove_overlay(*webContextMenuView);
  webContextMenuView.reset();
  collectionCover.reset();
  downloadCompletion.reset();
  downloadFailureToast.reset();
  if (downloadConfirmationHost) pageOverlay.unset_child();
  downloadConfirmationHost.reset();
  findBar.reset();
  toolbar.update(nullptr, {}, {});
  if (pageView) pageArea.remove(*pageView);
  pageView.reset();
}

void BrowserRootView::buildLayout() {
  chromeColumn.set_name("browser.desktopChrome");
  chromeColumn.append(toolbar);
  append(chromeColumn);

  pageArea.set_hexpand(true);
  pageArea.set_vexpand(true);
  homePlaceholder.set_name("browser.homePage");
  homePlaceholder.set_vexpand(true);
  homePlaceholder.add_css_class("dim-label");
  pageArea.append(homePlaceholder);
  // The download question lies over the page area, under the window's panels.
  downloadConfirmationHost = std::make_unique<DesktopDownloadConfirmationHost>(*downloadManager_, pageArea);
  pageOverlay.set_child(*downloadConfirmationHost);

  noticeLayer.set_valign(Gtk::Align::END);
  noticeLayer.set_halign(Gtk::Align::CENTER);
  noticeLayer.set_spacing(8);
  noticeLayer.set_margin_start(28);
  noticeLayer.set_margin_end(28);
  noticeLayer.set_margin_bottom(12);
  noticeLayer.set_can_target(false);
  confirmationToastLabel.set_name("browser.confirmationToast");
  scanToastLabel.set_name("browser.scanToast");
  for (Gtk::Label* toast : {&confirmationToastLabel, &scanToastLabel}) {
    toast->add_css_class("osd");
    toast->add_css_class("toolbar");
    toast->set_margin_start(18);
    toast->set_margin_end(18);
    noticeLayer.append(*toast);
  }
  pageOverlay.add_overlay(noticeLayer);
  pageOverlay.set_vexpand(true);
  append(pageOverlay);
}

void BrowserRootView::connectModels() {
  toolbar.addressTextChanged = [this](const std::string& text) { addressText_ = text; };

  connections.push_back(workspace_->sessionChanged.connect([this] {
    saveSceneSnapshot();
    refreshPageArea();
    refreshPanelContents();
    followSelectedTab();
  }));
  connections.push_back(workspace_->urlControlRequestChanged.connect([this] {
    if (const auto& request = workspace_->urlControlRequest()) applyURLControlRequest(request->controls);
  }));
  connections.push_back(workspace_->requestedHTTPAuthenticationChanged.connect([this] { httpAuthenticationChanged(); }));
  connections.push_back(workspace_->selectedSearchEngineChanged.connect([this] { refreshPanelContents(); }));
  connections.push_back(workspace_->customSearchEnginesChanged.connect([this] { refreshPanelContents(); }));
  connections.push_back(workspace_->webFontSettingsChanged.connect([this] { publishCommandContext(); }));
  connections.push_back(downloadManager_->pendingConfirmationChanged.connect([this] {
    updatePresentation([this](BrowserPresentationState& state) {
      state.hasDownloadConfirmation = downloadManager_->pendingConfirmation().has_value();
    });
  }));
  connections.push_back(redirectManager_->pendingRequestChanged.connect([this] { externalRedirectChanged(); }));
  connections.push_back(downloadManager_->pendingCompletionChanged.connect([this] { refreshDownloadNotices(); }));
  connections.push_back(downloadManager_->pendingFailureNoticeChanged.connect([this] { refreshDownloadNotices(); }));
  connections.push_back(incomingURLs.appended.connect([this] { drainIncomingURLs(); }));
  connections.push_back(notices_.confirmationToastChanged.connect([this] { refreshNotices(); }));
  connections.push_back(notices_.scanToastChanged.connect([this] { refreshNotices(); }));
  connections.push_back(notices_.inputErrorChanged.connect([this] {
    refreshNotices();
    refreshChrome();
  }));
  connections.push_back(AppLanguage::signalChanged().connect([this] {
    applyTexts();
    refreshNotices();
    refreshWindowTitle();
  }));
}

void BrowserRootView::applyTexts() {
  homePlaceholder.set_text(AppLanguage::localized("window.home.placeholder"));
}

void BrowserRootView::refreshNotices() {
  noticeLayer.set_visible(showsNoticeLayer(presentation_));
  refreshDownloadNotices();
  const auto& toast = notices_.confirmationToast();
  confirmationToastLabel.set_visible(toast.has_value());
  if (toast) confirmationToastLabel.set_text(AppLanguage::localized(toast->messageKey));
  const auto& scan = notices_.scanToast();
  scanToastLabel.set_visible(scan.has_value());
  if (scan) scanToastLabel.set_text(*scan);
}

// --- Page area -----------------------------------------------------------

WebPageViewInputs BrowserRootView::pageInputs(const ostrel::BrowserTab& tab) {
  WebPageViewInputs in;
  in.tabID = tab.id;
  in.isPrivate = tab.privacy == ostrel::TabPrivacy::privateBrowsing;
  in.updateMetadata = [this](const foundation::UUID& id, const std::string& title, const std::optional<foundation::URL>& url) {
    updateTabMetadata(id, title, url);
  };
  in.beginDownload = [this, id = tab.id](WebKitDownload* download) { handleTabDownload(download, id); };
  in.requestExternalNavigation = [this](const foundation::URL& target, const std::optional<foundation::URL>& source,
                                        bool isPrivate) {
    redirectManager_->handleExternalNavigation(target, source, isPrivate);
  };
  in.recordVisit = [this](const foundation::UUID& id, const std::string& title, const foundation::URL& url) {
    workspace_->recordVisit(id, title, url);
  };
  in.requestNewWindow = [this, source = tab.id](const nembra::WebURLRequest& request) {
    openPageRequestInNewTab(request, source);
  };
  in.requestNewWebView = [this, source = tab.id](const nembra::WebViewConfiguration& configuration,
                                                 WebKitNavigationAction* action) {
    return openTargetBlank(configuration, action, source);
  };
  in.pageCommitted = [this](const foundation::UUID& id) { pageCommitted(id); };
  in.requestContextMenu = [this](const nembra::WebPageContextElement& element) { presentWebContextMenu(element); };
  in.pageScrolled = [this](const foundation::UUID&, const nembra::WebPageScrollSample&) {
    notices_.resetPageScrollTracker();
  };
  return in;
}

void BrowserRootView::refreshPageArea() {
  const auto tab = workspace_->selectedTab();
  // Every selected tab gets its page, made outside the session's change
  // handlers: the workspace may be about to make the tab's page itself (with
  // a related view for a page opened by script).
  nembra::WebPageModel* page = tab ? workspace_->page(tab->id) : nullptr;
  if (tab && !page && !pendingPageCreation.isActive()) {
    pendingPageCreation = runtime::runWhenIdle([this] {
      if (workspace_->selectedTab()) {
        workspace_->selectedPage();
        refreshPageArea();
      }
    });
  }
  // A tab that has loaded nothing shows the home page.
  if (isShowingInternalHomePage()) page = nullptr;
  if (!(page && tab && shownTab == tab->id && shownPage == page)) {
    dropPageView();
    if (shownPage && shownTab && workspace_->page(*shownTab) == shownPage) followOffscreenPage(shownPage, *shownTab);
    shownTab.reset();
    shownPage = nullptr;
    if (page && tab) {
      stopFollowingOffscreenPage(page);
      pageView = std::make_unique<WebPageView>(*page, pageInputs(*tab));
      pageArea.append(*pageView);
      // Keys that were on the page go to the page that takes its place.
      if (std::exchange(pageHadFocus, false) && (!keyFocus() || keysAreIn(pageArea)))
        gtk_widget_grab_focus(GTK_WIDGET(page->webView()));
      shownTab = tab->id;
      shownPage = page;
    }
    homePlaceholder.set_visible(!pageView);
  }
  refreshChrome();
}

void BrowserRootView::setPresentingPanel(bool presenting) {
  shellPanelPresented = presenting;
  refreshChrome();
}

void BrowserRootView::setCollectionPresentation(std::optional<BrowserCollectionPresentation> presentation) {
  updatePresentation([&](BrowserPresentationState& state) { state.collectionPresentation = presentation; });
}

std::string BrowserRootView::shownURL() const {
  if (!shownTab) return {};
  const auto tab = workspace_->session().tab(*shownTab);
  return tab && tab->url ? tab->url->string() : std::string();
}

void BrowserRootView::suspendAutomaticFlashOrientation() {
  nembra::WebPageModel* page = workspace_->selectedPage();
  suspension = page ? FlashOrientationSuspension{reinterpret_cast<std::uintptr_t>(page), page->documentRevision()}
                    : FlashOrientationSuspension{};
}

// --- Restore and save ----------------------------------------------------

std::size_t BrowserRootView::connectedWindowCount() const {
  std::size_t count = 0;
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && dynamic_cast<Gtk::ApplicationWindow*>(window)) ++count;
  }
  return std::max<std::size_t>(count, 1);
}

void BrowserRootView::restoreSceneIfNeeded(const std::string& sceneIdentifier) {
  if (snapshots.hasRestoredScene()) return;
  orientationController.bind(sceneIdentifier.empty() ? std::nullopt : std::optional(sceneIdentifier));
  snapshots.restoreIfNeeded(sceneIdentifier, connectedWindowCount(), [this](std::string_view text) {
    for (const auto& tab : workspace_->session().tabs())
      if (auto* page = workspace_->page(tab.id)) releaseViewsOf(page);
    workspace_->restoreSessionSnapshot(text);
  });
  refreshPageArea();
  syncAddressText();
  saveSceneSnapshot();
  drainIncomingURLs();
}

void BrowserRootView::saveSceneSnapshot() {
  if (!snapshots.hasRestoredScene()) return;
  snapshots.save(workspace_->sessionSnapshot().value_or(""));
}

// --- Incoming URLs -------------------------------------------------------

void BrowserRootView::drainIncomingURLs() {
  while (auto url = incomingURLs.queue.takeNext(snapshots.hasRestoredScene())) routeIncomingURL(*url);
}

void BrowserRootView::routeIncomingURL(const foundation::URL& url) {
  auto route = ::routeIncomingURL(url);
  switch (route.kind) {
  case IncomingURLRoute::Kind::ignored:
  case IncomingURLRoute::Kind::file: return;  // books go to the reader import, which this window has not got yet
  case IncomingURLRoute::Kind::webPage:
    updatePresentation([](BrowserPresentationState& state) { state.isShowingAddressInput = false; });
    openURLInNewTab(*route.url);
    return;
  case IncomingURLRoute::Kind::ownScheme: break;
  }
  if (route.link && !route.link->empty()) {
    std::set<std::string> names;
    for (const auto& control : route.controls) names.insert(control.first);
    workspace_->overrideURLControls(names);
    applyURLControlRequest(route.controls);
    setAddressText(*route.link);
    submitAddress();
  } else {
    applyURLControlRequest(route.controls);
    goHome();
  }
}

void BrowserRootView::applyURLControlRequest(const URLControls& controls) {
  const auto effects = urlControlEffects(controls);
  if (effects.nativeFlashLoading) nembra::WebPageModel::setNativeFlashPreferred(*effects.nativeFlashLoading);
  if (effects.fullscreenStatusBarVisible) fullscreenStatusBarVisible = *effects.fullscreenStatusBarVisible;
}

// --- Address -------------------------------------------------------------

void BrowserRootView::setAddressText(std::string text) {
  addressText_ = std::move(text);
  refreshChrome();
}

void BrowserRootView::syncAddressText() {
  const auto tab = workspace_->selectedTab();
  addressTabID = tab ? std::optional(tab->id) : std::nullopt;
  setAddressText(tab && tab->url ? tab->url->string() : std::string());
}

void BrowserRootView::followSelectedTab() {
  // Whoever changed the selection (the overview, a close, a page), the field
  // never shows another tab's address than the page below it.
  const auto tab = workspace_->selectedTab();
  if ((tab ? std::optional(tab->id) : std::nullopt) != addressTabID) syncAddressText();
  refreshWindowTitle();
}

std::string BrowserRootView::windowTitle() const {
  const auto tab = workspace_->selectedTab();
  return browserWindowTitle(tab ? tab->title : std::string(), AppLanguage::localized("app.name"));
}

void BrowserRootView::refreshWindowTitle() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  const auto title = windowTitle();
  if (window->get_title().raw() != title) window->set_title(title);
}

void BrowserRootView::beginAddressInput() {
  notices_.resetPageScrollTracker();
  notices_.setAddressToolbarHiddenByPageScroll(false);
  clearInputError();
  syncAddressText();
  ++addressInputFocusRequest;
  updatePresentation([](BrowserPresentationState& state) { state.isShowingAddressInput = true; });
}

void BrowserRootView::dismissAddressInput() {
  pendingAddressInput.cancel();
  updatePresentation([](BrowserPresentationState& state) {
    state.isShowingSearchSettings = false;
    state.isShowingAddressInput = false;
  });
  syncAddressText();
}

void BrowserRootView::submitAddress() {
  auto result = workspace_->submitAddress(addressText_);
  if (!result) {
    notices_.showInputError(result.error() == ostrel::BrowserInputError::emptyInput ? emptyInputMessage
                                                                                   : unopenableAddressMessage);
    return;
  }
  clearInputError();
  updatePresentation([](BrowserPresentationState& state) {
    state.isShowingAddressInput = false;
    state.isShowingHomeBookshelf = false;
  });
  refreshPageArea();
  syncAddressText();
}

// --- Tabs ----------------------------------------------------------------

void BrowserRootView::openURLInNewTab(const foundation::URL& url) {
  if (!isWebScheme(url)) return;
  const auto tab = workspace_->selectedTab();
  workspace_->openInNewTab(url, tab ? tab->privacy : ostrel::TabPrivacy::standard);
  syncAddressText();
}

void BrowserRootView::newTab() {
  workspace_->addTab(ostrel::TabPrivacy::standard, true);
  prepareNewTabInput();
}

void BrowserRootView::newWindow() {
  // Another window comes from the application; without one the tab opens here.
  if (gtk_widget_activate_action(GTK_WIDGET(gobj()), "app.new-window", nullptr)) return;
  newTab();
}

void BrowserRootView::togglePrivateBrowsing() {
  const auto tab = workspace_->selectedTab();
  const auto privacy = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing ? ostrel::TabPrivacy::standard
                                                                                  : ostrel::TabPrivacy::privateBrowsing;
  workspace_->addTab(privacy, true);
  prepareNewTabInput();
  showConfirmationToast(privacy == ostrel::TabPrivacy::privateBrowsing ? "tabs.privateEnabled" : "tabs.privateDisabled");
}

void BrowserRootView::prepareNewTabInput() {
  updatePresentation([](BrowserPresentationState& state) {
    state.isShowingHomeBookshelf = false;
    state.isShowingTabs = false;
  });
  setAddressText("");
  clearInputError();
  // The address field takes the caret once the new tab's chrome is drawn.
  pendingAddressInput = runtime::runWhenIdle([this] { beginAddressInput(); });
}

std::int64_t BrowserRootView::tabCount() const {
  const auto& tabs = workspace_->session().tabs();
  return std::count_if(tabs.begin(), tabs.end(), [](const ostrel::BrowserTab& tab) { return tab.url.has_value(); });
}

void BrowserRootView::selectTab(const foundation::UUID& id) {
  updatePresentation([](BrowserPresentationState& state) { state.isShowingHomeBookshelf = false; });
  workspace_->selectTab(id);
  syncAddressText();
}

std::optional<foundation::UUID> BrowserRootView::neighbourTabID(bool next) const {
  const auto& session = workspace_->session();
  return ::neighbourTabID(session.tabs(), session.selectedTabID(), next);
}

void BrowserRootView::showNeighbourTab(bool next) {
  if (!isDesktopChromeEnabled(presentation_) || shellPanelPresented) return;
  const auto target = neighbourTabID(next);
  if (!target) return;
  updatePresentation([](BrowserPresentationState& state) { state.isShowingHomeBookshelf = false; });
  workspace_->selectTab(*target);
  syncAddressText();
}

void BrowserRootView::closeTab(const foundation::UUID& id) {
  targetBlankSourceTabs.erase(id);
  std::erase_if(targetBlankSourceTabs, [&](const auto& entry) { return entry.second == id; });
  if (workspace_->session().selectedTabID() == id) {
    updatePresentation([](BrowserPresentationState& state) { state.isShowingHomeBookshelf = false; });
  }
  if (auto* page = workspace_->page(id)) releaseViewsOf(page);
  const auto closing = workspace_->session().tab(id);
  workspace_->closeTab(id);
  // The last private tab takes the private redirect counts with it.
  const auto& tabs = workspace_->session().tabs();
  if (closing && closing->privacy == ostrel::TabPrivacy::privateBrowsing &&
      std::none_of(tabs.begin(), tabs.end(),
                   [](const ostrel::BrowserTab& tab) { return tab.privacy == ostrel::TabPrivacy::privateBrowsing; }))
    redirectManager_->endPrivateSession();
}

void BrowserRootView::followOffscreenPage(nembra::WebPageModel* page, const foundation::UUID& tabID) {
  stopFollowingOffscreenPage(page);
  auto report = [this, page, tabID] { updateTabMetadata(tabID, page->title(), page->sessionRestorationURL()); };
  offscreenPages[page] = {page->titleChanged.connect(report), page->sessionRestorationURLChanged.connect(report)};
}

void BrowserRootView::stopFollowingOffscreenPage(nembra::WebPageModel* page) {
  auto found = offscreenPages.find(page);
  if (found == offscreenPages.end()) return;
  for (auto& connection : found->second) connection.disconnect();
  offscreenPages.erase(found);
}

void BrowserRootView::dropPageView() {
  if (!pageView) return;
  pageHadFocus = keysAreIn(*pageView);
  pageArea.remove(*pageView);
  pageView.reset();
}

void BrowserRootView::releaseViewsOf(nembra::WebPageModel* page) {
  stopFollowingOffscreenPage(page);
  if (shownPage == page && pageView) {
    dropPageView();
    shownTab.reset();
    shownPage = nullptr;
    homePlaceholder.set_visible(true);
  }
  if (findBarPage == page) refreshFindBar(nullptr);
  if (observedPage == page) observeSelectedPage(nullptr);
  if (toolbarPage == page) {
    toolbarPage = nullptr;
    toolbar.update(nullptr, toolbarValues(), desktopBrowserActions());
  }
}

void BrowserRootView::closeCurrentTab() {
  const auto tab = workspace_->selectedTab();
  if (!tab) return;
  closeTab(tab->id);
  syncAddressText();
}

void BrowserRootView::goHome() {
  updatePresentation([](BrowserPresentationState& state) { state.isShowingHomeBookshelf = false; });
  if (const auto tab = workspace_->selectedTab(); tab && workspace_->usesDefaultHomePage())
    if (auto* page = workspace_->page(tab->id)) releaseViewsOf(page);
  workspace_->goHome();
  refreshPageArea();
  syncAddressText();
}

void BrowserRootView::installTargetBlankHooks(const foundation::UUID& tabID, nembra::WebPageModel& page,
                                              const foundation::UUID& sourceTabID) {
  targetBlankSourceTabs[tabID] = sourceTabID;
  page.downloadHandler = [this, tabID](WebKitDownload* download) { handleTabDownload(download, tabID); };
  page.navigationCommitHandler = [this, tabID] { pageCommitted(tabID); };
}

void BrowserRootView::openPageRequestInNewTab(const nembra::WebURLRequest& request, const foundation::UUID& sourceTabID) {
  // Pages may open other pages only, never files, inline data or scripts.
  if (!isWebScheme(request.url)) return;
  const auto source = workspace_->session().tab(sourceTabID);
  if (!source) return;
  workspace_->openInNewTab(request, source->privacy, [this, sourceTabID](const foundation::UUID& id, nembra::WebPageModel& page) {
    installTargetBlankHooks(id, page, sourceTabID);
  });
  syncAddressText();
}

WebKitWebView* BrowserRootView::openTargetBlank(const nembra::WebViewConfiguration& configuration,
                                                WebKitNavigationAction* action, const foundation::UUID& sourceTabID) {
  const auto source = workspace_->session().tab(sourceTabID);
  if (!source || !action) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto url = uri ? foundation::URL::parse(uri) : std::nullopt;
  if (!url || !isWebScheme(*url)) return nullptr;
  const auto id = workspace_->openBlankTargetTab(nembra::WebURLRequest{*url, {}, std::nullopt, {}}, configuration,
                                                 source->privacy,
                                                 [this, sourceTabID](const foundation::UUID& newID, nembra::WebPageModel& page) {
                                                   installTargetBlankHooks(newID, page, sourceTabID);
                                                 });
  syncAddressText();
  auto* page = workspace_->page(id);
  return page ? page->webView() : nullptr;
}

void BrowserRootView::updateTabMetadata(const foundation::UUID& id, const std::string& title,
                                        const std::optional<foundation::URL>& url) {
  workspace_->updateTab(id, title, url);
  const auto tab = workspace_->selectedTab();
  if (tab && tab->id == id && !presentation_.isShowingAddressInput) syncAddressText();
}

void BrowserRootView::pageCommitted(const foundation::UUID& tabID) {
  notices_.resetPageScrollTracker();
  notices_.setAddressToolbarHiddenByPageScroll(false);
  targetBlankSourceTabs.erase(tabID);
}
