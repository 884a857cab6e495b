#include "workspace/BrowserWorkspace.h"

#include "language/AppLanguage.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "runtime/MainLoop.h"

namespace {

// How often a detached page is checked for the end of its load.
constexpr std::chrono::milliseconds detachedPagePollInterval{100};
// The most visible text read from a detached page.
constexpr int detachedPageTextLimit = 120000;

} // namespace

BrowserWorkspace::BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                                   ledrum::BrowserLibraryStore libraryStore)
    : BrowserWorkspace(std::move(session), std::move(searchBaseURLString), std::move(libraryStore), Options{}) {}

BrowserWorkspace::BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                                   ledrum::BrowserLibraryStore libraryStore, Options options)
    : session_(session ? std::move(*session)
                       : ostrel::BrowserSession(ostrel::BrowserTab::fresh(AppLanguage::localized("tabs.newTitle"),
                                                                         ostrel::TabPrivacy::standard))),
      inputResolver_(std::move(searchBaseURLString)),
      dataStorePolicy_(options.dataStorePolicy ? options.dataStorePolicy
                                               : std::make_shared<sorvane::WebsiteDataStorePolicy>()) {
  library_ = std::make_unique<WorkspaceLibrary>(std::move(libraryStore), dataStorePolicy_);
  library_->bookmarksChanged.connect(bookmarksChanged.make_slot());
  library_->bookmarkFoldersChanged.connect(bookmarkFoldersChanged.make_slot());
  library_->historyChanged.connect(historyChanged.make_slot());

  search_ = std::make_unique<WorkspaceSearch>();
  search_->selectedEngineChanged.connect(selectedSearchEngineChanged.make_slot());
  search_->customEnginesChanged.connect(customSearchEnginesChanged.make_slot());
  search_->homePageURLStringChanged.connect(homePageURLStringChanged.make_slot());

  contentBlocking_ = std::make_unique<WorkspaceContentBlocking>(options.http, pagesView());
  contentBlocking_->stateChanged.connect(adBlockStateChanged.make_slot());
  contentBlocking_->downloadingSubscriptionIDsChanged.connect(downloadingAdBlockSubscriptionIDsChanged.make_slot());
  contentBlocking_->rulesChanged.connect(contentBlockingRulesChanged.make_slot());
  contentBlocking_->rulesFailed.connect(contentBlockingRulesFailed.make_slot());
  contentBlocking_->downloadFailed.connect(adBlockDownloadFailed.make_slot());

  siteSettings_ = std::make_unique<WorkspaceSiteSettings>(pagesView());
  siteSettings_->webFontSettingsChanged.connect(webFontSettingsChanged.make_slot());
  siteSettings_->sitePreferencesChanged.connect(sitePreferencesChanged.make_slot());

  userScripts_ = std::make_unique<WorkspaceUserScripts>(
      WorkspaceUserScripts::Options{options.http, options.userScriptDownloadTimeout}, pagesView());
  userScripts_->stateChanged.connect(userScriptStateChanged.make_slot());

  session_.selectTab(session_.selectedTabID(), foundation::Date::now());
  selectedPage();
}

BrowserWorkspace::~BrowserWorkspace() {
  lifetime.end();
  // Pages may outlive the window only in their holders' hands; their handlers see the workspace gone.
  for (auto& [id, page] : pages) page->prepareForDestruction();
  library_->flush();
}

WorkspacePages BrowserWorkspace::pagesView() {
  // The collaborators die with the workspace, so they may hold it plainly.
  return WorkspacePages{
      .forEach =
          [this](const WorkspacePages::Visitor& visit) {
            for (auto& [id, page] : pages) visit(*page);
          },
      .selectedTab = [this] { return session_.selectedTab(); },
      .page = [this](const foundation::UUID& tabID) { return page(tabID); },
  };
}

void BrowserWorkspace::setRequestedUserScriptURL(std::optional<foundation::URL> url) {
  requestedUserScriptURL_ = std::move(url);
  requestedUserScriptURLChanged.emit();
}

void BrowserWorkspace::setURLControlRequest(std::optional<URLControlRequest> request) {
  urlControlRequest_ = std::move(request);
  urlControlRequestChanged.emit();
}

nembra::WebPageModel* BrowserWorkspace::selectedPage() {
  const auto tab = session_.selectedTab();
  if (!tab) return nullptr;
  return makePage(tab->id).get();
}

nembra::WebPageModel* BrowserWorkspace::page(const foundation::UUID& tabID) const {
  const auto it = pages.find(tabID);
  return it == pages.end() ? nullptr : it->second.get();
}

