/*
 * Reads the files compiled into the program and returns copies that belong to the caller. Lookups
 * go through appResource, which registers the resource on first use, so no separate set-up call is
 * needed before reading.
 */
#include "resources/TalvoResources.h"

#include <gio/gio.h>

#include "foundation/CompiledResource.h"

#include <algorithm>

extern "C" GResource* talvo_app_get_resource(void);
extern "C" void talvo_app_register_resource(void);

namespace resources {
namespace {

GResource* appResource() {
  // A function-local static is initialised once, even when several threads arrive together.
  static GResource* shared = foundation::registeredCompiledResource(talvo_app_register_resource, talvo_app_get_resource);
  return shared;
}

} // namespace

void ensureRegistered() { (void)appResource(); }

std::string resourcePath(std::string_view relativePath) {
  std::string path(root);
  path += '/';
  path += relativePath;
  return path;
}

std::optional<std::string> bytes(std::string_view relativePath) {
  GBytes* data = g_resource_lookup_data(appResource(), resourcePath(relativePath).c_str(),
                                        G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!data) return std::nullopt;
  gsize size = 0;
  const auto* pointer = static_cast<const char*>(g_bytes_get_data(data, &size));
  // Built from pointer and length, so zero bytes inside a file survive, and copied before the
  // GBytes is released.
  std::string result(pointer, size);
  g_bytes_unref(data);
  return result;
}

std::vector<std::string> list(std::string_view relativeFolder) {
  std::string path = resourcePath(relativeFolder);
  // An empty folder name already yields a path ending in a slash, while "icons" does not.
  if (path.back() != '/') path += '/';
  std::vector<std::string> names;
  gchar** children = g_resource_enumerate_children(appResource(), path.c_str(),
                                                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!children) return names;
  for (gchar** item = children; *item; ++item) names.emplace_back(*item);
  g_strfreev(children);
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace resources
