#pragma once
// One window's tabs and the selected one. Always at least one tab, identifiers
// unique, and the selection names one of the tabs.
#include <optional>
#include <string>
#include <vector>

#include "browser-model/BrowserTab.h"

namespace ostrel {

class BrowserSession {
public:
  explicit BrowserSession(BrowserTab initialTab);

  // Rebuilds a saved session: later tabs repeating an identifier are dropped,
  // an empty list becomes one fresh "New Tab", and a selection that names no
  // kept tab falls back to the first tab. No time is changed.
  static BrowserSession restored(std::vector<BrowserTab> restoredTabs,
                                 std::optional<foundation::UUID> selectedTabID);

  const std::vector<BrowserTab>& tabs() const { return tabs_; }
  const foundation::UUID& selectedTabID() const { return selectedTabID_; }

  std::optional<BrowserTab> selectedTab() const;
  // The first tab with the identifier.
  std::optional<BrowserTab> tab(const foundation::UUID& id) const;

  // Appends a fresh tab at the end and selects it.
  foundation::UUID addTab(TabPrivacy privacy, std::string title);
  void selectTab(const foundation::UUID& id, foundation::Date accessedAt);
  // Closing the only tab leaves one fresh standard tab titled replacementTitle.
  // Closing the selected tab selects its follower, or the new last tab.
  bool closeTab(const foundation::UUID& id, foundation::Date accessedAt, std::string replacementTitle);
  // An absent or empty title and an absent URL keep what the tab has.
  void updateTab(const foundation::UUID& id, std::optional<std::string> title, std::optional<foundation::URL> url);
  void resetTabToHome(const foundation::UUID& id, std::string title);

  bool operator==(const BrowserSession&) const = default;

private:
  BrowserSession(std::vector<BrowserTab> tabs, foundation::UUID selectedTabID);
  BrowserTab* findTab(const foundation::UUID& id);

  std::vector<BrowserTab> tabs_;
  foundation::UUID selectedTabID_;
};

} // namespace ostrel
