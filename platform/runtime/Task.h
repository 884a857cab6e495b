#pragma once
// Coroutines on the main loop. A Task starts at once and runs on the main
// thread between its suspension points. Whoever holds the Task owns the work:
// destroying the Task while it waits ends it there (its pending timer is
// removed, a late result is dropped), so a model that keeps its Tasks as
// members is never resumed after it died. detach() lets a Task run to the end
// on its own.
//
//   runtime::Task poll() {
//     while (true) {
//       co_await runtime::sleepFor(std::chrono::milliseconds(250));
//       refresh();
//     }
//   }
//   auto bytes = co_await runtime::inBackground([path] { return readBig(path); });
//   auto reply = co_await runtime::awaitCallback<Reply>([&](auto resolve) { client.get(url, resolve); });
#include <glib.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/BackgroundWork.h"

namespace runtime {

class Task {
public:
  struct promise_type {
    bool detached = false;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool detached;
        bool await_ready() noexcept { return detached; }  // a detached frame frees itself
        void await_suspend(std::coroutine_handle<>) noexcept {}
        void await_resume() noexcept {}
      };
      return Final{detached};
    }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle = std::exchange(other.handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  // True once the body has returned (or when the Task holds nothing).
  bool done() const { return !handle || handle.done(); }

  // Ends the work where it waits.
  void reset() {
    if (handle) std::exchange(handle, {}).destroy();
  }

  // Lets the work run to its end without an owner.
  void detach() {
    if (!handle) return;
    auto frame = std::exchange(handle, {});
    if (frame.done()) frame.destroy();
    else frame.promise().detached = true;
  }

private:
  explicit Task(std::coroutine_handle<promise_type> handle) : handle(handle) {}
  std::coroutine_handle<promise_type> handle;
};

// Waits on the main loop.
class SleepAwaiter {
public:
  explicit SleepAwaiter(std::chrono::milliseconds delay) : delay(delay) {}
  SleepAwaiter(const SleepAwaiter&) = delete;
  SleepAwaiter& operator=(const SleepAwaiter&) = delete;
  ~SleepAwaiter() {
    if (source) g_source_remove(source);
  }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> caller) {
    waiting = caller;
    const auto ms = delay.count() > 0 ? static_cast<guint>(delay.count()) : 0u;
    source = g_timeout_add(ms, &SleepAwaiter::wake, this);
  }
  void await_resume() noexcept {}

private:
  static gboolean wake(gpointer data) {
    auto* self = static_cast<SleepAwaiter*>(data);
    self->source = 0;
    self->waiting.resume();
    return G_SOURCE_REMOVE;
  }

  std::chrono::milliseconds delay;
  std::coroutine_handle<> waiting;
  guint source = 0;
};

inline SleepAwaiter sleepFor(std::chrono::milliseconds delay) { return SleepAwaiter(delay); }

// Waits for a callback-style operation. `start` receives a resolve function
// to call once, on the main thread, with the result; it may also call it at
// once. A resolve that comes after the waiting Task was destroyed does nothing.
template <typename T>
class CallbackAwaiter {
public:
  using Resolve = std::function<void(T)>;

  explicit CallbackAwaiter(std::function<void(Resolve)> start) : start(std::move(start)) {}
  CallbackAwaiter(const CallbackAwaiter&) = delete;
  CallbackAwaiter& operator=(const CallbackAwaiter&) = delete;
  ~CallbackAwaiter() {
    if (state) state->waiting = {};
  }

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> caller) {
    state = std::make_shared<State>();
    state->waiting = caller;
    state->starting = true;
    std::weak_ptr<State> weak = state;
    start([weak](T value) {
      auto shared = weak.lock();
      if (!shared || shared->result) return;
      shared->result.emplace(std::move(value));
      if (shared->starting || !shared->waiting) return;
      std::exchange(shared->waiting, {}).resume();
    });
    state->starting = false;
    if (state->result) {
      state->waiting = {};
      return false;  // resolved inside start: carry on without suspending
    }
    return true;
  }
  T await_resume() { return std::move(*state->result); }

private:
  struct State {
    std::coroutine_handle<> waiting;
    std::optional<T> result;
    bool starting = false;
  };
  std::function<void(Resolve)> start;
  std::shared_ptr<State> state;
};

template <typename T>
CallbackAwaiter<T> awaitCallback(std::function<void(std::function<void(T)>)> start) {
  return CallbackAwaiter<T>(std::move(start));
}

// Runs blocking work on a worker thread and resumes with its result on the main loop.
template <typename Work>
auto inBackground(Work work) {
  using Result = std::invoke_result_t<Work&>;
  static_assert(!std::is_void_v<Result>, "return a value from the work (for example bool)");
  return CallbackAwaiter<Result>([work = std::move(work)](std::function<void(Result)> resolve) mutable {
    runInBackground(std::move(work), std::move(resolve));
  });
}

} // namespace runtime
