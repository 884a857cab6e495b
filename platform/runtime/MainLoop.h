#pragma once
// Timers and hand-offs on the default GLib main context. A wait is a main-loop
// timeout, never a blocking sleep; a SourceHandle removes its source when it
// goes away, so a model that owns its timers cannot be called after it died.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace runtime {

class SourceHandle {
public:
  SourceHandle() = default;
  explicit SourceHandle(unsigned id) : id(id) {}
  SourceHandle(const SourceHandle&) = delete;
  SourceHandle& operator=(const SourceHandle&) = delete;
  SourceHandle(SourceHandle&& other) noexcept;
  SourceHandle& operator=(SourceHandle&& other) noexcept;
  ~SourceHandle() { cancel(); }

  // Removes the source if it has not run out yet.
  void cancel();
  bool isActive() const;

private:
  friend struct SourceHandleAccess;
  unsigned id = 0;
  // Shared with the source, which clears it when it runs out on its own.
  std::shared_ptr<bool> alive;
};

// Several one-shot sources that run independently of each other (a notice that
// each event hides after its own delay, without extending the earlier ones);
// all are removed when the group goes.
class SourceGroup {
public:
  // Keeps the handle; drops the ones that have already run out.
  void add(SourceHandle handle);
  void cancelAll() { handles.clear(); }
  bool isEmpty() const;

private:
  std::vector<SourceHandle> handles;
};

// Runs the callback once after the delay (main thread).
[[nodiscard]] SourceHandle runAfter(std::chrono::milliseconds delay, std::function<void()> callback);

// Runs the callback every interval until it returns false or the handle goes.
[[nodiscard]] SourceHandle runEvery(std::chrono::milliseconds interval, std::function<bool()> callback);

// Runs the callback once when the monotonic clock (g_get_monotonic_time, in
// microseconds) reaches the given time; at once when it has passed. For loops
// that pace themselves against a deadline rather than a rounded delay.
[[nodiscard]] SourceHandle runAtMonotonicTime(std::int64_t readyTimeMicroseconds, std::function<void()> callback);

// Runs the callback once the main loop is idle.
[[nodiscard]] SourceHandle runWhenIdle(std::function<void()> callback);

// Runs the callback once when the descriptor turns readable, or hangs up or
// fails (main thread). The descriptor must outlive the handle.
[[nodiscard]] SourceHandle runWhenReadable(int fd, std::function<void()> callback);

// Queues the callback for when the main loop is idle; nothing cancels it, so
// the callback must check for itself that what it touches still exists.
void postWhenIdle(std::function<void()> callback);

// Queues the callback on the main loop; callable from any thread. The callback
// must check for itself that what it touches still exists.
void postToMainLoop(std::function<void()> callback);

// Deletes the object once the main loop is idle: for a window or widget that
// ends itself from one of its own handlers, which must finish first (main thread).
template <class Object>
void deleteWhenIdle(Object* object) {
  postWhenIdle([object] { delete object; });
}

} // namespace runtime