sorvane::BrowsingMode BrowserWorkspace::browsingMode(const ostrel::BrowserTab& tab) {
  if (!tab.isPrivate()) return sorvane::BrowsingMode::standard();
  if (!privateSessionID_) privateSessionID_ = foundation::UUID();
  return sorvane::BrowsingMode::privateSession(*privateSessionID_);
}

void BrowserWorkspace::configurePage(nembra::WebPageModel& page) {
  page.setContentBlockingRules(contentBlocking_->rules(), false);
  page.contentRulesFailed.connect(sigc::mem_fun(*contentBlocking_, &WorkspaceContentBlocking::pageRulesFailed));
  page.setWebFontScale(siteSettings_->font().scale);
  const auto& scripts = userScripts_->pageSources();
  page.setUserScripts(scripts.documentStart, scripts.documentEnd, false);
  preparePage(page);
}

BrowserWorkspace::PagePointer BrowserWorkspace::makePage(const foundation::UUID& tabID,
                                                         std::optional<nembra::WebViewConfiguration> configuration) {
  if (const auto it = pages.find(tabID); it != pages.end()) return it->second;
  const auto tab = session_.tab(tabID);
  if (!tab) {
    return std::make_shared<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), *dataStorePolicy_,
                                                  globalAccelerationPercent(), isNightModeEnabled(), true);
  }
  auto page = std::make_shared<nembra::WebPageModel>(browsingMode(*tab), *dataStorePolicy_, accelerationPercent(tabID),
                                                     isNightModeEnabled(), true, std::move(configuration));
  installPageHandlers(*page);
  configurePage(*page);
  page->setCustomUserAgent(siteSettings_->pageUserAgent(tab->url));
  pages[tabID] = page;
  if (tab->url) {
    restoringPages.insert(page.get());
    page->load(*tab->url);
  }
  return page;
}

void BrowserWorkspace::installPageHandlers(nembra::WebPageModel& page) {
  page.userAgentProvider =
      lifetime.guard([this](const foundation::URL& url) -> std::optional<std::string> {
        return siteSettings_->pageUserAgent(url);
      });
  page.sitePreferencesProvider =
      lifetime.guard([this](const foundation::URL& url) -> std::optional<nembra::WebSitePreferences> {
        return effectiveSitePreferences(url);
      });
  page.userScriptNavigationHandler =
      lifetime.guard([this](const foundation::URL& url) { setRequestedUserScriptURL(url); });
  const nembra::WebPageModel* asking = &page;
  page.httpAuthenticationHandler =
      lifetime.guard([this, asking](const nembra::WebHTTPAuthenticationRequest& request) {
        PagePointer alive;
        for (const auto& [id, candidate] : pages)
          if (candidate.get() == asking) alive = candidate;
        if (!alive) return;
        cancelHTTPAuthentication();
        authenticationPages[request.id] = alive;
        requestedHTTPAuthentication_ = request;
        requestedHTTPAuthenticationChanged.emit();
      });
}

void BrowserWorkspace::preparePage(nembra::WebPageModel& page) {
  const nembra::WebPageModel* reporting = &page;
  page.urlControlHandler =
      lifetime.guard([this, reporting](const foundation::URL& url) { handleControlURL(url, *reporting); });
  page.flashMemoryFailureHandler = lifetime.guard(
      [this](const foundation::URL&, std::function<void(nembra::FlashMemoryChoice)> completion) {
        presentFlashMemoryAlert(std::move(completion));
      });
  siteSettings_->installSitePreferencesScript(page);
}

GtkWindow* BrowserWorkspace::topmostWindow() {
  GListModel* windows = gtk_window_get_toplevels();
  const guint count = g_list_model_get_n_items(windows);
  std::vector<GtkWindow*> shown;
  for (guint i = 0; i < count; ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
    if (gtk_widget_get_visible(GTK_WIDGET(window))) shown.push_back(window);
    g_object_unref(window);
  }
  GtkWindow* chosen = nullptr;
  for (auto* window : shown)
    if (gtk_window_is_active(window)) chosen = window;
  if (!chosen && !shown.empty()) chosen = shown.front();
  // Follow what is presented over it (sheets and dialogs) to the last one.
  for (bool found = chosen != nullptr; found;) {
    found = false;
    for (auto* window : shown)
      if (window != chosen && gtk_window_get_transient_for(window) == chosen) {
        chosen = window;
        found = true;
        break;
      }
  }
  return chosen;
}

