/*
 * Picks another tab's id from an ordered list, given a tab id or a number key. The functions keep
 * no state, look an id up as a position first, and return nothing when no tab fits, so the result
 * follows the order of the list passed in.
 */
#include "workspace/TabNeighbours.h"

#include <algorithm>

namespace {

std::optional<std::size_t> indexOf(const std::vector<ostrel::BrowserTab>& tabs, const foundation::UUID& id) {
  const auto found = std::ranges::find(tabs, id, &ostrel::BrowserTab::id);
  if (found == tabs.end()) return std::nullopt;
  return static_cast<std::size_t>(found - tabs.begin());
}

} // namespace

std::optional<foundation::UUID> neighbourTabID(const std::vector<ostrel::BrowserTab>& tabs,
                                               const foundation::UUID& selectedID, bool next) {
  if (tabs.size() < 2) return std::nullopt;
  const auto index = indexOf(tabs, selectedID);
  if (!index) return std::nullopt;
  const std::size_t count = tabs.size();
  // Adding count before taking one away keeps the unsigned sum from dropping below zero: with 3
  // tabs and index 0, (0 + 3 - 1) % 3 gives 2, the last tab.
  return tabs[next ? (*index + 1) % count : (*index + count - 1) % count].id;
}

std::optional<foundation::UUID> numberedTabID(const std::vector<ostrel::BrowserTab>& tabs, int number) {
  if (tabs.empty() || number < 1 || number > lastTabNumber) return std::nullopt;
  if (number == lastTabNumber) return tabs.back().id;
  const auto index = static_cast<std::size_t>(number - 1);
  if (index >= tabs.size()) return std::nullopt;
  return tabs[index].id;
}

std::optional<foundation::UUID> tabSelectedAfterClosing(const std::vector<ostrel::BrowserTab>& tabs,
                                                        const foundation::UUID& closingID) {
  const auto index = indexOf(tabs, closingID);
  if (!index) return std::nullopt;
  const auto privacy = tabs[*index].privacy;
  for (std::size_t i = *index + 1; i < tabs.size(); ++i)
    if (tabs[i].privacy == privacy) return tabs[i].id;
  // The test compares i before lowering it, so from index 2 the body sees 1 and then 0.
  for (std::size_t i = *index; i-- > 0;)
    if (tabs[i].privacy == privacy) return tabs[i].id;
  return std::nullopt;
}
