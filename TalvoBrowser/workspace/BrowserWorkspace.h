#pragma once
// The model of one browser window: its tabs and their pages, the bookmark and
// history library, the search engine choice, and the settings it pushes into
// every page (content blocking, user scripts, fonts and site preferences,
// user agents, acceleration, night mode). Main thread only. Every change of a published
// value is announced through the signal named after it; page handlers hold
// the workspace weakly, so a page never keeps its window's model alive.
//
// The workspace keeps the tabs and their pages itself and hands each settings
// area to a collaborator it owns (content blocking, user scripts, site
// settings, library, search), which reaches the pages only through
// WorkspacePages.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "browser-model/BrowserInputResolver.h"
#include "browser-model/BrowserSession.h"
#include "contentblocking/AdBlockState.h"
#include "ledrum/BrowserLibraryStore.h"
#include "nembra/WebPageModel.h"
#include "runtime/Cancellable.h"
#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"
#include "search/SearchEngineProfile.h"
#include "sitesettings/UserAgentSettings.h"
#include "userscripts/UserScriptDownloadError.h"
#include "userscripts/UserScriptState.h"
#include "workspace/BrowserHistoryClearRange.h"
#include "workspace/URLControlRequest.h"
#include "workspace/WorkspaceContentBlocking.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceUserScripts.h"

class BrowserWorkspace : public sigc::trackable {
public:
  using PagePointer = std::shared_ptr<nembra::WebPageModel>;
  using PagePreparation = std::function<void(const foundation::UUID&, nembra::WebPageModel&)>;

  struct Options {
    // Filter-list downloads (tests trust their loopback server through this).
    runtime::HttpClient::Options http;
    // The window's data-store policy; none: a new one.
    std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy;
    // The whole exchange of a user-script download.
    std::chrono::milliseconds userScriptDownloadTimeout = std::chrono::seconds(60);
  };

  BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                   ledrum::BrowserLibraryStore libraryStore);
  BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                   ledrum::BrowserLibraryStore libraryStore, Options options);
  ~BrowserWorkspace();
  BrowserWorkspace(const BrowserWorkspace&) = delete;
  BrowserWorkspace& operator=(const BrowserWorkspace&) = delete;

  // --- Published state ---------------------------------------------------
  const ostrel::BrowserSession& session() const { return session_; }
  const std::vector<ostrel::BrowserBookmark>& bookmarks() const { return library_->state().bookmarks; }
  const std::vector<ostrel::BrowserBookmarkFolder>& bookmarkFolders() const {
    return library_->state().bookmarkFolders;
  }
  const std::vector<ostrel::BrowserHistoryEntry>& history() const { return library_->state().history; }
  const SearchEngineProfile& selectedSearchEngine() const { return search_->selectedEngine(); }
  const std::vector<SearchEngineProfile>& customSearchEngines() const { return search_->customEngines(); }
  const std::string& homePageURLString() const { return search_->homePageURLString(); }
  const AdBlockState& adBlockState() const { return contentBlocking_->state(); }
  const std::set<std::string>& downloadingAdBlockSubscriptionIDs() const {
    return contentBlocking_->downloadingSubscriptionIDs();
  }
  const std::optional<foundation::URL>& requestedUserScriptURL() const { return requestedUserScriptURL_; }
  const std::optional<URLControlRequest>& urlControlRequest() const { return urlControlRequest_; }
  const std::optional<nembra::WebHTTPAuthenticationRequest>& requestedHTTPAuthentication() const {
    return requestedHTTPAuthentication_;
  }
  int globalWebFontScale() const { return siteSettings_->font().scale; }
  const std::optional<nembra::WebSiteFontFamily>& globalWebFontFamily() const { return siteSettings_->font().family; }
  bool globalWebBoldEnabled() const { return siteSettings_->font().boldEnabled; }
  int globalWebBoldWeight() const { return siteSettings_->font().boldWeight; }
  const std::map<std::string, nembra::WebSitePreferences>& sitePreferences() const {
    return siteSettings_->sitePreferences().bySite;
  }
  const UserScriptState& userScriptState() const { return userScripts_->state(); }

  void setRequestedUserScriptURL(std::optional<foundation::URL> url);
  void setURLControlRequest(std::optional<URLControlRequest> request);

  sigc::signal<void()> sessionChanged;
  sigc::signal<void()> bookmarksChanged;
  sigc::signal<void()> bookmarkFoldersChanged;
  sigc::signal<void()> historyChanged;
  sigc::signal<void()> selectedSearchEngineChanged;
  sigc::signal<void()> customSearchEnginesChanged;
  sigc::signal<void()> homePageURLStringChanged;
  sigc::signal<void()> adBlockStateChanged;
  sigc::signal<void()> downloadingAdBlockSubscriptionIDsChanged;
  sigc::signal<void()> requestedUserScriptURLChanged;
  sigc::signal<void()> urlControlRequestChanged;
  sigc::signal<void()> requestedHTTPAuthenticationChanged;
  sigc::signal<void()> webFontSettingsChanged; // scale, family, bold switch or weight
  sigc::signal<void()> sitePreferencesChanged;
  sigc::signal<void()> userScriptStateChanged;

  // --- Pages -------------------------------------------------------------
  std::optional<ostrel::BrowserTab> selectedTab() const { return session_.selectedTab(); }
  // The selected tab's page, made on first use.
  nembra::WebPageModel* selectedPage();
  // The tab's page; never makes one.
  nembra::WebPageModel* page(const foundation::UUID& tabID) const;
  // The tab's page, made (and loading the tab's address) when it has none.
  // For an id that names no tab a bare standard page is returned that the
  // workspace does not keep: it goes when the caller lets go of it.
  PagePointer makePage(const foundation::UUID& tabID,
                       std::optional<nembra::WebViewConfiguration> configuration = std::nullopt);
  const std::optional<foundation::UUID>& privateSessionID() const { return privateSessionID_; }
  sorvane::WebsiteDataStorePolicy& dataStorePolicy() { return *dataStorePolicy_; }
  const ostrel::BrowserInputResolver& inputResolver() const { return inputResolver_; }
  const ledrum::BrowserLibraryStore& libraryStore() const { return library_->store(); }
  void saveLibrary();

  // --- Tabs, addresses and visits ------------------------------------------
  foundation::UUID addTab(ostrel::TabPrivacy privacy, bool showHomePage = true);
  foundation::UUID openInNewTab(const foundation::URL& url, ostrel::TabPrivacy privacy);
  foundation::UUID openInNewTab(const nembra::WebURLRequest& request, ostrel::TabPrivacy privacy,
                                const PagePreparation& prepare = {});
  foundation::UUID openBlankTargetTab(const std::optional<nembra::WebURLRequest>& request,
                                      nembra::WebViewConfiguration configuration, ostrel::TabPrivacy privacy,
                                      const PagePreparation& prepare = {});
  void selectTab(const foundation::UUID& id);
  void closeTab(const foundation::UUID& requestedID);
  void closeAllTabs();
  void goHome();
  std::expected<void, ostrel::BrowserInputError> submitAddress(std::string_view text);
  void openLocalFile(const foundation::URL& fileURL, const std::string& title);
  std::optional<foundation::UUID> reopenSelectedPageInNewTab();
  void updateTab(const foundation::UUID& id, const std::string& title, const std::optional<foundation::URL>& url);
  // A load into the tab failed: the tab names the address that failed (its host as the title).
  void showFailedAddress(const foundation::UUID& id, const foundation::URL& url);
  void recordVisit(const foundation::UUID& tabID, const std::string& title, const foundation::URL& url);
  static constexpr std::size_t maximumHistoryEntries = WorkspaceLibrary::maximumHistoryEntries;

  // --- Session snapshots and detached pages ----------------------------------
  std::optional<std::string> sessionSnapshot() const;
  // Nothing changes when the text is empty or does not decode.
  void restoreSessionSnapshot(std::string_view text);
  // A page with the window's settings that belongs to no tab; it loads nothing.
  PagePointer makeDetachedPage(const foundation::URL& url, ostrel::TabPrivacy privacy);
  // Loads the address in a detached page and reads its title and visible
  // text; none on a failed or empty page, after the time-out or when
  // cancelled. The page is destroyed before the completion runs.
  void loadDetachedPageText(const foundation::URL& url, ostrel::TabPrivacy privacy, std::chrono::milliseconds timeout,
                            runtime::Cancellable cancellable,
                            std::function<void(std::optional<std::pair<std::string, std::string>>)> completion);

  // --- Control requests and sign-in -----------------------------------------
  static constexpr const char* controlPrefix = "talvobrowser1";
  static constexpr double controlOverrideWindowSeconds = 15.0;
  void handleControlURL(const foundation::URL& url, const nembra::WebPageModel& page);
  void overrideURLControls(const std::set<std::string>& names);
  void cancelHTTPAuthentication();
  void submitHTTPAuthentication(const std::string& username, const std::string& password);
  void cancelPendingSignIn(const nembra::WebPageModel& page);

  // --- Bookmarks and history ----------------------------------------------
  void updateBookmark(const foundation::UUID& id, std::string_view title,
                      const std::optional<foundation::UUID>& folderID);
  std::optional<foundation::UUID> createBookmarkFolder(std::string_view title,
                                                       const std::optional<foundation::UUID>& parentID);
  void deleteBookmark(const foundation::UUID& id);
  void deleteBookmarkFolder(const foundation::UUID& id);
  std::optional<ostrel::BrowserBookmark> bookmarkSelectedPage();
  void deleteHistoryEntry(const foundation::UUID& id);
  void clearHistory(BrowserHistoryClearRange range);
  void clearHistory(const std::optional<std::string>& host);
  // The completion runs once, on the main thread, with the engine's failure if any.
  void clearWebsiteData(const std::optional<std::string>& host, bool cache, bool siteData,
                        sorvane::WebsiteDataClearCompletion completion);

  // --- Content blocking ----------------------------------------------------
  AdBlockSelection adBlockSelection(const std::optional<foundation::URL>& url) const;
  void setAdBlockEnabled(bool enabled, const std::optional<AdBlockScope>& scope);
  void setAdBlockUsesBuiltInRules(bool enabled, const std::optional<AdBlockScope>& scope);
  void setAdBlockCustomRules(const std::string& rules);
  void setAdBlockSubscription(const std::string& id, bool enabled, const std::optional<AdBlockScope>& scope);
  void downloadAdBlockSubscriptions(const std::set<std::string>& ids);
  void cancelAdBlockSubscriptionDownloads(const std::set<std::string>& ids);
  std::string addAdBlockSubscription(std::string_view name, const foundation::URL& url);
  void removeAdBlockSubscription(const std::string& id);
  // The rule list pages are given (null: no rules); emitted after each compile.
  const std::shared_ptr<const std::string>& contentBlockingRules() const { return contentBlocking_->rules(); }
  bool isCompilingContentRules() const;
  sigc::signal<void()> contentBlockingRulesChanged;
  // The engine refused the compiled rule list (the pages keep the previous
  // rules); once per compiled list.
  sigc::signal<void()> contentBlockingRulesFailed;
  // A filter-list download ended with a failure: the subscription id and the message shown for it.
  sigc::signal<void(const std::string&, const std::string&)> adBlockDownloadFailed;

  // --- User scripts --------------------------------------------------------
  // An absent scope means the global settings.
  UserScriptSelection enabledUserScriptIDs(const std::optional<UserScriptScope>& scope) const;
  // The scripts that may run on the scope's site, in list order.
  std::vector<UserScriptRecord> userScripts(const std::optional<UserScriptScope>& scope) const;
  void setUserScript(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope);
  void resetUserScripts(const UserScriptScope& scope);
  void installUserScript(const UserScriptRecord& record, const std::optional<UserScriptScope>& scope, bool reload);
  void updateUserScript(const UserScriptRecord& record, bool reload);
  void deleteUserScript(const std::string& id, bool reload);
  // Fetches and reads a script for the install screen; installs nothing. The
  // completion runs once on the main loop unless the workspace goes first.
  static constexpr std::uint64_t maximumUserScriptBytes = WorkspaceUserScripts::maximumDownloadBytes;
  using UserScriptDownloadResult = WorkspaceUserScripts::DownloadResult;
  void downloadUserScript(const foundation::URL& url, std::function<void(UserScriptDownloadResult)> completion);
  // The wrapped sources every page holds now.
  const UserScriptPageSources& userScriptPageSources() const { return userScripts_->pageSources(); }

  // --- Site appearance, user agent, acceleration, night mode ------------------
  std::optional<std::string> userAgent(const std::optional<foundation::URL>& url) const;
  UserAgentSelection userAgentSelection(const foundation::URL& url, UserAgentMode globalMode,
                                        const std::string& globalCustomValue) const;
  void setGlobalUserAgent(const std::optional<std::string>& userAgent, bool reload, bool clearingSiteOverrides);
  void setSiteUserAgent(UserAgentMode mode, const std::string& customValue, const foundation::URL& url);
  void setGlobalWebFont(int scale, std::optional<nembra::WebSiteFontFamily> family);
  void setGlobalWebBoldWeight(int weight);
  void toggleGlobalWebBold();
  void reloadCustomWebFont();
  nembra::WebSitePreferences sitePreferences(const foundation::URL& url) const;
  void setSitePreferences(const nembra::WebSitePreferences& preferences, const foundation::URL& url);
  nembra::WebSitePreferences effectiveSitePreferences(const foundation::URL& url) const;
  int selectedTabAccelerationPercent() const;
  int accelerationPercent(const foundation::UUID& tabID) const;
  int globalAccelerationPercent() const { return siteSettings_->globalAccelerationPercent(); }
  void setTabAccelerationPercent(int percent);
  void setAccelerationPercent(int percent);
  bool isNightModeEnabled() const { return siteSettings_->isNightModeEnabled(); }
  void setNightModeEnabled(bool enabled);
  const std::optional<std::string>& customUserAgent() const { return siteSettings_->userAgents().global; }
  const std::map<std::string, UserAgentSiteOverride>& siteUserAgentOverrides() const {
    return siteSettings_->userAgents().siteOverrides;
  }

  // Asks how to go on after an embedded player ran out of memory: an alert
  // over the topmost window, or retry at once when no window is shown. A
  // window may install its own presenter in place of the alert.
  std::function<void(std::function<void(nembra::FlashMemoryChoice)>)> flashMemoryAlertPresenter;
  static GtkWindow* topmostWindow();
  void presentFlashMemoryAlert(std::function<void(nembra::FlashMemoryChoice)> completion);

  // --- Search engines and home page ----------------------------------------
  std::vector<SearchEngineProfile> availableSearchEngines() const;
  void selectSearchEngine(const SearchEngineProfile& engine);
  std::optional<SearchEngineProfile> addCustomSearchEngine(std::string_view name, std::string_view templateText);
  void removeCustomSearchEngine(const std::string& id);
  bool setHomePageURLString(std::string_view text);
  bool usesDefaultHomePage() const;
  void loadHomePageIfCustom(const foundation::UUID& tabID);

