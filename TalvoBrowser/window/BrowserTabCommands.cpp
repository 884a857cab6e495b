/*
 * Carries out the window's tab commands on the shared tab list. Commands that select a tab leave
 * the home bookshelf first, change the tab list, then have the owner refresh the address field.
 * Commands that add an empty tab have the owner prepare address input instead. Closing comes in
 * two forms: closeTab acts at once, and askToCloseTab first waits for the page's consent.
 */
#include "window/BrowserTabCommands.h"

#include <algorithm>

#include "nembra/UrlText.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "workspace/TabNeighbours.h"

namespace {

void leaveHomeBookshelf(BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); }

} // namespace

BrowserTabCommands::BrowserTabCommands(BrowserTabCommandInputs in) : inputs(std::move(in)) {}

void BrowserTabCommands::openURLInNewTab(const foundation::URL& url) {
  // Addresses that are not web addresses are ignored without a message.
  if (!nembra::isWebURL(url)) return;
  const auto tab = inputs.tabs.selectedTab();
  // The new tab inherits the selected tab's privacy, so a link from a private tab stays private;
  // with no tab selected it is a standard one.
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
  // The mode is not a switch on the tab: a tab of the opposite kind is added and the old one stays
  // open. From a private tab this adds a standard one; from a standard tab, or none, a private
  // one.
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
  // The leading colons pick the free function; without them the member of the same name would hide
  // it.
  return ::neighbourTabID(session.tabs(), session.selectedTabID(), next);
}

void BrowserTabCommands::showNeighbourTab(bool next) { showTabByKey(neighbourTabID(next)); }

void BrowserTabCommands::showNumberedTab(int number) {
  showTabByKey(numberedTabID(inputs.tabs.session().tabs(), number));
}

void BrowserTabCommands::showTabByKey(const std::optional<foundation::UUID>& target) {
  // Checked here for keyboard switching only; selectTab itself does not ask whether commands are
  // accepted.
  if (!inputs.operations.acceptsCommands()) return;
  if (!target) return;
  inputs.presentationHost.updatePresentation(leaveHomeBookshelf);
  inputs.tabs.selectTab(*target);
  inputs.owner.syncAddressText();
}

// Does not refresh the address field; callers here do that afterwards.
void BrowserTabCommands::closeTab(const foundation::UUID& id) {
  auto& tabs = inputs.tabs;
  if (tabs.session().selectedTabID() == id) inputs.presentationHost.updatePresentation(leaveHomeBookshelf);
  // Views must let go while the page still exists, so this comes before the tab is closed.
  if (auto* page = tabs.page(id)) inputs.owner.releaseViewsOf(page);
  // Copied out now, because after closing the tab can no longer be found and its privacy is needed
  // below.
  const auto closing = tabs.session().tab(id);
  tabs.closeTab(id);
  // The last private tab takes the private redirect counts with it.
  const auto& remaining = tabs.session().tabs();
  if (closing && closing->privacy == ostrel::TabPrivacy::privateBrowsing &&
      std::none_of(remaining.begin(), remaining.end(),
                   [](const ostrel::BrowserTab& tab) { return tab.privacy == ostrel::TabPrivacy::privateBrowsing; }))
    inputs.redirects.endPrivateSession();
}

void BrowserTabCommands::askToCloseTab(const foundation::UUID& id) {
  leaving.askToClose(id, [this, id](bool mayClose) {
    // The answer may come much later, and the tab may have been closed by other means meanwhile,
    // so it is looked up again.
    if (!mayClose || !inputs.tabs.session().tab(id)) return;
    closeTab(id);
    inputs.owner.syncAddressText();
  });
}

void BrowserTabCommands::askToCloseEveryTab(std::function<void(bool mayClose)> done) {
  leaving.askToCloseEvery(std::move(done));
}

void BrowserTabCommands::closeCurrentTab() {
  const auto tab = inputs.tabs.selectedTab();
  if (!tab) return;
  // Closes without asking the page, unlike askToCloseTab.
  closeTab(tab->id);
  inputs.owner.syncAddressText();
}
