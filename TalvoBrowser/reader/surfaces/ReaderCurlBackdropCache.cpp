/*
 * Keeps textures in a list ordered by use: a hit in find moves to the front, insert adds there and
 * evicts from the back. Adding or removing an entry adjusts totalBytes too, so it stays the sum of
 * the entries' costs. A miss returns an empty pointer and leaves the rendering to the caller.
 */
#include "reader/surfaces/ReaderCurlBackdropCache.h"

namespace reader {

ReaderCurlBackdropCache& ReaderCurlBackdropCache::shared() {
  static ReaderCurlBackdropCache cache;
  return cache;
}

std::string ReaderCurlBackdropCache::key(const std::string& backgroundID, int pixelWidth, int pixelHeight) {
  return backgroundID + ":" + std::to_string(pixelWidth) + ":" + std::to_string(pixelHeight);
}

Glib::RefPtr<Gdk::Texture> ReaderCurlBackdropCache::find(const std::string& key) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->key != key) continue;
    entries.splice(entries.begin(), entries, it);
    return entries.front().texture;
  }
  return {};
}

void ReaderCurlBackdropCache::insert(const std::string& key, Glib::RefPtr<Gdk::Texture> texture) {
  if (!texture) return;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->key != key) continue;
    totalBytes -= it->cost;
    entries.erase(it);
    break;
  }
  // 2560 by 1440 pixels cost 14,745,600 bytes, so a fourth such picture passes the byte limit and
  // one is evicted before six are held.
  const std::int64_t cost = static_cast<std::int64_t>(texture->get_width()) * texture->get_height() * 4;
  entries.push_front({key, std::move(texture), cost});
  totalBytes += cost;
  // The newest entry stays even when it alone is over the limit.
  while (entries.size() > 1 && (entries.size() > maximumEntries || totalBytes > maximumBytes)) {
    totalBytes -= entries.back().cost;
    entries.pop_back();
  }
}

void ReaderCurlBackdropCache::clear() {
  entries.clear();
  totalBytes = 0;
}

} // namespace reader
