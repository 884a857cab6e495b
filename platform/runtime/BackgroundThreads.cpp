/*
 * Keeps the started threads in one list under a mutex, all watching the same stop source. A thread
 * raises its flag as its last step, and later starts and counts join and drop the flagged ones.
 * Ending requests a stop and joins what is listed, round after round, until the list is empty.
 */
#include "runtime/BackgroundThreads.h"

#include <pthread.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace runtime {
namespace {

struct BackgroundThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> returned;
};

struct ThreadRegistry {
  std::mutex mutex;
  std::stop_source quit;
  std::list<BackgroundThread> threads;

  // Joins those that have returned: joining them takes no wait.
  void reapReturned() {
    for (auto it = threads.begin(); it != threads.end();) {
      if (it->returned->load()) {
        it->thread.join();
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
  }
};

ThreadRegistry& registry() {
  // Never destroyed: threads may still register while statics go at exit.
  static auto* threads = new ThreadRegistry();
  return *threads;
}

} // namespace

void startBackgroundThread(const char* name, std::function<void(std::stop_token)> body) {
  auto& threads = registry();
  std::lock_guard lock(threads.mutex);
  threads.reapReturned();
  auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread thread(
      [name = std::string(name), body = std::move(body), stop = threads.quit.get_token(), returned]() mutable {
        // Linux refuses a thread name over 15 bytes outright, so a longer one is cut.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        body(stop);
        body = nullptr; // what it holds goes before the thread counts as returned
        returned->store(true);
      });
  threads.threads.push_back({std::move(thread), std::move(returned)});
}

void endBackgroundThreads() {
  auto& threads = registry();
  for (;;) {
    std::list<BackgroundThread> taken;
    {
      std::lock_guard lock(threads.mutex);
      threads.quit.request_stop();
      if (threads.threads.empty()) {
        // A stop request cannot be taken back; without a new source, later threads would start
        // already stopped.
        threads.quit = std::stop_source();
        return;
      }
      taken.swap(threads.threads);
    }
    // Joined with the mutex released: an ending thread may itself call startBackgroundThread,
    // which needs it. What that adds is taken in the next round.
    for (auto& each : taken) each.thread.join();
  }
}

std::size_t runningBackgroundThreads() {
  auto& threads = registry();
  std::lock_guard lock(threads.mutex);
  threads.reapReturned();
  return threads.threads.size();
}

} // namespace runtime
