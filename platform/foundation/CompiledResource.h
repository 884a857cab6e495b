#pragma once
// Resources compiled into the program (glib-compile-resources --manual-register).
#include <gio/gio.h>

namespace foundation {

// Registers the resource and returns it. GLib registers such resources
// lazily: when another thread (GTK loads icons on worker threads) is
// registering the pending ones at that moment, ours has no GResource until
// it finishes. A global lookup waits for that thread, so ask once more after it.
inline GResource* registeredCompiledResource(void (*registerResource)(), GResource* (*getResource)()) {
  registerResource();
  if (GResource* resource = getResource()) return resource;
  g_resources_get_info("/", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
  return getResource();
}

} // namespace foundation
