#pragma once
// What the history-sheet benchmarks show: a long history spread over 300 sites,
// and favicon services that never answer (icons are not part of a first frame).
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/BrowserCollectionView.h"

namespace benchhistory {

inline std::vector<ostrel::BrowserHistoryEntry> history(int entryCount) {
  std::vector<ostrel::BrowserHistoryEntry> entries;
  const auto now = foundation::Date::now();
  for (int i = 0; i < entryCount; ++i)
    entries.emplace_back(
        foundation::UUID::random(), "Article " + std::to_string(i),
        *foundation::URL::parse("https://site" + std::to_string(i % 300) + ".example/" + std::to_string(i)), 1,
        now.addingTimeInterval(-i * 900.0), std::map<std::int64_t, std::int64_t>{});
  return entries;
}

inline CollectionFavicon::Services quietFavicons() {
  return {
      .favicon = [](const foundation::URL&, HomeFaviconStore::IconCompletion) {},
      .wait = [](std::chrono::milliseconds, std::function<void()>) { return runtime::SourceHandle(); },
  };
}

} // namespace benchhistory
