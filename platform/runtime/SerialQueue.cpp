#include "runtime/SerialQueue.h"

#include "runtime/BackgroundThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace runtime {
namespace {

// How long the thread waits for another block before it ends: work that
// comes in bursts (a game's frames) keeps one thread instead of starting one
// per block, which costs milliseconds on a busy machine.
constexpr auto idleThreadLifetime = std::chrono::seconds(1);

} // namespace

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> blocks;
  bool running = false;
  bool stopping = false;
  std::thread::id worker; // while running, once the thread has begun

  // Runs blocks until none is left and none comes for a moment; the queue
  // going away or quitting ends that wait. A block's captures go before the
  // next one runs: they may hold the queue's owner, which then ends here.
  void drain(const std::stop_token& quit) {
    std::unique_lock lock(mutex);
    worker = std::this_thread::get_id();
    for (;;) {
      if (blocks.empty() && !wake.wait_for(lock, quit, idleThreadLifetime, [&] { return !blocks.empty() || stopping; }))
        break;
      if (blocks.empty()) break;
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
  state->stopping = true;
  state->wake.notify_all();
  // From inside one of its blocks the thread goes on with the rest; quitting joins it.
  if (state->worker == std::this_thread::get_id()) return;
  state->idle.wait(lock, [&] { return !state->running; });
}

void SerialQueue::async(std::function<void()> block) {
  std::lock_guard lock(state->mutex);
  state->blocks.push_back(std::move(block));
  if (state->running) {
    state->wake.notify_one();
    return;
  }
  state->running = true;
  startBackgroundThread(threadName.c_str(), [state = state](std::stop_token quit) { state->drain(quit); });
}

} // namespace runtime
