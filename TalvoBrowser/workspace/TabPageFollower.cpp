/*
 * Listens to one page's signals and passes the changes on to the window's tabs, the history and
 * the icon store. Title, address, stop and error changes meet in reportTab, which reports either
 * the page or the address that failed. The end of a load goes through loadingChanged, which
 * records the visit and then asks for the icon. Icon answers come back later in callbacks, which
 * first check that they still apply.
 */
#include "workspace/TabPageFollower.h"

#include "home/HomeFaviconStore.h"
#include "workspace/TabPageReports.h"
#include "workspace/WorkspaceLibrary.h"

TabPageFollower::TabPageFollower(TabPageReports& tabs, WorkspaceLibrary& library, const foundation::UUID& tabID,
                                 bool isPrivate, nembra::WebPageModel& page)
    : tabs(tabs), library(library), tabID(tabID), isPrivate(isPrivate), page(page), seenTitle(page.title()),
      seenRestorationURL(page.sessionRestorationURL()) {
  auto& events = page.events();
  connections += events.titleChanged.connect([this] { titleChanged(); });
  connections += events.sessionRestorationURLChanged.connect([this] {
    if (this->page.sessionRestorationURL() == seenRestorationURL) return;
    seenRestorationURL = this->page.sessionRestorationURL();
    reportTab();
  });
  connections += events.loadingChanged.connect([this] { loadingChanged(); });
  // A stopped load leaves the tab on the page it shows, not on the address that never loaded.
  connections += events.loadStopped.connect([this] { reportTab(); });
  connections += events.errorChanged.connect([this] {
    if (this->page.loadError()) reportTab();
  });
  connections += events.backForwardChanged.connect([this] {
    // Back from a failed load: the tab is on the page in the view again.
    if (reportedFailure && !this->page.loadError() && !this->page.isLoading()) reportTab();
    this->tabs.backForwardChanged(this->tabID);
  });
  connections += events.faviconChanged.connect([this] {
    // The page's own icon often arrives after the load finished.
    if (!this->page.isLoading() && !this->page.loadError()) keepIcon();
  });
}

void TabPageFollower::reportTab() {
  // A failure that carries no address falls through to the ordinary report, as there is no failed
  // address to name.
  if (const auto& failure = page.loadError(); failure && failure->address) {
    reportedFailure = true;
    tabs.showFailedAddress(tabID, *failure->address);
    return;
  }
  reportedFailure = false;
  tabs.updateTab(tabID, page.title(), page.sessionRestorationURL());
}

void TabPageFollower::titleChanged() {
  if (page.title() == seenTitle) return;
  seenTitle = page.title();
  reportTab();
  // The visit's history entry takes the title the page gave itself.
  const auto visited = page.currentURL();
  // An empty title still reaches the tab, but the history entry keeps the title it had.
  if (visited && !seenTitle.empty() && !isPrivate) library.retitleHistoryEntry(*visited, seenTitle);
}

void TabPageFollower::loadingChanged() {
  // Only a load that has ended without an error counts as a visit.
  if (page.isLoading() || page.loadError()) return;
  const auto visited = page.currentURL();
  if (!visited) return;
  if (page.shouldRecordCurrentVisit()) tabs.recordVisit(tabID, page.title(), *visited);
  keepIcon();
}

void TabPageFollower::keepIcon() {
  // Private pages leave no icon behind.
  if (isPrivate) return;
  const auto address = page.currentURL();
  if (!address) return;
  nembra::WebPageModel* followed = &page;
  // The token is tested first, so the raw page pointer is not read once the follower is gone.
  // Comparing addresses drops an answer that belongs to a page the tab has left.
  auto stillThere = [alive = lifetime.weak(), followed, address] {
    return alive.isAlive() && followed->currentURL() == address;
  };
  followed->scripts().declaredIconData(
      HomeFaviconStore::maximumIconBytes, [stillThere, followed, address](std::optional<std::string> data) {
        if (!stillThere()) return;
        // Icon data ends the search. Without it the declared icon addresses are asked for, and
        // stillThere runs again because the page can move on between the two answers.
        if (data) return HomeFaviconStore::shared().storePageFavicon(std::move(*data), *address);
        followed->scripts().declaredIconURLs(static_cast<int>(HomeFaviconStore::maximumDeclaredIcons),
                                             [stillThere, address](std::vector<foundation::URL> urls) {
                                               if (stillThere())
                                                 HomeFaviconStore::shared().recordDeclaredIcons(*address, urls);
                                             });
      });
}
