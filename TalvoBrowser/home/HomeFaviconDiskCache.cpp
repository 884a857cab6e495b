#include "home/HomeFaviconDiskCache.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "home/HomeFaviconStore.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"

// Jobs run one at a time, in the order they were queued, on a thread that
// lives while there are jobs.
struct HomeFaviconDiskCache::Queue {
  std::mutex mutex;
  std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  bool running = false;

  static void drain(const std::shared_ptr<Queue>& queue) {
    std::unique_lock lock(queue->mutex);
    while (!queue->jobs.empty()) {
      auto job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
    queue->running = false;
    queue->idle.notify_all();
  }
};

HomeFaviconDiskCache::HomeFaviconDiskCache(std::filesystem::path folder)
    : root(std::move(folder)), queue(std::make_shared<Queue>()) {}

HomeFaviconDiskCache::~HomeFaviconDiskCache() {
  lifetime.end();
  std::unique_lock lock(queue->mutex);
  queue->idle.wait(lock, [this] { return !queue->running; });
}

std::filesystem::path HomeFaviconDiskCache::fileFor(const std::string& key) const {
  return root / HomeFaviconStore::fileName(key);
}

void HomeFaviconDiskCache::enqueue(std::function<void()> job) {
  std::lock_guard lock(queue->mutex);
  queue->jobs.push_back(std::move(job));
  if (queue->running) return;
  queue->running = true;
  runtime::startBackgroundThread("favicon-disk", [queue = queue](std::stop_token) { Queue::drain(queue); });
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
