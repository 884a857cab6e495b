#pragma once
// The pages of recently shown chunks, least recently used first out, valid for
// one layout at a time: a new layout identifier empties the cache. Main thread;
// the compute closure must not call back into the same cache.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/layout/ReaderPageSlice.h"

namespace reader {

class ReaderPaginationCache {
public:
  // The reader screen's capacity.
  static constexpr std::int64_t readerEntryCount = 12;

  explicit ReaderPaginationCache(std::int64_t maximumEntryCount);

  // A different identifier becomes active and empties the cache.
  void activate(std::string_view layoutID);
  // The stored pages of the chunk under the active identifier (the chunk
  // becomes the most recent); nothing otherwise. Never activates.
  std::optional<std::vector<ReaderPageSlice>> cachedPages(std::int64_t chunk, std::string_view layoutID);
  // Get or compute: compute runs at most once, on a miss.
  std::vector<ReaderPageSlice> pages(std::int64_t chunk, std::string_view layoutID,
                                     const std::function<std::vector<ReaderPageSlice>()>& compute);

  std::int64_t maximumEntryCount() const { return capacity; }
  const std::string& activeLayoutID() const { return layout; }
  // Least to most recently used.
  const std::vector<std::int64_t>& accessOrder() const { return order; }
  std::size_t count() const { return storage.size(); }

private:
  void touch(std::int64_t chunk);
  void evictIfNeeded();

  std::int64_t capacity;
  std::string layout;
  std::map<std::int64_t, std::vector<ReaderPageSlice>> storage;
  std::vector<std::int64_t> order;
};

} // namespace reader
