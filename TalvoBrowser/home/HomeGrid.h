#pragma once
// Which tiles the home grid shows: the best-ranked shortcut, then up to two
// sponsored entries the user has not hidden, then the next shortcuts not on a
// sponsored site, seven tiles at most. Pure functions.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "home/HomeShortcut.h"
#include "home/HomeShortcutPreviewItem.h"
#include "home/HomeSponsoredShortcutStore.h"

struct HomeGrid {
  static constexpr int catalogLimit = 24;
  static constexpr std::size_t maximumTiles = 7;
  static constexpr std::uint64_t sponsoredColorHex = 0x5B74DE;

  // The entries in order whose address has a key that is not hidden.
  static std::vector<HomeSponsoredShortcut> visibleSponsored(const std::vector<HomeSponsoredShortcut>& sponsored,
                                                             const std::set<std::string>& hidden);
  static std::vector<HomeShortcutPreviewItem> previewItems(const std::vector<HomeShortcut>& catalog,
                                                           const std::vector<HomeSponsoredShortcut>& visibleSponsored);
  // "zh" for Chinese, "other" for anything else.
  static std::string sponsoredLanguage(const std::string& languageCode);
};
