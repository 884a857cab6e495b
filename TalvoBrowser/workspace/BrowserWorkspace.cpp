#include "workspace/BrowserWorkspace.h"

#include "contentblocking/AdBlockDownloadOutcome.h"
#include "contentblocking/AdBlockRuleCompileQueue.h"
#include "contentblocking/AdBlockSubscriptionDownloads.h"
#include "home/HomePageSettings.h"
#include "language/AppLanguage.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "panels/H5SpeedSetting.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebFontSettings.h"

namespace {

constexpr const char* nightModeKey = "talvo.night-mode.enabled.v1";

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
                                               : std::make_shared<sorvane::WebsiteDataStorePolicy>()),
      libraryStore_(std::move(libraryStore)) {
  auto& defaults = runtime::UserDefaults::standard();
  library_ = libraryStore_.load();
  customSearchEngines_ = SearchEngineProfile::loadCustomEngines(defaults);
  selectedSearchEngine_ =
      SearchEngineProfile::loadSelectedEngine(customSearchEngines_, currentSearchLocaleIdentifier(), defaults);
  homePageURLString_ = HomePageSettings::currentURLString();
  adBlockState_ = AdBlockState::load(defaults);
  globalWebFontScale_ = WebFontSettings::scale();
  globalWebFontFamily_ = WebFontSettings::family();
  globalWebBoldEnabled_ = defaults.boolValue(WebFontSettings::boldEnabledKey, false);
  globalWebBoldWeight_ = WebFontSettings::boldWeight();
  sitePreferences_ = loadSitePreferences(defaults);
  customUserAgent_ = UserAgentSettings::globalUserAgent(defaults);
  siteUserAgentOverrides_ = UserAgentSettings::loadSiteOverrides(defaults);
  accelerationPercent_ = H5SpeedSetting::storedPercent();
  isNightModeEnabled_ = defaults.boolValue(nightModeKey, false);
  customWebFontResource = WebCustomFontStore::currentResource();
  userScriptState_ = UserScriptState::load(defaults);
  userScriptSources = UserScriptState::pageScriptSources(userScriptState_);
  userScriptDownloadTimeout = options.userScriptDownloadTimeout;
  // Script downloads send no User-Agent of their own.
  auto scriptHttp = options.http;
  scriptHttp.userAgent.clear();
  userScriptClient = std::make_unique<runtime::HttpClient>(scriptHttp);

  // Rules compile off the main thread; pages made before the first compile
  // ends receive the rules when it does.
  ruleCompiler = std::make_unique<AdBlockRuleCompileQueue>();
  ruleCompiler->signalCompiled().connect([this](const std::optional<std::string>& rules, bool reload) {
    contentRules = rules;
    for (auto& [id, page] : pages) page->setContentBlockingRules(contentRules, reload);
    contentBlockingRulesChanged.emit();
  });
  adBlockDownloads = std::make_unique<AdBlockSubscriptionDownloads>(options.http);
  adBlockDownloads->signalFinished().connect(sigc::mem_fun(*this, &BrowserWorkspace::adBlockDownloadFinished));
  adBlockDownloads->signalDownloadingChanged().connect([this] { downloadingAdBlockSubscriptionIDsChanged.emit(); });
  ruleCompiler->request(adBlockState_, false);

  session_.selectTab(session_.selectedTabID(), foundation::Date::now());
  selectedPage();
}

BrowserWorkspace::~BrowserWorkspace() {
  *self = nullptr;
  // Pages may outlive the window only in their holders' hands; their handlers see the workspace gone.
  for (auto& [id, page] : pages) page->prepareForDestruction();
  libraryStore_.flush();
}

const std::set<std::string>& BrowserWorkspace::downloadingAdBlockSubscriptionIDs() const {
  return adBlockDownloads->downloadingIDs();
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

int BrowserWorkspace::accelerationPercent(const foundation::UUID& tabID) const {
  const auto it = tabAccelerationOverrides.find(tabID);
  return it == tabAccelerationOverrides.end() ? accelerationPercent_ : it->second;
}

void BrowserWorkspace::configurePage(nembra::WebPageModel& page) {
  page.setContentBlockingRules(contentRules, false);
  page.setWebFontScale(globalWebFontScale_);
  page.setUserScripts(userScriptSources.documentStart, userScriptSources.documentEnd, false);
  preparePage(page);
}

BrowserWorkspace::PagePointer BrowserWorkspace::makePage(const foundation::UUID& tabID,
                                                         std::optional<nembra::WebViewConfiguration> configuration) {
  if (const auto it = pages.find(tabID); it != pages.end()) return it->second;
  const auto tab = session_.tab(tabID);
  if (!tab) {
    return std::make_shared<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), *dataStorePolicy_,
                                                  accelerationPercent_, isNightModeEnabled_, true);
  }
  auto page = std::make_shared<nembra::WebPageModel>(browsingMode(*tab), *dataStorePolicy_, accelerationPercent(tabID),
                                                     isNightModeEnabled_, true, std::move(configuration));
  installPageHandlers(*page);
  configurePage(*page);
  page->setCustomUserAgent(userAgent(tab->url));
  pages[tabID] = page;
  if (tab->url) {
    restoringPages.insert(page.get());
    page->load(*tab->url);
  }
  return page;
}

