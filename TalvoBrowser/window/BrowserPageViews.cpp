/*
 * Answers what the window's pages ask for and decides what becomes of a tab opened for a link.
 * Opening such a tab records a pair, new tab to source tab, in linkTabs; a commit in the new tab,
 * or the release of either tab's page, drops it. If a download starts while the pair still stands,
 * the window returns to the source tab and closes the new one.
 */
#include "window/BrowserPageViews.h"

#include "downloads/model/BrowserDownloadManager.h"
#include "nembra/UrlText.h"
#include "nembra/WebViewOperations.h"
#include "translation/WebTranslationController.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationHost.h"
#include "window/BrowserTabCommands.h"

BrowserPageViews::BrowserPageViews(BrowserPageViewsInputs in) : inputs(in) {
  // Connecting comes before the walk over the existing tabs, which picks up pages made earlier; a
  // tab without a page is skipped there and heard once pageMade reports it.
  workspacePages += inputs.tabs.pageMade.connect(
      [this](const foundation::UUID& tabID, nembra::WebPageModel& page) { hearPage(tabID, page); });
  workspacePages += inputs.tabs.pageReleased.connect([this](const foundation::UUID& tabID) { forgetPage(tabID); });
  for (const auto& tab : inputs.tabs.session().tabs())
    if (auto* page = inputs.tabs.page(tab.id)) hearPage(tab.id, *page);
}

WebPageViewInputs BrowserPageViews::inputsFor(const ostrel::BrowserTab& tab) {
  return {.owner = *this, .tabID = tab.id, .isPrivate = tab.privacy == ostrel::TabPrivacy::privateBrowsing};
}

void BrowserPageViews::hearPage(const foundation::UUID& tabID, nembra::WebPageModel& page) {
  auto& heard = heardPages[tabID];
  // If the tab was heard before, its earlier connections go first, so that one event is not
  // handled twice.
  heard.reset();
  auto& events = page.events();
  heard += events.downloadStarted.connect([this, tabID](WebKitDownload* download) { placeDownload(download, tabID); });
  // Once something has committed, the tab has content of its own, and a later download leaves it
  // open.
  heard += events.navigationCommitted.connect([this, tabID] { linkTabs.erase(tabID); });
}

void BrowserPageViews::forgetPage(const foundation::UUID& tabID) {
  heardPages.erase(tabID);
  // Either end going away ends the pair: with B opened from A, releasing A's page means a download
  // in B no longer closes B.
  std::erase_if(linkTabs, [&](const auto& link) { return link.first == tabID || link.second == tabID; });
}

// Returns the tab by value, so callers can read its privacy while opening a new tab changes the
// session.
std::optional<ostrel::BrowserTab> BrowserPageViews::linkSourceTab(const foundation::UUID& source,
                                                                  const foundation::URL& target) const {
  // Pages may open other pages only, never files, inline data or scripts.
  if (!nembra::isWebURL(target)) return std::nullopt;
  return inputs.tabs.session().tab(source);
}

void BrowserPageViews::requestExternalNavigation(const foundation::URL& target,
                                                 const std::optional<foundation::URL>& source, bool isPrivate) {
  inputs.redirects.handleExternalNavigation(target, source, isPrivate);
}

void BrowserPageViews::requestNewWindow(const foundation::UUID& source, const nembra::WebURLRequest& request) {
  const auto sourceTab = linkSourceTab(source, request.url);
  if (!sourceTab) return;
  inputs.tabs.openInNewTab(
      request, sourceTab->privacy,
      [this, source](const foundation::UUID& id, nembra::WebPageModel&) { rememberLinkTab(id, source); });
  inputs.address.syncAddressText();
}

// Null comes back, with no tab opened, for a missing action, an action without a target address, a
// refused address or a closed source tab. It also comes back when the new tab turns out to have no
// page.
WebKitWebView* BrowserPageViews::requestNewWebView(const foundation::UUID& source,
                                                   const nembra::WebViewConfiguration& configuration,
                                                   WebKitNavigationAction* action) {
  if (!action) return nullptr;
  const auto url = nembra::navigationTarget(action);
  const auto sourceTab = url ? linkSourceTab(source, *url) : std::nullopt;
  if (!sourceTab) return nullptr;
  auto& tabs = inputs.tabs;
  const auto id = tabs.openBlankTargetTab(
      nembra::WebURLRequest{*url, {}, std::nullopt, {}}, configuration, sourceTab->privacy,
      [this, source](const foundation::UUID& newID, nembra::WebPageModel&) { rememberLinkTab(newID, source); });
  inputs.address.syncAddressText();
  auto* page = tabs.page(id);
  return page ? page->webView() : nullptr;
}

void BrowserPageViews::requestContextMenu(const nembra::WebPageContextElement& element) {
  inputs.contextMenu.presentWebContextMenu(element);
}

void BrowserPageViews::pageLoaded(nembra::WebPageModel& page) { inputs.translation.pageDidLoad(page.translation()); }

void BrowserPageViews::shownPageCommitted(const foundation::UUID&) {
  // A new page brings the address toolbar back.
  inputs.notices.resetPageScrollTracker();
  inputs.notices.setAddressToolbarHiddenByPageScroll(false);
}

void BrowserPageViews::pageScrolled(const foundation::UUID&, const nembra::WebPageScrollSample&) {
  inputs.notices.resetPageScrollTracker();
}

void BrowserPageViews::rememberLinkTab(const foundation::UUID& tabID, const foundation::UUID& sourceTabID) {
  linkTabs[tabID] = sourceTabID;
}

void BrowserPageViews::syncAddressIfSelected(const foundation::UUID& tabID) {
  const auto tab = inputs.tabs.selectedTab();
  if (tab && tab->id == tabID && !inputs.presentationHost.presentation().isShowingAddressInput)
    inputs.address.syncAddressText();
}

void BrowserPageViews::placeDownload(WebKitDownload* download, const foundation::UUID& tabID) {
  inputs.downloads.beginDownload(download);
  inputs.tabs.pageTurnedIntoDownload(tabID);
  const auto link = linkTabs.find(tabID);
  // A tab without a recorded link, or whose source has closed, stays open; at most the address
  // field is refreshed.
  if (link == linkTabs.end() || !inputs.tabs.session().tab(link->second)) return syncAddressIfSelected(tabID);
  // Copied before the erase invalidates the iterator. With the pair gone, a second download in
  // this tab schedules no second close.
  const auto sourceTabID = link->second;
  linkTabs.erase(link);
  // The tab only led to a file: go back to the link's tab and close this one.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, sourceTabID, tabID] {
        // This runs on a later main-loop turn, after the download handler has returned, and not at
        // all if this object is gone by then. The source may have closed meanwhile, so it is
        // looked up again; the new tab is closed either way.
        auto& tabs = inputs.tabs;
        if (tabs.session().selectedTabID() != sourceTabID && tabs.session().tab(sourceTabID))
          tabs.selectTab(sourceTabID);
        inputs.tabCommands.closeTab(tabID);
        inputs.address.syncAddressText();
      },
      *this));
}
