#include "window/BrowserRootView.h"

#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "web/WebPageView.h"

namespace {

bool isWebScheme(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme && (*scheme == "http" || *scheme == "https");
}

} // namespace

BrowserRootView::BrowserRootView(BrowserIncomingURLsBinding urls)
    : Gtk::Box(Gtk::Orientation::VERTICAL), incomingURLs(urls),
      workspace_(std::make_unique<BrowserWorkspace>(std::nullopt, searchBaseURLString, ledrum::BrowserLibraryStore())),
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
    if (snapshots.hasRestoredScene()) return;
    std::string scene;
    if (auto* root = dynamic_cast<Gtk::Window*>(get_root())) {
      if (auto* data = static_cast<const char*>(g_object_get_data(G_OBJECT(root->gobj()), sceneIdentifierKey))) scene = data;
    }
    restoreSceneIfNeeded(scene);
  });
}

BrowserRootView::~BrowserRootView() {
  for (auto& connection : connections) connection.disconnect();
  if (pageView) pageArea.remove(*pageView);
  pageView.reset();
}

void BrowserRootView::buildLayout() {
  addressBar.set_name("browser.addressToolbar");
  addressBar.set_spacing(6);
  addressBar.set_margin_start(6);
  addressBar.set_margin_end(6);
  addressBar.set_margin_top(6);
  addressBar.set_margin_bottom(6);
  newTabButton.set_name("browser.newTab");
  newTabButton.set_icon_name("tab-new-symbolic");
  closeTabButton.set_name("browser.closeTab");
  closeTabButton.set_icon_name("window-close-symbolic");
  privateButton.set_name("browser.privateBrowsing");
  privateButton.set_icon_name("security-high-symbolic");
  addressField.set_name("browser.addressField");
  addressField.set_hexpand(true);
  addressField.set_input_purpose(Gtk::InputPurpose::URL);
  addressBar.append(newTabButton);
  addressBar.append(privateButton);
  addressBar.append(addressField);
  addressBar.append(closeTabButton);
  append(addressBar);

  inputErrorBanner.set_name("browser.inputError");
  inputErrorBanner.set_has_frame(false);
  inputErrorBanner.set_halign(Gtk::Align::CENTER);
  inputErrorLabel.add_css_class("error");
  inputErrorLabel.add_css_class("caption");
  inputErrorLabel.set_margin_start(12);
  inputErrorLabel.set_margin_end(12);
  inputErrorLabel.set_margin_top(6);
  inputErrorLabel.set_margin_bottom(6);
  inputErrorBanner.set_child(inputErrorLabel);
  append(inputErrorBanner);

  pageArea.set_hexpand(true);
  pageArea.set_vexpand(true);
  homePlaceholder.set_name("browser.homePage");
  homePlaceholder.set_vexpand(true);
  homePlaceholder.add_css_class("dim-label");
  pageArea.append(homePlaceholder);
  pageOverlay.set_child(pageArea);

  noticeLayer.set_valign(Gtk::Align::END);
  noticeLayer.set_halign(Gtk::Align::CENTER);
  noticeLayer.set_spacing(8);
  noticeLayer.set_margin_bottom(24);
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
  newTabButton.signal_clicked().connect([this] { newTab(); });
  closeTabButton.signal_clicked().connect([this] { closeCurrentTab(); });
  privateButton.signal_toggled().connect([this] {
    if (updatingAddressField) return;
    togglePrivateBrowsing();
  });
  addressField.signal_changed().connect([this] {
    if (!updatingAddressField) addressText_ = addressField.get_text();
  });
  addressField.signal_activate().connect([this] { submitAddress(); });
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] {
    if (!isShowingAddressInput) beginAddressInput();
  });
  addressField.add_controller(focus);
  inputErrorBanner.signal_clicked().connect([this] { clearInputError(); });

  connections.push_back(workspace_->sessionChanged.connect([this] {
    saveSceneSnapshot();
    refreshPageArea();
  }));
  connections.push_back(workspace_->urlControlRequestChanged.connect([this] {
    if (const auto& request = workspace_->urlControlRequest()) applyURLControlRequest(request->controls);
  }));
  connections.push_back(incomingURLs.appended.connect([this] { drainIncomingURLs(); }));
  connections.push_back(notices_.confirmationToastChanged.connect([this] { refreshNotices(); }));
  connections.push_back(notices_.scanToastChanged.connect([this] { refreshNotices(); }));
  connections.push_back(notices_.inputErrorChanged.connect([this] { refreshNotices(); }));
  connections.push_back(AppLanguage::signalChanged().connect([this] {
    applyTexts();
    refreshNotices();
  }));
}

void BrowserRootView::applyTexts() {
  homePlaceholder.set_text(AppLanguage::localized("window.home.placeholder"));
  addressField.set_placeholder_text(AppLanguage::localized("window.address.placeholder"));
  newTabButton.set_tooltip_text(AppLanguage::localized("window.tabs.new"));
  closeTabButton.set_tooltip_text(AppLanguage::localized("window.tabs.close"));
  privateButton.set_tooltip_text(AppLanguage::localized("window.tabs.private"));
}

void BrowserRootView::refreshNotices() {
  const auto& toast = notices_.confirmationToast();
  confirmationToastLabel.set_visible(toast.has_value());
  if (toast) confirmationToastLabel.set_text(AppLanguage::localized(toast->messageKey));
  const auto& scan = notices_.scanToast();
  scanToastLabel.set_visible(scan.has_value());
  if (scan) scanToastLabel.set_text(*scan);
  const auto& error = notices_.inputError();
  inputErrorBanner.set_visible(error.has_value());
  if (error) {
    inputErrorLabel.set_text(*error);
    inputErrorBanner.set_tooltip_text(*error);
  }
}

