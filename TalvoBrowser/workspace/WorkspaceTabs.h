#pragma once
// The window's tabs and their pages: the session, typed addresses and visits,
// session snapshots and detached pages. A page is made with the window's
// settings when its tab first needs it and is heard from then on, shown or
// not; its answers hold this weakly, so a page never keeps its window's model
// alive.
#include <sigc++/signal.h>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserInputResolver.h"
#include "browser-model/BrowserSession.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "nembra/WebPageModel.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"
#include "workspace/TabPageReports.h"

class TabPageFollower;
class WorkspaceContentBlocking;
class WorkspaceLibrary;
class WorkspacePageRequests;
class WorkspaceSearch;
class WorkspaceSiteSettings;
class WorkspaceUserScripts;

class WorkspaceTabs final : private TabPageReports {
public:
  using PagePointer = std::shared_ptr<nembra::WebPageModel>;
  using PagePreparation = std::function<void(const foundation::UUID&, nembra::WebPageModel&)>;

  // The window's other parts, which outlive its tabs.
  struct Parts {
    WorkspaceLibrary& library;
    WorkspaceSearch& search;
    WorkspaceContentBlocking& contentBlocking;
    WorkspaceSiteSettings& siteSettings;
    WorkspaceUserScripts& userScripts;
    WorkspacePageRequests& requests;
  };

  // Selects the session's tab and makes its page.
  WorkspaceTabs(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy, Parts parts);
  ~WorkspaceTabs();
  WorkspaceTabs(const WorkspaceTabs&) = delete;
  WorkspaceTabs& operator=(const WorkspaceTabs&) = delete;

  const ostrel::BrowserSession& session() const { return session_; }
  sigc::signal<void()> sessionChanged;
  // A tab's back-and-forward list changed: the snapshot changed with it.
  sigc::signal<void()> sessionHistoryChanged;
  // A tab's page was made; it starts loading after its listeners connected.
  sigc::signal<void(const foundation::UUID& tabID, nembra::WebPageModel& page)> pageMade;
  // A tab's page was let go (its tab closed, or a restored session replaced it).
  sigc::signal<void(const foundation::UUID& tabID)> pageReleased;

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
  // Calls the visitor with each page the window holds for a tab.
  void forEachPage(const std::function<void(nembra::WebPageModel&)>& visit);
  const std::optional<foundation::UUID>& privateSessionID() const { return privateSessionID_; }
  sorvane::WebsiteDataStorePolicy& dataStorePolicy() { return *dataStorePolicy_; }
  const ostrel::BrowserInputResolver& inputResolver() const { return inputResolver_; }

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
  void updateTab(const foundation::UUID& id, const std::string& title,
                 const std::optional<foundation::URL>& url) override;
  // A load into the tab failed: the tab names the address that failed (its host as the title).
  void showFailedAddress(const foundation::UUID& id, const foundation::URL& url) override;
  // The tab's load became a download: the tab names what its page shows again
  // (the home page when nothing was shown), so a restart does not fetch the file again.
  void pageTurnedIntoDownload(const foundation::UUID& id);
  // A standard tab's visit to a web address goes into the history.
  void recordVisit(const foundation::UUID& tabID, const std::string& title, const foundation::URL& url) override;
  // Bookmarks the selected tab's address, or refreshes the bookmark it already has.
  std::optional<ostrel::BrowserBookmark> bookmarkSelectedPage();
  void loadHomePageIfCustom(const foundation::UUID& tabID);

  // --- Session snapshots and detached pages ----------------------------------
  // With each standard tab's back-and-forward list, as far as the engine gives it.
  std::optional<std::string> sessionSnapshot() const;
  // Nothing changes when the text is empty or does not decode. A tab whose
  // saved list the engine takes comes back with it; any other loads its address.
  void restoreSessionSnapshot(std::string_view text);
  // A page with the window's settings that belongs to no tab; it loads nothing.
  PagePointer makeDetachedPage(const foundation::URL& url, ostrel::TabPrivacy privacy);
  // Loads the address in a detached page and reads its title and visible
  // text; none on a failed or empty page, after the time-out or when
  // cancelled. The page is destroyed before the completion runs.
  void loadDetachedPageText(const foundation::URL& url, ostrel::TabPrivacy privacy, std::chrono::milliseconds timeout,
                            runtime::Cancellable cancellable,
                            std::function<void(std::optional<std::pair<std::string, std::string>>)> completion);

private:
  sorvane::BrowsingMode browsingMode(const ostrel::BrowserTab& tab);
  // What the window answers for the page: its user agent, site preferences, scripts and sign-ins.
  void answerPageRequests(nembra::WebPageModel& page);
  void preparePage(nembra::WebPageModel& page);
  void endPrivateSessionIfUnused(const ostrel::BrowserTab& closedTab);
  void destroyPage(const foundation::UUID& tabID);
  void configurePage(nembra::WebPageModel& page);
  void publishSession() { sessionChanged.emit(); }
  void backForwardChanged(const foundation::UUID&) override { sessionHistoryChanged.emit(); }

  Parts parts;
  ostrel::BrowserSession session_;
  ostrel::BrowserInputResolver inputResolver_;
  std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy_;
  std::map<foundation::UUID, PagePointer> pages;
  // What the model hears of each tab's page, shown or not; each goes before its page.
  std::map<foundation::UUID, std::unique_ptr<TabPageFollower>> followers;
  // Restored tabs' lists until their pages are made.
  ledrum::TabHistories restoredHistories;
  std::optional<foundation::UUID> privateSessionID_;
  // Page handlers and providers check it: pages may outlive the window.
  runtime::LifetimeToken lifetime;
};