void BrowserWorkspace::installPageHandlers(nembra::WebPageModel& page) {
  std::weak_ptr<BrowserWorkspace*> weak = self;
  page.userAgentProvider = [weak](const foundation::URL& url) -> std::optional<std::string> {
    const auto owner = weak.lock();
    if (!owner || !*owner) return std::nullopt;
    return (*owner)->userAgent(url);
  };
  page.sitePreferencesProvider = [weak](const foundation::URL& url) -> std::optional<nembra::WebSitePreferences> {
    const auto owner = weak.lock();
    if (!owner || !*owner) return std::nullopt;
    return (*owner)->effectiveSitePreferences(url);
  };
  page.userScriptNavigationHandler = [weak](const foundation::URL& url) {
    const auto owner = weak.lock();
    if (owner && *owner) (*owner)->setRequestedUserScriptURL(url);
  };
  const nembra::WebPageModel* asking = &page;
  page.httpAuthenticationHandler = [weak, asking](const nembra::WebHTTPAuthenticationRequest& request) {
    const auto owner = weak.lock();
    if (!owner || !*owner) return;
    BrowserWorkspace& workspace = **owner;
    PagePointer alive;
    for (const auto& [id, candidate] : workspace.pages)
      if (candidate.get() == asking) alive = candidate;
    if (!alive) return;
    workspace.cancelHTTPAuthentication();
    workspace.authenticationPages[request.id] = alive;
    workspace.requestedHTTPAuthentication_ = request;
    workspace.requestedHTTPAuthenticationChanged.emit();
  };
}

void BrowserWorkspace::preparePage(nembra::WebPageModel& page) {
  std::weak_ptr<BrowserWorkspace*> weak = self;
  const nembra::WebPageModel* reporting = &page;
  page.urlControlHandler = [weak, reporting](const foundation::URL& url) {
    const auto owner = weak.lock();
    if (owner && *owner) (*owner)->handleControlURL(url, *reporting);
  };
  page.flashMemoryFailureHandler = [weak](const foundation::URL&,
                                          std::function<void(nembra::FlashMemoryChoice)> completion) {
    const auto owner = weak.lock();
    if (owner && *owner) (*owner)->presentFlashMemoryAlert(std::move(completion));
  };
  const auto font = customWebFontResource;
  page.setSitePreferencesScript(sitePreferencesScript(), font ? std::optional(font->data) : std::nullopt,
                                font ? std::optional(font->mimeType) : std::nullopt, false);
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

void BrowserWorkspace::saveLibrary() {
  // Runs on every visit: the file is written off the main thread. Errors are
  // dropped: the lists stay in memory and the next save tries again.
  (void)libraryStore_.saveInBackground(library_);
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
  tabAccelerationOverrides.clear();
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
  auto page = std::make_shared<nembra::WebPageModel>(browsingMode(transient), *dataStorePolicy_, accelerationPercent_,
                                                     isNightModeEnabled_, true);
  std::weak_ptr<BrowserWorkspace*> weak = self;
  page->userAgentProvider = [weak](const foundation::URL& u) -> std::optional<std::string> {
    const auto owner = weak.lock();
    if (!owner || !*owner) return std::nullopt;
    return (*owner)->userAgent(u);
  };
  page->sitePreferencesProvider = [weak](const foundation::URL& u) -> std::optional<nembra::WebSitePreferences> {
    const auto owner = weak.lock();
    if (!owner || !*owner) return std::nullopt;
    return (*owner)->effectiveSitePreferences(u);
  };
  configurePage(*page);
  page->setCustomUserAgent(userAgent(url));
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
    guint poll = 0;
    void finish(std::optional<std::pair<std::string, std::string>> result) {
      if (poll) g_source_remove(poll);
      poll = 0;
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
  auto* held = new std::shared_ptr<Reading>(reading);
  reading->poll = g_timeout_add_full(
      G_PRIORITY_DEFAULT, 100,
      [](gpointer data) -> gboolean {
        auto reading = *static_cast<std::shared_ptr<Reading>*>(data);
        if (reading->cancellable.isCancelled()) {
          reading->poll = 0;
          reading->finish(std::nullopt);
          return G_SOURCE_REMOVE;
        }
        if (reading->page->isLoading() && std::chrono::steady_clock::now() < reading->deadline) return G_SOURCE_CONTINUE;
        reading->poll = 0;
        if (reading->page->isLoading() || reading->page->errorMessage()) {
          reading->finish(std::nullopt);
          return G_SOURCE_REMOVE;
        }
        reading->page->visibleText(120000, [reading](std::string text) {
          if (reading->cancellable.isCancelled() || text.empty()) {
            reading->finish(std::nullopt);
            return;
          }
          auto title = reading->page->title();
          reading->finish(std::pair{std::move(title), std::move(text)});
        });
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::shared_ptr<Reading>*>(data); });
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