// --- Page area -----------------------------------------------------------

WebPageViewInputs BrowserRootView::pageInputs(const ostrel::BrowserTab& tab) {
  WebPageViewInputs in;
  in.tabID = tab.id;
  in.isPrivate = tab.privacy == ostrel::TabPrivacy::privateBrowsing;
  in.updateMetadata = [this](const foundation::UUID& id, const std::string& title, const std::optional<foundation::URL>& url) {
    updateTabMetadata(id, title, url);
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
  in.pageScrolled = [this](const foundation::UUID&, const nembra::WebPageScrollSample&) {
    notices_.resetPageScrollTracker();
  };
  return in;
}

void BrowserRootView::refreshPageArea() {
  const auto tab = workspace_->selectedTab();
  // A tab without an address shows the home page; it gets its page on first load.
  // Pages are made outside the session's change handlers: the workspace may be
  // about to make the tab's page itself (with a related view for a page opened
  // by script).
  nembra::WebPageModel* page = tab && tab->url ? workspace_->page(tab->id) : nullptr;
  if (tab && tab->url && !page && !pendingPageCreation.isActive()) {
    pendingPageCreation = runtime::runWhenIdle([this] {
      if (auto selected = workspace_->selectedTab(); selected && selected->url) {
        workspace_->selectedPage();
        refreshPageArea();
      }
    });
  }
  if (page && tab && shownTab == tab->id && shownPage == page) return;
  if (pageView) {
    pageArea.remove(*pageView);
    pageView.reset();
  }
  shownTab.reset();
  shownPage = nullptr;
  if (page && tab) {
    pageView = std::make_unique<WebPageView>(*page, pageInputs(*tab));
    pageView->setInert(presentingPanel);
    pageArea.append(*pageView);
    shownTab = tab->id;
    shownPage = page;
  }
  homePlaceholder.set_visible(!pageView);
  updatingAddressField = true;
  privateButton.set_active(tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing);
  updatingAddressField = false;
}

void BrowserRootView::setPresentingPanel(bool presenting) {
  presentingPanel = presenting;
  if (pageView) pageView->setInert(presenting);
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
  snapshots.restoreIfNeeded(sceneIdentifier, connectedWindowCount(),
                            [this](std::string_view text) { workspace_->restoreSessionSnapshot(text); });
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
    isShowingAddressInput = false;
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
  updatingAddressField = true;
  addressField.set_text(addressText_);
  updatingAddressField = false;
}

void BrowserRootView::syncAddressText() {
  const auto tab = workspace_->selectedTab();
  setAddressText(tab && tab->url ? tab->url->string() : std::string());
}

void BrowserRootView::beginAddressInput() {
  notices_.resetPageScrollTracker();
  notices_.setAddressToolbarHiddenByPageScroll(false);
  clearInputError();
  syncAddressText();
  isShowingAddressInput = true;
  addressField.grab_focus();
}

void BrowserRootView::submitAddress() {
  auto result = workspace_->submitAddress(addressText_);
  if (!result) {
    notices_.showInputError(result.error() == ostrel::BrowserInputError::emptyInput ? emptyInputMessage
                                                                                   : unopenableAddressMessage);
    return;
  }
  clearInputError();
  isShowingAddressInput = false;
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
  setAddressText("");
  clearInputError();
  beginAddressInput();
}

void BrowserRootView::togglePrivateBrowsing() {
  const auto tab = workspace_->selectedTab();
  const auto privacy = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing ? ostrel::TabPrivacy::standard
                                                                                  : ostrel::TabPrivacy::privateBrowsing;
  workspace_->addTab(privacy, true);
  setAddressText("");
  clearInputError();
  showConfirmationToast(privacy == ostrel::TabPrivacy::privateBrowsing ? "tabs.privateEnabled" : "tabs.privateDisabled");
  refreshPageArea();
}

void BrowserRootView::selectTab(const foundation::UUID& id) {
  workspace_->selectTab(id);
  syncAddressText();
}

void BrowserRootView::closeTab(const foundation::UUID& id) {
  targetBlankSourceTabs.erase(id);
  std::erase_if(targetBlankSourceTabs, [&](const auto& entry) { return entry.second == id; });
  // The page view goes before its page does.
  if (shownTab == id && pageView) {
    pageArea.remove(*pageView);
    pageView.reset();
    shownTab.reset();
    shownPage = nullptr;
  }
  workspace_->closeTab(id);
}

void BrowserRootView::closeCurrentTab() {
  const auto tab = workspace_->selectedTab();
  if (!tab) return;
  closeTab(tab->id);
  syncAddressText();
}

void BrowserRootView::goHome() {
  workspace_->goHome();
  refreshPageArea();
  syncAddressText();
}

void BrowserRootView::installTargetBlankHooks(const foundation::UUID& tabID, nembra::WebPageModel& page,
                                              const foundation::UUID& sourceTabID) {
  targetBlankSourceTabs[tabID] = sourceTabID;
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
  if (tab && tab->id == id && !addressField.has_focus()) syncAddressText();
}

void BrowserRootView::pageCommitted(const foundation::UUID& tabID) {
  notices_.resetPageScrollTracker();
  notices_.setAddressToolbarHiddenByPageScroll(false);
  targetBlankSourceTabs.erase(tabID);
}
