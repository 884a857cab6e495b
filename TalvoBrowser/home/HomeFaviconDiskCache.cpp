#include "home/HomeFaviconDiskCache.h"

#include <glib.h>

#include "home/HomeFaviconStore.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

namespace {

void runJob(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
  (*job)();
}

} // namespace

HomeFaviconDiskCache::HomeFaviconDiskCache(std::filesystem::path folder) : root(std::move(folder)) {
  // One thread: jobs run one at a time, in the order they were queued.
  worker = g_thread_pool_new(runJob, nullptr, 1, FALSE, nullptr);
}

HomeFaviconDiskCache::~HomeFaviconDiskCache() {
  lifetime.end();
  g_thread_pool_free(worker, FALSE, TRUE);
}

std::filesystem::path HomeFaviconDiskCache::fileFor(const std::string& key) const {
  return root / HomeFaviconStore::fileName(key);
}

void HomeFaviconDiskCache::enqueue(std::function<void()> job) {
  g_thread_pool_push(worker, new std::function<void()>(std::move(job)), nullptr);
}

void HomeFaviconDiskCache::read(const std::string& key, std::function<void(std::optional<std::string>)> completion) {
  enqueue([path = fileFor(key), alive = lifetime.weak(), completion = std::move(completion)]() mutable {
    std::optional<std::string> bytes;
    if (auto read = runtime::readWholeFile(path, HomeFaviconStore::maximumIconBytes);
        read && HomeFaviconStore::isDecodableImage(*read))
      bytes = std::move(*read);
    runtime::postToMainLoop([alive, completion = std::move(completion), bytes = std::move(bytes)]() mutable {
      if (alive.isAlive()) completion(std::move(bytes));
    });
  });
}

void HomeFaviconDiskCache::write(const std::string& key, std::string bytes) {
  enqueue([path = fileFor(key), bytes = std::move(bytes)] { (void)runtime::writeFileAtomically(path, bytes); });
}
