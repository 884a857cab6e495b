#include "window/BrowserTabCommands.h"

#include <algorithm>

#include "downloads/model/BrowserDownloadManager.h"
#include "nembra/WebViewOperations.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "workspace/TabNeighbours.h"

namespace {

bool isWebScheme(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme && (*scheme == "http" || *scheme == "https");
}

void leaveHomeBookshelf(BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); }

} // namespace

BrowserTabCommands::BrowserTabCommands(BrowserTabCommandInputs in) : inputs(std::move(in)) {
  pageMadeConnection = inputs.tabs.pageMade.connect(
      [this](const foundation::UUID& tabID, nembra::WebPageModel& page) { hearPage(tabID, page); });
  for (const auto& tab : inputs.tabs.session().tabs())
    if (auto* page = inputs.tabs.page(tab.id)) hearPage(tab.id, *page);
}

void BrowserTabCommands::hearPage(const foundation::UUID& tabID, nembra::WebPageModel& page) {
  std::erase_if(pageHappenings, [this](const auto& heard) { return !inputs.tabs.session().tab(heard.first); });
  auto& heard = pageHappenings[tabID];
  heard.reset();
  auto& events = page.events();
  heard +=
      events.downloadStarted.connect([this, tabID](WebKitDownload* download) { handleTabDownload(download, tabID); });
  heard += events.navigationCommitted.connect([this, tabID] { targetBlankSourceTabs.erase(tabID); });
}

void BrowserTabCommands::openURLInNewTab(const foundation::URL& url) {
  if (!isWebScheme(url)) return;
  const auto tab = inputs.tabs.selectedTab();
  inputs.tabs.openInNewTab(url, tab ? tab->privacy : ostrel::TabPrivacy::standard);
  inputs.owner.syncAddressText();
}

void BrowserTabCommands::newTab() {
  inputs.tabs.addTab(ostrel::TabPrivacy::standard, true);
  inputs.owner.prepareNewTabInput();
}

void BrowserTabCommands::newPrivateTab() {
  inputs.tabs.addTab(ostrel::TabPrivacy::privateBrowsing, true);
  inputs.owner.prepareNewTabInput();
}

void BrowserTabCommands::togglePrivateBrowsing() {
  const auto tab = inputs.tabs.selectedTab();
  const auto privacy = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing ? ostrel::TabPrivacy::standard
                                                                                  : ostrel::TabPrivacy::privateBrowsing;
  inputs.tabs.addTab(privacy, true);
  inputs.owner.prepareNewTabInput();
  inputs.notices.showConfirmationToast(privacy == ostrel::TabPrivacy::privateBrowsing ? "tabs.privateEnabled"
                                                                                      : "tabs.privateDisabled");
}

std::int64_t BrowserTabCommands::tabCount() const {
  // A tab still on the home page is a tab the user opened: it counts.
  return static_cast<std::int64_t>(inputs.tabs.session().tabs().size());
}

void BrowserTabCommands::selectTab(const foundation::UUID& id) {
  inputs.presentationHost.updatePresentation(leaveHomeBookshelf);
  inputs.tabs.selectTab(id);
  inputs.owner.syncAddressText();
}

std::optional<foundation::UUID> BrowserTabCommands::neighbourTabID(bool next) const {
  const auto& session = inputs.tabs.session();
  return ::neighbourTabID(session.tabs(), session.selectedTabID(), next);
}

void BrowserTabCommands::showNeighbourTab(bool next) {
  if (!inputs.operations.acceptsCommands()) return;
  const auto target = neighbourTabID(next);
  if (!target) return;
  inputs.presentationHost.updatePresentation(leaveHomeBookshelf);
  inputs.tabs.selectTab(*target);
  inputs.owner.syncAddressText();
}

void BrowserTabCommands::closeTab(const foundation::UUID& id) {
  auto& tabs = inputs.tabs;
  targetBlankSourceTabs.erase(id);
  pageHappenings.erase(id);
  std::erase_if(targetBlankSourceTabs, [&](const auto& entry) { return entry.second == id; });
  if (tabs.session().selectedTabID() == id) inputs.presentationHost.updatePresentation(leaveHomeBookshelf);
  if (auto* page = tabs.page(id)) inputs.owner.releaseViewsOf(page);
  const auto closing = tabs.session().tab(id);
  tabs.closeTab(id);
  // The last private tab takes the private redirect counts with it.
  const auto& remaining = tabs.session().tabs();
  if (closing && closing->privacy == ostrel::TabPrivacy::privateBrowsing &&
      std::none_of(remaining.begin(), remaining.end(),
                   [](const ostrel::BrowserTab& tab) { return tab.privacy == ostrel::TabPrivacy::privateBrowsing; }))
    inputs.redirects.endPrivateSession();
}