void BrowserWorkspace::presentFlashMemoryAlert(std::function<void(nembra::FlashMemoryChoice)> completion) {
  auto answer = [completion = std::move(completion)](nembra::FlashMemoryChoice choice) {
    if (choice == nembra::FlashMemoryChoice::useNative) nembra::WebPageModel::setNativeFlashPreferred(true);
    completion(choice);
  };
  if (flashMemoryAlertPresenter) {
    flashMemoryAlertPresenter(std::move(answer));
    return;
  }
  GtkWindow* parent = topmostWindow();
  if (!parent) {
    answer(nembra::FlashMemoryChoice::retry);
    return;
  }
  const auto title = AppLanguage::localized("flashMemory.title");
  const auto message = AppLanguage::localized("flashMemory.message");
  GtkWidget* alert = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", message.c_str());
  gtk_widget_set_name(alert, "flash-memory-alert");
  gtk_dialog_add_button(GTK_DIALOG(alert), AppLanguage::localized("flashMemory.useNative").c_str(), 1);
  gtk_dialog_add_button(GTK_DIALOG(alert), AppLanguage::localized("flashMemory.retry").c_str(), 2);
  gtk_dialog_add_button(GTK_DIALOG(alert), AppLanguage::localized("common.cancel").c_str(), GTK_RESPONSE_CANCEL);
  using Answer = std::function<void(nembra::FlashMemoryChoice)>;
  g_signal_connect_data(alert, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
                          const auto choice = response == 1   ? nembra::FlashMemoryChoice::useNative
                                              : response == 2 ? nembra::FlashMemoryChoice::retry
                                                              : nembra::FlashMemoryChoice::cancel;
                          auto done = std::move(*static_cast<Answer*>(data));
                          gtk_window_destroy(GTK_WINDOW(dialog));
                          if (done) done(choice);
                        }),
                        new Answer(std::move(answer)),
                        [](gpointer data, GClosure*) { delete static_cast<Answer*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(alert));
}

void BrowserWorkspace::endPrivateSessionIfUnused(const ostrel::BrowserTab& closedTab) {
  if (!closedTab.isPrivate()) return;
  for (const auto& tab : session_.tabs())
    if (tab.isPrivate()) return;
  if (privateSessionID_) {
    dataStorePolicy_->endPrivateSession(*privateSessionID_);
    privateSessionID_.reset();
  }
}

void BrowserWorkspace::destroyPage(const foundation::UUID& tabID) {
  const auto it = pages.find(tabID);
  if (it == pages.end()) return;
  auto page = std::move(it->second);
  pages.erase(it);
  restoringPages.erase(page.get());
  page->prepareForDestruction();
}

// --- Snapshots ---------------------------------------------------------------

