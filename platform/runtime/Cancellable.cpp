/*
 * Owns one reference to a GCancellable, and copies share the flag, so cancelling one cancels them
 * all. The pointer is never null, even after a move, so the methods use it unchecked.
 */
#include "runtime/Cancellable.h"

#include <gio/gio.h>

#include <utility>

namespace runtime {

Cancellable::Cancellable() : cancellable(g_cancellable_new()) {}

Cancellable::Cancellable(GCancellable* shared)
    : cancellable(shared ? G_CANCELLABLE(g_object_ref(shared)) : g_cancellable_new()) {}

Cancellable::Cancellable(const Cancellable& other) : cancellable(G_CANCELLABLE(g_object_ref(other.cancellable))) {}

Cancellable& Cancellable::operator=(const Cancellable& other) {
  if (this != &other) {
    GCancellable* old = cancellable;
    cancellable = G_CANCELLABLE(g_object_ref(other.cancellable));
    g_object_unref(old);
  }
  return *this;
}

// A moved-from token gets a fresh flag of its own, so it stays usable.
Cancellable::Cancellable(Cancellable&& other) noexcept
    : cancellable(std::exchange(other.cancellable, g_cancellable_new())) {}

Cancellable& Cancellable::operator=(Cancellable&& other) noexcept {
  // Unlike the move constructor, this leaves the other token holding this one's former flag, still
  // shared with that flag's copies.
  std::swap(cancellable, other.cancellable);
  return *this;
}

Cancellable::~Cancellable() { g_object_unref(cancellable); }

void Cancellable::cancel() { g_cancellable_cancel(cancellable); }

bool Cancellable::isCancelled() const { return g_cancellable_is_cancelled(cancellable); }

unsigned long Cancellable::onCancelled(std::function<void()> callback) {
  auto* stored = new std::function<void()>(std::move(callback));
  // On a flag already cancelled, GLib runs the callback, frees the closure and returns 0, the id
  // disconnect() ignores.
  return g_cancellable_connect(
      cancellable, G_CALLBACK(+[](GCancellable*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
      stored, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void Cancellable::disconnect(unsigned long id) {
  // GLib waits here for a running callback to finish, so disconnecting from inside the callback
  // would deadlock.
  if (id) g_cancellable_disconnect(cancellable, id);
}

} // namespace runtime
