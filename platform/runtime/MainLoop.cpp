/*
 * Wraps callbacks as GLib sources on the default main context and hands back handles that can
 * remove them. Each function that returns a handle allocates a Repeating, which the source owns
 * through its destroy notify, and shares one bool between that record and the handle. The bool
 * turns false when the source is destroyed, whichever side ended it, so cancelling later does not
 * touch an id GLib has already retired. The two post functions return no handle and just own the
 * callback until it has run.
 */
#include "runtime/MainLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "runtime/CallbackGuard.h"

namespace runtime {

struct SourceHandleAccess {
  static SourceHandle make(unsigned id, std::shared_ptr<bool> alive) {
    SourceHandle handle(id);
    handle.alive = std::move(alive);
    return handle;
  }
};

namespace {

struct Repeating {
  std::function<bool()> callback;
  std::shared_ptr<bool> alive;
};

gboolean runRepeating(gpointer data) {
  auto* repeating = static_cast<Repeating*>(data);
  // Starts as false so that an exception, which skips the assignment, ends the source.
  bool again = false;
  // A callback that threw runs no more.
  callFromC("main-loop source", [&] { again = repeating->callback(); });
  return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// GLib calls this both after G_SOURCE_REMOVE and after g_source_remove. The flag is cleared before
// the delete because the callback's captures may own the handle: its cancel then sees false and
// does not remove the source again.
void destroyRepeating(gpointer data) {
  auto* repeating = static_cast<Repeating*>(data);
  *repeating->alive = false;
  delete repeating;
}

SourceHandle attach(unsigned id, std::shared_ptr<bool> alive) { return SourceHandleAccess::make(id, std::move(alive)); }

} // namespace

SourceHandle::SourceHandle(SourceHandle&& other) noexcept
    : id(std::exchange(other.id, 0)), alive(std::move(other.alive)) {}

SourceHandle& SourceHandle::operator=(SourceHandle&& other) noexcept {
  if (this != &other) {
    // Without this the old source would stay in the main loop with no handle left to remove it.
    cancel();
    id = std::exchange(other.id, 0);
    alive = std::move(other.alive);
  }
  return *this;
}

void SourceHandle::cancel() {
  // Removing the source runs destroyRepeating, which clears the shared flag. During a dispatch
  // GLib holds its own reference to the callback data, so a callback that cancels its own handle
  // is deleted after it returns.
  if (id && alive && *alive) g_source_remove(id);
  id = 0;
  alive.reset();
}

// Still true inside a one-shot callback, since the flag is cleared once that callback has
// returned.
bool SourceHandle::isActive() const { return id && alive && *alive; }

void SourceGroup::add(SourceHandle handle) {
  std::erase_if(handles, [](const SourceHandle& held) { return !held.isActive(); });
  handles.push_back(std::move(handle));
}

bool SourceGroup::isEmpty() const {
  // Handles that ran out stay in the vector until the next add, so its size says nothing about
  // pending work.
  return std::none_of(handles.begin(), handles.end(), [](const SourceHandle& held) { return held.isActive(); });
}

SourceHandle runEvery(std::chrono::milliseconds interval, std::function<bool()> callback) {
  auto alive = std::make_shared<bool>(true);
  auto* data = new Repeating{std::move(callback), alive};
  // A negative interval would wrap in the unsigned cast: -5 ms would become 4294967291 ms instead
  // of 0.
  const auto ms = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, interval.count()));
  const guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, runRepeating, data, destroyRepeating);
  return attach(id, std::move(alive));
}

SourceHandle runAfter(std::chrono::milliseconds delay, std::function<void()> callback) {
  return runEvery(delay, [callback = std::move(callback)] {
    callback();
    return false;
  });
}

SourceHandle runAtMonotonicTime(std::int64_t readyTimeMicroseconds, std::function<void()> callback) {
  // A source with no prepare or check of its own: the ready time alone wakes it.
  static GSourceFuncs deadlineFuncs = {
      nullptr, nullptr, [](GSource*, GSourceFunc run, gpointer data) -> gboolean { return run(data); },
      nullptr, nullptr, nullptr,
  };
  auto alive = std::make_shared<bool>(true);
  auto* data = new Repeating{[callback = std::move(callback)] {
                               callback();
                               return false;
                             },
                             alive};
  GSource* source = g_source_new(&deadlineFuncs, sizeof(GSource));
  g_source_set_ready_time(source, readyTimeMicroseconds);
  g_source_set_callback(source, runRepeating, data, destroyRepeating);
  // The context takes its own reference here, so the one from g_source_new is dropped next and the
  // source lives until it is destroyed.
  const guint id = g_source_attach(source, nullptr);
  g_source_unref(source);
  return attach(id, std::move(alive));
}

SourceHandle runWhenIdle(std::function<void()> callback) {
  auto alive = std::make_shared<bool>(true);
  auto* data = new Repeating{[callback = std::move(callback)] {
                               callback();
                               return false;
                             },
                             alive};
  const guint id = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, runRepeating, data, destroyRepeating);
  return attach(id, std::move(alive));
}

SourceHandle runWhenReadable(int fd, std::function<void()> callback) {
  auto alive = std::make_shared<bool>(true);
  auto* data = new Repeating{[callback = std::move(callback)] {
                               callback();
                               return false;
                             },
                             alive};
  // The condition is not passed on, so the callback has to learn from the descriptor whether there
  // is data or a hang-up.
  const guint id = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean { return runRepeating(data); }, data, destroyRepeating);
  return attach(id, std::move(alive));
}

void postWhenIdle(std::function<void()> callback) {
  auto* data = new std::function<void()>(std::move(callback));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        callFromC("idle work", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      data, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void postToMainLoop(std::function<void()> callback) {
  auto* data = new std::function<void()>(std::move(callback));
  // Default priority runs ahead of the idle priority used by postWhenIdle.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        callFromC("posted work", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      data, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace runtime
