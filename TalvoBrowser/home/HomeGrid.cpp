/*
 * Chooses and orders the home grid's tiles in two separate steps: sponsored entries are filtered
 * against the hidden keys, then merged with the ranked shortcuts under one limit. The merge makes
 * no hidden check of its own, so it needs a list that is already filtered.
 */
#include "home/HomeGrid.h"

#include <algorithm>

#include "home/HomeShortcutCatalog.h"

std::vector<HomeSponsoredShortcut> HomeGrid::visibleSponsored(const std::vector<HomeSponsoredShortcut>& sponsored,
                                                              const std::set<std::string>& hidden) {
  std::vector<HomeSponsoredShortcut> visible;
  for (const auto& entry : sponsored) {
    // An address without a key is dropped too, since it could not be matched against the hidden
    // set.
    const auto key = HomeShortcutCatalog::addressKey(entry.url);
    if (key && !hidden.contains(*key)) visible.push_back(entry);
  }
  return visible;
}

std::vector<HomeShortcutPreviewItem> HomeGrid::previewItems(const std::vector<HomeShortcut>& catalog,
                                                            const std::vector<HomeSponsoredShortcut>& visible) {
  const std::size_t sponsoredCount = std::min(visible.size(), HomeSponsoredShortcutStore::maximumShortcuts);
  std::vector<std::string> sponsoredAddresses;
  for (std::size_t i = 0; i < sponsoredCount; ++i) sponsoredAddresses.push_back(visible[i].url);
  auto regular = HomeShortcutCatalog::removingSites(sponsoredAddresses, catalog);
  // The resize only shrinks the list. Two sponsored entries leave 7 - 2 = 5 places, so ten
  // shortcuts are cut to five.
  regular.resize(std::min(regular.size(), maximumTiles - sponsoredCount));

  std::vector<HomeShortcutPreviewItem> items;
  // Without a regular shortcut the sponsored tiles come first, and the last loop, starting at 1,
  // adds nothing.
  if (!regular.empty()) items.push_back({regular.front(), false});
  for (std::size_t i = 0; i < sponsoredCount; ++i) {
    items.push_back({HomeShortcut{visible[i].name, visible[i].url, sponsoredColorHex, false}, true});
  }
  for (std::size_t i = 1; i < regular.size(); ++i) items.push_back({regular[i], false});
  return items;
}

std::string HomeGrid::sponsoredLanguage(const std::string& languageCode) {
  return languageCode == "zh" ? "zh" : "other";
}
