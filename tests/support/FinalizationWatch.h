/*
 * Registers a weak reference on a GObject and sets a flag when its callback runs; copying is
 * deleted because GObject keeps this watch's address.
 */
#pragma once
// Tells when a GObject is finalized, without holding it.
#include <glib-object.h>

namespace testsupport {

struct FinalizationWatch {
  explicit FinalizationWatch(gpointer object) : object(G_OBJECT(object)) {
    g_object_weak_ref(this->object, noteFinalized, this);
  }
  ~FinalizationWatch() {
    // After the callback has run, object points to a dead object and must not be touched.
    if (!gone) g_object_weak_unref(object, noteFinalized, this);
  }
  FinalizationWatch(const FinalizationWatch&) = delete;
  FinalizationWatch& operator=(const FinalizationWatch&) = delete;

  bool finalized() const { return gone; }

private:
  static void noteFinalized(gpointer data, GObject*) { static_cast<FinalizationWatch*>(data)->gone = true; }
  GObject* object;
  bool gone = false;
};

} // namespace testsupport
