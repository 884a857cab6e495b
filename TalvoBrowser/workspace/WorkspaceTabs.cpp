// Tabs, their pages, typed addresses and visits.
#include "workspace/WorkspaceTabs.h"

#include "browser-model/InternationalAddress.h"
#include "browser-model/TypedAddressScheme.h"
#include "language/AppLanguage.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "nembra/UrlText.h"
#include "runtime/MainLoop.h"
#include "workspace/TabNeighbours.h"
#include "workspace/TabPageFollower.h"
#include "workspace/WorkspaceContentBlocking.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspacePageRequests.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceUserScripts.h"

namespace {

std::string newTabTitle() { return AppLanguage::localized("tabs.newTitle"); }

std::string titleFor(const foundation::URL& url) {
  const auto host = url.host();
  // As the address field shows it: a host in its own script where that is safe.
  return host && !host->empty() ? ostrel::displayedHost(*host) : url.string();
}

// How often a detached page is checked for the end of its load.
constexpr std::chrono::milliseconds detachedPagePollInterval{100};
// The most visible text read from a detached page.
constexpr int detachedPageTextLimit = 120000;

} // namespace

// Without a stored session the window starts with one fresh standard tab. The body already makes
// the selected tab's page through makePage, so the parts passed in must be ready for use by then.
// pageMade is emitted for that first page before anyone can have connected to it; a listener that
// needs the page has to fetch it with selectedPage or forEachPage.
WorkspaceTabs::WorkspaceTabs(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                             std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy, Parts parts)
    : parts(parts),
      session_(session
                   ? std::move(*session)
                   : ostrel::BrowserSession(ostrel::BrowserTab::fresh(newTabTitle(), ostrel::TabPrivacy::standard))),
      inputResolver_(std::move(searchBaseURLString)), dataStorePolicy_(std::move(dataStorePolicy)) {
  session_.selectTab(session_.selectedTabID(), foundation::Date::now());
  selectedPage();
}

WorkspaceTabs::~WorkspaceTabs() {
  // Ending the token first silences the guarded answers, so nothing a page asks while it is torn
  // down reaches a half-destroyed workspace. The followers go next because each refers to a page.
  // Unlike destroyPage, this path emits no pageReleased.
  lifetime.end();
  followers.clear();
  // Pages may outlive the window only in their holders' hands; their handlers see the workspace gone.
  for (auto& [id, page] : pages) page->prepareForDestruction();
}

// The visitor runs inside the loop over the page map, so it must not open or close tabs. Detached
// pages are not in the map and are not visited.
void WorkspaceTabs::forEachPage(const std::function<void(nembra::WebPageModel&)>& visit) {
  for (auto& [id, page] : pages) visit(*page);
}

// Not a plain getter: on first use it makes the page, emits pageMade and starts loading the tab's
// address. The returned pointer is borrowed from the page map and holds until the tab's page is
// destroyed or a snapshot is restored. It is null when the session has no selected tab.
nembra::WebPageModel* WorkspaceTabs::selectedPage() {
  const auto tab = session_.selectedTab();
  if (!tab) return nullptr;
  return makePage(tab->id).get();
}

nembra::WebPageModel* WorkspaceTabs::page(const foundation::UUID& tabID) const {
  const auto it = pages.find(tabID);
  return it == pages.end() ? nullptr : it->second.get();
}

// The first private tab or private detached page creates the session id, and later ones share it
// until endPrivateSessionIfUnused or a restore resets it. The next private page after that starts
// under a new id.
sorvane::BrowsingMode WorkspaceTabs::browsingMode(const ostrel::BrowserTab& tab) {
  if (!tab.isPrivate()) return sorvane::BrowsingMode::standard();
  if (!privateSessionID_) privateSessionID_ = foundation::UUID();
  return sorvane::BrowsingMode::privateSession(*privateSessionID_);
}

// Settings common to tab pages and detached pages. It runs before the page's first load, so that
// load already has the blocking rules, font scale and scripts.
void WorkspaceTabs::configurePage(nembra::WebPageModel& page) {
  page.setContentBlockingRules(parts.contentBlocking.rules(), false);
  page.events().contentRulesFailed.connect(
      sigc::mem_fun(parts.contentBlocking, &WorkspaceContentBlocking::pageRulesFailed));
  page.setWebFontScale(parts.siteSettings.font().scale);
  const auto& scripts = parts.userScripts.pageSources();
  page.setUserScripts(scripts.documentStart, scripts.documentEnd, false);
  preparePage(page);
}

