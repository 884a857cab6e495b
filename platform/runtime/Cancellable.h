#pragma once
// A shared cancellation flag over GCancellable, so the same token can be
// handed to GIO and libsoup calls and checked by our own code.
#include <functional>

typedef struct _GCancellable GCancellable;

namespace runtime {

class Cancellable {
public:
  Cancellable();
  // Shares the given GCancellable (takes its own reference).
  explicit Cancellable(GCancellable* shared);
  Cancellable(const Cancellable& other);
  Cancellable& operator=(const Cancellable& other);
  Cancellable(Cancellable&& other) noexcept;
  Cancellable& operator=(Cancellable&& other) noexcept;
  ~Cancellable();

  void cancel();
  bool isCancelled() const;
  GCancellable* gobj() const { return cancellable; }

  // Runs the callback once, on the thread that cancels (at once when already
  // cancelled). Returns an id for disconnect().
  unsigned long onCancelled(std::function<void()> callback);
  void disconnect(unsigned long id);

private:
  GCancellable* cancellable = nullptr;
};

} // namespace runtime
