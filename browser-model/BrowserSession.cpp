/*
 * Manages a window's ordered tabs and which one is selected. The changing methods look a tab up by
 * identifier and do nothing when it is not found. Each path that adds, drops or replaces tabs also
 * settles the selection in the same call, so the selected identifier keeps naming a tab in the
 * list. The tabs are held by value, and lookups open to callers return copies.
 */
#include "browser-model/BrowserSession.h"

#include <unordered_set>

namespace ostrel {

std::string_view toRaw(TabPrivacy privacy) {
  switch (privacy) {
  case TabPrivacy::standard: return "standard";
  case TabPrivacy::privateBrowsing: return "privateBrowsing";
  }
  return "standard";
}

std::optional<TabPrivacy> tabPrivacyFromRaw(std::string_view raw) {
  if (raw == "standard") return TabPrivacy::standard;
  if (raw == "privateBrowsing") return TabPrivacy::privateBrowsing;
  return std::nullopt;
}

BrowserTab::BrowserTab(foundation::UUID id, std::string title, std::optional<foundation::URL> url, TabPrivacy privacy,
                       foundation::Date createdAt, std::optional<foundation::Date> lastAccessedAt)
    : id(id),
      title(std::move(title)),
      url(std::move(url)),
      privacy(privacy),
      createdAt(createdAt),
      lastAccessedAt(lastAccessedAt.value_or(createdAt)) {}

BrowserTab BrowserTab::fresh(std::string title, TabPrivacy privacy) {
  const auto now = foundation::Date::now();
  return BrowserTab(foundation::UUID::random(), std::move(title), std::nullopt, privacy, now, now);
}

// The identifier is copied in the initializer list, before the body moves the tab away.
BrowserSession::BrowserSession(BrowserTab initialTab) : selectedTabID_(initialTab.id) {
  tabs_.push_back(std::move(initialTab));
}

// Checks nothing itself; restored has to pass a non-empty list without duplicates and a selection
// that is in it.
BrowserSession::BrowserSession(std::vector<BrowserTab> tabs, foundation::UUID selectedTabID)
    : tabs_(std::move(tabs)), selectedTabID_(selectedTabID) {}

BrowserSession BrowserSession::restored(std::vector<BrowserTab> restoredTabs,
                                        std::optional<foundation::UUID> selectedTabID) {
  std::vector<BrowserTab> kept;
  kept.reserve(restoredTabs.size());
  std::unordered_set<foundation::UUID> seen;
  for (auto& tab : restoredTabs) {
    // insert reports true for a first sighting, so the earliest tab with an identifier wins and
    // the order is kept.
    if (seen.insert(tab.id).second) kept.push_back(std::move(tab));
  }
  if (kept.empty()) kept.push_back(BrowserTab::fresh("New Tab", TabPrivacy::standard));
  foundation::UUID selection = kept.front().id;
  // With no restored tabs, seen is empty, so a saved selection is ignored and the fresh tab stays
  // selected.
  if (selectedTabID && seen.contains(*selectedTabID)) selection = *selectedTabID;
  return BrowserSession(std::move(kept), selection);
}

std::optional<BrowserTab> BrowserSession::tab(const foundation::UUID& id) const {
  for (const auto& tab : tabs_) {
    if (tab.id == id) return tab;
  }
  return std::nullopt;
}

// The pointer leads into the vector and is good until tabs are added or removed, so use it at
// once.
BrowserTab* BrowserSession::findTab(const foundation::UUID& id) {
  for (auto& tab : tabs_) {
    if (tab.id == id) return &tab;
  }
  return nullptr;
}

std::optional<BrowserTab> BrowserSession::selectedTab() const { return tab(selectedTabID_); }

foundation::UUID BrowserSession::addTab(TabPrivacy privacy, std::string title) {
  auto tab = BrowserTab::fresh(std::move(title), privacy);
  const auto id = tab.id;
  tabs_.push_back(std::move(tab));
  selectedTabID_ = id;
  return id;
}

void BrowserSession::selectTab(const foundation::UUID& id, foundation::Date accessedAt) {
  auto* tab = findTab(id);
  if (!tab) return;
  selectedTabID_ = id;
  tab->lastAccessedAt = accessedAt;
}

bool BrowserSession::closeTab(const foundation::UUID& id, foundation::Date accessedAt, std::string replacementTitle) {
  std::size_t index = 0;
  while (index < tabs_.size() && tabs_[index].id != id) ++index;
  if (index == tabs_.size()) return false;

  // The last tab is replaced rather than erased, so the list is never left empty.
  if (tabs_.size() == 1) {
    tabs_.assign(1, BrowserTab::fresh(std::move(replacementTitle), TabPrivacy::standard));
    selectedTabID_ = tabs_.front().id;
    return true;
  }

  // Compared before the erase, since id may refer to the identifier stored inside the tab being
  // removed.
  const bool wasSelected = selectedTabID_ == id;
  tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(index));
  if (wasSelected) {
    // After the erase, the follower sits at the same index. With tabs A, B, C, closing B leaves C
    // at index 1; closing C gives min(2, 1) and selects B.
    auto& next = tabs_[std::min(index, tabs_.size() - 1)];
    selectedTabID_ = next.id;
    next.lastAccessedAt = accessedAt;
  }
  return true;
}

void BrowserSession::updateTab(const foundation::UUID& id, std::optional<std::string> title,
                               std::optional<foundation::URL> url) {
  auto* tab = findTab(id);
  if (!tab) return;
  if (title && !title->empty()) tab->title = std::move(*title);
  if (url) tab->url = std::move(*url);
}

// Unlike updateTab, this accepts an empty title and can clear the URL.
void BrowserSession::resetTabToHome(const foundation::UUID& id, std::string title) {
  auto* tab = findTab(id);
  if (!tab) return;
  tab->title = std::move(title);
  tab->url.reset();
}

} // namespace ostrel