WorkspaceTabs::PagePointer WorkspaceTabs::makePage(const foundation::UUID& tabID,
                                                   std::optional<nembra::WebViewConfiguration> configuration) {
  // A page that already exists is returned as it is and the configuration is dropped, so a caller
  // with a configuration must be the first to ask for the tab's page.
  if (const auto it = pages.find(tabID); it != pages.end()) return it->second;
  const auto tab = session_.tab(tabID);
  if (!tab) {
    return std::make_shared<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), *dataStorePolicy_,
                                                  parts.siteSettings.globalAccelerationPercent(),
                                                  parts.siteSettings.isNightModeEnabled(), true);
  }
  auto page = std::make_shared<nembra::WebPageModel>(
      browsingMode(*tab), *dataStorePolicy_, parts.siteSettings.accelerationPercent(tabID),
      parts.siteSettings.isNightModeEnabled(), true, std::move(configuration));
  // The answers and the follower are connected before any load starts; otherwise the first
  // navigation could ask for its user agent or report its progress with nobody listening.
  answerPageRequests(*page);
  TabPageReports& reports = *this;
  followers[tabID] = std::make_unique<TabPageFollower>(reports, parts.library, tabID, tab->isPrivate(), *page);
  configurePage(*page);
  page->setCustomUserAgent(parts.siteSettings.pageUserAgent(tab->url));
  // The page is stored before pageMade goes out, so a listener that calls page or makePage for
  // this tab gets this page and not a second one. Loading waits until the signal has returned,
  // which lets listeners connect in time for the first events.
  pages[tabID] = page;
  pageMade.emit(tabID, *page);
  // Extracting removes the saved list from the waiting ones, so it is used at most once; from then
  // on the page's own list counts, also in sessionSnapshot. If there is no saved list, or the page
  // does not accept it, the tab's address is loaded normally. A tab without an address loads
  // nothing.
  auto history = restoredHistories.extract(tabID);
  if (tab->url) {
    parts.requests.pageRestoring(*page);
    if (!history || !page->restoreSessionHistory(history.mapped(), *tab->url)) page->load(*tab->url);
  }
  return page;
}

// Each answer is guarded by the lifetime token, since the page may be held elsewhere after the
// workspace has gone. Settings are looked up when the page asks, so a navigation to another site
// gets that site's values and not those from when the page was made.
void WorkspaceTabs::answerPageRequests(nembra::WebPageModel& page) {
  auto& events = page.events();
  nembra::answerWith(events.userAgentAsked,
                     lifetime.guard([this](const foundation::URL& url) -> std::optional<std::string> {
                       return parts.siteSettings.pageUserAgent(url);
                     }));
  nembra::answerWith(events.sitePreferencesAsked,
                     lifetime.guard([this](const foundation::URL& url) -> std::optional<nembra::WebSitePreferences> {
                       return parts.siteSettings.effectiveSitePreferences(url);
                     }));
  nembra::answerWith(events.userScriptRequested, lifetime.guard([this](const foundation::URL& url) {
    parts.requests.setRequestedUserScriptURL(url);
  }));
  // A raw pointer, because a shared one stored in the page's own handler would keep the page alive
  // through itself. It serves for comparison and is not dereferenced.
  const nembra::WebPageModel* asking = &page;
  nembra::answerWith(events.httpAuthenticationRequested,
                     lifetime.guard([this, asking](const nembra::WebHTTPAuthenticationRequest& request) {
                       // The sign-in may take a while, so it is handed an owning pointer found in
                       // the page map. A page no longer in the map has lost its tab, and its
                       // request is not passed on.
                       PagePointer alive;
                       for (const auto& [id, candidate] : pages)
                         if (candidate.get() == asking) alive = candidate;
                       if (!alive) return;
                       parts.requests.askForHTTPAuthentication(request, alive);
                     }));
}

void WorkspaceTabs::preparePage(nembra::WebPageModel& page) {
  parts.requests.preparePage(page);
  parts.siteSettings.installSitePreferencesScript(page);
}

