/*
 * Keeps computed page lists by chunk for one layout and drops the least recently used. `storage`
 * holds the lists and `order` their recency; a stored chunk stands in `order` once, so the two
 * must change together.
 */
#include "reader/layout/ReaderPaginationCache.h"

#include <algorithm>

namespace reader {

ReaderPaginationCache::ReaderPaginationCache(std::int64_t maximumEntryCount)
    : capacity(std::max<std::int64_t>(maximumEntryCount, 1)) {}

void ReaderPaginationCache::activate(std::string_view layoutID) {
  if (layoutID == layout) return;
  layout = std::string(layoutID);
  storage.clear();
  order.clear();
}

std::optional<std::vector<ReaderPageSlice>> ReaderPaginationCache::cachedPages(std::int64_t chunk,
                                                                               std::string_view layoutID) {
  if (layoutID != layout) return std::nullopt;
  const auto found = storage.find(chunk);
  if (found == storage.end()) return std::nullopt;
  touch(chunk);
  return found->second;
}

std::vector<ReaderPageSlice>
ReaderPaginationCache::pages(std::int64_t chunk, std::string_view layoutID,
                             const std::function<std::vector<ReaderPageSlice>()>& compute) {
  activate(layoutID);
  if (const auto found = storage.find(chunk); found != storage.end()) {
    touch(chunk);
    return found->second;
  }
  // Nothing is stored until compute returns, so an exception from it leaves no entry behind.
  auto computed = compute();
  storage[chunk] = computed;
  touch(chunk);
  // The new chunk is already last in `order` and the capacity is at least 1, so it is not the one
  // dropped.
  evictIfNeeded();
  return computed;
}

void ReaderPaginationCache::touch(std::int64_t chunk) {
  std::erase(order, chunk);
  order.push_back(chunk);
}

void ReaderPaginationCache::evictIfNeeded() {
  while (static_cast<std::int64_t>(storage.size()) > capacity && !order.empty()) {
    storage.erase(order.front());
    order.erase(order.begin());
  }
}

} // namespace reader
