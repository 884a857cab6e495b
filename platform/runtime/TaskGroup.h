#pragma once
// Child tasks whose results a coroutine takes one by one, in the order they
// finish. Each child is a Task given a `deliver` function that it calls once
// with its result. The waiting coroutine is resumed from the main loop, never
// from inside a child, so it may drop the group (ending every unfinished
// child) as soon as it holds a result. The group must outlive neither its
// owner nor the objects its children use.
//
//   runtime::TaskGroup<Reply> group;
//   for (const auto& item : items)
//     group.start([&](auto deliver) { return fetchOne(item, deliver); });
//   while (group.unfinished() > 0) {
//     Reply reply = co_await group.next();
//     ...
//   }
#include "runtime/MainLoop.h"
#include "runtime/Task.h"

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace runtime {

template <typename T>
class TaskGroup {
public:
  using Deliver = std::function<void(T)>;

  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { children.clear(); }

  // Starts a child: `start` receives the deliver function and returns the child's Task.
  template <typename Start>
  void start(Start&& start) {
    ++started;
    children.push_back(std::forward<Start>(start)(Deliver([this](T value) { deliver(std::move(value)); })));
  }

  // Children whose result has not been taken yet.
  std::size_t unfinished() const { return started - taken; }

  class NextAwaiter {
  public:
    explicit NextAwaiter(TaskGroup& group) : group(group) {}
    bool await_ready() const noexcept { return !group.results.empty(); }
    void await_suspend(std::coroutine_handle<> caller) { group.waiting = caller; }
    T await_resume() {
      group.waiting = {};
      T value = std::move(group.results.front());
      group.results.pop_front();
      ++group.taken;
      return value;
    }

  private:
    TaskGroup& group;
  };

  // The next result; only while unfinished() is above 0.
  NextAwaiter next() { return NextAwaiter(*this); }

private:
  void deliver(T value) {
    results.push_back(std::move(value));
    if (!waiting || wake.isActive()) return;
    wake = runAfter(std::chrono::milliseconds(0), [this] {
      if (auto caller = std::exchange(waiting, {})) caller.resume();
    });
  }

  // Declared first so the children go before the results they write into.
  std::deque<T> results;
  std::coroutine_handle<> waiting;
  SourceHandle wake;
  std::vector<Task> children;
  std::size_t started = 0;
  std::size_t taken = 0;
};

} // namespace runtime