// Must run after the tab has left the session; otherwise the loop would find the closing tab
// itself and keep the private session open. With two private tabs, closing the first changes
// nothing here and closing the second ends the session's data.
void WorkspaceTabs::endPrivateSessionIfUnused(const ostrel::BrowserTab& closedTab) {
  if (!closedTab.isPrivate()) return;
  for (const auto& tab : session_.tabs())
    if (tab.isPrivate()) return;
  if (privateSessionID_) {
    dataStorePolicy_->endPrivateSession(*privateSessionID_);
    privateSessionID_.reset();
  }
}

void WorkspaceTabs::destroyPage(const foundation::UUID& tabID) {
  restoredHistories.erase(tabID);
  const auto it = pages.find(tabID);
  if (it == pages.end()) return;
  // The page leaves the map before it is torn down, so code called meanwhile finds no page for the
  // tab. The local pointer keeps the object alive until forgetPage and prepareForDestruction are
  // done. pageReleased is emitted only if there was a page.
  auto page = std::move(it->second);
  pages.erase(it);
  followers.erase(tabID);
  parts.requests.forgetPage(*page);
  page->prepareForDestruction();
  pageReleased.emit(tabID);
}

// --- Snapshots ---------------------------------------------------------------

std::optional<std::string> WorkspaceTabs::sessionSnapshot() const {
  // Lists are collected with page(), which makes no pages, so saving does not start loads. Private
  // tabs contribute no list.
  ledrum::TabHistories histories;
  for (const auto& tab : session_.tabs()) {
    if (tab.isPrivate()) continue;
    if (const auto* shown = page(tab.id)) {
      if (auto history = shown->sessionHistory()) histories.emplace(tab.id, std::move(*history));
    } else if (const auto it = restoredHistories.find(tab.id); it != restoredHistories.end()) {
      // A restored tab that has not been opened yet still has its list waiting here. Passing it on
      // keeps the list through a further save; without this, restarting twice without opening the
      // tab would lose it.
      histories.emplace(tab.id, it->second);
    }
  }
  auto encoded = ledrum::BrowserSessionSnapshotCodec::encode(session_, histories);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

void WorkspaceTabs::restoreSessionSnapshot(std::string_view text) {
  if (text.empty()) return;
  // Decoding comes before any change, so text that does not decode leaves the current tabs and
  // pages untouched.
  auto decoded = ledrum::BrowserSessionSnapshotCodec::decodeSnapshot(text);
  if (!decoded) return;
  parts.requests.cancelHTTPAuthentication();
  followers.clear();
  // The old pages are moved aside so that lookups during their teardown find none. The clear is
  // needed because a moved-from map is not guaranteed to be empty. Listeners of pageReleased still
  // see the old session at this point, as it is replaced further down.
  auto old = std::move(pages);
  pages.clear();
  for (auto& [id, page] : old) {
    parts.requests.forgetPage(*page);
    page->prepareForDestruction();
    pageReleased.emit(id);
  }
  parts.siteSettings.forgetAllTabs();
  // All pages of the old session have been torn down by now, so its private data can end without
  // looking for remaining private tabs.
  if (privateSessionID_) {
    dataStorePolicy_->endPrivateSession(*privateSessionID_);
    privateSessionID_.reset();
  }
  session_ = std::move(decoded->session);
  // The lists must be in place before selectedPage below, because makePage takes the tab's list
  // from here. Only the selected tab gets its page now; the others keep their lists until they are
  // first needed.
  restoredHistories = std::move(decoded->histories);
  session_.selectTab(session_.selectedTabID(), foundation::Date::now());
  publishSession();
  selectedPage();
}

// --- Detached pages ----------------------------------------------------------

WorkspaceTabs::PagePointer WorkspaceTabs::makeDetachedPage(const foundation::URL& url, ostrel::TabPrivacy privacy) {
  const auto transient =
      ostrel::BrowserTab(foundation::UUID(), "New Tab", url, privacy, foundation::Date::now(), std::nullopt);
  auto page = std::make_shared<nembra::WebPageModel>(browsingMode(transient), *dataStorePolicy_,
                                                     parts.siteSettings.globalAccelerationPercent(),
                                                     parts.siteSettings.isNightModeEnabled(), true);
  nembra::answerWith(page->events().userAgentAsked,
                     lifetime.guard([this](const foundation::URL& u) -> std::optional<std::string> {
                       return parts.siteSettings.pageUserAgent(u);
                     }));
  nembra::answerWith(page->events().sitePreferencesAsked,
                     lifetime.guard([this](const foundation::URL& u) -> std::optional<nembra::WebSitePreferences> {
                       return parts.siteSettings.effectiveSitePreferences(u);
                     }));
  configurePage(*page);
  page->setCustomUserAgent(parts.siteSettings.pageUserAgent(url));
  return page;
}

void WorkspaceTabs::loadDetachedPageText(
    const foundation::URL& url, ostrel::TabPrivacy privacy, std::chrono::milliseconds timeout,
    runtime::Cancellable cancellable,
    std::function<void(std::optional<std::pair<std::string, std::string>>)> completion) {
  struct Reading {
    PagePointer page;
    std::function<void(std::optional<std::pair<std::string, std::string>>)> completion;
    runtime::Cancellable cancellable;
    std::chrono::steady_clock::time_point deadline;
    runtime::SourceHandle poll;
    // Must run once per reading, since the page is gone afterwards. The completion is moved out
    // and called last, so it may start another reading or drop its own captures without touching
    // this one's state.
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
  // The steady clock keeps the time-out independent of changes to the system time.
  reading->deadline = std::chrono::steady_clock::now() + timeout;
  reading->page->load(url);
  // The timer holds the reading until it stops; the reading's handle removes
  // the timer when it finishes first.
  reading->poll = runtime::runEvery(detachedPagePollInterval, [reading] {
    if (reading->cancellable.isCancelled()) {
      reading->finish(std::nullopt);
      return false;
    }
    // The deadline is checked at each poll, so it can be overrun by about one interval: with a
    // time-out of 250 ms and polls near 100, 200 and 300 ms, a page still loading is given up at
    // the third. A load that has ended by then is still read, even if the deadline has passed.
    if (reading->page->isLoading() && std::chrono::steady_clock::now() < reading->deadline) return true;
    if (reading->page->isLoading() || reading->page->errorMessage()) {
      reading->finish(std::nullopt);
      return false;
    }
    // The text arrives later through the callback, whose copy of the reading keeps the page alive
    // after the timer stops. The deadline no longer applies here, but a cancellation in the
    // meantime is still honoured.
    reading->page->scripts().visibleText(detachedPageTextLimit, [reading](std::string text) {
      if (reading->cancellable.isCancelled() || text.empty()) {
        reading->finish(std::nullopt);
        return;
      }
      // The title is read before finish, which releases the page.
      auto title = reading->page->title();
      reading->finish(std::pair{std::move(title), std::move(text)});
    });
    return false;
  });
}

foundation::UUID WorkspaceTabs::addTab(ostrel::TabPrivacy privacy, bool showHomePage) {
  const auto id = session_.addTab(privacy, newTabTitle());
  publishSession();
  // The page is made even when a custom home page follows, because loadHomePageIfCustom does
  // nothing while the default home page is in use.
  makePage(id);
  if (showHomePage) loadHomePageIfCustom(id);
  return id;
}

foundation::UUID WorkspaceTabs::openInNewTab(const foundation::URL& url, ostrel::TabPrivacy privacy) {
  nembra::WebURLRequest request;
  request.url = url;
  request.timeoutInterval = std::chrono::seconds(60);
  return openInNewTab(request, privacy);
}

foundation::UUID WorkspaceTabs::openInNewTab(const nembra::WebURLRequest& request, ostrel::TabPrivacy privacy,
                                             const PagePreparation& prepare) {
  const auto id = session_.addTab(privacy, newTabTitle());
  publishSession();
  auto page = makePage(id);
  // The address is set after the page is made: makePage loads the address of a tab that has one,
  // so setting it earlier would start a plain load ahead of the caller's request.
  session_.updateTab(id, titleFor(request.url), request.url);
  publishSession();
  page->setCustomUserAgent(parts.siteSettings.userAgent(request.url));
  // The caller's preparation comes after the window's own settings and before the load, so it can
  // override them and connect handlers in time for the first event.
  if (prepare) prepare(id, *page);
  page->load(request);
  return id;
}

// Loads nothing itself: the request only supplies the tab's address and title, with about:blank
// standing in when there is none. The configuration goes to makePage for a tab just added, so it
// is certain to be used for a new page.
foundation::UUID WorkspaceTabs::openBlankTargetTab(const std::optional<nembra::WebURLRequest>& request,
                                                   nembra::WebViewConfiguration configuration,
                                                   ostrel::TabPrivacy privacy, const PagePreparation& prepare) {
  const auto url = request ? request->url : *foundation::URL::parse("about:blank");
  const auto id = session_.addTab(privacy, newTabTitle());
  publishSession();
  auto page = makePage(id, std::move(configuration));
  session_.updateTab(id, titleFor(url), url);
  publishSession();
  page->setCustomUserAgent(parts.siteSettings.userAgent(url));
  if (prepare) prepare(id, *page);
  return id;
}

void WorkspaceTabs::selectTab(const foundation::UUID& id) {
  if (session_.tab(id)) {
    session_.selectTab(id, foundation::Date::now());
    publishSession();
  }
  // For an id that names no tab the selection stays as it was, and the bare page makePage returns
  // is dropped at once.
  makePage(id);
}

void WorkspaceTabs::closeTab(const foundation::UUID& requestedID) {
  // A copy: callers may pass a reference into the tab list that the close changes.
  const foundation::UUID id = requestedID;
  const auto tab = session_.tab(id);
  if (!tab) return;
  // Counted before the close, because afterwards the session may already hold a replacement tab
  // and the last close could not be told from others.
  const auto countBefore = session_.tabs().size();
  // The selection stays on the closing tab's side: a regular tab never hands it to a private one.
  if (session_.selectedTabID() == id)
    if (const auto successor = tabSelectedAfterClosing(session_.tabs(), id))
      session_.selectTab(*successor, foundation::Date::now());
  if (!session_.closeTab(id, foundation::Date::now(), newTabTitle())) return;
  // page() is used so that a tab that was never opened does not get a page just to lose it. A
  // pending sign-in is cancelled while the page still exists.
  if (auto* closing = page(id)) {
    parts.requests.cancelPendingSignIn(*closing);
    destroyPage(id);
  }
  // destroyPage drops the saved list too, but it is not called for a tab without a page, such as a
  // restored one that was never opened.
  restoredHistories.erase(id);
  parts.siteSettings.forgetTab(id);
  // Comes after destroyPage, so the private data ends when the last private tab's page has been
  // torn down.
  endPrivateSessionIfUnused(*tab);
  publishSession();
  // The newly selected tab may have no page yet, for example after a restore; this makes it and
  // starts its load.
  selectedPage();
  if (countBefore == 1)
    if (const auto selected = session_.selectedTab()) loadHomePageIfCustom(selected->id);
}

void WorkspaceTabs::closeAllTabs() {
  // The ids are copied first because closeTab changes the list being walked. With three tabs, the
  // third close sees a count of one and brings up the custom home page if one is set; a
  // replacement tab is not among the ids and stays open.
  std::vector<foundation::UUID> ids;
  for (const auto& tab : session_.tabs()) ids.push_back(tab.id);
  for (const auto& id : ids) closeTab(id);
}

void WorkspaceTabs::goHome() {
  const auto tab = session_.selectedTab();
  if (!tab) return;
  if (!parts.search.usesDefaultHomePage()) {
    (void)submitAddress(parts.search.homePageURLString());
    return;
  }
  // The page is replaced and not just navigated, so its back-and-forward list goes with it. A
  // custom home page, by contrast, loads in the existing page like a typed address.
  destroyPage(tab->id);
  session_.resetTabToHome(tab->id, AppLanguage::localized("home.pageTitle"));
  publishSession();
  selectedPage();
}

std::expected<void, ostrel::BrowserInputError> WorkspaceTabs::submitAddress(std::string_view text) {
  const auto tab = session_.selectedTab();
  if (!tab) return {};
  // The page is fetched before the tab takes the new address; if it had to be made afterwards,
  // makePage would load that address itself and the load below would repeat it. Text that does not
  // resolve leaves the tab's address and title unchanged.
  auto* page = selectedPage();
  const auto url = inputResolver_.resolve(text, parts.search.selectedEngine().searchURLTemplate);
  if (!url) return std::unexpected(url.error());
  session_.updateTab(tab->id, titleFor(*url), *url);
  publishSession();
  page->setCustomUserAgent(parts.siteSettings.userAgent(*url));
  // Typed without a scheme: a site that offers no secure connection opens over plain http.
  const auto plain = ostrel::BrowserInputResolver::choosesScheme(text) ? ostrel::plainHTTPForm(*url) : std::nullopt;
  if (plain)
    page->load(*url, *plain);
  else
    page->load(*url);
  return {};
}

void WorkspaceTabs::openLocalFile(const foundation::URL& fileURL, const std::string& title) {
  if (!fileURL.isFileURL()) return;
  const auto tab = session_.selectedTab();
  if (!tab) return;
  auto* page = selectedPage();
  session_.updateTab(tab->id, title, fileURL);
  publishSession();
  page->setCustomUserAgent(std::nullopt);
  const auto path = fileURL.filePath();
  // The containing folder is passed along with the file: for /books/a/page.html it is /books/a/,
  // with the slash added because parent_path leaves it off. If no path can be read from the URL,
  // the file URL takes the folder's place.
  const auto folder =
      path ? foundation::URL::fileURL(std::filesystem::path(*path).parent_path().string() + "/") : fileURL;
  page->loadFile(fileURL, folder);
}

std::optional<foundation::UUID> WorkspaceTabs::reopenSelectedPageInNewTab() {
  const auto tab = session_.selectedTab();
  if (!tab) return std::nullopt;
  std::optional<foundation::URL> restoration;
  // The address comes from the page and not from the tab, whose address may belong to a load that
  // has not been shown. Without a page or such an address, the new tab opens like an empty one.
  if (const auto* current = page(tab->id)) restoration = current->sessionRestorationURL();
  const auto id = session_.addTab(tab->privacy, newTabTitle());
  publishSession();
  auto newPage = makePage(id);
  if (!restoration) {
    loadHomePageIfCustom(id);
    return id;
  }
  session_.updateTab(id, tab->title, *restoration);
  publishSession();
  newPage->setCustomUserAgent(parts.siteSettings.userAgent(*restoration));
  newPage->load(*restoration);
  return id;
}

void WorkspaceTabs::updateTab(const foundation::UUID& id, const std::string& title,
                              const std::optional<foundation::URL>& url) {
  session_.updateTab(id, title, url);
  publishSession();
  if (!url || title.empty()) return;
  const auto tab = session_.tab(id);
  if (!tab || tab->isPrivate()) return;
  // While a navigation commits, the title may already be the next page's (or
  // blank) and the address still the last one's: only a pair the page shows
  // together names a history entry.
  const auto* shown = page(id);
  // For example, a title reported with /a while the page is already at /b is not written to the
  // history. With no page, or a page without a current address, there is nothing to contradict the
  // pair and it is accepted.
  if (shown && shown->currentURL() && shown->currentURL() != url) return;
  parts.library.retitleHistoryEntry(*url, title);
}

void WorkspaceTabs::showFailedAddress(const foundation::UUID& id, const foundation::URL& url) {
  // The history keeps the titles pages gave themselves: only the tab changes.
  session_.updateTab(id, titleFor(url), url);
  publishSession();
}

void WorkspaceTabs::pageTurnedIntoDownload(const foundation::UUID& id) {
  const auto tab = session_.tab(id);
  const auto* shown = page(id);
  if (!tab || !shown) return;
  const auto& committed = shown->sessionRestorationURL();
  // When a link on /list turns out to be a download at /file.zip, the tab may name /file.zip while
  // its page still shows /list; the tab then goes back to /list. Equal addresses, or none on both
  // sides, need no change.
  if (tab->url == committed) return;
  if (committed)
    session_.updateTab(id, shown->title().empty() ? titleFor(*committed) : shown->title(), *committed);
  else
    session_.resetTabToHome(id, AppLanguage::localized("home.pageTitle"));
  publishSession();
}

void WorkspaceTabs::recordVisit(const foundation::UUID& tabID, const std::string& title, const foundation::URL& url) {
  const auto tab = session_.tab(tabID);
  if (!tab || tab->isPrivate() || !nembra::isWebURL(url)) return;
  parts.library.recordVisit(title, url);
}

std::optional<ostrel::BrowserBookmark> WorkspaceTabs::bookmarkSelectedPage() {
  const auto tab = session_.selectedTab();
  if (!tab) return std::nullopt;
  return parts.library.bookmarkTab(*tab);
}

void WorkspaceTabs::loadHomePageIfCustom(const foundation::UUID& tabID) {
  if (parts.search.usesDefaultHomePage()) return;
  // submitAddress works on the selected tab, so the tab must be selected first. Calling this for a
  // background tab therefore brings it to the front, but only when a custom home page is set.
  selectTab(tabID);
  (void)submitAddress(parts.search.homePageURLString());
}