std::optional<std::string> BrowserWorkspace::sessionSnapshot() const {
  auto encoded = ledrum::BrowserSessionSnapshotCodec::encode(session_);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

void BrowserWorkspace::restoreSessionSnapshot(std::string_view text) {
  if (text.empty()) return;
  auto decoded = ledrum::BrowserSessionSnapshotCodec::decode(text);
  if (!decoded) return;
  cancelHTTPAuthentication();
  auto old = std::move(pages);
  pages.clear();
  for (auto& [id, page] : old) {
    restoringPages.erase(page.get());
    page->prepareForDestruction();
  }
  siteSettings_->forgetAllTabs();
  if (privateSessionID_) {
    dataStorePolicy_->endPrivateSession(*privateSessionID_);
    privateSessionID_.reset();
  }
  session_ = std::move(*decoded);
  session_.selectTab(session_.selectedTabID(), foundation::Date::now());
  publishSession();
  selectedPage();
}

// --- Detached pages ----------------------------------------------------------

BrowserWorkspace::PagePointer BrowserWorkspace::makeDetachedPage(const foundation::URL& url,
                                                                 ostrel::TabPrivacy privacy) {
  const auto transient = ostrel::BrowserTab(foundation::UUID(), "New Tab", url, privacy, foundation::Date::now(),
                                            std::nullopt);
  auto page = std::make_shared<nembra::WebPageModel>(browsingMode(transient), *dataStorePolicy_,
                                                     globalAccelerationPercent(), isNightModeEnabled(), true);
  page->userAgentProvider =
      lifetime.guard([this](const foundation::URL& u) -> std::optional<std::string> { return siteSettings_->pageUserAgent(u); });
  page->sitePreferencesProvider =
      lifetime.guard([this](const foundation::URL& u) -> std::optional<nembra::WebSitePreferences> {
        return effectiveSitePreferences(u);
      });
  configurePage(*page);
  page->setCustomUserAgent(siteSettings_->pageUserAgent(url));
  return page;
}

void BrowserWorkspace::loadDetachedPageText(
    const foundation::URL& url, ostrel::TabPrivacy privacy, std::chrono::milliseconds timeout,
    runtime::Cancellable cancellable,
    std::function<void(std::optional<std::pair<std::string, std::string>>)> completion) {
  struct Reading {
    PagePointer page;
    std::function<void(std::optional<std::pair<std::string, std::string>>)> completion;
    runtime::Cancellable cancellable;
    std::chrono::steady_clock::time_point deadline;
    runtime::SourceHandle poll;
    void finish(std::optional<std::pair<std::string, std::string>> result) {
      poll.cancel();
      auto done = std::move(completion);
      page->prepareForDestruction();
      page.reset();
      if (done) done(std::move(result));
    }
  };
  auto reading = std::make_shared<Reading>();
  reading->page = makeDetachedPage(url, privacy);
  reading->completion = std::move(completion);
  reading->cancellable = cancellable;
  reading->deadline = std::chrono::steady_clock::now() + timeout;
  reading->page->load(url);
  // The timer holds the reading until it stops; the reading's handle removes
  // the timer when it finishes first.
  reading->poll = runtime::runEvery(detachedPagePollInterval, [reading] {
    if (reading->cancellable.isCancelled()) {
      reading->finish(std::nullopt);
      return false;
    }
    if (reading->page->isLoading() && std::chrono::steady_clock::now() < reading->deadline) return true;
    if (reading->page->isLoading() || reading->page->errorMessage()) {
      reading->finish(std::nullopt);
      return false;
    }
    reading->page->visibleText(detachedPageTextLimit, [reading](std::string text) {
      if (reading->cancellable.isCancelled() || text.empty()) {
        reading->finish(std::nullopt);
        return;
      }
      auto title = reading->page->title();
      reading->finish(std::pair{std::move(title), std::move(text)});
    });
    return false;
  });
}

// --- Control requests and sign-in --------------------------------------------

void BrowserWorkspace::handleControlURL(const foundation::URL& url, const nembra::WebPageModel& reporting) {
  if (restoringPages.erase(&reporting) > 0) return;
  const auto tab = session_.selectedTab();
  if (!tab) return;
  const auto it = pages.find(tab->id);
  if (it == pages.end() || it->second.get() != &reporting) return;
  std::set<std::string> suppressed;
  if (schemeControlOverride) {
    if (foundation::Date::now().timeIntervalSince(schemeControlOverride->second) < controlOverrideWindowSeconds)
      suppressed = schemeControlOverride->first;
    schemeControlOverride.reset();
  }
  bool accepted = false;
  std::vector<std::pair<std::string, std::string>> controls;
  for (const auto& item : url.queryItems()) {
    if (!item.name.starts_with(controlPrefix) || suppressed.contains(item.name)) continue;
    accepted = true;
    if (item.value) controls.emplace_back(item.name, *item.value);
  }
  if (!accepted) return;
  setURLControlRequest(URLControlRequest{foundation::UUID(), std::move(controls)});
}

void BrowserWorkspace::overrideURLControls(const std::set<std::string>& names) {
  if (names.empty()) schemeControlOverride.reset();
  else schemeControlOverride = std::pair{names, foundation::Date::now()};
}

std::optional<std::pair<foundation::UUID, BrowserWorkspace::PagePointer>> BrowserWorkspace::takeHTTPAuthentication() {
  if (!requestedHTTPAuthentication_) return std::nullopt;
  const auto id = requestedHTTPAuthentication_->id;
  PagePointer page;
  if (const auto it = authenticationPages.find(id); it != authenticationPages.end()) {
    page = it->second.lock();
    authenticationPages.erase(it);
  }
  requestedHTTPAuthentication_.reset();
  requestedHTTPAuthenticationChanged.emit();
  return std::pair{id, page};
}

void BrowserWorkspace::cancelHTTPAuthentication() {
  if (auto taken = takeHTTPAuthentication(); taken && taken->second) taken->second->cancelHTTPAuthentication(taken->first);
}

void BrowserWorkspace::submitHTTPAuthentication(const std::string& username, const std::string& password) {
  if (auto taken = takeHTTPAuthentication(); taken && taken->second)
    taken->second->submitHTTPAuthentication(taken->first, username, password);
}

void BrowserWorkspace::cancelPendingSignIn(const nembra::WebPageModel& page) {
  if (!requestedHTTPAuthentication_) return;
  const auto it = authenticationPages.find(requestedHTTPAuthentication_->id);
  if (it == authenticationPages.end()) return;
  if (it->second.lock().get() == &page) cancelHTTPAuthentication();
}
