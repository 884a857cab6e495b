#include "emulator/SerialQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace emulator {

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> blocks;
  bool stopping = false;
};

namespace {

void runBlocks(const std::shared_ptr<SerialQueue::State>& state) {
  for (;;) {
    std::function<void()> block;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return !state->blocks.empty() || state->stopping; });
      if (state->blocks.empty()) return;
      block = std::move(state->blocks.front());
      state->blocks.pop_front();
    }
    block();
  }
}

} // namespace

SerialQueue::SerialQueue(std::string threadName) : state(std::make_shared<State>()) {
  worker = std::thread([state = state, name = std::move(threadName)] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    runBlocks(state);
  });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state->mutex);
    state->stopping = true;
  }
  state->wake.notify_all();
  if (worker.get_id() == std::this_thread::get_id())
    worker.detach(); // the last block let go of our owner; the thread ends after it
  else
    worker.join();
}

void SerialQueue::async(std::function<void()> block) {
  {
    std::lock_guard lock(state->mutex);
    state->blocks.push_back(std::move(block));
  }
  state->wake.notify_one();
}

} // namespace emulator
