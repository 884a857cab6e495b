/*
 * Moves favicon bytes between memory and files on a serial queue, and hands read results back
 * through the main loop. Paths are worked out before a job is queued, so the jobs do not touch
 * this object.
 */
#include "home/HomeFaviconDiskCache.h"

#include "home/HomeFaviconStore.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

HomeFaviconDiskCache::HomeFaviconDiskCache(std::filesystem::path folder) : root(std::move(folder)) {}

// Ended before the queue's own destructor waits, so answers posted from then on find the token
// dead.
HomeFaviconDiskCache::~HomeFaviconDiskCache() { lifetime.end(); }

std::filesystem::path HomeFaviconDiskCache::fileFor(const std::string& key) const {
  return root / HomeFaviconStore::fileName(key);
}

void HomeFaviconDiskCache::read(const std::string& key, std::function<void(std::optional<std::string>)> completion) {
  queue.async([path = fileFor(key), alive = lifetime.weak(), completion = std::move(completion)]() mutable {
    std::optional<std::string> bytes;
    if (auto read = runtime::readWholeFile(path, HomeFaviconStore::maximumIconBytes);
        read && HomeFaviconStore::isDecodableImage(*read))
      bytes = std::move(*read);
    runtime::postToMainLoop([alive, completion = std::move(completion), bytes = std::move(bytes)]() mutable {
      // Checked on the main loop just before the call, since the cache may have gone after the
      // answer was posted.
      if (alive.isAlive()) completion(std::move(bytes));
    });
  });
}

void HomeFaviconDiskCache::write(const std::string& key, std::string bytes) {
  queue.async([path = fileFor(key), bytes = std::move(bytes)] { (void)runtime::writeFileAtomically(path, bytes); });
}
