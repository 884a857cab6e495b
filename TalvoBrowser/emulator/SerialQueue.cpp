#include "emulator/SerialQueue.h"

#include "runtime/BackgroundThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace emulator {

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<std::function<void()>> blocks;
  bool stopping = false;
  bool returned = false;
  std::condition_variable_any ended;
  std::thread::id worker; // set by the thread before its first block
};

namespace {

// Runs blocks until the queue goes and none is left; quitting ends the wait
// for new ones too, so a queue its owner never let go of does not hold it.
void runBlocks(const std::shared_ptr<SerialQueue::State>& state, const std::stop_token& quit) {
  for (;;) {
    std::function<void()> block;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, quit, [&] { return !state->blocks.empty() || state->stopping; });
      if (state->blocks.empty()) return;
      block = std::move(state->blocks.front());
      state->blocks.pop_front();
    }
    block();
  }
}

} // namespace

SerialQueue::SerialQueue(std::string threadName) : state(std::make_shared<State>()) {
  runtime::startBackgroundThread(threadName.c_str(), [state = state](std::stop_token quit) {
    {
      std::lock_guard lock(state->mutex);
      state->worker = std::this_thread::get_id();
    }
    runBlocks(state, quit);
    {
      std::lock_guard lock(state->mutex);
      state->returned = true;
    }
    state->ended.notify_all();
  });
}

SerialQueue::~SerialQueue() {
  std::unique_lock lock(state->mutex);
  state->stopping = true;
  state->wake.notify_all();
  // From inside its own last block the thread ends after it; quitting joins it.
  if (state->worker == std::this_thread::get_id()) return;
  state->ended.wait(lock, [&] { return state->returned; });
}

void SerialQueue::async(std::function<void()> block) {
  {
    std::lock_guard lock(state->mutex);
    state->blocks.push_back(std::move(block));
  }
  state->wake.notify_one();
}

} // namespace emulator
