#include "runtime/SerialQueue.h"

#include "runtime/BackgroundThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace runtime {

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable idle;
  std::deque<std::function<void()>> blocks;
  bool running = false;
  std::thread::id worker; // while running, once the thread has begun

  // Runs blocks until none is left. A block's captures go before the next
  // one runs: they may hold the queue's owner, which then ends on this thread.
  void drain() {
    std::unique_lock lock(mutex);
    worker = std::this_thread::get_id();
    while (!blocks.empty()) {
      auto block = std::move(blocks.front());
      blocks.pop_front();
      lock.unlock();
      block();
      block = nullptr;
      lock.lock();
    }
    running = false;
    worker = {};
    idle.notify_all();
  }
};

SerialQueue::SerialQueue(std::string threadName)
    : threadName(std::move(threadName)), state(std::make_shared<State>()) {}

SerialQueue::~SerialQueue() {
  std::unique_lock lock(state->mutex);
  // From inside one of its blocks the thread goes on with the rest; quitting joins it.
  if (state->worker == std::this_thread::get_id()) return;
  state->idle.wait(lock, [&] { return !state->running; });
}

void SerialQueue::async(std::function<void()> block) {
  std::lock_guard lock(state->mutex);
  state->blocks.push_back(std::move(block));
  if (state->running) return;
  state->running = true;
  startBackgroundThread(threadName.c_str(), [state = state](std::stop_token) { state->drain(); });
}

} // namespace runtime
