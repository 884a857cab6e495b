#pragma once
// Blocks run one at a time, in the order given, on a background thread
// (runtime/BackgroundThreads.h) that lives while the queue has blocks and a
// moment after, so an idle queue soon holds no thread and quitting waits only
// for the blocks queued.
// The queue going away waits for the blocks queued before it; it may be
// destroyed from inside one of its own blocks, whose successors still run.
#include <functional>
#include <memory>
#include <string>

namespace runtime {

class SerialQueue {
public:
  explicit SerialQueue(std::string threadName);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> block);

  struct State; // shared with the worker thread, which may outlive the queue

private:
  std::string threadName;
  std::shared_ptr<State> state;
};

} // namespace runtime
