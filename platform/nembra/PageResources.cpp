/*
 * Looks up compiled-in text by name and keeps a copy for the life of the process.
 */
#include "nembra/PageResources.h"

#include <gio/gio.h>

#include "runtime/GLibOwnership.h"

#include <map>

namespace nembra {

const std::string& pageResource(std::string_view name) {
  // Map nodes do not move, so references handed out earlier stay valid as more names are added.
  static std::map<std::string, std::string, std::less<>> loaded;
  if (auto found = loaded.find(name); found != loaded.end()) return found->second;
  const std::string path = "/org/talvobrowser/nembra/" + std::string(name);
  runtime::GLibError error;
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(
      g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, error.out()));
  // g_error aborts the process, so bytes is never null below.
  if (!bytes) g_error("missing page resource %s: %s", path.c_str(), error->message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  auto& text = loaded[std::string(name)];
  text.assign(data, size);
  return text;
}

} // namespace nembra
