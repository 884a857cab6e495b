#pragma once
// One worker thread that runs blocks one at a time, in the order given.
// Blocks queued before the queue goes away still run. The queue may be
// destroyed from inside one of its own blocks. The thread is a background
// thread (runtime/BackgroundThreads.h): quitting ends and joins it.
#include <functional>
#include <memory>
#include <string>

namespace emulator {

class SerialQueue {
public:
  explicit SerialQueue(std::string threadName);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> block);

  struct State; // shared with the worker thread, which may outlive the queue

private:
  std::shared_ptr<State> state;
};

} // namespace emulator