private:
  // Ends the pending sign-in request; its id and page (gone pages give none).
  std::optional<std::pair<foundation::UUID, PagePointer>> takeHTTPAuthentication();
  sorvane::BrowsingMode browsingMode(const ostrel::BrowserTab& tab);
  void installPageHandlers(nembra::WebPageModel& page);
  void preparePage(nembra::WebPageModel& page);
  void endPrivateSessionIfUnused(const ostrel::BrowserTab& closedTab);
  void destroyPage(const foundation::UUID& tabID);
  void configurePage(nembra::WebPageModel& page);
  // The narrow view of the pages the settings collaborators are given.
  WorkspacePages pagesView();
  void publishSession() { sessionChanged.emit(); }

  ostrel::BrowserSession session_;
  std::optional<foundation::URL> requestedUserScriptURL_;
  std::optional<URLControlRequest> urlControlRequest_;
  std::optional<std::pair<std::set<std::string>, foundation::Date>> schemeControlOverride;
  std::set<const nembra::WebPageModel*> restoringPages;
  std::optional<nembra::WebHTTPAuthenticationRequest> requestedHTTPAuthentication_;
  ostrel::BrowserInputResolver inputResolver_;
  std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy_;
  std::map<foundation::UUID, PagePointer> pages;
  std::map<foundation::UUID, std::weak_ptr<nembra::WebPageModel>> authenticationPages;
  std::optional<foundation::UUID> privateSessionID_;

  std::unique_ptr<WorkspaceLibrary> library_;
  std::unique_ptr<WorkspaceSearch> search_;
  std::unique_ptr<WorkspaceContentBlocking> contentBlocking_;
  std::unique_ptr<WorkspaceSiteSettings> siteSettings_;
  std::unique_ptr<WorkspaceUserScripts> userScripts_;
  // Page handlers and providers check it: pages may outlive the window.
  runtime::LifetimeToken lifetime;
};