void BrowserTabCommands::closeCurrentTab() {
  const auto tab = inputs.tabs.selectedTab();
  if (!tab) return;
  closeTab(tab->id);
  inputs.owner.syncAddressText();
}

void BrowserTabCommands::rememberTargetBlankSource(const foundation::UUID& tabID, const foundation::UUID& sourceTabID) {
  targetBlankSourceTabs[tabID] = sourceTabID;
}

void BrowserTabCommands::openPageRequestInNewTab(const nembra::WebURLRequest& request,
                                                 const foundation::UUID& sourceTabID) {
  // Pages may open other pages only, never files, inline data or scripts.
  if (!isWebScheme(request.url)) return;
  const auto source = inputs.tabs.session().tab(sourceTabID);
  if (!source) return;
  inputs.tabs.openInNewTab(request, source->privacy,
                           [this, sourceTabID](const foundation::UUID& id, nembra::WebPageModel&) {
                             rememberTargetBlankSource(id, sourceTabID);
                           });
  inputs.owner.syncAddressText();
}

WebKitWebView* BrowserTabCommands::openTargetBlank(const nembra::WebViewConfiguration& configuration,
                                                   WebKitNavigationAction* action,
                                                   const foundation::UUID& sourceTabID) {
  auto& tabs = inputs.tabs;
  const auto source = tabs.session().tab(sourceTabID);
  if (!source || !action) return nullptr;
  const auto url = nembra::navigationTarget(action);
  if (!url || !isWebScheme(*url)) return nullptr;
  const auto id =
      tabs.openBlankTargetTab(nembra::WebURLRequest{*url, {}, std::nullopt, {}}, configuration, source->privacy,
                              [this, sourceTabID](const foundation::UUID& newID, nembra::WebPageModel&) {
                                rememberTargetBlankSource(newID, sourceTabID);
                              });
  inputs.owner.syncAddressText();
  auto* page = tabs.page(id);
  return page ? page->webView() : nullptr;
}

void BrowserTabCommands::updateTabMetadata(const foundation::UUID& id, const std::string& title,
                                           const std::optional<foundation::URL>& url) {
  inputs.tabs.updateTab(id, title, url);
  const auto tab = inputs.tabs.selectedTab();
  if (tab && tab->id == id && !inputs.presentationHost.presentation().isShowingAddressInput)
    inputs.owner.syncAddressText();
}

void BrowserTabCommands::showFailedAddress(const foundation::UUID& id, const foundation::URL& url) {
  inputs.tabs.showFailedAddress(id, url);
  const auto tab = inputs.tabs.selectedTab();
  if (tab && tab->id == id && !inputs.presentationHost.presentation().isShowingAddressInput)
    inputs.owner.syncAddressText();
}

void BrowserTabCommands::shownPageCommitted(const foundation::UUID&) {
  inputs.notices.resetPageScrollTracker();
  inputs.notices.setAddressToolbarHiddenByPageScroll(false);
}

void BrowserTabCommands::handleTabDownload(WebKitDownload* download, const foundation::UUID& tabID) {
  inputs.downloads.beginDownload(download);
  inputs.tabs.pageTurnedIntoDownload(tabID);
  const auto it = targetBlankSourceTabs.find(tabID);
  if (it == targetBlankSourceTabs.end()) {
    const auto tab = inputs.tabs.selectedTab();
    if (tab && tab->id == tabID && !inputs.presentationHost.presentation().isShowingAddressInput)
      inputs.owner.syncAddressText();
    return;
  }
  const auto sourceTabID = it->second;
  targetBlankSourceTabs.erase(it);
  // The tab only led to a file: go back to the link's tab and close this one.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, sourceTabID, tabID] {
        auto& tabs = inputs.tabs;
        if (tabs.session().selectedTabID() != sourceTabID && tabs.session().tab(sourceTabID))
          tabs.selectTab(sourceTabID);
        closeTab(tabID);
        inputs.owner.syncAddressText();
      },
      *this));
}
