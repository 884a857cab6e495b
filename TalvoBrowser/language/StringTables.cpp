/*
 * Reads the JSON string tables embedded as a GResource and serves them per language. A lookup by
 * tag merges that folder's files on first use and caches the result for the life of the process
 * under a mutex. Listing the files goes round the cache and keeps them apart, with broken ones
 * included, so they can be checked singly.
 */
#include "language/StringTables.h"

#include "foundation/CompiledResource.h"
#include "runtime/GLibOwnership.h"
#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>

extern "C" GResource* talvo_strings_get_resource(void);
extern "C" void talvo_strings_register_resource(void);

namespace stringtables {
namespace {

constexpr const char* root = "/org/talvobrowser/strings/";

GResource* resource() {
  // A function-local static is initialised once even when several threads arrive together.
  static GResource* shared =
      foundation::registeredCompiledResource(talvo_strings_register_resource, talvo_strings_get_resource);
  return shared;
}

// Subfolders come back with a trailing "/", which is how callers tell them from files. An unknown
// path gives an empty list.
std::vector<std::string> children(const std::string& path) {
  std::vector<std::string> names;
  const runtime::GLibStrings list(
      g_resource_enumerate_children(resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!list) return names;
  for (gchar** item = list.get(); *item; ++item) names.emplace_back(*item);
  // Sorted so that the merge order in table() is fixed by the file names.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Table> parse(const std::string& path) {
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(
      g_resource_lookup_data(resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  const std::string text(data, size);

  // With exceptions turned off, malformed text yields a discarded value, which is no object and so
  // fails the next test.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  Table entries;
  for (const auto& [key, value] : json.items()) {
    // One value that is not a string rejects the whole file, not just its entry.
    if (!value.is_string()) return std::nullopt;
    entries.emplace(key, value.get<std::string>());
  }
  return entries;
}

std::vector<TableFile> loadFiles() {
  std::vector<TableFile> result;
  for (const auto& folder : children(root)) {
    if (folder.empty() || folder.back() != '/') continue;
    const std::string tag = folder.substr(0, folder.size() - 1);
    for (const auto& name : children(std::string(root) + folder)) {
      if (!name.ends_with(".json")) continue;
      result.push_back(TableFile{tag, name.substr(0, name.size() - 5), parse(std::string(root) + folder + name)});
    }
  }
  return result;
}

struct Cache {
  std::mutex mutex;
  // Tables are never removed or replaced, so a reference from table() stays valid without the
  // lock.
  std::map<std::string, std::unique_ptr<Table>, std::less<>> tables;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

} // namespace

const Table& table(std::string_view tag) {
  auto& shared = cache();
  std::lock_guard lock(shared.mutex);
  if (auto found = shared.tables.find(tag); found != shared.tables.end()) return *found->second;

  auto merged = std::make_unique<Table>();
  const std::string folder = std::string(root) + std::string(tag) + "/";
  for (const auto& name : children(folder)) {
    if (!name.ends_with(".json")) continue;
    // insert keeps a key that is already there: if "a.json" and "b.json" share a key, the text
    // from "a.json" wins. A file that does not parse is passed over.
    if (auto entries = parse(folder + name)) merged->insert(entries->begin(), entries->end());
  }
  // The empty table of an unknown tag is cached as well, so its folder is looked up once.
  auto [inserted, _] = shared.tables.emplace(std::string(tag), std::move(merged));
  return *inserted->second;
}

std::vector<std::string> languages() {
  std::vector<std::string> tags;
  for (const auto& folder : children(root)) {
    if (!folder.empty() && folder.back() == '/') tags.push_back(folder.substr(0, folder.size() - 1));
  }
  return tags;
}

// Parses everything anew on each call.
std::vector<TableFile> files() { return loadFiles(); }

} // namespace stringtables
